#pragma once
// Divides its length along the axis into equal slices, one per child entry;
// the remainder of the division stays empty at the far end. Lays out again
// whenever its own rect changes. Editor thread.

#include "CtrlContainer.h"

namespace VCtrl {

class CtrlLayoutBox : public CtrlContainer
{
public:
    V_DECLARE_CLASS(CtrlLayoutBox)

    explicit CtrlLayoutBox(VClass* cls = nullptr) : CtrlLayoutBox(VObjectRef<CtrlStyle>(), cls) {}
    CtrlLayoutBox(const VObjectRef<CtrlStyle>& style, VClass* cls) : CtrlContainer(style, cls ? cls : TheClass()) {}
    ~CtrlLayoutBox() override;

    using CtrlContainer::SetRect;
    void SetRect(int x, int y, int width, int height) override;
    void UpdateChildRects() override;
};

} // namespace VCtrl
