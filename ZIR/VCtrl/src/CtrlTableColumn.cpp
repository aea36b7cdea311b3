/*
 * Stacks table cells as rows, draws and hit-tests them by binary search, and reports clicks on
 * them to the delegate. A new cell travels from AddCell through AppendNewCell and SetParent to
 * AddChildToArrayOnly, which numbers it and, through AdoptRow, makes the column its listener. Its
 * presses and releases then return to HandleControlEvent, which turns the sender into a row index.
 * Both searches rely on rows ordered by Y, so each asks RowsLieDownwards first and otherwise falls
 * back to the general walk.
 */
#include "CtrlTableColumn.h"

#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"
#include "GraphicsRenderer.h"

#include <algorithm>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlTableColumn, CtrlAutoSizeBox)

namespace {

// The cells hear the column for presses and releases of the left button.
constexpr uint64_t kRowEvents = CtrlEvent::eMouseLButtonDown | CtrlEvent::eMouseLButtonUp;

} // namespace

CtrlTableColumn::CtrlTableColumn(const VObjectRef<CtrlStyle>& style, VClass* cls)
    : CtrlAutoSizeBox(style, cls ? cls : TheClass())
{
    CtrlAutoSizeBox::SetSpacing(20, 0, 0, 0, 0, 0, true);
}

CtrlTableColumn::~CtrlTableColumn() = default;

void CtrlTableColumn::Draw(GraphicsContext& context)
{
    const ChildArray* rows = GetChildCtrlArray();
    const size_t count = ChildCtrlCount();
    if (!IsVisible() || !rows || count < 2 || context.GetAbsoluteUpdateRect().IsEmpty() || !RowsLieDownwards())
    {
        DrawChildren(context);
        return;
    }
    // Only the rows that meet the update rect: a paint of a long column
    // costs what its visible rows cost.
    const TRect<int>& local = context.GetLocalUpdateRect();
    const bool covered =
        local.x <= 0 && local.y <= 0 && local.x + local.width >= Width() && local.y + local.height >= Height();
    const auto begin = rows->begin();
    const auto end = rows->end();
    // Both predicates are monotonic only while the rows lie in order of Y. With rows 20 high and
    // an update rect at y 45 of height 30, rows 0 and 1 end at or above 45, so first is row 2; row
    // 4 starts at 80, past 75, so last stops there. Widening by one on each side then draws rows 1
    // to 4.
    auto first = std::partition_point(
        begin, end, [&](const VObjectRef<Ctrl>& c) { return c && c->Y() + c->Height() <= local.y; });
    auto last = std::partition_point(
        first, end, [&](const VObjectRef<Ctrl>& c) { return c && c->Y() < local.y + local.height; });
    // One row more each side for anything drawn past a row's edge.
    if (first != begin) --first;
    if (last != end) ++last;
    // A row's drawing may change the tree: walk a copy.
    const std::vector<VObjectRef<Ctrl>> shown(first, last);
    for (const VObjectRef<Ctrl>& row : shown)
    {
        if (!row || !row->IsVisible()) continue;
        ChildDrawContext scope(context, row.get(), this);
        if (!scope.Enter(covered)) continue;
        GraphicsRenderer* renderer = row->GetRenderer().get();
        if (!renderer) continue;
        if (row->IsEnabled())
            renderer->Draw(context, row.get());
        else
            renderer->DrawDisabled(context, row.get());
    }
}

bool CtrlTableColumn::RowsLieDownwards() const
{
    // Only the first two rows are compared, and they stand for the whole column, which keeps the
    // test at constant cost. The callers check first that there are at least two rows.
    const Ctrl* first = GetChildAtIndex(0);
    const Ctrl* second = GetChildAtIndex(1);
    return first && second && second->Y() >= first->Y() + first->Height();
}

void CtrlTableColumn::AdoptRow(Ctrl* cell)
{
    cell->SetBoundsResizeMode(1);
    cell->AddListener(this, kRowEvents);
    UpdateChildRects();
}

bool CtrlTableColumn::AddChildToArrayOnly(Ctrl* child)
{
    // Refusing everything but cells here is what lets GetCellAt cast a row without a check of its
    // own.
    if (!child || !child->IsKindOfClass(CtrlCell::TheClass())) return false;
    ChildArray* rows = GetMutableChildCtrlArray();
    if (m_addingNewCell && rows)
    {
        // A cell made just now is in no array: the base's search of every
        // row for it would make a long fill quadratic.
        rows->AddObjectTyped(VObjectRef<Ctrl>(child));
        UpdateChildRects();
    }
    else if (!CtrlAutoSizeBox::AddChildToArrayOnly(child))
    {
        return false;
    }
    AdoptRow(child);
    // The cell is already in the array, so the count is its position + 1: the third cell gets id 3
    // and is row 2. HandleControlEvent counts on this numbering for its quick lookup.
    child->SetID(static_cast<int>(ChildCtrlCount()));
    return true;
}

bool CtrlTableColumn::AddChild(Ctrl* child)
{
    if (!CtrlAutoSizeBox::AddChild(child)) return false;
    AdoptRow(child);
    return true;
}

void CtrlTableColumn::HandleControlEvent(const CtrlEvent& event)
{
    const auto id = event.GetEventID();
    if (id != CtrlEvent::eMouseLButtonDown && id != CtrlEvent::eMouseLButtonUp) return;
    Ctrl* sender = event.GetSender();
    if (!m_delegate || !sender || !sender->IsKindOfClass(CtrlCell::TheClass())) return;
    const ChildArray* rows = GetChildCtrlArray();
    if (!rows) return;
    const unsigned count = static_cast<unsigned>(ChildCtrlCount());
    // A row's id is its position + 1 until rows are removed; else a search.
    unsigned row = static_cast<unsigned>(sender->ID() - 1);
    // The id is only a hint and is confirmed against the array. If row 1 is removed, the cell with
    // id 5 moves from row 4 to row 3; slot 4 no longer holds it, so the search runs and finds 3.
    // An id below 1 is caught here because subtracting 1 would give no valid index.
    if (sender->ID() < 1 || row >= count || (*rows)[row].get() != sender)
    {
        row = 0;
        while (row < count && (*rows)[row].get() != sender) ++row;
    }
    if (row == count) return;

    const bool press = id == CtrlEvent::eMouseLButtonDown;
    switch (SelectionClickFor(press, event.GetModifiers(), press && m_delegate->IsRowSelected(row)))
    {
        case SelectionClick::Toggle:
            m_delegate->ToggleRowSelection(row);
            break;
        case SelectionClick::Contiguous:
            m_delegate->AddRowToSelectionContiguous(row);
            break;
        case SelectionClick::Alone:
            m_delegate->AddRowToSelection(row);
            break;
        case SelectionClick::None:
            break;
    }
}

Ctrl* CtrlTableColumn::ChildAtRelativePoint(const TPoint<int>& point) const
{
    const ChildArray* rows = GetChildCtrlArray();
    const size_t count = ChildCtrlCount();
    if (!rows || count < 2) return CtrlAutoSizeBox::ChildAtRelativePoint(point);
    const auto begin = rows->begin();
    const auto end = rows->end();
    // Only rows laid out downwards without overlap (not while a fill holds
    // the layout) are searched; anything else takes the general walk.
    if (!RowsLieDownwards()) return CtrlAutoSizeBox::ChildAtRelativePoint(point);
    // Finds the first row whose bottom lies below the point. A row's bottom edge belongs to the
    // next one: with rows 20 high, y 20 skips row 0 and lands in row 1. Past the last row there is
    // no hit.
    const auto below = std::partition_point(begin, end, [&](const VObjectRef<Ctrl>& c) {
        return c && c->Y() + c->Height() <= point.y;
    });
    if (below == end || !*below) return nullptr;
    Ctrl* row = below->get();
    const TPoint<int> local(point.x - row->X(), point.y - row->Y());
    if (!row->IsVisible() || row->GetZOrder() <= 0 || !row->PointInActiveZone(local)) return nullptr;
    return row;
}

VObjectRef<CtrlCell> CtrlTableColumn::AddCell(const VFoundation::SString& text)
{
    VObjectRef<CtrlCell> cell = CtrlCell::NewTyped();
    AppendNewCell(cell.get(), text);
    return cell;
}

VObjectRef<CtrlCellWithTextAndButton> CtrlTableColumn::AddCellWithTextAndButton(const VFoundation::SString& text)
{
    VObjectRef<CtrlCellWithTextAndButton> cell = CtrlCellWithTextAndButton::NewTyped();
    AppendNewCell(cell.get(), text);
    return cell;
}

void CtrlTableColumn::AppendNewCell(CtrlCell* cell, const VFoundation::SString& text)
{
    cell->SetText(text);
    // The flag must cover just this SetParent call, since it makes AddChildToArrayOnly skip the
    // duplicate search. A cell that might already be a row must not be added while it is set.
    m_addingNewCell = true;
    cell->SetParent(this);
    m_addingNewCell = false;
}

VObjectRef<CtrlCell> CtrlTableColumn::GetCellAt(unsigned row) const
{
    if (row >= ChildCtrlCount()) return {};
    // Only cells are ever rows.
    return VObjectRef<CtrlCell>(static_cast<CtrlCell*>(GetChildAtIndex(row)));
}

unsigned CtrlTableColumn::GetRowIndexOfCell(const VObjectRef<CtrlCell>& cell) const
{
    const unsigned count = static_cast<unsigned>(ChildCtrlCount());
    for (unsigned row = 0; row < count; ++row)
        if (GetChildAtIndex(row) == cell.get()) return row;
    return count;
}

void CtrlTableColumn::InsertCell(unsigned long row, const VObjectRef<CtrlCell>& cell)
{
    if (!cell) return;
    const size_t count = ChildCtrlCount();
    // Rows can only be appended, so the rows after k are taken off, the cell is added, and they
    // are put back. With five rows and row 1, rows 4, 3 and 2 come off, the cell becomes row 2
    // with id 3, and the others return with ids 4 to 6.
    const size_t k = row < count ? row : 0;
    const bool wasLocked = AreChildPositionsLocked();
    PreventChildRectsBeingUpdated(true);
    std::vector<VObjectRef<Ctrl>> later;
    for (size_t i = count; i > k + 1; --i)
    {
        // The reference is taken before RemoveChild so that the cell survives while it has no
        // parent. Inserting at the front restores the original order, as the loop runs backwards.
        VObjectRef<Ctrl> kept(GetChildAtIndex(i - 1));
        RemoveChild(kept.get());
        later.insert(later.begin(), kept);
    }
    cell->SetParent(this);
    for (const VObjectRef<Ctrl>& kept : later) kept->SetParent(this);
    // A lock the caller already held stays in place, so a caller can group several inserts under
    // one lock.
    if (!wasLocked) PreventChildRectsBeingUpdated(false);
}

void CtrlTableColumn::RemoveCells(const std::vector<unsigned>& rows)
{
    // The cells are collected before any is removed, because each removal would shift the indices
    // still to be read.
    VObjectRef<ChildArray> doomed = ChildArray::NewTyped();
    const size_t count = ChildCtrlCount();
    for (const unsigned row : rows)
        if (row < count) doomed->AddObjectTyped(VObjectRef<Ctrl>(GetChildAtIndex(row)));
    RemoveChildren(doomed.get());
    UpdateChildRects();
}

} // namespace VCtrl
