#pragma once
// The fixed-width columns the products page and the multiple-versions dialog
// rebuild: made once, emptied and refilled on every rebuild, with their
// layout held back while the rows go in so each column lays out once.
// Main thread.

#include "CtrlTableColumn.h"
#include "CtrlTableView.h"

#include <initializer_list>
#include <vector>

namespace TableColumns {

// A column of exactly width pixels whose rows are rowHeight high.
inline VFoundation::VObjectRef<VCtrl::CtrlTableColumn> AddFixed(VCtrl::CtrlTableView& table,
                                                                const VFoundation::SString& title, int width,
                                                                int rowHeight)
{
    auto column = table.AddColumn(title, width, unsigned(width), unsigned(width));
    if (column) column->SetChildDimension(unsigned(rowHeight));
    return column;
}

// Empties the columns, gives each the table's height at its own x and
// width, and holds their layout until it goes.
class Batch
{
public:
    Batch(const VCtrl::CtrlTableView& table, std::initializer_list<VCtrl::CtrlTableColumn*> columns)
        : m_columns(columns)
    {
        for (VCtrl::CtrlTableColumn* column : m_columns)
        {
            column->RemoveAllChildren();
            column->SetRect(column->GetRect().x, 0, column->Width(), table.Height());
            column->PreventChildRectsBeingUpdated(true);
        }
    }
    ~Batch()
    {
        for (VCtrl::CtrlTableColumn* column : m_columns) column->PreventChildRectsBeingUpdated(false);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    std::vector<VCtrl::CtrlTableColumn*> m_columns;
};

} // namespace TableColumns
