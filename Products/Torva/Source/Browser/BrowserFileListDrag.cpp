// The picture a drag out of the file list carries as its cursor.

#include "BrowserFileList.h"

#include "CursorUtilities.h"
#include "GraphicsContextScopes.h"
#include "OffscreenGraphicsContext.h"

#include <algorithm>
#include <limits>
#include <vector>

// The first pass gathers the selected cells and the vertical span they cover; the second draws
// them into an offscreen image whose y 0 is the top of that span. Unselected rows inside the span
// are left out but keep their height. Every early return gives an empty reference and leaves
// hotSpot unwritten.
VFoundation::VObjectRef<VCtrl::VImage> BrowserFileList::MakeDragCursorImage(const VCtrl::Ctrl* under,
                                                                           const VCtrl::TPoint<int>& point, float scale,
                                                                           VCtrl::TPoint<int>* hotSpot) const
{
    if (!m_table || !m_nameColumn) return {};
    std::vector<BrowserFileListItem*> cells;
    int top = std::numeric_limits<int>::max();
    int bottom = std::numeric_limits<int>::min();
    const unsigned rows = GetNumberOfRows();
    for (unsigned r = 0; r < rows; ++r)
    {
        if (!m_table->IsRowSelected(r)) continue;
        BrowserFileListItem* cell = GetItemAt(r);
        if (!cell) continue;
        cells.push_back(cell);
        top = std::min(top, cell->Y());
        bottom = std::max(bottom, cell->Y() + cell->Height());
    }
    if (cells.empty()) return {};
    // The pointer keeps its place over the rows it picked up; a cell of
    // another column lies in the same row as its Name cell.
    const int underY = under ? under->Y() : top;
    // With selected rows at Y 50 and 100, each 25 high, top is 50 and bottom 125; a pointer 12
    // down in the second row gives 100 + 12 - 50 = 62.
    const VCtrl::TPoint<int> hot(point.x, underY + point.y - top);
    int width = m_nameColumn->Width();
    if (hot.x + 10 > width) width = std::max(width + 10, 0);
    int height = std::max(bottom - top, 0);
    // The arrow needs room below the hot spot: 62 + 15 is more than the height of 75, so the image
    // becomes 90 high.
    if (hot.y + 15 > height) height += 15;
    if (width <= 0 || height <= 0) return {};

    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), scale, 0, 0)) return {};
    VCtrl::GraphicsContext& context = *offscreen.GetGraphicsContext();
    const VCtrl::TRect<int> all(0, 0, width, height);
    context.SetAbsoluteUpdateRect(all);
    context.SetLocalUpdateRect(all);
    {
        // The layer ends with this block, so its opacity covers the cells but not the arrow drawn
        // after it.
        VCtrl::GraphicsLayerContext layer(context, CursorUtilities::kCursorBackgroundAlpha);
        for (BrowserFileListItem* cell : cells)
        {
            // Draw paints from the cell's own origin, so the offset is what puts each row in its
            // place.
            context.SetOffset(0, cell->Y() - top);
            context.SetLocalUpdateRect(VCtrl::TRect<int>(0, 0, cell->Width(), cell->Height()));
            cell->Draw(context);
        }
        context.SetOffset(0, 0);
        context.SetLocalUpdateRect(all);
    }
    CursorUtilities::DrawCursorArrow(hot, context);
    if (!offscreen.StopDrawing()) return {};
    if (hotSpot) *hotSpot = hot;
    return offscreen.GetImage();
}
