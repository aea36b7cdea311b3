/*
 * Turns a loaded skin into a working mixer strip: it finds the controls by name, gives them
 * conversions, listeners and tooltips, and keeps their display in step with editor messages.
 * Loading a skin runs ConnectControls, which fills the member pointers, the conversion map and the
 * modulation list that the later methods read. User edits arrive as value-changed events and go to
 * virtual handlers, with SendValueAndDepth choosing the values a kind posts. HandleMessage stores
 * the current source in m_quellixSource, which tooltips, depths and descriptions then share. A
 * change of height switches between the layouts held in one static table.
 */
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
#include "ILearningController.h"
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

// Shared by all strips of the process. Being empty is what tells CollectChannelSizes that no strip
// has filled it yet.
EditorMixerChannel::Layouts EditorMixerChannel::ms_channelSizes;


// A kind passes its own class record; with null the strip takes the record of this class.
EditorMixerChannel::EditorMixerChannel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    // Two entries, for the left and right level that ATC_Tick passes to FeedMeter together with
    // this list.
    m_levels.reserve(2);
}

EditorMixerChannel::~EditorMixerChannel()
{
    m_quellixControls.clear();
    m_conversions.clear();
}

// Null has two meanings here: the index lies outside 0 to 3, or the skin has no knob of that
// number. Callers have to test the result in both cases.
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
    // The base call comes first because UpdateChannel reads the model through m_delegate; the
    // other way round it would refresh from the previous delegate.
    EditorDelegateUser::SetDelegate(delegate);
    UpdateChannel();
}

// --- skin

void EditorMixerChannel::LoadSkin(const SString& name)
{
    InitializeSkinFromXMLDefinitionFileNamed(VString(MixerStripLayout::SkinPath(name)), false, false, false, false);
    // The member pointers refer to children created by the skin, so they have to be looked up
    // again after each load.
    ConnectControls();
}

void EditorMixerChannel::LoadSkin(VFoundation::SerializationNode& node)
{
    InitializeSkinFromSerializationNode(node, false, false, false, false);
    ConnectControls();
    // Has to follow ConnectControls: the names to record are taken from the controls just
    // connected.
    CollectChannelSizes();
}

void EditorMixerChannel::ConnectControls()
{
    // Both containers refer to controls of the skin loaded before. The map is keyed by raw
    // pointer, so an entry left over could outlive its control, and the list would show modulation
    // on controls no longer in the strip.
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
    // Off for strips in general; a kind that has a pitch parameter switches the knob on again in
    // its own ConnectControls, after calling this one.
    if (m_pitchKnob) m_pitchKnob->SetUserEnableState(false);

    for (int i = 0; i < kNumberOfSends; ++i)
    {
        CtrlQuellixKnob*& knob = m_sendKnobs[static_cast<size_t>(i)];
        // Cleared first because Connect runs only when the child exists. Without this, a second
        // skin with fewer sends would leave a pointer to a knob of the first.
        knob = nullptr;
        const SString name = SString::WithFormat<32>("SendKnob%d", i);
        if (GetChildWithName(name, true)) Connect(&knob, name, i, nullptr);
        // The ID is the send index, 0 to 3, and so overlaps the parameter numbers that
        // ConnectParameter gives to other controls. Code that handles both has to tell them apart
        // with SendIndexOf, not by ID.
        if (knob) knob->SetID(i);
    }
    for (int i = 0; i < kNumberOfIndicators; ++i)
    {
        CtrlButton*& light = m_effectIndicators[static_cast<size_t>(i)];
        light = nullptr;
        Connect(&light, SString::WithFormat<32>("FxIndi%d", i), 0, nullptr);
        // The lights only display: UpdateEffectIndicators sets their value, and they take no
        // input.
        if (light) light->SetEnabled(false);
    }

    if (m_outputPopup)
    {
        m_outputPopup->RemoveAllItems();
        for (int location = 0; location < AudioOutputs::kNumberOfOutputLocations; ++location)
        {
            // True for the locations from kSubOutput1 to kSubOutput32, both included; it is handed
            // to the name function with the location.
            const bool sub = location >= AudioOutputs::kSubOutput1 && location <= AudioOutputs::kSubOutput32;
            m_outputPopup->AddItem(
                AudioOutputs::GetNameOfOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(location), sub));
        }
        m_outputPopup->SetValue(0);
        m_outputPopup->SetNumLines(5000);
        // Chooses the image for one menu row. The row number is ignored and the location is found
        // again from the title, so the lookup does not depend on which location the first row
        // stands for.
        m_outputPopup->m_menuItemImageFunction = [this](unsigned, const SString& title,
                                                         VObjectRef<VCtrl::CtrlOptionMenu>& menu) {
            std::pair<VObjectRef<VCtrl::VImage>, bool> answer{{}, true};
            // Without a delegate or a menu the row gets no image, and the second member of the
            // answer stays true.
            if (!m_delegate || !menu) return answer;
            std::vector<int32_t> used;
            m_delegate->GetUsedAudioOutputs(used);
            const int location = AudioOutputs::GetOutputLocationForName(title, true);
            // Locations below kSubOutput1, such as the master, never get the block image however
            // many strips use them. A sub output gets it as soon as it appears in the used list.
            if (location >= AudioOutputs::kSubOutput1 && std::find(used.begin(), used.end(), location) != used.end())
                answer.first = menu->GetBlockImage();
            return answer;
        };
    }

    // The page selects the strip on a press anywhere on its own surface.
    SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent& e) {
        // Presses whose sender is a child control are ignored here. The strip reports its own as a
        // value change that carries the point and the modifiers of the press.
        if (e.GetSender() == this) NotifyListeners(CtrlEvent::eValueChanged, e.GetPoint(), e.GetModifiers());
    });
    SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent& e) {
        // The sender test keeps a child's rect change, such as one made while placing a layout,
        // from choosing the layout again.
        if (e.GetSender() == this) ApplyLayoutForHeight();
    });

    if (m_muteButton) m_muteButton->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());
    if (m_soloButton) m_soloButton->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());

    if (m_gainSlider) EnterConversion(m_gainSlider, ConversionFunctions::DecibelsConversion(SString("Gain")), SString("Gain"));
    if (m_panKnob) EnterConversion(m_panKnob, ConversionFunctions::PanConversion(SString("Pan")), SString("Pan"));

    // The starting state equals kShowGain: sends off, gain on. The parents are switched, not the
    // controls, so whatever else sits in the same section goes with them.
    if (m_sendKnobs[0] && m_muteButton)
    {
        if (Ctrl* sends = m_sendKnobs[0]->GetParent()) sends->SetUserEnableState(false);
        if (Ctrl* gain = m_gainSlider ? m_gainSlider->GetParent() : nullptr) gain->SetUserEnableState(true);
    }
}

// Gives a control its text conversion and the gestures that depend on it. The conversion is taken
// by value because it is changed before it is stored.
void EditorMixerChannel::EnterConversion(Ctrl* control, ConversionFunctions conversion, const SString& name,
                                         bool modulatable)
{
    // Set before the insertion below, since the map keeps a copy. The function runs when a text is
    // wanted, so it sees the source that is current then, not the one at connection.
    conversion.SetGetDescriptionFun([this, name](float) { return DescriptionFor(name); });
    // Adds without looking for duplicates; ConnectControls empties the list first, so a control
    // entered once per connection is listed once.
    if (modulatable) m_quellixControls.emplace_back(control);
    m_conversions.insert_or_assign(control, conversion);
    // The raw pointer is captured by a listener that belongs to the same control, so it is valid
    // whenever the listener runs.
    control->SetListener(CtrlEvent::eMouseLButtonDblClick, [this, control](const CtrlEvent&) { DoubleClicked(control); });
    control->SetListener(CtrlEvent::eMouseRButtonDown,
                         [this, control](const CtrlEvent& e) { ShowContextMenu(control, e.GetPoint()); });
    control->SetToolTipFunction([this](const VCtrl::CToolTipProviderRequest* request, VString& text,
                                       VCtrl::TRect<int>&, unsigned int&) {
        // A null request gives an empty text; otherwise the control comes from the request.
        text = request ? ToolTipFor(request->GetCtrl()) : VString();
    });
}

// --- texts

SString EditorMixerChannel::DescriptionFor(const SString& description)
{
    IQuellixHost* host = m_delegate ? m_delegate->GetTorvaAsQuellixHost() : nullptr;
    // Without a host, or with a source this kind of strip cannot use, the plain description is
    // returned without colon or line break. Otherwise "Gain" becomes the source's name followed by
    // " -> Gain:" and a line break.
    if (!host || !CanInteractWithQuellixSource()) return description;
    SString text = host->GetQuellixSourceDisplayName(m_quellixSource, false, false);
    text += " -> ";
    text += description;
    text += ":\n";
    return text;
}

VString EditorMixerChannel::ToolTipFor(Ctrl* control) const
{
    // The search is by pointer, so a null or unknown control simply isn't found and gets an empty
    // text.
    auto found = m_conversions.find(control);
    if (found == m_conversions.end()) return VString();
    const float value = control->FloatValue();
    SString text = found->second.GetString(value, true);
    // With source 0 there is no depth to show, so the text ends after the value.
    if (m_quellixSource != 0)
        if (QuellixBase* quellix = AsQuellix(control))
        {
            // A depth below one millionth in size counts as none. A negative one is shown too:
            // value 0.2 with depth -0.5 gives -0.3, which is clamped to 0, and 0.9 with 0.3 is
            // clamped to 1.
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
    // The test for null matters: a control missing from the skin has a null member, and a null
    // argument would otherwise match it. Pan rests at 0.5, the middle; anything else, sends
    // included, rests at 0.
    if (control && control == m_gainSlider) return Convertor::kConvertorGainBase;
    if (control && control == m_panKnob) return 0.5f;
    return 0.0f;
}

void EditorMixerChannel::ResetControl(Ctrl* control)
{
    if (!control) return;
    control->SetValue(GetDefaultValueForControl(control));
    // Sends the new value on as a user edit would. The part is ePartPrimary, so PartsToSend allows
    // the base value alone and the modulation depth is left as it was.
    control->NotifyListeners(CtrlEvent::eValueChanged, SValue(static_cast<int>(QuellixBase::ePartPrimary)), 0);
}

void EditorMixerChannel::DoubleClicked(Ctrl* control)
{
    // The option counts as true when it is not stored. When it is false, only a control with a
    // conversion opens the typed entry.
    if (Options::ReadBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true))
        ResetControl(control);
    else if (m_conversions.count(control))
        StartTypedEntry(control);
}

// Opens the text entry of the control's conversion and applies the result as an edit of the base
// value. Does nothing for a control without a conversion or a strip without a root.
void EditorMixerChannel::StartTypedEntry(Ctrl* control)
{
    auto found = m_conversions.find(control);
    VCtrl::CtrlRoot* root = GetRoot();
    if (found == m_conversions.end() || !root) return;
    // The callback captures nothing and works on the event's sender, so it does not depend on the
    // strip.
    found->second.StartEdit(root, control, [](const CtrlEvent& e) {
        Ctrl* sender = e.GetSender();
        if (!sender) return;
        const float value = e.GetUserValue().ValueAsFloat();
        // A button takes a yes or no: 0.5 and above switch it on, 0.49 switches it off.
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
    // Offered for knobs and sliders only, as other controls have no depth. The removal itself is
    // the kind's, since it has to reach the model.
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
        // Stored before anything else, because CanInteractWithQuellixSource and UpdateChannel both
        // work from this member.
        m_quellixSource = message->GetMessageValue(0).ValueAsInt();
        // The flag, not the gain row: the audio thread rewrites the row while
        // it handles a polarity change; the flag is atomic.
        Torva* torva = m_delegate ? m_delegate->GetTorva() : nullptr;
        // The polarity is asked for only with a source from 1 up to the last valid one. For source
        // 0, a number out of range or a missing Torva the result is false, and the controls are
        // drawn as bipolar.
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
        // The sends are entered with modulatable false and are therefore missing from
        // m_quellixControls, so they need a loop of their own.
        for (CtrlQuellixKnob* knob : m_sendKnobs)
            if (knob) apply(knob);
        // The depths on display still belong to the previous source; this loads those of the new
        // one.
        UpdateChannel();
    }
    else if (type == MessageType::e_updateGlobalAuxNameChanged)
    {
        const int aux = message->GetMessageIndex(0);
        // An index outside 0 to 3, or a send that the skin lacks, is ignored.
        if (aux >= 0 && aux < kNumberOfSends && m_delegate)
            if (CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(aux)])
                if (GlobalAux* bus = m_delegate->GetGlobalAux(aux))
                {
                    knob->SetDisplayName(SString(bus->GetName().CString()));
                    if (Ctrl* parent = knob->GetParent()) parent->Invalidate();
                }
    }
    // Reached for all message types; the method called sorts out the ones that concern the lights.
    UpdateEffectIndicators(message, false);
}

// The message may be null when force is set, as its type is then not needed. Light i stands for
// slot i of the chain that GetEffectIdentity names.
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
            // Both an empty slot pointer and an effect of type kNoEffect switch the light off.
            light->SetValue(effect && effect->GetEffectType() != Effect::kNoEffect);
        }
}

// --- meter, selection, display mode

void EditorMixerChannel::ATC_Tick()
{
    if (!m_delegate || !m_meter || !IsHierarchyVisible()) return;
    // Starting at zero means that the meter falls to silence if a kind's GetOutputLevels writes
    // nothing.
    float left = 0.0f;
    float right = 0.0f;
    GetOutputLevels(left, right);
    MixerStripLayout::FeedMeter(*m_meter, m_levels, left, right);
}

void EditorMixerChannel::SetSelected(bool selected, bool primary)
{
    if (m_nameLabel) MixerStripLayout::ShowSelection(*m_nameLabel, selected, primary);
}

void EditorMixerChannel::SetDisplayMode(DisplayMode mode)
{
    if (!m_sendKnobs[0] || !m_muteButton) return;
    Ctrl* sends = m_sendKnobs[0]->GetParent();
    Ctrl* gain = m_gainSlider ? m_gainSlider->GetParent() : nullptr;
    // Either both sections are switched or neither is, so a skin without one of them keeps its
    // state. The first send knob's parent stands for the section of all sends.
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
    // Later strips, of any kind, use the table of the first, so their controls need the same names
    // for a layout to place them.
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
    // The parents of the pan knob and the mute button are recorded too, because a layout may move
    // the group as well as the control inside it.
    add(m_muteButton ? m_muteButton->GetParent() : nullptr);
    add(m_soloButton);
    add(m_meter);
    for (const CtrlQuellixKnob* knob : m_sendKnobs) add(knob);

    MixerStripLayout::Collect(ms_channelSizes, *this, names, "MixerChannelMid.skin", "MixerChannelLarge.skin",
                              kLayoutThresholds);
}

const std::vector<SizePosition>& EditorMixerChannel::GetSizingForVerticalHeight(int height, unsigned long& index) const
{
    // With the thresholds 275, 380 and 18000, height 275 gives index 0, 276 gives 1 and 381 gives
    // 2. Height 18001 gives the first entry again, but with index 3.
    return MixerStripLayout::ForHeight(ms_channelSizes, height, index);
}

void EditorMixerChannel::ApplyLayoutForHeight()
{
    unsigned long index = 0;
    const std::vector<SizePosition>& placements = GetSizingForVerticalHeight(Height(), index);
    // Nothing is placed while the height stays within the same layout. The index starts at 0, so a
    // new strip no taller than 275 keeps the places its skin gave it.
    if (index == m_layoutIndex) return;
    // Stored before placing, so that a rect change raised meanwhile finds the index already equal
    // and returns.
    m_layoutIndex = index;
    MixerStripLayout::Place(*this, placements, true);
    AutoResizeChildren(GetRect(), GetRect());
    // The recorded rects are those of the layout skin's own height: the
    // sections place them again for this one.
    const std::vector<VObjectRef<Ctrl>> children(Children().begin(), Children().end());
    // Runs over a copy that holds a reference to each child, so a change to the child list during
    // the layout cannot upset the loop.
    for (const VObjectRef<Ctrl>& child : children)
        if (child) child->LayoutChildrenUsingAutoSizing();
    Invalidate();
}

// --- what the engine, pad and layer strips connect alike

QuellixBase* EditorMixerChannel::AsQuellix(Ctrl* control)
{
    // Null for anything but a knob or slider, and also for a null control, so callers can use the
    // result as the test.
    if (auto* knob = dynamic_cast<CtrlQuellixKnob*>(control)) return knob;
    return dynamic_cast<CtrlQuellixSlider*>(control);
}

bool EditorMixerChannel::IsPartEvent(const CtrlEvent& event)
{
    const int part = event.GetUserValue().ValueAsInt();
    return part == QuellixBase::ePartPrimary || part == QuellixBase::ePartDepth || part == QuellixBase::ePartBoth;
}

// With source 3, ePartDepth gives {false, true} and ePartBoth gives {true, true}. With source 0,
// ePartDepth gives {false, false}, and the event sends nothing. Any other user value is treated
// like ePartBoth.
EditorMixerChannel::Parts EditorMixerChannel::PartsToSend(int userValue, int source)
{
    const bool withSource = source != 0;
    switch (userValue)
    {
    case QuellixBase::ePartPrimary: return {true, false};
    case QuellixBase::ePartDepth: return {false, withSource};
    default: return {true, withSource};
    }
}

int EditorMixerChannel::SendIndexOf(const Ctrl* control) const
{
    // The null test keeps a null argument from matching the empty place of a send that the skin
    // lacks.
    for (int k = 0; k < kNumberOfSends; ++k)
        if (control && m_sendKnobs[static_cast<size_t>(k)] == control) return k;
    return -1;
}

void EditorMixerChannel::RegisterLearnableControls(ILearnDelegate* owner, bool withPitch)
{
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    if (!learning) return;
    // The casts give the list one element type. A pitch knob that is not wanted becomes null and
    // is skipped like a missing control.
    for (Ctrl* control : {withPitch ? static_cast<Ctrl*>(m_pitchKnob) : nullptr, static_cast<Ctrl*>(m_gainSlider),
                          static_cast<Ctrl*>(m_muteButton), static_cast<Ctrl*>(m_soloButton),
                          static_cast<Ctrl*>(m_panKnob)})
        if (control) learning->AddLearnableControl(control, owner, false);
    for (CtrlQuellixKnob* knob : m_sendKnobs)
        if (knob) learning->AddLearnableControl(knob, owner, false);
}

// The ID doubles as the parameter number, which ParameterChanged and the undo function read back
// from the control. A null control is accepted and ignored.
void EditorMixerChannel::ConnectParameter(Ctrl* control, int id, std::function<void(Ctrl* control)> undoAtPress)
{
    if (!control) return;
    control->SetID(id);
    control->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent& e) { ParameterChanged(e); });
    control->SetListener(CtrlEvent::eMouseLButtonDown, [this, control, undoAtPress](const CtrlEvent& e) {
        // Because the delegate is tested here, undoAtPress may use m_delegate without a test of
        // its own. It runs at the press, before a drag has changed the value.
        if (IsPartEvent(e) || !m_delegate) return;
        undoAtPress(control);
    });
    control->SetListener(CtrlEvent::eMouseEntered, [this, control](const CtrlEvent&) { HighlightParameter(control); });
    control->SetListener(CtrlEvent::eMouseExited, [this](const CtrlEvent&) { ClearHighlight(); });
}

void EditorMixerChannel::ConnectSends(std::function<void(int send)> undoAtPress)
{
    for (int k = 0; k < kNumberOfSends; ++k)
    {
        CtrlQuellixKnob* knob = m_sendKnobs[static_cast<size_t>(k)];
        if (!knob) continue;
        // Captures the index, so the handler need not work out the send from the event.
        knob->SetListener(CtrlEvent::eValueChanged, [this, k](const CtrlEvent& e) { SendChanged(k, e); });
        knob->SetListener(CtrlEvent::eMouseLButtonDown, [this, k, undoAtPress](const CtrlEvent& e) {
            if (IsPartEvent(e) || !m_delegate) return;
            undoAtPress(k);
        });
        // Numbered from 1 for the user: index 0 reads "Send 1".
        const SString description = SString::WithFormat<32>("Send %d", k + 1);
        // Reset, typed entry, menu and tooltip as the fader has them; the
        // sends are not in the modulation display list.
        EnterConversion(knob, ConversionFunctions::PercentConversion(description), description, false);
        knob->SetListener(CtrlEvent::eMouseEntered, [this, k](const CtrlEvent&) { HighlightSend(k); });
        knob->SetListener(CtrlEvent::eMouseExited, [this](const CtrlEvent&) { ClearHighlight(); });
    }
}

void EditorMixerChannel::ConnectSwitchesAndName()
{
    if (m_muteButton) m_muteButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { MuteChanged(); });
    if (m_soloButton) m_soloButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { SoloChanged(); });
    if (m_nameLabel) m_nameLabel->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { NameChanged(); });
}

void EditorMixerChannel::ClearHighlight()
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // The value is a bit field of sources, as the highlight methods of the kinds post it; 0 has no
    // bit set.
    if (port) port->PostGlobalMessageToEditor(MessageType::e_highlightQuellixSource, {VFoundation::SValue(0)});
}

void EditorMixerChannel::SendValueAndDepth(const CtrlEvent& event, QuellixBase* control,
                                           const std::function<void(float value, int source)>& post) const
{
    // The values are read from the control, and the event only says which part changed. With
    // source 3, base 0.6, depth 0.2 and ePartBoth, post is called with (0.6, 0) and then (0.2, 3).
    const float base = control ? control->FloatValue(QuellixBase::ePartPrimary) : 0.0f;
    const float depth = control ? control->FloatValue(QuellixBase::ePartDepth) : 0.0f;
    const Parts parts = PartsToSend(event.GetUserValue().ValueAsInt(), m_quellixSource);
    if (parts.base) post(base, 0);
    if (parts.depth) post(depth, m_quellixSource);
}
