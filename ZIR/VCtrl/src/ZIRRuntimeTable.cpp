/*
 * Fits a table's columns to a row count while keeping the cells they already have. BuildTable
 * compares the count with the first column only, then sends every column through AppendCells or
 * RemoveCells, so the columns must be kept equally long.
 */
#include "ZIRRuntimeTable.h"

#include "CtrlStyle.h"
#include "CtrlTableView.h"
#include "CtrlTableViewPanel.h"

#include <vector>

namespace VCtrl::ZIRRuntimeTable {

void AppendCells(unsigned rowCount, CtrlTableColumn& column, uint8_t alignment, uint64_t& created)
{
    // Holds back the child layout while cells are added; it must be switched on again before the
    // height is set.
    column.PreventChildRectsBeingUpdated(true);
    while (column.ChildCtrlCount() < rowCount)
    {
        VObjectRef<CtrlCell> cell = column.AddCell(VFoundation::SString());
        cell->SetDynamicCtrl(true);
        cell->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(alignment));
        ++created;
    }
    column.PreventChildRectsBeingUpdated(false);
    column.SetHeight(static_cast<int>(rowCount * column.GetChildDimension()));
}

void RemoveCells(unsigned rowCount, CtrlTableColumn& column)
{
    column.PreventChildRectsBeingUpdated(true);
    std::vector<unsigned> doomed;
    // The indexes are gathered before anything is removed, so none of them shifts: 5 cells cut to
    // 3 gives 3 and 4.
    for (unsigned row = rowCount; row < column.ChildCtrlCount(); ++row) doomed.push_back(row);
    column.RemoveCells(doomed);
    column.PreventChildRectsBeingUpdated(false);
    column.SetHeight(static_cast<int>(rowCount * column.GetChildDimension()));
}

void BuildTable(CtrlTableView& table, std::initializer_list<CtrlTableColumn*> columns, unsigned rowCount,
                uint64_t& created)
{
    if (columns.size() == 0) return;
    CtrlTableColumn& first = **columns.begin();
    const size_t have = first.ChildCtrlCount();
    if (have < rowCount)
        for (CtrlTableColumn* column : columns) AppendCells(rowCount, *column, column == &first ? 0 : 1, created);
    else if (have > rowCount)
        for (CtrlTableColumn* column : columns) RemoveCells(rowCount, *column);
    // Runs even when the row count is unchanged; 12 rows of 20 make a panel 240 high.
    table.GetTableViewPanel()->SetHeight(static_cast<int>(rowCount * first.GetChildDimension()));
    table.UpdateScrollDelta();
}

} // namespace VCtrl::ZIRRuntimeTable
