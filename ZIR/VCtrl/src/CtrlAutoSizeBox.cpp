/*
 * Gives its children one fixed length along the stacking axis and fits its own rect around them.
 * The setters end in UpdateChildRects, which takes the final box from RectFittingChildren, places
 * the children inside it and applies it last.
 */
#include "CtrlAutoSizeBox.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlAutoSizeBox, CtrlContainer)

CtrlAutoSizeBox::~CtrlAutoSizeBox() = default;

void CtrlAutoSizeBox::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    CtrlContainer::Serialize(node, mode);
    const VFoundation::SString key("intChildDimension");
    if (mode == VFoundation::ISerializable::kSerializeStore)
        node.SetAttribute(key, m_childDimension, kDefaultChildDimension);
    else
        m_childDimension = node.HasAttributeNamed(key) ? node.GetAttribute<uint32_t>(key) : kDefaultChildDimension;
}

void CtrlAutoSizeBox::SetSpacing(unsigned childDimension, unsigned intra, unsigned top, unsigned bottom,
                                 unsigned left, unsigned right, bool vertical)
{
    CtrlContainer::SetSpacing(intra, top, bottom, left, right, vertical);
    // The layouts run by the base call still used the old dimension, hence the further one after
    // this assignment.
    m_childDimension = childDimension;
    UpdateChildRects();
}

void CtrlAutoSizeBox::SetChildDimension(unsigned dimension)
{
    m_childDimension = dimension;
    UpdateChildRects();
}

// Three children of 50 with gaps of 5 and margins of 10 give 2 * 5 + 3 * 50 = 160, so a height of
// 180. Position and cross extent stay.
TRect<int> CtrlAutoSizeBox::RectFittingChildren() const
{
    const auto [n, s, t, b, l, r, vertical, fromTop] = GetMetrics();
    // Every entry counts, a null one too; each step is one child and one gap.
    const int extent = (n - 1) * s + n * static_cast<int>(m_childDimension);
    TRect<int> box = GetRect();
    if (vertical)
        box.height = t + b + extent;
    else
        box.width = l + r + extent;
    return box;
}

void CtrlAutoSizeBox::UpdateChildRects()
{
    if (!CanUpdateChildRects()) return;
    const ChildArray* children = GetChildCtrlArray();
    const auto [n, s, t, b, l, r, vertical, fromTop] = GetMetrics();
    const int d = static_cast<int>(m_childDimension);
    const TRect<int> box = RectFittingChildren();

    TRect<int> child = vertical ? TRect<int>(l, t, Width() - r - l, d) : TRect<int>(l, t, d, Height() - b - t);
    // Stacking from the far end needs the final length: with a height of 180, a bottom margin of
    // 10 and children of 50, the first lies at 120, the next at 65 and 10.
    if (!fromTop)
    {
        if (vertical)
            child.y = box.height - b - d;
        else
            child.x = box.width - r - d;
    }
    const int step = fromTop ? d + s : -(d + s);
    // A child's SetRect may reach back into the tree: walk a copy.
    const std::vector<VObjectRef<Ctrl>> list(children->begin(), children->end());
    for (const VObjectRef<Ctrl>& c : list)
    {
        // A null entry does not advance the position, so later children close up.
        if (!c) continue;
        c->SetRect(child);
        if (vertical)
            child.y += step;
        else
            child.x += step;
    }
    SetRect(box);
}

} // namespace VCtrl
