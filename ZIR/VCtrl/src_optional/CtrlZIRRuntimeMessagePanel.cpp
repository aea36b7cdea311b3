/*
 * Shows a logger's message counts by name in a two-column table that can be sorted and filtered.
 * The search box, the button and the sort delegate only record a choice and set m_refreshNow;
 * ATC_Tick does the work later. A refresh collects the counts, filters and sorts them, fits the
 * number of cells and then writes the texts. Ticking runs only while the panel is connected to a
 * root.
 */
#include "CtrlZIRRuntimeMessagePanel.h"

#include "CtrlButton.h"
#include "CtrlCell.h"
#include "CtrlEvent.h"
#include "CtrlSearchBox.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "MessageLogger.h"
#include "ZIRRuntimeTable.h"

#include <algorithm>

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlZIRRuntimeMessagePanel, CtrlPanel)

CtrlZIRRuntimeMessagePanel::CtrlZIRRuntimeMessagePanel(VClass* cls)
    : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    m_tableView = CtrlTableView::NewTyped();
    m_tableView->SetDynamicCtrl(true);
    m_tableView->Init(0, {0, 10, 245, 400}, this, nullptr);
    m_tableView->SetAllowsMultiRowSelection(false);
    m_tableView->SetAllowsRowSelection(true);
    m_tableView->SetAllowsMultiColumnSelection(false);
    m_tableView->SetAllowsColumnSelection(false);
    // The 30 clears the strip with the button and the search box, which start at 5 and are 20
    // high, so end at 25.
    const AxisResizeInfo belowStrip[4] = {{FixedNear, 30}, {FixedNear, 0}, {FixedNear, 0}, {FixedNear, 0}};
    m_tableView->SetAxisResizeModes(belowStrip);
    m_nameColumn = m_tableView->AddColumn(SString("Name"), 300, 0, CtrlTableColumn::kNoMaximumWidth);
    m_nameColumn->SetDynamicCtrl(true);
    m_countColumn = m_tableView->AddColumn(SString("Count"), 80, 0, CtrlTableColumn::kNoMaximumWidth);
    m_countColumn->SetDynamicCtrl(true);
    m_sortColumn = m_nameColumn;
    m_tableView->SetSortDelegate(this);
    m_tableView->SetSortDirectionAndColumn(kSortDown, m_nameColumn);

    m_searchBox = CtrlSearchBox::NewTyped();
    m_searchBox->SetDynamicCtrl(true);
    m_searchBox->Init(0, {0, 5, 120, 20}, this, nullptr);
    // 125 from the far edge is the box's width of 120 and a margin of 5.
    const AxisResizeInfo topRight[4] = {{FixedNear, 5}, {FixedFar, 125}, {None, 0}, {FixedNear, 5}};
    m_searchBox->SetAxisResizeModes(topRight);
    // Here the filter text comes with the event; the eValueChanged listener reads it from the box
    // instead.
    m_searchBox->SetListener(CtrlEvent::eChar, [this](const CtrlEvent& event) {
        m_filter = event.GetUserValue().ValueAsString();
        m_refreshNow = true;
    });
    m_searchBox->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) {
        m_filter = m_searchBox->StringValue();
        m_refreshNow = true;
    });

    m_hideZeroButton = CtrlButton::NewTyped();
    m_hideZeroButton->Init(0, {5, 5, 50, 20}, this, nullptr);
    m_hideZeroButton->SetText(SString("Hide 0!"));
    // The button holds its state between clicks, which GetCounts reads through BoolValue at each
    // refresh.
    m_hideZeroButton->SetIsMomentary(false);
    m_hideZeroButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { m_refreshNow = true; });
}

CtrlZIRRuntimeMessagePanel::~CtrlZIRRuntimeMessagePanel()
{
    // First: a pass elsewhere must not find it half destroyed.
    SetTicking(false);
    // The listeners capture this, so they must go before the panel does, in case a control is
    // still referenced elsewhere.
    if (m_searchBox) m_searchBox->RemoveAllListeners();
    if (m_hideZeroButton) m_hideZeroButton->RemoveAllListeners();
    if (m_tableView) m_tableView->SetSortDelegate(nullptr);
}

void CtrlZIRRuntimeMessagePanel::ConnectedToRoot()
{
    CtrlPanel::ConnectedToRoot();
    SetTicking(true); // last, so a pass finds it whole
}

void CtrlZIRRuntimeMessagePanel::AboutToBeDisconnectedFromRoot()
{
    // Stops before the base class disconnects, the mirror of ConnectedToRoot, so no tick meets a
    // half-disconnected panel.
    SetTicking(false);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

void CtrlZIRRuntimeMessagePanel::ATC_Tick()
{
    // Hidden ticks neither count nor clear m_refreshNow, so a change made while hidden shows on
    // the first visible tick.
    if (!IsHierarchyVisible()) return;
    if (!ZIRRuntimeTable::RefreshIsDue(m_refreshNow, m_tickCount)) return;
    UpdateTable();
    Invalidate();
    // RefreshIsDue takes the flag by value and cannot clear it; left set, it would cause a refresh
    // on each visible tick.
    m_refreshNow = false;
}

ITableSortDelegate::SortDirection CtrlZIRRuntimeMessagePanel::GetDefaultSortDirection(
    VObjectRef<CtrlTableColumn> column) const
{
    return column.get() == m_nameColumn.get() ? kSortDown : kSortNone;
}

void CtrlZIRRuntimeMessagePanel::SortByColumnAndMode(SortDirection direction, VObjectRef<CtrlTableColumn> column)
{
    m_sortDirection = direction;
    m_sortColumn = column;
    // Nothing is sorted here; the next visible tick rebuilds the rows in the new order.
    m_refreshNow = true;
}

void CtrlZIRRuntimeMessagePanel::GetCounts(std::vector<MessageCount>& rows) const
{
    rows.clear();
    const bool hideZero = m_hideZeroButton->BoolValue();
    for (::MessageLogSummary::BucketIterator it(&m_logger->GetSummary().GetRootBucket()); !it.IsDone();
         ++it)
    {
        const ::MessageLogSummary::Bucket* bucket = *it;
        if (!bucket) continue;
        const int32_t count = bucket->GetCount();
        // Hides negative counts as well as zero.
        if (hideZero && count <= 0) continue;
        rows.push_back({bucket->GetName(), count});
    }
}

// An empty filter keeps every row. Otherwise the text may stand anywhere in the name and case is
// ignored: "err" keeps "Read Error". Only -1 means not found, as a match at the start gives 0.
void CtrlZIRRuntimeMessagePanel::FilterCounts(const std::vector<MessageCount>& in,
                                              std::vector<MessageCount>& out) const
{
    out.clear();
    for (const MessageCount& row : in)
        if (m_filter.IsEmpty() || row.name.GetIndexOfSubStringIgnoringCase(m_filter, 0) != -1) out.push_back(row);
}

void CtrlZIRRuntimeMessagePanel::UpdateTable()
{
    // Without a logger the table keeps the rows it has.
    if (!m_logger) return;
    std::vector<MessageCount> all, rows;
    GetCounts(all);
    FilterCounts(all, rows);
    // Only kSortUp puts the largest first: counts 3, 0, 7 become 7, 3, 0. kSortDown and kSortNone
    // both give 0, 3, 7.
    const bool descending = m_sortDirection == kSortUp;
    if (m_sortColumn.get() == m_nameColumn.get())
        std::sort(rows.begin(), rows.end(), [descending](const MessageCount& a, const MessageCount& b) {
            return descending ? b.name < a.name : a.name < b.name;
        });
    else if (m_sortColumn.get() == m_countColumn.get())
        std::sort(rows.begin(), rows.end(), [descending](const MessageCount& a, const MessageCount& b) {
            // The comparison must stay strict, as std::sort requires; rows with equal counts come
            // in no fixed order.
            return descending ? b.count < a.count : a.count < b.count;
        });
    // The cells must be fitted before the texts are written, so that each row has a cell and
    // surplus old rows are gone.
    BuildTable(static_cast<unsigned>(rows.size()));
    for (unsigned i = 0; i < rows.size(); ++i) UpdateRow(i, rows[i]);
}

void CtrlZIRRuntimeMessagePanel::BuildTable(unsigned rowCount)
{
    // The name column comes first, which makes it the left-aligned one and the one whose length
    // decides between growing and shrinking.
    ZIRRuntimeTable::BuildTable(*m_tableView, {m_nameColumn.get(), m_countColumn.get()}, rowCount, m_cellsCreated);
}

void CtrlZIRRuntimeMessagePanel::UpdateRow(unsigned index, const MessageCount& row)
{
    // A missing cell is skipped, so one column's gap does not stop the other's text.
    if (VObjectRef<CtrlCell> cell = m_nameColumn->GetCellAt(index)) cell->SetText(row.name);
    if (VObjectRef<CtrlCell> cell = m_countColumn->GetCellAt(index))
        cell->SetText(SString::WithFormat<16>("%d", row.count));
}

} // namespace VCtrl
