#pragma once

// The multiprocessing services behind the critical sections and semaphores:
// a re-entrant timed mutex and a first-in-first-out counting semaphore, both
// process-local (never system-wide named objects).

#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace VFoundation::Platform {

// Re-entrant mutex with a timed try on the steady clock, built from a plain
// mutex and a condition variable so that thread checkers see every hand-over.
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
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread::id m_owner;
    unsigned m_depth = 0;
    unsigned m_waiting = 0;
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
