#pragma once
// The body of a table: its columns side by side, the row and the column
// selection with their rules, and everything drawn across columns (row
// backgrounds, dividers, the highlighted row, selected columns, the
// border) beneath the cells. It grows to hold its columns and never shrinks
// by itself. Editor thread.

#include "CtrlAutoStackBox.h"
#include "CtrlCell.h"
#include "ICtrlListener.h"
#include "ICtrlTableViewInternalDelegate.h"
#include "MultiSelection.h"

namespace VCtrl {

class CtrlTableColumn;

class CtrlTableViewPanel : public CtrlAutoStackBox, public ICtrlListener, public ICtrlTableViewInternalDelegate
{
public:
    V_DECLARE_CLASS(CtrlTableViewPanel)
    // A CtrlTableViewPanelStyle; also what a table view gives its panel and
    // header unless told otherwise.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlTableViewPanel(VClass* cls = nullptr) : CtrlTableViewPanel(VObjectRef<CtrlStyle>(), cls) {}
    CtrlTableViewPanel(const VObjectRef<CtrlStyle>& style, VClass* cls);
    ~CtrlTableViewPanel() override;

    // The container's keys, then the four selection flags.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void Draw(GraphicsContext& context) override;
    // Only columns; each is listened to, delegated to and laid out.
    bool AddChild(Ctrl* child) override;
    VObjectRef<CtrlStyle> AllocateNewStyle() const override;
    // Also numbers the column from 1.
    bool AddChildToArrayOnly(Ctrl* child) override;
    // The stack, without giving up width or height it had.
    void UpdateChildRects() override;
    // A column's new size grows the panel.
    void HandleControlEvent(const CtrlEvent& event) override;

    bool IsRowSelected(unsigned row) const override { return m_rows.IsSelected(static_cast<int>(row)); }
    void ToggleRowSelection(unsigned row) override;
    void AddRowToSelectionContiguous(unsigned row) override;
    void AddRowToSelection(unsigned row) override;
    void ClearRowSelection() override;
    // Only while several rows may be selected: every row, anchor row 0.
    void SelectAllRows();
    bool IsColumnSelected(unsigned column) const override { return m_columns.IsSelected(static_cast<int>(column)); }
    void ToggleColumnSelection(unsigned column) override;
    void AddColumnToSelectionContiguous(unsigned column) override;
    void AddColumnToSelection(unsigned column) override;
    void ClearColumnSelection() override;
    void SetColumnWidth(unsigned column, unsigned width) override;

    VObjectRef<CtrlTableColumn> GetColumnAt(unsigned index) const;
    VObjectRef<CtrlCell> GetCellAt(unsigned column, unsigned row) const;
    unsigned GetNumberOfRows() const;
    const MultiSelection& GetRowSelections() const { return m_rows; }
    const MultiSelection& GetColumnSelections() const { return m_columns; }

    // Drawn at the next redraw; -1 for none.
    void HighlightRow(int row) { m_highlightedRow = row; }
    int GetHighlightedRow() const { return m_highlightedRow; }
    // The selections are left as they are.
    void SetAllowsRowSelection(bool allow) { m_allowRows = allow; }
    void SetAllowsMultiRowSelection(bool allow) { m_multiRows = allow; }
    void SetAllowsColumnSelection(bool allow) { m_allowColumns = allow; }
    void SetAllowsMultiColumnSelection(bool allow) { m_multiColumns = allow; }
    bool AllowsRowSelection() const { return m_allowRows; }
    bool AllowsMultiRowSelection() const { return m_multiRows; }
    bool AllowsColumnSelection() const { return m_allowColumns; }
    bool AllowsMultiColumnSelection() const { return m_multiColumns; }

private:
    enum class Change
    {
        Toggle,
        Contiguous,
        Alone
    };
    void ChangeRows(Change change, unsigned row);
    void ChangeColumns(Change change, unsigned column);
    void Changed();
    void Adopt(Ctrl* column);
    // The row backgrounds, row dividers and the highlight of the rows that
    // meet the update rect.
    void DrawRows(GraphicsContext& context, const CtrlTableColumn& first, const TRect<int>& update);

    MultiSelection m_columns;
    MultiSelection m_rows;
    int m_highlightedRow = -1;
    bool m_multiRows = true;
    bool m_allowRows = true;
    bool m_multiColumns = false;
    bool m_allowColumns = false;
    bool m_growing = false;
};

} // namespace VCtrl
