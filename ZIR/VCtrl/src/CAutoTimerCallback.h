#pragma once
// The base of everything that runs on the user-interface tick: ATC_Tick is
// called once per tick of Platform/EventLoop from StartTimerCallbacks, which
// the subclass calls last in its constructor (a tick on another thread must
// not find it half built), until destruction. Editor thread.

#include <memory>

namespace VCtrl {

class CAutoTimerCallback
{
public:
    CAutoTimerCallback();
    virtual ~CAutoTimerCallback();
    CAutoTimerCallback(const CAutoTimerCallback&) = delete;
    CAutoTimerCallback& operator=(const CAutoTimerCallback&) = delete;

    virtual void ATC_Tick() = 0;

protected:
    // Ticks reach the object from here on.
    void StartTimerCallbacks();
    // No tick reaches the object from here on; a tick running on another
    // thread is waited for. A subclass calls it first in its destructor, so
    // no tick finds it half destroyed. Harmless twice.
    void StopTimerCallbacks();

private:
    struct Registration;
    std::shared_ptr<Registration> m_registration;
};

} // namespace VCtrl
