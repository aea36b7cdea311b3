#include "CtrlButtonGroup.h"

#include "VColour.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlButtonGroup, Ctrl)

// The group draws nothing of its own: clear fills, no border, no shadow.
VObjectRef<CtrlStyle> CtrlButtonGroup::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::colFill, static_cast<const SColour&>(VColour::Transparent()));
    s->SetAttribute(CtrlStyle::colAltFill, static_cast<const SColour&>(VColour::Transparent()));
    s->SetAttribute(CtrlStyle::optDrawBorder, false);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

} // namespace VCtrl
