#pragma once
// The editor of one effect chain: six slot editors side by side in a
// horizontally scrolling row (an EffectPanel per occupied slot, an
// EmptyEffectPanel per free one), the chain's identity label, its active
// switch and mix knob, and its preset controls. Slots are reordered by
// dragging a slot editor's header. It owns no model object: it reads the
// live chain through the delegate and changes it only by messages to the
// audio side, rebuilding its row whole on the answers. Editor thread.

#include "CtrlPanel.h"
#include "Defines.h"
#include "EditorDelegateUser.h"
#include "IRedoProvider.h"
#include "Message.h"
#include "PortRegistration.h"
#include "SString.h"

#include <vector>

namespace VCtrl {
class CtrlAutoStackBox;
class CtrlButton;
class CtrlKnob;
class CtrlMultiLineLabel;
class CtrlScrollContainer;
class CtrlEvent;
} // namespace VCtrl

class EffectChain;
class EffectPanel;

class EffectChainPanel : public VCtrl::CtrlPanel,
                         public EditorDelegateUser,
                         public VMessaging::IMessageHandler,
                         public IRedoProvider
{
public:
    V_DECLARE_CLASS(EffectChainPanel)

    // A kind before the first SetIdentity: it names no chain.
    static constexpr unsigned kNoIdentity = 5;
    static constexpr int kSlotCount = 6;
    static constexpr int kSlotWidth = 250;
    static constexpr int kEmptySlotWidth = 40;
    static constexpr int kRowSpacing = 5;
    static constexpr int kMarkerWidth = 3;
    static constexpr float kDraggedAlpha = 0.25f;

    // Loads "Effects/EffectChain.skin" and wires its controls.
    EffectChainPanel();
    ~EffectChainPanel() override;

    // Layer (0, engine, pad, layer), pad (1, engine, pad, -1), engine
    // (2, engine, -1, -1), aux bus (3, -4, bus, -1), master (4, -3, -1, -1).
    // Unchanged values only refresh the label.
    void SetIdentity(Defines::GUIEffectType kind, int engine, int pad, int layer);
    // The mixer's figure; the chain editor does not read it.
    void SetMinDimension(int dimension) { m_minDimension = dimension; }
    int GetMinDimension() const { return m_minDimension; }
    // Registers with the delegate's port (and leaves the previous one).
    void SetDelegate(IEditorDelegate* delegate) override;

    // Rebuilds the whole row and the chain controls; an empty chain gives
    // six disabled empty slots.
    void UpdateToShowCurrentChain(const VFoundation::VObjectRef<EffectChain>& chain);
    void HandleMessage(VMessaging::Message* message) override;
    bool ShouldUpdate(const VMessaging::Message* message) const;
    // Ends a drag: the move as an undo entry and a message, or a rebuild.
    virtual void HandleSlotChange();
    // The move again, from an entry that holds the move back.
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;

    void DoLoadPreset(const VFoundation::SString& path);
    // Through the save dialog (its answer arrives later).
    void DoSaveCurrentPreset();
    void DoClearChain();
    void DoLoadPreviousPreset();
    void DoLoadNextPreset();
    void DoShowPresetMenu();
    void UpdateNextPreviousButtons();

    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    void Draw(VCtrl::GraphicsContext& context) override;
    void AboutToBeDisconnectedFromRoot() override {}

    // The target gap while moving and the target slot at release, from a
    // point in the row's coordinates: the two rules differ for the child
    // next to the source. Child rectangles in row order.
    static int MoveTarget(int source, const VCtrl::TPoint<int>& point, int draggedX,
                          const std::vector<VCtrl::TRect<int>>& children);
    static int ReleaseTarget(int source, const VCtrl::TPoint<int>& point, int draggedX,
                             const std::vector<VCtrl::TRect<int>>& children);
    // "E 1\nP 2\nL 3" and the rest; empty for no identity.
    static VFoundation::SString IdentityText(unsigned kind, int engine, int pad, int layer);

    // --- state the mixer and tests read
    VCtrl::CtrlScrollContainer* GetScroller() const { return m_scroller; }
    VCtrl::CtrlAutoStackBox* GetRow() const { return m_row.get(); }
    const std::vector<VFoundation::VObjectRef<EffectPanel>>& GetSlotEditors() const { return m_slotEditors; }
    VCtrl::CtrlButton* GetPresetCombo() const { return m_presetCombo; }
    VCtrl::CtrlButton* GetPresetPrev() const { return m_presetPrev; }
    VCtrl::CtrlButton* GetPresetNext() const { return m_presetNext; }
    VCtrl::CtrlButton* GetActiveButton() const { return m_activeButton; }
    VCtrl::CtrlKnob* GetMixKnob() const { return m_mixKnob; }
    VCtrl::CtrlMultiLineLabel* GetIdentifierLabel() const { return m_identifierLabel; }
    EffectPanel* GetDraggedEditor() const { return m_draggedEditor.get(); }
    int GetDragTarget() const { return m_dragTarget; }
    int GetDragSource() const { return m_dragSource; }
    unsigned GetKind() const { return m_kind; }
    Defines::QuellixSources GetQuellixSource() const { return m_source; }
    VFoundation::VObjectRef<EffectChain> GetChain() const;
    // The rows built so far (for tests: every rebuild counts).
    int GetRebuildCount() const { return m_rebuilds; }

private:
    void LoadSkin();
    void Rebuild();
    void StartDrag(const VCtrl::CtrlEvent& event);
    // The pointer in the row's coordinates and the row's child rects.
    VCtrl::TPoint<int> ToRow(const VCtrl::TPoint<int>& point) const;
    std::vector<VCtrl::TRect<int>> ChildRects() const;
    void ScrollSlotIntoView(int slot);
    void SendChainActive();
    void SendChainMix();
    // The new chain to the owner after its snapshot; false without a message.
    bool PostChain(VFoundation::VObjectRef<EffectChain>& chain, const char* undoName, bool undoFirst);
    void Alert(const char* text);

    VCtrl::CtrlScrollContainer* m_scroller = nullptr;
    VFoundation::VObjectRef<VCtrl::CtrlAutoStackBox> m_row;
    std::vector<VFoundation::VObjectRef<EffectPanel>> m_slotEditors;
    VCtrl::CtrlButton* m_presetCombo = nullptr;
    VCtrl::CtrlButton* m_presetPrev = nullptr;
    VCtrl::CtrlButton* m_presetNext = nullptr;
    VCtrl::CtrlButton* m_activeButton = nullptr;
    VCtrl::CtrlKnob* m_mixKnob = nullptr;
    VCtrl::CtrlMultiLineLabel* m_identifierLabel = nullptr;
    VFoundation::VObjectRef<EffectPanel> m_draggedEditor;
    int m_dragTarget = -1;
    int m_dragSource = -1;
    unsigned m_kind = kNoIdentity;
    int m_layer = -1;
    int m_pad = -1;
    int m_engine = -1;
    int m_minDimension = 269;
    Defines::QuellixSources m_source = Defines::ActualParameter;
    PortRegistration m_registration;
    int m_rebuilds = 0;
};
