/*
 * Defines the copy operations and destructor where Ctrl.h is included; the header only
 * forward-declares Ctrl, so code that includes that header alone can still copy and destroy a
 * request and its control reference.
 */
#include "CToolTipProviderRequest.h"

#include "Ctrl.h"

namespace VCtrl {

CToolTipProviderRequest::CToolTipProviderRequest(VFoundation::VObjectRef<Ctrl> control, const TPoint<int>& point,
                                                 int value, int eventID)
    : m_control(std::move(control)), m_point(point), m_value(value), m_eventID(eventID)
{
}

CToolTipProviderRequest::~CToolTipProviderRequest() = default;
CToolTipProviderRequest::CToolTipProviderRequest(const CToolTipProviderRequest&) = default;
CToolTipProviderRequest& CToolTipProviderRequest::operator=(const CToolTipProviderRequest&) = default;

} // namespace VCtrl
