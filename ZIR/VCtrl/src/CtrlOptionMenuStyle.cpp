/*
 * Adds two colours, dark grey by default, to the base style table, giving key, type and default on
 * request.
 */
#include "CtrlOptionMenuStyle.h"

#include "VColour.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlOptionMenuStyle, CtrlStyle)

CtrlOptionMenuStyle::CtrlOptionMenuStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

const char* CtrlOptionMenuStyle::GetAttributeInformation(unsigned index, Type* type,
                                                         CtrlStyleAttribute* defaultValue) const
{
    // Indices outside the two added here go to the base class, so the lines below can treat the
    // attribute as a colour.
    if (index != colSubMenuArrow && index != colDivider)
        return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    if (type) *type = CtrlStyleAttribute::kColour;
    if (defaultValue) defaultValue->SetAttribute(SColour(VColour::DarkGrey()));
    return index == colSubMenuArrow ? "colSubMenuArrow" : "colDivider";
}

void CtrlOptionMenuStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    end = kEnd;
}

} // namespace VCtrl
