#include "CtrlTextBox.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlTextBox, Ctrl)

// A shadow, nothing else.
VObjectRef<CtrlStyle> CtrlTextBox::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawShadow, true);
    return s;
}

} // namespace VCtrl
