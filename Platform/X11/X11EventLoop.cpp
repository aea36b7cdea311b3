/*
 * Runs nested event loops over one shared count of end requests. Each pass runs the check, drains
 * X events, calls the idle and then sleeps in poll; the hooks wrap this in RunUntil with or
 * without a deadline.
 */
#include "X11EventLoop.h"

#include "PlatformHooks.h"
#include "X11Display.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

std::atomic<int> g_endRequests{0};
// Editor thread: the loop's own.
int g_wakeDescriptor = -1;
std::function<void()>& PassCheck()
{
    static std::function<void()> check;
    return check;
}

void RunUntil(const LoopIdle& idle, double deadlineMicroseconds)
{
    while (true)
    {
        // Each run takes one request off the count as it returns, so a single end stops the inner
        // loop and leaves the outer one running.
        if (g_endRequests.load(std::memory_order_acquire) > 0)
        {
            g_endRequests.fetch_sub(1, std::memory_order_acq_rel);
            return;
        }
        const double left = (deadlineMicroseconds - MonotonicMicroseconds()) / 1e6;
        if (left <= 0.0) return;
        RunLoopPass(idle, left);
    }
}

} // namespace

void SetPassCheck(int wakeDescriptor, std::function<void()> check)
{
    g_wakeDescriptor = wakeDescriptor;
    PassCheck() = std::move(check);
}

void RunLoopPass(const LoopIdle& idle, double maxWaitSeconds)
{
    if (PassCheck()) PassCheck()();
    DrainEvents();
    double wait = idle ? idle() : maxWaitSeconds;
    wait = std::clamp(std::min(wait, maxWaitSeconds), 0.0, 3600.0);
    // An end requested by a handler or the idle must not be slept through.
    if (g_endRequests.load(std::memory_order_acquire) > 0) return;
    Display* display = SharedDisplay();
    // Events the idle's own calls read in are waiting already.
    if (display && XPending(display) > 0) return;
    // poll skips negative descriptors, so a missing display or wake pipe needs no special case.
    pollfd descriptors[2] = {{display ? ConnectionNumber(display) : -1, POLLIN, 0}, {g_wakeDescriptor, POLLIN, 0}};
    // Rounded up, so a wait of 0.2 ms sleeps 1 ms instead of spinning at 0.
    poll(descriptors, 2, int(std::ceil(wait * 1000.0)));
}

void InstallEventLoop(LoopIdle idle)
{
    // Shared because run and runFor both need the one idle.
    auto shared = std::make_shared<LoopIdle>(std::move(idle));
    EventLoopHooks hooks;
    hooks.run = [shared] { RunUntil(*shared, INFINITY); };
    hooks.runFor = [shared](double seconds) { RunUntil(*shared, MonotonicMicroseconds() + seconds * 1e6); };
    hooks.end = [] { g_endRequests.fetch_add(1, std::memory_order_acq_rel); };
    SetEventLoopHooks(std::move(hooks));
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
