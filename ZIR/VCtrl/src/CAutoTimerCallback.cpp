/*
 * Connects a client to the CStaticTimer list, with a flag in SetTicking that drops repeated
 * requests.
 */
#include "CAutoTimerCallback.h"

#include "CStaticTimer.h"

namespace VCtrl {

// Dividers of 0 and -3 both become 1, so the stored divider is at least 1.
CAutoTimerCallback::CAutoTimerCallback(int divider) : m_divider(divider > 0 ? divider : 1) {}

CAutoTimerCallback::~CAutoTimerCallback()
{
    StopTimerCallbacks();
}

void CAutoTimerCallback::StartTimerCallbacks()
{
    CStaticTimer::RegisterCallback(this);
}

void CAutoTimerCallback::StopTimerCallbacks()
{
    CStaticTimer::UnregisterCallback(this);
}

void CAutoTimerCallback::SetTicking(bool on)
{
    if (on == m_ticking) return;
    m_ticking = on;
    if (on)
        StartTimerCallbacks();
    else
        StopTimerCallbacks();
}

} // namespace VCtrl
