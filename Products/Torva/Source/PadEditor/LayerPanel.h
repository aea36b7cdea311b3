#pragma once
// The editor of one sample layer of the current pad: the settings toolbar
// (reverse, phase, play mode, choke, envelope tracking, vintage mode), the
// layer's waveform with its zoom controls and envelope overlays, and the
// scrolling column of parameter groups (LayerPanelParameters.cpp). The
// control id is the layer index; "the layer" is read through the delegate at
// every use (current engine, its current pad, this id), never kept. Every
// edit records its undo entry first and then posts; the controls show a
// change when the audio side's update comes back. Editor thread only.

#include "AudioFileDropRegistration.h"
#include "CAutoTimerCallback.h"
#include "CDragMapper.h"
#include "ConversionFunctions.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "ICtrlToolTipProvider.h"
#include "ILearnDelegate.h"
#include "Layer.h"
#include "MessagePort.h"

#include <map>
#include <vector>

class IAllocationManager;
class LayerWaveDisplay;
class Pad;
class WaveDisplayZoomSlider;
namespace VCtrl {
class CtrlAutoStackBox;
class CtrlButton;
class CtrlButtonGroup;
class CtrlCollapsePanel;
class CtrlPopupButton;
class CtrlRoot;
class CtrlScrollContainer;
} // namespace VCtrl

class LayerPanel : public VCtrl::CtrlPanel,
                   public VMessaging::IMessageHandler,
                   public ILearnDelegate,
                   public VCtrl::ICtrlToolTipProvider,
                   public VCtrl::IFileImportMapper,
                   public VCtrl::CAutoTimerCallback,
                   public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(LayerPanel)

    static constexpr int kNumberOfLayers = 8;
    static constexpr int kNumberOfParameters = Layer::kNumberOfLayerParameters;
    static constexpr const char kSkinFolder[] = "Pad Editor";
    static constexpr const char kSkinName[] = "LayerPanel.skin";
    static constexpr const char kParametersSkinName[] = "LayerParams.skin";
    static constexpr const char kWaveCacheId[] = "lpwd";
    static constexpr const char kTimelineRegistryName[] = "PadEdit";
    // The waveform's own event when its zoom or scroll moved.
    static constexpr VCtrl::CtrlEvent::eEventID kWaveZoomEvent = VCtrl::CtrlEvent::eCustom;
    // A depth below this is no modulation.
    static constexpr float kModulatedDepth = 1e-6f;

    explicit LayerPanel(VFoundation::VClass* cls = nullptr);
    ~LayerPanel() override;

    // Below this width the toolbar and the zoom row take their narrow form.
    static constexpr int kWideFormWidth = 361;

    // --- the control's slots
    // Crossing kWideFormWidth swaps the resize modes of the toolbar and the
    // zoom row before the children are laid out.
    using VCtrl::CtrlPanel::SetRect;
    void SetRect(int x, int y, int width, int height) override;
    bool IsNarrowForm() const { return m_narrowForm; }
    // The panel, then the drop overlay while a drop is acceptable.
    void Draw(VCtrl::GraphicsContext& context) override;
    // Registers with the root's drag mapper for every audio extension.
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;
    // The layer index 0 .. 7; with a delegate the full refresh, bindings too.
    void SetID(int layer) override;
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                   int modifiers) override;
    bool DragExit(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragMove(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                  int modifiers) override;
    bool OnDroppedObject(const VCtrl::TPoint<int>& point, int modifiers, VFoundation::VObject* object,
                         VCtrl::ICtrlDragSource* source) override;

    // --- after the control's own slots
    // Playback cursor and modulation rings, 30 times a second while shown.
    void ATC_Tick() override;
    // Registers for the editor-side messages, refreshes and makes the
    // controls learnable.
    void SetDelegate(IEditorDelegate* delegate) override;
    void HandleMessage(VMessaging::Message* message) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // The parameter controls' and three toolbar buttons' tooltips.
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;
    // A desktop file as its path.
    VFoundation::VObjectRef<VFoundation::VObject> CreateObjectFromFile(VCtrl::Ctrl* control,
                                                                       const VFoundation::VString& path) override;

    // --- refreshes
    // One toolbar setting (its message type, 105 .. 112) from the layer.
    void DoUpdateLayerSetting(int settingMessageType);
    void DoUpdateAllLayerParameters();
    void DoUpdateLayerParameter(Layer::LayerParameters parameter);
    void DoUpdateWaveDisplay();
    void DoUpdateFilterTypeCombo();
    // The learning controller re-asks the bindings (after a layer change).
    void DoRebind();
    void SetMIDILearnState(bool learning);
    // One parameter edit; no undo entry (the callers record one first).
    void DoSendLayerParameterChangeMessage(unsigned parameter, float value, unsigned source);
    // The host's part before the panel goes: its controls leave the learn
    // registry and the panel the port.
    void RemoveLearnableControls();

    // --- what the host and tests reach
    VCtrl::Ctrl* GetParameterControl(int parameter) const;
    const std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>>& GetParameterControls() const { return m_parameterControls; }
    const std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>>& GetSettingControls() const { return m_settingControls; }
    const std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>>& GetFilterControls() const { return m_filterControls; }
    const std::vector<VFoundation::VObjectRef<VCtrl::CtrlCollapsePanel>>& GetCollapsePanels() const
    {
        return m_collapsePanels;
    }
    const ConversionFunctions* GetConversion(const VCtrl::Ctrl* control) const;
    LayerWaveDisplay* GetWaveDisplay() const { return m_waveDisplay; }
    WaveDisplayZoomSlider* GetZoomSlider() const { return m_zoomSlider; }
    VCtrl::CtrlAutoStackBox* GetLayerParams() const { return m_layerParams; }
    VCtrl::CtrlScrollContainer* GetParamScroller() const { return m_paramScroller; }
    VCtrl::CtrlButtonGroup* GetAutoZoomGroup() const { return m_autoZoomGroup; }
    VCtrl::CtrlButton* GetShowAmpEnvButton() const { return m_showAmpEnvButton; }
    VCtrl::CtrlButton* GetShowFreeEnvButton() const { return m_showFreeEnvButton; }
    VCtrl::CtrlPopupButton* GetPlayModePopup() const { return m_playModePopup; }
    VCtrl::CtrlPopupButton* GetChokePopup() const { return m_chokePopup; }
    VCtrl::CtrlButton* GetMarkerButton(int which) const; // 0 PS, 1 PE, 2 LS, 3 LE
    unsigned GetCurrentModulationSource() const { return m_currentModulationSource; }
    bool IsDropHighlighted() const { return m_dropHighlight; }
    // Drops load through this manager instead of the delegate's (null: the
    // delegate's again).
    void SetAllocationManager(IAllocationManager* manager) { m_allocationOverride = manager; }

private:
    void LoadSkin();
    void LoadToolbarControls();
    void LoadWaveDisplay();
    void KeepWideForm();
    void ApplyForm(bool narrow);
    void WireDrawPanels();
    // LayerPanelParameters.cpp
    void LoadParametersPanel();
    void AddEventHandlers();
    void AddConversionHandlers();
    void ParameterValueChanged(const VCtrl::CtrlEvent& event);
    void ParameterButtonChanged(const VCtrl::CtrlEvent& event);
    void FilterAlgorithmChanged();
    void FilterTypeChanged();
    void ParameterPressed(VCtrl::Ctrl* control, const VCtrl::CtrlEvent& event);
    void ShowParameterMenu(VCtrl::Ctrl* control, const VCtrl::TPoint<int>& point);
    void ParameterDoubleClicked(VCtrl::Ctrl* control);
    void StartParameterEdit(VCtrl::Ctrl* control);
    void ResetParameter(int parameter);
    void ParameterEntered(VCtrl::Ctrl* control);
    void ParameterExited();
    VFoundation::SString ParameterDescription(const VCtrl::Ctrl* control, const VFoundation::SString& base) const;

    // The settings refresh in the Part's order, then every parameter.
    void RefreshSettingsAndParameters();
    void FullRefresh();
    void SettingChanged(uint32_t type, const VFoundation::SValue& value);
    void ZoomChanged();
    void ShowEnvelopeChanged(bool amp);
    void ApplyModulationSource(unsigned source);
    void RegisterWithDragMapper(bool on);
    bool IsSlicerOpen() const;
    bool IsLearning() const;

    // The indices read now; false without a delegate.
    bool Indices(int& engine, int& pad) const;
    int LayerIndex() const { return ID(); }
    VFoundation::VObjectRef<Pad> CurrentPad() const;
    VFoundation::VObjectRef<Layer> CurrentLayer() const;
    // The layer's or the pad's lock.
    bool IsLocked() const;
    bool IsEditable() const;
    bool SendToSynth(uint32_t type, const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                     const VFoundation::SValue& value2);
    IAllocationManager* LoadingManager() const;

    bool m_dropHighlight = false;
    // The skin's modes of the controls the narrow form moves.
    struct FormModes
    {
        VCtrl::Ctrl* control;
        AxisResizeInfo wide[4];
        AxisResizeInfo narrow[4];
    };
    std::vector<FormModes> m_formModes;
    bool m_narrowForm = false;
    std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>> m_parameterControls;
    std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>> m_settingControls;
    std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>> m_filterControls;
    std::vector<VFoundation::VObjectRef<VCtrl::CtrlCollapsePanel>> m_collapsePanels;
    VCtrl::CtrlAutoStackBox* m_layerParams = nullptr;
    std::map<VCtrl::Ctrl*, ConversionFunctions> m_conversions;
    VCtrl::CtrlButton* m_showAmpEnvButton = nullptr;
    VCtrl::CtrlButton* m_showFreeEnvButton = nullptr;
    VCtrl::CtrlButton* m_envModeButton = nullptr;
    VCtrl::CtrlButton* m_layerModeButton = nullptr;
    VCtrl::CtrlPopupButton* m_playModePopup = nullptr;
    VCtrl::CtrlPopupButton* m_chokePopup = nullptr;
    VCtrl::CtrlButton* m_reverseButton = nullptr;
    VCtrl::CtrlButton* m_phaseButton = nullptr;
    LayerWaveDisplay* m_waveDisplay = nullptr;
    VCtrl::CtrlButton* m_zoomInButton = nullptr;
    VCtrl::CtrlButton* m_zoomOutButton = nullptr;
    WaveDisplayZoomSlider* m_zoomSlider = nullptr;
    VCtrl::CtrlButtonGroup* m_autoZoomGroup = nullptr;
    VCtrl::CtrlPanel* m_waveDisplayPanel = nullptr;
    VCtrl::CtrlScrollContainer* m_paramScroller = nullptr;
    unsigned m_currentModulationSource = 0;
    VCtrl::CtrlButton* m_playStartButton = nullptr;
    VCtrl::CtrlButton* m_playEndButton = nullptr;
    VCtrl::CtrlButton* m_loopStartButton = nullptr;
    VCtrl::CtrlButton* m_loopEndButton = nullptr;

    IAllocationManager* m_allocationOverride = nullptr;
    VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>* m_registeredWith = nullptr;
    AudioFileDropRegistration m_audioDrops;
};
