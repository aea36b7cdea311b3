/*
 * Shows a folder's entries as table rows and turns clicks, keys and drags on them into calls to
 * the browser delegate. DisplayFileInfo rebuilds the columns and rows from m_entries and then
 * sorts. Sorting moves entries between the existing rows, so a row's ID stays its position while
 * its entry changes. Row events reach the list first, which passes them to the column and then
 * reads the selection back from the table. Load and preview marks find their row by path. A drag
 * out carries a BrowserDragList whose drop values DragEnded carries out; a file or folder dropped
 * in changes the folder shown.
 */
#include "BrowserFileList.h"

#include "BrowserDragList.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "CtrlTableHeader.h"
#include "Defines.h"
#include "FileTypes.h"
#include "GraphicsContext.h"
#include "IBrowserDelegate.h"
#include "MessageType.h"
#include "Options.h"
#include "VDiskInfo.h"
#include "VFileManager.h"
#include "VMouse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(BrowserFileList, VCtrl::CtrlPanel)

namespace {

constexpr const char kShowTypeKey[] = "FileHeaderShowStateType";
constexpr const char kShowSizeKey[] = "FileHeaderShowStateSize";
// The progress value that ends a load. UpdateFileLoadProgress still passes it to the row and then
// lets go of that row.
constexpr float kEndOfLoad = 1.5f;

bool IsEndOfLoad(float progress)
{
    // A progress of 1.0 still counts as loading, since it is 0.5 away. Floats near 1.5 lie about
    // 0.00000012 apart, so the tolerance admits roughly eight steps either way.
    return std::fabs(progress - kEndOfLoad) <= 0.000001f;
}

// Whole-state presets and the older product's presets are never previewed
// or loaded by a single click.
bool IsPresetFile(const VFileInfo& entry)
{
    return entry.filename.HasPathExtension("torva", true) || entry.filename.HasPathExtension("VXO", true);
}

bool IsFolder(const VFileInfo& entry)
{
    return FileTypes::CanFileIdentifiedBeTreatedAsFolder(entry);
}

// The folder part: everything before the last '/'.
std::string FolderPart(const std::string& path)
{
    // A file in the root and a bare name both give an empty folder part: "/b.wav" has its slash at
    // 0, and substr(0, 0) is empty.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsInside(const VCtrl::Ctrl* control, const VCtrl::Ctrl* ancestor)
{
    // The control itself counts as inside. A null control answers false, because the loop never
    // starts.
    for (; control; control = control->GetParent())
        if (control == ancestor) return true;
    return false;
}

// What the Name order compares, made once per entry and sort.
struct NameKey
{
    // Not owned: whoever makes the key must keep the entry alive for as long as the key is
    // compared.
    const VFileInfo* entry = nullptr;
    std::string path;
    std::string folder;
    SString stem; // the name without extension, lower-cased
    std::string extension;
};

NameKey MakeNameKey(const VFileInfo* entry)
{
    NameKey key;
    key.entry = entry;
    // Only the entry pointer is set for such a key. LessByName settles it through
    // DecidedBeforeDirection and never gets to the empty texts.
    if (!entry || entry->filename.IsEmpty()) return key;
    key.path = entry->filename.StdString();
    key.folder = FolderPart(key.path);
    // Only the stem is lower-cased, once here, so the comparisons needn't do it: "Kick 02.wav" and
    // "KICK 10.wav" are compared as "kick 02" and "kick 10".
    key.stem = entry->filename.GetLastPathComponent().CopyWithPathExtensionDeleted().CopyWithLowerCase();
    key.extension = entry->filename.GetPathExtension().StdString();
    return key;
}

// Missing and empty entries go last in a fixed order, whatever the
// direction; folders come first in both. Answers whether that decides, and
// how.
bool DecidedBeforeDirection(const VFileInfo* a, const VFileInfo* b, bool& less)
{
    const bool aValid = a && !a->filename.IsEmpty();
    const bool bValid = b && !b->filename.IsEmpty();
    if (!aValid || !bValid)
    {
        // Two missing entries give false both ways and so count as equal. Answering true for both
        // would break the strict order that std::stable_sort requires.
        less = aValid && !bValid;
        return true;
    }
    // This reads the entry's own flag, while IsFolder asks FileTypes, so the grouping in the sort
    // and the handling of a double click rest on different tests.
    if (a->isDirectory != b->isDirectory)
    {
        less = a->isDirectory;
        return true;
    }
    return false;
}

// Folder part by bytes, then the bare name in natural order ignoring case,
// then the extension by bytes, then the whole path. Each key is a total
// order, so the chain is one.
bool LessByName(const NameKey* a, const NameKey* b, int direction)
{
    bool less = false;
    if (DecidedBeforeDirection(a->entry, b->entry, less)) return less;
    // Swapping the operands reverses the rest of the chain, the final path comparison included,
    // and keeps it strict. Negating the result instead would make two equal keys each less than
    // the other. The swap must follow the test above, or folders would go last when sorting up.
    if (direction == VCtrl::ITableSortDelegate::kSortUp) std::swap(a, b);
    if (a->folder != b->folder) return a->folder < b->folder;
    // The function only tells whether one name is less, so it is asked both ways; the extension
    // decides when neither is. Natural order puts "kick 2" before "kick 10", where a comparison by
    // bytes would put "kick 10" first.
    if (SString::naturalStringCompareFn(a->stem, b->stem, false)) return true;
    if (SString::naturalStringCompareFn(b->stem, a->stem, false)) return false;
    if (a->extension != b->extension) return a->extension < b->extension;
    return a->path < b->path;
}

} // namespace

BrowserFileList::BrowserFileList(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    // Both flags are written back under the same keys, by ToggleColumn at each change and by the
    // destructor.
    m_columnShown[kTypeColumn] = Options::ReadBoolean(SString(kShowTypeKey), false);
    m_columnShown[kSizeColumn] = Options::ReadBoolean(SString(kShowSizeKey), false);
    // The room below the last row and beside the bars shows this panel: the
    // list's own colour, not the application's white.
    if (VObjectRef<VCtrl::CtrlStyle> listStyle = VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserListViewStyle")))
        SetStyle(listStyle);
    SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    SetStyleAttribute(VCtrl::CtrlStyle::optDrawShadow, false);
    MakeTable();
}

BrowserFileList::~BrowserFileList()
{
    DisarmRowMenu();
    Options::WriteBoolean(SString(kShowTypeKey), m_columnShown[kTypeColumn]);
    Options::WriteBoolean(SString(kShowSizeKey), m_columnShown[kSizeColumn]);
    // The table's resize listener captures this, and a reference held elsewhere could keep the
    // table alive after the list has gone.
    if (m_table) m_table->RemoveAllListeners();
}

void BrowserFileList::MakeTable()
{
    m_table = VCtrl::CtrlTableView::NewTyped();
    m_table->SetName(SString("BrowserTableview"));
    // The rows' own style carries the selection colours; the list's look otherwise.
    VObjectRef<VCtrl::CtrlStyle> panelStyle = VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserListViewRowsStyle"));
    if (!panelStyle) panelStyle = VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserListViewStyle"));
    VObjectRef<VCtrl::CtrlStyle> headerStyle =
        VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserListViewHeaderStyle"));
    m_table->Initialize(nullptr, nullptr);
    if (panelStyle) m_table->GetTableViewPanel()->SetStyle(panelStyle);
    if (headerStyle) m_table->GetTableHeader()->SetStyle(headerStyle);
    m_table->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    m_table->SetAllowsMultiRowSelection(true);
    m_table->SetAllowsRowSelection(true);
    m_table->SetAllowsColumnSelection(false);
    m_table->SetAllowsMultiColumnSelection(false);
    m_table->SetHeaderHeight(kHeaderHeight);
    m_table->SetShouldOverlayScrollBars(false);
    // The table knows rows and columns but not the files behind them, so the list does the
    // ordering itself.
    m_table->SetSortDelegate(this);
    m_table->SetRect(0, 0, 10, 10);
    AddChild(m_table.get());
    m_table->SetBoundsResizeMode(3);
    // The Name column takes the width the other columns leave, so it has to be worked out again
    // whenever the table's rect changes.
    m_table->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) { FitNameColumn(); });
    if (VCtrl::CtrlTableHeader* header = m_table->GetTableHeader())
        header->SetListener(CtrlEvent::eMouseRButtonDown,
                            [this](const CtrlEvent& event) { ShowHeaderMenu(event.GetPoint(), event.GetSender()); });
}

// Builds the menu anew for each right click, so the check marks show the state of that moment. The
// item callbacks run later, which is why they go back to the members rather than to the values
// used for the check marks.
void BrowserFileList::ShowHeaderMenu(const VCtrl::TPoint<int>& point, VCtrl::Ctrl* sender)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root) return;
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, {});
    if (!menu) return;
    auto view = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
    auto sortBy = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
    auto columns = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
    bool flags[IBrowserDelegate::kNumberOfViewTypes] = {};
    if (m_browserDelegate) m_browserDelegate->GetDisplayFilteringOptions(flags);
    // Without a delegate the loop adds nothing, since there is nobody to name the view types or to
    // take the change.
    for (int i = 0; i < IBrowserDelegate::kNumberOfViewTypes && m_browserDelegate; ++i)
        view->AddCheckItem(flags[i],
                           m_browserDelegate->DisplayTypeToString(static_cast<IBrowserDelegate::EBrowserViewTypes>(i)),
                           [this, i](const CtrlEvent&) {
                               if (!m_browserDelegate) return;
                               // Read again: the menu may have stayed open across a change.
                               bool now[IBrowserDelegate::kNumberOfViewTypes] = {};
                               m_browserDelegate->GetDisplayFilteringOptions(now);
                               // Only the chosen type is flipped. The others go back to the
                               // delegate as they were just read, because
                               // SetDisplayFilteringOptions takes the whole array.
                               now[i] = !now[i];
                               m_browserDelegate->SetDisplayFilteringOptions(now);
                           },
                           true);
    view->AddDivider();
    view->AddItem(SString("View all"),
                  [this](const CtrlEvent&) {
                      if (!m_browserDelegate) return;
                      bool all[IBrowserDelegate::kNumberOfViewTypes];
                      std::fill(std::begin(all), std::end(all), true);
                      m_browserDelegate->SetDisplayFilteringOptions(all);
                  },
                  true, nullptr);
    // The null test is needed: a column that isn't shown is null, and so is m_sortColumn before
    // the first DisplayFileInfo. A bare comparison of the two would then put a check mark on
    // columns that don't exist.
    const bool byName = m_sortColumn && m_sortColumn == m_nameColumn;
    const bool byType = m_sortColumn && m_sortColumn == m_typeColumn;
    const bool bySize = m_sortColumn && m_sortColumn == m_sizeColumn;
    // These three items change the column and keep the direction, which is read when the item is
    // chosen. The two below the divider do the reverse.
    sortBy->AddCheckItem(byName, SString("Sort by Name"),
                         [this](const CtrlEvent&) { SortBy(kNameColumn, m_sortDirection); }, true);
    sortBy->AddCheckItem(byType, SString("Sort by Type"),
                         [this](const CtrlEvent&) { SortBy(kTypeColumn, m_sortDirection); },
                         m_columnShown[kTypeColumn]);
    sortBy->AddCheckItem(bySize, SString("Sort by Size"),
                         [this](const CtrlEvent&) { SortBy(kSizeColumn, m_sortDirection); },
                         m_columnShown[kSizeColumn]);
    sortBy->AddDivider();
    // Labelled by what each direction does: 2 runs A to Z and small to large.
    sortBy->AddCheckItem(m_sortDirection == kSortDown, SString("Sort ascending"),
                         [this](const CtrlEvent&) { SortBy(static_cast<ColumnIndex>(ColumnIndexOf(m_sortColumn)), kSortDown); },
                         true);
    sortBy->AddCheckItem(m_sortDirection == kSortUp, SString("Sort descending"),
                         [this](const CtrlEvent&) { SortBy(static_cast<ColumnIndex>(ColumnIndexOf(m_sortColumn)), kSortUp); },
                         true);
    columns->AddCheckItem(m_columnShown[kTypeColumn], SString("Type"),
                          [this](const CtrlEvent&) { ToggleColumn(kTypeColumn); }, true);
    columns->AddCheckItem(m_columnShown[kSizeColumn], SString("Size"),
                          [this](const CtrlEvent&) { ToggleColumn(kSizeColumn); }, true);
    menu->AddSubMenu(SString("View"), view, true, nullptr);
    menu->AddSubMenu(SString("Sort by"), sortBy, true, nullptr);
    menu->AddSubMenu(SString("Columns"), columns, true, nullptr);
    menu->Appear(point, sender, 0);
}

void BrowserFileList::FitNameColumn()
{
    if (!m_nameColumn || !m_table) return;
    // Hidden columns take nothing off. In a table 400 wide with only a Type column of 80 beside
    // the names, 320 is left before the scroll bar's room is subtracted.
    int width = m_table->Width();
    if (m_columnShown[kTypeColumn] && m_typeColumn) width -= m_typeColumn->Width();
    if (m_columnShown[kSizeColumn] && m_sizeColumn) width -= m_sizeColumn->Width();
    VCtrl::CtrlTableHeader* header = m_table->GetTableHeader();
    if (!header) return;
    // The thickness of the scroll bar comes off after the lower limit is applied, so in a narrow
    // table the cell ends up kScrollBarThickness below kNameStartWidth.
    if (auto cell = header->GetCellWithColumn(m_nameColumn))
        cell->SetRect(cell->X(), cell->Y(), std::max(width, kNameStartWidth) - kScrollBarThickness, cell->Height());
}

SString BrowserFileList::SizeText(const VFileInfo& entry)
{
    if (entry.isDirectory) return SString("--");
    return VFoundation::VDiskInfo::DiskSizeToString(static_cast<unsigned long>(entry.lengthInBytes));
}

// Rebuilds the whole table. Whatever points at an old row or column is dropped first, then each
// shown column gets one cell per supported entry, in the same order, and the sort at the end
// spreads the entries over the rows. It must run again after a change of the shown columns, since
// columns are made nowhere else.
void BrowserFileList::DisplayFileInfo(const Entries& entries)
{
    // New rows: an open row menu's clicked row means nothing any more.
    DisarmRowMenu();
    // The caller may pass m_entries itself to have the same entries shown again. Clearing it first
    // would then empty the very list that is to be shown.
    if (&entries != &m_entries)
    {
        m_entries.RemoveAllObjects();
        m_entries.AddObjects(entries);
    }
    // The marked rows go with their columns. A reference kept here would send later marks to a
    // cell the table no longer shows.
    m_loadingRow.reset();
    m_previewingRow.reset();
    m_cache.Clear();
    if (!m_table) return;
    m_table->ClearRowSelection();
    m_table->RemoveAllColumns();
    // These must be null before the loop. A column hidden since the last time isn't made below,
    // and SortBy, FitNameColumn and the sort take a null pointer to mean that it isn't there.
    m_nameColumn.reset();
    m_typeColumn.reset();
    m_sizeColumn.reset();
    m_sortColumn.reset();

    static const char* const kTitles[3] = {"Name", "Type", "Size"};
    // The column number also serves as the index into kTitles and m_columnShown, so the enum and
    // the titles must keep the same order.
    for (int c = kNameColumn; c <= kSizeColumn; ++c)
    {
        if (!m_columnShown[c]) continue;
        const bool name = c == kNameColumn;
        ColumnRef column = name ? m_table->AddColumn(SString(kTitles[c]), kNameStartWidth, kNameMinimumWidth,
                                                     VCtrl::CtrlTableColumn::kNoMaximumWidth)
                                : m_table->AddColumn(SString(kTitles[c]), kFixedColumnWidth, kFixedColumnWidth,
                                                     kFixedColumnWidth);
        if (!column) continue;
        // Layout is held back while the cells go in and is done once after the loop, instead of
        // again for each new cell. The matching call with false below must not be skipped.
        column->PreventChildRectsBeingUpdated(true);
        column->SetChildDimension(kRowHeight);
        const VObjectRef<VCtrl::CtrlStyle> itemStyle =
            VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserListItemStyle"));
        int index = 0;
        for (uint64_t i = 0; i < m_entries.Count(); ++i)
        {
            const VObjectRef<VFileInfo>& entry = m_entries[i];
            // Each column applies the same test, so a given row stands for the same entry in all
            // of them. Without a delegate no row is made at all.
            if (!entry || !m_browserDelegate || !m_browserDelegate->IsFileTypeSupported(*entry)) continue;
            VObjectRef<VCtrl::CtrlCell> cell;
            if (name)
            {
                VObjectRef<BrowserFileListItem> item = BrowserFileListItem::NewTyped();
                item->SetBrowserDelegate(m_browserDelegate);
                item->SetCache(&m_cache);
                item->SetEntry(entry);
                item->UpdateFromDelegate();
                column->AddChild(item.get());
                cell = item;
            }
            else
                cell = column->AddCell(c == kTypeColumn ? m_browserDelegate->GetFileTypeDescription(*entry)
                                                        : SizeText(*entry));
            if (!cell) continue;
            if (itemStyle) cell->SetStyle(itemStyle);
            // Counts rows, not entries: if the second of three entries is unsupported, the third
            // gets ID 1. The cells of one row share an ID across the columns, which RowMouseDown
            // and RowDoubleClick rely on.
            cell->SetID(index++);
            InstallRowHandlers(cell.get(), column.get());
        }
        column->PreventChildRectsBeingUpdated(false);
        column->UpdateChildRects();
        (name ? m_nameColumn : c == kTypeColumn ? m_typeColumn : m_sizeColumn) = column;
    }
    // The columns are new objects, so the sort column starts again at Name. The direction in
    // m_sortDirection survives the rebuild.
    m_sortColumn = m_nameColumn;
    m_table->UpdateLayout();
    if (VCtrl::CtrlTableHeader* header = m_table->GetTableHeader())
        if (auto cell = header->GetCellWithColumn(m_nameColumn))
        {
            cell->SetStyleAttribute(VCtrl::CtrlStyle::enumTextHorizontalAlign,
                                    static_cast<unsigned char>(VCtrl::GraphicsContext::kAlignLeft));
            cell->SetStyleAttribute(VCtrl::CtrlStyle::realTextOffset, 4.0f);
        }
    FitNameColumn();
    const auto direction = static_cast<SortDirection>(m_sortDirection);
    m_table->SetSortDirectionAndColumn(direction, m_nameColumn);
    // The cells were filled in the order of m_entries, and this puts them in sorted order. SortBy
    // makes the same pair of calls.
    SortByColumnAndMode(direction, m_nameColumn);
    Invalidate();
}

void BrowserFileList::InstallRowHandlers(VCtrl::CtrlCell* cell, VCtrl::CtrlTableColumn* column)
{
    // The column's own listener goes: the list decides when the column sees a press.
    cell->RemoveListener(column);
    // The column is captured because the row handlers pass press, release, move and double click
    // on to it by hand.
    cell->SetListener(CtrlEvent::eMouseLButtonDown,
                      [this, column](const CtrlEvent& event) { RowMouseDown(event, column); });
    cell->SetListener(CtrlEvent::eMouseLButtonUp, [this, column](const CtrlEvent& event) { RowMouseUp(event, column); });
    cell->SetListener(CtrlEvent::eMouseMove, [this, column](const CtrlEvent& event) { RowMouseMove(event, column); });
    cell->SetListener(CtrlEvent::eMouseLButtonDblClick,
                      [this, column](const CtrlEvent& event) { RowDoubleClick(event, column); });
    cell->SetListener(CtrlEvent::eMouseRButtonDown,
                      [this, column](const CtrlEvent& event) { RowRightMouseDown(event, column); });
}

unsigned BrowserFileList::GetNumberOfRows() const
{
    // The children of the Name column are the rows. Before the first DisplayFileInfo there is no
    // such column, and the loops over rows then do nothing.
    return m_nameColumn ? static_cast<unsigned>(m_nameColumn->ChildCtrlCount()) : 0u;
}

BrowserFileListItem* BrowserFileList::GetItemAt(unsigned row) const
{
    // The range is tested here, so callers can pass a row number past the end and get null.
    if (!m_nameColumn || row >= GetNumberOfRows()) return nullptr;
    VCtrl::Ctrl* child = m_nameColumn->GetChildAtIndex(row);
    return child && child->IsKindOfClass(BrowserFileListItem::TheClass()) ? static_cast<BrowserFileListItem*>(child)
                                                                          : nullptr;
}

int BrowserFileList::ColumnIndexOf(const ColumnRef& column) const
{
    if (column && column == m_nameColumn) return kNameColumn;
    if (column && column == m_typeColumn) return kTypeColumn;
    // A null column falls through to Size as well, so this can't be used to find out whether a
    // column is set.
    return kSizeColumn;
}

VCtrl::ITableSortDelegate::SortDirection BrowserFileList::GetDefaultSortDirection(ColumnRef column) const
{
    return m_table && column && column == m_nameColumn ? kSortDown : kSortNone;
}

// Compares one pair from scratch. The sorts by name and by type in SortByColumnAndMode work from
// keys prepared beforehand, so a change of the rules here has to be made there too.
bool BrowserFileList::CompareEntries(const VFileInfo* a, const VFileInfo* b, int column, int direction,
                                     IBrowserDelegate* delegate)
{
    // Missing and empty entries go last in a fixed order, whatever the
    // direction, so that the order stays strict and weak.
    const bool aValid = a && !a->filename.IsEmpty();
    const bool bValid = b && !b->filename.IsEmpty();
    if (!aValid || !bValid) return aValid && !bValid;
    if (a->isDirectory != b->isDirectory) return a->isDirectory;
    if (direction == kSortUp) std::swap(a, b);
    const std::string pa = a->filename.StdString();
    const std::string pb = b->filename.StdString();
    // Without a delegate there are no descriptions, and the order by type falls through to the
    // order by name.
    if (column == kTypeColumn && delegate)
    {
        const std::string ta = delegate->GetFileTypeDescription(*a).StdString();
        const std::string tb = delegate->GetFileTypeDescription(*b).StdString();
        if (ta != tb) return ta < tb;
        return pa < pb;
    }
    if (column == kSizeColumn)
    {
        if (a->lengthInBytes != b->lengthInBytes) return a->lengthInBytes < b->lengthInBytes;
        // Equal sizes are ordered by path, so that files of one size come out in the same order
        // whatever order they stood in before.
        return pa < pb;
    }
    const NameKey ka = MakeNameKey(a);
    const NameKey kb = MakeNameKey(b);
    // Already in direction: compare as direction 2.
    return LessByName(&ka, &kb, kSortDown);
}

// Moves entries, not cells. The entries are read out of the rows, sorted, and written back from
// row 0 on, while the cells keep their IDs and handlers. The table's selection isn't touched, so
// after a sort a selected row can stand for another file.
void BrowserFileList::SortByColumnAndMode(SortDirection direction, ColumnRef column)
{
    if (!m_nameColumn) return;
    const unsigned rows = GetNumberOfRows();
    std::vector<VObjectRef<VFileInfo>> sorted;
    sorted.reserve(rows);
    for (unsigned r = 0; r < rows; ++r)
        if (BrowserFileListItem* item = GetItemAt(r)) sorted.push_back(item->GetEntry());
    const int index = ColumnIndexOf(column);
    // Type descriptions are asked once per entry, not once per comparison.
    if (index == kTypeColumn && m_browserDelegate)
    {
        // Each description is kept beside its entry so that the two move together in the sort.
        std::vector<std::pair<std::string, VObjectRef<VFileInfo>>> keyed;
        keyed.reserve(sorted.size());
        for (auto& entry : sorted)
            keyed.emplace_back(entry ? m_browserDelegate->GetFileTypeDescription(*entry).StdString() : std::string(),
                               entry);
        std::stable_sort(keyed.begin(), keyed.end(), [direction](const auto& x, const auto& y) {
            const VFileInfo* a = x.second.get();
            const VFileInfo* b = y.second.get();
            // Missing entries and folders are settled on x and y, before the swap below, so they
            // keep their place in both directions.
            const bool aValid = a && !a->filename.IsEmpty();
            const bool bValid = b && !b->filename.IsEmpty();
            if (!aValid || !bValid) return aValid && !bValid;
            if (a->isDirectory != b->isDirectory) return a->isDirectory;
            const auto* p = &x;
            const auto* q = &y;
            if (direction == kSortUp) std::swap(p, q);
            if (p->first != q->first) return p->first < q->first;
            // Both entries are known to exist here, since the validity test above has already
            // returned for a null one.
            return p->second->filename.StdString() < q->second->filename.StdString();
        });
        for (size_t i = 0; i < keyed.size(); ++i) sorted[i] = keyed[i].second;
    }
    else if (index == kNameColumn)
    {
        // The lower-cased names are made once, not once per comparison.
        std::vector<NameKey> keys;
        keys.reserve(sorted.size());
        for (const auto& entry : sorted) keys.push_back(MakeNameKey(entry.get()));
        // Pointers are sorted because a key holds several strings and is dear to move. From here
        // on keys must not grow or be reordered: the pointers would dangle, or the index worked
        // out below would be wrong.
        std::vector<const NameKey*> order;
        order.reserve(keys.size());
        for (const NameKey& key : keys) order.push_back(&key);
        std::stable_sort(order.begin(), order.end(),
                         [direction](const NameKey* x, const NameKey* y) { return LessByName(x, y, direction); });
        std::vector<VObjectRef<VFileInfo>> reordered;
        reordered.reserve(order.size());
        // The distance from the start of keys is the key's index before the sort, which is also
        // its entry's index in sorted. If order begins with the address of keys[2], sorted[2]
        // becomes the first row.
        for (const NameKey* key : order) reordered.push_back(sorted[static_cast<size_t>(key - keys.data())]);
        sorted.swap(reordered);
    }
    else
        std::stable_sort(sorted.begin(), sorted.end(),
                         [index, direction, this](const VObjectRef<VFileInfo>& a, const VObjectRef<VFileInfo>& b) {
                             // Reached for Size, where the comparison needs no prepared text, and
                             // for Type when there is no delegate.
                             return CompareEntries(a.get(), b.get(), index, direction, m_browserDelegate);
                         });
    // Every cell of every row is written again: the rows follow the entries.
    for (unsigned r = 0; r < sorted.size(); ++r)
    {
        const VObjectRef<VFileInfo>& entry = sorted[r];
        if (BrowserFileListItem* item = GetItemAt(r))
        {
            // The row now stands for another entry, so what it took from the delegate for the old
            // one has to be asked again.
            item->SetEntry(entry);
            item->UpdateFromDelegate();
        }
        if (!entry) continue;
        // The other columns are filled by the same row number, which keeps the name, type and size
        // of one file on one line.
        if (m_typeColumn && m_browserDelegate)
            if (auto cell = m_typeColumn->GetCellAt(r)) cell->SetText(m_browserDelegate->GetFileTypeDescription(*entry));
        if (m_sizeColumn)
            if (auto cell = m_sizeColumn->GetCellAt(r)) cell->SetText(SizeText(*entry));
    }
    Invalidate();
}

void BrowserFileList::SortBy(ColumnIndex column, int direction)
{
    // Asking for a column that isn't shown keeps the present sort column. In the same way a
    // direction other than up or down keeps the present one.
    if (column == kNameColumn) m_sortColumn = m_nameColumn;
    else if (column == kTypeColumn && m_typeColumn) m_sortColumn = m_typeColumn;
    else if (column == kSizeColumn && m_sizeColumn) m_sortColumn = m_sizeColumn;
    if (direction == kSortUp || direction == kSortDown) m_sortDirection = direction;
    if (!m_table) return;
    const auto sortDirection = static_cast<SortDirection>(m_sortDirection);
    m_table->SetSortDirectionAndColumn(sortDirection, m_sortColumn);
    SortByColumnAndMode(sortDirection, m_sortColumn);
}

void BrowserFileList::ToggleColumn(ColumnIndex column)
{
    // The Name column holds the items that the selection, the marks and the drags read, so it
    // can't be switched off.
    if (column == kNameColumn) return;
    m_columnShown[column] = !m_columnShown[column];
    Options::WriteBoolean(SString(column == kTypeColumn ? kShowTypeKey : kShowSizeKey), m_columnShown[column]);
    // The flag alone changes nothing on screen, because columns are made only in DisplayFileInfo.
    // Refreshing the path is how a new set of rows is asked for.
    if (m_browserDelegate) m_browserDelegate->RefreshCurrentPath();
}

// --- selection and clicks

int BrowserFileList::FirstSelectedRow() const
{
    const unsigned rows = GetNumberOfRows();
    // The lowest selected row stands for the whole selection when a key moves on from several
    // rows: with rows 2 and 5 selected, the next one is row 3.
    for (unsigned r = 0; r < rows; ++r)
        if (m_table->IsRowSelected(r)) return static_cast<int>(r);
    return -1;
}

bool BrowserFileList::IsAutoAllocateOn() const
{
    IAllocationManager* manager = m_browserDelegate ? m_browserDelegate->GetAllocationManager() : nullptr;
    // A missing delegate or manager counts as off, and a double click then loads the file.
    return manager && manager->GetAutoAllocateState();
}

// Works from the table's selection and not from an event, so that a click and a key take the same
// path. It must therefore run after the selection has changed.
void BrowserFileList::NotifyDelegateOfSelection(bool alternate)
{
    if (!m_browserDelegate || !m_table) return;
    const unsigned rows = GetNumberOfRows();
    int selected = -1;
    for (unsigned r = 0; r < rows; ++r)
    {
        if (!m_table->IsRowSelected(r)) continue;
        if (selected >= 0) return; // two rows never preview
        selected = static_cast<int>(r);
    }
    if (selected < 0) return;
    BrowserFileListItem* item = GetItemAt(static_cast<unsigned>(selected));
    if (!item || !item->GetEntry()) return;
    const VFileInfo& entry = *item->GetEntry();
    // Folders wait for a double click or EnterSelectedFileFolder, so that merely passing over one
    // with the keys doesn't leave the current folder.
    if (IsFolder(entry) || IsPresetFile(entry)) return;
    // The last argument is false for a single click; RowDoubleClick and EnterSelectedFileFolder
    // pass true.
    m_browserDelegate->HandleFileClick(entry, alternate, false);
}

void BrowserFileList::RowMouseDown(const CtrlEvent& event, VCtrl::CtrlTableColumn* column)
{
    VCtrl::Ctrl* sender = event.GetSender();
    // Rows are matched by ID, not by pointer, because the press may land on the Type or Size cell,
    // which is a different control from the item kept in m_previewingRow.
    if (m_previewingRow && sender && sender->ID() == m_previewingRow->ID() && m_browserDelegate)
    {
        // A press on the row that plays stops it and changes nothing else.
        if (IBrowserDelegate::Port* port = m_browserDelegate->GetMessagePort())
            port->PostMessageToSynth(MessageType::e_stopPreview, {}, {});
        // m_mouseDown isn't set on this path, so the release isn't passed to the column and no
        // drag can grow out of this press.
        return;
    }
    m_mouseDownX = event.GetPoint().x;
    m_mouseDownY = event.GetPoint().y;
    // Taken back in RowMouseUp, or in StartDrag when the press turns into a drag.
    if (VCtrl::CtrlRoot* root = GetRoot(); root && sender) root->SetModalCtrl(sender);
    // The column has to handle the press first, because NotifyDelegateOfSelection below reads the
    // resulting selection from the table.
    column->HandleControlEvent(event);
    m_mouseDown = true;
    NotifyDelegateOfSelection((event.GetModifiers() & CtrlEvent::kOption) != 0);
}

void BrowserFileList::RowMouseUp(const CtrlEvent& event, VCtrl::CtrlTableColumn* column)
{
    // The release of a press that stopped a preview selects nothing either.
    if (m_mouseDown) column->HandleControlEvent(event);
    m_mouseDown = false;
    // IsInside makes sure that the list ends only a modal state held by itself or one of its own
    // controls, not one that belongs elsewhere in the window.
    if (VCtrl::CtrlRoot* root = GetRoot(); root && root->GetModalCtrl() && IsInside(root->GetModalCtrl(), this))
        root->SetModalCtrl(nullptr);
    m_mouseDownX = 0;
    m_mouseDownY = 0;
}

void BrowserFileList::RowMouseMove(const CtrlEvent& event, VCtrl::CtrlTableColumn* column)
{
    column->HandleControlEvent(event);
    // m_dragging stays set until DragAborted clears it, so one press starts one drag however many
    // moves follow. A start position of 0, 0 stands for no press.
    if (!m_mouseDown || m_dragging || (m_mouseDownX == 0 && m_mouseDownY == 0)) return;
    const int dx = std::abs(event.GetPoint().x - m_mouseDownX);
    const int dy = std::abs(event.GetPoint().y - m_mouseDownY);
    // Either direction is enough, and the limit itself isn't: with a limit of n, a move of n
    // across and none down is still a click, while n + 1 across starts the drag.
    if (dx <= kDefaultMinDragDistance && dy <= kDefaultMinDragDistance) return;
    StartDrag(event);
}

void BrowserFileList::RowDoubleClick(const CtrlEvent& event, VCtrl::CtrlTableColumn* column)
{
    column->HandleControlEvent(event);
    if (!m_browserDelegate || !event.GetSender()) return;
    // The ID is the row number, whichever cell of the row was hit. A negative one is refused
    // before the cast, which would turn it into a huge row number.
    const int row = event.GetSender()->ID();
    BrowserFileListItem* item = row >= 0 ? GetItemAt(static_cast<unsigned>(row)) : nullptr;
    if (!item || !item->GetEntry()) return;
    const VFileInfo& entry = *item->GetEntry();
    if (IsFolder(entry))
    {
        // Copied: the navigation rebuilds the rows.
        const SString path = entry.filename;
        m_browserDelegate->NavigateToPath(path, true);
        return;
    }
    // The single click has loaded it already.
    if (!IsPresetFile(entry) && IsAutoAllocateOn()) return;
    // Reached by presets, which the single click passes over, and by other files while
    // auto-allocation is off.
    m_browserDelegate->HandleFileClick(entry, (event.GetModifiers() & CtrlEvent::kOption) != 0, true);
}

// --- keys

void BrowserFileList::SelectRowAndShow(unsigned row)
{
    // Just one row may stay selected, because NotifyDelegateOfSelection does nothing when it finds
    // two.
    m_table->ClearRowSelection();
    m_table->AddRowToSelection(row);
    if (BrowserFileListItem* cell = GetItemAt(row))
    {
        const VCtrl::CtrlScrollView* view = m_table->GetScrollView();
        const VCtrl::Ctrl* content = view ? view->GetScrollingControl() : nullptr;
        const int s = content ? content->Y() : 0;
        const bool xInside = cell->X() >= 0 && cell->X() < m_table->Width();
        // The content's Y goes below zero as the list scrolls down. Scrolled by 100, s is -100,
        // and in a table 200 high the rows with Y from 100 to 299 count as visible and cause no
        // scrolling.
        const bool yInside = cell->Y() >= -s && cell->Y() < m_table->Height() - s;
        if (!xInside || !yInside) m_table->ScrollTo(0, cell->Y());
    }
    NotifyDelegateOfSelection(false);
}

void BrowserFileList::SelectNextFile()
{
    if (!IsEnabled() || !m_table) return;
    const unsigned rows = GetNumberOfRows();
    if (rows == 0) return;
    const int first = FirstSelectedRow();
    // Wraps at the end and begins at the top when nothing is selected: of 5 rows, row 1 leads to
    // 2, row 4 to 0, and -1 to 0.
    const unsigned next = first < 0 || static_cast<unsigned>(first) + 1 >= rows ? 0u : static_cast<unsigned>(first) + 1;
    SelectRowAndShow(next);
}

void BrowserFileList::SelectPreviousFile()
{
    if (!IsEnabled() || !m_table) return;
    const unsigned rows = GetNumberOfRows();
    // Without this test rows - 1 below would wrap round to the largest unsigned number.
    if (rows == 0) return;
    const int first = FirstSelectedRow();
    // Wraps the other way: of 5 rows, row 3 leads to 2, while row 0 and an empty selection both
    // lead to 4.
    const unsigned previous = first <= 0 ? rows - 1 : static_cast<unsigned>(first) - 1;
    SelectRowAndShow(previous);
}

void BrowserFileList::EnterSelectedFileFolder()
{
    if (!IsEnabled() || !m_table || !m_browserDelegate) return;
    const int first = FirstSelectedRow();
    BrowserFileListItem* item = first >= 0 ? GetItemAt(static_cast<unsigned>(first)) : nullptr;
    if (!item || !item->GetEntry()) return;
    // Held by a reference of its own, because navigating can rebuild the rows while the entry is
    // still in use.
    const VObjectRef<VFileInfo> entry = item->GetEntry();
    // With auto-allocation on, a file gets what a single click gives it, so presets and multiple
    // selections are passed over. With it off, the first selected file is handled as if
    // double-clicked.
    if (IsFolder(*entry))
        m_browserDelegate->NavigateToPath(SString(entry->filename), true);
    else if (IsAutoAllocateOn())
        NotifyDelegateOfSelection(false);
    else
        m_browserDelegate->HandleFileClick(*entry, false, true);
}

// --- marks

void BrowserFileList::UpdateFileLoadProgress(const SString& path, float progress)
{
    // Progress comes in repeatedly for one file, so the row found last is tried before a search.
    // Its path is checked each time, since a sort may have given the row another entry.
    if (m_loadingRow && m_loadingRow->GetEntry() && m_loadingRow->GetEntry()->filename == path)
    {
        m_loadingRow->SetLoadingPercentage(progress);
        if (IsEndOfLoad(progress)) m_loadingRow.reset();
        return;
    }
    if (m_loadingRow)
    {
        // Only one row shows a load at a time. When progress comes for another path, or the row's
        // entry has changed, the old mark is cleared before the new row is looked for.
        m_loadingRow->SetLoadingPercentage(0.0f);
        m_loadingRow.reset();
    }
    const unsigned rows = GetNumberOfRows();
    for (unsigned r = 0; r < rows; ++r)
    {
        BrowserFileListItem* item = GetItemAt(r);
        if (!item || !item->GetEntry() || !(item->GetEntry()->filename == path)) continue;
        item->SetLoadingPercentage(progress);
        // A report that is already the end of a load leaves no row to remember. A path that has no
        // row here marks nothing.
        if (!IsEndOfLoad(progress)) m_loadingRow = VObjectRef<BrowserFileListItem>(item);
        break;
    }
}

void BrowserFileList::PreviewStarted(const SString& path)
{
    // The old mark goes first, even when the new path turns out to have no row in this list, so no
    // two rows show a preview.
    PreviewStopped();
    const unsigned rows = GetNumberOfRows();
    for (unsigned r = 0; r < rows; ++r)
    {
        BrowserFileListItem* item = GetItemAt(r);
        if (!item || !item->GetEntry() || !(item->GetEntry()->filename == path)) continue;
        m_previewingRow = VObjectRef<BrowserFileListItem>(item);
        item->PreviewStarted();
        return;
    }
}

void BrowserFileList::PreviewStopped()
{
    if (m_previewingRow) m_previewingRow->PreviewStopped();
    m_previewingRow.reset();
}

// --- drags out

VObjectRef<BrowserFileList::Entries> BrowserFileList::GetDragItems() const
{
    auto items = VFoundation::MakeRef<Entries>();
    // Collected from the top row down, whatever order they were selected in. DragEnded relies on
    // this order: it loads the first item or spreads them all in turn.
    const unsigned rows = GetNumberOfRows();
    for (unsigned r = 0; r < rows && m_table; ++r)
        if (m_table->IsRowSelected(r))
            if (BrowserFileListItem* item = GetItemAt(r); item && item->GetEntry()) items->AddObject(item->GetEntry());
    return items;
}

void BrowserFileList::StartDrag(const CtrlEvent& event)
{
    VObjectRef<BrowserDragList> drag = BrowserDragList::NewTyped();
    // The items are gathered once, here, so a later change of the selection doesn't alter what is
    // being dragged.
    drag->SetList(GetDragItems());
    // While files may not be dropped only folders drag (onto the favourites).
    if (m_browserDelegate && !m_browserDelegate->IsDragAndDropPermitted() && !drag->IsListAllFolders()) return;
    VCtrl::CtrlRoot* root = GetRoot();
    // The pressed row gives up the modal state before the drag begins, as RowMouseUp may not come
    // to do it.
    if (root && root->GetModalCtrl() && IsInside(root->GetModalCtrl(), this)) root->SetModalCtrl(nullptr);
    // Set before the drag is started, so that further moves over the rows don't start a second
    // one.
    m_dragging = true;
    if (root) root->SetToolTipText(VFoundation::VString(), this, true, VCtrl::ICtrlToolTipProvider::EToolTipPosition(4));
    VCtrl::TPoint<int> hotSpot;
    if (VObjectRef<VCtrl::VImage> image = MakeDragCursorImage(event.GetSender(), event.GetPoint(), 1.0f, &hotSpot))
    {
        m_dragCursorImage = image;
        m_dragCursorHotSpot = hotSpot;
        // GetDragCursor hands out a plain pointer, so the list has to hold the cursor for as long
        // as the drag lasts.
        m_dragCursor = VCtrl::VMouseCursor::CursorFromImage(image.get(), hotSpot.x, hotSpot.y);
    }
    StartDragFromSourceWithObject(this, drag.get());
}

VCtrl::VMouseCursor* BrowserFileList::GetDragCursor(const VCtrl::ICtrlDragSource*, const VFoundation::VObject*) const
{
    return m_dragCursor.get();
}

// Serves as the common reset after a press or drag: DragEnded and OnDroppedObject call it too,
// before doing anything else of their own.
void BrowserFileList::DragAborted(const VFoundation::VObject*)
{
    m_mouseDown = false;
    m_dragging = false;
    m_mouseDownX = 0;
    m_mouseDownY = 0;
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    Invalidate();
}

// Carries out the drop with the values the target wrote into the drag list. The kind of the files
// decides how many are handed on and which indices go with them; several are loaded only for audio
// files with the spread flag set.
void BrowserFileList::DragEnded(const VFoundation::VObject* object)
{
    DragAborted(object);
    if (!object || !object->IsKindOfClass(BrowserDragList::TheClass()) || !m_browserDelegate) return;
    const auto* drag = static_cast<const BrowserDragList*>(object);
    const VObjectRef<Entries>& list = drag->GetList();
    // The first item must exist, so that entries is never empty and front() below is valid.
    if (!list || list->Count() == 0 || !list->ObjectAtIndex(0)) return;
    // Copied: a load may change what the list shows.
    std::vector<VFileInfo> entries;
    // Null items are left out here, so that the spread below leaves no gap in the pads or layers.
    for (uint64_t i = 0; i < list->Count(); ++i)
        if (const VObjectRef<VFileInfo>& entry = list->ObjectAtIndex(i)) entries.push_back(*entry);
    const int engine = drag->GetDropEngineIndex();
    const int pad = drag->GetFirstDropIndex();
    const int layer = drag->GetSecondDropIndex();
    const VFileInfo& first = entries.front();
    // Without a pad or slot only the first file is handed on, with 0 for both indices.
    if (pad == -1) return m_browserDelegate->HandleDragAndDrop(first, engine, 0, 0);
    if (drag->IsListAllPatternFiles()) return m_browserDelegate->HandleDragAndDrop(first, engine, pad, layer);
    // Everything that isn't all audio ends here, mixed lists included, and the target's layer
    // value is not passed on.
    if (!drag->IsListAllAudioFiles()) return m_browserDelegate->HandleDragAndDrop(first, engine, pad, 0);
    if (!drag->GetSpreadFlag()) return m_browserDelegate->HandleDragAndDrop(first, engine, pad, layer);
    // Three files dropped on pad 3 go to pads 3, 4 and 5 at layer 0 when the layer is -2. With
    // layer 1 they all go to pad 3, at layers 1, 2 and 3.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const int step = static_cast<int>(i);
        if (layer == -2) m_browserDelegate->HandleDragAndDrop(entries[i], engine, pad + step, 0);
        else m_browserDelegate->HandleDragAndDrop(entries[i], engine, pad, layer + step);
    }
}

// --- drags in

void BrowserFileList::ConnectedToRoot()
{
    CtrlPanel::ConnectedToRoot();
    RegisterWithDragMapper(true);
}

void BrowserFileList::AboutToBeDisconnectedFromRoot()
{
    // Comes before the base call, while the root whose mapper knows the list is still connected.
    RegisterWithDragMapper(false);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

void BrowserFileList::RegisterWithDragMapper(bool on)
{
    // Taken back before the list leaves its root, so the mapper never keeps
    // a list that has gone.
    if (m_mappedRoot)
        for (const VFoundation::VString& extension : m_mappedExtensions)
            m_mappedRoot->GetDragMapper().UnregisterFileImportMapper(this, extension, nullptr, this);
    // Cleared on both paths, so asking twice for registration leaves each extension registered
    // once, and asking twice for removal does nothing the second time.
    m_mappedRoot = nullptr;
    m_mappedExtensions.clear();
    if (!on || !GetRoot()) return;
    // The root is remembered together with the extensions, so that the removal goes to the same
    // mapper with the same texts as the registration did.
    m_mappedRoot = GetRoot();
    // The mapper matches an empty extension only to folders and bare
    // names, so the kinds the list shows are named one by one as well.
    std::vector<SString> extensions;
    FileTypes::GetAudioFileExtensions(extensions);
    m_mappedExtensions.emplace_back();
    for (const SString& extension : extensions) m_mappedExtensions.emplace_back(extension.CString());
    for (const char* own : {Defines::kFileExtensionPreset, Defines::kFileExtensionEngine, Defines::kFileExtensionKit,
                            Defines::kFileExtensionPad, Defines::kFileExtensionPattern,
                            Defines::kFileExtensionPatternBank, Defines::kFileExtensionMIDI})
        m_mappedExtensions.emplace_back(own);
    for (const VFoundation::VString& extension : m_mappedExtensions)
        m_mappedRoot->GetDragMapper().RegisterFileImportMapper(this, extension, nullptr, this);
}

VObjectRef<VFoundation::VObject> BrowserFileList::CreateObjectFromFile(VCtrl::Ctrl*, const VFoundation::VString& path)
{
    // A file from outside travels as a VString holding its path, and OnDroppedObject recognises it
    // by that class.
    return VFoundation::MakeRef<VFoundation::VString>(path);
}

bool BrowserFileList::CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object)
{
    // The list refuses drags that began in itself. A null source passes this test, so the object's
    // class alone decides then.
    if (!object || (source && source->GetCtrl() == this)) return false;
    return object->IsKindOfClass(VFoundation::VString::TheClass()) ||
           object->IsKindOfClass(BrowserDragList::TheClass());
}

bool BrowserFileList::DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object,
                                const VCtrl::TPoint<int>&, int)
{
    if (!CanAcceptDraggedObject(source, object)) return false;
    Invalidate();
    return true;
}

bool BrowserFileList::DragMove(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object,
                               const VCtrl::TPoint<int>& point, int modifiers)
{
    return DragEnter(source, object, point, modifiers);
}

bool BrowserFileList::DragExit(VCtrl::ICtrlDragSource* source, VFoundation::VObject*)
{
    Invalidate();
    return !source || source->GetCtrl() != this;
}

bool BrowserFileList::OnDroppedObject(const VCtrl::TPoint<int>&, int, VFoundation::VObject* object,
                                      VCtrl::ICtrlDragSource*)
{
    if (!object || !object->IsKindOfClass(VFoundation::VString::TheClass())) return false;
    DragAborted(object);
    if (!m_browserDelegate) return false;
    SString path(static_cast<VFoundation::VString*>(object)->CString());
    // Stays false for a path that doesn't exist, which is then treated like a file and loses its
    // last component. "/a/kick.wav" leads to "/a", while an existing folder "/a/kits" is shown
    // itself.
    bool folder = false;
    // A dropped file shows its folder.
    if (!VFoundation::VFileManager::FileExistsAtPath(path, &folder) || !folder) path.DeleteLastPathComponent();
    m_browserDelegate->NavigateToPath(path, true);
    return false;
}
