/*
 * Holds a table's columns and paints what runs across them. Columns come in through the two add
 * methods, which accept no other kind of child and register the panel as listener and delegate. A
 * column's size change then comes back as an event, which widens or heightens the panel and lays
 * the stack out again, with m_growing keeping the panel's own layout from re-entering that path.
 * Selection calls pass through one gate for rows and one for columns, which apply the flags,
 * update the selection and notify listeners. Drawing reads both selections and takes row positions
 * from the first column.
 */
#include "CtrlTableViewPanel.h"

#include "CtrlEvent.h"
#include "CtrlTableColumn.h"
#include "CtrlTableViewPanelStyle.h"
#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"
#include "VColour.h"

#include <algorithm>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlTableViewPanel, CtrlAutoStackBox)

namespace {

using Style = CtrlTableViewPanelStyle;

// A flag the style holds, else on.
bool StyleFlag(const Ctrl& control, unsigned index)
{
    // No style, or a style without the attribute, counts as on, so a feature disappears only where
    // a style says false.
    const VObjectRef<CtrlStyle> style = control.GetEffectiveStyle();
    return !style || !style->HasAttribute(index) || style->GetBoolAttribute(index);
}

float StyleThickness(const Ctrl& control, unsigned index)
{
    // The same rule as for the flags, with a thickness of 1 as the fallback.
    const VObjectRef<CtrlStyle> style = control.GetEffectiveStyle();
    return style && style->HasAttribute(index) ? style->GetFloatAttribute(index) : 1.0f;
}

} // namespace

// A derived class passes its own class object; null means the panel's own.
CtrlTableViewPanel::CtrlTableViewPanel(const VObjectRef<CtrlStyle>& style, VClass* cls)
    : CtrlAutoStackBox(style, cls ? cls : TheClass())
{
}

// Columns are reference counted and may outlive the panel, so each one must drop its raw pointers
// back to it, both as listener and as delegate.
CtrlTableViewPanel::~CtrlTableViewPanel()
{
    if (const ChildArray* children = GetChildCtrlArray())
        for (const VObjectRef<Ctrl>& child : *children)
        {
            if (!child) continue;
            child->RemoveListener(this);
            if (child->IsKindOfClass(CtrlTableColumn::TheClass()))
                static_cast<CtrlTableColumn*>(child.get())->SetDelegate(nullptr);
        }
}

// Sets only part of the attributes. Those left out, such as optDrawRowDividers or
// colSecRowSelection, are settled when drawing, through the fallbacks passed there.
VObjectRef<CtrlStyle> CtrlTableViewPanel::GetClassStyle()
{
    auto s = CtrlTableViewPanelStyle::NewTyped();
    const SColour highlight(VColour::StandardControlHighlight());
    const SColour border(VColour::StandardControlBorder());
    s->SetAttribute(Style::optDrawColDividers, true);
    s->SetAttribute(Style::colColSelection, highlight);
    s->SetAttribute(Style::colColDivider, border);
    s->SetAttribute(Style::colRowDivider, border);
    s->SetAttribute(Style::colRowSelection, highlight);
    s->SetAttribute(CtrlStyle::colFill, SColour(VColour::White()));
    s->SetAttribute(CtrlStyle::colAltFill, SColour(VColour::LightGrey()).GetAlphaCopy(0.25f));
    s->SetAttribute(CtrlStyle::colBorder, border);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

VObjectRef<CtrlStyle> CtrlTableViewPanel::AllocateNewStyle() const
{
    // The table's own attributes need their own table of defaults.
    return CtrlTableViewPanelStyle::NewTyped();
}

void CtrlTableViewPanel::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    CtrlAutoStackBox::Serialize(node, mode);
    // The last argument of each call equals the member's initial value in the header: several rows
    // may be selected, columns not at all. Keep the two in step. The selected rows and columns
    // themselves are not written here.
    ValueKeys::Serialize(node, "optMultiRowSelection", m_multiRows, mode, true);
    ValueKeys::Serialize(node, "optAllowRowSelection", m_allowRows, mode, true);
    ValueKeys::Serialize(node, "optMultiColumnSelection", m_multiColumns, mode, false);
    ValueKeys::Serialize(node, "optAllowColumnSelection", m_allowColumns, mode, false);
}

// --- Columns -------------------------------------------------------------------

void CtrlTableViewPanel::Adopt(Ctrl* column)
{
    // Needs a column already in the child array: the cast relies on the class check in both
    // callers, and the layout that follows has to include the new column.
    column->AddListener(this, CtrlEvent::eRectChanged);
    static_cast<CtrlTableColumn*>(column)->SetDelegate(this);
    UpdateChildRects();
}

bool CtrlTableViewPanel::AddChildToArrayOnly(Ctrl* child)
{
    if (!child || !child->IsKindOfClass(CtrlTableColumn::TheClass())) return false;
    if (!CtrlAutoStackBox::AddChildToArrayOnly(child)) return false;
    // The count already includes the new child, so the first column gets 1 and the third gets 3.
    // AddChild leaves the ID alone.
    child->SetID(static_cast<int>(ChildCtrlCount()));
    Adopt(child);
    return true;
}

bool CtrlTableViewPanel::AddChild(Ctrl* child)
{
    if (!child || !child->IsKindOfClass(CtrlTableColumn::TheClass())) return false;
    if (!CtrlAutoStackBox::AddChild(child)) return false;
    Adopt(child);
    return true;
}

// The stack's own layout may resize the panel to fit its columns, so the old size is kept and the
// larger value of each dimension put back: 300 x 100 laid out to 240 x 120 ends as 300 x 120.
// While the stack moves columns, m_growing makes HandleControlEvent ignore their events. The
// earlier flag value is restored rather than false, so a call made while the guard is up doesn't
// lift it.
void CtrlTableViewPanel::UpdateChildRects()
{
    const int width = Width();
    const int height = Height();
    const bool wasGrowing = m_growing;
    m_growing = true;
    CtrlAutoStackBox::UpdateChildRects();
    m_growing = wasGrowing;
    if (Width() < width || Height() < height) SetRect(X(), Y(), std::max(width, Width()), std::max(height, Height()));
}

// Answers only to a column's rect change that didn't come from the panel's own layout. The room
// needed is the sum of the widths and the largest height: columns of 100, 80 and 120, the tallest
// 260, need 300 x 260, so a panel of 250 x 300 becomes 300 x 300.
void CtrlTableViewPanel::HandleControlEvent(const CtrlEvent& event)
{
    Ctrl* sender = event.GetSender();
    if (event.GetEventID() != CtrlEvent::eRectChanged || !sender ||
        !sender->IsKindOfClass(CtrlTableColumn::TheClass()) || m_growing)
        return;
    int width = 0;
    int height = 0;
    for (const VObjectRef<Ctrl>& child : Children())
    {
        if (!child || !child->IsKindOfClass(CtrlTableColumn::TheClass())) continue;
        width += child->Width();
        height = std::max(height, child->Height());
    }
    // The guard covers the panel's own resize and must be down again before the layout below,
    // which raises it for itself. That layout moves the columns to the right of the one that
    // changed.
    m_growing = true;
    SetRect(X(), Y(), std::max(width, Width()), std::max(height, Height()));
    m_growing = false;
    UpdateChildRects();
    Invalidate();
}

VObjectRef<CtrlTableColumn> CtrlTableViewPanel::GetColumnAt(unsigned index) const
{
    // An index past the end or a child that isn't a column gives a null reference, so callers must
    // test the result.
    if (index >= ChildCtrlCount()) return {};
    Ctrl* child = GetChildAtIndex(index);
    if (!child || !child->IsKindOfClass(CtrlTableColumn::TheClass())) return {};
    return VObjectRef<CtrlTableColumn>(static_cast<CtrlTableColumn*>(child));
}

VObjectRef<CtrlCell> CtrlTableViewPanel::GetCellAt(unsigned column, unsigned row) const
{
    const VObjectRef<CtrlTableColumn> c = GetColumnAt(column);
    return c ? c->GetCellAt(row) : VObjectRef<CtrlCell>();
}

// The first column's children stand for the rows of the whole table; without a column there are 0.
unsigned CtrlTableViewPanel::GetNumberOfRows() const
{
    const VObjectRef<CtrlTableColumn> first = GetColumnAt(0);
    return first ? static_cast<unsigned>(first->ChildCtrlCount()) : 0u;
}

void CtrlTableViewPanel::SetColumnWidth(unsigned column, unsigned width)
{
    const VObjectRef<CtrlTableColumn> c = GetColumnAt(column);
    if (!c) return;
    // Only the width changes here. The column's rect event then reaches HandleControlEvent, which
    // moves its neighbours; a narrower column leaves the panel as wide as it was.
    c->SetRect(c->X(), c->Y(), static_cast<int>(width), c->Height());
}

// --- Selection -----------------------------------------------------------------

void CtrlTableViewPanel::Changed()
{
    // Row and column changes send the same event, so a listener has to ask the panel which
    // selection differs.
    NotifyListeners(CtrlEvent::eValueChanged);
    Invalidate();
}

namespace {

// The numbers are the values of the panel's private Change enum, which this free function can't
// name: 0 Toggle, 1 Contiguous, anything else Alone. Reordering the enum would swap the operations
// without an error.
void Apply(MultiSelection& selection, int change, int index)
{
    if (change == 0)
        selection.SelectToggle(index);
    else if (change == 1)
        selection.SelectContiguous(index);
    else
        selection.Select(index);
}

} // namespace

// With single selection the old rows are cleared first, so a toggle then meets an empty selection
// and selects the row even if it was selected before. That clearing notifies on its own, so
// listeners hear of an empty selection before the new one.
void CtrlTableViewPanel::ChangeRows(Change change, unsigned row)
{
    if (!m_allowRows) return;
    if (!m_multiRows) ClearRowSelection();
    Apply(m_rows, static_cast<int>(change), static_cast<int>(row));
    Changed();
}

void CtrlTableViewPanel::ChangeColumns(Change change, unsigned column)
{
    if (!m_allowColumns) return;
    if (!m_multiColumns) ClearColumnSelection();
    Apply(m_columns, static_cast<int>(change), static_cast<int>(column));
    Changed();
}

void CtrlTableViewPanel::ToggleRowSelection(unsigned row) { ChangeRows(Change::Toggle, row); }
void CtrlTableViewPanel::AddRowToSelectionContiguous(unsigned row) { ChangeRows(Change::Contiguous, row); }
void CtrlTableViewPanel::AddRowToSelection(unsigned row) { ChangeRows(Change::Alone, row); }
void CtrlTableViewPanel::ToggleColumnSelection(unsigned column) { ChangeColumns(Change::Toggle, column); }
void CtrlTableViewPanel::AddColumnToSelectionContiguous(unsigned column) { ChangeColumns(Change::Contiguous, column); }
void CtrlTableViewPanel::AddColumnToSelection(unsigned column) { ChangeColumns(Change::Alone, column); }

// Doesn't look at the permission flags, so a selection left from before row selection was turned
// off can still be emptied. Listeners are notified even when nothing was selected.
void CtrlTableViewPanel::ClearRowSelection()
{
    m_rows.Clear();
    Changed();
}

void CtrlTableViewPanel::ClearColumnSelection()
{
    m_columns.Clear();
    Changed();
}

void CtrlTableViewPanel::SelectAllRows()
{
    // A table that takes no row selection gets none from here either.
    if (!m_multiRows || !m_allowRows) return;
    // Clearing must come first, since toggling a row that is already selected would drop it. Going
    // to m_rows directly, not through ToggleRowSelection, gives one notification for the whole
    // table instead of one per row.
    m_rows.Clear();
    const int rows = static_cast<int>(GetNumberOfRows());
    for (int r = 0; r < rows; ++r) m_rows.SelectToggle(r);
    Changed();
}

// --- Drawing -------------------------------------------------------------------

void CtrlTableViewPanel::DrawRows(GraphicsContext& context, const CtrlTableColumn& first, const TRect<int>& update)
{
    // The first column's cells alone set the position and height of each row, and the painting
    // runs across the full panel width.
    const ChildArray* cells = first.GetChildCtrlArray();
    if (!cells || cells->IsEmpty()) return;
    const SColour border(VColour::StandardControlBorderLighter());
    const SColour rowSelection =
        CtrlStyle::GetColour(this, Style::colRowSelection, SColour(VColour::StandardControlHighlight()));
    const SColour secondary = CtrlStyle::GetColour(this, Style::colSecRowSelection, rowSelection.GetLighterCopy(0.8f));
    const SColour rowDivider = CtrlStyle::GetColour(this, Style::colRowDivider, border);
    const SColour selectedDivider = CtrlStyle::GetColour(this, Style::colSelectedRowDivider, border);
    const SColour alternate = CtrlStyle::GetColour(this, CtrlStyle::colAltFill, SColour(VColour::LightBlue()));
    const bool alternating = StyleFlag(*this, Style::optColourAlternate);
    const bool dividers = StyleFlag(*this, Style::optDrawRowDividers);
    const float thickness = StyleThickness(*this, Style::realRowDividerThickness);
    const float w = static_cast<float>(Width());
    const int count = static_cast<int>(cells->Count());
    const int top = first.Y();

    // Rows lie top to bottom: the first one that reaches the update rect,
    // then on until one starts below it.
    const auto begin = cells->begin();
    // The binary search needs cell bottoms that never decrease; a null cell counts as lying above.
    // With rows 20 high from 0 and an update rect from 50 to 80, the bottoms 20 and 40 are passed
    // over and drawing starts at row 2. Row 4 starts exactly at 80 and is still drawn; row 5, at
    // 100, ends the loop.
    const auto firstShown = std::partition_point(begin, cells->end(), [&](const VObjectRef<Ctrl>& c) {
        return !c || top + c->Y() + c->Height() < update.y;
    });
    const int bottom = update.y + update.height;
    for (int r = static_cast<int>(firstShown - begin); r < count; ++r)
    {
        const Ctrl* cell = (*cells)[static_cast<size_t>(r)].get();
        if (!cell) continue;
        const int y = top + cell->Y();
        const int h = cell->Height();
        if (y > bottom) break;
        const float fy = static_cast<float>(y);
        const float fh = static_cast<float>(h);
        const GraphicsRect background(1.0f, fy + 1.0f, w - 1.0f, fh - 1.0f);
        // Selection wins over the alternate colour. The anchor row gets the main selection colour
        // and the other selected rows the secondary one; unselected rows with an even index keep
        // the panel's fill.
        if (m_rows.IsSelected(r))
            context.DrawRectSolid(background, m_rows.GetAnchor() == r ? rowSelection : secondary);
        else if (alternating && (r % 2) == 1)
            context.DrawRectSolid(background, alternate);
        if (dividers && count > 1)
        {
            const SColour& colour = m_rows.IsSelected(r + 1) ? selectedDivider : rowDivider;
            // The line under a row is also the top of the next, hence the look at r + 1 for its
            // colour. The last row gets none below it, and a table of one row has no dividers.
            if (r < count - 1)
                context.DrawLine(GraphicsPoint(0.0f, fy + fh), GraphicsPoint(w, fy + fh), colour, thickness,
                                 GraphicsContext::kLineStyleSolid);
            if (r == 0)
                context.DrawLine(GraphicsPoint(0.0f, fy), GraphicsPoint(w, fy), colour, thickness,
                                 GraphicsContext::kLineStyleSolid);
        }
        if (r == m_highlightedRow)
            context.DrawRoundedRect(GraphicsRect(0.0f, fy, w, fh), 5.0f, rowSelection, 2.0f,
                                    GraphicsContext::kLineStyleSolid);
    }
}

void CtrlTableViewPanel::Draw(GraphicsContext& context)
{
    const TRect<int> bounds(0, 0, Width(), Height());
    // An empty absolute update rect is taken as a request for the whole panel.
    const TRect<int> update =
        context.GetAbsoluteUpdateRect().IsEmpty() ? bounds : context.GetLocalUpdateRect().Intersection(bounds);
    ClipRectContext clip(context, update);
    const SColour lighter(VColour::StandardControlBorderLighter());
    const SColour columnDivider = CtrlStyle::GetColour(this, Style::colColDivider, lighter);
    const SColour columnSelection =
        CtrlStyle::GetColour(this, Style::colColSelection, SColour(VColour::StandardControlHighlight()));
    const SColour border = CtrlStyle::GetColour(this, CtrlStyle::colBorder, SColour(VColour::StandardControlBorder()));
    const SColour fill = CtrlStyle::GetColour(this, CtrlStyle::colFill, SColour(VColour::Transparent()));
    const bool columnDividers = StyleFlag(*this, Style::optDrawColDividers);
    const bool drawBorder = StyleFlag(*this, CtrlStyle::optDrawBorder);
    const float columnThickness = StyleThickness(*this, Style::realColDividerThickness);
    const float h = static_cast<float>(Height());

    context.DrawRectSolid(GraphicsRect(0.0f, 0.0f, static_cast<float>(Width()), h), fill);
    const size_t count = ChildCtrlCount();
    // Column 0 brings the row backgrounds with it, so they lie under the dividers and selection
    // frames of the columns that follow.
    for (size_t i = 0; i < count; ++i)
    {
        const VObjectRef<CtrlTableColumn> column = GetColumnAt(static_cast<unsigned>(i));
        if (!column) continue;
        const float x = static_cast<float>(column->X());
        if (i == 0)
            DrawRows(context, *column, update);
        else if (columnDividers)
        {
            // Each column after the first draws its left edge, and the last one its right edge
            // too: columns at 0 and 100, the second 50 wide, give lines at 100.5 and 150.5. The
            // half pixel puts a line of thickness 1 on a single pixel column.
            context.DrawLine(GraphicsPoint(x + 0.5f, 0.5f), GraphicsPoint(x + 0.5f, h - 0.5f), columnDivider,
                             columnThickness, GraphicsContext::kLineStyleSolid);
            if (i == count - 1)
            {
                const float right = x + static_cast<float>(column->Width()) + 0.5f;
                context.DrawLine(GraphicsPoint(right, 0.5f), GraphicsPoint(right, h - 0.5f), columnDivider,
                                 columnThickness, GraphicsContext::kLineStyleSolid);
            }
        }
        // A column selection kept while column selection is off is not shown, unlike rows, whose
        // selection is drawn whatever m_allowRows says.
        if (m_allowColumns && m_columns.IsSelected(static_cast<int>(i)))
            context.DrawRect(GraphicsRect(x - 1.0f, 1.0f, static_cast<float>(column->Width()) + 2.0f, h - 2.0f),
                             columnSelection, 2.5f, GraphicsContext::kLineStyleSolid);
    }
    // The children come after the backgrounds and dividers so that cells lie on top, and the
    // border last so that no cell covers it.
    Ctrl::Draw(context);
    if (drawBorder) context.DrawRect(GetBoundsAsGraphicsRect(true), border, 1.0f, GraphicsContext::kLineStyleSolid);
}

} // namespace VCtrl
