#include "CAutoTimerCallback.h"

#include "PlatformHooks.h"

#include <atomic>

namespace VCtrl {

// The tick runs a copy of its function list, so a callback destroyed by an
// earlier one in the same tick may still be reached: the cell says it is gone.
struct CAutoTimerCallback::Registration
{
    std::atomic<CAutoTimerCallback*> owner;
    int id = 0;
};

CAutoTimerCallback::CAutoTimerCallback() : m_registration(std::make_shared<Registration>())
{
    m_registration->owner.store(this);
    std::shared_ptr<Registration> cell = m_registration;
    m_registration->id = VFoundation::Platform::AddUserInterfaceTickFunction([cell] {
        if (CAutoTimerCallback* owner = cell->owner.load()) owner->ATC_Tick();
    });
}

CAutoTimerCallback::~CAutoTimerCallback()
{
    m_registration->owner.store(nullptr);
    VFoundation::Platform::RemoveUserInterfaceTickFunction(m_registration->id);
}

} // namespace VCtrl
