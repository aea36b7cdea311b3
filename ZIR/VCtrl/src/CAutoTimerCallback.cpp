#include "CAutoTimerCallback.h"

#include "PlatformHooks.h"

#include <atomic>
#include <mutex>

namespace VCtrl {

// The tick runs a copy of its function list, so a callback destroyed by an
// earlier one in the same tick may still be reached: the cell says it is gone.
// The tick holds the cell's lock while it calls, so clearing the owner waits
// for a tick running on another thread (recursive: a tick may end its owner).
struct CAutoTimerCallback::Registration
{
    std::recursive_mutex lock;
    CAutoTimerCallback* owner = nullptr;
    int id = 0;
};

CAutoTimerCallback::CAutoTimerCallback() : m_registration(std::make_shared<Registration>())
{
    std::shared_ptr<Registration> cell = m_registration;
    m_registration->id = VFoundation::Platform::AddUserInterfaceTickFunction([cell] {
        std::lock_guard<std::recursive_mutex> hold(cell->lock);
        if (CAutoTimerCallback* owner = cell->owner) owner->ATC_Tick();
    });
}

void CAutoTimerCallback::StartTimerCallbacks()
{
    std::lock_guard<std::recursive_mutex> hold(m_registration->lock);
    m_registration->owner = this;
}

CAutoTimerCallback::~CAutoTimerCallback()
{
    StopTimerCallbacks();
}

void CAutoTimerCallback::StopTimerCallbacks()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_registration->lock);
        m_registration->owner = nullptr;
    }
    VFoundation::Platform::RemoveUserInterfaceTickFunction(m_registration->id);
}

} // namespace VCtrl
