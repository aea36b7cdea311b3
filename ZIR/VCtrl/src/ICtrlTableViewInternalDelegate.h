#pragma once
// What a table column asks of its table: row and column selection requests
// and width changes. The column panel answers them for every column.

namespace VCtrl {

class ICtrlTableViewInternalDelegate
{
public:
    virtual ~ICtrlTableViewInternalDelegate() = default;

    virtual bool IsRowSelected(unsigned row) const = 0;
    virtual void ToggleRowSelection(unsigned row) = 0;
    virtual void AddRowToSelectionContiguous(unsigned row) = 0;
    virtual void AddRowToSelection(unsigned row) = 0;
    virtual void ClearRowSelection() = 0;
    virtual bool IsColumnSelected(unsigned column) const = 0;
    virtual void ToggleColumnSelection(unsigned column) = 0;
    virtual void AddColumnToSelectionContiguous(unsigned column) = 0;
    virtual void AddColumnToSelection(unsigned column) = 0;
    virtual void ClearColumnSelection() = 0;
    virtual void SetColumnWidth(unsigned column, unsigned width) = 0;
};

} // namespace VCtrl
