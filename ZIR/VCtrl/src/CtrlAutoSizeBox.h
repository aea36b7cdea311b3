#pragma once
// A container that stacks its children in one direction, each the child
// dimension long and the box's inner extent across, and then sizes itself
// to hold exactly them. Table columns stack their rows with it.

#include "CtrlContainer.h"

#include <cstdint>

namespace VCtrl {

class CtrlAutoSizeBox : public CtrlContainer
{
public:
    V_DECLARE_CLASS(CtrlAutoSizeBox)
    static constexpr uint32_t kDefaultChildDimension = 50;

    explicit CtrlAutoSizeBox(VClass* cls = nullptr) : CtrlAutoSizeBox(VObjectRef<CtrlStyle>(), cls) {}
    CtrlAutoSizeBox(const VObjectRef<CtrlStyle>& style, VClass* cls)
        : CtrlContainer(style, cls ? cls : TheClass())
    {
    }
    ~CtrlAutoSizeBox() override;

    // The container's attributes, then "intChildDimension" (50 when absent).
    // The container lays out before the dimension is read: it counts from
    // the next layout on.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void UpdateChildRects() override;

    using CtrlContainer::SetSpacing;
    // The container's spacing (a layout after each value), the child
    // dimension, then one more layout.
    void SetSpacing(unsigned childDimension, unsigned intra, unsigned top, unsigned bottom, unsigned left,
                    unsigned right, bool vertical);
    void SetChildDimension(unsigned dimension);
    unsigned GetChildDimension() const { return m_childDimension; }

protected:
    // The box's rect grown or shrunk along the stacking axis to hold every
    // child entry (empty ones too) with the gaps and margins.
    TRect<int> RectFittingChildren() const;

private:
    uint32_t m_childDimension = kDefaultChildDimension;
};

} // namespace VCtrl
