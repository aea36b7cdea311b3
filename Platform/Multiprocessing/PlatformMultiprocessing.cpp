/*
 * Builds two blocking primitives on a plain mutex and condition variables. In both, m_mutex guards
 * only the bookkeeping and is released while a thread sleeps. The recursive mutex records an owner
 * and a depth, and once free it goes to whichever thread gets there first. The semaphore queues
 * its waiters as linked nodes on their own stacks and passes a signalled unit directly to the
 * head.
 */
#include "PlatformMultiprocessing.h"

#include <chrono>

namespace VFoundation::Platform {

void RecursiveTimedMutex::Lock()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    // Depth 0 means free; the owner counts only while the depth is above 0. The owning thread
    // skips the wait and just nests deeper.
    if (m_depth > 0 && m_owner != self)
    {
        ++m_waiting;
        m_released.wait(lock, [this] { return m_depth == 0; });
        --m_waiting;
    }
    m_owner = self;
    ++m_depth;
}

bool RecursiveTimedMutex::TryLockFor(int ms)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_depth > 0 && m_owner != self)
    {
        if (ms <= 0) return false;
        // A steady-clock limit, so a change of the wall clock cannot stretch the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ++m_waiting;
        const bool freed = m_released.wait_until(lock, deadline, [this] { return m_depth == 0; });
        --m_waiting;
        if (!freed) return false;
    }
    m_owner = self;
    ++m_depth;
    return true;
}

void RecursiveTimedMutex::Unlock()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_depth == 0 || m_owner != std::this_thread::get_id()) return;
    if (--m_depth > 0) return;
    m_owner = std::thread::id();
    if (m_waiting > 0)
    {
        lock.unlock();
        m_released.notify_one();
    }
}

FifoSemaphore::FifoSemaphore(int initialValue, int maximumValue)
    : m_value(initialValue < 0 ? 0 : initialValue), m_maximum(maximumValue < 1 ? 1 : maximumValue)
{
    // An initial 5 with a maximum of 3 starts at 3.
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
        // m_value stays untouched on this path: the unit goes to the waiter, so units are stored
        // only while nobody queues.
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
    // Waits on granted, not on m_value, so a spurious wake-up goes back to sleep. Signal has
    // already taken the node off the queue when this returns.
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
    // The flag is checked once more under the lock at the deadline, so a unit granted just then is
    // kept, and Unlink below runs only for a node that is still queued.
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

} // namespace VFoundation::Platform
