#pragma once
// The Mapping page: one table row per MIDI-controller and host binding, with
// its source, target, range in the target's own units, type and Focus, plus
// the lock, clear, select and send buttons, and the popup that binds a
// control without a knob of its own (transport, undo, browser) from a tree.
//
// The panel never touches the live map: it keeps copies (sharing their
// prototypes with the stored bindings), edits a copy and posts a further copy;
// the audio side applies it. Editor thread.

#include "Binding.h"
#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "CtrlTreeView.h"
#include "EditorDelegateUser.h"
#include "IEditorDelegate.h"
#include "ICtrlListener.h"
#include "ITableSortDelegate.h"
#include "Message.h"
#include "TreeNode.h"

#include <array>
#include <memory>
#include <vector>

namespace VCtrl {
class CtrlAnchorPanel;
class CtrlButton;
class CtrlTableColumn;
class CtrlTableView;
class CtrlValueStepper;
class VFont;
} // namespace VCtrl

class MIDIMapPanel : public VCtrl::CtrlPanel,
                     public EditorDelegateUser,
                     public VMessaging::IMessageHandler,
                     public VCtrl::ICtrlListener,
                     public VCtrl::CAutoTimerCallback,
                     public VCtrl::ITableSortDelegate,
                     public VCtrl::ICtrlTreeViewDelegate<Binding>
{
public:
    V_DECLARE_CLASS(MIDIMapPanel)

    using BindingRef = VFoundation::VObjectRef<Binding>;
    using Node = VFoundation::TreeNode<Binding>;
    using ColumnRef = VFoundation::VObjectRef<VCtrl::CtrlTableColumn>;

    static constexpr const char kSkinFolder[] = "Automation";
    static constexpr const char kSkinName[] = "AutoMapPanel.skin";
    static constexpr const char kPopupSkinName[] = "AddAnchor.skin";
    static constexpr const char kIconFontName[] = "Vendrasil-Torva2-Icons";
    static constexpr int kIconFontSize = 16;
    // The remove mark of the icon font.
    static constexpr const char kClearGlyph[] = "\xEE\xA4\xA2";
    static constexpr const char kTicked[] = "\xE2\x98\x91";
    static constexpr const char kUnticked[] = "\xE2\x98\x90";
    static constexpr int kRowHeight = 20;
    // Free width from which Locale, Path and Name share it.
    static constexpr int kFitThreshold = 270;
    static constexpr const char kClearQuestion[] = "Are you sure you want to remove all bindings? This cannot be undone!";

    // The columns in declaration order; on screen they stand in another
    // order (kScreenOrder).
    enum Column : int
    {
        kClearColumn = 0,
        kLocaleColumn,
        kFocusColumn,
        kMinColumn,
        kMaxColumn,
        kTypeColumn,
        kPathColumn,
        kNameColumn,
        kNumberOfColumns
    };
    static constexpr std::array<Column, kNumberOfColumns> kScreenOrder = {
        kClearColumn, kLocaleColumn, kPathColumn, kNameColumn, kMinColumn, kMaxColumn, kTypeColumn, kFocusColumn};

    struct Range
    {
        float minimum;
        float maximum;
        float step;
    };

    MIDIMapPanel();
    ~MIDIMapPanel() override;

    void LoadSkin();
    // Registers with the port, takes fresh copies, builds the table and
    // shows the send options.
    void SetDelegate(IEditorDelegate* delegate) override;
    // Every row again from the copies.
    void UpdateTable();
    void HandleMessage(VMessaging::Message* message) override;
    // The header buttons' value changes and every cell's right press.
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    // Selects the row of the controller or host parameter that moved last.
    void ATC_Tick() override;
    // Also switches the root's learn mode to the same state.
    void SetUserEnableState(bool enabled) override;

    SortDirection GetDefaultSortDirection(ColumnRef column) const override;
    // The rows keep the order of the copies.
    void SortByColumnAndMode(SortDirection, ColumnRef) override {}

    // --- Min and Max in the target's units.
    void UpdateStepper(VCtrl::CtrlValueStepper* stepper, bool isMax, const Binding& binding) const;
    static Range GetBindingMinMax(const Binding& binding);
    static float GetBindingValue(const Binding& binding, float v);
    static float GetValue01ForStepperChange(const Binding& binding, float x);
    // The 14 sequencer messages that always act on the current target.
    static bool IsFocusForced(uint32_t messageType);

    // --- The bindable-control tree and its popup.
    void AllocateControlTree();
    bool DoesNodeHaveChildren(Node* node) const override;
    void NodeIsAboutToExpand(Node*) override {}
    VFoundation::VObjectRef<VCtrl::CtrlCell> GetCellForNodeAndColumn(Node* node, ColumnRef column) override;
    void NodeDidExpand(Node*) override {}
    void NodeIsAboutToContract(Node*) override {}
    void NodeDidContract(Node*) override {}
    // The handler "AddButton" carries.
    void OpenBindingPopup();
    void ShowMIDIBindMenu(const VCtrl::CtrlEvent& event);
    void ShowHostBindMenu(const VCtrl::CtrlEvent& event);
    void BindSelectedToMIDICC(int channel, int controller);
    void BindSelectedToHost(int parameter);

    // --- For the tests and the editor.
    const std::vector<BindingRef>& GetBindingCopies() const { return m_bindings; }
    VCtrl::CtrlTableView* GetTableView() const { return m_tableView.get(); }
    const ColumnRef& GetColumn(Column column) const { return m_columns[column]; }
    VCtrl::CtrlButton* GetButton(const char* name) const;
    Node* GetTreeRoot() const { return m_treeRoot.get(); }
    VCtrl::CtrlCell* GetSelectedTreeCell() const { return m_selectedTreeCell.get(); }
    VCtrl::CtrlAnchorPanel* GetPopup() const { return m_popup.get(); }
    VCtrl::CtrlTreeView<Binding>* GetPopupTree() const { return m_popupTree.get(); }

private:
    void PostRowEdit(uint32_t type, unsigned row);
    void ShowRowMenu(unsigned row, const VCtrl::CtrlEvent& event);
    void SelectRow(unsigned row);
    void RefreshBindings();
    void ReadSendOptions();
    void MakeColumns();
    void FitColumns();
    bool ModalControlInTable() const;
    void AddRow(unsigned row, const Binding& binding, const VFoundation::VObjectRef<VCtrl::CtrlStyle>& textStyle,
                const VFoundation::VObjectRef<VCtrl::VFont>& large);
    VFoundation::VObjectRef<VCtrl::CtrlCell> AddHostCell(Column column, unsigned row);
    void ListenForRowMenu(VCtrl::Ctrl* control, unsigned row);
    IEditorDelegate::Port* GetPort() const;

    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_tableView;
    std::array<ColumnRef, kNumberOfColumns> m_columns;
    std::vector<BindingRef> m_bindings;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_lock;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_clear;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_add;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_sendNotes;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_sendCC;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_select;
    VFoundation::VObjectRef<VCtrl::VFont> m_iconFont;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_iconStyle;
    std::shared_ptr<Node> m_treeRoot;
    VFoundation::VObjectRef<VCtrl::CtrlCell> m_selectedTreeCell;
    // The last popup and its tree; each opening makes new ones.
    VFoundation::VObjectRef<VCtrl::CtrlAnchorPanel> m_popup;
    VFoundation::VObjectRef<VCtrl::CtrlTreeView<Binding>> m_popupTree;
    IEditorDelegate::Port* m_registeredWith = nullptr;
};
