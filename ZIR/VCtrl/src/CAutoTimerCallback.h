#pragma once
// The base of everything that runs on the user-interface tick: ATC_Tick is
// called once per tick of Platform/EventLoop from construction until
// destruction. Editor thread.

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

private:
    struct Registration;
    std::shared_ptr<Registration> m_registration;
};

} // namespace VCtrl
