// The layer panel's parameter column: forty controls found by the layer's
// parameter names in "LayerParams.skin", their value texts, base and depth
// edits, the press that records the undo entry of a drag, the right-click
// menu, double click, hover highlights, tooltips and the refresh from the
// layer. Editor thread.

#include "LayerPanel.h"

#include "Convertor.h"
#include "CtrlAutoStackBox.h"
#include "CtrlButton.h"
#include "CtrlCollapsePanel.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlRoot.h"
#include "CtrlScrollContainer.h"
#include "CtrlStyle.h"
#include "CToolTipProviderRequest.h"
#include "IEditorDelegate.h"
#include "IQuellixHost.h"
#include "LayerWaveDisplay.h"
#include "MS20Filter.h"
#include "MessageType.h"
#include "MultiTypeFilter.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "Paths.h"
#include "SH101Filter.h"
#include "StateVariableFilter.h"
#include "UndoAllocator.h"
#include "VStringTokenizer.h"

#include <algorithm>
#include <cmath>

namespace MT = MessageType;
using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlQuellixKnob;
using VCtrl::CtrlQuellixSlider;
using VCtrl::QuellixBase;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

// The kind of a parameter decides three things: the class its control must have in the skin, the
// change handler it gets, and whether it gets the press, menu, double click and hover handlers at
// all.
enum class Kind
{
    kKnob,
    kSlider,
    kButton,
    kMenu,
};

// The exceptions are listed by name, two ranges give the envelope sliders, and everything left
// over is a knob. The ranges include both ends and lean on the order of the enum, so a parameter
// inserted between an envelope's attack and release becomes a slider without further notice.
// AddEventHandlers and AddConversionHandlers pass a control's id here, which works because the id
// is the parameter number.
Kind KindOf(int p)
{
    switch (p)
    {
    case Layer::FilterType:
    case Layer::FilterAlgorithm: return Kind::kMenu;
    case Layer::FilterActive:
    case Layer::LoopInRelease:
    case Layer::AltLoopMode:
    case Layer::TimestretchActive:
    case Layer::TimestretchTracksBPM:
    case Layer::TimestretchMode: return Kind::kButton;
    default: break;
    }
    if (p >= Layer::AmpEnvAttack && p <= Layer::AmpEnvRelease) return Kind::kSlider;
    if (p >= Layer::FreeEnvAttack && p <= Layer::FreeEnvRelease) return Kind::kSlider;
    return Kind::kKnob;
}

const VFoundation::VClass* ClassOf(Kind kind)
{
    switch (kind)
    {
    case Kind::kKnob: return CtrlQuellixKnob::TheClass();
    case Kind::kSlider: return CtrlQuellixSlider::TheClass();
    case Kind::kButton: return VCtrl::CtrlButton::TheClass();
    case Kind::kMenu: return VCtrl::CtrlPopupButton::TheClass();
    }
    // Reached only for a value outside the enum, since the switch covers all four kinds.
    return nullptr;
}

// Gives the two-part interface (base and depth) of a knob or slider. Buttons, menus and a null
// control give null, which callers take to mean that there is no depth to read, write or describe.
QuellixBase* AsQuellix(Ctrl* control)
{
    if (auto* knob = dynamic_cast<CtrlQuellixKnob*>(control)) return knob;
    return dynamic_cast<CtrlQuellixSlider*>(control);
}

const QuellixBase* AsQuellix(const Ctrl* control)
{
    // The cast only lets both overloads share one lookup; the result goes out as const again.
    return AsQuellix(const_cast<Ctrl*>(control));
}

// A modulation control raises its press twice: once carrying the part it
// drags, then the plain press; one entry per press.
bool IsPartEvent(const CtrlEvent& e)
{
    const int part = e.GetUserValue().ValueAsInt();
    return part == QuellixBase::ePartPrimary || part == QuellixBase::ePartDepth || part == QuellixBase::ePartBoth;
}

// This order is the order of m_collapsePanels. A group the skin lacks is skipped while loading, so
// an index into that vector matches this table only when all the groups before it were found.
constexpr const char* kGroupNames[] = {"MixPanel",      "TuningPanel", "FilterPanel", "DSPAPanel",
                                       "DSPBPanel",     "PositionPanel", "LoopPanel", "StretchPanel",
                                       "ModesPanel",    "AEPanel",     "FEPanel"};

// These are the controls that go dead while the filter is off. FilterActive is left out on purpose
// of use: if it were disabled along with them, the filter could not be switched on again from
// here.
constexpr Layer::LayerParameters kFilterParameters[] = {Layer::FilterCutoff, Layer::FilterResonance, Layer::FilterDrive,
                                                        Layer::FilterAlgorithm, Layer::FilterType};

// These parameters are editable only while the layer's playback mode is Looping;
// DoUpdateLayerParameter applies the rule.
bool IsLoopRule(int p)
{
    return p == Layer::SampleLoopStartPoint || p == Layer::SampleLoopEndPoint || p == Layer::XFadeLoopTime ||
           p == Layer::XFadeLoopCurve;
}

// Halves away from zero.
int Nearest(float value)
{
    return static_cast<int>(std::lround(value));
}

// The step between the entries of a four-item menu spread over 0 to 1: items 0, 1, 2 and 3 become
// 0, 0.333, 0.667 and 1.
constexpr float kThird = 0.33333334f;

} // namespace

// --- building the column

void LayerPanel::LoadParametersPanel()
{
    Connect(&m_paramScroller, SString("ParamScroller"), -1, nullptr);
    // The carrier is a local panel that exists to load the second skin. The column is looked up in
    // it and then handed to this panel's own scroller below.
    VObjectRef<VCtrl::CtrlPanel> carrier = VCtrl::CtrlPanel::NewTyped();
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kParametersSkinName));
        carrier->InitializeSkinFromXMLDefinitionFileNamed(VString(skin), false, false, false, true);
    }
    // Without the column nothing further is built: no groups, no parameter controls and an empty
    // m_filterControls. The later passes over these lists have to cope with that, hence their null
    // tests.
    if (!carrier->Connect(&m_layerParams, SString("LayerParams"), -1, nullptr) || !m_layerParams) return;
    for (const char* name : kGroupNames)
    {
        VCtrl::CtrlCollapsePanel* group = nullptr;
        if (!m_layerParams->Connect(&group, SString(name), -1, nullptr) || !group) continue;
        // A group changes its height when it folds or unfolds, and the column must then move the
        // groups around it.
        group->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) {
            if (m_layerParams) m_layerParams->UpdateChildRects();
        });
        // Switches the direct children of a group through their user-enable state, not through
        // SetEnabled, which DoUpdateLayerParameter writes at each refresh. The lambda has no
        // captures and is copied into both notifications, so it does not depend on this loop turn.
        auto userEnable = [](VCtrl::CtrlCollapsePanel* panel, bool on) {
            for (size_t i = 0; panel && i < panel->ChildCtrlCount(); ++i)
                if (Ctrl* child = panel->GetChildAtIndex(i)) child->SetUserEnableState(on);
        };
        group->SetCollapseEndNotification([userEnable](VCtrl::CtrlCollapsePanel* panel) { userEnable(panel, false); });
        group->SetExpandEndNotification([userEnable](VCtrl::CtrlCollapsePanel* panel) { userEnable(panel, true); });
        m_collapsePanels.emplace_back(group);
    }
    m_layerParams->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    if (m_paramScroller) m_paramScroller->SetScrollingControl(m_layerParams);

    // The parameter's name finds the control and its number p goes along as the id. From here on
    // control->ID() is read as the parameter number throughout this code, so an id must not be
    // changed later.
    for (int p = Layer::VoiceGain; p < kNumberOfParameters; ++p)
    {
        const Kind kind = KindOf(p);
        Ctrl* found = nullptr;
        const SString name(Layer::ToString(static_cast<Layer::LayerParameters>(p)));
        // A parameter with no control of the expected class in the skin is skipped, and its slot
        // in m_parameterControls stays null.
        if (!Ctrl::Connect(&found, m_layerParams, name, p, ClassOf(kind), nullptr) || !found) continue;
        switch (kind)
        {
        case Kind::kKnob:
        case Kind::kSlider:
            found->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent& e) { ParameterValueChanged(e); });
            break;
        case Kind::kButton:
            found->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent& e) { ParameterButtonChanged(e); });
            break;
        case Kind::kMenu:
            if (p == Layer::FilterAlgorithm)
                found->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { FilterAlgorithmChanged(); });
            else
                found->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { FilterTypeChanged(); });
            break;
        }
        // Writes by index and does not grow the vector, so m_parameterControls must already hold
        // kNumberOfParameters slots when this function runs.
        m_parameterControls[static_cast<size_t>(p)] = found;
    }
    if (auto* algorithm = dynamic_cast<VCtrl::CtrlPopupButton*>(GetParameterControl(Layer::FilterAlgorithm)))
    {
        // Items are added in enum order, so the menu's item index is the MultiTypeFilter type
        // itself. The switches in FilterTypeChanged and DoUpdateFilterTypeCombo compare the two
        // directly.
        algorithm->RemoveAllItems();
        for (int a = 0; a < MultiTypeFilter::kNumberOfFilterTypes; ++a)
            algorithm->AddItem(SString(MultiTypeFilter::ToString(static_cast<MultiTypeFilter::FilterType>(a))));
        // An algorithm has to be selected before the type menu is filled below, because
        // DoUpdateFilterTypeCombo takes the algorithm from this control and not from the layer.
        algorithm->SetValue(1);
    }
    if (GetParameterControl(Layer::FilterType)) DoUpdateFilterTypeCombo();
    // A control missing from the skin goes in as a null entry, so users of m_filterControls must
    // test each one.
    for (const Layer::LayerParameters p : kFilterParameters) m_filterControls.emplace_back(GetParameterControl(p));
}

void LayerPanel::AddEventHandlers()
{
    // Needs the controls from LoadParametersPanel; slots that stayed empty are passed over.
    for (const VObjectRef<Ctrl>& entry : m_parameterControls)
    {
        Ctrl* control = entry.get();
        if (!control) continue;
        const Kind kind = KindOf(control->ID());
        // Buttons and menus record their entry in their change handlers:
        // one click is one step.
        if (kind != Kind::kKnob && kind != Kind::kSlider) continue;
        control->SetListener(CtrlEvent::eMouseLButtonDown,
                             [this, control](const CtrlEvent& e) { ParameterPressed(control, e); });
        control->SetListener(CtrlEvent::eMouseRButtonDown,
                             [this, control](const CtrlEvent& e) { ShowParameterMenu(control, e.GetPoint()); });
        control->SetListener(CtrlEvent::eMouseLButtonDblClick,
                             [this, control](const CtrlEvent&) { ParameterDoubleClicked(control); });
        control->SetListener(CtrlEvent::eMouseEntered, [this, control](const CtrlEvent&) { ParameterEntered(control); });
        control->SetListener(CtrlEvent::eMouseExited, [this](const CtrlEvent&) { ParameterExited(); });
    }
}

SString LayerPanel::ParameterDescription(const Ctrl* control, const SString& base) const
{
    // Plain name when no source is selected, when the control has no depth part, or without a
    // delegate. Otherwise a source "A" and a parameter "B" give "A -> B:" followed by a line
    // break.
    if (m_currentModulationSource == 0 || !AsQuellix(control) || !m_delegate) return base;
    IQuellixHost* host = m_delegate->GetTorvaAsQuellixHost();
    const SString source = host ? host->GetQuellixSourceDisplayName(static_cast<int>(m_currentModulationSource), false,
                                                                     false)
                                : SString();
    // The colon makes GetString put the value on the next line.
    return SString(source.StdString() + " -> " + base.StdString() + ":\n");
}

void LayerPanel::AddConversionHandlers()
{
    for (const VObjectRef<Ctrl>& entry : m_parameterControls)
    {
        Ctrl* control = entry.get();
        if (!control) continue;
        ConversionFunctions conversion = Layer::GetLayerParameterConversionFunction(control->ID());
        // The plain name is taken before the description function is replaced and is captured by
        // value. The new function runs each time a text is built, so it follows the modulation
        // source selected at that moment without being installed again.
        const SString base = conversion.GetDescription();
        conversion.SetGetDescriptionFun([this, control, base](float) { return ParameterDescription(control, base); });
        m_conversions.insert_or_assign(control, conversion);
        // TimestretchMode gets its own tooltip function at the end of this method, and the menus
        // get no provider. Both still have an entry in m_conversions.
        if (KindOf(control->ID()) != Kind::kMenu && control->ID() != Layer::TimestretchMode)
            control->SetToolTipProvider(this);
    }
    const struct
    {
        VCtrl::CtrlButton* button;
        const char* description;
    } toolbar[] = {{m_reverseButton, "Reverse"}, {m_phaseButton, "Phase Invert"}, {m_layerModeButton, "Vintage Mode"}};
    for (const auto& t : toolbar)
        if (t.button)
        {
            // These buttons stand for layer settings and not for layer parameters, so there is no
            // conversion to fetch from Layer. GetToolTipText feeds this one 1 or 0.
            m_conversions.insert_or_assign(t.button, ConversionFunctions::OnOffConversion(SString(t.description)));
            t.button->SetToolTipProvider(this);
        }
    if (Ctrl* mode = GetParameterControl(Layer::TimestretchMode))
        mode->SetToolTipFunction([mode](const VCtrl::CToolTipProviderRequest*, VString& text, VCtrl::TRect<int>&, unsigned int&) {
            const bool fast = mode->BoolValue();
            text = VString(SString::WithFormat<256>("%s: %s", mode->GetDisplayName().CString(),
                                                    fast ? "Low CPU Mode (Fast)" : "High Precision Mode")
                               .CString());
        });
}

// --- edits

void LayerPanel::ParameterValueChanged(const CtrlEvent& event)
{
    Ctrl* sender = event.GetSender();
    if (!sender) return;
    // For a sender that is neither knob nor slider both parts read as 0.
    QuellixBase* quellix = AsQuellix(sender);
    const float base = quellix ? quellix->FloatValue(QuellixBase::ePartPrimary) : 0.0f;
    const float depth = quellix ? quellix->FloatValue(QuellixBase::ePartDepth) : 0.0f;
    const auto p = static_cast<unsigned>(sender->ID());
    const unsigned s = m_currentModulationSource;
    // The event's user value names the part that moved. The base goes out under source 0 and the
    // depth under the selected source. No undo entry is made here, since this runs for every step
    // of a drag; ParameterPressed has recorded it at the press.
    switch (event.GetUserValue().ValueAsInt())
    {
    case QuellixBase::ePartPrimary: DoSendLayerParameterChangeMessage(p, base, 0); break;
    case QuellixBase::ePartDepth: DoSendLayerParameterChangeMessage(p, depth, s); break;
    case QuellixBase::ePartBoth:
        DoSendLayerParameterChangeMessage(p, base, 0);
        // Source 0 addresses the base value, so sending the depth under it would overwrite the
        // base sent one line earlier.
        if (s != 0) DoSendLayerParameterChangeMessage(p, depth, s);
        break;
    default:
        DoSendLayerParameterChangeMessage(p, base, 0);
        DoSendLayerParameterChangeMessage(p, depth, s);
        break;
    }
}

void LayerPanel::ParameterButtonChanged(const CtrlEvent& event)
{
    auto* button = dynamic_cast<VCtrl::CtrlButton*>(event.GetSender());
    int engine = 0, pad = 0;
    // Indices fails without a delegate, which is why m_delegate is used below without a test of
    // its own.
    if (!button || !Indices(engine, pad)) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateLayerParameterUndo(engine, pad, LayerIndex(), static_cast<Layer::LayerParameters>(button->ID()),
                                       Defines::ActualParameter);
    DoSendLayerParameterChangeMessage(static_cast<unsigned>(button->ID()), button->BoolValue() ? 1.0f : 0.0f, 0);
}

void LayerPanel::FilterAlgorithmChanged()
{
    auto* algorithm = dynamic_cast<VCtrl::CtrlPopupButton*>(GetParameterControl(Layer::FilterAlgorithm));
    int engine = 0, pad = 0;
    if (!algorithm || !Indices(engine, pad)) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateLayerParameterUndo(engine, pad, LayerIndex(), Layer::FilterAlgorithm, Defines::ActualParameter);
    // The item index becomes the stored 0 to 1 value: item 2 is sent as about 0.667.
    DoSendLayerParameterChangeMessage(Layer::FilterAlgorithm, static_cast<float>(algorithm->IntValue()) * kThird, 0);
    // The type menu lists the modes of the selected algorithm, so it is rebuilt at once from the
    // algorithm control, which already shows the new choice.
    DoUpdateFilterTypeCombo();
}

void LayerPanel::FilterTypeChanged()
{
    auto* type = dynamic_cast<VCtrl::CtrlPopupButton*>(GetParameterControl(Layer::FilterType));
    auto* algorithm = dynamic_cast<VCtrl::CtrlPopupButton*>(GetParameterControl(Layer::FilterAlgorithm));
    int engine = 0, pad = 0;
    if (!type || !Indices(engine, pad)) return;
    const float index = static_cast<float>(type->IntValue());
    float value = 1.0f;
    // Each factor is one divided by the highest item index of that algorithm's list: 1/21, 1/9 and
    // 1/3. Item 7 of the Japan list is sent as about 0.333, and DoUpdateFilterTypeCombo turns it
    // back with 21 * 0.333 = 7. A factor here and its multiplier there must change together.
    switch (algorithm ? algorithm->IntValue() : -1)
    {
    case MultiTypeFilter::Japan: value = index * 0.04761905f; break;
    case MultiTypeFilter::SVF: value = index * 0.11111111f; break;
    case MultiTypeFilter::MS20: value = index * kThird; break;
    case MultiTypeFilter::Comb: value = type->IntValue() == 0 ? 0.0f : 1.0f; break;
    default: break;
    }
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateLayerParameterUndo(engine, pad, LayerIndex(), Layer::FilterType, Defines::ActualParameter);
    DoSendLayerParameterChangeMessage(Layer::FilterType, value, 0);
}

// Rebuilds the type menu for the algorithm now shown and selects the item for the layer's stored
// value. The same value means another item under each algorithm: 0.333 is item 7 for Japan, 3 for
// SVF and 1 for MS20.
void LayerPanel::DoUpdateFilterTypeCombo()
{
    auto* type = dynamic_cast<VCtrl::CtrlPopupButton*>(GetParameterControl(Layer::FilterType));
    if (!type) return;
    type->RemoveAllItems();
    float v = 0.0f;
    // Without a delegate the list is still filled and v = 0 selects the first item, so the menu
    // can be built before a delegate is set. With a delegate but no layer the menu stays empty.
    if (m_delegate)
    {
        const VObjectRef<Pad> pad = CurrentPad();
        const VObjectRef<Layer> layer = pad ? CurrentLayer() : VObjectRef<Layer>();
        if (!layer) return;
        v = layer->GetLayerParameter(Layer::FilterType, Defines::ActualParameter);
    }
    auto* algorithm = dynamic_cast<VCtrl::CtrlPopupButton*>(GetParameterControl(Layer::FilterAlgorithm));
    int selected = 0;
    switch (algorithm ? algorithm->IntValue() : -1)
    {
    case MultiTypeFilter::Japan:
        for (int m = 0; m < SH101Filter::kNumberOfFilterModes; ++m)
            type->AddItem(SString(SH101Filter::ToString(static_cast<SH101Filter::FilterMode>(m))));
        // Rounds instead of truncating, because index times 1/21 times 21 can land a hair below
        // the whole number and would then select the item before it.
        selected = Nearest(21.0f * v);
        break;
    case MultiTypeFilter::SVF:
        for (int m = 0; m < StateVariableFilter::kNumberOfFilterModes; ++m)
            type->AddItem(SString(StateVariableFilter::ToString(static_cast<StateVariableFilter::FilterMode>(m))));
        selected = Nearest(9.0f * v);
        break;
    case MultiTypeFilter::MS20:
        for (int m = 0; m < MS20Filter::kNumberOfFilterModes; ++m)
            type->AddItem(SString(MS20Filter::ToString(static_cast<MS20Filter::FilterMode>(m))));
        selected = Nearest(3.0f * v);
        break;
    case MultiTypeFilter::Comb:
        type->AddItem(SString("Positive"));
        type->AddItem(SString("Negative"));
        selected = v >= 0.5f ? 1 : 0;
        break;
    default: break;
    }
    type->SetValue(selected);
}

// --- press, menu, double click, hover

void LayerPanel::ParameterPressed(Ctrl* control, const CtrlEvent& event)
{
    int engine = 0, pad = 0;
    // The named press says which part the drag moves; the plain one that
    // follows records nothing, so a drag is one step.
    if (!IsPartEvent(event) || !control || !Indices(engine, pad)) return;
    // No undo allocator means no entry, but the drag itself goes on, since its values are sent by
    // ParameterValueChanged.
    UndoAllocator* undo = m_delegate->GetUndoAllocator();
    if (!undo) return;
    const auto p = static_cast<Layer::LayerParameters>(control->ID());
    const int part = event.GetUserValue().ValueAsInt();
    // A drag of the base alone is recorded under source 0 even while a modulation source is
    // selected, matching the source its value is sent under.
    const unsigned source = part == QuellixBase::ePartPrimary ? 0u : m_currentModulationSource;
    // With no source selected, a press on both parts moves only the base and falls through to the
    // single-parameter entry.
    if (part == QuellixBase::ePartBoth && source != 0)
    {
        // Base and depth move together: one entry that holds both columns.
        const std::string name = VFoundation::VStringTokenizer::ConvertFromCamelCase(Layer::ToString(p));
        // The text counts from 1 while the indices count from 0: engine 0, pad 4, layer 2 reads "E
        // 1 P 5 L 3".
        undo->CreateLayerUndo(SString::WithFormat<256>("Changed %s on E %d P %d L %d", name.c_str(), engine + 1, pad + 1,
                                                       LayerIndex() + 1),
                              engine, pad, LayerIndex());
        return;
    }
    undo->CreateLayerParameterUndo(engine, pad, LayerIndex(), p, static_cast<Defines::QuellixSources>(source));
}

void LayerPanel::ResetParameter(int parameter)
{
    const auto p = static_cast<Layer::LayerParameters>(parameter);
    // The message carries the default of the base value together with the parameter number.
    SendToSynth(MT::e_resetLayerParameter, SValue(parameter),
                SValue(Layer::GetDefaultLayerParameter(p, Defines::ActualParameter)), SValue(0));
}

void LayerPanel::StartParameterEdit(Ctrl* control)
{
    VCtrl::CtrlRoot* root = GetRoot();
    const auto found = m_conversions.find(control);
    // A control without a conversion has no text form to edit, so the request is dropped.
    if (!root || !control || found == m_conversions.end()) return;
    // The panel outlives its controls' edit box only as long as the tree does.
    found->second.StartEdit(root, control, [control](const CtrlEvent& e) {
        control->SetValue(e.GetUserValue().ValueAsFloat());
        // Raises the change as a drag would, so ParameterValueChanged sends the typed value.
        // Naming the primary part matters: an event without a part goes to the default case there,
        // which sends the depth as well.
        control->NotifyListeners(CtrlEvent::eValueChanged, SValue(static_cast<int>(QuellixBase::ePartPrimary)), 0);
    });
}

void LayerPanel::ShowParameterMenu(Ctrl* control, const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !control) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    // The menu entries run after this function has returned, so they capture the parameter number
    // by value.
    const int p = control->ID();
    menu->AddItem(SString("Reset"), [this, p](const CtrlEvent&) { ResetParameter(p); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this, control](const CtrlEvent&) { StartParameterEdit(control); }, true, nullptr);
    if (p == Layer::CoarseTune)
    {
        menu->AddDivider();
        menu->AddItem(SString("Tune loop to tempo"), [this](const CtrlEvent&) {
            int engine = 0, pad = 0;
            // Engine and pad are read when the entry is chosen, not when the menu opens, so the
            // action goes to the pad that is current at the click.
            if (!Indices(engine, pad)) return;
            if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
                undo->CreateLayerActionUndo(SString("Tuning"), engine, pad, LayerIndex());
            SendToSynth(MT::e_tuneLayer, SValue(0), SValue(0), SValue(0));
        }, true, nullptr);
    }
    if (p == Layer::PreDelay)
    {
        menu->AddDivider();
        // This switches one static display setting for all pads and layers and writes it to the
        // options. It is not a layer edit, so nothing is posted and no undo entry is made.
        menu->AddCheckItem(Convertor::kConvertorPreDelayIsInMsec, SString("Set pre delay in msec"), [](const CtrlEvent&) {
            Convertor::kConvertorPreDelayIsInMsec = !Convertor::kConvertorPreDelayIsInMsec;
            Options::WriteBoolean(SString(OptionKeys::kOptionKeyPreDelayIsInMsec), Convertor::kConvertorPreDelayIsInMsec);
        }, true);
    }
    menu->AddDivider();
    menu->AddItem(SString("Remove all modulation from this control"), [this, p](const CtrlEvent&) {
        // Starts at 1 because source 0 is the base value, which must survive. Each source is
        // cleared by a message of its own.
        for (int source = 1; source < Defines::kNumberOfQuellixSources; ++source)
            SendToSynth(MT::e_resetParameterModulation, SValue(p), SValue(source), SValue(0));
    }, true, nullptr);
    menu->Appear(point, control, 0);
}

void LayerPanel::ParameterDoubleClicked(Ctrl* control)
{
    if (!control) return;
    if (!Options::ReadBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true))
    {
        StartParameterEdit(control);
        return;
    }
    // In the length-bound one-shot mode the hold time is not reset to the fixed default. The
    // message below carries only the three indices and no value, unlike the one from
    // ResetParameter.
    if (control->ID() == Layer::AmpEnvHold)
    {
        const VObjectRef<Pad> pad = CurrentPad();
        const VObjectRef<Layer> layer = pad ? CurrentLayer() : VObjectRef<Layer>();
        if (!layer) return;
        if (layer->GetLayerPlaybackMode() == Layer::OneShotLengthBound)
        {
            int engine = 0, padIndex = 0;
            Indices(engine, padIndex);
            if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
                port->PostMessageToSynth(MT::e_resetLayerHoldTime, {engine, padIndex, LayerIndex()}, {});
            return;
        }
    }
    ResetParameter(control->ID());
}

void LayerPanel::ParameterEntered(Ctrl* control)
{
    const VObjectRef<Layer> layer = CurrentLayer();
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!layer || !port || !control) return;
    const auto p = static_cast<Layer::LayerParameters>(control->ID());
    // A parameter without modulation posts nothing on entry.
    if (!layer->DoesParameterHaveModulation(p)) return;
    // The message holds a bit field, so all sources that modulate this parameter are highlighted
    // by one post.
    port->PostGlobalMessageToEditor(MT::e_highlightQuellixSource,
                                    {SValue(static_cast<int>(layer->GetLayerParameterModulationBitField(p)))});
}

void LayerPanel::ParameterExited()
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // An empty bit field clears the highlight. It is posted on every exit and asks for no layer,
    // so a highlight also goes away when the layer disappeared while the mouse was over the
    // control.
    if (port) port->PostGlobalMessageToEditor(MT::e_highlightQuellixSource, {SValue(0)});
}

// --- tooltips

void LayerPanel::GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VString& text, VCtrl::TRect<int>&)
{
    Ctrl* control = request.GetCtrl();
    if (!control)
    {
        text = VString("");
        return;
    }
    const auto found = m_conversions.find(control);
    // A control without a conversion leaves the text as the caller passed it.
    if (found == m_conversions.end()) return;
    const auto* button = dynamic_cast<const VCtrl::CtrlButton*>(control);
    // A button's state is turned into 1 or 0 so that it fits the conversion, which works on
    // normalized floats.
    const float value = button ? (button->BoolValue() ? 1.0f : 0.0f) : control->FloatValue();
    std::string out = found->second.GetString(value, true).StdString();
    if (const QuellixBase* quellix = AsQuellix(control); quellix && m_currentModulationSource != 0)
    {
        const float depth = quellix->FloatValue(QuellixBase::ePartDepth);
        // Appends the value reached at full depth, held to the range 0 to 1: a base of 0.75 with a
        // depth of 0.5 shows the text for 1.0, not 1.25. A depth that counts as no modulation adds
        // nothing.
        if (std::fabs(depth) >= kModulatedDepth)
            out += " -> " + found->second.GetString(std::clamp(value + depth, 0.0f, 1.0f), false).StdString();
    }
    text = VString(out.c_str());
}

// --- refresh

void LayerPanel::DoUpdateAllLayerParameters()
{
    // Starts at 0 and includes parameters that have no control, because some of them still have to
    // update the waveform or the filter controls.
    for (int p = 0; p < kNumberOfParameters; ++p) DoUpdateLayerParameter(static_cast<Layer::LayerParameters>(p));
}

void LayerPanel::DoUpdateLayerParameter(Layer::LayerParameters p)
{
    if (!m_delegate || p < 0 || p >= kNumberOfParameters) return;
    Ctrl* control = GetParameterControl(p);
    const bool learn = IsLearning();
    const VObjectRef<Pad> pad = CurrentPad();
    const VObjectRef<Layer> layer = pad ? CurrentLayer() : VObjectRef<Layer>();
    // With no layer there is no value to show. The control stays usable only while learning, when
    // it is a target for a binding and not an editor of the layer.
    if (!layer)
    {
        if (control) control->SetEnabled(learn);
        return;
    }
    const bool locked = layer->IsObjectLocked() || pad->IsObjectLocked();
    // A layer without a valid waveform is not editable, and a lock on either the layer or its pad
    // is enough to block it.
    const bool editable = layer->IsWaveformValid() && !locked;
    auto filterOn = [&] {
        return layer->GetLayerParameter(Layer::FilterActive, Defines::ActualParameter) >= 0.5f;
    };
    // A modal control keeps its value and enabled state untouched. The dependent updates further
    // down run all the same, and they also run when the parameter has no control.
    if (control && !control->IsModal())
    {
        const bool isFilter = std::find_if(m_filterControls.begin(), m_filterControls.end(),
                                           [control](const VObjectRef<Ctrl>& c) { return c.get() == control; }) !=
                              m_filterControls.end();
        // Learning overrides every other condition. Otherwise a filter control also needs the
        // filter to be on, and a loop control needs the Looping mode.
        bool enabled = learn || editable;
        if (isFilter)
            enabled = learn || (editable && filterOn());
        else if (IsLoopRule(p))
            enabled = learn || (editable && layer->GetLayerPlaybackMode() == Layer::Looping);
        control->SetEnabled(enabled);
        // Only the base is clamped to 0 to 1. The depth below is passed on as stored.
        const float v = std::clamp(layer->GetLayerParameter(p, Defines::ActualParameter), 0.0f, 1.0f);
        if (auto* menu = dynamic_cast<VCtrl::CtrlPopupButton*>(control))
            menu->SelectItemWithNormalizedFloat(v);
        else if (auto* button = dynamic_cast<VCtrl::CtrlButton*>(control))
            button->SetValue(v >= 0.5f);
        else
            control->SetValue(v);
        if (QuellixBase* quellix = AsQuellix(control))
            quellix->SetValue(layer->GetLayerParameter(p, static_cast<Defines::QuellixSources>(m_currentModulationSource)),
                              QuellixBase::ePartDepth);
    }
    // The range relies on the enum order and takes in everything from the first amp envelope
    // parameter to the last free envelope curve. The algorithm branch after it must come after the
    // control was set above, because DoUpdateFilterTypeCombo reads the algorithm from its menu.
    if (p >= Layer::AmpEnvAttack && p <= Layer::FreeEnvReleaseCurve)
    {
        if (m_waveDisplay) m_waveDisplay->LayerEnvelopeChanged(0);
    }
    else if (p == Layer::FilterAlgorithm)
        DoUpdateFilterTypeCombo();
    else if (p == Layer::FilterActive)
    {
        const bool enabled = learn || (editable && filterOn());
        // The switch changes whether its dependent controls can be used, but their own values did
        // not change, so no update of theirs would re-enable them.
        for (const VObjectRef<Ctrl>& filter : m_filterControls)
            if (filter) filter->SetEnabled(enabled);
    }
    else if (p == Layer::SampleLoopStartPoint || p == Layer::SampleLoopEndPoint || p == Layer::XFadeLoopTime ||
             p == Layer::XFadeLoopCurve || p == Layer::AltLoopMode)
    {
        // These parameters affect what the waveform shows of the loop, so it is updated even when
        // the matching control was skipped above.
        if (m_waveDisplay) m_waveDisplay->UpdateDisplay(false);
    }
}
