#pragma once
// A monotonic stopwatch in seconds. Measuring reads the tick counter and does
// integer arithmetic only, so it may run inside the audio block.

#include "VObject.h"

#include <cstdint>

namespace VFoundation {

class VStopWatch : public VObject
{
public:
    V_DECLARE_CLASS(VStopWatch)

    explicit VStopWatch(bool start = true, VClass* cls = nullptr);
    VStopWatch(const VStopWatch& other) = default;
    VStopWatch& operator=(const VStopWatch& other);
    ~VStopWatch() override;

    // Both discard the accumulated time and start a new run.
    void StartTimer();
    void RestartTimer();
    void StopTimer();
    double GetElapsedTime() const;
    bool IsRunning() const { return running; }

    // The raw tick counter, for seeding random generators.
    static uint64_t GetSeedTime();

    // Tests only: a clock in nanoseconds that every stopwatch reads in place
    // of the monotonic one (null puts it back), so timed behaviour follows a
    // scripted clock. Seeds keep the real counter.
    using TestClock = uint64_t (*)();
    static void SetTestClock(TestClock clock);

    struct TimebaseInfo
    {
        uint32_t numer;
        uint32_t denom;
    };
    static TimebaseInfo sTimebaseInfo;

    // Seconds between two tick readings; a later reading below the earlier one
    // counts as a wrap of the counter.
    static double TicksToSeconds(uint64_t earlier, uint64_t later);

private:
    static uint64_t NowTicks();

    uint64_t startTicks;
    bool running;
    double elapsedSeconds;
};

} // namespace VFoundation
