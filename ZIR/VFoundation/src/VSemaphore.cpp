/*
 * Implements a counting semaphore on top of Platform::FifoSemaphore, which does the blocking and
 * waking. Init creates that object and must run before a signal or a wait, since both log and
 * return false without it. signalCount runs alongside as an atomic tally, raised by
 * ReleaseAndSignal and lowered by each wait that succeeds.
 */
#include "VSemaphore.h"

#include "PlatformMultiprocessing.h"
#include "VLog.h"

#include <chrono>

namespace VFoundation {

V_IMPLEMENT_CLASS(VSemaphore, VObject)

const char* VSemaphore::NameText() const
{
    return name ? name->CString() : "";
}

VSemaphore::VSemaphore(VClass* cls)
    : VObject(cls ? cls : VSemaphore::TheClass()), signalCount(0), maximumCount(0)
{
}

VSemaphore::VSemaphore(int count, const char* name, VClass* cls) : VSemaphore(cls)
{
    Init(count, name);
}

VSemaphore::~VSemaphore() = default;

void VSemaphore::Init(int count, const char* semaphoreName)
{
    // A repeated Init reuses the string object, and a null name is stored as empty text.
    if (!name) name = MakeRef<VString>();
    *name = semaphoreName ? semaphoreName : "";
    signalCount.exchange(0);
    maximumCount = count;
    // A second Init empties the semaphore in place, so threads already waiting
    // on it stay valid.
    if (semaphore)
        semaphore->Reset();
    else
        semaphore = std::make_unique<Platform::FifoSemaphore>();
}

bool VSemaphore::ReleaseAndSignal(int count, int* /*previousCount*/)
{
    if (count > 0)
    {
        if (!semaphore)
        {
            VLog::Trace("VSemaphore::ReleaseAndSignal: semaphore \"%s\" is not initialised\n", NameText());
            return false;
        }
        // Counted before the wake-ups: a woken waiter may destroy this object at once.
        signalCount.fetch_add(count);
        bool allSignalled = true;
        for (int i = 0; i < count; ++i)
            if (!semaphore->Signal()) allSignalled = false;
        if (!allSignalled)
        {
            signalCount.fetch_sub(count);
            return false;
        }
        return true;
    }
    // Reached with a count of 0 or less: no waiter is woken, so no platform semaphore is needed
    // here.
    signalCount.fetch_add(count);
    return true;
}

bool VSemaphore::WaitForSignal(int ms)
{
    if (!semaphore)
    {
        VLog::Trace("VSemaphore::WaitForSignal: semaphore \"%s\" is not initialised\n", NameText());
        return false;
    }
    if (ms < 1)
        semaphore->Wait();
    else if (!semaphore->WaitFor(ms))
        return false;
    // A timed-out wait has already returned, so only a consumed signal is subtracted: after Init,
    // ReleaseAndSignal(3) and one wait, signalCount is 2.
    signalCount.fetch_sub(1);
    return true;
}

} // namespace VFoundation
