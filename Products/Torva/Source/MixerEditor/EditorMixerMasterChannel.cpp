/*
 * Turns gestures on the master gain fader and pitch knob into messages to the synth, and turns
 * master notices back into control positions and effect lights. LoadSkin looks the controls up by
 * name and hangs the listeners on them; a press records the value to return to, and the value
 * change that follows is posted through the delegate's port. Values arriving from the model go in
 * through SetValue, which posts nothing, so the two directions do not feed each other. Without a
 * delegate, edits, undo and metering quietly do nothing. The placements for different strip
 * heights are static: one strip gathers them and later strips reuse them.
 */
#include "EditorMixerMasterChannel.h"

#include "Binding.h"
#include "CToolTipProviderRequest.h"
#include "Convertor.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "CtrlTextBox.h"
#include "Defines.h"
#include "Effect.h"
#include "EffectChain.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "MasterChannel.h"
#include "Message.h"
#include "MessageType.h"
#include "Paths.h"
#include "PitchToolTipProviders.h"
#include "ToolTipProviders.h"
#include "UndoManager.h"
#include "UndoObject.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

V_IMPLEMENT_CLASS_RECORD(EditorMixerMasterChannel, VCtrl::CtrlPanel, "EditorMixerMasterChannel")
V_IMPLEMENT_CLASS_FACTORY(EditorMixerMasterChannel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorMixerMasterChannel)

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
namespace MT = MessageType;

// Shared by every master strip and filled by CollectChannelSizes while still empty, so the other
// skins are not gathered again for each strip.
EditorMixerMasterChannel::Layouts EditorMixerMasterChannel::ms_channelSizes;

namespace {

using Message = VMessaging::TMessage<6, 3>;

// Sent as the user value of the change notice after a typed entry. The fader and knob listeners in
// this class ignore the event's contents and read the control instead.
constexpr int kTypedUserValue = 666;

// The slider is handed a bare pointer to this provider, so it has to outlive every strip. A
// function-local static does, and it is built only on first use.
VCtrl::ToolTipDB15Provider& GainToolTip()
{
    static VCtrl::ToolTipDB15Provider provider;
    return provider;
}

} // namespace

EditorMixerMasterChannel::EditorMixerMasterChannel() : CtrlPanel(TheClass()), CAutoTimerCallback(1)
{
    // Room for the left and right levels that each tick feeds to the meter.
    m_levels.reserve(2);
    LoadSkin();
    // Last: a pass must never find the strip half built.
    StartTimerCallbacks();
}

EditorMixerMasterChannel::~EditorMixerMasterChannel()
{
    // First: no pass may reach a strip being taken apart.
    StopTimerCallbacks();
    // Entries that name this strip outlive it on the stacks.
    if (UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr) undo->ForgetRedoProvider(this);
    m_conversions.clear();
}

// Null for an index outside 0 to 5, and also for a light that was not connected from the skin, so
// callers must test the result.
VCtrl::CtrlButton* EditorMixerMasterChannel::GetEffectIndicator(int index) const
{
    return index >= 0 && index < kNumberOfIndicators ? m_effectIndicators[static_cast<size_t>(index)] : nullptr;
}

// --- pitch texts

SString EditorMixerMasterChannel::PitchToText(float value)
{
    // The conversion is asked for whole semitones, so the cast only changes the type. The sign is
    // printed for zero too, which reads "+0".
    const int semitones = static_cast<int>(Convertor::ConvertNormalisedValueToPitch(value, true));
    return SString::WithFormat<16>("%+d", semitones);
}

float EditorMixerMasterChannel::TextToPitch(const SString& text)
{
    // Only a plain decimal: strtod alone would also take hex, "inf" and "nan".
    const char* at = text.CString();
    while (*at == ' ' || *at == '\t') ++at;
    std::string number;
    if (*at == '+' || *at == '-') number += *at++;
    // Tells a real number from a lone sign or point: "-" or "." leaves this false and reads as 0
    // semitones.
    bool digits = false;
    while (*at >= '0' && *at <= '9') number += *at++, digits = true;
    if (*at == '.')
    {
        number += *at++;
        while (*at >= '0' && *at <= '9') number += *at++, digits = true;
    }
    double semitones = 0.0;
    if (digits)
    {
        // Written as the C locale writes them, whatever the process's locale.
        std::string::size_type point = number.find('.');
        // Only the part before the point goes to strtod, so the locale's own decimal separator
        // never matters. For ".5" that part is empty and gives 0.
        const double whole = std::strtod(number.substr(0, point).c_str(), nullptr);
        double fraction = 0.0;
        if (point != std::string::npos)
        {
            // Each digit weighs a tenth of the one before it: "25" after the point adds 2 * 0.1
            // and 5 * 0.01, giving 0.25.
            double scale = 0.1;
            for (std::string::size_type i = point + 1; i < number.size(); ++i, scale *= 0.1)
                fraction += (number[i] - '0') * scale;
        }
        // The fraction was gathered without a sign, so it must move away from zero: "-3.25" gives
        // -3 - 0.25. The sign is read from the text because in "-0.5" the whole part is a negative
        // zero, which does not compare as less than 0.
        semitones = number[0] == '-' ? whole - fraction : whole + fraction;
    }
    // Also catches a run of digits too long for a double: strtod returns infinity for it, and the
    // clamp brings that to the nearer limit. The result therefore stays within 0 to 1, the lowest
    // pitch mapping to 0 and the highest to 1.
    semitones = std::clamp(semitones, Defines::kMinPitch, Defines::kMaxPitch);
    return static_cast<float>((semitones - Defines::kMinPitch) / (Defines::kMaxPitch - Defines::kMinPitch));
}

// --- skin

void EditorMixerMasterChannel::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(VString(MixerStripLayout::SkinPath(SString("MasterChannel.skin"))), false, false, false, false);
    // The map is keyed by control pointers, so entries made for earlier controls must not survive
    // a load of the skin.
    m_conversions.clear();
    // The title never changes: the master channel has no name of its own.
    if (auto* label = dynamic_cast<VCtrl::CtrlTextBox*>(GetChildWithName(SString("NameLabel"), true)))
        label->SetText(SString("Master"));
    Connect(&m_gainSlider, SString("GainSlider"), 0, nullptr);
    Connect(&m_meter, SString("VUMeter"), 0, nullptr);
    if (m_gainSlider)
    {
        m_gainSlider->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { GainChanged(); });
        m_gainSlider->SetToolTipProvider(&GainToolTip());
        // The press comes before the drag's value changes, so one drag leaves one undo entry
        // however many gain messages it posts.
        m_gainSlider->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { RecordGainUndo(); });
    }
    for (int i = 0; i < kNumberOfIndicators; ++i)
    {
        CtrlButton*& light = m_effectIndicators[static_cast<size_t>(i)];
        // Cleared before connecting, so a light that is not found stays null and is skipped by the
        // loops that set it.
        light = nullptr;
        Connect(&light, SString::WithFormat<32>("FxIndi%d", i), 0, nullptr);
        // The lights only display the chain; UpdateEffectIndicators sets them, not the user.
        if (light) light->SetEnabled(false);
    }
    Connect(&m_pitchKnob, SString("Pitch"), 0, nullptr);
    if (m_pitchKnob)
    {
        m_pitchKnob->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { PitchChanged(); });
        m_pitchKnob->SetListener(CtrlEvent::eMouseLButtonDblClick, [this](const CtrlEvent&) { ResetPitch(); });
        m_pitchKnob->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { RecordPitchUndo(); });
        m_pitchKnob->SetListener(CtrlEvent::eMouseRButtonDown, [this](const CtrlEvent& e) { ShowPitchMenu(e.GetPoint()); });
        m_pitchKnob->SetToolTipFunction(
            [this](const VCtrl::CToolTipProviderRequest*, VString& text, VCtrl::TRect<int>&, unsigned int&) {
                text = PitchToolTip();
            });
        // Inserted only for a knob that exists. PitchToolTip and StartPitchEntry rely on this:
        // finding an entry proves that the pointer is not null.
        m_conversions.insert_or_assign(
            m_pitchKnob, ConversionFunctions(&TextToPitch, &PitchToText, SString("semitones"), m_pitchKnob->GetDisplayName()));
    }
    // The page selects the strip on a press anywhere on its own surface.
    SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent& e) {
        // The strip has no value of its own, so its value-changed event serves as the selection
        // signal. The sender test keeps presses on child controls from selecting it.
        if (e.GetSender() == this) NotifyListeners(CtrlEvent::eValueChanged, e.GetPoint(), e.GetModifiers());
    });
    // Only the strip's own resize chooses a layout. Placing children changes their rectangles as
    // well, and those must not lead back here.
    SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent& e) {
        if (e.GetSender() == this) ApplyLayoutForHeight();
    });
    // After the connections, because the names to collect are read from the connected controls.
    CollectChannelSizes();
}

// --- edits

void EditorMixerMasterChannel::GainChanged()
{
    // With no delegate or no port the edit is not sent. The gain travels in value 0, the same
    // place the learned binding writes it, so both routes produce the same kind of message.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (port && m_gainSlider)
        port->PostMessageToSynth(MT::e_setMasterChannelGain, {-1, -1, -1, -1, -1, -1},
                                 {SValue(m_gainSlider->FloatValue()), SValue(), SValue()});
}

// Runs for a drag and also for a typed entry, whose callback sends the value-changed event itself.
void EditorMixerMasterChannel::PitchChanged()
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (port && m_pitchKnob) port->PostGlobalMessageToSynth(MT::e_setMasterChannelTune, {SValue(m_pitchKnob->FloatValue())});
}

void EditorMixerMasterChannel::ResetPitch()
{
    if (!m_pitchKnob) return;
    if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
        port->PostGlobalMessageToSynth(MT::e_setMasterChannelTune, {SValue(kCentrePitch)});
    // Setting the knob raises no value event, which is why the centre had to be posted separately
    // above. Without this line the knob would keep showing the old pitch until a master notice
    // arrived.
    m_pitchKnob->SetValue(kCentrePitch);
}

// Opens text entry on the knob using the conversion stored by LoadSkin. Nothing happens without a
// conversion or while the strip is not under a root.
void EditorMixerMasterChannel::StartPitchEntry()
{
    auto found = m_conversions.find(m_pitchKnob);
    VCtrl::CtrlRoot* root = GetRoot();
    if (found == m_conversions.end() || !root) return;
    // The callback captures nothing and works on the event's sender, so it does not depend on this
    // strip's members.
    found->second.StartEdit(root, m_pitchKnob, [](const CtrlEvent& e) {
        Ctrl* sender = e.GetSender();
        if (!sender) return;
        const float value = e.GetUserValue().ValueAsFloat();
        // A button holds an on or off state, so the number is cut at 0.5; other controls take it
        // as it is.
        if (auto* button = dynamic_cast<CtrlButton*>(sender))
            button->SetValue(value >= 0.5f);
        else
            sender->SetValue(value);
        // SetValue alone would move the knob without telling the synth. This notice reaches
        // PitchChanged, which posts the new value.
        sender->NotifyListeners(CtrlEvent::eValueChanged, SValue(kTypedUserValue), 0);
    });
}

// Runs on a right press on the knob. Both items lead to the same paths used elsewhere: Reset to
// the double click's handler, Edit to typed entry.
void EditorMixerMasterChannel::ShowPitchMenu(const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_pitchKnob) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->AddItem(SString("Reset"), [this](const CtrlEvent&) { ResetPitch(); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this](const CtrlEvent&) { StartPitchEntry(); }, true, nullptr);
    menu->Appear(point, m_pitchKnob, 0);
}

VString EditorMixerMasterChannel::PitchToolTip() const
{
    // A missing knob has no entry, so the early return also protects the dereference below.
    auto found = m_conversions.find(m_pitchKnob);
    if (found == m_conversions.end()) return VString();
    return VString(found->second.GetString(m_pitchKnob->FloatValue(), true));
}

// --- undo

// The model's value, not the control's: a press on the fader's track has
// already moved the fader by the time its listeners hear of it.
void EditorMixerMasterChannel::RecordGainUndo()
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!undo || !m_gainSlider) return;
    const MasterChannel* master = m_delegate->GetMasterChannel();
    // The slider's own value is only a fallback for when the delegate has no master channel.
    const float before = master ? master->GetGain() : m_gainSlider->FloatValue();
    if (VObjectRef<UndoObject> entry = GetUndoObject(m_gainSlider, before)) undo->AddUndoObject(entry);
}

// Builds its entry directly with a fixed description, where the gain goes through GetUndoObject
// and names the value. Both store the old value in a message of the type that the edit itself
// posts, so undoing is simply sending that message.
void EditorMixerMasterChannel::RecordPitchUndo()
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!undo || !m_pitchKnob) return;
    const MasterChannel* master = m_delegate->GetMasterChannel();
    const float before = master ? master->GetPitch() : m_pitchKnob->FloatValue();
    VObjectRef<UndoObject> entry;
    undo->GetUndoObject(entry, this, SString(kPitchUndo), MT::e_setMasterChannelTune, -1, -1, -1, SValue(before),
                        SValue(0), SValue(0));
    if (!entry) return;
    entry->SetDescription(SString(kPitchUndo));
    undo->AddUndoObject(entry);
}

// Builds an entry but does not put it on a stack; RecordGainUndo adds the result itself. It serves
// the gain press and both kinds of redo, and the result can be empty, so callers test it.
VObjectRef<UndoObject> EditorMixerMasterChannel::GetUndoObject(Ctrl* control, float value)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!undo || !control) return {};
    uint32_t type = 0;
    VString text;
    SString description;
    if (control == m_gainSlider)
    {
        type = MT::e_setMasterChannelGain;
        // The fader's own law (+6 dB at the top), as its tooltip reads: the
        // linear reading of the normalised value would call unity -2.01 dB.
        VCtrl::ToolTipDBUnityProvider::GetToolTipText(VString(), 2.0f * value * value * value, text);
        // For example, a fader at 0.5 gives 2 * 0.125 = 0.25, described as about -12 dB.
        description = SString::WithFormat<96>("Master channel gain to %s", text.CString());
    }
    else if (control == m_pitchKnob)
    {
        type = MT::e_setMasterChannelTune;
        ToolTipCoarsePitchProvider::GetToolTipText(VString(), value, VString(SString("st")), text);
        description = SString::WithFormat<96>("Master channel pitch to %s", text.CString());
    }
    else
        return {};
    VObjectRef<UndoObject> entry;
    undo->GetUndoObject(entry, this, description, type, -1, -1, -1, SValue(value), SValue(0), SValue(0));
    return entry;
}

// Captures the master's value as it stands at the call, so it must run before the undo is applied.
// If the gain was dragged from 0.6 to 0.8, the undo entry holds 0.6 and this one holds 0.8.
VObjectRef<UndoObject> EditorMixerMasterChannel::GetRedoObject(const UndoObject& entry)
{
    MasterChannel* master = m_delegate ? m_delegate->GetMasterChannel() : nullptr;
    const VObjectRef<VMessaging::Message>& message = entry.GetMessage();
    if (!master || !message) return {};
    if (message->GetMessageType() == MT::e_setMasterChannelTune) return GetUndoObject(m_pitchKnob, master->GetPitch());
    // This strip records only pitch and gain entries, so whatever is not a tune message is a gain.
    // A third kind of entry would need its own branch here.
    return GetUndoObject(m_gainSlider, master->GetGain());
}

// --- delegate and messages

void EditorMixerMasterChannel::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    // A null delegate is stored, then nothing more is done: the controls keep their last values.
    if (!delegate) return;
    if (MasterChannel* master = delegate->GetMasterChannel())
    {
        // Shows the model's state at once instead of waiting for the next update notice.
        if (m_gainSlider) m_gainSlider->SetValue(master->GetGain());
        if (m_pitchKnob) m_pitchKnob->SetValue(master->GetPitch());
    }
    if (ILearningController* learning = delegate->GetLearningController())
        for (Ctrl* control : {static_cast<Ctrl*>(m_gainSlider), static_cast<Ctrl*>(m_pitchKnob)})
            if (control) learning->AddLearnableControl(control, this, false);
}

void EditorMixerMasterChannel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    auto set = [](Ctrl* control, float value) {
        // A control the user is holding is left alone; otherwise a late notice would pull it out
        // from under the drag.
        if (control && !control->IsModal()) control->SetValue(value);
    };
    switch (message->GetMessageType())
    {
    case MT::e_updateAll:
        if (MasterChannel* master = m_delegate ? m_delegate->GetMasterChannel() : nullptr)
        {
            set(m_gainSlider, master->GetGain());
            set(m_pitchKnob, master->GetPitch());
        }
        break;
    case MT::e_updateMasterGain: set(m_gainSlider, message->GetMessageValue(0).ValueAsFloat()); break;
    case MT::e_updateMasterPitch: set(m_pitchKnob, message->GetMessageValue(0).ValueAsFloat()); break;
    default: break;
    }
    // Called for every message type, including those the switch ignores, because the effect chain
    // notice has no case above. The callee does the filtering.
    UpdateEffectIndicators(message, false);
}

void EditorMixerMasterChannel::UpdateEffectIndicators(VMessaging::Message* message, bool force)
{
    if (!m_delegate) return;
    VObjectRef<EffectChain> chain = m_delegate->GetEffectChain(kMasterChainOwner, -1, -1);
    if (!chain) return;
    // A null message counts as type 0 and refreshes nothing unless force is set.
    const uint32_t type = message ? message->GetMessageType() : 0;
    if (!force && type != MT::e_updateEffectChain && type != MT::e_updateAll) return;
    for (int i = 0; i < kNumberOfIndicators; ++i)
        if (CtrlButton* light = m_effectIndicators[static_cast<size_t>(i)])
        {
            const Effect* effect = chain->GetEffect(i);
            // A light is on only for a slot holding a real effect: an absent effect and one of the
            // "no effect" type both leave it dark.
            light->SetValue(effect && effect->GetEffectType() != Effect::kNoEffect);
        }
}

// --- meter and selection

void EditorMixerMasterChannel::ATC_Tick()
{
    if (!m_delegate || !m_meter || !IsHierarchyVisible()) return;
    // Start at silence, so the meter never gets uninitialised levels.
    float left = 0.0f;
    float right = 0.0f;
    m_delegate->GetMasterChannelOutputLevels(left, right);
    MixerStripLayout::FeedMeter(*m_meter, m_levels, left, right);
}

void EditorMixerMasterChannel::SetSelected(bool selected)
{
    if (selected == m_selected) return;
    m_selected = selected;
    // The label is not kept as a member, so it is looked up on each change of selection; a skin
    // without it still records the flag.
    Ctrl* label = GetChildWithName(SString("NameLabel"), true);
    if (label) MixerStripLayout::ShowSelection(*label, selected, true);
}

// --- learning

void EditorMixerMasterChannel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    binding->SetPath("Master");
    binding->SetName("Gain");
    binding->SetBindingType(Binding::kContinuous);
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    binding->SetEnterTargetMode(false);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(Message::NewTyped());
    prototype->SetMessageType(MT::e_setMasterChannelGain);
    // The null test matters when the skin has no pitch knob: a null control would otherwise equal
    // the null member and be given the pitch binding.
    if (control && control == m_pitchKnob)
    {
        binding->SetName("Pitch");
        prototype->SetMessageType(MT::e_setMasterChannelTune);
    }
    binding->SetMessagePrototype(prototype);
}

// --- layouts

void EditorMixerMasterChannel::CollectChannelSizes()
{
    // If nothing was gathered the table is still empty, so the next call tries again.
    if (!ms_channelSizes.empty()) return;
    // Names rather than pointers, because the table outlives this strip and serves later strips
    // that have controls of their own. The knob's parent is included so that the panel around it
    // is placed along with it.
    std::vector<SString> names;
    for (const Ctrl* control : {static_cast<const Ctrl*>(m_gainSlider), static_cast<const Ctrl*>(m_pitchKnob),
                                m_pitchKnob ? static_cast<const Ctrl*>(m_pitchKnob->GetParent()) : nullptr,
                                static_cast<const Ctrl*>(m_meter)})
        if (control) names.push_back(control->GetName());

    MixerStripLayout::Collect(ms_channelSizes, *this, names, "MasterChannelMid.skin", "MasterChannelLarge.skin",
                              EditorMixerChannel::kLayoutThresholds);
}

const std::vector<SizePosition>& EditorMixerMasterChannel::GetSizingForVerticalHeight(int height,
                                                                                      unsigned long& index) const
{
    return MixerStripLayout::ForHeight(ms_channelSizes, height, index);
}

// Does work only when the height crosses into another layout. The stored index starts at 0, so a
// new strip counts as already placed for layout 0, and a resize that still yields 0 moves nothing.
void EditorMixerMasterChannel::ApplyLayoutForHeight()
{
    unsigned long index = 0;
    const std::vector<SizePosition>& placements = GetSizingForVerticalHeight(Height(), index);
    if (index == m_layoutIndex) return;
    m_layoutIndex = index;
    MixerStripLayout::Place(*this, placements, false);
    AutoResizeChildren(GetRect(), GetRect());
    Invalidate();
}
