/*
 * Adds two point attributes, the gradient's start and end, to those of CtrlStyle and hands other
 * indexes on to the base class.
 */
#include "GradientPanelStyle.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(GradientPanelStyle, CtrlStyle)

GradientPanelStyle::GradientPanelStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

const char* GradientPanelStyle::GetAttributeInformation(unsigned index, Type* type,
                                                        CtrlStyleAttribute* defaultValue) const
{
    if (index != pntStart && index != pntEnd) return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    if (type) *type = CtrlStyleAttribute::kPoint;
    if (defaultValue) defaultValue->SetAttribute(TPoint<int>(0, 0));
    return index == pntStart ? "pntStart" : "pntEnd";
}

void GradientPanelStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    // The range is half open: pntStart is the first index, kEnd one past pntEnd.
    first = kNumBaseAttributes;
    end = kEnd;
}

} // namespace VCtrl
