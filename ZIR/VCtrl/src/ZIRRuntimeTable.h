#pragma once
// What the runtime window's table pages share: the refresh schedule and the
// cells they keep between refreshes, grown or shrunk by the difference in
// rows only. Editor thread.

#include "CtrlTableColumn.h"

#include <cstdint>
#include <initializer_list>

namespace VCtrl {

class CtrlTableView;

namespace ZIRRuntimeTable {

// Visible ticks between two refreshes.
constexpr uint16_t kRefreshTicks = 120;

// True when this tick refreshes: at once when asked, else every
// kRefreshTicks ticks; the caller has tested visibility.
inline bool RefreshIsDue(bool refreshNow, uint16_t& tickCount)
{
    if (!refreshNow && ++tickCount < kRefreshTicks) return false;
    tickCount = 0;
    return true;
}

// Cells with empty text until the column has rowCount, each dynamic with the
// alignment; the column lays out once at the end. Counts what it makes.
void AppendCells(unsigned rowCount, CtrlTableColumn& column, uint8_t alignment, uint64_t& created);
// Cells taken from the end until rowCount remain.
void RemoveCells(unsigned rowCount, CtrlTableColumn& column);
// Every column to rowCount cells (the first left-aligned, the others
// centred), then the scrolling panel's height and scroll step.
void BuildTable(CtrlTableView& table, std::initializer_list<CtrlTableColumn*> columns, unsigned rowCount,
                uint64_t& created);

} // namespace ZIRRuntimeTable
} // namespace VCtrl
