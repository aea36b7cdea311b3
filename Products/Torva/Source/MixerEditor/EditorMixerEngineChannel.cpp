/*
 * Binds the shared strip to one engine: edits of its controls become messages to the synth, and
 * the engine's state is read back into the controls. An edit runs from a control's listener
 * through a handler to PostToSynth or PostPooledToSynth; presses and switch handlers also make an
 * undo entry. In the other direction, HandleMessage picks the update messages that concern this
 * engine and UpdateChannel or RefreshControl loads the values, while the tick moves the modulation
 * positions. Most overrides call the base first, because it stores the delegate, the controls and
 * the current source that the rest relies on.
 */
#include "EditorMixerEngineChannel.h"

#include "AudioOutputs.h"
#include "Binding.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "CtrlTextBox.h"
#include "Defines.h"
#include "EditorText.h"
#include "Engine.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "Message.h"
#include "MessageType.h"
#include "UndoAllocator.h"
#include "VFixedString.h"
#include "VObjectWrapper.h"

#include <cmath>

V_IMPLEMENT_CLASS_RECORD(EditorMixerEngineChannel, EditorMixerChannel, "EditorMixerEngineChannel")
V_IMPLEMENT_CLASS_FACTORY(EditorMixerEngineChannel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorMixerEngineChannel)

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlQuellixKnob;
using VCtrl::CtrlQuellixSlider;
using VCtrl::QuellixBase;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;
namespace MT = MessageType;

namespace {

using Message = VMessaging::TMessage<6, 3>;
using Name = VFoundation::VFixedString<64>;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

// The lowest source that engine controls accept; CanInteractWithQuellixSource compares against it.
constexpr int kFirstEngineSource = Defines::Slot1;
// Depths smaller than this in size count as no modulation, the same limit as in the tooltip.
constexpr float kModulatedDepth = 1e-6f;

// Parameter numbers come from control IDs and from messages, so they are checked here before being
// cast to the enum or used as an index.
bool IsEngineParameter(int id)
{
    return id >= 0 && id < Engine::kNumberOfEngineParameters;
}

} // namespace

EditorMixerEngineChannel::EditorMixerEngineChannel() : EditorMixerChannel(TheClass()) {}

EditorMixerEngineChannel::~EditorMixerEngineChannel() = default;

// Asked for anew at each call, not kept, so the strip holds no pointer to an engine across calls.
// Null without a delegate, so callers have to test it.
Engine* EditorMixerEngineChannel::GetEngine() const
{
    return m_delegate ? m_delegate->GetEngine(EngineIndex()) : nullptr;
}

void EditorMixerEngineChannel::SetID(int id)
{
    EditorMixerChannel::SetID(id);
    // IDs count from 0 and names from 1, so ID 0 reads "Engine 1". This text stands until
    // UpdateChannel loads the engine's own name.
    if (m_nameLabel) m_nameLabel->SetText(SString::WithFormat<32>("Engine %d", id + 1));
}

void EditorMixerEngineChannel::SetDelegate(IEditorDelegate* delegate)
{
    EditorMixerChannel::SetDelegate(delegate);
    UpdateChannel();
    // Needs the delegate stored by the base call, as the learning controller is reached through
    // it. With a null delegate nothing is registered.
    RegisterLearnableControls(this, true);
}

// --- connection

void EditorMixerEngineChannel::ConnectControls()
{
    // Comes first: it clears the conversions and the modulation list and fills the member
    // pointers, and what follows adds to those.
    EditorMixerChannel::ConnectControls();

    // Uses m_delegate untested because the press listener made by ConnectParameter returns early
    // without one. That method also sets the ID read here, and the entry is made for the source
    // current at the press.
    auto undoAtPress = [this](Ctrl* control) {
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreateEngineParameterUndo(EngineIndex(), static_cast<Engine::EngineParameters>(control->ID()),
                                            static_cast<Defines::QuellixSources>(m_quellixSource));
    };
    ConnectParameter(m_gainSlider, Engine::Gain, undoAtPress);
    ConnectParameter(m_panKnob, Engine::Pan, undoAtPress);
    // Reverses the base's switching off, as an engine has a pitch parameter.
    if (m_pitchKnob) m_pitchKnob->SetUserEnableState(true);
    ConnectParameter(m_pitchKnob, Engine::Pitch, undoAtPress);

    ConnectSwitchesAndName();

    if (m_outputPopup)
    {
        // Replaces the base's list, which starts at location 0, with one that starts at kMaster.
        // Row and location therefore differ by one: OutputChanged adds 1 and UpdateChannel takes
        // it off. The image function set by the base still fits, since it goes by title.
        m_outputPopup->RemoveAllItems();
        for (int location = AudioOutputs::kMaster; location < AudioOutputs::kNumberOfOutputLocations; ++location)
        {
            const bool sub = location >= AudioOutputs::kSubOutput1 && location <= AudioOutputs::kSubOutput32;
            m_outputPopup->AddItem(
                AudioOutputs::GetNameOfOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(location), sub));
        }
        m_outputPopup->SetValue(0);
        m_outputPopup->SetNumLines(5000);
        m_outputPopup->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { OutputChanged(); });
        m_outputPopup->SetListener(CtrlEvent::eMouseRButtonDown, [this](const CtrlEvent&) { ShowOutputMenu(); });
    }

    // As with the parameters, the delegate has been tested before this runs.
    ConnectSends([this](int send) {
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreateEngineSendUndo(EngineIndex(), send, static_cast<Defines::QuellixSources>(m_quellixSource));
    });

    // Done on each connection, since the base empties the map. It also puts the knob on the
    // modulation list, so it shows depth and position like the fader and pan knob.
    if (m_pitchKnob)
        EnterConversion(m_pitchKnob, ConversionFunctions::SemitonesConversion(SString("Pitch")), SString("Pitch"));

    // The base's press listener raises the strip's own event; a double click
    // on the same surface makes the engine current.
    SetListener(CtrlEvent::eMouseLButtonDblClick, [this](const CtrlEvent& e) {
        // Only a double click on the strip's own surface counts; one on a knob belongs to that
        // control and resets it or opens its entry.
        if (e.GetSender() == this && m_delegate)
            m_delegate->SendMessageToSynth(MT::e_selectEngine, EngineIndex(), -1, -1, -1, -1, -1, SValue(0), SValue(0),
                                           SValue(0));
    });
}

// --- edits

bool EditorMixerEngineChannel::PostToSynth(uint32_t type, int engine, const SValue& value0, const SValue& value1,
                                           const SValue& value2)
{
    // The first index is the engine and the other five are -1, unused. The engine is a parameter,
    // not taken from the strip, so that RouteEach can address the others. False means that nothing
    // was posted.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    return port && port->PostAllocatableMessageToSynth(type, {engine, -1, -1, -1, -1, -1}, {value0, value1, value2},
                                                       Message::TheClass());
}

// Same addressing and result as PostToSynth, but through the port's own message call, without
// naming a message class. The send levels go this way.
bool EditorMixerEngineChannel::PostPooledToSynth(uint32_t type, int engine, const SValue& value0, const SValue& value1,
                                                 const SValue& value2)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    return port && port->PostMessageToSynth(type, {engine, -1, -1, -1, -1, -1}, {value0, value1, value2});
}

void EditorMixerEngineChannel::ParameterChanged(const CtrlEvent& event)
{
    Ctrl* sender = event.GetSender();
    // The ID tells which parameter changed, so a sender whose ID is out of range is dropped.
    if (!sender || !IsEngineParameter(sender->ID())) return;
    const int parameter = sender->ID();
    SendValueAndDepth(event, AsQuellix(sender), [&](float value, int source) {
        // The order is value, parameter, source. Moving the fader with source 0 posts its value
        // with Engine::Gain and 0, and no depth.
        PostToSynth(MT::e_setEngineParameter, EngineIndex(), SValue(value), SValue(parameter), SValue(source));
    });
}

void EditorMixerEngineChannel::SendChanged(int send, const CtrlEvent& event)
{
    SendValueAndDepth(event, m_sendKnobs[static_cast<size_t>(send)], [&](float value, int source) {
        // Here the send index comes first and the value second, unlike a parameter message. The
        // binding of a send has to write to value 1 for this reason.
        PostPooledToSynth(MT::e_setEngineSendLevel, EngineIndex(), SValue(send), SValue(value), SValue(source));
    });
}

void EditorMixerEngineChannel::MuteChanged()
{
    if (!m_delegate || !m_muteButton) return;
    // The undo call gets the engine and the message type but no value, so the old state has to
    // come from the engine; hence it is made before the post changes it.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreateEngineSettingUndo(EngineIndex(), MT::e_muteEngine);
    PostToSynth(MT::e_muteEngine, EngineIndex(), SValue(m_muteButton->BoolValue()), SValue(), SValue());
}

void EditorMixerEngineChannel::SoloChanged()
{
    if (!m_delegate || !m_soloButton) return;
    // Before the post, for the same reason as in MuteChanged.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreateEngineSettingUndo(EngineIndex(), MT::e_soloEngine);
    PostToSynth(MT::e_soloEngine, EngineIndex(), SValue(m_soloButton->BoolValue()), SValue(), SValue());
}

void EditorMixerEngineChannel::OutputChanged()
{
    if (!m_delegate || !m_outputPopup) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateEngineSettingUndo(EngineIndex(), MT::e_setEngineOutput);
    // Turns the row back into a location: row 0, the master, sends 1, and row 3 sends 4.
    PostToSynth(MT::e_setEngineOutput, EngineIndex(), SValue(m_outputPopup->IntValue() + 1), SValue(), SValue());
}

void EditorMixerEngineChannel::NameChanged()
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port || !m_nameLabel) return;
    VObjectRef<VMessaging::Message> message = port->GetMessage(Message::TheClass());
    // Leaving here, before the undo entry is made, means that a rename that cannot be sent leaves
    // no entry behind.
    if (!message) return;
    // Cut at a character boundary: the fixed string would keep half a
    // UTF-8 sequence.
    auto name = VFoundation::MakeRef<Name>();
    name->SetText(EditorText::CutToBytes(m_nameLabel->StringValue()).CString());
    message->SetMessageType(MT::e_setEngineName);
    message->SetMessageIndicies({EngineIndex(), -1, -1, -1, -1, -1});
    // The name travels as an object in value 0, since it is text and not a number; the other two
    // values stay empty.
    message->SetMessageValues({VValue(name.get()), SValue(), SValue()});
    // Made last before the post, so the entry still covers the old name.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateEngineUndo(SString("Changed engine name"), EngineIndex());
    port->PostMessageToSynth(message);
}

// --- highlights

void EditorMixerEngineChannel::HighlightParameter(Ctrl* control)
{
    Engine* engine = GetEngine();
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // The ID is checked before the cast to the parameter enum below.
    if (!engine || !port || !IsEngineParameter(control->ID())) return;
    const uint32_t bits = engine->GetParameterModulationBitField(static_cast<Engine::EngineParameters>(control->ID()));
    // The bit field goes out as an int with its bits unchanged. ClearHighlight ends the highlight
    // by posting the same message with 0.
    port->PostGlobalMessageToEditor(MT::e_highlightQuellixSource, {SValue(static_cast<int>(bits))});
}

void EditorMixerEngineChannel::HighlightSend(int send)
{
    Engine* engine = GetEngine();
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!engine || !port) return;
    // The same highlight for a send, whose bit field is kept apart from those of the parameters.
    const uint32_t bits = engine->GetAuxSendModulationBitField(static_cast<unsigned>(send));
    port->PostGlobalMessageToEditor(MT::e_highlightQuellixSource, {SValue(static_cast<int>(bits))});
}


// --- the routing menu

void EditorMixerEngineChannel::ShowOutputMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_outputPopup) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->AddItem(SString("Set all to master"), [this](const CtrlEvent&) { RouteAllToMaster(); }, true, nullptr);
    menu->AddItem(SString("Output sequentially"), [this](const CtrlEvent&) { RouteSequentially(); }, true, nullptr);
    // Below the popup: its lower left corner, in its own coordinates.
    menu->Appear({0, m_outputPopup->Height()}, m_outputPopup, 0);
}

void EditorMixerEngineChannel::RouteAllToMaster()
{
    // The same location for each engine, whatever its index.
    RouteEach("Routed engines to master", [](int) { return static_cast<int>(AudioOutputs::kMaster); });
}

void EditorMixerEngineChannel::RouteSequentially()
{
    RouteEach("Routed engine to sequential",
              [](int engine) { return static_cast<int>(AudioOutputs::kSubOutput1) + engine; });
}

// Routes all engines, not just the strip's own. The location function is a plain pointer, so a
// lambda passed here must not capture anything.
void EditorMixerEngineChannel::RouteEach(const char* description, int (*location)(int engine))
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // Left before the selection is touched, as without a port it could not be put back either.
    if (!port) return;
    // With the current engine selected alone, an output message addressed to
    // any engine moves that engine only; the selection comes back after.
    // The queue keeps the order.
    const SelectionPair before = m_delegate->GetEngineSelections();
    // The selection is wrapped in an object to fit into a message value. It is posted through the
    // same call as the output messages, so that it keeps its place among them.
    auto select = [port](const SelectionPair& pair) {
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {pair.anchor, static_cast<unsigned long>(pair.items)};
        port->PostAllocatableMessageToSynth(MT::e_setEngineSelections, {-1, -1, -1, -1, -1, -1},
                                            {VValue(wrapper.get()), SValue(), SValue()}, Message::TheClass());
    };
    select(SelectionPair::SelectionWithAnchor(m_delegate->GetCurrentEngineIndex()));
    UndoAllocator* undo = m_delegate->GetUndoAllocator();
    for (int e = 0; e < kNumberOfEngines; ++e)
    {
        // One entry for each engine, made before that engine's message is posted.
        if (undo) undo->CreateEngineUndo(SString(description), e);
        // Addressed to engine e. The function already returns a location, so the 1 that
        // OutputChanged adds to a row is not needed.
        PostToSynth(MT::e_setEngineOutput, e, SValue(location(e)), SValue(), SValue());
    }
    // Has to come after the last output message, otherwise the remaining ones would meet the
    // restored selection.
    select(before);
}

// --- refresh

void EditorMixerEngineChannel::RefreshControl(Ctrl* control, const float* row)
{
    // A modal control is left alone, so a refresh cannot overwrite what the user is doing with it.
    if (!control || !row || control->IsModal()) return;
    // A row has one column per source: column 0 is the base value, the others are depths.
    control->SetValue(row[0]);
    if (QuellixBase* quellix = AsQuellix(control))
        if (m_quellixSource >= 0 && m_quellixSource < Defines::kNumberOfQuellixSources)
            quellix->SetValue(row[m_quellixSource], QuellixBase::ePartDepth);
}

void EditorMixerEngineChannel::UpdateChannel()
{
    Engine* engine = GetEngine();
    // Without an engine the controls keep what they last showed.
    if (!engine) return;
    float row[Defines::kNumberOfQuellixSources];
    // All calls fill the same buffer and return a pointer to it, so a row has to be used before
    // the next one is asked for, as the three lines below do.
    auto parameterRow = [engine, &row](Engine::EngineParameters p) {
        for (int s = 0; s < Defines::kNumberOfQuellixSources; ++s)
            row[s] = engine->GetParameter(p, static_cast<Defines::QuellixSources>(s));
        return row;
    };
    RefreshControl(m_pitchKnob, parameterRow(Engine::Pitch));
    RefreshControl(m_gainSlider, parameterRow(Engine::Gain));
    RefreshControl(m_panKnob, parameterRow(Engine::Pan));
    if (m_nameLabel)
    {
        // Read byte by byte: the audio thread renames the engine.
        Name name;
        engine->GetName().LoadRelaxedInto(name);
        m_nameLabel->SetText(SString(name.CString()));
    }
    if (m_muteButton) m_muteButton->SetValue(engine->IsMuted());
    if (m_soloButton) m_soloButton->SetValue(engine->IsSoloed());
    // Location 4 selects row 3. Location 0 lies before the first row and would give -1, so it is
    // raised to row 0.
    if (m_outputPopup) m_outputPopup->SetValue(std::max(0, static_cast<int>(engine->GetOutputLocation()) - 1));
    for (int k = 0; k < kNumberOfSends; ++k)
        if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(k)])
        {
            // Refills the shared buffer with this send's base level and depths, in the same column
            // order as a parameter row.
            for (int s = 0; s < Defines::kNumberOfQuellixSources; ++s)
                row[s] = engine->GetAuxSend(static_cast<unsigned>(k), static_cast<Defines::QuellixSources>(s));
            RefreshControl(knob, row);
        }
}

void EditorMixerEngineChannel::HandleMessage(VMessaging::Message* message)
{
    // The base stores a changed source and refreshes the strip, so the cases below see the current
    // one. It also accepts null, which is why the test can follow.
    EditorMixerChannel::HandleMessage(message);
    if (!message) return;
    const uint32_t type = message->GetMessageType();
    // Index 0 names the engine a message is about. Only the cases for single engines look at it;
    // source and update-all messages concern each strip.
    const bool ours = message->GetMessageIndex(0) == EngineIndex();
    switch (type)
    {
    case MT::e_quellixSourceEntered:
    {
        const int source = message->GetMessageValue(0).ValueAsInt();
        Engine* engine = GetEngine();
        // Source 0 is the base value column and not a modulation, so entering it marks nothing.
        if (source <= 0 || source >= Defines::kNumberOfQuellixSources || !engine) break;
        for (const VObjectRef<Ctrl>& control : m_quellixControls)
            if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr)
                if (IsEngineParameter(control->ID()))
                {
                    const float* row =
                        engine->GetParameterAndItsModulation(static_cast<Engine::EngineParameters>(control->ID()));
                    // The size of the depth counts, so -0.3 marks the control just as 0.3 does.
                    // Marks are only set here; leaving the source clears them.
                    if (row && std::fabs(row[source]) >= kModulatedDepth) quellix->SetIsModulated(true);
                }
        for (int k = 0; k < kNumberOfSends; ++k)
            if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(k)])
                if (std::fabs(engine->GetAuxSend(static_cast<unsigned>(k), static_cast<Defines::QuellixSources>(source))) >=
                    kModulatedDepth)
                    knob->SetIsModulated(true);
        break;
    }
    case MT::e_quellixSourceExited:
        // Clears without asking for the engine, so the marks go away even if it can no longer be
        // reached.
        for (const VObjectRef<Ctrl>& control : m_quellixControls)
            if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr) quellix->SetIsModulated(false);
        for (CtrlQuellixKnob* knob : m_sendKnobs)
            if (knob) knob->SetIsModulated(false);
        break;
    case MT::e_updateAll:
        UpdateChannel();
        Invalidate();
        break;
    case MT::e_updateEngineParameter:
    {
        Engine* engine = GetEngine();
        if (!ours || !engine) break;
        // Indexed by parameter number, so the order has to follow the enum: gain, pan, pitch. A
        // further engine parameter needs a place here and in the names of GetBindingForControl.
        Ctrl* const controls[] = {m_gainSlider, m_panKnob, m_pitchKnob};
        const int parameter = message->GetMessageValue(0).ValueAsInt();
        // Guards both the cast and the index into the array above.
        if (!IsEngineParameter(parameter)) break;
        const auto p = static_cast<Engine::EngineParameters>(parameter);
        float row[Defines::kNumberOfQuellixSources];
        for (int s = 0; s < Defines::kNumberOfQuellixSources; ++s)
            row[s] = engine->GetParameter(p, static_cast<Defines::QuellixSources>(s));
        // Refreshes the one control concerned and leaves the others untouched.
        RefreshControl(controls[parameter], row);
        break;
    }
    case MT::e_updateEngineMixer:
    case MT::e_updateEngineSwing:
    case MT::e_updateEngineMultiplier:
        if (ours) UpdateChannel();
        break;
    default: break;
    }
}

// --- tick

void EditorMixerEngineChannel::ATC_Tick()
{
    // Feeds the meter; the modulation positions below are the engine strip's addition, under the
    // same conditions of delegate and visibility.
    EditorMixerChannel::ATC_Tick();
    if (!m_delegate || !IsHierarchyVisible()) return;
    Engine* engine = GetEngine();
    if (!engine) return;
    // The control is passed twice, once for its value and once for its modulation interface. A
    // stored 0 is a real position; with -1 and a control at 0.4 the position becomes 0.4.
    auto place = [](Ctrl* control, QuellixBase* quellix, float stored) {
        // Negative: nothing stored since the last change, so the control's own value.
        quellix->SetModulationPosition(stored >= 0.0f ? stored : control->FloatValue());
    };
    for (const VObjectRef<Ctrl>& control : m_quellixControls)
        if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr)
            if (IsEngineParameter(control->ID()))
                place(control.get(), quellix,
                      engine->GetQuellixValueParameter(static_cast<Engine::EngineParameters>(control->ID())));
    // The sends are not on the modulation list and have their own stored positions, so they are
    // placed separately.
    for (int k = 0; k < kNumberOfSends; ++k)
        if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(k)])
            place(knob, knob, engine->GetQuellixValueAux(static_cast<unsigned>(k)));
}

// --- what the base asks

void EditorMixerEngineChannel::GetOutputLevels(float& left, float& right)
{
    // Without a delegate the levels stay as the caller set them; the tick passes zeros.
    if (m_delegate) m_delegate->GetEngineOutputLevels(EngineIndex(), left, right);
}

EditorMixerChannel::EffectIdentity EditorMixerEngineChannel::GetEffectIdentity()
{
    // The two -1 stand for no pad and no layer, so the lights show the engine's own chain.
    return {EngineIndex(), -1, -1};
}

bool EditorMixerEngineChannel::CanInteractWithQuellixSource()
{
    // Decides whether the depth is drawn and whether the source is named in the descriptions;
    // sources below the first slot leave the engine controls plain.
    return m_quellixSource >= kFirstEngineSource;
}

float EditorMixerEngineChannel::GetDefaultValueForControl(Ctrl* control) const
{
    // Pitch rests in the middle, where the base would answer 0, the lowest value.
    if (control && control == m_pitchKnob) return 0.5f;
    return EditorMixerChannel::GetDefaultValueForControl(control);
}

void EditorMixerEngineChannel::RemoveAllQuellixFromControl(Ctrl* control)
{
    if (!control) return;
    // The send has to be recognised first: send knob 1 has ID 1, which is also a valid parameter
    // number, and by ID alone its removal would hit the parameter.
    const int send = SendIndexOf(control);
    // Starts at 1, as column 0 holds the base value and a zero there would change the setting
    // itself. One message is posted for each remaining source, without checking whether it has a
    // depth.
    for (int s = 1; s < Defines::kNumberOfQuellixSources; ++s)
        if (send >= 0)
            PostPooledToSynth(MT::e_setEngineSendLevel, EngineIndex(), SValue(send), SValue(0.0f), SValue(s));
        else if (IsEngineParameter(control->ID()))
            PostToSynth(MT::e_setEngineParameter, EngineIndex(), SValue(0.0f), SValue(control->ID()), SValue(s));
}

// --- learning

void EditorMixerEngineChannel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    // Numbered from 1 like the strip's label: index 0 gives "Engine 1".
    const SString path = EditorText::CutToBytes(SString::WithFormat<32>("Engine %d", EngineIndex() + 1));
    binding->SetPath(path.CString());
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kContinuous);
    binding->SetEnterTargetMode(true);
    // Value 0 is where the parameter, mute and solo messages carry their value. The send branch
    // below replaces both functions.
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(Message::NewTyped());
    prototype->SetMessageIndicies({EngineIndex(), -1, -1, -1, -1, -1});
    if (control && (control == m_gainSlider || control == m_panKnob || control == m_pitchKnob))
    {
        // In enum order, as the array is indexed by the parameter number.
        static const char* const kNames[] = {"Gain", "Pan", "Pitch"};
        const int parameter = control == m_gainSlider ? Engine::Gain : control == m_panKnob ? Engine::Pan : Engine::Pitch;
        binding->SetName(kNames[parameter]);
        prototype->SetMessageType(MT::e_setEngineParameter);
        // The last value is source 0, so a learned controller moves the base value and not a
        // depth.
        prototype->SetMessageValues({SValue(0.0f), SValue(parameter), SValue(0)});
    }
    else if (control && control == m_muteButton)
    {
        // No values are set here: the state goes into value 0 when the binding is used, where
        // MuteChanged puts it as well.
        binding->SetName("Mute");
        prototype->SetMessageType(MT::e_muteEngine);
    }
    else if (control && control == m_soloButton)
    {
        binding->SetName("Solo");
        prototype->SetMessageType(MT::e_soloEngine);
    }
    else if (const int send = SendIndexOf(control); send >= 0)
    {
        binding->SetName(SString::WithFormat<32>("Send %d", send + 1).CString());
        // In a send message value 0 is the send index, so writing there would address another
        // send; the level belongs in value 1.
        binding->SetStuffer(&Binding::StuffToValue1);
        binding->SetGetter(&Binding::GetValueFromValue1);
        prototype->SetMessageType(MT::e_setEngineSendLevel);
        prototype->SetMessageValues({SValue(send), SValue(0.0f), SValue(0)});
    }
    // Handed over last, after the branches have set its type and values. For a control that
    // matches none of them, it carries the engine index alone.
    binding->SetMessagePrototype(prototype);
}
