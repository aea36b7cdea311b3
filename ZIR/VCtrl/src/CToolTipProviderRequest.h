#pragma once
// What a tooltip provider is asked for: the control under the pointer, the
// pointer in the control's coordinates, the event's modifier bits and its id.

#include "TRect.h"
#include "VObject.h"

namespace VCtrl {

class Ctrl;

class CToolTipProviderRequest
{
public:
    CToolTipProviderRequest(VFoundation::VObjectRef<Ctrl> control, const TPoint<int>& point, int value, int eventID);
    ~CToolTipProviderRequest();
    CToolTipProviderRequest(const CToolTipProviderRequest&);
    CToolTipProviderRequest& operator=(const CToolTipProviderRequest&);

    Ctrl* GetCtrl() const { return m_control.get(); }
    const TPoint<int>& GetMousePosition() const { return m_point; }
    int GetValue() const { return m_value; }
    int GetEventID() const { return m_eventID; }

private:
    VFoundation::VObjectRef<Ctrl> m_control;
    TPoint<int> m_point;
    int m_value = 0;
    int m_eventID = 0;
};

} // namespace VCtrl
