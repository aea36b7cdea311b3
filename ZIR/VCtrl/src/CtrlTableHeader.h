#pragma once
// The row of column titles above a table's body: one header cell per
// column, side by side. Clicks on a cell select columns through the table's
// panel, a drag of a cell's right edge resizes its column, and a click on a
// cell's arrow picks a sort direction for the table's sort delegate.
// Editor thread.

#include "CtrlAutoStackBox.h"
#include "CtrlCell.h"
#include "ICtrlListener.h"
#include "ICtrlTableViewInternalDelegate.h"
#include "CtrlTableColumn.h"
#include "ITableSortDelegate.h"

namespace VCtrl {

class CtrlTableColumn;

class CtrlTableHeaderCell : public CtrlCell
{
public:
    V_DECLARE_CLASS(CtrlTableHeaderCell)
    // The band at the right edge that drags the column's width.
    static constexpr int kResizeBand = 5;

    explicit CtrlTableHeaderCell(VClass* cls = nullptr);
    ~CtrlTableHeaderCell() override;

    // On the band of a resizable column a resize starts (modal); on the
    // arrow a sort; elsewhere the press goes to the header.
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    // With a sort delegate, the title beside the arrow; else a plain cell.
    void Draw(GraphicsContext& context) override;

    // The title becomes the column's.
    void SetTableColumn(VObjectRef<CtrlTableColumn> column);
    VObjectRef<CtrlTableColumn> GetTableColumn() const;
    bool HasTitle(const VFoundation::SString& title) const;
    void SetSortDirection(ITableSortDelegate::SortDirection direction);
    ITableSortDelegate::SortDirection GetSortDirection() const { return m_sortDirection; }
    // Not owned: the header's own sort side while it has a delegate.
    void SetSortDelegate(ITableSortDelegate* delegate) { m_sortDelegate = delegate; }
    ITableSortDelegate* GetSortDelegate() const { return m_sortDelegate; }
    bool IsOverResizeEdge() const { return m_overResizeEdge; }
    bool IsResizing() const { return m_resizing; }

private:
    bool InResizeBand(const TPoint<int>& point) const;
    bool InSortArea(const TPoint<int>& point) const;
    // Over the band of a resizable column, with the cursor to show it.
    void UpdateResizeEdge(const TPoint<int>& point);

    bool m_overResizeEdge = false;
    bool m_resizing = false;
    TPoint<int> m_lastPoint;
    VObjectRef<CtrlTableColumn> m_column;
    ITableSortDelegate::SortDirection m_sortDirection = ITableSortDelegate::kSortNone;
    ITableSortDelegate* m_sortDelegate = nullptr; // not owned
};

class CtrlTableHeader : public CtrlAutoStackBox, public ICtrlListener, public ITableSortDelegate
{
public:
    V_DECLARE_CLASS(CtrlTableHeader)

    explicit CtrlTableHeader(VClass* cls = nullptr) : CtrlTableHeader(VObjectRef<CtrlStyle>(), cls) {}
    CtrlTableHeader(const VObjectRef<CtrlStyle>& style, VClass* cls)
        : CtrlAutoStackBox(style, cls ? cls : TheClass())
    {
    }
    ~CtrlTableHeader() override;

    // The cells, then a line between cells and after the last.
    void Draw(GraphicsContext& context) override;
    // Only header cells; each gets the sort side and its default direction.
    bool AddChildToArrayOnly(Ctrl* child) override;
    // Clicks select columns; a cell's new width resizes its column.
    void HandleControlEvent(const CtrlEvent& event) override;
    // The header's own answer: 2.
    SortDirection GetDefaultSortDirection(VObjectRef<CtrlTableColumn> column) const override;
    // Marks the column's cell, clears the others, then asks the delegate.
    void SortByColumnAndMode(SortDirection direction, VObjectRef<CtrlTableColumn> column) override;

    void AddCell(VObjectRef<CtrlTableHeaderCell> cell, VObjectRef<CtrlTableColumn> column);
    VObjectRef<CtrlTableHeaderCell> AddCellForColumn(VObjectRef<CtrlTableColumn> column);
    // Not owned: the table's panel.
    void SetInternalDelegate(ICtrlTableViewInternalDelegate* delegate) { m_internalDelegate = delegate; }
    // Not owned; null clears every arrow.
    void SetSortDelegate(ITableSortDelegate* delegate);
    ITableSortDelegate* GetSortDelegate() const { return m_sortDelegate; }
    // Marks without asking any delegate.
    void SetSortDirectionAndColumn(SortDirection direction, VObjectRef<CtrlTableColumn> column);
    VObjectRef<CtrlTableHeaderCell> GetCellWithTitle(const VFoundation::SString& title) const;
    VObjectRef<CtrlTableHeaderCell> GetCellWithColumn(VObjectRef<CtrlTableColumn> column) const;

private:
    template <class F>
    void ForEachCell(F&& f) const;

    ITableSortDelegate* m_sortDelegate = nullptr;                   // not owned
    ICtrlTableViewInternalDelegate* m_internalDelegate = nullptr; // not owned
};

} // namespace VCtrl
