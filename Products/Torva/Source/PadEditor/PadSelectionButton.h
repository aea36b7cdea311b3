#pragma once
// The tiles of the pad and layer page: one for the current pad and eight for
// its layer slots (LayerSelectionButton.h). Each shows an editable name, a
// two-channel level meter and mute and solo switches, takes audio-file
// drops and makes its switches learnable. The two differ only in the data of
// their `Kind` (skin, names, messages, undo); the behaviour lives once, in
// `SelectionTile`. A tile never keeps its target: engine, pad and layer (its
// id) are read from the delegate at each use, so a selection change
// re-targets every tile at once. Editor thread.

#include "AudioFileDropRegistration.h"
#include "CAutoTimerCallback.h"
#include "CDragMapper.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "IEditorDelegate.h"
#include "ILearnDelegate.h"
#include "MessagePort.h"

#include <cstdint>
#include <vector>

class BrowserDragList;
class IAllocationManager;
class Layer;
class Pad;
namespace VCtrl {
class CtrlButton;
class CtrlMultiChannelDBMeter;
class CtrlTextBox;
} // namespace VCtrl

class SelectionTile : public VCtrl::CtrlPanel,
                      public VMessaging::IMessageHandler,
                      public VCtrl::IFileImportMapper,
                      public EditorDelegateUser,
                      public VCtrl::CAutoTimerCallback,
                      public ILearnDelegate
{
public:
    static constexpr int kNumberOfLayers = 8;
    static constexpr const char kSkinFolder[] = "Pad Editor";
    static constexpr const char kEmptyLayerText[] = "Empty Layer";

    // What sets the pad tile and the layer tiles apart.
    struct Kind
    {
        bool layer;
        const char* skinName;
        const char* nameControl;
        uint32_t muteType;
        uint32_t soloType;
        uint32_t nameType;
        const char* undoText;
    };

    ~SelectionTile() override;

    // --- the control's slots
    // The panel, then the drop highlight.
    void Draw(VCtrl::GraphicsContext& context) override;
    // Registers for the audio extensions with the root's drag mapper.
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                   int modifiers) override;
    bool DragExit(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragMove(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                  int modifiers) override;
    bool OnDroppedObject(const VCtrl::TPoint<int>& point, int modifiers, VFoundation::VObject* object,
                         VCtrl::ICtrlDragSource* source) override;

    // --- after the control's own slots
    // The level meter, every user-interface tick while shown.
    void ATC_Tick() override;
    void DoUpdate() { Update(); }
    // Name, switches and meter from the model (the delegate's, read now).
    void Update();
    void HandleMessage(VMessaging::Message* message) override;
    // Keeps the delegate; the mute and then the solo switch become learnable.
    void SetDelegate(IEditorDelegate* delegate) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // A desktop file as its path.
    VFoundation::VObjectRef<VFoundation::VObject> CreateObjectFromFile(VCtrl::Ctrl* control,
                                                                       const VFoundation::VString& path) override;
    // Renames the pad or layer from the name box.
    void DoSendNameChange();

    // Marks this tile, and unless first = last = its id, every sibling tile
    // of its class whose id lies in first .. last.
    void SetupDrag(int first, int last);
    // Clears this tile's mark; `all` clears every sibling's too.
    void ClearDrags(bool all);

    // The host's part before the tile goes: its switches leave the learn
    // registry (the host takes it off the port).
    void Detach();

    // --- what the host and tests reach
    VCtrl::CtrlTextBox* GetNameBox() const { return m_nameBox; }
    VCtrl::CtrlMultiChannelDBMeter* GetMeter() const { return m_meter; }
    VCtrl::CtrlButton* GetMuteButton() const { return m_muteButton; }
    VCtrl::CtrlButton* GetSoloButton() const { return m_soloButton; }
    bool IsDropHighlighted() const { return m_dropHighlight; }
    bool IsLoaded() const { return m_loaded; }
    // Drops load through this manager instead of the delegate's (null: the
    // delegate's again).
    void SetAllocationManager(IAllocationManager* manager) { m_allocationOverride = manager; }

protected:
    SelectionTile(VFoundation::VClass* cls, const Kind& kind);

    bool Indices(int& engine, int& pad) const;
    // The layer the tile fills first: 0 for the pad tile, else its id.
    int StartLayer() const;
    VFoundation::VObjectRef<Pad> CurrentPad() const;
    VFoundation::VObjectRef<Layer> CurrentLayer() const;
    const Kind& GetKind() const { return m_kind; }

private:
    void LoadSkin();
    bool IsBlocked() const;
    bool IsSlicerOpen() const;
    void SwitchChanged(bool mute);
    void Rebind();
    void ShowSwitches(bool shown);
    IAllocationManager* LoadingManager() const;
    // The control below which the sibling tiles live: past a table cell
    // that hosts the tile, its column.
    VCtrl::Ctrl* SiblingRoot() const;

    const Kind& m_kind;
    VCtrl::CtrlTextBox* m_nameBox = nullptr;
    VCtrl::CtrlMultiChannelDBMeter* m_meter = nullptr;
    VCtrl::CtrlButton* m_muteButton = nullptr;
    VCtrl::CtrlButton* m_soloButton = nullptr;
    bool m_dropHighlight = false;
    bool m_loaded = false;
    IAllocationManager* m_allocationOverride = nullptr;
    AudioFileDropRegistration m_audioDrops;
    // The meter's two levels, kept so the tick does not allocate.
    std::vector<float> m_levels;
};

class PadSelectionButton : public SelectionTile
{
public:
    V_DECLARE_CLASS(PadSelectionButton)

    static constexpr const char kSkinName[] = "PadSelectionButton.skin";
    static const Kind kKind;

    explicit PadSelectionButton(VFoundation::VClass* cls = nullptr);
    ~PadSelectionButton() override;
};
