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
#include "IAllocationManager.h"
#include "IBrowserInterfaceDelegate.h"
#include "ITableSortDelegate.h"
#include "VFileInfo.h"
#include "VMouseCursor.h"
#include "VObjectArray.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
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

    // --- The row menu (BrowserFileListMenu.cpp): opened by a right press on
    // any cell, built anew each time from the list and the controller. The
    // actions below are also usable without it; each acts on the selected
    // rows in row order or on the folder shown, moves files to the Trash
    // rather than erasing them, and writes nothing into a pseudo path.
    void ShowRowMenu(const VCtrl::CtrlEvent& event);
    // Asks first, then trashes the slice-analysis files of the selection.
    void DoDeleteSliceAnalysis();
    // Asks first, then trashes every slice-analysis file of the folder shown.
    void DoDeleteAllSliceAnalysis();
    // Writes (create) or trashes the folder's no-slice marker, then refreshes.
    void DoChangeNoSliceFile(bool create);
    // More than kRevealWithoutAsking entries ask first.
    void DoRevealSelected();
    void DoAddSelectedToShortlist(const VFoundation::SString& name);
    void DoAddSelectedToFavourites();
    void DoAddCurrentToFavourites();
    void DoSaveSearch();
    // Up to kMaxRandomSounds sounds of the folder shown onto the current
    // engine's pads, picked at random without replacement.
    void DoLoadRandomSoundsToPads();
    // One entry of the folder as the pick sees it: a path and a kind.
    struct PickEntry
    {
        std::string path;
        bool isFolder = false;
    };
    // The folder's visible entries from the file manager's listing, full
    // paths, folders first and then by name, links not followed; false when
    // it is no folder.
    static bool ListForRandomPick(const VFoundation::SString& folder, std::vector<PickEntry>& entries);
    // The pick itself: (path, 0, k, 0) for the k-th audio file drawn from
    // the listing; other entries are drawn and skipped without using a pad.
    static std::vector<IAllocationManager::FileTarget> PickRandomSounds(const std::vector<PickEntry>& listing,
                                                                         std::mt19937& generator);
    bool IsSelectionExclusivelyFiles() const;
    bool IsSelectionExclusivelyFolders() const;

    static constexpr int kMaxRandomSounds = 64;
    static constexpr int kRevealWithoutAsking = 5;
    static constexpr const char kSelectAllItem[] = "Select all";
    static constexpr const char kDeleteSliceItem[] = "Delete slice information";
    static constexpr const char kDeleteAllSliceItem[] = "Delete all slice information in this folder";
    static constexpr const char kDisallowSlicingItem[] = "Disallow slicing of files in this folder";
    static constexpr const char kAllowSlicingItem[] = "Allow slicing of files in this folder";
    static constexpr const char kAddToNewShortlistItem[] = "Add to new shortlist";
    static constexpr const char kSaveSearchItem[] = "Save search results";
    static constexpr const char kAddCurrentToFavouritesItem[] = "Add current folder to favourites";
    static constexpr const char kRandomSoundsItem[] = "Load random sounds to pads";
    static constexpr const char kDeleteSliceQuestion[] =
        "Are you sure you want to remove the slice information for all the selected files? This action cannot be "
        "undone!\nDefault slice information in REX files is retained (the REX file is not changed) and any audio "
        "data will remain unchanged. Are you sure you wish to proceed?";
    static constexpr const char kDeleteAllSliceQuestion[] =
        "Are you sure you want to remove the slice information for all the files in this folder? This action cannot "
        "be undone!\nDefault slice information in REX files is retained (the REX file is not changed) and any audio "
        "data will remain unchanged. Are you sure you wish to proceed?";
    static constexpr const char kNoSliceFileAlert[] =
        "Could not create no slice file in this location. Do you have right permission for this location?";
    static constexpr const char kRevealManyQuestion[] =
        "It may take some time to open %d items in %s. Are you sure you want to continue?";

private:
    class RowMenuSession;
    void MakeTable();
    void RowRightMouseDown(const VCtrl::CtrlEvent& event, VCtrl::CtrlTableColumn* column);
    bool IsPseudoPathShown() const;
    void DisarmRowMenu();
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
    // The open row menu's restore, shared with its items; null when none is open.
    std::shared_ptr<RowMenuSession> m_menuSession;
};
