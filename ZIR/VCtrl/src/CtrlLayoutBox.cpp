#include "CtrlLayoutBox.h"

#include <vector>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlLayoutBox, CtrlContainer)

CtrlLayoutBox::~CtrlLayoutBox() = default;

void CtrlLayoutBox::SetRect(int x, int y, int width, int height)
{
    CtrlContainer::SetRect(x, y, width, height);
    UpdateChildRects();
}

void CtrlLayoutBox::UpdateChildRects()
{
    if (!CanUpdateChildRects()) return;
    const auto [n, s, t, b, l, r, vertical, fromTop] = GetMetrics();
    const int w = Width();
    const int h = Height();

    // Sizes pass on as computed, negative ones too, when the margins exceed the box.
    TRect<int> cell = vertical ? TRect<int>(l, t, w - l - r, (h - t - b - (n - 1) * s) / n)
                               : TRect<int>(l, t, (w - l - r - (n - 1) * s) / n, h - t - b);
    if (!fromTop)
    {
        if (vertical)
            cell.y = h - b - cell.height;
        else
            cell.x = w - r - cell.width;
    }
    const int length = vertical ? cell.height : cell.width;
    const int step = fromTop ? length + s : -(length + s);
    // A child's SetRect may reach back into the tree: walk a copy.
    const ChildArray* children = GetChildCtrlArray();
    const std::vector<VObjectRef<Ctrl>> list(children->begin(), children->end());
    for (const VObjectRef<Ctrl>& c : list)
    {
        // An empty entry is counted in n but takes no slice of its own.
        if (!c) continue;
        c->SetRect(cell);
        (vertical ? cell.y : cell.x) += step;
    }
    Invalidate();
}

} // namespace VCtrl
