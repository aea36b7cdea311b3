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
    enum EToolTipPosition : int
    {
        kToolTipCentredBelow = 4,
    };

    virtual ~ICtrlToolTipProvider() = default;
    virtual void GetToolTipText(const CToolTipProviderRequest& request, VFoundation::VString& text, TRect<int>& rect) = 0;
    virtual EToolTipPosition GetToolTipPosition() const { return kToolTipCentredBelow; }
};

} // namespace VCtrl
