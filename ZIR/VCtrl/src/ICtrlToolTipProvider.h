#pragma once
// Supplies a control's tooltip: its text, a rectangle and where it shows.
// Providers are not owned by the controls that use them.

#include "TRect.h"
#include "VString.h"

namespace VCtrl {

class CToolTipProviderRequest;

class ICtrlToolTipProvider
{
public:
    // Where the box goes against the control's rectangle.
    enum EToolTipPosition : int
    {
        kToolTipCentredAbove = 0,
        kToolTipAboveRight = 1,
        kToolTipRight = 2,
        kToolTipBelowRight = 3,
        kToolTipCentredBelow = 4,
        kToolTipBelowLeft = 5,
        kToolTipLeft = 6,
        kToolTipAboveLeftTouching = 7,
        // Over the left edge; a delayed hide is immediate.
        kToolTipOverLeftEdge = 8,
    };

    virtual ~ICtrlToolTipProvider() = default;
    virtual void GetToolTipText(const CToolTipProviderRequest& request, VFoundation::VString& text, TRect<int>& rect) = 0;
    virtual EToolTipPosition GetToolTipPosition() const { return kToolTipCentredBelow; }
};

} // namespace VCtrl
