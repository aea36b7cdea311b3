/*
 * Edits one layer of the currently selected pad: it builds its controls from a skin, shows the
 * layer's values in them and turns user changes into messages to the synth. The pad and layer are
 * looked up through the delegate at each use, so a selection change needs a refresh but no new
 * pointers. Changes leave through SettingChanged and DoSendLayerParameterChangeMessage; incoming
 * messages reach HandleMessage, which picks a partial or a full refresh. The skin has to be loaded
 * before a delegate is set, because refreshes and learn registration walk the controls found then.
 * A timer tick moves the playback position and the modulation marks.
 */
#include "LayerPanel.h"

#include "AllocationManager.h"
#include "AudioFile.h"
#include "Binding.h"
#include "BrowserDragList.h"
#include "CtrlAutoStackBox.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlCollapsePanel.h"
#include "CtrlEvent.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlRoot.h"
#include "CtrlScrollContainer.h"
#include "CtrlStyle.h"
#include "EngineState.h"
#include "FileTypes.h"
#include "GraphicsContext.h"
#include "IAllocationManager.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "LayerDrawPanel.h"
#include "LayerWaveDisplay.h"
#include "Message.h"
#include "MessageType.h"
#include "Options.h"
#include "Pad.h"
#include "PadState.h"
#include "Paths.h"
#include "PlaybackMessage.h"
#include "RelaxedCell.h"
#include "RootControl.h"
#include "ToolTipProviders.h"
#include "Torva.h"
#include "UndoAllocator.h"
#include "VFixedString.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VStringTokenizer.h"
#include "WaveDisplayZoomSlider.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS(LayerPanel, VCtrl::CtrlPanel)

namespace MT = MessageType;
using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlQuellixKnob;
using VCtrl::CtrlQuellixSlider;
using VCtrl::QuellixBase;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

using Message = VMessaging::TMessage<6, 3>;

// The knob and the slider both convert to QuellixBase but are separate control classes, so each is
// tried in turn. Another kind of control, or a null pointer, gives null.
QuellixBase* AsQuellix(Ctrl* control)
{
    if (auto* knob = dynamic_cast<CtrlQuellixKnob*>(control)) return knob;
    return dynamic_cast<CtrlQuellixSlider*>(control);
}

// The settings of a full refresh, in this order.
constexpr uint32_t kRefreshedSettings[] = {MT::e_setLayerSynthesisMode, MT::e_setLayerCutMode, MT::e_setLayerPlayMode,
                                          MT::e_setLayerEnvelopeTracking, MT::e_setLayerReverseStatus,
                                          MT::e_setLayerPhasePosition};

// Parameters the length-bound mode takes over, and the looping ones.
constexpr Layer::LayerParameters kDecayAndSustain[] = {Layer::AmpEnvDecay,  Layer::AmpEnvDecayCurve,
                                                       Layer::AmpEnvSustain, Layer::FreeEnvDecay,
                                                       Layer::FreeEnvDecayCurve, Layer::FreeEnvSustain};
constexpr Layer::LayerParameters kLoopControls[] = {Layer::LoopInRelease,        Layer::AltLoopMode,
                                                    Layer::SampleLoopStartPoint, Layer::SampleLoopEndPoint,
                                                    Layer::XFadeLoopTime,        Layer::XFadeLoopCurve};

// One learnable toolbar control: the skin name it is matched by, the name its binding carries and
// the message type it sends.
struct ToolbarBinding
{
    const char* control;
    const char* name;
    uint32_t type;
};

// The first six rows are layer settings and the last four are marker positions.
// GetBindingForControl searches by control name, so these strings must match the skin; without a
// match the binding gets neither a name nor a message type.
constexpr ToolbarBinding kToolbarBindings[] = {
    {"Reverse", "Reverse", MT::e_setLayerReverseStatus},
    {"Phase", "Phase", MT::e_setLayerPhasePosition},
    {"PlayMode", "Play Mode", MT::e_setLayerPlayMode},
    {"Choke", "Cut Mode", MT::e_setLayerCutMode},
    {"EnvMode", "Envelope Mode", MT::e_setLayerEnvelopeTracking},
    {"LayerMode", "Vintage Mode", MT::e_setLayerSynthesisMode},
    {"PS", "Play Start", MT::e_setLayerAudioFileStartSample01},
    {"PE", "Play End", MT::e_setLayerAudioFileEndSample01},
    {"LS", "Loop Start", MT::e_setLayerAudioFileLoopStartSample01},
    {"LE", "Loop End", MT::e_setLayerAudioFileLoopEndSample01},
};

// A drag list without an inner list counts as empty, which spares the drop methods a test of their
// own.
uint64_t CountOf(const BrowserDragList& list)
{
    return list.GetList() ? list.GetList()->Count() : 0;
}

} // namespace

LayerPanel::LayerPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    // The skins name it; made before the first skin loads.
    LayerDrawPanel::TheClass();
    // Sized before the skin loads because the table is indexed by parameter number. A parameter
    // without a control stays a null slot, which is why the loops over the table test each entry.
    m_parameterControls.resize(kNumberOfParameters);
    LoadSkin();
    // Started after the skin, so the first tick already finds the controls it works on.
    StartTimerCallbacks();
}

LayerPanel::~LayerPanel()
{
    // Ticks stop before the rest is torn down, because ATC_Tick reads the controls and the
    // delegate.
    StopTimerCallbacks();
    // The port outlives the editor's controls.
    if (m_registeredWith)
    {
        // The remembered port is used rather than the delegate's. RemoveLearnableControls may have
        // unregistered already, and it then leaves this pointer null.
        m_registeredWith->UnregisterHandler(Message::TheClass(), this);
        m_registeredWith->UnregisterHandler(PlaybackMessage::TheClass(), this);
    }
}

// --- building

void LayerPanel::LoadSkin()
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), true, false, false, false);
    }
    LoadParametersPanel();
    LoadToolbarControls();
    LoadWaveDisplay();
    // Comes after LoadWaveDisplay, because its narrow branch lays out m_waveDisplayPanel, which
    // that step connects.
    KeepWideForm();
    WireDrawPanels();
    AddEventHandlers();
    AddConversionHandlers();
}

// The narrow form: the envelope-mode and vintage switches leave the top row
// for the right end of the second, the marker buttons close up to make room,
// and the zoom buttons and slider rise above the auto-zoom group.
void LayerPanel::KeepWideForm()
{
    constexpr AxisResizeMode kN = FixedNear;
    constexpr AxisResizeMode kF = FixedFar;
    const struct
    {
        const char* name;
        AxisResizeInfo narrow[4]; // top, left, bottom, right
    } forms[] = {
        {"EnvMode", {{kN, 25}, {kF, 107}, {kF, 16}, {kF, 46}}},
        {"LayerMode", {{kN, 25}, {kF, 54}, {kF, 16}, {kF, 50}}},
        {"PS", {{kN, 25}, {kN, 82}, {kF, 16}, {kF, 20}}},
        {"PE", {{kN, 25}, {kN, 105}, {kF, 16}, {kF, 20}}},
        {"LS", {{kN, 25}, {kN, 128}, {kF, 16}, {kF, 20}}},
        {"LE", {{kN, 25}, {kN, 151}, {kF, 16}, {kF, 20}}},
        {"WaveDisplay", {{kN, 1}, {kN, 1}, {kN, 46}, {kN, 1}}},
        {"ZoomOutButton", {{kF, 42}, {kN, 3}, {kN, 24}, {kF, 18}}},
        {"WaveZoomSlider", {{kF, 42}, {kN, 24}, {kN, 24}, {kN, 24}}},
        {"ZoomInButton", {{kF, 42}, {kF, 21}, {kN, 24}, {kN, 3}}},
    };
    // The rows above are copied by position, so they fit only while the edge enumeration runs top,
    // left, bottom, right.
    static_assert(Top == 0 && Left == 1 && AxisResizeEdge::Bottom == 2 && AxisResizeEdge::Right == 3);
    m_formModes.clear();
    for (const auto& form : forms)
    {
        // A control the skin lacks is left out of m_formModes, so ApplyForm can use the stored
        // pointers without a null test.
        Ctrl* control = GetChildWithName(SString(form.name), true);
        if (!control) continue;
        // The modes the skin gave are saved as the wide form, so widening the panel again restores
        // the skin's own layout rules. They must be read before any narrow modes are applied.
        FormModes modes{control, {}, {}};
        std::copy_n(control->GetAxisResizeModes(), 4, modes.wide);
        std::copy_n(form.narrow, 4, modes.narrow);
        m_formModes.push_back(modes);
    }
    // Sizes set while the skin loaded found nothing to move.
    m_narrowForm = false;
    // A width of 0 means the panel has no size yet, and a later SetRect will choose the form. When
    // it is already narrow no new rect is coming, so the children and the nested wave panel are
    // laid out by hand.
    if (Width() > 0 && Width() < kWideFormWidth)
    {
        ApplyForm(true);
        LayoutChildrenUsingAutoSizing();
        if (m_waveDisplayPanel) m_waveDisplayPanel->LayoutChildrenUsingAutoSizing();
    }
}

// Swaps the resize modes and records the form, but moves nothing itself. The caller has to run a
// layout afterwards, as KeepWideForm and SetRect do.
void LayerPanel::ApplyForm(bool narrow)
{
    m_narrowForm = narrow;
    for (const FormModes& modes : m_formModes) modes.control->SetAxisResizeModes(narrow ? modes.narrow : modes.wide);
}

void LayerPanel::SetRect(int x, int y, int width, int height)
{
    // The modes change first, so the layout below already takes the new form.
    const bool narrow = width < kWideFormWidth;
    // The modes are touched only when the width crosses the threshold, not on each resize step. A
    // width equal to kWideFormWidth counts as wide.
    if (narrow != m_narrowForm) ApplyForm(narrow);
    CtrlPanel::SetRect(x, y, width, height);
}

void LayerPanel::LoadToolbarControls()
{
    // The table holds the addresses of the button members, since the members are filled by Connect
    // in the loop below.
    const struct
    {
        VCtrl::CtrlButton** button;
        const char* name;
        uint32_t type;
    } buttons[] = {
        {&m_reverseButton, "Reverse", MT::e_setLayerReverseStatus},
        {&m_phaseButton, "Phase", MT::e_setLayerPhasePosition},
        {&m_envModeButton, "EnvMode", MT::e_setLayerEnvelopeTracking},
        {&m_layerModeButton, "LayerMode", MT::e_setLayerSynthesisMode},
    };
    for (const auto& b : buttons)
    {
        // The listener outlives this table and the loop variable, so the member's address and the
        // type are copied into locals and captured by value.
        VCtrl::CtrlButton** out = b.button;
        const uint32_t type = b.type;
        Connect(out, SString(b.name), [this, out, type](const CtrlEvent&) {
            if (!*out) return;
            const bool on = (*out)->BoolValue();
            // The synthesis mode is an int; the others are switches.
            SettingChanged(type, type == MT::e_setLayerSynthesisMode ? SValue(on ? 1 : 0) : SValue(on));
        }, -1);
    }
    if (Connect(&m_playModePopup, SString("PlayMode"),
                [this](const CtrlEvent&) {
                    if (m_playModePopup) SettingChanged(MT::e_setLayerPlayMode, SValue(m_playModePopup->IntValue()));
                },
                -1))
    {
        // Items are added in enum order because the popup's integer value is posted as the mode,
        // and DoUpdateLayerSetting puts the layer's mode back with SetValue. A different order
        // would select the wrong mode.
        m_playModePopup->RemoveAllItems();
        for (int mode = 0; mode < Layer::kNumberOfPlaybackModes; ++mode)
            m_playModePopup->AddItem(SString(VFoundation::VStringTokenizer::ConvertFromCamelCase(
                Layer::ToString(static_cast<Layer::LayerPlaybackMode>(mode)))));
        m_playModePopup->SetValue(0);
    }
    if (Connect(&m_chokePopup, SString("Choke"),
                [this](const CtrlEvent&) {
                    if (m_chokePopup) SettingChanged(MT::e_setLayerCutMode, SValue(m_chokePopup->IntValue()));
                },
                -1))
    {
        // The same pairing of item order and enum value holds here. These names are shown as they
        // are, without the camel-case split.
        m_chokePopup->RemoveAllItems();
        for (int mode = 0; mode < Layer::kNumberOfCutModes; ++mode)
            m_chokePopup->AddItem(SString(Layer::ToString(static_cast<Layer::LayerCutMode>(mode))));
        m_chokePopup->SetValue(0);
    }
    // In the table's order.
    for (Ctrl* control : {static_cast<Ctrl*>(m_reverseButton), static_cast<Ctrl*>(m_phaseButton),
                          static_cast<Ctrl*>(m_playModePopup), static_cast<Ctrl*>(m_chokePopup),
                          static_cast<Ctrl*>(m_envModeButton), static_cast<Ctrl*>(m_layerModeButton)})
        if (control) m_settingControls.emplace_back(control);
    // Learn targets for the four markers: no action of their own.
    for (auto [button, name] : {std::pair{&m_playStartButton, "PS"}, std::pair{&m_playEndButton, "PE"},
                                std::pair{&m_loopStartButton, "LS"}, std::pair{&m_loopEndButton, "LE"}})
        if (Connect(button, SString(name), -1, nullptr)) (*button)->SetUserEnableState(false);
}

void LayerPanel::LoadWaveDisplay()
{
    Connect(&m_waveDisplayPanel, SString("WaveDisplayPanel"), -1, nullptr);
    Ctrl* display = nullptr;
    // The lookup yields a plain Ctrl, so the type is checked afterwards. A control of another
    // class leaves m_waveDisplay null, and the wiring at the end of this method is then skipped.
    if (Ctrl::Connect(&display, this, SString("WaveDisplay"), -1, nullptr, nullptr))
        m_waveDisplay = dynamic_cast<LayerWaveDisplay*>(display);
    Connect(&m_zoomInButton, SString("ZoomInButton"), -1, nullptr);
    Connect(&m_zoomOutButton, SString("ZoomOutButton"), -1, nullptr);
    Connect(&m_zoomSlider, SString("WaveZoomSlider"), -1, nullptr);
    Connect(&m_showAmpEnvButton, SString("ShowAmpEnvButton"), [this](const CtrlEvent&) { ShowEnvelopeChanged(true); },
            &VCtrl::SharedOnOffToolTip(), -1);
    Connect(&m_showFreeEnvButton, SString("ShowFreeEnvButton"), [this](const CtrlEvent&) { ShowEnvelopeChanged(false); },
            &VCtrl::SharedOnOffToolTip(), -1);
    if (Connect(&m_autoZoomGroup, SString("AutoZoomGroup"), -1, nullptr))
        for (const VObjectRef<VCtrl::CtrlButton>& button : m_autoZoomGroup->GetButtons())
            if (button) button->SetToolTipProvider(&VCtrl::SharedNameToolTip());
    // Overlay visibility is a stored option under keys that LayerWaveDisplay defines, and it
    // defaults to shown. ShowEnvelopeChanged writes the same keys.
    if (m_showAmpEnvButton)
        m_showAmpEnvButton->SetValue(Options::ReadBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), true));
    if (m_showFreeEnvButton)
        m_showFreeEnvButton->SetValue(Options::ReadBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), true));
    // Start 0 and size 1 show the whole file until a stored zoom is applied.
    if (m_zoomSlider) m_zoomSlider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    if (!m_waveDisplay) return;
    m_waveDisplay->SetScrollBar(VObjectRef<WaveDisplayZoomSlider>(m_zoomSlider));
    m_waveDisplay->SetZoomButtons(VObjectRef<VCtrl::CtrlButton>(m_zoomInButton), VObjectRef<VCtrl::CtrlButton>(m_zoomOutButton));
    m_waveDisplay->SetZoomModeButtons(VObjectRef<VCtrl::CtrlButtonGroup>(m_autoZoomGroup));
    m_waveDisplay->SetTimelineRegistryName(VString(kTimelineRegistryName));
    if (const VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString(WaveDisplay::kStyleName)))
        m_waveDisplay->SetStyle(style);
    m_waveDisplay->SetDrawingCacheUID(SString(kWaveCacheId));
    // A zoom change is saved in the pad state, whereas a change of zoom mode rebuilds the view,
    // which reads that saved zoom back when the mode is 0.
    m_waveDisplay->SetListener(kWaveZoomEvent, [this](const CtrlEvent&) { ZoomChanged(); });
    m_waveDisplay->SetListener(WaveDisplay::kZoomModeChangedEvent, [this](const CtrlEvent&) { DoUpdateWaveDisplay(); });
}

void LayerPanel::WireDrawPanels()
{
    std::vector<VObjectRef<Ctrl>> panels;
    GetChildrenWithClass(LayerDrawPanel::TheClass(), panels, true);
    auto named = [this](const char* name) { return GetChildWithName(SString(name), true); };
    for (const VObjectRef<Ctrl>& found : panels)
    {
        auto* panel = dynamic_cast<LayerDrawPanel*>(found.get());
        if (!panel) continue;
        // The panel that contains CoarseTune is the tuning group; another one is taken for the
        // filter group. The first argument is the hub from which both lines start, so the order of
        // the three names matters.
        if (panel->GetChildWithName(SString("CoarseTune"), true))
            panel->SetControls(named("CoarseTune"), named("Octave"), named("FineTune"));
        else
            panel->SetControls(named("Cutoff"), named("Resonance"), named("FilterDrive"));
    }
}

// --- the model, read now

bool LayerPanel::Indices(int& engine, int& pad) const
{
    // On false both outputs are left untouched, which is why callers set them to 0 first. The
    // indices are not range-checked here; the code that reaches into the pad state checks them
    // itself.
    if (!m_delegate) return false;
    engine = m_delegate->GetCurrentEngineIndex();
    pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    return true;
}

VObjectRef<Pad> LayerPanel::CurrentPad() const
{
    int engine = 0, pad = 0;
    return Indices(engine, pad) ? m_delegate->GetPad(engine, pad) : VObjectRef<Pad>();
}

VObjectRef<Layer> LayerPanel::CurrentLayer() const
{
    const VObjectRef<Pad> pad = CurrentPad();
    // The negative test has to come before the cast, which would turn -1 into a huge unsigned
    // index. Callers get an empty reference for a missing pad or an index out of range.
    if (!pad || LayerIndex() < 0 || LayerIndex() >= kNumberOfLayers) return {};
    return pad->GetLayer(static_cast<unsigned>(LayerIndex()));
}

// Either lock counts, so a locked pad also locks its layers here. With no pad and no layer the
// answer is false, and IsEditable therefore tests for the layer itself.
bool LayerPanel::IsLocked() const
{
    const VObjectRef<Pad> pad = CurrentPad();
    if (pad && pad->IsObjectLocked()) return true;
    const VObjectRef<Layer> layer = CurrentLayer();
    return layer && layer->IsObjectLocked();
}

// A layer without a valid waveform is not editable even when nothing is locked.
// DoUpdateLayerSetting enables its controls by this result.
bool LayerPanel::IsEditable() const
{
    const VObjectRef<Layer> layer = CurrentLayer();
    return layer && layer->IsWaveformValid() && !IsLocked();
}

// While this is true, HandleMessage ignores selection, pad, parameter and setting updates. Lock,
// layer and play-point updates still get through.
bool LayerPanel::IsSlicerOpen() const
{
    Torva* torva = m_delegate ? m_delegate->GetTorva() : nullptr;
    return torva && torva->IsSlicerOpen();
}

bool LayerPanel::IsLearning() const
{
    // The learn flag belongs to the root, so a panel that is not inside a RootControl reports
    // false.
    const auto* root = dynamic_cast<const RootControl*>(GetRoot());
    return root && root->GetMIDILearnState();
}

// Engine, pad and layer take the first three indices and the other three are -1. HandleMessage
// reads the layer from index 2 of incoming messages, which is the same place. Without a delegate
// nothing is sent and the result is false.
bool LayerPanel::SendToSynth(uint32_t type, const SValue& value0, const SValue& value1, const SValue& value2)
{
    int engine = 0, pad = 0;
    if (!Indices(engine, pad)) return false;
    return m_delegate->SendMessageToSynth(type, engine, pad, LayerIndex(), -1, -1, -1, value0, value1, value2);
}

// The parameter number travels in value 0, its new value in value 1 and the modulation source in
// value 2. GetBindingForControl fills its prototype in the same layout, so the two must change
// together.
void LayerPanel::DoSendLayerParameterChangeMessage(unsigned parameter, float value, unsigned source)
{
    SendToSynth(MT::e_setLayerParameter, SValue(static_cast<int>(parameter)), SValue(value),
                SValue(static_cast<int>(source)));
}

// A number out of range gives null just as an empty slot does, so callers need to test only the
// pointer.
Ctrl* LayerPanel::GetParameterControl(int parameter) const
{
    return parameter >= 0 && parameter < kNumberOfParameters ? m_parameterControls[static_cast<size_t>(parameter)].get()
                                                             : nullptr;
}

VCtrl::CtrlButton* LayerPanel::GetMarkerButton(int which) const
{
    switch (which)
    {
    case 0: return m_playStartButton;
    case 1: return m_playEndButton;
    case 2: return m_loopStartButton;
    case 3: return m_loopEndButton;
    default: return nullptr;
    }
}

const ConversionFunctions* LayerPanel::GetConversion(const Ctrl* control) const
{
    // The cast merely forms the map's key type; the control is not modified.
    const auto found = m_conversions.find(const_cast<Ctrl*>(control));
    return found == m_conversions.end() ? nullptr : &found->second;
}

// --- identity and delegate

void LayerPanel::SetID(int layer)
{
    CtrlPanel::SetID(layer);
    // The display takes an unsigned layer, so a negative ID is passed on as 0: -1 becomes layer 0
    // there, while the base class has received the ID unchanged.
    if (m_waveDisplay) m_waveDisplay->SetLayer(static_cast<unsigned>(std::max(layer, 0)));
    if (!m_delegate) return;
    // This runs even when the ID has not changed. HandleMessage passes the current ID back in
    // after a selection change to get the controls rebound and their values reread.
    DoRebind();
    FullRefresh();
}

void LayerPanel::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    // Registration follows the port, not the delegate. A new delegate with the same port registers
    // nothing twice, and a null delegate makes the port null, so the old one is still
    // unregistered.
    if (IEditorDelegate::Port* port = delegate ? delegate->GetMessagePort() : nullptr; port != m_registeredWith)
    {
        if (m_registeredWith)
        {
            m_registeredWith->UnregisterHandler(Message::TheClass(), this);
            m_registeredWith->UnregisterHandler(PlaybackMessage::TheClass(), this);
        }
        if (port)
        {
            port->RegisterHandler(Message::TheClass(), this, port->EditorHandlers());
            port->RegisterHandler(PlaybackMessage::TheClass(), this, port->EditorHandlers());
        }
        m_registeredWith = port;
    }
    // With the delegate gone there is no model to read, so the controls keep what they last
    // showed.
    if (!delegate) return;
    FullRefresh();
    if (m_waveDisplay) m_waveDisplay->SetDelegate(delegate);
    ILearningController* learning = delegate->GetLearningController();
    if (!learning) return;
    for (const VObjectRef<Ctrl>& control : m_parameterControls)
        if (control) learning->AddLearnableControl(control.get(), this, false);
    for (const VObjectRef<Ctrl>& control : m_settingControls)
        if (control) learning->AddLearnableControl(control.get(), this, false);
    // These six are not held in m_parameterControls or m_settingControls, so they are listed by
    // hand. RemoveLearnableControls walks the same sets; a control added here has to be added
    // there too.
    for (Ctrl* control : {static_cast<Ctrl*>(m_showAmpEnvButton), static_cast<Ctrl*>(m_showFreeEnvButton),
                          static_cast<Ctrl*>(m_playStartButton), static_cast<Ctrl*>(m_playEndButton),
                          static_cast<Ctrl*>(m_loopStartButton), static_cast<Ctrl*>(m_loopEndButton)})
        if (control) learning->AddLearnableControl(control, this, false);
}

void LayerPanel::RemoveLearnableControls()
{
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    if (learning)
    {
        for (const VObjectRef<Ctrl>& control : m_parameterControls)
            if (control) learning->RemoveLearnableControl(control.get(), false);
        for (const VObjectRef<Ctrl>& control : m_settingControls)
            if (control) learning->RemoveLearnableControl(control.get(), false);
        for (Ctrl* control : {static_cast<Ctrl*>(m_showAmpEnvButton), static_cast<Ctrl*>(m_showFreeEnvButton),
                              static_cast<Ctrl*>(m_playStartButton), static_cast<Ctrl*>(m_playEndButton),
                              static_cast<Ctrl*>(m_loopStartButton), static_cast<Ctrl*>(m_loopEndButton)})
            if (control) learning->RemoveLearnableControl(control, false);
    }
    // This also takes the panel off the message port. Clearing the pointer keeps the destructor
    // from unregistering a second time and lets a later SetDelegate register again.
    if (m_registeredWith)
    {
        m_registeredWith->UnregisterHandler(Message::TheClass(), this);
        m_registeredWith->UnregisterHandler(PlaybackMessage::TheClass(), this);
        m_registeredWith = nullptr;
    }
}

void LayerPanel::DoRebind()
{
    // Bindings made by GetBindingForControl carry engine, pad and layer, so they go stale when the
    // selection moves. The two overlay buttons are absent because their bindings name no pad or
    // layer. The current bindings are updated once, after the last control.
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    if (!learning) return;
    for (const VObjectRef<Ctrl>& control : m_parameterControls)
        if (control) learning->RebindLearnableControl(control.get());
    for (const VObjectRef<Ctrl>& control : m_settingControls)
        if (control) learning->RebindLearnableControl(control.get());
    for (Ctrl* control : {static_cast<Ctrl*>(m_playStartButton), static_cast<Ctrl*>(m_playEndButton),
                          static_cast<Ctrl*>(m_loopStartButton), static_cast<Ctrl*>(m_loopEndButton)})
        if (control) learning->RebindLearnableControl(control);
    learning->UpdateCurrentBindings(false);
}

void LayerPanel::RefreshSettingsAndParameters()
{
    for (const uint32_t type : kRefreshedSettings) DoUpdateLayerSetting(static_cast<int>(type));
    DoUpdateAllLayerParameters();
}

void LayerPanel::FullRefresh()
{
    RefreshSettingsAndParameters();
    DoUpdateWaveDisplay();
}

// --- the settings toolbar

void LayerPanel::SettingChanged(uint32_t type, const SValue& value)
{
    int engine = 0, pad = 0;
    if (!Indices(engine, pad)) return;
    // The undo step receives the place and the setting type but no value. It is therefore created
    // before the message is posted, while the layer still has its old setting.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreateLayerSettingUndo(engine, pad, LayerIndex(), type);
    // Nothing is written to the layer here; the new value goes out as a message, with value 0
    // holding the setting and the other two left blank.
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
        port->PostAllocatableMessageToSynth(type, {engine, pad, LayerIndex(), -1, -1, -1}, {value, SValue(), SValue()},
                                            Message::TheClass());
}

void LayerPanel::DoUpdateLayerSetting(int type)
{
    if (!m_delegate) return;
    const VObjectRef<Layer> layer = CurrentLayer();
    const bool editable = IsEditable();
    // Without a layer the button keeps its last value and is only disabled, because editable is
    // false in that case. The popup cases below follow the same rule.
    auto show = [&](VCtrl::CtrlButton* button, bool on) {
        if (!button) return;
        if (layer) button->SetValue(on);
        button->SetEnabled(editable);
    };
    switch (static_cast<uint32_t>(type))
    {
    case MT::e_setLayerCutMode:
        if (m_chokePopup)
        {
            if (layer) m_chokePopup->SetValue(layer->GetLayerCutMode());
            m_chokePopup->SetEnabled(editable);
        }
        break;
    case MT::e_setLayerPlayMode:
    {
        if (m_playModePopup)
        {
            if (layer) m_playModePopup->SetValue(layer->GetLayerPlaybackMode());
            m_playModePopup->SetEnabled(editable);
        }
        // The mode also governs other controls. On an editable layer, OneShot leaves decay and
        // sustain enabled and the loop controls disabled, OneShotLengthBound disables both groups,
        // and Looping enables both. OneShot stands in when there is no layer, but editable then
        // disables everything anyway.
        const int mode = layer ? layer->GetLayerPlaybackMode() : Layer::OneShot;
        // The two hold values are reread along with the mode and limited to the range 0 to 1, so a
        // hold of 1.5 would show as 1.
        if (layer)
            for (const Layer::LayerParameters hold : {Layer::AmpEnvHold, Layer::FreeEnvHold})
                if (Ctrl* slider = GetParameterControl(hold))
                    slider->SetValue(std::clamp(layer->GetLayerParameter(hold, Defines::ActualParameter), 0.0f, 1.0f));
        for (const Layer::LayerParameters p : kDecayAndSustain)
            if (Ctrl* control = GetParameterControl(p)) control->SetEnabled(editable && mode != Layer::OneShotLengthBound);
        for (const Layer::LayerParameters p : kLoopControls)
            if (Ctrl* control = GetParameterControl(p)) control->SetEnabled(editable && mode == Layer::Looping);
        if (m_waveDisplay) m_waveDisplay->UpdateDisplay(false);
        break;
    }
    case MT::e_setLayerSynthesisMode:
        show(m_layerModeButton, layer && layer->GetLayerSynthesisMode() == Layer::VintageSampler);
        break;
    case MT::e_setLayerReverseStatus: show(m_reverseButton, layer && layer->IsReversed()); break;
    case MT::e_setLayerPhasePosition:
        show(m_phaseButton, layer && layer->GetPhasePosition() == Layer::kPhaseInverted);
        break;
    case MT::e_setLayerEnvelopeTracking: show(m_envModeButton, layer && layer->GetEnvTracksPitch()); break;
    // The six cases above match kRefreshedSettings. Another type, such as a marker position,
    // changes nothing here.
    default: break;
    }
}

// --- the waveform

void LayerPanel::ShowEnvelopeChanged(bool amp)
{
    VCtrl::CtrlButton* button = amp ? m_showAmpEnvButton : m_showFreeEnvButton;
    if (!button) return;
    // UpdateDisplayOptions is given no value, so the option is stored before the display is told
    // to update.
    Options::WriteBoolean(SString(amp ? LayerWaveDisplay::kAmpEnvVisibleKey : LayerWaveDisplay::kFreeEnvVisibleKey),
                          button->BoolValue());
    if (m_waveDisplay) m_waveDisplay->UpdateDisplayOptions();
}

void LayerPanel::ZoomChanged()
{
    // Only the manual zoom, mode 0, is remembered. In another mode the view is not the user's own
    // choice, and saving it would overwrite the zoom to return to.
    if (!m_delegate || !m_zoomSlider || !m_waveDisplay || m_waveDisplay->GetAutoZoomMode() != 0) return;
    int engine = 0, pad = 0;
    Indices(engine, pad);
    EngineState* state = m_delegate->GetEngineState(engine);
    // Pad and layer are checked here because the pad state is indexed with them, the pad after a
    // cast to unsigned.
    if (!state || pad < 0 || pad >= EngineState::kNumberOfPads || LayerIndex() < 0 || LayerIndex() >= kNumberOfLayers)
        return;
    // The pair is start and visible size, kept for each pad and layer. DoUpdateWaveDisplay hands
    // it back to the slider in the same order.
    state->GetPadState(static_cast<unsigned>(pad))
        .SetLayerWaveDisplaySettings(LayerIndex(), {m_zoomSlider->GetStart(), m_zoomSlider->GetVisibleSize()});
}

void LayerPanel::DoUpdateWaveDisplay()
{
    if (!m_delegate || !m_waveDisplay) return;
    int engine = 0, pad = 0;
    Indices(engine, pad);
    const VObjectRef<Pad> owner = CurrentPad();
    const VObjectRef<Layer> layer = owner ? CurrentLayer() : VObjectRef<Layer>();
    m_waveDisplay->SetSamplingMode(false);
    AudioFile* file = layer ? LoadShared(layer->GetAudioFile()) : nullptr;
    if (!file)
    {
        // An empty reference clears the display, for example for a layer that has no sample. The
        // zoom saved in the pad state is left alone.
        m_waveDisplay->SetAudioFile(VObjectRef<AudioFile>());
        m_waveDisplay->UpdateDisplay(true);
        m_waveDisplay->DoZoomToStartAndEndMarkers();
        return;
    }
    PadState::LayerWaveDisplaySettings stored;
    const EngineState* state = m_delegate->GetEngineState(engine);
    const bool inRange = state && pad >= 0 && pad < EngineState::kNumberOfPads && LayerIndex() >= 0 &&
                         LayerIndex() < kNumberOfLayers;
    // When an index is out of range or there is no engine state, stored keeps its
    // default-constructed values.
    if (inRange) stored = state->GetPadState(static_cast<unsigned>(pad)).GetLayerWaveDisplaySettings(LayerIndex());
    const bool dragging = m_waveDisplay->IsModal();
    // Never under a drag: the display's marker drag holds the file.
    if (!dragging) m_waveDisplay->SetAudioFile(VObjectRef<AudioFile>(file));
    m_waveDisplay->UpdateDisplay(false);
    m_waveDisplay->SetEnabled(!IsLocked());
    // The saved zoom goes back to the slider after the file is in place, and only in manual mode.
    // It is skipped during a drag, so the waveform does not shift under the mouse.
    if (m_waveDisplay->GetAutoZoomMode() == 0 && !dragging && m_zoomSlider)
        m_zoomSlider->UpdateToMatchStartPercentageAndSize(stored.start, stored.end);
}

// --- messages

void LayerPanel::ApplyModulationSource(unsigned source)
{
    m_currentModulationSource = source;
    Torva* torva = m_delegate ? m_delegate->GetTorva() : nullptr;
    // The source is range-checked before it is used as an index. Without a Torva, or with a source
    // out of range, it counts as bipolar, so the controls get a polar state of true.
    const bool unipolar = torva && source < static_cast<unsigned>(Defines::kNumberOfQuellixSources) &&
                          torva->GetModulationPolarity(static_cast<int>(source));
    for (const VObjectRef<Ctrl>& control : m_parameterControls)
        if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr)
        {
            quellix->ShouldDrawSecondary(source != 0);
            quellix->SetPolarState(!unipolar);
        }
    // The refresh runs last, once the current source and the drawing flags of the controls are in
    // place.
    DoUpdateAllLayerParameters();
}

void LayerPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message || !m_delegate) return;
    // Two message classes are registered in SetDelegate. Playback messages are dealt with first
    // and leave the method here; the rest are dispatched by type below.
    if (auto* playback = dynamic_cast<PlaybackMessage*>(message))
    {
        if (playback->GetMessageType() != MT::e_updateAudioPlaybackStopped) return;
        if (!m_waveDisplay || !IsHierarchyVisible() || !IsEnabled()) return;
        AudioFile* file = playback->GetAudioFile();
        // Files are compared by identity, so the end of another sample's playback leaves this
        // display's position line alone.
        if (file && file == m_waveDisplay->GetAudioFile().get())
        {
            m_waveDisplay->DrawPlaybackPosition(false);
            m_waveDisplay->Invalidate();
        }
        return;
    }
    // Index 2 holds the layer. The single parameter and setting updates test it; the other cases
    // act without looking at it.
    const bool ours = message->GetMessageIndex(2) == LayerIndex();
    switch (message->GetMessageType())
    {
    case MT::e_quellixSourceChanged:
    case MT::e_updateModulationSourcePolarStateChanged:
    {
        // A new source and a changed polarity take the same path, since both affect how the
        // controls draw modulation. A source out of range falls back to 0, which turns the
        // secondary drawing off.
        const int source = message->GetMessageValue(0).ValueAsInt();
        ApplyModulationSource(source >= 0 && source < Defines::kNumberOfQuellixSources ? static_cast<unsigned>(source) : 0u);
        break;
    }
    case MT::e_quellixSourceEntered:
    {
        const int source = message->GetMessageValue(0).ValueAsInt();
        const VObjectRef<Layer> layer = CurrentLayer();
        if (source <= 0 || source >= Defines::kNumberOfQuellixSources || !layer) break;
        for (const VObjectRef<Ctrl>& control : m_parameterControls)
            if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr)
            {
                // The control's ID serves as its parameter number, and the row is indexed by
                // source. The depth is compared without its sign, so -0.5 marks a control just as
                // 0.5 does.
                const float* row =
                    layer->GetLayerParameterAndItsModulation(static_cast<Layer::LayerParameters>(control->ID()));
                // Cell by cell: the audio thread writes the rows.
                if (row && std::fabs(LoadRelaxed(row[source])) >= kModulatedDepth)
                    quellix->SetIsModulated(true);
            }
        break;
    }
    case MT::e_quellixSourceExited:
        // The marks are cleared without asking which source was left, so none can remain from an
        // earlier enter message.
        for (const VObjectRef<Ctrl>& control : m_parameterControls)
            if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr) quellix->SetIsModulated(false);
        break;
    case MT::e_setLayerLock:
    case MT::e_updateLayer: FullRefresh(); break;
    case MT::e_updateLayerPlayPoints: DoUpdateWaveDisplay(); break;
    case MT::e_updateAll:
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updatePadSelectionChanged:
    case MT::e_updateLayerSelectionChanged:
    case MT::e_updatePad:
        if (!IsSlicerOpen()) SetID(ID());
        break;
    case MT::e_updateMIDILearnStateChanged:
        SetMIDILearnState(message->GetMessageValue(0).ValueAsBool());
        Invalidate();
        break;
    case MT::e_updateSetTempo:
        if (m_waveDisplay)
        {
            // The cached image is found by an id made from the display's cache id, its postfix and
            // a fixed suffix. It is dropped before the repaint, which could otherwise reuse an
            // image drawn for the old tempo.
            if (VCtrl::CtrlRoot* root = GetRoot())
                root->RemoveCachedImageIfExists(SString(m_waveDisplay->GetDrawingCacheUID().StdString() +
                                                        m_waveDisplay->GetDefaultLayerStateInfoPostfix().StdString() +
                                                        "tlne"));
            m_waveDisplay->Invalidate();
        }
        break;
    case MT::e_updateLayerParameter:
        if (!IsSlicerOpen() && ours)
        {
            const int parameter = message->GetMessageValue(0).ValueAsInt();
            // The number comes out of a message, so it is checked before it is cast to the enum
            // and used.
            if (parameter >= 0 && parameter < kNumberOfParameters)
                DoUpdateLayerParameter(static_cast<Layer::LayerParameters>(parameter));
        }
        break;
    case MT::e_updateLayerSetting:
        if (!IsSlicerOpen() && ours) DoUpdateLayerSetting(message->GetMessageValue(0).ValueAsInt());
        break;
    case MT::e_updateShowAmpEnvDisplay:
    case MT::e_updateShowFreeEnvDisplay:
    {
        VCtrl::CtrlButton* button =
            message->GetMessageType() == MT::e_updateShowAmpEnvDisplay ? m_showAmpEnvButton : m_showFreeEnvButton;
        if (!button) break;
        // A learned control sends a continuous value from 0 to 1, and the button needs a switch:
        // 0.49 is off and 0.5 is on.
        button->SetValue(message->GetMessageValue(0).ValueAsFloat() >= 0.5f);
        // The notification runs the button's listener, ShowEnvelopeChanged, which stores the
        // option and updates the display.
        button->NotifyListeners(CtrlEvent::eValueChanged);
        break;
    }
    default: break;
    }
}

void LayerPanel::SetMIDILearnState(bool learning)
{
    if (learning)
    {
        // Controls that are disabled by a lock, a missing sample or the play mode are enabled as
        // well, so they can be chosen as learn targets. Leaving learn mode rereads the model,
        // which puts the enabled states back.
        for (const VObjectRef<Ctrl>& control : m_parameterControls)
            if (control) control->SetEnabled(true);
        for (const VObjectRef<Ctrl>& control : m_settingControls)
            if (control) control->SetEnabled(true);
    }
    else
        RefreshSettingsAndParameters();
    // The marker buttons do nothing outside learning, so their state simply follows the flag.
    for (VCtrl::CtrlButton* button : {m_playStartButton, m_playEndButton, m_loopStartButton, m_loopEndButton})
        if (button) button->SetUserEnableState(learning);
}

// --- the tick

void LayerPanel::ATC_Tick()
{
    // A hidden panel does no work on the tick.
    if (!m_delegate || !IsHierarchyVisible()) return;
    int engine = 0, pad = 0;
    Indices(engine, pad);
    const int layerIndex = LayerIndex();
    if (m_waveDisplay)
    {
        const AudioFile* shown = m_waveDisplay->GetAudioFile().get();
        const void* shownBuffer = shown ? shown->GetAudioBuffer().get() : nullptr;
        void* buffer = nullptr;
        double position = m_delegate->GetPreviewVoicePlaybackPosition(buffer);
        // The preview voice is asked first and counts only if it plays the very buffer on display.
        // A null buffer means that no voice was found.
        bool found = buffer && buffer == shownBuffer;
        if (!found)
        {
            // Reset before the second query, because null is its sign for no voice. A buffer left
            // over from a preview of another file would otherwise pass for this layer's voice.
            buffer = nullptr;
            position = m_delegate->GetCurrentEngineAndPadVoicePlaybackPosition(pad, layerIndex, buffer);
            found = buffer != nullptr;
        }
        if (found)
        {
            const VObjectRef<Pad> owner = CurrentPad();
            // A missing pad or layer ends the whole tick, including the modulation marks below.
            if (!owner) return;
            const VObjectRef<Layer> layer = CurrentLayer();
            if (!layer) return;
            // A position outside the markers is dropped and the display keeps the last one it was
            // given. With markers at 1000 and 5000, position 5000 is passed on and 5001 is not.
            const AudioFileMarkers& markers = layer->GetStartEndMarkers();
            if (position >= static_cast<double>(markers.GetStartSample()) &&
                position <= static_cast<double>(markers.GetEndSample()))
                m_waveDisplay->SetPlaybackPosition(position);
        }
    }
    // Modulation marks are updated whether or not a voice was found above.
    EngineState* state = m_delegate->GetEngineState(engine);
    if (!state || pad < 0 || pad >= EngineState::kNumberOfPads || layerIndex < 0 || layerIndex >= kNumberOfLayers) return;
    const PadState& padState = state->GetPadState(static_cast<unsigned>(pad));
    // The control's ID selects the value within the layer, and the result is limited to 0 to 1, so
    // 1.2 is shown as 1.
    for (const VObjectRef<Ctrl>& control : m_parameterControls)
        if (QuellixBase* quellix = control ? AsQuellix(control.get()) : nullptr)
            quellix->SetModulationPosition(std::clamp(padState.GetLayerQuellixValue(layerIndex, control->ID()), 0.0f, 1.0f));
}

// --- drops

void LayerPanel::ConnectedToRoot()
{
    // The base class goes first, so that GetRoot has a root to give when the drop target is
    // registered.
    CtrlPanel::ConnectedToRoot();
    RegisterWithDragMapper(true);
}

void LayerPanel::AboutToBeDisconnectedFromRoot()
{
    // The reverse order of ConnectedToRoot: the drop registration ends before the base class lets
    // go of the root.
    RegisterWithDragMapper(false);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

void LayerPanel::RegisterWithDragMapper(bool on)
{
    // A null root takes the registration back, so switching off does not depend on what GetRoot
    // returns.
    m_audioDrops.Set(this, this, on ? GetRoot() : nullptr);
}

VObjectRef<VObject> LayerPanel::CreateObjectFromFile(Ctrl*, const VString& path)
{
    // A dragged file is represented by its path alone. The VString branches in the drag methods
    // below deal with this object.
    return VFoundation::VObjectRefCast<VObject>(VString::NewString(path.CString()));
}

IAllocationManager* LayerPanel::LoadingManager() const
{
    // An override takes precedence over the delegate's manager and also works without a delegate.
    if (m_allocationOverride) return m_allocationOverride;
    return m_delegate ? m_delegate->GetAllocationManager() : nullptr;
}

bool LayerPanel::CanAcceptDraggedObject(VCtrl::ICtrlDragSource*, VObject* object)
{
    if (dynamic_cast<VString*>(object)) return true;
    auto* list = dynamic_cast<BrowserDragList*>(object);
    if (!list || !list->IsListAllAudioFiles()) return false;
    const uint64_t count = CountOf(*list);
    if (count == 0) return false;
    // Several files go to consecutive layers starting with this one, so they must all fit. If
    // there were 8 layers, two files would fit from index 6 (6 + 2 = 8) but three would not. A
    // single file needs no such test.
    return count == 1 || static_cast<uint64_t>(std::max(LayerIndex(), 0)) + count <= kNumberOfLayers;
}

bool LayerPanel::DragEnter(VCtrl::ICtrlDragSource*, VObject* object, const TPoint<int>&, int)
{
    if (dynamic_cast<VString*>(object))
    {
        m_dropHighlight = true;
        Invalidate();
        return true;
    }
    auto* list = dynamic_cast<BrowserDragList*>(object);
    if (!list) return false;
    if (IsLocked())
    {
        m_dropHighlight = false;
        Invalidate();
        return false;
    }
    const uint64_t count = CountOf(*list);
    // A list too long for the remaining layers gets no highlight, though the method still returns
    // true. The missing highlight is the sign that the files will not fit.
    if (count < 2 || static_cast<uint64_t>(std::max(LayerIndex(), 0)) + count <= kNumberOfLayers)
    {
        m_dropHighlight = true;
        Invalidate();
    }
    return true;
}

bool LayerPanel::DragMove(VCtrl::ICtrlDragSource* source, VObject* object, const TPoint<int>&, int)
{
    // The drag source chooses the cursor, and it is asked only over an unlocked layer that could
    // take the object.
    if (!IsLocked() && CanAcceptDraggedObject(source, object) && source)
        VCtrl::VMouse::SetCursor(source->GetDragCursor(source, object));
    return true;
}

bool LayerPanel::DragExit(VCtrl::ICtrlDragSource* source, VObject* object)
{
    const bool path = dynamic_cast<VString*>(object) != nullptr;
    const bool list = dynamic_cast<BrowserDragList*>(object) != nullptr;
    // Other kinds of object were never highlighted by DragEnter, so there is nothing to undo for
    // them.
    if (!path && !list) return false;
    if (list && source) VCtrl::VMouse::SetCursor(source->GetDragCursor(source, object));
    m_dropHighlight = false;
    Invalidate();
    return true;
}

bool LayerPanel::OnDroppedObject(const TPoint<int>&, int, VObject* object, VCtrl::ICtrlDragSource*)
{
    // The lock is tested here for paths and lists alike, since CanAcceptDraggedObject does not
    // look at it.
    if (IsLocked() || !m_delegate)
    {
        Invalidate();
        return false;
    }
    int engine = 0, pad = 0;
    Indices(engine, pad);
    if (auto* path = dynamic_cast<VString*>(object))
    {
        // A path is handed to the loader at once, together with the current engine, pad, layer and
        // pattern.
        if (IAllocationManager* manager = LoadingManager())
            manager->DoLoadFile(*path, engine, pad, LayerIndex(), m_delegate->GetCurrentPatternOfCurrentEngineIndex(),
                                false, true, false, false);
        Invalidate();
        // Not consumed: the parents may take the file too.
        return false;
    }
    auto* list = dynamic_cast<BrowserDragList*>(object);
    if (!list || !list->IsListAllAudioFiles())
    {
        Invalidate();
        return false;
    }
    // A list is not loaded here. Its target is written into the list itself, with the pad as first
    // index and the layer as second, and true is returned.
    list->SetDropEngineIndex(engine);
    list->SetFirstDropIndex(pad);
    list->SetSecondDropIndex(LayerIndex());
    const uint64_t count = CountOf(*list);
    if (count >= 2)
    {
        if (static_cast<uint64_t>(std::max(LayerIndex(), 0)) + count > kNumberOfLayers)
        {
            // The targets written above are taken back, so a refused list does not keep naming
            // this pad and layer.
            list->SetFirstDropIndex(-1);
            list->SetSecondDropIndex(-1);
            Invalidate();
            return false;
        }
        // Set only for two or more files; a single file targets just this layer.
        list->SetSpreadFlag(true);
    }
    Invalidate();
    return true;
}

void LayerPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    // Painted after the base class, so the translucent highlight lies over what the base has
    // drawn.
    if (m_dropHighlight) context.DrawRectSolid(0, 0, Width() - 10, Height(), VCtrl::SColour(200, 200, 200, 120));
}

// --- learning

void LayerPanel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    // These are the defaults: a continuous value from 0 to 1 carried in message value 0.
    // Parameters override the stuffer and getter further down, while the overlay and toolbar
    // controls keep them.
    binding->SetBindingType(Binding::kContinuous);
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(Message::NewTyped());
    binding->SetMessagePrototype(prototype);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    if (control && (control == m_showAmpEnvButton || control == m_showFreeEnvButton))
    {
        // The overlays belong to the editor as a whole, so this branch returns before a path or
        // indices with engine, pad and layer are filled in.
        const bool amp = control == m_showAmpEnvButton;
        binding->SetPath("Global");
        binding->SetName(amp ? "Show Amp Env Overlay" : "Show Free Env Overlay");
        binding->SetEditorOnly(true);
        prototype->SetMessageType(amp ? MT::e_updateShowAmpEnvDisplay : MT::e_updateShowFreeEnvDisplay);
        return;
    }
    int engine = 0, pad = 0;
    Indices(engine, pad);
    VFoundation::VFixedString<64> path;
    // The path counts from 1 and the message indices from 0. Engine 0, pad 3, layer 1 reads
    // "Engine 1 | Pad 4 | Layer 2", while the message carries 0, 3 and 1.
    path.SetText(SString::WithFormat<256>("Engine %d | Pad %d | Layer %d", engine + 1, pad + 1, LayerIndex() + 1).CString());
    binding->SetPath(path.CString());
    prototype->SetMessageIndicies({engine, pad, LayerIndex(), -1, -1, -1});
    if (!control) return;
    for (int p = 0; p < kNumberOfParameters; ++p)
        if (m_parameterControls[static_cast<size_t>(p)].get() == control)
        {
            binding->SetName(Layer::ToString(static_cast<Layer::LayerParameters>(p)).c_str());
            // Value 0 already holds the parameter number, so the learned value has to go into
            // value 1. Stuffer and getter are switched together; changing one alone would write
            // one slot and read the other.
            binding->SetStuffer(&Binding::StuffToValue1);
            binding->SetGetter(&Binding::GetValueFromValue1);
            prototype->SetMessageType(MT::e_setLayerParameter);
            prototype->SetMessageValues({SValue(p), SValue(0.0f), SValue(0)});
            return;
        }
    // Toolbar and marker controls are matched by name and keep the value 0 defaults. A control
    // that matches no row leaves with its path and indices but no message type set here.
    for (const ToolbarBinding& row : kToolbarBindings)
        if (control->GetName().StdString() == row.control)
        {
            binding->SetName(row.name);
            prototype->SetMessageType(row.type);
            return;
        }
}
