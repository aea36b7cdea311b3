/*
 * Measures elapsed seconds from the difference between monotonic tick readings. Starting clears
 * the total and stores a reading; stopping adds the run's length to the total, while a query on a
 * running watch adds the current run without storing it. These readings pass through NowTicks,
 * where a test clock can stand in for the real one.
 */
#include "VStopWatch.h"

#include <atomic>
#include <ctime>
#include <limits>

namespace VFoundation {

V_IMPLEMENT_CLASS_WITH_HOOKS(VStopWatch, VObject)

// Ticks are CLOCK_MONOTONIC nanoseconds, so the ratio is one to one.
VStopWatch::TimebaseInfo VStopWatch::sTimebaseInfo = {0, 0};

namespace {
bool s_timebaseRead = false;
std::atomic<VStopWatch::TestClock> s_testClock{nullptr};
}

void VStopWatch::InitializeClass()
{
    if (s_timebaseRead)
        return;
    sTimebaseInfo = {1, 1};
    s_timebaseRead = true;
}

void VStopWatch::UninitializeClass() {}

VStopWatch::VStopWatch(bool start, VClass* cls)
    : VObject(cls ? cls : VStopWatch::TheClass()), startTicks(0), running(false), elapsedSeconds(0.0)
{
    if (start)
        StartTimer();
}

// Assigning from a running watch copies its start ticks, so both go on measuring from the same
// moment.
VStopWatch& VStopWatch::operator=(const VStopWatch& other)
{
    startTicks = other.startTicks;
    running = other.running;
    elapsedSeconds = other.elapsedSeconds;
    return *this;
}

VStopWatch::~VStopWatch() = default;

uint64_t VStopWatch::GetSeedTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

double VStopWatch::TicksToSeconds(uint64_t earlier, uint64_t later)
{
    const uint64_t difference =
        later >= earlier ? later - earlier : (std::numeric_limits<uint64_t>::max() - earlier) + later;
    // A ratio that was never read must not divide by zero.
    const uint64_t numer = sTimebaseInfo.denom ? sTimebaseInfo.numer : 1;
    const uint64_t denom = sTimebaseInfo.denom ? sTimebaseInfo.denom : 1;
    // The ratio is applied in integers and the scaling to seconds comes last: readings of
    // 1000000000 and 2500000000 differ by 1500000000 and give 1.5.
    return static_cast<double>(difference * numer / denom) * 1e-9;
}

void VStopWatch::SetTestClock(TestClock clock) { s_testClock.store(clock, std::memory_order_relaxed); }

uint64_t VStopWatch::NowTicks()
{
    // The pointer is loaded once, so a concurrent reset to null cannot come between the test and
    // the call.
    if (const TestClock clock = s_testClock.load(std::memory_order_relaxed)) return clock();
    return GetSeedTime();
}

void VStopWatch::StartTimer()
{
    elapsedSeconds = 0.0;
    startTicks = NowTicks();
    running = true;
}

void VStopWatch::RestartTimer()
{
    StartTimer();
}

void VStopWatch::StopTimer()
{
    // A second stop must not count the time since the first, so a halted watch keeps its total.
    if (running)
        elapsedSeconds += TicksToSeconds(startTicks, NowTicks());
    running = false;
}

double VStopWatch::GetElapsedTime() const
{
    if (running)
        return elapsedSeconds + TicksToSeconds(startTicks, NowTicks());
    return elapsedSeconds;
}

} // namespace VFoundation
