/*
 * Runs a stored function from the tick once more than the interval has passed since the last run;
 * until Start supplies a function, ticks do nothing.
 */
#include "GuiCallback.h"

#include "CStaticTimer.h"

namespace VCtrl {

namespace {
GuiCallback::Clock g_testClock = nullptr;

int64_t SteadyNanoseconds()
{
    if (g_testClock) return g_testClock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void GuiCallback::SetClock(Clock clock)
{
    g_testClock = clock;
}

GuiCallback::GuiCallback() : CAutoTimerCallback(1)
{
    StartTimerCallbacks();
}

GuiCallback::~GuiCallback()
{
    StopTimerCallbacks();
    m_function = nullptr;
}

void GuiCallback::Start(std::function<void()> function, std::chrono::duration<float> interval, bool repeat,
                        bool runOnFirstTick)
{
    m_function = std::move(function);
    m_interval = interval.count();
    m_repeat = repeat;
    // Zero makes the elapsed time the whole clock reading, so the next tick runs the function if
    // that reading exceeds the interval.
    m_lastRunTime = runOnFirstTick ? 0 : SteadyNanoseconds();
    StartTimerCallbacks();
}

void GuiCallback::Stop()
{
    StopTimerCallbacks();
}

void GuiCallback::ATC_Tick()
{
    if (!m_function) return;
    const int64_t now = SteadyNanoseconds();
    const float elapsed = static_cast<float>(now - m_lastRunTime);
    // An interval of 0.5 needs more than 500000000 ns; exactly that much waits for another tick.
    if (!(elapsed > m_interval * 1000000000.0f)) return;
    m_lastRunTime = now;
    m_function();
    if (!m_repeat) StopTimerCallbacks();
}

} // namespace VCtrl
