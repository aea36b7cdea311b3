#pragma once
// A function run on the user-interface tick after an interval, once or
// repeatedly. Editor thread (whichever thread pumps the tick).

#include "CAutoTimerCallback.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace VCtrl {

class GuiCallback : public CAutoTimerCallback
{
public:
    GuiCallback();
    ~GuiCallback() override;

    // Takes over the function and lists the callback. With runOnFirstTick the
    // function runs on the next pass, else once the interval has passed; a
    // one-shot callback leaves the list after its run (Start re-arms it).
    void Start(std::function<void()> function, std::chrono::duration<float> interval, bool repeat,
               bool runOnFirstTick);
    // Leaves the list (every entry); harmless when stopped.
    void Stop();

    void ATC_Tick() override;

    // Tests: a clock in nanoseconds in place of the steady one (null puts it
    // back), read by every callback. Editor thread.
    using Clock = int64_t (*)();
    static void SetClock(Clock clock);

private:
    std::function<void()> m_function;
    float m_interval = 0.0f;       // seconds
    int64_t m_lastRunTime = 0;     // steady clock, nanoseconds
    bool m_repeat = true;
};

} // namespace VCtrl
