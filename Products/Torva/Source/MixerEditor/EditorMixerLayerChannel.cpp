/*
 * Drives the mixer strip of one layer in the editor's current pad: edits leave as messages to the
 * synth addressed by engine, pad and layer, and the display is read back from the Layer object.
 * Engine and pad are asked of the delegate at each use, so the strip follows the selection and
 * only the layer number is its own. The edit handlers post without writing to the Layer; update
 * messages then lead to UpdateChannel or UpdateSend, which copy its state into the controls.
 * Between those, the tick moves the modulation positions from the engine state.
 */
#include "EditorMixerLayerChannel.h"

#include "AudioFile.h"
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
#include "Layer.h"
#include "Message.h"
#include "MessageType.h"
#include "Pad.h"
#include "PadState.h"
#include "RelaxedCell.h"
#include "UndoAllocator.h"
#include "VFixedString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

V_IMPLEMENT_CLASS_RECORD(EditorMixerLayerChannel, EditorMixerChannel, "EditorMixerLayerChannel")
V_IMPLEMENT_CLASS_FACTORY(EditorMixerLayerChannel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorMixerLayerChannel)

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

// Compared with the absolute depth, so -0.2 counts as modulated and a rounding remainder of
// 0.0000001 does not.
constexpr float kModulatedDepth = 1e-6f;

// The strip edits Gain and Pan only.
bool IsStripParameter(int id)
{
    // Control ids double as layer parameter numbers. This test comes before the id is used as one,
    // so that a control with another id never addresses a wrong row.
    return id == Layer::Gain || id == Layer::Pan;
}

bool IsSource(int source)
{
    // Source 0 passes as a valid column. Code that asks for modulation must exclude it itself, as
    // the source-entered message does.
    return source >= 0 && source < Defines::kNumberOfQuellixSources;
}

void ShowValues(Ctrl* control, float value, float depth)
{
    control->SetValue(value);
    if (QuellixBase* quellix = EditorMixerChannel::AsQuellix(control)) quellix->SetValue(depth, QuellixBase::ePartDepth);
}

bool IsBlank(const std::string& text)
{
    // Empty text counts as blank too, since all_of holds for an empty range. The unsigned char
    // matters: isspace is undefined for negative values, which UTF-8 bytes above 127 become where
    // char is signed.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The name as the audio thread leaves it: read byte by byte.
SString LayerName(const Layer& layer)
{
    Name name;
    layer.GetName().LoadRelaxedInto(name);
    return SString(name.CString());
}

} // namespace

EditorMixerLayerChannel::EditorMixerLayerChannel() : EditorMixerChannel(TheClass()) {}

EditorMixerLayerChannel::~EditorMixerLayerChannel() = default;

int EditorMixerLayerChannel::EngineIndex() const
{
    // The fallback to engine 0 does not send an edit there: without a delegate PostToSynth finds
    // no port and posts nothing.
    return m_delegate ? m_delegate->GetCurrentEngineIndex() : 0;
}

int EditorMixerLayerChannel::PadIndex() const
{
    return m_delegate ? m_delegate->GetCurrentPadOfCurrentEngineIndex() : 0;
}

// Empty without a delegate, without a pad, or when the strip's number is outside 0 to
// kNumberOfLayers - 1. The range is tested before the cast to unsigned, which would turn -1 into a
// huge index. Callers keep the reference in a local for as long as they use the layer.
VObjectRef<Layer> EditorMixerLayerChannel::GetLayer() const
{
    if (!m_delegate || LayerIndex() < 0 || LayerIndex() >= kNumberOfLayers) return {};
    VObjectRef<Pad> pad = m_delegate->GetPad(EngineIndex(), PadIndex());
    return pad ? pad->GetLayer(static_cast<unsigned>(LayerIndex())) : VObjectRef<Layer>();
}

void EditorMixerLayerChannel::SetID(int id)
{
    EditorMixerChannel::SetID(id);
    // Ids count from 0 and labels from 1: id 2 reads "Layer 3". This stands until UpdateChannel
    // finds a name of the layer's own.
    if (m_nameLabel) m_nameLabel->SetText(SString::WithFormat<32>("Layer %d", id + 1));
}

void EditorMixerLayerChannel::SetDelegate(IEditorDelegate* delegate)
{
    // The base goes first because UpdateChannel works through m_delegate and does nothing while
    // that is null.
    EditorMixerChannel::SetDelegate(delegate);
    UpdateChannel();
    RegisterLearnableControls(this, false);
}

// --- connection

void EditorMixerLayerChannel::ConnectControls()
{
    EditorMixerChannel::ConnectControls();

    // Runs at the press, not at connection, so it records the source selected at that moment. The
    // control's id tells gain from pan, which lets one lambda serve both. ParameterChanged adds no
    // entry itself, so a drag is not split into an entry for each step. A delegate must be set
    // before a press can arrive.
    auto undoAtPress = [this](Ctrl* control) {
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreateLayerParameterUndo(EngineIndex(), PadIndex(), LayerIndex(),
                                           static_cast<Layer::LayerParameters>(control->ID()),
                                           static_cast<Defines::QuellixSources>(m_quellixSource));
    };
    ConnectParameter(m_gainSlider, Layer::Gain, undoAtPress);
    ConnectParameter(m_panKnob, Layer::Pan, undoAtPress);

    ConnectSwitchesAndName();
    // Choosing from the list changes this layer alone; the right button opens the menu that routes
    // all layers of the pad.
    if (m_outputPopup)
    {
        m_outputPopup->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { OutputChanged(); });
        m_outputPopup->SetListener(CtrlEvent::eMouseRButtonDown,
                                   [this](const CtrlEvent& e) { ShowOutputMenu(e.GetPoint()); });
    }

    // Sends are addressed by number, not by parameter id, so they need their own kind of undo
    // entry.
    ConnectSends([this](int send) {
        if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
            undo->CreateLayerSendUndo(EngineIndex(), PadIndex(), LayerIndex(), send,
                                      static_cast<Defines::QuellixSources>(m_quellixSource));
    });
}

// --- edits

bool EditorMixerLayerChannel::PostToSynth(uint32_t type, int layer, const SValue& value0, const SValue& value1,
                                          const SValue& value2)
{
    // The six index slots are engine, pad, layer and three unused ones at -1; HandleMessage reads
    // the layer back from slot 2. The layer is an argument and not LayerIndex() because RouteEach
    // also addresses the pad's other layers. Returns false without a delegate or port.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    return port && port->PostAllocatableMessageToSynth(type, {EngineIndex(), PadIndex(), layer, -1, -1, -1},
                                                       {value0, value1, value2}, Message::TheClass());
}

void EditorMixerLayerChannel::ParameterChanged(const CtrlEvent& event)
{
    Ctrl* sender = event.GetSender();
    // An event with no sender, or from a control other than gain and pan, posts nothing, because
    // the id goes into the message as the parameter number.
    if (!sender || !IsStripParameter(sender->ID())) return;
    const int parameter = sender->ID();
    // Parameter first: the layer message's own order.
    SendValueAndDepth(event, AsQuellix(sender), [&](float value, int source) {
        PostToSynth(MT::e_setLayerParameter, LayerIndex(), SValue(parameter), SValue(value), SValue(source));
    });
}

void EditorMixerLayerChannel::SendChanged(int send, const CtrlEvent& event)
{
    // The send number must lie in 0 to kNumberOfSends - 1, as it indexes m_sendKnobs directly. In
    // the message it takes the slot that the parameter number has in ParameterChanged.
    SendValueAndDepth(event, m_sendKnobs[static_cast<size_t>(send)], [&](float value, int source) {
        PostToSynth(MT::e_setLayerSendDepth, LayerIndex(), SValue(send), SValue(value), SValue(source));
    });
}

void EditorMixerLayerChannel::MuteChanged()
{
    // The button already holds its new state here, while the layer still has the old one. The undo
    // entry is therefore made before the post; once the synth has taken the message, the old state
    // may be gone.
    if (!m_delegate || !m_muteButton) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateLayerSettingUndo(EngineIndex(), PadIndex(), LayerIndex(), MT::e_setLayerMute);
    PostToSynth(MT::e_setLayerMute, LayerIndex(), SValue(m_muteButton->BoolValue()), SValue(), SValue());
}

// Works as MuteChanged does. The message type also names the setting in the undo entry, and
// HandleMessage checks for the same type when the change is reported back.
void EditorMixerLayerChannel::SoloChanged()
{
    if (!m_delegate || !m_soloButton) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateLayerSettingUndo(EngineIndex(), PadIndex(), LayerIndex(), MT::e_setLayerSolo);
    PostToSynth(MT::e_setLayerSolo, LayerIndex(), SValue(m_soloButton->BoolValue()), SValue(), SValue());
}

void EditorMixerLayerChannel::OutputChanged()
{
    if (!m_delegate || !m_outputPopup) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateLayerSettingUndo(EngineIndex(), PadIndex(), LayerIndex(), MT::e_setLayerOutput);
    // The popup's value is the output location itself, with no offset. The engine strip differs:
    // its item i stands for location i + 1.
    PostToSynth(MT::e_setLayerOutput, LayerIndex(), SValue(m_outputPopup->IntValue()), SValue(), SValue());
}

void EditorMixerLayerChannel::NameChanged()
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port || !m_nameLabel) return;
    SString text = m_nameLabel->StringValue();
    // Text of nothing but spaces is treated as cleared. With a sample named "Kick", the layer is
    // then sent "Kick" as its name and takes the ordinary path below.
    if (IsBlank(text.StdString()))
    {
        // A cleared name is the sample's own; without a sample there is no
        // name to give, and the label shows the layer's again.
        VObjectRef<Layer> layer = GetLayer();
        if (!layer) return;
        const AudioFile* file = LoadShared(layer->GetAudioFile());
        if (!file || file->GetNameOfFile().IsEmpty())
        {
            UpdateChannel();
            return;
        }
        text = file->GetNameOfFile();
    }
    // The message is obtained before the undo entry is made, so when the port has none to give, no
    // entry is left behind for a change that never happened.
    VObjectRef<VMessaging::Message> message = port->GetMessage(Message::TheClass());
    if (!message) return;
    // Cut at a character boundary: the fixed string would keep half a
    // UTF-8 sequence.
    auto name = VFoundation::MakeRef<Name>();
    name->SetText(EditorText::CutToBytes(text).CString());
    message->SetMessageType(MT::e_setLayerName);
    message->SetMessageIndicies({EngineIndex(), PadIndex(), LayerIndex(), -1, -1, -1});
    message->SetMessageValues({VValue(name.get()), SValue(), SValue()});
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateLayerUndo(SString("Changed layer name"), EngineIndex(), PadIndex(), LayerIndex());
    port->PostMessageToSynth(message);
}

// --- highlights

void EditorMixerLayerChannel::HighlightParameter(Ctrl* control)
{
    VObjectRef<Layer> layer = GetLayer();
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!layer || !port || !IsStripParameter(control->ID())) return;
    const auto parameter = static_cast<Layer::LayerParameters>(control->ID());
    // An unmodulated parameter lights nothing.
    if (!layer->DoesParameterHaveModulation(parameter)) return;
    // The whole bit field travels as one int, so a single message covers all sources that act on
    // the parameter.
    const uint32_t bits = layer->GetLayerParameterModulationBitField(parameter);
    port->PostGlobalMessageToEditor(MT::e_highlightQuellixSource, {SValue(static_cast<int>(bits))});
}

// There is no early exit for an unmodulated send, unlike HighlightParameter: the message then goes
// out with a field of 0.
void EditorMixerLayerChannel::HighlightSend(int send)
{
    VObjectRef<Layer> layer = GetLayer();
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!layer || !port) return;
    const uint32_t bits = layer->GetAuxSendModulationBitField(static_cast<unsigned>(send));
    port->PostGlobalMessageToEditor(MT::e_highlightQuellixSource, {SValue(static_cast<int>(bits))});
}


// --- the routing menu

void EditorMixerLayerChannel::ShowOutputMenu(const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_outputPopup) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    // The rows capture this strip by pointer, so it must outlive the open menu.
    menu->AddItem(SString("Set all to parent"), [this](const CtrlEvent&) { RouteAllToParent(); }, true, nullptr);
    menu->AddItem(SString("Set all to master"), [this](const CtrlEvent&) { RouteAllToMaster(); }, true, nullptr);
    menu->AddItem(SString("Output sequentially"), [this](const CtrlEvent&) { RouteSequentially(); }, true, nullptr);
    menu->Appear(point, m_outputPopup, 0);
}

void EditorMixerLayerChannel::RouteAllToParent()
{
    // RouteEach takes a plain function pointer, so these lambdas can capture nothing and see only
    // the layer number.
    RouteEach("Routed all layers to parent", [](int) { return static_cast<int>(AudioOutputs::kParent); });
}

void EditorMixerLayerChannel::RouteAllToMaster()
{
    RouteEach("Routed all layers to master", [](int) { return static_cast<int>(AudioOutputs::kMaster); });
}

void EditorMixerLayerChannel::RouteSequentially()
{
    // Layer 0 goes to kSubOutput1 and layer 3 to the location three after it. This relies on the
    // sub outputs having consecutive numbers, with at least kNumberOfLayers of them.
    RouteEach("Routed all layers to sequential",
              [](int layer) { return static_cast<int>(AudioOutputs::kSubOutput1) + layer; });
}

void EditorMixerLayerChannel::RouteEach(const char* description, int (*location)(int layer))
{
    // The port is checked before the undo entry is made, so no entry appears when nothing can be
    // sent. One entry for the whole pad covers every layer, and a single undo takes the routing
    // back.
    if (!m_delegate || !m_delegate->GetMessagePort()) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePadUndo(SString(description), EngineIndex(), PadIndex());
    // The message type differs from the one OutputChanged uses. If each message were spread over
    // the selected layers, every turn would overwrite the outputs set by earlier ones, and a
    // sequential routing would end with the selection on one output.
    for (int layer = 0; layer < kNumberOfLayers; ++layer)
        PostToSynth(MT::e_setLayerOutputNoSelection, layer, SValue(location(layer)), SValue(), SValue());
}

// --- refresh

void EditorMixerLayerChannel::UpdateChannel()
{
    if (!m_delegate) return;
    // This reference keeps the layer alive for the raw pointer used below. With no layer the strip
    // is still walked through, so that its controls are disabled.
    VObjectRef<Layer> owned = GetLayer();
    const Layer* layer = owned.get();
    // An unusable source number falls back to column 0, so the reads below stay within the row.
    const auto source = static_cast<Defines::QuellixSources>(IsSource(m_quellixSource) ? m_quellixSource : 0);
    for (Ctrl* control : {static_cast<Ctrl*>(m_gainSlider), static_cast<Ctrl*>(m_panKnob)})
    {
        // A control in use is skipped entirely, since writing the stored value would pull it away
        // from the user's hand. The next refresh after release catches up.
        if (!control || control->IsModal()) continue;
        if (layer)
        {
            const auto p = static_cast<Layer::LayerParameters>(control->ID());
            // Both numbers come from the same row: the base value from the ActualParameter column,
            // the depth from the selected source's column.
            ShowValues(control, layer->GetLayerParameter(p, Defines::ActualParameter), layer->GetLayerParameter(p, source));
        }
        control->SetEnabled(layer != nullptr);
    }
    if (m_nameLabel)
    {
        // A missing layer and a default name both show the number, so index 2 reads "Layer 3".
        m_nameLabel->SetText(layer && !layer->IsNameDefault() ? LayerName(*layer)
                                                              : SString::WithFormat<32>("Layer %d", LayerIndex() + 1));
        m_nameLabel->SetEnabled(layer != nullptr);
    }
    for (VCtrl::CtrlButton* button : {m_muteButton, m_soloButton})
        if (button)
        {
            // With no layer the test ends before either getter is called, and the button shows
            // off.
            button->SetValue(layer && (button == m_muteButton ? layer->IsMuted() : layer->IsSoloed()));
            button->SetEnabled(layer != nullptr);
        }
    if (m_outputPopup)
    {
        // The list has no entry below 0, so any negative location is shown as item 0.
        m_outputPopup->SetValue(layer ? std::max(0, static_cast<int>(layer->GetOutputLocation())) : 0);
        m_outputPopup->SetEnabled(layer != nullptr);
    }
    for (int k = 0; k < kNumberOfSends; ++k)
        if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(k)])
        {
            if (knob->IsModal()) continue;
            if (layer)
            {
                const auto send = static_cast<unsigned>(k);
                ShowValues(knob, layer->GetAuxSend(send, Defines::ActualParameter), layer->GetAuxSend(send, source));
            }
            knob->SetEnabled(layer != nullptr);
        }
}

void EditorMixerLayerChannel::UpdateSend(unsigned send)
{
    // Refreshes one knob and leaves the rest of the strip alone. As the number is unsigned, this
    // one comparison is enough to keep it within m_sendKnobs.
    if (!m_delegate || send >= static_cast<unsigned>(kNumberOfSends)) return;
    CtrlQuellixKnob* knob = m_sendKnobs[send];
    VObjectRef<Layer> layer = GetLayer();
    if (!knob || !layer || knob->IsModal()) return;
    const auto source = static_cast<Defines::QuellixSources>(IsSource(m_quellixSource) ? m_quellixSource : 0);
    ShowValues(knob, layer->GetAuxSend(send, Defines::ActualParameter), layer->GetAuxSend(send, source));
}

void EditorMixerLayerChannel::HandleMessage(VMessaging::Message* message)
{
    EditorMixerChannel::HandleMessage(message);
    if (!message) return;
    // Only the layer number is compared, not engine or pad. A message about the same layer number
    // in another pad therefore also causes a refresh, which simply reads the current pad again.
    const bool ours = message->GetMessageIndex(2) == LayerIndex();
    switch (message->GetMessageType())
    {
    case MT::e_quellixSourceEntered:
    {
        const int source = message->GetMessageValue(0).ValueAsInt();
        VObjectRef<Layer> layer = GetLayer();
        // Source 0 and numbers out of range mark nothing.
        if (source <= 0 || !IsSource(source) || !layer) break;
        const auto column = static_cast<Defines::QuellixSources>(source);
        // Cell by cell: the audio thread writes the rows.
        for (const VObjectRef<Ctrl>& control : m_quellixControls)
            if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr)
                if (IsStripParameter(control->ID()) &&
                    std::fabs(layer->GetLayerParameter(static_cast<Layer::LayerParameters>(control->ID()), column)) >=
                        kModulatedDepth)
                    quellix->SetIsModulated(true);
        // Sends are read by number and not by parameter id, hence a loop of their own. A depth of
        // -0.3 marks the knob just as 0.3 does.
        for (int k = 0; k < kNumberOfSends; ++k)
            if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(k)])
                if (std::fabs(layer->GetAuxSend(static_cast<unsigned>(k), column)) >= kModulatedDepth)
                    knob->SetIsModulated(true);
        break;
    }
    // Clears every mark without asking which source was left, so none remains if the selection
    // changed after the source was entered.
    case MT::e_quellixSourceExited:
        for (const VObjectRef<Ctrl>& control : m_quellixControls)
            if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr) quellix->SetIsModulated(false);
        for (CtrlQuellixKnob* knob : m_sendKnobs)
            if (knob) knob->SetIsModulated(false);
        break;
    case MT::e_updateAll:
        UpdateChannel();
        Invalidate();
        break;
    // These refresh without looking at the layer number, as the change may concern any layer.
    case MT::e_updatePad:
    case MT::e_updateAllPads:
    case MT::e_updateLayer:
        UpdateChannel();
        break;
    // A new selection can put a different layer behind the same strip, so the effect indicators
    // are renewed along with the values.
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updatePadSelectionChanged:
    case MT::e_updateLayerSelectionChanged:
        UpdateChannel();
        UpdateEffectIndicators(message, true);
        break;
    case MT::e_updateLayerParameter:
    {
        const int parameter = message->GetMessageValue(0).ValueAsInt();
        if (ours && parameter >= 0 && parameter < 2) UpdateChannel();
        break;
    }
    case MT::e_updateLayerSetting:
    {
        // The routing menu's form comes back under its own type: the output shown follows it too.
        const auto setting = static_cast<uint32_t>(message->GetMessageValue(0).ValueAsInt());
        if (ours && (setting == MT::e_setLayerName || setting == MT::e_setLayerOutput ||
                     setting == MT::e_setLayerOutputNoSelection || setting == MT::e_setLayerMute ||
                     setting == MT::e_setLayerSolo))
            UpdateChannel();
        break;
    }
    case MT::e_updateLayerSends:
    {
        const int send = message->GetMessageValue(0).ValueAsInt();
        // Negative numbers are refused before the cast to unsigned; UpdateSend checks the upper
        // bound.
        if (ours && send >= 0) UpdateSend(static_cast<unsigned>(send));
        break;
    }
    default: break;
    }
}

// --- tick

void EditorMixerLayerChannel::ATC_Tick()
{
    EditorMixerChannel::ATC_Tick();
    // A hidden strip skips the modulation positions, but only after the base has had its tick.
    if (!m_delegate || !IsHierarchyVisible()) return;
    const int layer = LayerIndex();
    const int pad = PadIndex();
    const EngineState* state = m_delegate->GetEngineState(EngineIndex());
    // Layer and pad are checked here because they index the pad states directly, without passing
    // through GetLayer and its checks.
    if (!state || layer < 0 || layer >= kNumberOfLayers || pad < 0 || pad >= EngineState::kNumberOfPads) return;
    const PadState& padState = state->GetPadState(static_cast<unsigned>(pad));
    auto place = [](Ctrl* control, QuellixBase* quellix, float stored) {
        // Negative: nothing stored since the last change, so the control's own value.
        quellix->SetModulationPosition(stored >= 0.0f ? stored : control->FloatValue());
    };
    // Zero is a real position: a stored 0.0 is shown as 0.0, and only a negative number falls back
    // to the control's value.
    for (const VObjectRef<Ctrl>& control : m_quellixControls)
        if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr)
            if (IsStripParameter(control->ID()))
                place(control.get(), quellix, padState.GetLayerQuellixValue(layer, control->ID()));
    for (int k = 0; k < kNumberOfSends; ++k)
        if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(k)])
            place(knob, knob, padState.GetLayerQuellixValueAux(layer, k));
}

// --- what the base asks

void EditorMixerLayerChannel::GetOutputLevels(float& left, float& right)
{
    // Without a delegate both levels keep what the caller put in them, so the caller must
    // initialise them.
    if (m_delegate) m_delegate->GetLayerOutputLevels(EngineIndex(), PadIndex(), LayerIndex(), left, right);
}

EditorMixerChannel::EffectIdentity EditorMixerLayerChannel::GetEffectIdentity()
{
    return {EngineIndex(), PadIndex(), LayerIndex()};
}

bool EditorMixerLayerChannel::CanInteractWithQuellixSource()
{
    // Every source may act on a layer, per-voice ones included, so there is nothing to test here
    // as there is for an engine.
    return true;
}

void EditorMixerLayerChannel::RemoveAllQuellixFromControl(Ctrl* control)
{
    if (!control) return;
    const int send = SendIndexOf(control);
    // Posts a depth of 0 for each source from 1 up, one message per source and no undo entry.
    // Source 0 is left out: it is the one the learned bindings below write with, so the control's
    // own setting is kept.
    for (int s = 1; s < Defines::kNumberOfQuellixSources; ++s)
        if (send >= 0)
            PostToSynth(MT::e_setLayerSendDepth, LayerIndex(), SValue(send), SValue(0.0f), SValue(s));
        else if (IsStripParameter(control->ID()))
            PostToSynth(MT::e_setLayerParameter, LayerIndex(), SValue(control->ID()), SValue(0.0f), SValue(s));
}

// --- learning

void EditorMixerLayerChannel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    // Numbers are shown from 1: engine 0, pad 4, layer 2 gives "Engine 1 | Pad 5 | Layer 3". Path
    // and prototype take the selection as it is now, so the binding stays with this pad when
    // another is selected later.
    const SString path = EditorText::CutToBytes(SString::WithFormat<64>(
        "Engine %d | Pad %d | Layer %d", EngineIndex() + 1, PadIndex() + 1, LayerIndex() + 1));
    binding->SetPath(path.CString());
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kContinuous);
    binding->SetEnterTargetMode(true);
    // Value 0 is where mute and solo carry their state. Gain, pan and the sends carry a number
    // there and switch to value 1 below; otherwise a controller would overwrite the parameter or
    // send number.
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(Message::NewTyped());
    prototype->SetMessageIndicies({EngineIndex(), PadIndex(), LayerIndex(), -1, -1, -1});
    // The null test is needed in each comparison, because a null control would equal a strip
    // control that is itself null.
    if (control && (control == m_gainSlider || control == m_panKnob))
    {
        // The control's own names: the parameter list spells them with a prefix.
        binding->SetName(control == m_gainSlider ? "Gain" : "Pan");
        // The layer message carries its value second.
        binding->SetStuffer(&Binding::StuffToValue1);
        binding->SetGetter(&Binding::GetValueFromValue1);
        prototype->SetMessageType(MT::e_setLayerParameter);
        // The 0.0 only holds the place that the stuffer fills with the controller's value; the
        // parameter number and source stay as set here.
        prototype->SetMessageValues({SValue(control->ID()), SValue(0.0f), SValue(0)});
    }
    else if (control && control == m_muteButton)
    {
        binding->SetName("Mute");
        prototype->SetMessageType(MT::e_setLayerMute);
    }
    else if (control && control == m_soloButton)
    {
        binding->SetName("Solo");
        prototype->SetMessageType(MT::e_setLayerSolo);
    }
    else if (const int send = SendIndexOf(control); send >= 0)
    {
        // Send index 0 is named "Send 1", while the message below keeps the index counted from 0.
        binding->SetName(SString::WithFormat<32>("Send %d", send + 1).CString());
        binding->SetStuffer(&Binding::StuffToValue1);
        binding->SetGetter(&Binding::GetValueFromValue1);
        prototype->SetMessageType(MT::e_setLayerSendDepth);
        prototype->SetMessageValues({SValue(send), SValue(0.0f), SValue(0)});
    }
    binding->SetMessagePrototype(prototype);
}
