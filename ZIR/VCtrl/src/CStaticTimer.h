#pragma once
// The process-wide user-interface timer of the toolkit: one list of tick
// clients and one pass at a time, at most one pass per 1/30 s for the whole
// process. A plug-in has no event loop of its own, so its drivers pump it: the
// host's idle calls while one of our windows is open, the housekeeping threads
// while none is, and tests (which also run passes directly). Every pass also
// runs the tick functions of Platform/EventLoop once.
//
// Threads: a pass runs on whichever thread pumps, under the pass mutex, so
// never two at once. Lock order: the pass mutex before any instance's editor
// mutex; the audio thread takes neither.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace VCtrl {

class CAutoTimerCallback;

class CStaticTimer
{
public:
    // The shortest time between the starts of two pumped passes.
    static constexpr double kPassIntervalMicroseconds = 1e6 / 30.0;
    // A thousandth of a microsecond: far above the rounding of readings
    // taken days after boot, far below any real idle call's spacing.
    static constexpr double kDueSlackMicroseconds = 1e-3;

    virtual ~CStaticTimer();

    // The instance, made on the first call. Any thread.
    static CStaticTimer* Get();
    // Appends the callback (listed again when already listed); never waits
    // for a running pass. Any thread.
    static void RegisterCallback(CAutoTimerCallback* callback);
    // Nulls every entry of the callback (purged after a later pass) and waits
    // for a pass running on another thread, so the callback may go once it
    // returns. Any thread; from inside a pass it only nulls.
    static void UnregisterCallback(CAutoTimerCallback* callback);
    // The duration of the last complete pass, in microseconds despite the
    // name; 0 before any. Makes the timer. Any thread.
    static double GetLastProcessTimeMs();
    // Destroys the timer (the callbacks are not owned); a later registration
    // makes a new one. StopAndDispose is the same.
    static void ShutdownTimer();
    static void StopAndDispose();
    // Makes the timer when there is none and pauses it for good: its passes
    // tick no callback (animations and dialog ticks included), notify no
    // notifier and run no Platform tick function. Nothing resumes it; a
    // timer made after ShutdownTimer starts unpaused. Any thread.
    static void Pause();
    bool IsPaused() const { return m_paused.load(std::memory_order_acquire); }
    // The interval clock: a monotonic reading whose differences are
    // microseconds (despite the name). Any thread.
    static double GetCurrentSystemTimeMs();

    // Runs one pass when at least 1/30 s has passed since the last pass
    // began; returns at once when another thread holds the pass mutex. True
    // when it ran one. Any thread.
    static bool PumpIfDue();
    // Seconds until PumpIfDue would run a pass (0 when due); a full interval
    // while a pass runs elsewhere. Any thread.
    static double SecondsUntilDue();

    // One pass: ticks the due, unpaused callbacks in order, runs the Platform
    // tick functions, then completes the named notifiers.
    virtual void ProcessCallbackList();

    // Held by a driver's entries that touch toolkit objects (a window's open,
    // close, idle and size changes), so no pass runs beside them. Recursive:
    // a pass may pump a nested loop.
    class PassLock
    {
    public:
        PassLock();
        ~PassLock();
        PassLock(const PassLock&) = delete;
        PassLock& operator=(const PassLock&) = delete;
    };

    // Tests: a clock in microseconds in place of the monotonic one (null puts
    // it back). Any thread.
    using Clock = double (*)();
    static void SetClock(Clock clock);
    // The clock passes are timed by: the test clock when set, else the
    // interval clock. Microseconds. Any thread.
    static double ReadClock() { return Now(); }
    int32_t GetPassCount() const { return m_passCount.load(std::memory_order_relaxed); }
    // Entries listed, nulls included.
    size_t GetListedCount() const;

private:
    CStaticTimer();
    static double Now();
    static CStaticTimer* GetLocked();

    std::vector<CAutoTimerCallback*> m_callbacks;
    double m_previousPassStart = 0.0;
    double m_currentPassStart = 0.0;
    std::atomic<double> m_lastProcessTime{0.0};
    std::atomic<int32_t> m_passCount{0};
    std::atomic<bool> m_paused{false};
    int m_passDepth = 0;
};

} // namespace VCtrl
