/*
 * Turns gestures on one mixer strip into messages for the audio side and paints the strip from the
 * pad's stored state. The pad is only read here: an edit records undo, goes out through
 * PostToSynth or a hand-filled message, and shows up again when an update message makes
 * HandleMessage call UpdateChannel. Presses record the undo of knobs and faders, while buttons,
 * popup and name record theirs just before posting. The tick takes a separate path, placing live
 * modulation markers from the engine state without touching the stored values. The selected
 * modulation source, m_quellixSource, decides which depth the knobs show and which depth an undo
 * entry covers.
 */
#include "EditorMixerPadChannel.h"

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
#include "EngineState.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "MenuConstructor.h"
#include "Message.h"
#include "MessageType.h"
#include "Pad.h"
#include "UndoAllocator.h"
#include "VFixedString.h"

#include <algorithm>
#include <array>
#include <cmath>

V_IMPLEMENT_CLASS_RECORD(EditorMixerPadChannel, EditorMixerChannel, "EditorMixerPadChannel")
V_IMPLEMENT_CLASS_FACTORY(EditorMixerPadChannel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorMixerPadChannel)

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

constexpr int kFirstPadSource = Defines::Slot1;
// Depths smaller than this in magnitude count as none, so a rounding residue does not mark a
// control as modulated.
constexpr float kModulatedDepth = 1e-6f;

// The strip edits Gain, Pan and Pitch; V2A is the pad editor's.
bool IsStripParameter(int id)
{
    // A strip control's ID doubles as its Pad parameter number. The change, highlight, modulation
    // and tick code asks here before using the ID that way, so a control with another ID is
    // skipped.
    return id == Pad::Gain || id == Pad::Pan || id == Pad::Pitch;
}

bool IsSource(int source)
{
    return source >= 0 && source < Defines::kNumberOfQuellixSources;
}

// Value and depth of one control, unless it is being dragged; enabled only
// with a pad.
void RefreshControl(Ctrl* control, const Pad* pad, float value, float depth)
{
    // A refresh can arrive in the middle of a drag, and writing the stored value then would pull
    // the control away from the mouse. A dragged control is therefore left wholly alone, its
    // enabled state included.
    if (!control || control->IsModal()) return;
    // Without a pad the control is only disabled; it keeps the last value it showed.
    if (!pad)
    {
        control->SetEnabled(false);
        return;
    }
    control->SetValue(value);
    // The depth is a second part of the same control, so it is set apart from the main value.
    // Controls that AsQuellix does not recognise have no depth and get the value alone.
    if (QuellixBase* quellix = EditorMixerChannel::AsQuellix(control)) quellix->SetValue(depth, QuellixBase::ePartDepth);
    control->SetEnabled(true);
}

} // namespace

EditorMixerPadChannel::EditorMixerPadChannel() : EditorMixerChannel(TheClass()) {}

EditorMixerPadChannel::~EditorMixerPadChannel() = default;

int EditorMixerPadChannel::EngineIndex() const
{
    // Engine 0 stands in while there is no delegate. GetPad and PostToSynth test the delegate
    // themselves, so neither looks up nor edits engine 0 by accident.
    return m_delegate ? m_delegate->GetCurrentEngineIndex() : 0;
}

VObjectRef<Pad> EditorMixerPadChannel::GetPad() const
{
    // The result may be null, so callers test it. They hold the ref in a local for as long as they
    // read the pad.
    return m_delegate ? m_delegate->GetPad(EngineIndex(), PadIndex()) : VObjectRef<Pad>();
}

void EditorMixerPadChannel::SetID(int id)
{
    EditorMixerChannel::SetID(id);
    // IDs count from 0 and labels from 1, so id 9 reads "Pad 10".
    if (m_nameLabel) m_nameLabel->SetText(SString::WithFormat<32>("Pad %d", id + 1));
}

void EditorMixerPadChannel::SetDelegate(IEditorDelegate* delegate)
{
    // The base goes first because UpdateChannel reads m_delegate. With a null delegate
    // UpdateChannel returns at once, and the controls keep what they last showed.
    EditorMixerChannel::SetDelegate(delegate);
    UpdateChannel();
    RegisterLearnableControls(this, true);
}

// --- connection

void EditorMixerPadChannel::ConnectControls()
{
    EditorMixerChannel::ConnectControls();

    // The lambda captures only the strip, so engine, pad and source are read at the moment of the
    // press. The entry thus covers the depth of the source selected then, not the one selected
    // when the controls were connected.
    auto undoAtPress = [this](Ctrl* control) {
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreatePadParameterUndo(EngineIndex(), PadIndex(), static_cast<Pad::PadParameters>(control->ID()),
                                         static_cast<Defines::QuellixSources>(m_quellixSource));
    };
    ConnectParameter(m_gainSlider, Pad::Gain, undoAtPress);
    ConnectParameter(m_panKnob, Pad::Pan, undoAtPress);
    if (m_pitchKnob)
    {
        m_pitchKnob->SetUserEnableState(true);
        ConnectParameter(m_pitchKnob, Pad::Pitch, undoAtPress);
        // Menu and tooltip as the fader has them; a double click on the
        // pitch does nothing, its menu still resets and edits.
        EnterConversion(m_pitchKnob, ConversionFunctions::SemitonesConversion(SString("Pitch")), SString("Pitch"));
        // Removal has to come after the calls above; done earlier, it would leave in place a
        // double-click listener that they install.
        m_pitchKnob->RemoveListener(CtrlEvent::eMouseLButtonDblClick);
    }

    ConnectSwitchesAndName();
    // The base's list: item index is the location, "Parent" included.
    if (m_outputPopup)
    {
        m_outputPopup->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { OutputChanged(); });
        m_outputPopup->SetListener(CtrlEvent::eMouseRButtonDown, [this](const CtrlEvent&) { ShowOutputMenu(); });
    }

    // The callback receives the send's index and only records undo. The new level itself goes out
    // through SendChanged.
    ConnectSends([this](int send) {
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreatePadSendUndo(EngineIndex(), PadIndex(), send, static_cast<Defines::QuellixSources>(m_quellixSource));
    });

    SetListener(CtrlEvent::eMouseRButtonDown, [this](const CtrlEvent& e) {
        // Presses on child controls can reach this listener too. Only one whose sender is the
        // strip itself may open the strip's menu.
        if (e.GetSender() == this) ShowStripMenu(e.GetPoint(), e.GetModifiers());
    });
}

// --- edits

bool EditorMixerPadChannel::PostToSynth(uint32_t type, int pad, const SValue& value0, const SValue& value1,
                                        const SValue& value2)
{
    // The pad is a parameter rather than PadIndex() because RouteEach addresses other pads through
    // here. Index 0 is the engine, index 1 the pad, and the other four stay at -1. The result is
    // false when there is no delegate or port, and nothing is sent then.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    return port && port->PostAllocatableMessageToSynth(type, {EngineIndex(), pad, -1, -1, -1, -1},
                                                       {value0, value1, value2}, Message::TheClass());
}

void EditorMixerPadChannel::ParameterChanged(const CtrlEvent& event)
{
    Ctrl* sender = event.GetSender();
    if (!sender || !IsStripParameter(sender->ID())) return;
    const int parameter = sender->ID();
    // The base works out which value or depth has changed and calls back with it and its source.
    // The slots are value, parameter, source; GetBindingForControl builds its prototype in the
    // same order, so the two must change together.
    SendValueAndDepth(event, AsQuellix(sender), [&](float value, int source) {
        PostToSynth(MT::e_setPadParameter, PadIndex(), SValue(value), SValue(parameter), SValue(source));
    });
}

void EditorMixerPadChannel::SendChanged(int send, const CtrlEvent& event)
{
    // Here the send index takes slot 0 and the level slot 1, unlike the parameter message, where
    // the value comes first. The learn binding for sends relies on this order.
    SendValueAndDepth(event, m_sendKnobs[static_cast<size_t>(send)], [&](float value, int source) {
        PostToSynth(MT::e_setPadSendLevel, PadIndex(), SValue(send), SValue(value), SValue(source));
    });
}

void EditorMixerPadChannel::MuteChanged()
{
    if (!m_delegate || !m_muteButton) return;
    // Undo is recorded before the post, while the pad still holds its old state. The button
    // already shows the new one. The message type also tells the undo entry which setting it
    // covers.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePadSettingUndo(EngineIndex(), PadIndex(), MT::e_mutePad);
    PostToSynth(MT::e_mutePad, PadIndex(), SValue(m_muteButton->BoolValue()), SValue(), SValue());
}

void EditorMixerPadChannel::SoloChanged()
{
    if (!m_delegate || !m_soloButton) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePadSettingUndo(EngineIndex(), PadIndex(), MT::e_soloPad);
    PostToSynth(MT::e_soloPad, PadIndex(), SValue(m_soloButton->BoolValue()), SValue(), SValue());
}

void EditorMixerPadChannel::OutputChanged()
{
    if (!m_delegate || !m_outputPopup) return;
    // As with mute and solo, the entry must precede the message, or it could capture the new
    // output.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePadSettingUndo(EngineIndex(), PadIndex(), MT::e_setPadOutput);
    PostToSynth(MT::e_setPadOutput, PadIndex(), SValue(m_outputPopup->IntValue()), SValue(), SValue());
}

void EditorMixerPadChannel::NameChanged()
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port || !m_nameLabel) return;
    // The message is fetched before undo is recorded, so a failure here leaves no entry for a
    // rename that was not sent.
    VObjectRef<VMessaging::Message> message = port->GetMessage(Message::TheClass());
    if (!message) return;
    // Cut at a character boundary: the fixed string would keep half a
    // UTF-8 sequence.
    auto name = VFoundation::MakeRef<Name>();
    name->SetText(EditorText::CutToBytes(m_nameLabel->StringValue()).CString());
    message->SetMessageType(MT::e_setPadName);
    message->SetMessageIndicies({EngineIndex(), PadIndex(), -1, -1, -1, -1});
    // The name travels as an object in slot 0, which is why this message is filled by hand instead
    // of going through PostToSynth.
    message->SetMessageValues({VValue(name.get()), SValue(), SValue()});
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePadUndo(SString("Changed pad name"), EngineIndex(), PadIndex());
    port->PostMessageToSynth(message);
}

// --- highlights

void EditorMixerPadChannel::HighlightParameter(Ctrl* control)
{
    VObjectRef<Pad> pad = GetPad();
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!pad || !port || !IsStripParameter(control->ID())) return;
    // The bit field says which sources modulate this parameter. It is posted to the editor rather
    // than the synth, since a highlight changes nothing in the pad.
    const uint32_t bits = pad->GetParameterModulationBitField(static_cast<Pad::PadParameters>(control->ID()));
    port->PostGlobalMessageToEditor(MT::e_highlightQuellixSource, {SValue(static_cast<int>(bits))});
}

void EditorMixerPadChannel::HighlightSend(int send)
{
    VObjectRef<Pad> pad = GetPad();
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!pad || !port) return;
    const uint32_t bits = pad->GetAuxSendModulationBitField(static_cast<unsigned>(send));
    port->PostGlobalMessageToEditor(MT::e_highlightQuellixSource, {SValue(static_cast<int>(bits))});
}

// --- the routing menu

void EditorMixerPadChannel::ShowOutputMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_outputPopup) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->AddItem(SString("Set all to parent"), [this](const CtrlEvent&) { RouteAllToParent(); }, true, nullptr);
    menu->AddItem(SString("Set all to master"), [this](const CtrlEvent&) { RouteAllToMaster(); }, true, nullptr);
    menu->AddItem(SString("Output sequentially"), [this](const CtrlEvent&) { RouteSequentially(); }, true, nullptr);
    // Below the popup: its left edge and its bottom, in the strip's coordinates.
    const VCtrl::TRect<int> popup = m_outputPopup->GetRectRelativeToParent(this);
    menu->Appear({popup.x, popup.y + popup.height}, this, 0);
}

void EditorMixerPadChannel::RouteAllToParent()
{
    // The last pad is inclusive in RouteEach, so kNumberOfPads - 1 makes the loop cover pads 0 to
    // 63.
    RouteEach("Routed pads to parent", kNumberOfPads - 1, [](int) { return static_cast<int>(AudioOutputs::kParent); });
}

void EditorMixerPadChannel::RouteAllToMaster()
{
    RouteEach("Routed pads to master", kNumberOfPads - 1, [](int) { return static_cast<int>(AudioOutputs::kMaster); });
}

// Pad 0 gets kSubOutput1, which is location 2. Pad 31 gets location 33, the last sub output, and
// pads 32 to 35 get 34 to 37, the aux buses.
void EditorMixerPadChannel::RouteSequentially()
{
    // Sub outputs 1 to 32, then the four aux buses; the pads after those
    // keep their output, as no location is left for them.
    RouteEach("Routed pads to sequential", kLastSequentialPad,
              [](int pad) { return static_cast<int>(AudioOutputs::kSubOutput1) + pad; });
}

void EditorMixerPadChannel::RouteEach(const char* description, int last, int (*location)(int pad))
{
    // Tested before undo is recorded, so that no entry appears when no message can be sent.
    if (!m_delegate || !m_delegate->GetMessagePort()) return;
    // One engine-wide entry covers the whole loop, so a single undo takes back the routing of all
    // the pads together.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreateEngineUndo(SString(description), EngineIndex());
    for (int pad = 0; pad <= last; ++pad)
    {
        const int to = location(pad);
        // A location outside the valid range is skipped, and that pad keeps its output.
        if (to < 0 || to >= AudioOutputs::kNumberOfOutputLocations) continue;
        // The no-selection type addresses this pad alone. The ordinary output message may be
        // spread over the selected pads, and in sequential routing the later pads would then
        // overwrite the locations given to earlier ones.
        PostToSynth(MT::e_setPadOutputNoSelection, pad, SValue(to), SValue(), SValue());
    }
}

// --- the strip's own menu

void EditorMixerPadChannel::ShowStripMenu(const VCtrl::TPoint<int>& point, int modifiers)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_delegate) return;
    // The press passes through the control under it first: one that opened
    // its own menu (the output popup's routing, a knob's) keeps it.
    if (const VObjectRef<VCtrl::CtrlOptionMenu>& open = root->PeekOptionMenu(); open && open->IsOpen()) return;

    // The sends share a parent whose visibility tells which set of controls is on show. Only that
    // set is tested, because a hidden control still has a rectangle and could otherwise claim the
    // press.
    Ctrl* sends = m_sendKnobs[0] ? m_sendKnobs[0]->GetParent() : nullptr;
    std::array<Ctrl*, kNumberOfSends> candidates{};
    if (sends && sends->IsVisible())
        std::copy(m_sendKnobs.begin(), m_sendKnobs.end(), candidates.begin());
    else
        candidates = {m_gainSlider, m_panKnob, m_pitchKnob, nullptr};
    for (Ctrl* control : candidates)
    {
        if (!control) continue;
        const VCtrl::TRect<int> r = control->GetRectRelativeToParent(this);
        // The right and bottom edges are exclusive: a control at x 10 with width 20 covers 10 to
        // 29, so touching neighbours never both match.
        if (point.x >= r.x && point.y >= r.y && point.x < r.x + r.width && point.y < r.y + r.height)
        {
            // The control's listeners expect a point in its own coordinates. A press at x 25 over
            // a control at x 10 is passed on as 15. The return then keeps the pad menu from
            // opening as well.
            control->NotifyListeners(CtrlEvent::eMouseRButtonDown, {point.x - r.x, point.y - r.y}, modifiers);
            return;
        }
    }

    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    // The pad index is cast to unsigned below, where a negative one would turn into a huge number.
    if (!menu || PadIndex() < 0 || PadIndex() >= kNumberOfPads) return;
    // A negative pattern index becomes 0 for the same reason, ahead of its cast to unsigned.
    const int pattern = std::max(m_delegate->GetCurrentPatternOfCurrentEngineIndex(), 0);
    MenuConstructor::ConstructPadMenu(*menu, static_cast<unsigned>(EngineIndex()), static_cast<unsigned>(PadIndex()),
                                      static_cast<unsigned>(pattern), this, m_delegate);
    menu->Appear(point, this, 0);
}

// --- refresh

void EditorMixerPadChannel::UpdateChannel()
{
    if (!m_delegate) return;
    // The ref stays in a local so that the raw pointer below remains valid through the whole
    // refresh.
    VObjectRef<Pad> owned = GetPad();
    const Pad* pad = owned.get();
    // The depth shown belongs to the selected source; an index out of range falls back to source 0
    // rather than reaching the pad's table.
    const auto source = static_cast<Defines::QuellixSources>(IsSource(m_quellixSource) ? m_quellixSource : 0);
    // Each control gets two reads of one parameter: ActualParameter for its position and the
    // selected source for its depth.
    auto parameter = [pad, source](Ctrl* control, Pad::PadParameters p) {
        RefreshControl(control, pad, pad ? pad->GetParameter(p, Defines::ActualParameter) : 0.0f,
                       pad ? pad->GetParameter(p, source) : 0.0f);
    };
    parameter(m_gainSlider, Pad::Gain);
    parameter(m_panKnob, Pad::Pan);
    parameter(m_pitchKnob, Pad::Pitch);
    if (m_nameLabel)
    {
        // A copy: the audio thread renames the pad.
        if (pad) m_nameLabel->SetText(SString(pad->GetName().CString()));
        m_nameLabel->SetEnabled(pad != nullptr);
    }
    for (VCtrl::CtrlButton* button : {m_muteButton, m_soloButton})
        if (button)
        {
            // Without a pad both buttons show off and are disabled.
            button->SetValue(pad && (button == m_muteButton ? pad->IsMuted() : pad->IsSoloed()));
            button->SetEnabled(pad != nullptr);
        }
    if (m_outputPopup)
    {
        // A negative location has no item in the popup, so it is shown as item 0.
        m_outputPopup->SetValue(pad ? std::max(0, static_cast<int>(pad->GetOutputLocation())) : 0);
        m_outputPopup->SetEnabled(pad != nullptr);
    }
    for (int k = 0; k < kNumberOfSends; ++k)
        if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(k)])
        {
            const auto send = static_cast<unsigned>(k);
            RefreshControl(knob, pad, pad ? pad->GetAuxSend(send, Defines::ActualParameter) : 0.0f,
                           pad ? pad->GetAuxSend(send, source) : 0.0f);
        }
}

void EditorMixerPadChannel::HandleMessage(VMessaging::Message* message)
{
    EditorMixerChannel::HandleMessage(message);
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MT::e_quellixSourceEntered:
    {
        const int source = message->GetMessageValue(0).ValueAsInt();
        VObjectRef<Pad> pad = GetPad();
        // Source 0 is not treated as a modulator here, and without a pad there are no depths to
        // read.
        if (source <= 0 || !IsSource(source) || !pad) break;
        const auto column = static_cast<Defines::QuellixSources>(source);
        // Cell by cell: the audio thread writes the rows.
        for (const VObjectRef<Ctrl>& control : m_quellixControls)
            if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr)
                if (IsStripParameter(control->ID()) &&
                    std::fabs(pad->GetParameter(static_cast<Pad::PadParameters>(control->ID()), column)) >= kModulatedDepth)
                    quellix->SetIsModulated(true);
        for (int k = 0; k < kNumberOfSends; ++k)
            if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(k)])
                if (std::fabs(pad->GetAuxSend(static_cast<unsigned>(k), column)) >= kModulatedDepth)
                    knob->SetIsModulated(true);
        break;
    }
    case MT::e_quellixSourceExited:
        // Clearing needs neither pad nor source, so marks also go away if the engine changed while
        // the source was hovered.
        for (const VObjectRef<Ctrl>& control : m_quellixControls)
            if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr) quellix->SetIsModulated(false);
        for (CtrlQuellixKnob* knob : m_sendKnobs)
            if (knob) knob->SetIsModulated(false);
        break;
    case MT::e_updateAll:
        UpdateChannel();
        Invalidate();
        break;
    // The strip keeps its pad index but may now stand for a pad of another engine, so values and
    // effect indicators are both read anew.
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updateAllPads:
        UpdateChannel();
        UpdateEffectIndicators(message, true);
        break;
    case MT::e_updatePadParameter:
    case MT::e_updatePadSetting:
    case MT::e_updatePadSends:
        // Index 0 is the engine and index 1 the pad, as in the messages the strip posts. Changes
        // to other pads cause no refresh here.
        if (m_delegate && message->GetMessageIndex(0) == EngineIndex() && message->GetMessageIndex(1) == PadIndex())
            UpdateChannel();
        break;
    default: break;
    }
}

// --- tick

void EditorMixerPadChannel::ATC_Tick()
{
    EditorMixerChannel::ATC_Tick();
    // A strip that is not visible stops after the base's part, which saves looking up positions
    // nobody sees.
    if (!m_delegate || !IsHierarchyVisible()) return;
    const int pad = PadIndex();
    EngineState* state = m_delegate->GetEngineState(EngineIndex());
    // The pad index is checked before it is used to look up the engine state's stored positions.
    if (!state || pad < 0 || pad >= kNumberOfPads) return;
    auto place = [](Ctrl* control, QuellixBase* quellix, float stored) {
        // Negative: nothing stored since the last change, so the control's own value.
        quellix->SetModulationPosition(stored >= 0.0f ? stored : control->FloatValue());
    };
    for (const VObjectRef<Ctrl>& control : m_quellixControls)
        if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr)
            if (IsStripParameter(control->ID()))
                place(control.get(), quellix, state->GetPadQuellixValue(pad, control->ID()));
    for (int k = 0; k < kNumberOfSends; ++k)
        if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(k)])
            place(knob, knob, state->GetPadQuellixValueAux(pad, k));
}

// --- what the base asks

void EditorMixerPadChannel::GetOutputLevels(float& left, float& right)
{
    // Without a delegate left and right keep whatever the caller put in them.
    if (m_delegate) m_delegate->GetPadOutputLevels(EngineIndex(), PadIndex(), left, right);
}

EditorMixerChannel::EffectIdentity EditorMixerPadChannel::GetEffectIdentity()
{
    return {EngineIndex(), PadIndex(), -1};
}

bool EditorMixerPadChannel::CanInteractWithQuellixSource()
{
    return m_quellixSource >= kFirstPadSource;
}

float EditorMixerPadChannel::GetDefaultValueForControl(Ctrl* control) const
{
    // Pitch rests in the middle of its 0 to 1 range, since it can go up or down. Other controls
    // take the base's default.
    if (control && control == m_pitchKnob) return 0.5f;
    return EditorMixerChannel::GetDefaultValueForControl(control);
}

void EditorMixerPadChannel::RemoveAllQuellixFromControl(Ctrl* control)
{
    if (!control) return;
    const int send = SendIndexOf(control);
    // The loop starts at 1 because source 0 carries the control's own setting, as in the learn
    // prototypes; zeroing it would move the control itself. A control that is neither a send nor a
    // strip parameter sends nothing.
    for (int s = 1; s < Defines::kNumberOfQuellixSources; ++s)
        if (send >= 0)
            PostToSynth(MT::e_setPadSendLevel, PadIndex(), SValue(send), SValue(0.0f), SValue(s));
        else if (IsStripParameter(control->ID()))
            PostToSynth(MT::e_setPadParameter, PadIndex(), SValue(0.0f), SValue(control->ID()), SValue(s));
}

// --- learning

void EditorMixerPadChannel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    // Both numbers count from 1 for display, so engine 0 and pad 4 read "Engine 1 | Pad 5".
    const SString path =
        EditorText::CutToBytes(SString::WithFormat<48>("Engine %d | Pad %d", EngineIndex() + 1, PadIndex() + 1));
    binding->SetPath(path.CString());
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kContinuous);
    binding->SetEnterTargetMode(true);
    // By default the learned value is written to and read from slot 0, which fits the gain, pan,
    // pitch, mute and solo messages.
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(Message::NewTyped());
    // The indices are copied now, so the binding stays with the engine and pad current at this
    // moment even if the editor later shows another engine.
    prototype->SetMessageIndicies({EngineIndex(), PadIndex(), -1, -1, -1, -1});
    if (control && (control == m_gainSlider || control == m_panKnob || control == m_pitchKnob))
    {
        const char* name = control == m_gainSlider ? "Gain" : control == m_panKnob ? "Pan" : "Pitch";
        binding->SetName(name);
        prototype->SetMessageType(MT::e_setPadParameter);
        // Slot 0 is a placeholder for the learned value. Source 0 makes the binding move the
        // parameter itself, not a modulation depth.
        prototype->SetMessageValues({SValue(0.0f), SValue(control->ID()), SValue(0)});
    }
    else if (control && control == m_muteButton)
    {
        binding->SetName("Mute");
        prototype->SetMessageType(MT::e_mutePad);
    }
    else if (control && control == m_soloButton)
    {
        binding->SetName("Solo");
        prototype->SetMessageType(MT::e_soloPad);
    }
    else if (const int send = SendIndexOf(control); send >= 0)
    {
        binding->SetName(SString::WithFormat<32>("Send %d", send + 1).CString());
        // A send's level sits in slot 1. Stuffer and getter must switch together; left at slot 0,
        // the learned value would overwrite the send index.
        binding->SetStuffer(&Binding::StuffToValue1);
        binding->SetGetter(&Binding::GetValueFromValue1);
        prototype->SetMessageType(MT::e_setPadSendLevel);
        prototype->SetMessageValues({SValue(send), SValue(0.0f), SValue(0)});
    }
    binding->SetMessagePrototype(prototype);
}
