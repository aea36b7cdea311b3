#pragma once

// The multiprocessing services behind the critical sections and semaphores:
// a re-entrant timed mutex and a first-in-first-out counting semaphore, both
// process-local (never system-wide named objects).

#include <atomic>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace VFoundation::Platform {

// Re-entrant mutex with a timed try on the steady clock, on a futex word of
// its own. It waits on no condition variable: the C library's can lose a
// signal when many threads wait, hand over and barge in (as a job server's
// queue lock sees), which left every thread waiting on a free mutex. The word
// is taken with acquire and freed with release, so thread checkers see each
// hand-over.
class RecursiveTimedMutex
{
public:
    RecursiveTimedMutex() = default;
    RecursiveTimedMutex(const RecursiveTimedMutex&) = delete;
    RecursiveTimedMutex& operator=(const RecursiveTimedMutex&) = delete;

    void Lock();
    // ms of 0 or less: no wait.
    bool TryLockFor(int ms);
    // A thread that does not hold the mutex changes nothing.
    void Unlock();

private:
    // Takes the word for a thread that does not hold it; false once the
    // steady-clock deadline (nanoseconds, 0 for none) has passed.
    bool Acquire(long long deadlineNs);
    void TakeOwnership();

    enum : uint32_t { kFree = 0, kHeld = 1, kContended = 2 };
    std::atomic<uint32_t> m_word{kFree};
    std::atomic<std::thread::id> m_owner{}; // read by others only to see it is not them
    unsigned m_depth = 0;                    // the holder's alone
};

// Counting semaphore that wakes its waiters strictly in arrival order. A signal
// hands its unit straight to the oldest waiter, so a thread that arrives later
// can never overtake one that is already waiting. Waits run on the steady clock.
class FifoSemaphore
{
public:
    explicit FifoSemaphore(int initialValue = 0, int maximumValue = INT_MAX);
    ~FifoSemaphore();

    FifoSemaphore(const FifoSemaphore&) = delete;
    FifoSemaphore& operator=(const FifoSemaphore&) = delete;

    // One unit; false when the value already stands at its maximum.
    bool Signal();
    // Waits without limit.
    void Wait();
    // Waits at most ms milliseconds (0 or less: no wait); false on time-out.
    bool WaitFor(int ms);
    // Drops the stored units; threads already waiting keep waiting.
    void Reset();

    int Value() const;
    int WaitingCount() const;

private:
    struct Waiter
    {
        std::condition_variable wake;
        Waiter* next = nullptr;
        Waiter* previous = nullptr;
        bool granted = false;
    };

    void Enqueue(Waiter& waiter);
    void Unlink(Waiter& waiter);

    mutable std::mutex m_mutex;
    Waiter* m_head = nullptr;
    Waiter* m_tail = nullptr;
    int m_value;
    int m_maximum;
    int m_waiting = 0;
};

} // namespace VFoundation::Platform
