/*
 * Ties the controls of a loaded skin to the parameters of one effect in one slot of a chain, and
 * keeps the two in step. Loading a skin finds its controls, attaches listeners and lets the layout
 * flow the cells; the identity and the delegate then give edits an address and a way out. An edit
 * runs from a control's listener into a message for the synth, and values come back when the panel
 * is updated from the effect or ticked for live modulation. The selected source in m_source is
 * shared by most of this: it decides which depth a knob edits, shows, records for undo and
 * describes in its tooltip.
 */
#include "EffectParameterPanel.h"

#include "Binding.h"
#include "CToolTipProviderRequest.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlRoot.h"
#include "EffectChain.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "IQuellixHost.h"
#include "Message.h"
#include "MessageType.h"
#include "ModulatedControls.h"
#include "Options.h"
#include "Paths.h"
#include "SColour.h"
#include "ToolTipProviders.h"
#include "Torva.h"
#include "UndoAllocator.h"
#include "VLog.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS_RECORD(EffectParameterPanel, VCtrl::CtrlPanel, "EffectParameterPanel")
V_IMPLEMENT_CLASS_NO_FACTORY(EffectParameterPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EffectParameterPanel)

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

namespace {

using EffectMessage = VMessaging::TMessage<4, 4>;

// Tells a press that names a part of the control from a plain one. BindControl records undo only
// for the plain press, so a user value naming a part must be recognised here or a second undo step
// would be made.
bool IsPart(int value)
{
    return value == QuellixBase::ePartPrimary || value == QuellixBase::ePartDepth || value == QuellixBase::ePartBoth;
}

} // namespace

// The other constructor delegates here; a null class stands for this panel's own, so a derived
// class can pass its record through.
EffectParameterPanel::EffectParameterPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    // All four components are zero, so the fill is fully transparent and the skin's own drawing is
    // what shows.
    SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(0, 0, 0, 0));
}

// The parameter count follows from the effect type alone, so a panel can be built and bound before
// it has a delegate or an address.
EffectParameterPanel::EffectParameterPanel(const SString& skinName, unsigned effectType, VFoundation::VClass* cls)
    : EffectParameterPanel(cls)
{
    LoadSkin(VString(skinName),
             static_cast<unsigned>(Effect::GetNumberOfParametersForEffect(static_cast<Effect::EEffectType>(effectType))),
             effectType);
}

EffectParameterPanel::~EffectParameterPanel() = default;

// --- skin and binding

void EffectParameterPanel::LoadSkin(const VString& skinName, unsigned parameterCount, unsigned effectType)
{
    m_parameterCount = static_cast<int>(parameterCount);
    // Stored before any binding: BindControl and ParameterName read the type from the member, not
    // from this argument.
    m_effectType = effectType;
    SString path = Paths::GetResourcePath();
    if (!path.IsEmpty() && !skinName.IsEmpty())
    {
        path.AppendPathComponent("Effects");
        path.AppendPathComponent("FX");
        path.AppendPathComponent(skinName);
        InitializeSkinFromXMLDefinitionFileNamed(VString(path), true, true, true, true);
        // Take must come after the skin is loaded and before Fit, because the layout keeps
        // pointers to the skin's boxes and controls and would otherwise work on those of the
        // former skin.
        m_layout.Take(*this);
        // The skin's controls follow the panel through their resize modes:
        // lay them out for the rect the panel already has (a type change
        // reloads into a placed panel; a new one gets its rect later).
        if (Width() > 0 || Height() > 0) LayoutChildrenUsingAutoSizing();
    }
    // The map is keyed by control pointer, so the entries of the former skin's controls must go
    // before the new ones are added. Binding stops at the smaller of kMaxControls and the
    // parameter count.
    m_converters.clear();
    for (int i = 0; i < kMaxControls && i < m_parameterCount; ++i) BindControl(i);
    // Flowed once the menus hold their choices, which widen the cells.
    if (Width() > 0 || Height() > 0) m_layout.Fit();
}

void EffectParameterPanel::SetRect(int x, int y, int width, int height)
{
    // Compared before the base call, which changes the size. The fit runs after it, since it reads
    // the sizes the new rect gives the boxes; a mere move leaves the rows as they are.
    const bool resized = width != Width() || height != Height();
    CtrlPanel::SetRect(x, y, width, height);
    if (resized) m_layout.Fit();
}

// Asks by effect type rather than through the slot's effect, so names are available while the slot
// is empty or no delegate is set.
SString EffectParameterPanel::ParameterName(int index) const
{
    return SString(Effect::GetParameterNameForEffect(static_cast<Effect::EEffectType>(m_effectType), index));
}

// Finds the skin's control for parameter i and gives it the listeners its kind needs. Names count
// from one and parameters from zero: parameter 0 is "Control1", parameter 7 is "Control8". The
// index is handed to Connect as well, and later code reads it back through the control's ID.
void EffectParameterPanel::BindControl(int i)
{
    const auto type = static_cast<Effect::EEffectType>(m_effectType);
    int optionCount = 0;
    const bool option = Effect::IsParameterAnOption(type, i, optionCount);
    // Cleared first, so a skin without this control leaves a null entry; the loops over m_controls
    // skip those.
    m_controls[static_cast<size_t>(i)] = nullptr;
    Ctrl* control = nullptr;
    if (!Connect(&control, this, SString::WithFormat<32>("Control%d", i + 1), i, nullptr, nullptr) || !control) return;
    m_controls[static_cast<size_t>(i)] = control;
    const unsigned parameter = static_cast<unsigned>(i);

    // A popup is filled with choices only when the parameter is an option; otherwise it falls
    // through to the branches below.
    if (auto* popup = dynamic_cast<CtrlPopupButton*>(control); popup && option)
    {
        popup->RemoveAllItems();
        for (const SString& text : Effect::GetParameterOptionStrings(type, i)) popup->AddItem(text);
        // The starting value is set before the value listener is attached, here and in the
        // branches below, so it cannot go out as an edit of the effect.
        popup->SetValue(0);
        popup->SetToolTipProvider(&VCtrl::SharedNameToolTip());
        popup->SetListener(CtrlEvent::eValueChanged, [this, popup, parameter](const CtrlEvent&) {
            DoSendEffectFloatMessageChange(popup->FloatValue(), parameter, 0);
            // Set here as well as in the send, which returns before setting it when there is no
            // port or no free message. The control has then moved without the model and needs the
            // refresh most.
            m_refresh = true;
        });
    }
    else if (auto* button = dynamic_cast<CtrlButton*>(control))
    {
        button->SetValue(false);
        button->SetToolTipProvider(this);
        button->SetListener(CtrlEvent::eValueChanged, [this, button, parameter](const CtrlEvent&) {
            // Source 0 addresses the parameter's own value, not a modulation depth. On the way
            // back UpdateParam turns the number into a state again, with 0.5 and above as on.
            DoSendEffectFloatMessageChange(button->BoolValue() ? 1.0f : 0.0f, parameter, 0);
            m_refresh = true;
        });
    }
    else if (auto* knob = dynamic_cast<CtrlQuellixKnob*>(control))
    {
        knob->SetValue(0.0f);
        knob->SetToolTipProvider(this);
        knob->SetListener(CtrlEvent::eMouseRButtonDown,
                          [this, knob](const CtrlEvent& e) { ShowContextMenu(knob, e.GetPoint()); });
        // The option is read at each double click, so a changed preference applies without binding
        // the controls again.
        knob->SetListener(CtrlEvent::eMouseLButtonDblClick, [this, i, knob](const CtrlEvent&) {
            if (Options::ReadBoolean(SString("DoubleClickResets"), true))
                ResetParameter(i);
            else
                StartTypedEntry(knob);
        });
        knob->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent& e) { KnobValueChanged(e); });
        // Hovering a knob highlights the sources that modulate its parameter, one bit for each;
        // leaving it posts an empty mask, which clears the highlight.
        knob->SetListener(CtrlEvent::eMouseEntered, [this, i](const CtrlEvent&) {
            if (VObjectRef<Effect> effect = GetEffect()) PostHighlight(effect->GetParameterModulationBitField(i));
        });
        knob->SetListener(CtrlEvent::eMouseExited, [this](const CtrlEvent&) { PostHighlight(0); });
    }
    else
    {
        control->SetToolTipProvider(this);
        control->SetValue(0.0f);
        control->SetListener(CtrlEvent::eMouseRButtonDown,
                             [this, control](const CtrlEvent& e) { ShowContextMenu(control, e.GetPoint()); });
        control->SetListener(CtrlEvent::eMouseLButtonDblClick, [this, i, control](const CtrlEvent&) {
            if (Options::ReadBoolean(SString("DoubleClickResets"), true))
                ResetParameter(i);
            else
                StartTypedEntry(control);
        });
        control->SetDisplayName(ParameterName(i));
        // Only the base value is sent for these controls. Depth edits belong to the knob branch,
        // and UpdateParam likewise writes a depth to knobs alone.
        control->SetListener(CtrlEvent::eValueChanged, [this, control, parameter](const CtrlEvent&) {
            DoSendEffectFloatMessageChange(control->FloatValue(), parameter, 0);
            m_refresh = true;
        });
    }

    // Texts through the slot's current effect: its nodes know the units.
    ConversionFunctions converter(
        [this, i](const SString& text) {
            // The effect is looked up at each call rather than captured, since the slot's effect
            // can be replaced. With none there, typed text reads as 0 and a value gives empty
            // text.
            VObjectRef<Effect> effect = GetEffect();
            return effect ? effect->StringToValue01(i, text.CString()) : 0.0f;
        },
        [this, i](float value) {
            SString text;
            if (VObjectRef<Effect> effect = GetEffect()) effect->GetStringParameter(i, text, value);
            return text;
        },
        SString(), ParameterName(i));
    converter.SetGetDescriptionFun([this, i](float) {
        IQuellixHost* host = m_delegate ? m_delegate->GetTorvaAsQuellixHost() : nullptr;
        // The source is named only if it is selected and can act on this chain; otherwise the
        // description is the bare parameter name.
        if (host && m_source != Defines::ActualParameter && CanModulateChain(m_source))
        {
            SString text = host->GetQuellixSourceDisplayName(m_source, false, false);
            text += " -> ";
            text += ParameterName(i);
            text += ":\n";
            return text;
        }
        return ParameterName(i);
    });
    // The map takes a copy, so the description function has to be set before this line.
    // StartTypedEntry and GetToolTipText find the converter here by control.
    m_converters.insert_or_assign(control, converter);
    // Undo first: the plain press comes before any value moves.
    control->SetListener(CtrlEvent::eMouseLButtonDown, [this, i](const CtrlEvent& e) {
        if (!IsPart(e.GetUserValue().ValueAsInt())) RecordUndo(i);
    });
}

// Stores the address that lookups, messages and undo records use. The indices count from zero.
// Nothing is sent or refreshed here, and a binding already made keeps the address it was built
// with.
void EffectParameterPanel::SetIdentity(Defines::GUIEffectType kind, int engine, int pad, int layer, unsigned slot)
{
    m_kind = kind;
    m_engine = engine;
    m_pad = pad;
    m_layer = layer;
    m_slot = slot;
}

void EffectParameterPanel::SetDelegate(IEditorDelegate* delegate)
{
    // The base call comes first, so m_delegate is in place. Controls are registered from
    // m_controls, so a skin has to be loaded by then for there to be anything to register.
    EditorDelegateUser::SetDelegate(delegate);
    if (!delegate) return;
    if (ILearningController* learning = delegate->GetLearningController())
        for (Ctrl* control : m_controls)
            if (control) learning->AddLearnableControl(control, this, false);
}

// Hands over the pointers held in m_controls, so it has to run while those controls still exist,
// before LoadSkin binds others, and while the delegate is still set.
void EffectParameterPanel::RemoveBoundControls()
{
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    if (!learning) return;
    for (Ctrl* control : m_controls)
        if (control) learning->RemoveLearnableControl(control, true);
}

void EffectParameterPanel::RebindControls()
{
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    if (!learning) return;
    for (Ctrl* control : m_controls)
        if (control) learning->RebindLearnableControl(control);
}

// Null means either an index out of range or a parameter the skin has no control for.
Ctrl* EffectParameterPanel::GetBoundControl(int index) const
{
    return index >= 0 && index < kMaxControls ? m_controls[static_cast<size_t>(index)] : nullptr;
}

// Counts the bound entries, which may have gaps, so the result is no upper limit for
// GetBoundControl. With only Control1 and Control3 bound it returns 2, yet the second control sits
// at index 2.
int EffectParameterPanel::GetBoundControlCount() const
{
    return static_cast<int>(std::count_if(m_controls.begin(), m_controls.end(), [](Ctrl* c) { return c != nullptr; }));
}

// Looks the effect up by address each time and may return null; callers hold the reference while
// they use it and check it first.
VObjectRef<Effect> EffectParameterPanel::GetEffect() const
{
    return m_delegate ? m_delegate->GetEffect(m_engine, m_pad, m_layer, static_cast<int>(m_slot)) : VObjectRef<Effect>();
}

// --- edits

bool EffectParameterPanel::DoSendEffectFloatMessageChange(float value, unsigned parameter, unsigned source)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return false;
    // The pool only: the editor never allocates a message the audio side
    // would have to free. Without one the edit is dropped; the next refresh
    // puts the control back on the model's value.
    VObjectRef<VMessaging::Message> message = port->GetMessage(EffectMessage::TheClass());
    if (!message)
    {
        VFoundation::VLog::Trace("EffectParameterPanel: no message for parameter %u, the edit is dropped\n", parameter);
        return false;
    }
    message->SetMessageType(MessageType::e_setFXParameter);
    // The four indices say where the effect is; the values say which parameter, which source and
    // what amount. GetBindingForControl builds its prototype in the same order, so the two must
    // change together.
    message->SetMessageIndex(0, m_engine);
    message->SetMessageIndex(1, m_pad);
    message->SetMessageIndex(2, m_layer);
    message->SetMessageIndex(3, static_cast<int32_t>(m_slot));
    message->SetMessageValue(0, SValue(static_cast<int>(parameter)));
    message->SetMessageValue(1, SValue(static_cast<int>(source)));
    message->SetMessageValue(2, SValue(value));
    const bool posted = port->PostMessageToSynth(message);
    if (!posted) VFoundation::VLog::Trace("EffectParameterPanel: the queue is full, parameter %u is dropped\n", parameter);
    // Set even when the post failed, so that the control goes back to what the model holds.
    m_refresh = true;
    return posted;
}

void EffectParameterPanel::KnobValueChanged(const CtrlEvent& event)
{
    auto* knob = dynamic_cast<CtrlQuellixKnob*>(event.GetSender());
    if (!knob) return;
    // The knob's ID is the parameter index that BindControl gave it.
    const auto i = static_cast<unsigned>(knob->ID());
    const float base = knob->FloatValue(QuellixBase::ePartPrimary);
    const float depth = knob->FloatValue(QuellixBase::ePartDepth);
    const int part = event.GetUserValue().ValueAsInt();
    // Only the part that moved is sent, so dragging the depth does not write the base again. Any
    // other user value sends both: with base 0.5, depth 0.2 and source 3, the messages are 0.5 for
    // source 0 and 0.2 for source 3.
    if (part == QuellixBase::ePartPrimary)
        DoSendEffectFloatMessageChange(base, i, 0);
    else if (part == QuellixBase::ePartDepth)
        DoSendEffectFloatMessageChange(depth, i, m_source);
    else
    {
        DoSendEffectFloatMessageChange(base, i, 0);
        // With no source selected there is no depth to address, and sending one would overwrite
        // the base value sent just before.
        if (m_source != Defines::ActualParameter) DoSendEffectFloatMessageChange(depth, i, m_source);
    }
    m_refresh = true;
}

// Records under the selected source as well, so the undo step covers the depth being edited and
// not just the base. Without an allocator the edit simply goes on unrecorded.
void EffectParameterPanel::RecordUndo(int index)
{
    UndoAllocator* undo = m_delegate ? m_delegate->GetUndoAllocator() : nullptr;
    if (!undo) return;
    SString name = GetStringIdentifier(false, true);
    name += " ";
    name += ParameterName(index);
    undo->CreateEffectParameterUndo(name, m_engine, m_pad, m_layer, m_slot, static_cast<unsigned>(index), m_source);
}

// Sends the default as an ordinary edit and leaves the control alone; it follows at the next
// refresh. Modulation depths are kept, and without an effect there is no default to send.
void EffectParameterPanel::ResetParameter(int index)
{
    VObjectRef<Effect> effect = GetEffect();
    if (!effect) return;
    DoSendEffectFloatMessageChange(effect->GetDefaultValue(index), static_cast<unsigned>(index), 0);
    m_refresh = true;
}

void EffectParameterPanel::RemoveAllModulation(int index)
{
    // Starts at 1 because source 0 is the parameter's own value, which must survive. Each source
    // takes a message of its own, even where its depth is already zero, and a dropped message
    // leaves that source's depth as it was.
    for (unsigned source = 1; source < Defines::kNumberOfQuellixSources; ++source)
    {
        DoSendEffectFloatMessageChange(0.0f, static_cast<unsigned>(index), source);
        m_refresh = true;
    }
}

void EffectParameterPanel::ShowContextMenu(Ctrl* control, const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !control) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    // Taken by value into the menu's callbacks, which run after this method has returned.
    const int index = control->ID();
    menu->AddItem(SString("Reset"), [this, index](const CtrlEvent&) { ResetParameter(index); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this, control](const CtrlEvent&) { StartTypedEntry(control); }, true, nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Remove all modulation from this control"),
                  [this, index](const CtrlEvent&) { RemoveAllModulation(index); }, true, nullptr);
    menu->Appear(point, control, 0);
}

// Typed entry needs the control's converter to read the text, so a control that BindControl did
// not bind is ignored, as is a panel that has no root yet.
void EffectParameterPanel::StartTypedEntry(Ctrl* control)
{
    auto found = m_converters.find(control);
    VCtrl::CtrlRoot* root = GetRoot();
    if (found == m_converters.end() || !root) return;
    found->second.StartEdit(root, control, [control](const CtrlEvent& e) { SetTypedValue(control, e.GetUserValue().ValueAsFloat()); });
}

// --- refresh

void EffectParameterPanel::UpdateToMatchEffect(const VObjectRef<Effect>& effect, bool fromSynth, int which)
{
    if (!effect) return;
    // -1 stands for all parameters, bounded by both the effect's count and the control array. Any
    // other index out of range updates nothing.
    if (which == -1)
        for (int i = 0; i < std::min(m_parameterCount, kMaxControls); ++i) UpdateParam(*effect, fromSynth, i);
    else if (which >= 0 && which < kMaxControls)
        UpdateParam(*effect, fromSynth, which);
    m_refresh = true;
}

void EffectParameterPanel::UpdateParam(const Effect& effect, bool fromSynth, int i)
{
    Ctrl* control = m_controls[static_cast<size_t>(i)];
    if (!control) return;
    // A modal control is in the user's hands, so a refresh from the editor's side must not pull it
    // away; a change reported by the synth still gets through.
    if (control->IsModal() && !fromSynth) return;
    const auto parameter = static_cast<unsigned>(i);
    if (auto* popup = dynamic_cast<CtrlPopupButton*>(control))
        popup->SetValue(effect.GetEnumParameter(i));
    else if (auto* button = dynamic_cast<CtrlButton*>(control))
        button->SetValue(effect.GetParameter(parameter, Defines::ActualParameter) >= 0.5f);
    else if (QuellixBase* quellix = AsQuellix(control))
        quellix->SetValue(effect.GetParameter(parameter, Defines::ActualParameter), QuellixBase::ePartPrimary);
    else
        control->SetValue(effect.GetParameter(parameter, Defines::ActualParameter));
    // The depth belongs to the selected source, so it is written only when there is one, and only
    // to knobs.
    if (m_source != Defines::ActualParameter)
        if (auto* knob = dynamic_cast<CtrlQuellixKnob*>(control))
            knob->SetValue(effect.GetParameter(parameter, m_source), QuellixBase::ePartDepth);
}

void EffectParameterPanel::ATC_Tick()
{
    VObjectRef<EffectChain> chain = m_delegate ? m_delegate->GetEffectChain(m_engine, m_pad, m_layer) : VObjectRef<EffectChain>();
    if (!chain) return;
    for (int i = 0; i < kMaxControls; ++i)
    {
        // The cast gives null both for an unbound entry and for a control that is not a knob, so
        // one test skips either.
        auto* knob = dynamic_cast<CtrlQuellixKnob*>(m_controls[static_cast<size_t>(i)]);
        if (!knob) continue;
        const float live = chain->GetQuellixValue(static_cast<int>(m_slot), i);
        // A negative reading means there is no live value, and the marker then rests on the knob's
        // own: a reading of 0.7 is shown as 0.7, while -1 on a knob at 0.4 shows 0.4.
        knob->SetModulationPosition(live >= 0.0f ? live : knob->FloatValue());
    }
}

// --- modulation sources

bool EffectParameterPanel::CanModulateChain(Defines::QuellixSources source) const
{
    // Sources up to and including Random in the enum's order act only on a layer's chain; those
    // after it act on any chain. On a layer chain this is true for ActualParameter too, so callers
    // test for that separately.
    return source > Defines::Random || m_kind == Defines::kLayerEffectChain;
}

void EffectParameterPanel::SetQuellixSource(Defines::QuellixSources source)
{
    // From here on depth edits, undo records and tooltips refer to this source. The knobs' depth
    // values are not read here; UpdateParam brings them in.
    m_source = source;
    // The polarity flag, not the gain row: the audio thread rewrites the row
    // while it handles a polarity change, the flag is atomic.
    Torva* torva = m_delegate ? m_delegate->GetTorva() : nullptr;
    // The range is checked before the source is used to ask for its polarity. With no source
    // selected or no Torva at hand, the knobs are drawn as bipolar.
    const bool unipolar =
        torva && source > 0 && source < Defines::kNumberOfQuellixSources && torva->GetModulationPolarity(source);
    for (Ctrl* control : m_controls)
        if (auto* knob = dynamic_cast<CtrlQuellixKnob*>(control))
        {
            knob->ShouldDrawSecondary(source != Defines::ActualParameter && CanModulateChain(source));
            knob->SetPolarState(!unipolar);
        }
}

void EffectParameterPanel::QuellixSourceEntered(Defines::QuellixSources source)
{
    VObjectRef<Effect> effect = GetEffect();
    if (!effect) return;
    // Marks the controls this source reaches without selecting it, so m_source stays as it is. The
    // magnitude is compared, so negative depths count as well.
    for (int i = 0; i < kMaxControls; ++i)
        if (QuellixBase* quellix = AsQuellix(m_controls[static_cast<size_t>(i)]))
            quellix->SetIsModulated(std::fabs(effect->GetParameter(static_cast<unsigned>(i), source)) >=
                                    Effect::kModulationThreshold);
}

void EffectParameterPanel::QuellixSourceExited()
{
    for (Ctrl* control : m_controls)
        if (QuellixBase* quellix = AsQuellix(control)) quellix->SetIsModulated(false);
}

// Goes to the editor's side, not to the synth. The mask travels as a signed int, so a set top bit
// makes it negative while the bits stay the same.
void EffectParameterPanel::PostHighlight(uint32_t bits)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (port) port->PostGlobalMessageToEditor(MessageType::e_highlightQuellixSource, {SValue(static_cast<int>(bits))});
}

// --- learn, identifier, tooltips

void EffectParameterPanel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    if (!control) return;
    int index = -1;
    for (int i = 0; i < kMaxControls; ++i)
        if (m_controls[static_cast<size_t>(i)] == control) index = i;
    // For a control this panel did not bind, the caller's binding is left untouched.
    if (index < 0) return;
    const SString path = GetStringIdentifier(true, false).CopyLeft(63);
    const SString name = ParameterName(index).CopyLeft(63);
    binding = VObjectRef<Binding>(new Binding(Binding::Text(path.CString()), Binding::Text(name.CString()),
                                              Binding::kContinuous, MessageType::e_setFXParameter, false,
                                              &Binding::StuffToValue2, &Binding::GetValueFromValue2, 0.0f, 1.0f,
                                              false));
    // The prototype carries the address as it is now, so a later SetIdentity does not move an
    // existing binding.
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(EffectMessage::NewTyped());
    prototype->SetMessageType(MessageType::e_setFXParameter);
    prototype->SetMessageIndex(0, m_engine);
    prototype->SetMessageIndex(1, m_pad);
    prototype->SetMessageIndex(2, m_layer);
    prototype->SetMessageIndex(3, static_cast<int32_t>(m_slot));
    prototype->SetMessageValue(0, SValue(control->ID()));
    // Source 0, so a learned controller moves the base value and not a depth. Value 2 is left
    // unset here: it is the place of the amount, which the binding's two functions handle.
    prototype->SetMessageValue(1, SValue(0));
    binding->SetMessagePrototype(prototype);
}

SString EffectParameterPanel::GetStringIdentifier(bool separators, bool newline) const
{
    const char* type = Effect::EffectTypeToString(static_cast<Effect::EEffectType>(m_effectType));
    SString text;
    // Stored indices count from zero and shown numbers from one. With separators, a layer chain at
    // engine 0, pad 2, layer 1, slot 0 and a type called Delay gives "Engine 1 | Pad 3 | Layer 2 |
    // Delay | FX 1".
    switch (m_kind)
    {
    case Defines::kLayerEffectChain:
        text = SString::WithFormat<4096>(separators ? "Engine %d | Pad %d | Layer %d | %s" : "Engine %d Pad %d Layer %d %s",
                                   m_engine + 1, m_pad + 1, m_layer + 1, type);
        break;
    case Defines::kPadEffectChain:
        text = SString::WithFormat<4096>(separators ? "Engine %d | Pad %d | %s" : "Engine %d Pad %d %s", m_engine + 1,
                                   m_pad + 1, type);
        break;
    case Defines::kEngineEffectChain:
        text = SString::WithFormat<4096>(separators ? "Engine %d | %s" : "Engine %d %s", m_engine + 1, type);
        break;
    case Defines::kAuxBusEffectChain:
        // For an aux bus the pad index holds the number of the bus.
        text = SString::WithFormat<4096>(separators ? "Aux %d | %s" : "Aux %d %s", m_pad + 1, type);
        break;
    case Defines::kMasterEffectChain: text = SString::WithFormat<4096>(separators ? "Master | %s" : "Master %s", type); break;
    }
    text += SString::WithFormat<4096>(separators ? " | FX %d" : " FX %d", static_cast<int>(m_slot) + 1);
    if (newline) text += "\n";
    return text;
}

void EffectParameterPanel::GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VString& text,
                                          VCtrl::TRect<int>&)
{
    Ctrl* control = request.GetCtrl();
    text = VString();
    // Popups are left with empty text, as an option's popup has the shared name tooltip for its
    // provider.
    if (!control || dynamic_cast<CtrlPopupButton*>(control)) return;
    if (auto* button = dynamic_cast<CtrlButton*>(control))
    {
        VString prefix(button->GetDisplayName());
        prefix += ": ";
        VCtrl::ToolTipBoolProvider::GetToolTipText(prefix, button->BoolValue(), text);
        return;
    }
    auto found = m_converters.find(control);
    if (found == m_converters.end()) return;
    const float value = control->FloatValue();
    SString shown = found->second.GetString(value, true);
    if (m_source != Defines::ActualParameter)
        if (QuellixBase* quellix = AsQuellix(control))
        {
            const float depth = quellix->FloatValue(QuellixBase::ePartDepth);
            // A depth under the threshold counts as no modulation, so just the value is shown.
            if (std::fabs(depth) >= Effect::kModulationThreshold)
            {
                shown += " -> ";
                // The second figure is where full modulation would take the value, held within 0
                // to 1: value 0.5 with depth 0.25 shows the text for 0.75, while 0.9 with 0.3
                // shows that for 1.
                shown += found->second.GetString(std::clamp(value + depth, 0.0f, 1.0f), false);
            }
        }
    text = VString(shown);
}
