/*
 * Builds a table of per-class instance counters and keeps it current by polling. The constructor
 * creates the controls and their listeners; most listeners only change a little state and set
 * m_refreshNow, and the next visible tick does the work. A refresh then runs as one pipeline: copy
 * the class list, total the memory, select, filter and sort the rows, fit the table to the row
 * count, write the cells. The snapshot map, the filter text and the sort column and direction are
 * the state that listeners and pipeline share. Image export runs apart from this, directly from
 * its button.
 */
#include "CtrlZIRRuntimeObjectPanel.h"

#include "ApplicationFolders.h"
#include "CtrlButton.h"
#include "CtrlCell.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlRoot.h"
#include "CtrlSearchBox.h"
#include "CtrlStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTableViewPanel.h"
#include "FileDialog.h"
#include "GraphicsContext.h"
#include "VDiskInfo.h"
#include "VImage.h"
#include "ZIRRuntimeTable.h"

#include <algorithm>
#include <cstring>

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlZIRRuntimeObjectPanel, CtrlPanel)

namespace {

// The control is marked dynamic before Init attaches it to the parent. The caller gets a typed
// reference and usually keeps it in a member, so listeners can reach the control later.
template <class T>
VObjectRef<T> MakeChild(const TRect<int>& rect, Ctrl* parent)
{
    VObjectRef<T> child = T::NewTyped();
    child->SetDynamicCtrl(true);
    child->Init(0, rect, parent, nullptr);
    return child;
}

// A momentary button serves as a plain trigger. With momentary false the button keeps its value,
// which GetClassList reads back through BoolValue on every refresh.
VObjectRef<CtrlButton> MakeButton(const char* text, const TRect<int>& rect, Ctrl* parent, bool momentary)
{
    VObjectRef<CtrlButton> button = MakeChild<CtrlButton>(rect, parent);
    button->SetText(SString(text));
    button->SetIsMomentary(momentary);
    return button;
}

// Top, Left, Bottom, Right.
const Ctrl::AxisResizeInfo kFillBelowStrip[4] = {
    {Ctrl::FixedNear, 30}, {Ctrl::FixedNear, 0}, {Ctrl::FixedNear, 0}, {Ctrl::FixedNear, 0}};
// Both side edges are measured from the right border, 125 and 5 away, so the box keeps its width
// of 120 while the panel grows. kMemoryStrip depends on this: its right inset of 135 is these 125
// plus a gap of 10, and its left inset of 235 is where the button row ends, so a change of a
// button width must be carried over there.
const Ctrl::AxisResizeInfo kTopRightCorner[4] = {
    {Ctrl::FixedNear, 5}, {Ctrl::FixedFar, 125}, {Ctrl::None, 0}, {Ctrl::FixedNear, 5}};
// The memory figure takes the strip from the buttons to the search box: a
// figure in gigabytes is wider than any fixed box the buttons leave.
const Ctrl::AxisResizeInfo kMemoryStrip[4] = {
    {Ctrl::FixedNear, 5}, {Ctrl::FixedNear, 235}, {Ctrl::None, 0}, {Ctrl::FixedNear, 135}};

// Lays the strip out as a chain with gaps of 10. From {5, 5, 50, 20} a width of 50 gives x = 5 +
// 50 + 10 = 65, the next button starts at 125 and the label at 235.
TRect<int> RightOf(const TRect<int>& left, int width) { return {left.x + left.width + 10, left.y, width, left.height}; }

// Counts are cut to the column's eight characters.
SString CountText(int32_t count) { return SString::WithFormat<8>("%d", count); }

// A percentage: 200 instances of 50 bytes in a total of 40000 give 10000 / 40000 * 100 = 25. The
// product is formed in 64 bits before the change to float. The total must not be zero; both
// callers test that first.
float Share(int32_t existing, unsigned long size, uint64_t total)
{
    return static_cast<float>(static_cast<uint64_t>(existing) * size) / static_cast<float>(total) * 100.0f;
}

} // namespace

// Memory is computed from the existing count just read, not from a second read of the counter, so
// the two figures agree even while another thread creates instances: 3 existing at 40 bytes give
// 120. This relies on existing being declared before memory in the struct, because members are
// initialised in declaration order.
CtrlZIRRuntimeObjectPanel::VClassSnapshot::VClassSnapshot(VClass* record)
    : created(record->CreatedCount()),
      existing(record->ExistingCount()),
      peak(record->MaxSimultaneousCount()),
      memory(static_cast<uint64_t>(static_cast<int64_t>(existing)) * record->InstanceSize()),
      cls(record)
{
}

// The order matters in places: the columns must exist before one is made the sort column, and each
// strip control takes its position from the rectangle of the one before it. The order of the add
// calls is the order in which the columns join the table.
CtrlZIRRuntimeObjectPanel::CtrlZIRRuntimeObjectPanel(VClass* cls)
    : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    m_tableView = MakeChild<CtrlTableView>({0, 10, 245, 400}, this);
    m_tableView->SetAllowsMultiRowSelection(false);
    m_tableView->SetAllowsRowSelection(true);
    m_tableView->SetAllowsMultiColumnSelection(false);
    m_tableView->SetAllowsColumnSelection(false);
    m_tableView->SetAxisResizeModes(kFillBelowStrip);

    const auto add = [this](const char* title, int width) {
        VObjectRef<CtrlTableColumn> column =
            m_tableView->AddColumn(SString(title), width, 0, CtrlTableColumn::kNoMaximumWidth);
        column->SetDynamicCtrl(true);
        return column;
    };
    m_nameColumn = add("Name", 300);
    m_createdColumn = add("Created", 80);
    m_existingColumn = add("Existing", 80);
    m_maxColumn = add("Max", 80);
    m_sizeColumn = add("Size", 100);
    m_memoryColumn = add("Memory", 100);
    m_shareColumn = add("% of Mem", 100);
    // Set directly, so the first sort has a column whether or not the table reports its initial
    // choice back to the delegate.
    m_sortColumn = m_nameColumn;
    m_tableView->SetSortDelegate(this);
    m_tableView->SetSortDirectionAndColumn(kSortDown, m_nameColumn);

    m_searchBox = MakeChild<CtrlSearchBox>({0, 5, 120, 20}, this);
    m_searchBox->SetAxisResizeModes(kTopRightCorner);
    // Typing delivers the text inside the event, while a value change is read from the box itself.
    // Both end in m_filter, and the rows change on the next visible tick rather than inside the
    // listener.
    m_searchBox->SetListener(CtrlEvent::eChar, [this](const CtrlEvent& event) {
        m_filter = event.GetUserValue().ValueAsString();
        m_refreshNow = true;
    });
    m_searchBox->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) {
        m_refreshNow = true;
        m_filter = m_searchBox->StringValue();
    });

    m_snapButton = MakeButton("Snap!", {5, 5, 50, 20}, this, false);
    // Switching on records the baseline, switching off drops it. The clear is needed for the next
    // press too: GrabSnapshot never overwrites an entry, so old baselines would otherwise survive.
    m_snapButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) {
        if (m_snapButton->BoolValue())
            GrabSnapshot();
        else
            m_snapshot.clear();
        m_refreshNow = true;
    });
    m_hideZeroButton = MakeButton("Hide 0!", RightOf(m_snapButton->GetRect(), 50), this, false);
    // Set before the listener is attached, so the page starts with unused classes hidden without
    // passing through the listener.
    m_hideZeroButton->SetValue(true);
    m_hideZeroButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { m_refreshNow = true; });
    m_exportButton = MakeButton("Export cache", RightOf(m_hideZeroButton->GetRect(), 100), this, true);
    m_exportButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { ExportCache(); });
    m_memoryLabel = MakeChild<CtrlLabel>(RightOf(m_exportButton->GetRect(), 100), this);
    m_memoryLabel->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign,
                                     static_cast<unsigned char>(GraphicsContext::kAlignLeft));
    m_memoryLabel->SetAxisResizeModes(kMemoryStrip);
    m_memoryLabel->SetValue(VFoundation::VString("App mem: "));
}

CtrlZIRRuntimeObjectPanel::~CtrlZIRRuntimeObjectPanel()
{
    // First: a pass elsewhere must not find it half destroyed.
    SetTicking(false);
    // A part someone still holds must not call back into a page that is gone.
    for (Ctrl* part : {static_cast<Ctrl*>(m_searchBox.get()), static_cast<Ctrl*>(m_snapButton.get()),
                       static_cast<Ctrl*>(m_hideZeroButton.get()), static_cast<Ctrl*>(m_exportButton.get())})
        if (part) part->RemoveAllListeners();
    // The table was given this page as its delegate and may outlive it through a reference held
    // elsewhere.
    if (m_tableView) m_tableView->SetSortDelegate(nullptr);
    m_snapshot.clear();
}

void CtrlZIRRuntimeObjectPanel::ConnectedToRoot()
{
    CtrlPanel::ConnectedToRoot();
    SetTicking(true); // last, so a pass finds it whole
}

void CtrlZIRRuntimeObjectPanel::AboutToBeDisconnectedFromRoot()
{
    // The reverse of connecting: ticking ends while the page is still attached.
    SetTicking(false);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

// A hidden page leaves before the refresh test, so it does no table work and a pending
// m_refreshNow waits until the page shows again. The flag is cleared only after the table has been
// rebuilt.
void CtrlZIRRuntimeObjectPanel::ATC_Tick()
{
    if (!IsHierarchyVisible()) return;
    if (!ZIRRuntimeTable::RefreshIsDue(m_refreshNow, m_tickCount)) return;
    UpdateTable();
    Invalidate();
    m_refreshNow = false;
}

ITableSortDelegate::SortDirection CtrlZIRRuntimeObjectPanel::GetDefaultSortDirection(
    VObjectRef<CtrlTableColumn> column) const
{
    return column.get() == m_nameColumn.get() ? kSortDown : kSortNone;
}

// Only records the choice. The rows are reordered by the next refresh, which applies the same sort
// again each time the counters are read.
void CtrlZIRRuntimeObjectPanel::SortByColumnAndMode(SortDirection direction, VObjectRef<CtrlTableColumn> column)
{
    m_sortDirection = direction;
    m_sortColumn = column;
    m_refreshNow = true;
}

// Each step needs the one before: the total is summed over the fresh class list, sorting by share
// needs that total, and the cells must exist before they are filled. UpdateRow reads the counters
// again, so a figure shown can be slightly newer than the one its row was sorted by.
void CtrlZIRRuntimeObjectPanel::UpdateTable()
{
    VClass::AllClassesArray(m_classes);
    UpdateMemoryUsage();
    std::vector<VClassSnapshot> rows;
    GetClassList(rows);
    FilterClassList(rows);
    SortClassList(rows);
    BuildTable(static_cast<unsigned>(rows.size()));
    for (unsigned i = 0; i < rows.size(); ++i) UpdateRow(i, rows[i].cls);
}

// Sums all registered classes, not just the rows listed. Typing a filter or hiding classes
// therefore leaves the percentages of the remaining rows on the same base.
void CtrlZIRRuntimeObjectPanel::UpdateMemoryUsage()
{
    uint64_t total = 0;
    for (VClass* cls : m_classes) total += VClassSnapshot(cls).memory;
    m_totalMemory = total;
    const SString size = VFoundation::VDiskInfo::DiskSizeToString(static_cast<unsigned long>(total));
    m_memoryLabel->SetValue(VFoundation::VString(SString::WithFormat<128>("App mem: %s", size.StdString().c_str())));
}

// Selects the rows by the two toggles. With the snapshot on, a class passes if any of its three
// counts differs: 10 created, 4 existing, peak 6 against 12, 4, 6 now is listed although the
// number alive is unchanged. A class without a baseline, registered after the press, is left out.
void CtrlZIRRuntimeObjectPanel::GetClassList(std::vector<VClassSnapshot>& rows)
{
    rows.clear();
    const bool hideZero = m_hideZeroButton->BoolValue();
    const bool snap = m_snapButton->BoolValue();
    for (VClass* cls : m_classes)
    {
        const VClassSnapshot now(cls);
        if (snap)
        {
            const auto it = m_snapshot.find(cls);
            if (it == m_snapshot.end() || now.SameCountsAs(it->second)) continue;
        }
        // Tests created, not existing, so a class whose instances are all gone still shows.
        if (hideZero && now.created <= 0) continue;
        rows.push_back(now);
    }
}

// Fetches the class list anew, since one left from the last refresh could lack classes registered
// in between, and those would then have no baseline.
void CtrlZIRRuntimeObjectPanel::GrabSnapshot()
{
    VClass::AllClassesArray(m_classes);
    for (VClass* cls : m_classes) m_snapshot.emplace(cls, VClassSnapshot(cls));
}

// Keeps the rows whose class name contains the filter text in any letter case, so "button" keeps
// CtrlButton. An index of -1 means no match, and an empty filter keeps every row.
void CtrlZIRRuntimeObjectPanel::FilterClassList(std::vector<VClassSnapshot>& rows) const
{
    if (m_filter == SString()) return;
    std::erase_if(rows, [this](const VClassSnapshot& row) {
        return SString(row.cls->Name()).GetIndexOfSubStringIgnoringCase(m_filter, 0) == -1;
    });
}

// One generic sorter takes a key function per column. Descending order swaps the two arguments
// instead of negating the result, because std::sort needs equal rows to compare false both ways.
// The sort is not stable, so rows with equal keys may come out in either order. A null column
// leaves the order as it was, and so does the share column while the total is zero.
void CtrlZIRRuntimeObjectPanel::SortClassList(std::vector<VClassSnapshot>& rows) const
{
    // kSortUp puts the largest key first, kSortDown the smallest; for names, kSortDown therefore
    // means A to Z.
    const bool descending = m_sortDirection == kSortUp;
    const auto sortBy = [&](auto key) {
        if (descending)
            std::sort(rows.begin(), rows.end(), [&](const VClassSnapshot& a, const VClassSnapshot& b) { return key(b) < key(a); });
        else
            std::sort(rows.begin(), rows.end(), [&](const VClassSnapshot& a, const VClassSnapshot& b) { return key(a) < key(b); });
    };
    const CtrlTableColumn* column = m_sortColumn.get();
    if (!column) return;
    if (column == m_nameColumn.get())
        sortBy([](const VClassSnapshot& r) { return SString(r.cls->Name()); });
    else if (column == m_sizeColumn.get())
        sortBy([](const VClassSnapshot& r) { return r.cls->InstanceSize(); });
    else if (column == m_createdColumn.get())
        sortBy([](const VClassSnapshot& r) { return r.created; });
    else if (column == m_existingColumn.get())
        sortBy([](const VClassSnapshot& r) { return r.existing; });
    else if (column == m_maxColumn.get())
        sortBy([](const VClassSnapshot& r) { return r.peak; });
    else if (column == m_memoryColumn.get())
        sortBy([](const VClassSnapshot& r) { return r.memory; });
    else if (column == m_shareColumn.get() && m_totalMemory != 0)
        sortBy([this](const VClassSnapshot& r) {
            return Share(r.cls->ExistingCount(), r.cls->InstanceSize(), m_totalMemory);
        });
}

void CtrlZIRRuntimeObjectPanel::BuildTable(unsigned rowCount)
{
    // The Name column first: it sets the row count and is left-aligned.
    ZIRRuntimeTable::BuildTable(*m_tableView,
                                {m_nameColumn.get(), m_sizeColumn.get(), m_createdColumn.get(),
                                 m_existingColumn.get(), m_maxColumn.get(), m_memoryColumn.get(), m_shareColumn.get()},
                                rowCount, m_cellsCreated);
}

SString CtrlZIRRuntimeObjectPanel::ShareText(int32_t existing, unsigned long size, uint64_t total)
{
    if (total == 0) return SString("-");
    return SString::WithFormat<8>("%03.5f", static_cast<double>(Share(existing, size, total)));
}

void CtrlZIRRuntimeObjectPanel::UpdateRow(unsigned row, VClass* cls)
{
    const VClassSnapshot now(cls);
    const auto set = [row](const VObjectRef<CtrlTableColumn>& column, const SString& text) {
        // A row without a cell in this column is passed over.
        if (VObjectRef<CtrlCell> cell = column->GetCellAt(row)) cell->SetText(text);
    };
    set(m_nameColumn, SString(cls->Name()));
    set(m_sizeColumn, VFoundation::VDiskInfo::DiskSizeToString(cls->InstanceSize()));
    set(m_createdColumn, CountText(now.created));
    set(m_existingColumn, CountText(now.existing));
    set(m_maxColumn, CountText(now.peak));
    set(m_memoryColumn, VFoundation::VDiskInfo::DiskSizeToString(static_cast<unsigned long>(now.memory)));
    set(m_shareColumn, ShareText(now.existing, cls->InstanceSize(), m_totalMemory));
}

// Works on the last path component only. Each pair of dots becomes one underscore and is consumed
// whole, so "knob..png" turns into "knob_png" and "..." into "_.". Remaining slashes of both kinds
// become underscores, and an empty result becomes "_" so that the file still has a name.
SString CtrlZIRRuntimeObjectPanel::SafeFileName(const SString& name)
{
    const std::string last = name.GetLastPathComponent().StdString();
    std::string text;
    for (size_t i = 0; i < last.size(); ++i)
    {
        if (last[i] == '.' && i + 1 < last.size() && last[i + 1] == '.')
        {
            text += '_';
            ++i;
        }
        else
        {
            text += (last[i] == '/' || last[i] == '\\') ? '_' : last[i];
        }
    }
    if (text.empty()) return SString("_");
    return SString(text);
}

// Runs in the button's listener and blocks while the folder dialog is open. Without a tracked root
// it shows an alert and stops; a cancelled dialog or an empty folder ends it silently. Null
// entries in the image cache are skipped.
void CtrlZIRRuntimeObjectPanel::ExportCache()
{
    if (!m_rootToTrack)
    {
        FileDialog::AlertBox(kNoRootAlert);
        return;
    }
    SString folder;
    if (!FileDialog::RunChooseDirectoryDialog(SString("Choose export dir"),
                                              VFoundation::ApplicationFolders::GetUserDocumentsFolder(),
                                              SString("Choose a directory to export to..."), folder, true))
        return;
    if (folder.IsEmpty()) return;
    for (VObjectRef<VImage> image : m_rootToTrack->GetAllCachedImages())
    {
        if (!image) continue;
        const SString path = folder.CopyWithPathComponentAppended(SafeFileName(image->GetName()))
                                 .CopyWithPathExtensionAppended(SString("png"));
        VImage::SaveImage(path, image); // a failed save skips only this image
    }
}

} // namespace VCtrl
