#include "EditorMixerChannel.h"

#include "AudioOutputs.h"
#include "CToolTipProviderRequest.h"
#include "Convertor.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "CtrlTextBox.h"
#include "Defines.h"
#include "Effect.h"
#include "EffectChain.h"
#include "GlobalAux.h"
#include "IEditorDelegate.h"
#include "IQuellixHost.h"
#include "Message.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "ToolTipProviders.h"
#include "Torva.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS_RECORD(EditorMixerChannel, VCtrl::CtrlPanel, "EditorMixerChannel")
V_IMPLEMENT_CLASS_NO_FACTORY(EditorMixerChannel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorMixerChannel)

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlPopupButton;
using VCtrl::CtrlQuellixKnob;
using VCtrl::CtrlQuellixSlider;
using VCtrl::QuellixBase;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

EditorMixerChannel::Layouts EditorMixerChannel::ms_channelSizes;

namespace {

QuellixBase* AsQuellix(Ctrl* control)
{
    if (auto* knob = dynamic_cast<CtrlQuellixKnob*>(control)) return knob;
    return dynamic_cast<CtrlQuellixSlider*>(control);
}

SString MixerSkinPath(const SString& name)
{
    SString path = Paths::GetResourcePath();
    path.AppendPathComponent("Mixer");
    path.AppendPathComponent(name);
    return path;
}

SizePosition Record(const Ctrl& control)
{
    SizePosition placed;
    placed.name = control.GetName();
    if (const VObjectRef<VCtrl::CtrlStyle>& style = control.GetAssignedStyle()) placed.styleName = style->GetObjectName();
    placed.rect = control.GetRect();
    std::copy_n(control.GetAxisResizeModes(), 4, placed.resize);
    return placed;
}

} // namespace

EditorMixerChannel::EditorMixerChannel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    m_levels.reserve(2);
}

EditorMixerChannel::~EditorMixerChannel()
{
    m_quellixControls.clear();
    m_conversions.clear();
}

VCtrl::CtrlQuellixKnob* EditorMixerChannel::GetSendKnob(int index) const
{
    return index >= 0 && index < kNumberOfSends ? m_sendKnobs[static_cast<size_t>(index)] : nullptr;
}

VCtrl::CtrlButton* EditorMixerChannel::GetEffectIndicator(int index) const
{
    return index >= 0 && index < kNumberOfIndicators ? m_effectIndicators[static_cast<size_t>(index)] : nullptr;
}

void EditorMixerChannel::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    UpdateChannel();
}

// --- skin

void EditorMixerChannel::LoadSkin(const SString& name)
{
    InitializeSkinFromXMLDefinitionFileNamed(VString(MixerSkinPath(name)), false, false, false, false);
    ConnectControls();
}

void EditorMixerChannel::LoadSkin(VFoundation::SerializationNode& node)
{
    InitializeSkinFromSerializationNode(node, false, false, false, false);
    ConnectControls();
    CollectChannelSizes();
}

void EditorMixerChannel::ConnectControls()
{
    m_conversions.clear();
    m_quellixControls.clear();
    Connect(&m_meter, SString("VUMeter"), 0, nullptr);
    Connect(&m_nameLabel, SString("NameLabel"), 0, nullptr);
    Connect(&m_outputPopup, SString("OutputCombo"), 0, nullptr);
    Connect(&m_gainSlider, SString("GainSlider"), 0, nullptr);
    Connect(&m_muteButton, SString("MuteButton"), 0, nullptr);
    Connect(&m_soloButton, SString("SoloButton"), 0, nullptr);
    Connect(&m_panKnob, SString("PanKnob"), 0, nullptr);
    Connect(&m_pitchKnob, SString("Pitch"), 0, nullptr);
    if (m_pitchKnob) m_pitchKnob->SetUserEnableState(false);

    for (int i = 0; i < kNumberOfSends; ++i)
    {
        CtrlQuellixKnob*& knob = m_sendKnobs[static_cast<size_t>(i)];
        knob = nullptr;
        const SString name = SString::WithFormat<32>("SendKnob%d", i);
        if (GetChildWithName(name, true)) Connect(&knob, name, i, nullptr);
        if (knob) knob->SetID(i);
    }
    for (int i = 0; i < kNumberOfIndicators; ++i)
    {
        CtrlButton*& light = m_effectIndicators[static_cast<size_t>(i)];
        light = nullptr;
        Connect(&light, SString::WithFormat<32>("FxIndi%d", i), 0, nullptr);
        if (light) light->SetEnabled(false);
    }

    if (m_outputPopup)
    {
        m_outputPopup->RemoveAllItems();
        for (int location = 0; location < AudioOutputs::kNumberOfOutputLocations; ++location)
        {
            const bool sub = location >= AudioOutputs::kSubOutput1 && location <= AudioOutputs::kSubOutput32;
            m_outputPopup->AddItem(
                AudioOutputs::GetNameOfOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(location), sub));
        }
        m_outputPopup->SetValue(0);
        m_outputPopup->SetNumLines(5000);
        m_outputPopup->m_menuItemImageFunction = [this](unsigned, const SString& title,
                                                         VObjectRef<VCtrl::CtrlOptionMenu>& menu) {
            std::pair<VObjectRef<VCtrl::VImage>, bool> answer{{}, true};
            if (!m_delegate || !menu) return answer;
            std::vector<int32_t> used;
            m_delegate->GetUsedAudioOutputs(used);
            const int location = AudioOutputs::GetOutputLocationForName(title, true);
            if (location >= AudioOutputs::kSubOutput1 && std::find(used.begin(), used.end(), location) != used.end())
                answer.first = menu->GetBlockImage();
            return answer;
        };
    }

    // The page selects the strip on a press anywhere on its own surface.
    SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent& e) {
        if (e.GetSender() == this) NotifyListeners(CtrlEvent::eValueChanged, e.GetPoint(), e.GetModifiers());
    });
    SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent& e) {
        if (e.GetSender() == this) ApplyLayoutForHeight();
    });

    if (m_muteButton) m_muteButton->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());
    if (m_soloButton) m_soloButton->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());

    if (m_gainSlider) EnterConversion(m_gainSlider, ConversionFunctions::DecibelsConversion(SString("Gain")), SString("Gain"));
    if (m_panKnob) EnterConversion(m_panKnob, ConversionFunctions::PanConversion(SString("Pan")), SString("Pan"));

    if (m_sendKnobs[0] && m_muteButton)
    {
        if (Ctrl* sends = m_sendKnobs[0]->GetParent()) sends->SetUserEnableState(false);
        if (Ctrl* gain = m_gainSlider ? m_gainSlider->GetParent() : nullptr) gain->SetUserEnableState(true);
    }
}

void EditorMixerChannel::EnterConversion(Ctrl* control, ConversionFunctions conversion, const SString& name,
                                         bool modulatable)
{
    conversion.SetGetDescriptionFun([this, name](float) { return DescriptionFor(name); });
    if (modulatable) m_quellixControls.emplace_back(control);
    m_conversions.insert_or_assign(control, conversion);
    control->SetListener(CtrlEvent::eMouseLButtonDblClick, [this, control](const CtrlEvent&) { DoubleClicked(control); });
    control->SetListener(CtrlEvent::eMouseRButtonDown,
                         [this, control](const CtrlEvent& e) { ShowContextMenu(control, e.GetPoint()); });
    control->SetToolTipFunction([this](const VCtrl::CToolTipProviderRequest* request, VString& text,
                                       VCtrl::TRect<int>&, unsigned int&) {
        text = request ? ToolTipFor(request->GetCtrl()) : VString();
    });
}

// --- texts

SString EditorMixerChannel::DescriptionFor(const SString& description)
{
    IQuellixHost* host = m_delegate ? m_delegate->GetTorvaAsQuellixHost() : nullptr;
    if (!host || !CanInteractWithQuellixSource()) return description;
    SString text = host->GetQuellixSourceDisplayName(m_quellixSource, false, false);
    text += " -> ";
    text += description;
    text += ":\n";
    return text;
}

VString EditorMixerChannel::ToolTipFor(Ctrl* control) const
{
    auto found = m_conversions.find(control);
    if (found == m_conversions.end()) return VString();
    const float value = control->FloatValue();
    SString text = found->second.GetString(value, true);
    if (m_quellixSource != 0)
        if (QuellixBase* quellix = AsQuellix(control))
        {
            const float depth = quellix->FloatValue(QuellixBase::ePartDepth);
            if (std::fabs(depth) >= 1e-6f)
            {
                text += " -> ";
                text += found->second.GetString(std::clamp(value + depth, 0.0f, 1.0f), false);
            }
        }
    return VString(text);
}

// --- reset, typed entry, menu

float EditorMixerChannel::GetDefaultValueForControl(Ctrl* control) const
{
    if (control && control == m_gainSlider) return Convertor::kConvertorGainBase;
    if (control && control == m_panKnob) return 0.5f;
    return 0.0f;
}

void EditorMixerChannel::ResetControl(Ctrl* control)
{
    if (!control) return;
    control->SetValue(GetDefaultValueForControl(control));
    control->NotifyListeners(CtrlEvent::eValueChanged, SValue(static_cast<int>(QuellixBase::ePartPrimary)), 0);
}

void EditorMixerChannel::DoubleClicked(Ctrl* control)
{
    if (Options::ReadBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true))
        ResetControl(control);
    else if (m_conversions.count(control))
        StartTypedEntry(control);
}

void EditorMixerChannel::StartTypedEntry(Ctrl* control)
{
    auto found = m_conversions.find(control);
    VCtrl::CtrlRoot* root = GetRoot();
    if (found == m_conversions.end() || !root) return;
    found->second.StartEdit(root, control, [](const CtrlEvent& e) {
        Ctrl* sender = e.GetSender();
        if (!sender) return;
        const float value = e.GetUserValue().ValueAsFloat();
        if (auto* button = dynamic_cast<CtrlButton*>(sender))
            button->SetValue(value >= 0.5f);
        else
            sender->SetValue(value);
        sender->NotifyListeners(CtrlEvent::eValueChanged, SValue(static_cast<int>(QuellixBase::ePartPrimary)), 0);
    });
}

void EditorMixerChannel::ShowContextMenu(Ctrl* control, const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !control) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->AddItem(SString("Reset"), [this, control](const CtrlEvent&) { ResetControl(control); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this, control](const CtrlEvent&) { StartTypedEntry(control); }, true, nullptr);
    if (AsQuellix(control))
        menu->AddItem(SString("Remove all modulation from this control"),
                      [this, control](const CtrlEvent&) { RemoveAllQuellixFromControl(control); }, true, nullptr);
    menu->Appear(point, control, 0);
}

// --- editor messages

void EditorMixerChannel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    const uint32_t type = message->GetMessageType();
    if (type == MessageType::e_quellixSourceChanged || type == MessageType::e_updateModulationSourcePolarStateChanged)
    {
        m_quellixSource = message->GetMessageValue(0).ValueAsInt();
        // The flag, not the gain row: the audio thread rewrites the row while
        // it handles a polarity change; the flag is atomic.
        Torva* torva = m_delegate ? m_delegate->GetTorva() : nullptr;
        const bool unipolar = torva && m_quellixSource > 0 && m_quellixSource < Defines::kNumberOfQuellixSources &&
                              torva->GetModulationPolarity(m_quellixSource);
        const bool show = m_quellixSource != 0 && CanInteractWithQuellixSource();
        auto apply = [show, unipolar](Ctrl* control) {
            if (QuellixBase* quellix = AsQuellix(control))
            {
                quellix->ShouldDrawSecondary(show);
                quellix->SetPolarState(!unipolar);
            }
            control->Invalidate();
        };
        for (const VObjectRef<Ctrl>& control : m_quellixControls)
            if (control) apply(control.get());
        for (CtrlQuellixKnob* knob : m_sendKnobs)
            if (knob) apply(knob);
        UpdateChannel();
    }
    else if (type == MessageType::e_updateGlobalAuxNameChanged)
    {
        const int aux = message->GetMessageIndex(0);
        if (aux >= 0 && aux < kNumberOfSends && m_delegate)
            if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(aux)])
                if (GlobalAux* bus = m_delegate->GetGlobalAux(aux))
                {
                    knob->SetDisplayName(SString(bus->GetName().CString()));
                    if (Ctrl* parent = knob->GetParent()) parent->Invalidate();
                }
    }
    UpdateEffectIndicators(message, false);
}

void EditorMixerChannel::UpdateEffectIndicators(VMessaging::Message* message, bool force)
{
    if (!m_delegate) return;
    const auto [engine, pad, layer] = GetEffectIdentity();
    VObjectRef<EffectChain> chain = m_delegate->GetEffectChain(engine, pad, layer);
    if (!chain) return;
    const uint32_t type = message ? message->GetMessageType() : 0;
    if (!force && type != MessageType::e_updateEffectChain && type != MessageType::e_updateAll) return;
    for (int i = 0; i < kNumberOfIndicators; ++i)
        if (CtrlButton* light = m_effectIndicators[static_cast<size_t>(i)])
        {
            const Effect* effect = chain->GetEffect(i);
            light->SetValue(effect && effect->GetEffectType() != Effect::kNoEffect);
        }
}

// --- meter, selection, display mode

void EditorMixerChannel::ATC_Tick()
{
    if (!m_delegate || !m_meter || !IsHierarchyVisible()) return;
    float left = 0.0f;
    float right = 0.0f;
    GetOutputLevels(left, right);
    m_levels.assign({left, right});
    m_meter->Update(m_levels);
}

void EditorMixerChannel::SetSelected(bool selected, bool primary)
{
    if (!m_nameLabel) return;
    const char* name = !selected ? "MixerChannelEditTitleStyle"
                       : primary ? "MixerChannelEditTitleSelectedStyle"
                                 : "MixerChannelEditTitleSubSelStyle";
    m_nameLabel->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString(name)));
    m_nameLabel->Invalidate();
}

void EditorMixerChannel::SetDisplayMode(DisplayMode mode)
{
    if (!m_sendKnobs[0] || !m_muteButton) return;
    Ctrl* sends = m_sendKnobs[0]->GetParent();
    Ctrl* gain = m_gainSlider ? m_gainSlider->GetParent() : nullptr;
    if (!sends || !gain) return;
    switch (mode)
    {
    case kShowGain:
        sends->SetUserEnableState(false);
        gain->SetUserEnableState(true);
        break;
    case kShowSends:
        sends->SetUserEnableState(true);
        gain->SetUserEnableState(false);
        break;
    case kShowNeither:
        sends->SetUserEnableState(false);
        gain->SetUserEnableState(false);
        break;
    default: break;
    }
}

// --- layouts

void EditorMixerChannel::CollectChannelSizes()
{
    if (!ms_channelSizes.empty()) return;
    std::vector<SString> names;
    auto add = [&names](const Ctrl* control) {
        if (control) names.push_back(control->GetName());
    };
    add(m_gainSlider);
    add(m_panKnob ? m_panKnob->GetParent() : nullptr);
    add(m_panKnob);
    add(m_pitchKnob);
    add(m_muteButton);
    add(m_muteButton ? m_muteButton->GetParent() : nullptr);
    add(m_soloButton);
    add(m_meter);
    for (const CtrlQuellixKnob* knob : m_sendKnobs) add(knob);

    // Throwaway trees: only their placements are kept.
    VObjectRef<Ctrl> mid = VFoundation::MakeRef<Ctrl>();
    VObjectRef<Ctrl> large = VFoundation::MakeRef<Ctrl>();
    mid->InitializeSkinFromXMLDefinitionFileNamed(VString(MixerSkinPath(SString("MixerChannelMid.skin"))), false,
                                                  false, false, false);
    large->InitializeSkinFromXMLDefinitionFileNamed(VString(MixerSkinPath(SString("MixerChannelLarge.skin"))), false,
                                                    false, false, false);
    const Ctrl* trees[3] = {this, mid.get(), large.get()};
    for (int t = 0; t < 3; ++t)
    {
        std::vector<SizePosition> placements;
        for (const SString& name : names)
            if (const Ctrl* found = trees[t]->GetChildWithName(name, true)) placements.push_back(Record(*found));
        ms_channelSizes.emplace_back(kLayoutThresholds[t], std::move(placements));
    }
}

const std::vector<SizePosition>& EditorMixerChannel::GetSizingForVerticalHeight(int height, unsigned long& index) const
{
    static const std::vector<SizePosition> kNone;
    index = 0;
    for (const auto& [threshold, placements] : ms_channelSizes)
    {
        if (threshold >= height) return placements;
        ++index;
    }
    return ms_channelSizes.empty() ? kNone : ms_channelSizes.front().second;
}

void EditorMixerChannel::ApplyLayoutForHeight()
{
    unsigned long index = 0;
    const std::vector<SizePosition>& placements = GetSizingForVerticalHeight(Height(), index);
    if (index == m_layoutIndex) return;
    m_layoutIndex = index;
    for (const SizePosition& placed : placements)
    {
        Ctrl* control = GetChildWithName(placed.name, true);
        if (!control) continue;
        // A control without a named style keeps its class look.
        if (!placed.styleName.IsEmpty()) control->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(placed.styleName));
        control->SetRect(placed.rect.x, placed.rect.y, placed.rect.width, placed.rect.height);
        control->SetAxisResizeModes(placed.resize);
        control->ClearCachedImages();
        control->LayoutChildrenUsingAutoSizing();
    }
    AutoResizeChildren(GetRect(), GetRect());
    // The recorded rects are those of the layout skin's own height: the
    // sections place them again for this one.
    const std::vector<VObjectRef<Ctrl>> children(Children().begin(), Children().end());
    for (const VObjectRef<Ctrl>& child : children)
        if (child) child->LayoutChildrenUsingAutoSizing();
    Invalidate();
}
