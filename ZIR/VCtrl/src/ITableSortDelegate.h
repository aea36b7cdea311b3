#pragma once
// The object that reorders a table's rows when a header cell asks: the
// table's owner, and the header itself, which marks its cells first.

#include "VObject.h"

namespace VCtrl {

class CtrlTableColumn;

class ITableSortDelegate
{
public:
    // 0 none; the header draws 1 as an up arrow and 2 as a down arrow.
    enum SortDirection : int
    {
        kSortNone = 0,
        kSortUp = 1,
        kSortDown = 2
    };

    virtual ~ITableSortDelegate() = default;
    // What a column shows before the user has chosen.
    virtual SortDirection GetDefaultSortDirection(VFoundation::VObjectRef<CtrlTableColumn> column) const = 0;
    virtual void SortByColumnAndMode(SortDirection direction, VFoundation::VObjectRef<CtrlTableColumn> column) = 0;
};

} // namespace VCtrl
