#pragma once
// The table in the middle of the browser page: what the browser controller
// currently shows (a folder, search results or a shortlist) in up to three
// sortable columns. Clicks, double-clicks and the pane's keys become calls on
// the controller; the list marks the loading and the previewing row and is
// the source of drags onto engines, pads, pattern slots and layers. It never
// reads folders itself. Editor thread only.

#include "BrowserFileListItem.h"
#include "CDragMapper.h"
#include "CtrlPanel.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "IBrowserInterfaceDelegate.h"
#include "ITableSortDelegate.h"
#include "VFileInfo.h"
#include "VMouseCursor.h"
#include "VObjectArray.h"

#include <cstdint>
#include <vector>

class BrowserHeader;
class IBrowserDelegate;

class BrowserFileList : public VCtrl::CtrlPanel,
                        public VCtrl::ICtrlDragSource,
                        public IBrowserInterfaceDelegate,
                        public VCtrl::IFileImportMapper,
                        public VCtrl::ITableSortDelegate
{
public:
    V_DECLARE_CLASS(BrowserFileList)
    using Entries = VFoundation::VObjectArrayTmpl<VFoundation::VFileInfo>;
    using ColumnRef = VFoundation::VObjectRef<VCtrl::CtrlTableColumn>;

    // A drag starts once the pointer is further than this from the press, in x or in y.
    static constexpr int kDefaultMinDragDistance = 5;
    static constexpr int kRowHeight = 25;
    static constexpr int kHeaderHeight = 20;
    static constexpr int kScrollBarThickness = 10;
    static constexpr int kNameStartWidth = 200;
    static constexpr int kNameMinimumWidth = 100;
    static constexpr int kFixedColumnWidth = 50;
    enum ColumnIndex : int
    {
        kNameColumn = 0,
        kTypeColumn = 1,
        kSizeColumn = 2,
    };

    explicit BrowserFileList(VFoundation::VClass* cls = nullptr);
    ~BrowserFileList() override;

    // Not owned; without one the list shows nothing and does nothing.
    void SetBrowserDelegate(IBrowserDelegate* delegate) { m_browserDelegate = delegate; }
    IBrowserDelegate* GetBrowserDelegate() const { return m_browserDelegate; }
    void SetHeader(BrowserHeader* header) { m_header = header; }

    // Replaces every column and row with the entries the controller supports.
    void DisplayFileInfo(const Entries& entries);
    // Fed from e_notifyFileLoadProgress; 1.5 means the load has ended.
    void UpdateFileLoadProgress(const VFoundation::SString& path, float progress);
    void PreviewStarted(const VFoundation::SString& path);
    void PreviewStopped();
    // A single selected file that is no whole-state or older preset goes to HandleFileClick.
    void NotifyDelegateOfSelection(bool alternate);

    // Whether a sorts before b: a strict weak order (folders first in both
    // directions), so that sorting any folder is defined.
    static bool CompareEntries(const VFoundation::VFileInfo* a, const VFoundation::VFileInfo* b, int column,
                               int direction, IBrowserDelegate* delegate);

    // ITableSortDelegate
    SortDirection GetDefaultSortDirection(ColumnRef column) const override;
    void SortByColumnAndMode(SortDirection direction, ColumnRef column) override;

    // IBrowserInterfaceDelegate
    void SelectNextFile() override;
    void SelectPreviousFile() override;
    void EnterSelectedFileFolder() override;

    // IFileImportMapper: a file from the host's file browser arrives as its path.
    VFoundation::VObjectRef<VFoundation::VObject> CreateObjectFromFile(VCtrl::Ctrl* control,
                                                                      const VFoundation::VString& path) override;

    // ICtrlDragSource
    void DragEnded(const VFoundation::VObject* object) override;
    void DragAborted(const VFoundation::VObject* object) override;
    VCtrl::Ctrl* GetCtrl() const override { return const_cast<BrowserFileList*>(this); }
    // The control's own form answers as the drag source's does.
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override
    {
        return static_cast<const BrowserFileList*>(this)->GetDragCursor(source, object);
    }
    VCtrl::VMouseCursor* GetDragCursor(const VCtrl::ICtrlDragSource* source,
                                       const VFoundation::VObject* object) const override;

    // The list as a drop target of files and folders dragged in.
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                   int modifiers) override;
    bool DragMove(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                  int modifiers) override;
    bool DragExit(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool OnDroppedObject(const VCtrl::TPoint<int>& point, int modifiers, VFoundation::VObject* object,
                         VCtrl::ICtrlDragSource* source) override;

    // The entries of the selected rows, in row order.
    VFoundation::VObjectRef<Entries> GetDragItems() const;
    // The same, for the pane and the header.
    VFoundation::VObjectRef<Entries> GetSelectedItems() const { return GetDragItems(); }

    // For the pane, the page and tests.
    VCtrl::CtrlTableView* GetTableView() const { return m_table.get(); }
    const ColumnRef& GetNameColumn() const { return m_nameColumn; }
    const ColumnRef& GetTypeColumn() const { return m_typeColumn; }
    const ColumnRef& GetSizeColumn() const { return m_sizeColumn; }
    const ColumnRef& GetSortColumn() const { return m_sortColumn; }
    int GetSortDirection() const { return m_sortDirection; }
    unsigned GetNumberOfRows() const;
    BrowserFileListItem* GetItemAt(unsigned row) const;
    BrowserFileListItem* GetLoadingRow() const { return m_loadingRow.get(); }
    BrowserFileListItem* GetPreviewingRow() const { return m_previewingRow.get(); }
    bool IsColumnShown(ColumnIndex column) const { return m_columnShown[column]; }
    bool IsDragging() const { return m_dragging; }
    // The picture the last drag's cursor was made from, and its hot spot.
    const VFoundation::VObjectRef<VCtrl::VImage>& GetDragCursorImage() const { return m_dragCursorImage; }
    VCtrl::TPoint<int> GetDragCursorHotSpot() const { return m_dragCursorHotSpot; }
    // The selected Name cells at the cursor opacity with the arrow at the hot
    // spot: `under` is the cell the pointer is in, `point` the pointer in it.
    // Empty without selected rows. The drag's cursor is made at scale 1.
    VFoundation::VObjectRef<VCtrl::VImage> MakeDragCursorImage(const VCtrl::Ctrl* under, const VCtrl::TPoint<int>& point,
                                                               float scale, VCtrl::TPoint<int>* hotSpot) const;
    // Header menu actions: a column shown or hidden (the list is rebuilt
    // through the controller), and the sort column and direction.
    void ToggleColumn(ColumnIndex column);
    void SortBy(ColumnIndex column, int direction);
    // The header's menu ("View", "Sort by", "Columns") at the point, in the root's option menu.
    void ShowHeaderMenu(const VCtrl::TPoint<int>& point, VCtrl::Ctrl* sender);
    // The Size column's text: "--" for a folder.
    static VFoundation::SString SizeText(const VFoundation::VFileInfo& entry);

private:
    void MakeTable();
    void RegisterWithDragMapper(bool on);
    void FitNameColumn();
    // The five row handlers of every cell; each passes the event to the cell's column.
    void InstallRowHandlers(VCtrl::CtrlCell* cell, VCtrl::CtrlTableColumn* column);
    void RowMouseDown(const VCtrl::CtrlEvent& event, VCtrl::CtrlTableColumn* column);
    void RowMouseUp(const VCtrl::CtrlEvent& event, VCtrl::CtrlTableColumn* column);
    void RowMouseMove(const VCtrl::CtrlEvent& event, VCtrl::CtrlTableColumn* column);
    void RowDoubleClick(const VCtrl::CtrlEvent& event, VCtrl::CtrlTableColumn* column);
    void StartDrag(const VCtrl::CtrlEvent& event);
    int FirstSelectedRow() const;
    void SelectRowAndShow(unsigned row);
    bool IsAutoAllocateOn() const;
    int ColumnIndexOf(const ColumnRef& column) const;

    IBrowserDelegate* m_browserDelegate = nullptr; // not owned
    BrowserHeader* m_header = nullptr;             // not owned
    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_table;
    ColumnRef m_nameColumn;
    ColumnRef m_sizeColumn;
    ColumnRef m_typeColumn;
    ColumnRef m_sortColumn;
    int m_sortDirection = kSortDown;
    Entries m_entries;
    int32_t m_mouseDownX = 0;
    int32_t m_mouseDownY = 0;
    bool m_mouseDown = false;
    bool m_dragging = false;
    bool m_columnShown[3] = {true, false, false};
    VFoundation::VObjectRef<BrowserFileListItem> m_loadingRow;
    VFoundation::VObjectRef<BrowserFileListItem> m_previewingRow;
    VFoundation::VObjectRef<VCtrl::VMouseCursor> m_dragCursor;
    VFoundation::VObjectRef<VCtrl::VImage> m_dragCursorImage;
    VCtrl::TPoint<int> m_dragCursorHotSpot;
    BrowserFileListCache m_cache;
    VCtrl::CtrlRoot* m_mappedRoot = nullptr; // not retained: the list leaves it before it goes
    std::vector<VFoundation::VString> m_mappedExtensions;
};
