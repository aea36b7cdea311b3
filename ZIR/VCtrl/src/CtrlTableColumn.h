#pragma once
// One column of a table: a vertical stack of cells, one per row, laid out
// one row height apart. It inserts and removes rows in the middle and turns
// clicks on its cells into row-selection requests to its delegate (the
// table's column panel). Editor thread.

#include "CtrlAutoSizeBox.h"
#include "CtrlCell.h"
#include "CtrlCellWithTextAndButton.h"
#include "ICtrlTableViewInternalDelegate.h"

#include <cstdint>
#include <vector>

namespace VCtrl {

class CtrlTableColumn : public CtrlAutoSizeBox, public ICtrlListener
{
public:
    V_DECLARE_CLASS(CtrlTableColumn)
    static constexpr unsigned kNoMaximumWidth = 4294967295u;

    // Rows 20 high, no spacing, no margins, vertical.
    explicit CtrlTableColumn(VClass* cls = nullptr) : CtrlTableColumn(VObjectRef<CtrlStyle>(), cls) {}
    CtrlTableColumn(const VObjectRef<CtrlStyle>& style, VClass* cls);
    ~CtrlTableColumn() override;

    // The cells only (those that meet the update rect); a column has no
    // background of its own.
    void Draw(GraphicsContext& context) override;
    // Only cells become rows; each gets its row's id (position + 1).
    bool AddChild(Ctrl* child) override;
    bool AddChildToArrayOnly(Ctrl* child) override;
    // Rows stand one under the other: found by halving, not by a walk
    // through every row of a long column.
    Ctrl* ChildAtRelativePoint(const TPoint<int>& point) const override;
    // Presses and releases on the column's own cells become selection requests.
    void HandleControlEvent(const CtrlEvent& event) override;

    void SetTitle(const VFoundation::SString& title) { m_title = title; }
    const VFoundation::SString& GetTitle() const { return m_title; }
    void SetSizeRange(unsigned minimum, unsigned maximum)
    {
        m_minWidth = minimum;
        m_maxWidth = maximum;
    }
    unsigned GetMinWidth() const { return m_minWidth; }
    unsigned GetMaxWidth() const { return m_maxWidth; }
    void SetIsResizable(bool resizable) { m_resizable = resizable; }
    bool IsResizable() const { return m_resizable; }
    // Not owned.
    void SetDelegate(ICtrlTableViewInternalDelegate* delegate) { m_delegate = delegate; }
    ICtrlTableViewInternalDelegate* GetDelegate() const { return m_delegate; }

    // A plain cell with the text, as the last row.
    VObjectRef<CtrlCell> AddCell(const VFoundation::SString& text);
    // A cell with the text and an unseen button over it, as the last row.
    VObjectRef<CtrlCellWithTextAndButton> AddCellWithTextAndButton(const VFoundation::SString& text);
    // Empty past the last row.
    VObjectRef<CtrlCell> GetCellAt(unsigned row) const;
    // The number of rows for a cell that is not one of them.
    unsigned GetRowIndexOfCell(const VObjectRef<CtrlCell>& cell) const;
    // Directly after the row; past the last row the cell goes after row 0
    // (into an empty column, as row 0). The later rows get new ids.
    void InsertCell(unsigned long row, const VObjectRef<CtrlCell>& cell);
    // Missing rows are skipped, the order does not matter; the other rows
    // keep their ids.
    void RemoveCells(const std::vector<unsigned>& rows);

private:
    // Rows one under the other without overlap: what the halving searches need.
    bool RowsLieDownwards() const;
    // The text, then the cell as the last row.
    void AppendNewCell(CtrlCell* cell, const VFoundation::SString& text);
    // A row's resize mode and its listener, then a layout.
    void AdoptRow(Ctrl* cell);

    VFoundation::SString m_title;
    unsigned m_maxWidth = kNoMaximumWidth;
    unsigned m_minWidth = 0;
    bool m_resizable = true;
    ICtrlTableViewInternalDelegate* m_delegate = nullptr; // not owned
    bool m_addingNewCell = false;
};

} // namespace VCtrl
