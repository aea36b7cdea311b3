// CtrlPanel: a plain container.
#include "Ctrl.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlPanel, Ctrl)

// A border and no shadow.
VObjectRef<CtrlStyle> CtrlPanel::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawBorder, true);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

} // namespace VCtrl
