/*
 * Stacks children of differing lengths and then takes the length of the whole stack.
 * UpdateChildRects adds up the lengths first, because stacking from the far end starts at that
 * total.
 */
#include "CtrlAutoStackBox.h"

#include <algorithm>
#include <vector>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlAutoStackBox, CtrlContainer)

CtrlAutoStackBox::~CtrlAutoStackBox() = default;

void CtrlAutoStackBox::UpdateChildRects()
{
    if (!CanUpdateChildRects()) return;
    const auto [n, s, t, b, l, r, vertical, fromTop] = GetMetrics();

    // A child's SetRect may reach back into the tree: walk a copy.
    const ChildArray* children = GetChildCtrlArray();
    const std::vector<VObjectRef<Ctrl>> list(children->begin(), children->end());
    // Null entries count as a gap each but add no length.
    int total = (vertical ? t + b : l + r) + (n - 1) * s;
    for (const VObjectRef<Ctrl>& c : list)
        if (c) total += vertical ? c->Height() : c->Width();

    TRect<int> cursor = vertical ? TRect<int>(l, t, Width() - l - r, 0) : TRect<int>(l, t, 0, Height() - t - b);
    bool first = true;
    for (const VObjectRef<Ctrl>& c : list)
    {
        if (!c) continue;
        // Read before SetRect, as the child's present length is the input to the layout.
        const int length = std::max(0, vertical ? c->Height() : c->Width());
        int& position = vertical ? cursor.y : cursor.x;
        int& extent = vertical ? cursor.height : cursor.width;
        if (fromTop)
        {
            extent = length;
            c->SetRect(cursor);
            position += length + s;
            continue;
        }
        // Heights 20 and 30 with a gap of 5 and margins of 10 total 75. The first child goes to 75
        // - 10 - 20 = 45, the second to 45 - 5 - 30 = 10, just at the top margin.
        position = first ? total - (vertical ? b : r) - length : position - s - length;
        first = false;
        extent = length;
        c->SetRect(cursor);
    }
    if (vertical)
        SetRect(X(), Y(), Width(), total);
    else
        SetRect(X(), Y(), total, Height());
}

} // namespace VCtrl
