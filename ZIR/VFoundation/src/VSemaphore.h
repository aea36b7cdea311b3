#pragma once

// Counting semaphore object with first-in-first-out wake-up and timed waits.

#include "VObject.h"
#include "VString.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace VFoundation {

namespace Platform {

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

} // namespace Platform

class VSemaphore : public VObject
{
public:
    V_DECLARE_CLASS(VSemaphore)

    // Without a platform semaphore: Init comes before any signal or wait.
    explicit VSemaphore(VClass* cls = nullptr);
    VSemaphore(int count, const char* name, VClass* cls = nullptr);
    ~VSemaphore() override;

    VSemaphore(const VSemaphore&) = delete;
    VSemaphore& operator=(const VSemaphore&) = delete;

    // Starts at 0 whatever count is; count is kept as the nominal maximum only.
    void Init(int count, const char* name);
    // Signals count times; previousCount is accepted and not written.
    bool ReleaseAndSignal(int count, int* previousCount = nullptr);
    // ms < 1 waits without limit; false on time-out.
    bool WaitForSignal(int ms);

private:
    const char* NameText() const;

    std::unique_ptr<Platform::FifoSemaphore> semaphore;
    std::atomic<int32_t> signalCount;
    int32_t maximumCount;
    VObjectRef<VString> name;
};

} // namespace VFoundation
