/*
 * Turns mouse input on column titles into column selection, width changes and sort requests. A
 * cell decides on the press whether it is a resize, a sort or a plain click. Plain clicks and
 * rectangle changes reach the header as control events, and it passes them to the internal
 * delegate with the cell's position as the column index, so cells and columns must stand in the
 * same order. Sort presses go from the cell to the header, which updates the arrows before it
 * calls the outer sort delegate. Cells and header hold their delegates as plain pointers, so these
 * must be cleared before the target goes away.
 */
#include "CtrlTableHeader.h"

#include "CtrlEvent.h"
#include "GraphicsContext.h"
#include "VColour.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <algorithm>
#include <vector>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlTableHeaderCell, CtrlCell)
V_IMPLEMENT_CLASS(CtrlTableHeader, CtrlAutoStackBox)

// --- Header cell ---------------------------------------------------------------

CtrlTableHeaderCell::CtrlTableHeaderCell(VClass* cls) : CtrlCell(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()) {}

CtrlTableHeaderCell::~CtrlTableHeaderCell() = default;

void CtrlTableHeaderCell::SetTableColumn(VObjectRef<CtrlTableColumn> column)
{
    // The title is read just here, so a column must have its title before it is attached. A null
    // column leaves the earlier text standing.
    m_column = std::move(column);
    if (m_column) SetText(m_column->GetTitle());
    Invalidate();
}

VObjectRef<CtrlTableColumn> CtrlTableHeaderCell::GetTableColumn() const { return m_column; }

bool CtrlTableHeaderCell::HasTitle(const VFoundation::SString& title) const
{
    // The comparison uses the column's present title, not the cell's text; a cell without a column
    // matches nothing.
    return m_column && m_column->GetTitle().StdString() == title.StdString();
}

void CtrlTableHeaderCell::SetSortDirection(ITableSortDelegate::SortDirection direction)
{
    m_sortDirection = direction;
    Invalidate();
}

bool CtrlTableHeaderCell::InResizeBand(const TPoint<int>& point) const
{
    const int w = Width();
    // The band is half-open: in a cell 100 wide it covers x 95 to 99.
    return point.x >= w - kResizeBand && point.x < w && point.y >= 0 && point.y < Height();
}

bool CtrlTableHeaderCell::InSortArea(const TPoint<int>& point) const
{
    const int w = Width();
    const int h = Height();
    // A square as wide as the cell is high, directly left of the resize band so that the two never
    // overlap. In a cell 100 by 20 it covers x 75 to 94.
    return point.x >= w - h - kResizeBand && point.x < w - kResizeBand && point.y >= 0 && point.y < h;
}

void CtrlTableHeaderCell::UpdateResizeEdge(const TPoint<int>& point)
{
    m_overResizeEdge = InResizeBand(point) && m_column && m_column->IsResizable();
    VMouse::SetCursor(VMouseCursor::SystemCursor(m_overResizeEdge ? VMouseCursor::kLeftRightCursor
                                                                  : VMouseCursor::kArrowCursor));
}

bool CtrlTableHeaderCell::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    // The edge state is worked out anew from the press point, so a press without an earlier move
    // still starts a resize correctly.
    UpdateResizeEdge(point);
    m_resizing = m_overResizeEdge;
    if (m_resizing) BecomeModal();
    m_lastPoint = point;
    if (!m_resizing)
    {
        if (InSortArea(point) && m_sortDelegate)
        {
            // A sorted column flips between up and down, while an unsorted one starts with the
            // delegate's default. With the header as delegate, repeated clicks go from none to
            // down, up, down and so on.
            ITableSortDelegate::SortDirection next = ITableSortDelegate::kSortUp;
            if (m_sortDirection == ITableSortDelegate::kSortUp)
                next = ITableSortDelegate::kSortDown;
            else if (m_sortDirection == ITableSortDelegate::kSortNone)
                next = m_sortDelegate->GetDefaultSortDirection(m_column);
            m_sortDelegate->SortByColumnAndMode(next, m_column);
            // Set after the call, so this cell ends up with the requested direction whatever marks
            // were set during the sort.
            m_sortDirection = next;
        }
        else
        {
            // The base handles the press only when it was neither a resize nor a sort, so those
            // presses do not also select the column.
            Ctrl::OnMouseLButtonDown(point, modifiers);
        }
    }
    Invalidate();
    return true;
}

bool CtrlTableHeaderCell::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (m_resizing)
    {
        // Signed throughout: a drag far to the left must not wrap round.
        long long width = static_cast<long long>(Width()) + (point.x - m_lastPoint.x);
        const long long minimum = m_column ? static_cast<long long>(m_column->GetMinWidth()) : 0;
        if (m_column && m_column->GetMaxWidth() != CtrlTableColumn::kNoMaximumWidth)
            width = std::min(width, static_cast<long long>(m_column->GetMaxWidth()));
        // The minimum is applied last, so it wins if the limits conflict, and it keeps the width
        // from going negative. From width 100, a move from x 97 to x 110 gives 113, or 105 under a
        // maximum of 105.
        width = std::max(width, minimum);
        // The header listens for this rectangle change and passes the new width on to the column;
        // the cell does not touch its column itself.
        SetRect(X(), Y(), static_cast<int>(width), Height());
        // Each move is measured from the one before, because Width() already contains the earlier
        // steps.
        m_lastPoint = point;
    }
    else
    {
        UpdateResizeEdge(point);
    }
    Invalidate();
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

bool CtrlTableHeaderCell::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    ResignModal();
    // Remembered before the flag is cleared, so that the release that ends a drag is kept from the
    // base and does not count as a click.
    const bool wasResizing = m_resizing;
    m_resizing = false;
    UpdateResizeEdge(point);
    if (!wasResizing) Ctrl::OnMouseLButtonUp(point, modifiers);
    Invalidate();
    return true;
}

void CtrlTableHeaderCell::Draw(GraphicsContext& context)
{
    if (!m_sortDelegate)
    {
        CtrlCell::Draw(context);
        return;
    }
    const int w = Width();
    const int h = Height();
    DrawTextIn(context, GraphicsRect(0.0f, 0.0f, static_cast<float>(w - h), static_cast<float>(h)));

    // A down arrow filling the arrow square, shrunk about its middle and
    // turned half round for direction 1.
    const GraphicsPoint centre(static_cast<float>(w - h / 2), static_cast<float>(h / 2 + 1));
    // For a cell 100 by 20 the corners are (80,1), (100,1) and (90,21) about the centre (90,11).
    // Scaling by 0.4 gives (86,7), (94,7) and (90,15), which points down; the negative factor
    // mirrors it through the centre to (94,15), (86,15) and (90,7), which points up.
    const GraphicsPoint corners[3] = {{static_cast<float>(w - h), 1.0f},
                                      {static_cast<float>(w), 1.0f},
                                      {static_cast<float>(w - h / 2), static_cast<float>(h + 1)}};
    const float turn = m_sortDirection == ITableSortDelegate::kSortUp ? -1.0f : 1.0f;
    std::vector<GraphicsPoint> arrow;
    for (const GraphicsPoint& p : corners)
        arrow.emplace_back(centre.x + turn * 0.4f * (p.x - centre.x), centre.y + turn * 0.4f * (p.y - centre.y));
    SColour colour = CtrlStyle::GetColour(this, CtrlStyle::colAltText, SColour(VColour::Black()));
    if (m_sortDirection != ITableSortDelegate::kSortNone)
    {
        context.DrawPolyLineSolid(arrow, colour);
        return;
    }
    colour.iSetAlpha(50);
    // The outline needs its first point again at the end to close the triangle.
    arrow.push_back(arrow.front());
    context.DrawPolyLine(arrow, colour, 1.0f, GraphicsContext::kLineStyleSolid);
}

// --- Header --------------------------------------------------------------------

CtrlTableHeader::~CtrlTableHeader()
{
    // A cell can be referenced elsewhere and outlive the header, so it must not keep a pointer to
    // it.
    ForEachCell([this](CtrlTableHeaderCell& cell, unsigned) {
        cell.RemoveListener(this);
        cell.SetSortDelegate(nullptr);
    });
}

// The index counts every child, header cell or not, so it equals the child's position. The walk
// has no early exit, which is why the lookups below test whether they have already found a cell.
template <class F>
void CtrlTableHeader::ForEachCell(F&& f) const
{
    unsigned index = 0;
    for (const VObjectRef<Ctrl>& child : Children())
    {
        if (child && child->IsKindOfClass(CtrlTableHeaderCell::TheClass()))
            f(*static_cast<CtrlTableHeaderCell*>(child.get()), index);
        ++index;
    }
}

void CtrlTableHeader::AddCell(VObjectRef<CtrlTableHeaderCell> cell, VObjectRef<CtrlTableColumn> column)
{
    if (!cell) return;
    // Column and rectangle are set before the cell joins the header: AddChildToArrayOnly asks for
    // the default direction by the cell's column, and from then on the header hears the cell's
    // rectangle changes.
    cell->SetTableColumn(column);
    cell->SetRect(0, 0, column ? column->Width() : 0, Height());
    cell->SetParent(this);
    cell->SetStyle(GetEffectiveStyle());
}

VObjectRef<CtrlTableHeaderCell> CtrlTableHeader::AddCellForColumn(VObjectRef<CtrlTableColumn> column)
{
    VObjectRef<CtrlTableHeaderCell> cell = CtrlTableHeaderCell::NewTyped();
    AddCell(cell, std::move(column));
    return cell;
}

bool CtrlTableHeader::AddChildToArrayOnly(Ctrl* child)
{
    if (!child || !child->IsKindOfClass(CtrlTableHeaderCell::TheClass())) return false;
    if (!CtrlAutoStackBox::AddChildToArrayOnly(child)) return false;
    auto* cell = static_cast<CtrlTableHeaderCell*>(child);
    // The cell gets the header, not the outer delegate, so that a sort on one cell can clear the
    // arrows of the others.
    cell->SetSortDelegate(m_sortDelegate ? this : nullptr);
    if (m_sortDelegate) cell->SetSortDirection(m_sortDelegate->GetDefaultSortDirection(cell->GetTableColumn()));
    cell->AddListener(this, CtrlEvent::eRectChanged | CtrlEvent::eMouseLButtonDown | CtrlEvent::eMouseLButtonUp);
    return true;
}

void CtrlTableHeader::HandleControlEvent(const CtrlEvent& event)
{
    Ctrl* sender = event.GetSender();
    if (!sender || !sender->IsKindOfClass(CtrlTableHeaderCell::TheClass()) || !sender->IsChildOf(this)) return;
    const unsigned count = static_cast<unsigned>(ChildCtrlCount());
    unsigned i = 0;
    while (i < count && GetChildAtIndex(i) != sender) ++i;
    if (i == count) return;
    const CtrlEvent::eEventID id = event.GetEventID();
    if (id == CtrlEvent::eMouseLButtonDown || id == CtrlEvent::eMouseLButtonUp)
    {
        if (!m_internalDelegate) return;
        const bool press = id == CtrlEvent::eMouseLButtonDown;
        switch (SelectionClickFor(press, event.GetModifiers(), press && m_internalDelegate->IsColumnSelected(i)))
        {
            case SelectionClick::Toggle:
                m_internalDelegate->ToggleColumnSelection(i);
                break;
            case SelectionClick::Contiguous:
                m_internalDelegate->AddColumnToSelectionContiguous(i);
                break;
            case SelectionClick::Alone:
                m_internalDelegate->AddColumnToSelection(i);
                break;
            case SelectionClick::None:
                break;
        }
        return;
    }
    if (id != CtrlEvent::eRectChanged) return;
    if (m_internalDelegate) m_internalDelegate->SetColumnWidth(i, static_cast<unsigned>(sender->Width()));
    // Runs even without an internal delegate, so the neighbouring cells close up to the new width.
    UpdateChildRects();
}

ITableSortDelegate::SortDirection CtrlTableHeader::GetDefaultSortDirection(VObjectRef<CtrlTableColumn>) const
{
    // Used when a cell with no direction is clicked. The initial arrows take the outer delegate's
    // default instead.
    return kSortDown;
}

void CtrlTableHeader::SortByColumnAndMode(SortDirection direction, VObjectRef<CtrlTableColumn> column)
{
    if (!m_sortDelegate) return;
    SetSortDirectionAndColumn(direction, column);
    m_sortDelegate->SortByColumnAndMode(direction, column);
}

void CtrlTableHeader::SetSortDirectionAndColumn(SortDirection direction, VObjectRef<CtrlTableColumn> column)
{
    ForEachCell([&](CtrlTableHeaderCell& cell, unsigned) {
        // Columns are compared by identity, so equal titles do not matter, and a null column
        // clears every arrow.
        cell.SetSortDirection(column && cell.GetTableColumn().get() == column.get() ? direction : kSortNone);
    });
}

void CtrlTableHeader::SetSortDelegate(ITableSortDelegate* delegate)
{
    m_sortDelegate = delegate;
    ForEachCell([&](CtrlTableHeaderCell& cell, unsigned) {
        cell.SetSortDirection(delegate ? delegate->GetDefaultSortDirection(cell.GetTableColumn()) : kSortNone);
        // Clearing the cell's delegate also switches its drawing back to a plain cell and turns
        // off the sort area.
        cell.SetSortDelegate(delegate ? this : nullptr);
    });
}

VObjectRef<CtrlTableHeaderCell> CtrlTableHeader::GetCellWithTitle(const VFoundation::SString& title) const
{
    VObjectRef<CtrlTableHeaderCell> found;
    ForEachCell([&](CtrlTableHeaderCell& cell, unsigned) {
        if (!found && cell.HasTitle(title)) found = VObjectRef<CtrlTableHeaderCell>(&cell);
    });
    return found;
}

VObjectRef<CtrlTableHeaderCell> CtrlTableHeader::GetCellWithColumn(VObjectRef<CtrlTableColumn> column) const
{
    VObjectRef<CtrlTableHeaderCell> found;
    ForEachCell([&](CtrlTableHeaderCell& cell, unsigned) {
        // The null test keeps an empty reference from matching cells that have no column.
        if (!found && column && cell.GetTableColumn().get() == column.get())
            found = VObjectRef<CtrlTableHeaderCell>(&cell);
    });
    return found;
}

void CtrlTableHeader::Draw(GraphicsContext& context)
{
    // The cells go first so that the dividers lie on top of them. Cells 100 and 50 wide from x 0
    // get lines at x 100 and x 150; the first cell has none at its left edge.
    CtrlAutoStackBox::Draw(context);
    const SColour colour = CtrlStyle::GetColour(this, CtrlStyle::colAltBorder, SColour(VColour::StandardControlBorder()));
    const float bottom = static_cast<float>(Height() - 1);
    bool first = true;
    const Ctrl* last = nullptr;
    ForEachCell([&](CtrlTableHeaderCell& cell, unsigned) {
        if (!first)
        {
            const float x = static_cast<float>(cell.X());
            context.DrawLine(GraphicsPoint(x, 0.0f), GraphicsPoint(x, bottom), colour, 1.0f,
                             GraphicsContext::kLineStyleSolid);
        }
        first = false;
        last = &cell;
    });
    if (last)
    {
        const float x = static_cast<float>(last->X() + last->Width());
        context.DrawLine(GraphicsPoint(x, 0.0f), GraphicsPoint(x, bottom), colour, 1.0f,
                         GraphicsContext::kLineStyleSolid);
    }
}

} // namespace VCtrl
