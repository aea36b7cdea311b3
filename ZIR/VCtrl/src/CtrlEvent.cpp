/*
 * Builds control events and hands them to their target listener; constructors leave the members
 * they do not set at the header's defaults, so a custom event carries an empty point and no
 * modifiers.
 */
#include "CtrlEvent.h"

#include "ICtrlListener.h"

namespace VCtrl {

CtrlEvent::CtrlEvent(Ctrl* sender, eEventID id, const TPoint<int>& point, int modifiers, int keyCode,
                     ICtrlListener* target)
    : m_eventID(id), m_keyCode(keyCode), m_modifiers(modifiers), m_point(point), m_sender(sender), m_target(target)
{
}

CtrlEvent::CtrlEvent(Ctrl* sender, const VFoundation::SValue& userID, const VFoundation::SValue& userValue,
                     ICtrlListener* target)
    : m_eventID(eCustom), m_userValue(userValue), m_userID(userID), m_sender(sender), m_target(target)
{
}

CtrlEvent::CtrlEvent(Ctrl* sender, int userID, ICtrlListener* target)
    : m_eventID(eCustom), m_userID(userID), m_sender(sender), m_target(target)
{
    m_userValue.SetValueToVoidPointer(nullptr);
}

void CtrlEvent::SendEvent() const
{
    // Sent synchronously: the listener has finished when this returns.
    if (m_target) m_target->HandleControlEvent(*this);
}

} // namespace VCtrl
