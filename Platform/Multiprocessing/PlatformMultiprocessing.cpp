#include "PlatformMultiprocessing.h"

#include <chrono>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace VFoundation::Platform {

namespace {

long long SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sleeps while the word still holds expected; a deadline of 0 waits without
// limit. Wakes, time-outs and interruptions all return: the caller re-checks.
void FutexWait(std::atomic<uint32_t>& word, uint32_t expected, long long deadlineNs)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    timespec limit{};
    if (deadlineNs > 0)
    {
        limit.tv_sec = static_cast<time_t>(deadlineNs / 1000000000LL);
        limit.tv_nsec = static_cast<long>(deadlineNs % 1000000000LL);
    }
    // The bitset form takes an absolute limit on the monotonic clock, which
    // is the steady clock's.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, expected,
            deadlineNs > 0 ? &limit : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void FutexWakeOne(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace

bool RecursiveTimedMutex::Acquire(long long deadlineNs)
{
    uint32_t seen = kFree;
    if (m_word.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
        return true;
    if (deadlineNs < 0) return false;
    // Marked contended before each sleep, so the holder's release always
    // wakes someone; a woken thread marks it again, as others may still sleep.
    while (m_word.exchange(kContended, std::memory_order_acquire) != kFree)
    {
        if (deadlineNs > 0 && SteadyNowNs() >= deadlineNs) return false;
        FutexWait(m_word, kContended, deadlineNs);
    }
    return true;
}

void RecursiveTimedMutex::TakeOwnership()
{
    m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_depth = 1;
}

void RecursiveTimedMutex::Lock()
{
    if (m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id())
    {
        ++m_depth;
        return;
    }
    Acquire(0);
    TakeOwnership();
}

bool RecursiveTimedMutex::TryLockFor(int ms)
{
    if (m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id())
    {
        ++m_depth;
        return true;
    }
    // A steady-clock limit, so a change of the wall clock cannot stretch the wait.
    const long long deadline = ms <= 0 ? -1 : SteadyNowNs() + static_cast<long long>(ms) * 1000000LL;
    if (!Acquire(deadline)) return false;
    TakeOwnership();
    return true;
}

void RecursiveTimedMutex::Unlock()
{
    if (m_owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || m_depth == 0) return;
    if (--m_depth > 0) return;
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    if (m_word.exchange(kFree, std::memory_order_release) == kContended) FutexWakeOne(m_word);
}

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

} // namespace VFoundation::Platform
