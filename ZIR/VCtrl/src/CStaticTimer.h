#pragma once
// The process-wide user-interface timer of the toolkit.

namespace VCtrl {

class CStaticTimer
{
public:
    // Stops and deletes the timer. Headless there is none yet: the tick lives
    // in Platform/EventLoop and is driven by its callers.
    static void StopAndDispose();
    // The interval clock: a monotonic reading whose differences are
    // microseconds (despite the name). Any thread.
    static double GetCurrentSystemTimeMs();
};

} // namespace VCtrl
