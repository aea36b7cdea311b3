/*
 * Ties the controls of one aux bus strip to the engine in both directions. LoadSkin has to run
 * first, since it finds the controls and hangs listeners on them; SetDelegate then gives access to
 * the bus and fills the controls from it. A user edit never writes to the bus: a listener records
 * an undo entry from the bus's present value where the edit has one, then posts a message to the
 * synth. Changes come back through HandleMessage, which reads the bus again. Controls a skin lacks
 * stay null, so the code tests the pointers before use.
 */
#include "EditorMixerAuxChannel.h"

#include "AudioOutputs.h"
#include "Binding.h"
#include "CToolTipProviderRequest.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "CtrlTextBox.h"
#include "Effect.h"
#include "EffectChain.h"
#include "EditorText.h"
#include "GlobalAux.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "Message.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "ToolTipProviders.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VFixedString.h"

#include <algorithm>

// Not a channel strip: a cast by class record must not take it for one.
V_IMPLEMENT_CLASS_RECORD(EditorMixerAuxChannel, VCtrl::CtrlPanel, "EditorMixerAuxChannel")
V_IMPLEMENT_CLASS_FACTORY(EditorMixerAuxChannel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorMixerAuxChannel)

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VFoundation::VValue;
namespace MT = MessageType;

// Shared by all strips. Empty means not collected yet, which is the test CollectChannelSizes uses
// to fill it only once.
EditorMixerAuxChannel::Layouts EditorMixerAuxChannel::ms_channelSizes;

namespace {

using Message = VMessaging::TMessage<6, 3>;
using Name = VFoundation::VFixedString<64>;

// Travels as the user value of the change notice that ResetGain sends. The slider's own change
// listener here ignores it and reads the slider.
constexpr int kResetUserValue = 666;

} // namespace

EditorMixerAuxChannel::EditorMixerAuxChannel() : CtrlPanel(TheClass())
{
    // Room for the left and right level, so the ticks need not grow the list.
    m_levels.reserve(2);
}

EditorMixerAuxChannel::~EditorMixerAuxChannel()
{
    // Entries that name this strip outlive it on the stacks.
    if (UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr) undo->ForgetRedoProvider(this);
    m_conversions.clear();
}

// Looked up afresh on each call and not cached. Null without a delegate, and callers must also
// expect null from the delegate itself.
GlobalAux* EditorMixerAuxChannel::GetBus() const
{
    return m_delegate ? m_delegate->GetGlobalAux(BusIndex()) : nullptr;
}

// Null for an index outside 0 to 5, and also for a light that the skin does not have.
VCtrl::CtrlButton* EditorMixerAuxChannel::GetEffectIndicator(int index) const
{
    return index >= 0 && index < kNumberOfIndicators ? m_effectIndicators[static_cast<size_t>(index)] : nullptr;
}

SString EditorMixerAuxChannel::Placeholder() const
{
    // Buses count from 0 in messages and from 1 in text: bus 2 reads "Aux 3".
    return SString::WithFormat<32>("Aux %d", BusIndex() + 1);
}

SString EditorMixerAuxChannel::DisplayName() const
{
    GlobalAux* bus = GetBus();
    if (!bus) return Placeholder();
    // Read byte by byte: the audio thread renames the bus.
    Name name;
    // The copy is tested and converted, not the bus's own text, so both steps see the same
    // characters even if a rename arrives in between.
    bus->GetName().LoadRelaxedInto(name);
    return name.IsEmpty() ? Placeholder() : SString(name.CString());
}

// --- skin

void EditorMixerAuxChannel::LoadSkin(VFoundation::SerializationNode& node)
{
    // The order of these three calls matters: CollectChannelSizes takes the control names through
    // the pointers that ConnectControls sets.
    InitializeSkinFromSerializationNode(node, false, false, false, false);
    ConnectControls();
    CollectChannelSizes();
}

void EditorMixerAuxChannel::ConnectControls()
{
    // The keys are raw control pointers, so entries from an earlier skin must go before the
    // pointers are set again.
    m_conversions.clear();
    Connect(&m_meter, SString("VUMeter"), 0, nullptr);
    Connect(&m_nameLabel, SString("NameLabel"), 0, nullptr);
    Connect(&m_outputPopup, SString("OutputCombo"), 0, nullptr);
    Connect(&m_gainSlider, SString("GainSlider"), 0, nullptr);
    Connect(&m_muteButton, SString("MuteButton"), 0, nullptr);
    Connect(&m_soloButton, SString("SoloButton"), 0, nullptr);
    Connect(&m_prePostButton, SString("PrePostButton"), 0, nullptr);
    if (m_nameLabel) m_nameLabel->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { NameChanged(); });
    if (m_outputPopup) m_outputPopup->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { OutputChanged(); });
    if (m_gainSlider) m_gainSlider->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { GainChanged(); });
    // The three on/off buttons differ only in the message they send, so they share one handler and
    // the type tells them apart.
    const std::pair<CtrlButton*, uint32_t> buttons[] = {
        {m_muteButton, MT::e_muteGlobalAux}, {m_soloButton, MT::e_soloGlobalAux}, {m_prePostButton, MT::e_setGlobalAuxPrePost}};
    for (const auto& row : buttons)
    {
        // Button and type are copied out of the row because the listener outlives this local
        // table.
        CtrlButton* button = row.first;
        const uint32_t type = row.second;
        if (!button) continue;
        button->SetListener(CtrlEvent::eValueChanged, [this, button, type](const CtrlEvent&) { ButtonChanged(button, type); });
        button->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());
    }

    for (int i = 0; i < kNumberOfIndicators; ++i)
    {
        CtrlButton*& light = m_effectIndicators[static_cast<size_t>(i)];
        // Cleared first, so that the test below cannot pass on a pointer left from an earlier
        // load.
        light = nullptr;
        Connect(&light, SString::WithFormat<32>("FxIndi%d", i), 0, nullptr);
        // The lights only display: their value is set by UpdateEffectIndicators, not by a click.
        if (light) light->SetEnabled(false);
    }

    if (m_outputPopup)
    {
        m_outputPopup->RemoveAllItems();
        // The order of the items is the mapping. OutputChanged adds 1 to the item index and
        // UpdateChannel takes 1 off the location, so leaving out, sorting or inserting an item
        // here would shift the outputs after it.
        for (int location = AudioOutputs::kMaster; location < AudioOutputs::kNumberOfOutputLocations; ++location)
        {
            const bool sub = location >= AudioOutputs::kSubOutput1 && location <= AudioOutputs::kSubOutput32;
            m_outputPopup->AddItem(
                AudioOutputs::GetNameOfOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(location), sub));
        }
        m_outputPopup->SetValue(0);
        m_outputPopup->SetNumLines(5000);
    }

    if (m_gainSlider)
    {
        // Typed entry and the tooltip both look the slider up in this map; without the entry
        // neither has a conversion and both do nothing.
        m_conversions.insert_or_assign(m_gainSlider, ConversionFunctions::DecibelsConversion(SString("Gain")));
        m_gainSlider->SetListener(CtrlEvent::eMouseLButtonDblClick, [this](const CtrlEvent&) { GainDoubleClicked(); });
        m_gainSlider->SetListener(CtrlEvent::eMouseRButtonDown, [this](const CtrlEvent& e) { ShowGainMenu(e.GetPoint()); });
        // Recorded at the press because a drag sends many changes. The bus still holds the gain
        // from before the drag, so the whole drag gives one entry with the old value.
        m_gainSlider->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { RecordUndo(m_gainSlider); });
        m_gainSlider->SetToolTipFunction(
            [this](const VCtrl::CToolTipProviderRequest*, VString& text, VCtrl::TRect<int>&, unsigned int&) {
                text = GainToolTip();
            });
    }

    // The page selects the bus on a press anywhere on the strip's own surface.
    SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent& e) {
        if (e.GetSender() == this) NotifyListeners(CtrlEvent::eValueChanged, e.GetPoint(), e.GetModifiers());
    });
    SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent& e) {
        // Only a resize of the strip itself may choose a layout. A child's rectangle change, such
        // as those made while placing a layout, must not start another.
        if (e.GetSender() == this) ApplyLayoutForHeight();
    });
}

// --- edits

bool EditorMixerAuxChannel::Post(uint32_t type, const SValue& value)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // Index 0 is the bus and the other five are unused. The new value goes in the first value
    // slot. False means there was no port or the port did not take the message, so nothing was
    // sent.
    return port && port->PostMessageToSynth(type, {BusIndex(), -1, -1, -1, -1, -1}, {value, SValue(), SValue()});
}

// Call this before the message is posted: the entry takes its value from the bus, which must still
// hold the old one. Controls without an entry type are passed over silently.
void EditorMixerAuxChannel::RecordUndo(Ctrl* control)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!undo) return;
    if (VObjectRef<UndoObject> entry = GetUndoObject(control)) undo->AddUndoObject(entry);
}

void EditorMixerAuxChannel::GainChanged()
{
    // Its entry was recorded at the press.
    if (m_gainSlider) Post(MT::e_setGlobalAuxGain, SValue(m_gainSlider->FloatValue()));
}

void EditorMixerAuxChannel::ButtonChanged(CtrlButton* button, uint32_t type)
{
    // The button already shows the new state while the bus has the old one. Muting an open bus
    // records false here and posts true below.
    RecordUndo(button);
    Post(type, SValue(button->BoolValue()));
}

void EditorMixerAuxChannel::OutputChanged()
{
    if (!m_outputPopup) return;
    // Items count from 0 and locations from 1, so item 4 is location 5.
    const int location = m_outputPopup->IntValue() + 1;
    // A bus fed back into itself: refused, and the popup shows where it is.
    if (location == AudioOutputs::kAux1 + BusIndex())
    {
        const GlobalAux* bus = GetBus();
        // Back from location to item: location 5 selects item 4. The clamp keeps location 0 from
        // becoming item -1. Returning here, ahead of RecordUndo, means a refused choice leaves no
        // undo entry.
        m_outputPopup->SetValue(bus ? std::max(0, static_cast<int>(bus->GetOutputLocation()) - 1) : 0);
        return;
    }
    RecordUndo(m_outputPopup);
    Post(MT::e_setGlobalAuxOutput, SValue(location));
}

// Builds its message by hand because the value is a string object and not a plain number as in
// Post. A rename records no undo entry.
void EditorMixerAuxChannel::NameChanged()
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port || !m_nameLabel) return;
    VObjectRef<VMessaging::Message> message = port->GetMessage(Message::TheClass());
    // With no message to be had the rename is not sent, and the label keeps the typed text until
    // the next refresh.
    if (!message) return;
    SString text = m_nameLabel->StringValue();
    // Clearing the label sends the placeholder, so the bus is given "Aux 3" and not an empty name.
    if (text.IsEmpty()) text = Placeholder();
    // Cut at a character boundary: the fixed string would keep half a
    // UTF-8 sequence.
    auto name = VFoundation::MakeRef<Name>();
    name->SetText(EditorText::CutToBytes(text).CString());
    message->SetMessageType(MT::e_setGlobalAuxName);
    message->SetMessageIndicies({BusIndex(), -1, -1, -1, -1, -1});
    message->SetMessageValues({VValue(name.get()), SValue(), SValue()});
    port->PostMessageToSynth(message);
}

// --- undo

VObjectRef<UndoObject> EditorMixerAuxChannel::GetUndoObject(Ctrl* control)
{
    // Values are read from the bus and not from the control, which may already show the edited
    // value.
    GlobalAux* bus = GetBus();
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!bus || !undo || !control) return {};
    const int number = BusIndex() + 1;
    uint32_t type = 0;
    SValue value;
    SString description;
    if (control == m_gainSlider)
    {
        type = MT::e_setGlobalAuxGain;
        value = SValue(bus->GetGain());
        const SString decibels = ConversionFunctions::DecibelsToText()(bus->GetGain());
        description = SString::WithFormat<96>("Aux %d channel gain to %s dB", number, decibels.CString());
    }
    else if (control == m_muteButton)
    {
        type = MT::e_muteGlobalAux;
        value = SValue(bus->IsMuted());
        description = SString::WithFormat<64>("Changed mute on Aux %d", number);
    }
    else if (control == m_soloButton)
    {
        type = MT::e_soloGlobalAux;
        value = SValue(bus->IsSoloed());
        description = SString::WithFormat<64>("Changed solo on Aux %d", number);
    }
    else if (control == m_prePostButton)
    {
        type = MT::e_setGlobalAuxPrePost;
        value = SValue(bus->IsPreFade());
        description = SString::WithFormat<64>("Changed pre/post on Aux %d", number);
    }
    else if (control == m_outputPopup)
    {
        type = MT::e_setGlobalAuxOutput;
        value = SValue(static_cast<int>(bus->GetOutputLocation()));
        description = SString::WithFormat<64>("Changed output on Aux %d", number);
    }
    else
        return {};
    // Same message type, bus index and first value slot as Post uses, so the entry describes the
    // very edit it reverses. This strip is passed as redo provider, which is why the destructor
    // has to withdraw it.
    VObjectRef<UndoObject> entry;
    undo->GetUndoObject(entry, this, description, type, BusIndex(), -1, -1, value, SValue(0), SValue(0));
    return entry;
}

// Mirrors an undo entry: same message type, but with the value the bus has now. If a gain went
// from 0.5 to 0.8, the undo entry holds 0.5 and this one 0.8, so it has to be built before the
// undo changes the bus.
VObjectRef<UndoObject> EditorMixerAuxChannel::GetRedoObject(const UndoObject& entry)
{
    GlobalAux* bus = GetBus();
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    const VObjectRef<VMessaging::Message>& message = entry.GetMessage();
    if (!bus || !undo || !message) return {};
    const uint32_t type = message->GetMessageType();
    SValue value;
    // Keep these cases in step with the types in GetUndoObject. A type missing here can be undone
    // but gets no redo entry.
    switch (type)
    {
    case MT::e_setGlobalAuxGain: value = SValue(bus->GetGain()); break;
    case MT::e_muteGlobalAux: value = SValue(bus->IsMuted()); break;
    case MT::e_soloGlobalAux: value = SValue(bus->IsSoloed()); break;
    case MT::e_setGlobalAuxOutput: value = SValue(static_cast<int>(bus->GetOutputLocation())); break;
    case MT::e_setGlobalAuxPrePost: value = SValue(bus->IsPreFade()); break;
    default: return {};
    }
    VObjectRef<UndoObject> redo;
    undo->GetUndoObject(redo, this, SString(), type, BusIndex(), -1, -1, value, SValue(0), SValue(0));
    // Created with an empty description above, because the text is made from the entry's own
    // message type.
    if (redo) SetUndoDescription(redo);
    return redo;
}

void EditorMixerAuxChannel::SetUndoDescription(VObjectRef<UndoObject>& entry)
{
    if (!entry || !entry->GetMessage()) return;
    const char* suffix = nullptr;
    switch (entry->GetMessage()->GetMessageType())
    {
    case MT::e_setGlobalAuxGain: suffix = " Gain"; break;
    case MT::e_muteGlobalAux: suffix = " Mute"; break;
    case MT::e_soloGlobalAux: suffix = " Solo"; break;
    case MT::e_setGlobalAuxOutput: suffix = " output"; break;
    case MT::e_setGlobalAuxPrePost: suffix = " Pre-Post"; break;
    default: return;
    }
    // The cast gives both branches the same type. The suffix is added to a copy, so the label
    // keeps its text: "Reverb" with the mute type gives "Reverb Mute".
    SString text = m_nameLabel ? static_cast<const SString&>(m_nameLabel->StringValue()) : Placeholder();
    text += suffix;
    entry->SetDescription(text);
}

// --- gain reset, typed entry, menu, tooltip

void EditorMixerAuxChannel::ResetGain()
{
    if (!m_gainSlider) return;
    m_gainSlider->SetValue(kUnityGain);
    // The notice is what carries the reset to the engine, as GainChanged posts in answer to it.
    m_gainSlider->NotifyListeners(CtrlEvent::eValueChanged, SValue(kResetUserValue), 0);
}

void EditorMixerAuxChannel::GainDoubleClicked()
{
    // Resetting is the default when the option has not been stored. Otherwise a double click opens
    // typed entry, provided the slider has a conversion.
    if (Options::ReadBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true))
        ResetGain();
    else if (m_conversions.count(m_gainSlider))
        StartGainEntry();
}

void EditorMixerAuxChannel::StartGainEntry()
{
    auto found = m_conversions.find(m_gainSlider);
    VCtrl::CtrlRoot* root = GetRoot();
    if (found == m_conversions.end() || !root) return;
    // The callback captures nothing and works through the event's sender. It sets the entered
    // value and then notifies, so a typed gain takes the same path through GainChanged as a drag.
    found->second.StartEdit(root, m_gainSlider, [](const CtrlEvent& e) {
        Ctrl* sender = e.GetSender();
        if (!sender) return;
        sender->SetValue(e.GetUserValue().ValueAsFloat());
        sender->NotifyListeners(CtrlEvent::eValueChanged);
    });
}

void EditorMixerAuxChannel::ShowGainMenu(const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_gainSlider) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    // The menu offers both actions that the double click chooses between, whatever the option
    // says.
    menu->AddItem(SString("Reset"), [this](const CtrlEvent&) { ResetGain(); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this](const CtrlEvent&) { StartGainEntry(); }, true, nullptr);
    menu->Appear(point, m_gainSlider, 0);
}

VString EditorMixerAuxChannel::GainToolTip() const
{
    // Only a slider that exists is ever used as a key, so finding the entry also proves that
    // m_gainSlider is not null below.
    auto found = m_conversions.find(m_gainSlider);
    if (found == m_conversions.end()) return VString();
    return VString(found->second.GetString(m_gainSlider->FloatValue(), true));
}

// --- refresh and messages

void EditorMixerAuxChannel::SetDelegate(IEditorDelegate* delegate)
{
    // The base class comes first because the refresh reaches the bus through m_delegate. The
    // placeholder is set before the refresh, so a strip whose bus is not there still shows a name.
    EditorDelegateUser::SetDelegate(delegate);
    if (m_nameLabel) m_nameLabel->SetText(Placeholder());
    UpdateChannel();
    ILearningController* learning = delegate ? delegate->GetLearningController() : nullptr;
    if (!learning) return;
    // Controls that are still null are skipped and not registered later, so the skin must be
    // loaded before this call. The casts give the list one element type.
    for (Ctrl* control : {static_cast<Ctrl*>(m_gainSlider), static_cast<Ctrl*>(m_muteButton),
                          static_cast<Ctrl*>(m_soloButton), static_cast<Ctrl*>(m_prePostButton)})
        if (control) learning->AddLearnableControl(control, this, false);
}

void EditorMixerAuxChannel::UpdateChannel()
{
    GlobalAux* bus = GetBus();
    // Without a bus the controls keep what they last showed.
    if (!bus) return;
    // A refresh in the middle of a drag would pull the slider back to the bus's value under the
    // user's hand.
    if (m_gainSlider && !m_gainSlider->IsModal()) m_gainSlider->SetValue(bus->GetGain());
    if (m_muteButton) m_muteButton->SetValue(bus->IsMuted());
    if (m_soloButton) m_soloButton->SetValue(bus->IsSoloed());
    if (m_outputPopup) m_outputPopup->SetValue(std::max(0, static_cast<int>(bus->GetOutputLocation()) - 1));
    if (m_prePostButton) m_prePostButton->SetValue(bus->IsPreFade());
    if (m_nameLabel) m_nameLabel->SetText(DisplayName());
}

void EditorMixerAuxChannel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MT::e_updateAll:
    case MT::e_updateGlobalMixer: UpdateChannel(); break;
    case MT::e_updateGlobalAux:
    case MT::e_updateGlobalAuxNameChanged:
        // Index 0 names the bus, so the strips of the other buses ignore the notice.
        if (message->GetMessageIndex(0) == BusIndex()) UpdateChannel();
        break;
    default: break;
    }
    // Called for every type, since this method does its own filtering; the effect chain notice has
    // no case above.
    UpdateEffectIndicators(message, false);
}

void EditorMixerAuxChannel::UpdateEffectIndicators(VMessaging::Message* message, bool force)
{
    if (!m_delegate) return;
    VObjectRef<EffectChain> chain = m_delegate->GetEffectChain(kAuxChainOwner, BusIndex(), -1);
    if (!chain) return;
    // The message may be null when force is set, as its type is then not needed.
    const uint32_t type = message ? message->GetMessageType() : 0;
    if (!force && type != MT::e_updateEffectChain && type != MT::e_updateAll) return;
    for (int i = 0; i < kNumberOfIndicators; ++i)
        if (CtrlButton* light = m_effectIndicators[static_cast<size_t>(i)])
        {
            const Effect* effect = chain->GetEffect(i);
            // A light goes out both for a slot without an effect object and for one holding the
            // "no effect" type.
            light->SetValue(effect && effect->GetEffectType() != Effect::kNoEffect);
        }
}

// --- meter and selection

void EditorMixerAuxChannel::ATC_Tick()
{
    if (!m_delegate || !m_meter || !IsHierarchyVisible()) return;
    // Starting from zero feeds silence if the delegate does not fill in the levels.
    float left = 0.0f;
    float right = 0.0f;
    m_delegate->GetGlobalAuxOutputLevels(BusIndex(), left, right);
    MixerStripLayout::FeedMeter(*m_meter, m_levels, left, right);
}

void EditorMixerAuxChannel::SetSelected(bool selected)
{
    if (selected == m_selected) return;
    m_selected = selected;
    if (m_nameLabel) MixerStripLayout::ShowSelection(*m_nameLabel, selected, true);
}

// --- learning

void EditorMixerAuxChannel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    const SString path = EditorText::CutToBytes(m_nameLabel ? static_cast<const SString&>(m_nameLabel->StringValue()) : Placeholder());
    binding->SetPath(path.CString());
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kContinuous);
    binding->SetEnterTargetMode(false);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(Message::NewTyped());
    prototype->SetMessageIndicies({BusIndex(), -1, -1, -1, -1, -1});
    // The same four controls that SetDelegate registers as learnable. A control added there needs
    // a row here, or its binding gets neither a name nor a message type.
    const std::pair<Ctrl*, std::pair<const char*, uint32_t>> rows[] = {
        {m_gainSlider, {"Gain", MT::e_setGlobalAuxGain}},
        {m_muteButton, {"Mute", MT::e_muteGlobalAux}},
        {m_soloButton, {"Solo", MT::e_soloGlobalAux}},
        {m_prePostButton, {"Pre-Post Fade", MT::e_setGlobalAuxPrePost}},
    };
    for (const auto& [learnable, row] : rows)
        if (control && learnable == control)
        {
            binding->SetName(row.first);
            prototype->SetMessageType(row.second);
        }
    binding->SetMessagePrototype(prototype);
}

// --- layouts

void EditorMixerAuxChannel::CollectChannelSizes()
{
    // The first strip that yields entries decides the table for all of them; skins loaded later do
    // not change it.
    if (!ms_channelSizes.empty()) return;
    std::vector<SString> names;
    for (const Ctrl* control : {static_cast<const Ctrl*>(m_gainSlider), static_cast<const Ctrl*>(m_muteButton),
                                static_cast<const Ctrl*>(m_soloButton), static_cast<const Ctrl*>(m_prePostButton),
                                static_cast<const Ctrl*>(m_meter)})
        if (control) names.push_back(control->GetName());

    MixerStripLayout::Collect(ms_channelSizes, *this, names, "AuxChannelMid.skin", "AuxChannelLarge.skin",
                              EditorMixerChannel::kLayoutThresholds);
}

const std::vector<SizePosition>& EditorMixerAuxChannel::GetSizingForVerticalHeight(int height,
                                                                                   unsigned long& index) const
{
    return MixerStripLayout::ForHeight(ms_channelSizes, height, index);
}

void EditorMixerAuxChannel::ApplyLayoutForHeight()
{
    unsigned long index = 0;
    const std::vector<SizePosition>& placements = GetSizingForVerticalHeight(Height(), index);
    // Compares layouts and not heights, so a resize that stays within one threshold does no work.
    // The index starts at 0, so a strip that first falls in layout 0 keeps the placement its skin
    // gave it. Above the last threshold the index is the entry count, which differs from 0
    // although the same first entry is placed.
    if (index == m_layoutIndex) return;
    // Stored before the children move, so a repeated call at this height returns at the test
    // above.
    m_layoutIndex = index;
    MixerStripLayout::Place(*this, placements, false);
    AutoResizeChildren(GetRect(), GetRect());
    Invalidate();
}
