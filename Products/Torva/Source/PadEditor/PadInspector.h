#pragma once
// The pad and layer page ("PadInspector" in the root skin, "PAD/LAYERS" in
// the shell): the tile of the current pad, the table of its eight layer
// tiles with multi-selection, the editor of the anchor layer, the velocity
// splits sliding in over it, the two edit-scope buttons that follow the
// option and command keys, and the link strip joining the anchor's row to
// the editor. It keeps no model data: the layer selection lives with the
// pad on the instrument side, goes there as a message and is shown from the
// echo. Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "IEditorDelegate.h"
#include "ILearnDelegate.h"
#include "MessagePort.h"

#include <array>

class LayerPanel;
class LayerSelectionButton;
class PadSelectionButton;
class VelocitySplitPanel;
namespace VCtrl {
class CtrlButton;
class CtrlTableView;
} // namespace VCtrl

class PadInspector : public VCtrl::CtrlPanel, public EditorDelegateUser, public VMessaging::IMessageHandler, public ILearnDelegate
{
public:
    V_DECLARE_CLASS(PadInspector)

    static constexpr int kNumberOfLayers = 8;
    static constexpr const char kSkinFolder[] = "Pad Editor";
    static constexpr const char kSkinName[] = "PadInspector.skin";
    static constexpr const char kLinkStyleName[] = "LinkPanelStyle";
    static constexpr float kSlideInMs = 350.0f;
    static constexpr float kSlideOutMs = 250.0f;

    PadInspector();
    ~PadInspector() override;

    // Once, before any message: the port, the tiles, the layer editor and
    // the split panel get the delegate; row 0 is selected; the scope and
    // splits buttons become learnable.
    void SetDelegate(IEditorDelegate* delegate) override;
    void HandleMessage(VMessaging::Message* message) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // Option edits all selected pads, command all selected layers; true
    // when either scope button changed.
    bool OnModifiersChanged(int modifiers) override;

    // The layer editor's waveform, for the pad panel.
    VCtrl::Ctrl* GetLayerWaveDisplay() const;
    // The host's part before the page goes: its controls leave the learn
    // registry and the port.
    void Detach();

    // --- what the host and tests reach
    VCtrl::CtrlButton* GetAllPadsButton() const { return m_allPadsButton; }
    VCtrl::CtrlButton* GetAllLayersButton() const { return m_allLayersButton; }
    VCtrl::CtrlButton* GetShowSplitsButton() const { return m_showSplitsButton; }
    VCtrl::CtrlTableView* GetLayerTable() const { return m_layerTable; }
    PadSelectionButton* GetPadTile() const { return m_padTile; }
    LayerSelectionButton* GetLayerTile(int layer) const;
    LayerPanel* GetLayerPanel() const { return m_layerPanel; }
    VelocitySplitPanel* GetSplitPanel() const { return m_splitPanel; }
    VCtrl::CtrlPanel* GetLinkStrip() const { return m_linkStrip.get(); }

private:
    void LoadSkin();
    void BuildLayerTable();
    void TableSelectionChanged();
    void ShowLayerSelection();
    // Shows a selection on the table without sending it.
    void ShowRows(int anchor, unsigned long mask);
    // The strip beside that layer's tile; true when it moved.
    bool PlaceLinkStrip(int layer);
    void ScopeButtonChanged();
    void ShowSplitsChanged();
    bool IsLearning() const;
    bool Indices(int& engine, int& pad) const;
    // Sets the button from a learned controller's value and runs its handler.
    void FollowController(VCtrl::CtrlButton* button, float value);

    VCtrl::CtrlButton* m_allPadsButton = nullptr;
    VCtrl::CtrlButton* m_allLayersButton = nullptr;
    VCtrl::CtrlTableView* m_layerTable = nullptr;
    PadSelectionButton* m_padTile = nullptr;
    std::array<VFoundation::VObjectRef<LayerSelectionButton>, kNumberOfLayers> m_layerTiles;
    VelocitySplitPanel* m_splitPanel = nullptr;
    LayerPanel* m_layerPanel = nullptr;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_linkStrip;
    VCtrl::CtrlButton* m_showSplitsButton = nullptr;
    IEditorDelegate::Port* m_registeredWith = nullptr;
    bool m_showingRows = false;
};
