#pragma once
// Stacks its children along the axis, each keeping its own length and
// stretched across the box, and then sizes itself to hold exactly the stack.
// Table headers and table bodies are stacks. Editor thread.

#include "CtrlContainer.h"

namespace VCtrl {

class CtrlAutoStackBox : public CtrlContainer
{
public:
    V_DECLARE_CLASS(CtrlAutoStackBox)

    explicit CtrlAutoStackBox(VClass* cls = nullptr) : CtrlAutoStackBox(VObjectRef<CtrlStyle>(), cls) {}
    CtrlAutoStackBox(const VObjectRef<CtrlStyle>& style, VClass* cls)
        : CtrlContainer(style, cls ? cls : TheClass())
    {
    }
    ~CtrlAutoStackBox() override;

    // Places every child from its current length; from the bottom or right
    // the first child of the array lies at the far end. The box's own new
    // length goes through the ordinary SetRect.
    void UpdateChildRects() override;
};

} // namespace VCtrl
