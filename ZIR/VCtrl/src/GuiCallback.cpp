#include "GuiCallback.h"

#include "CStaticTimer.h"

namespace VCtrl {

namespace {
int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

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
    if (!(elapsed > m_interval * 1000000000.0f)) return;
    m_lastRunTime = now;
    m_function();
    if (!m_repeat) StopTimerCallbacks();
}

} // namespace VCtrl
