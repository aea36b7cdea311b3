#include "VSemaphore.h"

#include "VLog.h"

#include <chrono>

namespace VFoundation {

namespace Platform {

FifoSemaphore::FifoSemaphore(int initialValue, int maximumValue)
    : m_value(initialValue < 0 ? 0 : initialValue), m_maximum(maximumValue < 1 ? 1 : maximumValue)
{
    if (m_value > m_maximum) m_value = m_maximum;
}

FifoSemaphore::~FifoSemaphore() = default;

void FifoSemaphore::Enqueue(Waiter& waiter)
{
    waiter.previous = m_tail;
    waiter.next = nullptr;
    if (m_tail)
        m_tail->next = &waiter;
    else
        m_head = &waiter;
    m_tail = &waiter;
    ++m_waiting;
}

void FifoSemaphore::Unlink(Waiter& waiter)
{
    if (waiter.previous)
        waiter.previous->next = waiter.next;
    else
        m_head = waiter.next;
    if (waiter.next)
        waiter.next->previous = waiter.previous;
    else
        m_tail = waiter.previous;
    waiter.next = waiter.previous = nullptr;
    --m_waiting;
}

bool FifoSemaphore::Signal()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_head)
    {
        // Hand the unit to the oldest waiter; it is woken under the lock so its
        // node (on its own stack) cannot go away before the notification.
        Waiter& oldest = *m_head;
        Unlink(oldest);
        oldest.granted = true;
        oldest.wake.notify_one();
        return true;
    }
    if (m_value >= m_maximum) return false;
    ++m_value;
    return true;
}

void FifoSemaphore::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_head && m_value > 0)
    {
        --m_value;
        return;
    }
    Waiter self;
    Enqueue(self);
    self.wake.wait(lock, [&self] { return self.granted; });
}

bool FifoSemaphore::WaitFor(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_head && m_value > 0)
    {
        --m_value;
        return true;
    }
    if (ms <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Waiter self;
    Enqueue(self);
    if (self.wake.wait_until(lock, deadline, [&self] { return self.granted; })) return true;
    // Timed out while still queued: leave the queue so no later signal is lost on us.
    Unlink(self);
    return false;
}

void FifoSemaphore::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_value = 0;
}

int FifoSemaphore::Value() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_value;
}

int FifoSemaphore::WaitingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

} // namespace Platform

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
    signalCount.fetch_sub(1);
    return true;
}

} // namespace VFoundation
