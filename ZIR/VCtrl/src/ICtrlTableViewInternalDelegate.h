#pragma once
// What a table column asks of its table: row and column selection requests
// and width changes. The column panel answers them for every column.

#include "CtrlEvent.h"

namespace VCtrl {

// What a press or a release asks of a row or column selection: Command
// toggles, Shift extends, a plain press selects an unselected index alone,
// and a plain release selects alone (so a press on a selected index keeps a
// multiple selection until the release). Rows and header columns share it.
enum class SelectionClick
{
    None,
    Toggle,
    Contiguous,
    Alone
};

inline SelectionClick SelectionClickFor(bool press, int modifiers, bool selected)
{
    const bool command = (modifiers & CtrlEvent::kCommand) != 0;
    const bool shift = (modifiers & CtrlEvent::kShift) != 0;
    if (!press) return shift || command ? SelectionClick::None : SelectionClick::Alone;
    if (command) return SelectionClick::Toggle;
    if (shift) return SelectionClick::Contiguous;
    return selected ? SelectionClick::None : SelectionClick::Alone;
}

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
