/*
 * Assembles a scrolling table from a panel of columns and a header held in its own scroll view
 * above it. Both views use the same horizontal scroll bar, so titles and columns move together.
 * AddColumn puts a column in the panel and a matching cell in the header, and the shared index of
 * the two links header clicks and resizes to the right column. UpdateLayout places header, body
 * and bars, and has to run again after a change to the header's height or visibility. Selection
 * calls go straight to the panel.
 */
#include "CtrlTableView.h"

#include "CtrlEvent.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollView.h"
#include "CtrlTableViewPanelStyle.h"
#include "CtrlValueKeys.h"

#include <algorithm>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlTableView, CtrlScrollContainer)

CtrlTableView::CtrlTableView(VClass* cls) : CtrlScrollContainer(cls ? cls : TheClass())
{
    m_headerView = CtrlScrollView::NewTyped();
    m_headerView->SetName(VFoundation::SString("HeaderScrollContainerView"));
    m_headerView->SetDynamicCtrl(true);
    m_headerView->SetStyle(CtrlStyle::GetInvisibleStyle());
    m_headerView->SetHorizontalScrollBar(GetHorizontalScrollBar());
    m_panel = CtrlTableViewPanel::NewTyped();
    m_panel->SetDynamicCtrl(true);
    m_header = CtrlTableHeader::NewTyped();
    m_header->SetDynamicCtrl(true);
    m_header->SetRect(0, 0, 0, kDefaultHeaderHeight);

    m_header->SetSpacing(0, 0, 0, 0, 0, false);
    // The header keeps this pointer without owning the panel, which is why the destructor clears
    // it.
    m_header->SetInternalDelegate(m_panel.get());
    m_headerView->Init(0, {0, 0, 0, m_headerHeight}, this);
    // The container listens to the panel's size and re-decides the bars.
    CtrlScrollContainer::SetScrollingControl(m_panel.get());
    m_headerView->SetScrollingControl(m_header.get());
    m_panel->SetSpacing(0, 0, 0, 0, 0, false);
    Initialize(nullptr, nullptr);
}

CtrlTableView::~CtrlTableView()
{
    // Someone may still hold the header after the table is gone, and its clicks must not reach a
    // panel that no longer exists.
    m_header->SetInternalDelegate(nullptr);
}

void CtrlTableView::Initialize(CtrlTableViewPanelStyle* panelStyle, CtrlStyle* headerStyle)
{
    const VObjectRef<CtrlStyle> panel = panelStyle ? VObjectRef<CtrlStyle>(panelStyle)
                                                   : CtrlStyle::GetClassStyle(CtrlTableViewPanel::TheClass());
    m_panel->SetStyle(panel);
    m_header->SetStyle(headerStyle ? VObjectRef<CtrlStyle>(headerStyle) : panel);
    // Spacing is set after the styles so that zero holds whatever SetStyle did; gaps in just one
    // of the two would shift titles against columns.
    m_header->SetSpacing(0, 0, 0, 0, 0, false);
    m_panel->SetSpacing(0, 0, 0, 0, 0, false);
    GetScrollView()->SetStyle(CtrlStyle::GetInvisibleStyle());
}

// The panel is the scrolled control for the table's whole life, so requests to replace it are
// ignored.
void CtrlTableView::SetScrollingControl(Ctrl*) {}

TRect<int> CtrlTableView::GetMinRect() const
{
    TRect<int> room = CtrlScrollContainer::GetMinRect();
    // The body has only the room below the header: 200 high with a header of 25 leaves 175. A
    // table lower than its header gets 0, not a negative height.
    room.height = std::max(0, room.height - m_headerView->Height());
    return room;
}

void CtrlTableView::UpdateLayout()
{
    // Called by the container before this class's parts exist.
    if (!m_headerView || !m_panel) return;
    CtrlScrollBar* vbar = GetVerticalScrollBar();
    CtrlScrollBar* hbar = GetHorizontalScrollBar();
    CtrlScrollView* view = GetScrollView();
    // Both bars start hidden and disabled, so a bar that is no longer needed goes away without a
    // branch of its own.
    for (CtrlScrollBar* bar : {vbar, hbar})
    {
        bar->SetVisible(false);
        bar->SetUserEnableState(false);
    }
    const int h = m_headerView->IsVisible() ? m_headerHeight : 0;
    // The header view keeps its height; every other edge is anchored below.
    m_headerView->SetRect(0, 0, m_headerView->Width(), h);
    bool vertical = false;
    bool horizontal = false;
    NeedsScrollbars(vertical, horizontal);
    const bool overlay = OverlaysScrollBars();
    vbar->SetAlpha(overlay ? 0.0f : 1.0f);
    hbar->SetAlpha(overlay ? 0.0f : 1.0f);
    const float t = static_cast<float>(GetScrollbarMajorDimension());
    // Overlaid bars take no room from the content, so the inset is 0, though the bars themselves
    // still get thickness t.
    const float inset = overlay ? 0.0f : t;
    using Info = Ctrl::AxisResizeInfo;
    // Top, left, bottom, right.
    const Info zero{FixedNear, 0.0f};
    const Info below{FixedNear, static_cast<float>(h)};
    const Info keep{None, 0.0f};
    const Info fromFarEdge{FixedFar, t};
    const Info insetEdge{FixedNear, inset};
    if (vertical)
    {
        vbar->SetVisible(true);
        vbar->SetUserEnableState(true);
    }
    if (horizontal)
    {
        hbar->SetVisible(true);
        hbar->SetUserEnableState(true);
    }
    if (vertical && horizontal)
    {
        // Each bar stops short of the other and leaves the corner free. In a table 300 by 200 with
        // h 25, t 15 and no overlay, the body covers x 0 to 285 and y 25 to 185, the vertical bar
        // x 285 to 300 beside it, and the horizontal bar y 185 to 200 below it.
        const Info main[4] = {below, zero, insetEdge, insetEdge};
        const Info header[4] = {zero, zero, keep, insetEdge};
        const Info v[4] = {below, fromFarEdge, Info{FixedNear, t}, zero};
        const Info hb[4] = {fromFarEdge, zero, zero, Info{FixedNear, t}};
        view->SetAxisResizeModes(main);
        m_headerView->SetAxisResizeModes(header);
        vbar->SetAxisResizeModes(v);
        hbar->SetAxisResizeModes(hb);
    }
    else if (vertical)
    {
        const Info main[4] = {below, zero, zero, insetEdge};
        // The header is inset on the right like the body, so both show the same width and scroll
        // over the same range.
        const Info header[4] = {zero, zero, keep, insetEdge};
        const Info v[4] = {below, fromFarEdge, zero, zero};
        view->SetAxisResizeModes(main);
        m_headerView->SetAxisResizeModes(header);
        vbar->SetAxisResizeModes(v);
    }
    else if (horizontal)
    {
        const Info main[4] = {below, zero, insetEdge, zero};
        const Info header[4] = {zero, zero, keep, zero};
        const Info hb[4] = {fromFarEdge, zero, zero, zero};
        view->SetAxisResizeModes(main);
        m_headerView->SetAxisResizeModes(header);
        hbar->SetAxisResizeModes(hb);
    }
    else
    {
        const Info main[4] = {below, zero, zero, zero};
        const Info header[4] = {zero, zero, keep, zero};
        view->SetAxisResizeModes(main);
        m_headerView->SetAxisResizeModes(header);
    }
    // Passing the same rectangle as old and new applies the anchors just set without a change of
    // size.
    AutoResizeChildren(GetRect(), GetRect());
    Invalidate();
}

// --- Columns -------------------------------------------------------------------

VObjectRef<CtrlTableColumn> CtrlTableView::AddColumn(const VFoundation::SString& title, int width,
                                                     unsigned minimumWidth, unsigned maximumWidth,
                                                     VObjectRef<CtrlTableHeaderCell> headerCell)
{
    VObjectRef<CtrlTableColumn> column = CtrlTableColumn::NewTyped();
    column->SetRect(0, 0, width, 0);
    column->SetParent(m_panel.get());
    column->SetTitle(title);
    column->SetSizeRange(minimumWidth, maximumWidth);
    // Equal limits leave nothing to drag, so the header cell never shows its resize edge for such
    // a column.
    column->SetIsResizable(minimumWidth != maximumWidth);
    // The header cell comes last because attaching it reads the column's title and width.
    // Appending to panel and header together keeps their indices equal.
    if (headerCell)
        m_header->AddCell(headerCell, column);
    else
        m_header->AddCellForColumn(column);
    return column;
}

void CtrlTableView::RemoveAllColumns()
{
    // The header stops listening first, so a cell kept elsewhere cannot send it events after
    // removal.
    for (const VObjectRef<Ctrl>& cell : m_header->Children())
        if (cell) cell->RemoveListener(m_header.get());
    m_header->RemoveAllChildren();
    m_header->SetRect(0, 0, 10, m_header->Height());
    // The copy holds a reference to each column, so they stay alive while they are emptied and
    // detached.
    const std::vector<VObjectRef<Ctrl>> columns(m_panel->Children().begin(), m_panel->Children().end());
    for (const VObjectRef<Ctrl>& child : columns)
    {
        if (!child || !child->IsKindOfClass(CtrlTableColumn::TheClass())) continue;
        auto* column = static_cast<CtrlTableColumn*>(child.get());
        column->RemoveAllChildren();
        // A column kept elsewhere must not reach back into this table.
        column->RemoveListener(m_panel.get());
        column->SetDelegate(nullptr);
    }
    m_panel->RemoveAllChildren();
    m_panel->SetRect(0, 0, 10, 10);
}

// --- Selection -----------------------------------------------------------------

void CtrlTableView::ToggleRowSelection(unsigned row) { m_panel->ToggleRowSelection(row); }
void CtrlTableView::AddRowToSelectionContiguous(unsigned row) { m_panel->AddRowToSelectionContiguous(row); }
void CtrlTableView::AddRowToSelection(unsigned row) { m_panel->AddRowToSelection(row); }
void CtrlTableView::ToggleColumnSelection(unsigned column) { m_panel->ToggleColumnSelection(column); }
void CtrlTableView::AddColumnToSelectionContiguous(unsigned column) { m_panel->AddColumnToSelectionContiguous(column); }
void CtrlTableView::AddColumnToSelection(unsigned column) { m_panel->AddColumnToSelection(column); }

// --- Header and scrolling ------------------------------------------------------

void CtrlTableView::SetHeaderHeight(int height)
{
    m_headerHeight = height;
    // The cells stand as high as the header.
    m_header->SetRect(m_header->X(), m_header->Y(), m_header->Width(), height);
    // The new height reaches the cells through this layout; UpdateLayout then resizes the view
    // around them.
    m_header->UpdateChildRects();
    UpdateLayout();
}

void CtrlTableView::RemoveHeader()
{
    // Only the view is hidden. The header and its cells remain, so columns can still be added and
    // removed. The layout must follow, since it reads this visibility to give the body the full
    // height.
    m_headerView->SetVisible(false);
    m_headerView->SetUserEnableState(false);
    UpdateLayout();
}

void CtrlTableView::UpdateScrollDelta()
{
    // One scroll step is one row, taken from the first column on behalf of all. Without columns
    // the step stays as it was.
    if (const VObjectRef<CtrlTableColumn> first = m_panel->GetColumnAt(0))
        UpdateVerticalScrollDelta(static_cast<float>(first->GetChildDimension()));
}

void CtrlTableView::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    CtrlScrollContainer::Serialize(node, mode);
    ValueKeys::Serialize(node, "intHeaderHeight", m_headerHeight, mode, kDefaultHeaderHeight);
    // Parts and keys are matched by index, so both arrays must keep the same order.
    Ctrl* const parts[2] = {m_panel.get(), m_header.get()};
    const char* const keys[2] = {"TablePanelStyle", "TableHeaderPanelStyle"};
    for (int i = 0; i < 2; ++i)
    {
        const VFoundation::SString key(keys[i]);
        if (VFoundation::IsStoring(mode))
        {
            const VObjectRef<CtrlStyle> style = parts[i]->GetEffectiveStyle();
            const std::string name = style ? style->GetObjectName().StdString() : std::string();
            // The default style is left out of the node. On loading, a missing attribute or a name
            // that finds no style leaves the part's current style in place.
            if (name != kDefaultStyleName) node.SetAttribute(key, VFoundation::SString(name.c_str()));
            continue;
        }
        VFoundation::SString name;
        if (!node.GetAttributeAsStringIfExists(key, name)) continue;
        if (const VObjectRef<CtrlStyle> style = CtrlStyle::FindStyleWithName(name)) parts[i]->SetStyle(style);
    }
    if (!VFoundation::IsStoring(mode))
    {
        // The loaded height has so far changed only the field; the header's rectangle and the
        // layout have to be brought into line with it.
        m_header->SetRect(m_header->X(), m_header->Y(), m_header->Width(), m_headerHeight);
        UpdateLayout();
    }
}

} // namespace VCtrl
