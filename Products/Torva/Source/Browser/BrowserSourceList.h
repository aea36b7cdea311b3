#pragma once
// The tree at the side of the browser page: six fixed categories (content
// packs, places, drives, favourites, saved searches, shortlists) with the
// controller's entries under each. A click shows an entry in the file list,
// a right click opens its menu (remove, reveal, rename, colour label,
// exports, refresh), entries are renamed in place, and folders and files
// dropped on a category become favourites, content or a new shortlist.
// Every change the controller reports, and every change of the mounted
// volumes, rebuilds the whole tree. Which categories are open is kept in the
// settings. Editor thread.

#include "BrowserObject.h"
#include "CDragMapper.h"
#include "CtrlPanel.h"
#include "CtrlTreeView.h"
#include "Defines.h"
#include "IBrowserChangeDelegate.h"
#include "ICtrlListener.h"
#include "TreeNode.h"
#include "VDiskInfo.h"

#include <array>
#include <memory>

class BrowserSourceListCell;
class IBrowserDelegate;

class BrowserSourceList : public VCtrl::CtrlPanel,
                          public VCtrl::IFileImportMapper,
                          public VCtrl::ICtrlListener,
                          public VCtrl::ICtrlTreeViewDelegate<BrowserObject>,
                          public IBrowserChangeDelegate,
                          public VFoundation::VDiskInfoDelegate
{
public:
    V_DECLARE_CLASS(BrowserSourceList)
    using Node = VFoundation::TreeNode<BrowserObject>;
    using Tree = VCtrl::CtrlTreeView<BrowserObject>;
    using ColumnRef = VFoundation::VObjectRef<VCtrl::CtrlTableColumn>;

    static constexpr int kNumberOfCategories = Defines::kNumberOfBrowserSourceListCategories;
    static constexpr int kRowHeight = 25;
    static constexpr int kColumnWidth = 250;
    static constexpr const char kErrorCategory[] = "ERROR";
    static constexpr const char kExpandedKey[] = "SourceList%sExpanded";
    static constexpr const char kUnavailableAlert[] =
        "%s is no longer available. Either the folder was removed or deleted";
    static constexpr const char kNoParentAlert[] = "Couldnt find the node parent!!";
    static constexpr const char kRemoveQuestion[] =
        "Are you sure you want to remove \"%s\". This action cannot be undone...";

    explicit BrowserSourceList(VFoundation::VClass* cls = nullptr);
    // Writes the six expanded flags.
    ~BrowserSourceList() override;

    // Registers as its change delegate and fills the tree.
    void SetDelegate(IBrowserDelegate* delegate);
    void UpdateTreeToMatchDelegate();

    // Tree delegate.
    bool DoesNodeHaveChildren(Node* node) const override;
    void NodeIsAboutToExpand(Node* node) override;
    VFoundation::VObjectRef<VCtrl::CtrlCell> GetCellForNodeAndColumn(Node* node, ColumnRef column) override;
    void NodeDidExpand(Node* node) override;
    void NodeIsAboutToContract(Node*) override {}
    void NodeDidContract(Node* node) override;

    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    void HandleObjectSelection(VCtrl::Ctrl* cell);
    void LaunchItemMenu(const VCtrl::TPoint<int>& point, VCtrl::Ctrl* cell);
    void BeginNameEdit(const VFoundation::SString& category, const VFoundation::SString& name);
    void BeginNameEdit(VFoundation::VObjectRef<BrowserSourceListCell>& cell);
    void EndNameEdit(const VFoundation::SString& text);
    void RemoveNode(const BrowserObject* object);
    void RefreshSearch(const BrowserObject* object);
    VFoundation::SString GetSourceListCategoryStringForCell(const BrowserSourceListCell* cell) const;

    // Change notices: the category lists rebuild the tree.
    void BrowserPathDidChange() override {}
    void CurrentShortlistDidChange() override {}
    void ContentPacksDidChange() override { UpdateTreeToMatchDelegate(); }
    void FavouritesDidChange() override { UpdateTreeToMatchDelegate(); }
    void SearchesDidChange() override { UpdateTreeToMatchDelegate(); }
    void ShortlistsDidChange() override { UpdateTreeToMatchDelegate(); }
    void SearchFilterDidChange() override {}
    void VolumesChanged() override { UpdateTreeToMatchDelegate(); }

    void Draw(VCtrl::GraphicsContext& context) override;
    void ConnectedToRoot() override;

    // Drops (folders and files from outside, browser items from the file list).
    VFoundation::VObjectRef<VFoundation::VObject> CreateObjectFromFile(VCtrl::Ctrl* control,
                                                                      const VFoundation::VString& path) override;
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                   int modifiers) override;
    bool DragMove(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                  int modifiers) override;
    bool DragExit(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool OnDroppedObject(const VCtrl::TPoint<int>& point, int modifiers, VFoundation::VObject* object,
                         VCtrl::ICtrlDragSource* source) override;
    bool CanTopLevelParentNodeAcceptDropOfObject(const VFoundation::SString& category,
                                                 const VFoundation::VObject* object) const;
    bool UpdateDragNodeAndCursor(const VFoundation::VObject* object, const VCtrl::TPoint<int>& point);

    // For the page and tests.
    static const char* CategoryName(int index);
    static int CategoryIndex(const VFoundation::SString& name);
    bool IsExpanded(int category) const { return category >= 0 && category < kNumberOfCategories && m_expanded[category]; }
    Tree* GetTree() const { return m_tree.get(); }
    Node* GetRootNode() const { return m_root.get(); }
    const VFoundation::SString& GetDropHighlight() const { return m_dropHighlight; }
    bool IsDropAccepted() const { return m_dropAccepted; }
    BrowserSourceListCell* GetNameEditCell() const { return m_nameEditCell.get(); }
    // The first cell of the column whose text is the text, or null.
    VCtrl::CtrlCell* FindCellWithText(const VFoundation::SString& text) const;
    // The header row of the category (an item may bear the same name), or null.
    VCtrl::CtrlCell* FindHeaderCell(const VFoundation::SString& category) const;
    // The cell of the column under the point (list coordinates), or null.
    VCtrl::CtrlCell* CellAtPoint(const VCtrl::TPoint<int>& point) const;

private:
    // The feedback for a drag at the point, and the cursor when it changed.
    void FollowDrag(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point);
    void ClearRowHighlight();
    void HighlightRowOf(VCtrl::Ctrl* cell);
    VCtrl::CtrlTableColumn* GetColumn() const;
    int GetScrollPosition() const;
    void SetScrollPosition(int y);
    // The category a drop over the point goes to; empty with no cell there.
    VFoundation::SString DropCategoryAt(const VCtrl::TPoint<int>& point, bool& found) const;

    VFoundation::VObjectRef<Tree> m_tree;
    std::shared_ptr<Node> m_root;
    IBrowserDelegate* m_delegate = nullptr; // not owned
    std::array<bool, kNumberOfCategories> m_expanded{};
    VFoundation::VObjectRef<BrowserSourceListCell> m_nameEditCell;
    VFoundation::SString m_dropHighlight;
    bool m_dropAccepted = true;
    VCtrl::CtrlRoot* m_mappedRoot = nullptr;
    // Set while the tree is rebuilt: the expansions it makes are not the user's.
    bool m_rebuilding = false;
};
