#pragma once
// The main loop of the standalone application and of modal dialogs, on the
// shared X connection: read and dispatch events, let the toolkit run its
// tick and paint, then sleep in poll until X input or the toolkit's next
// deadline. Editor thread.

#include <functional>

namespace VFoundation {

namespace Platform {

namespace X11 {

// Run after each drain: pumps the tick when due and paints the damage;
// answers the seconds until it wants to run again.
using LoopIdle = std::function<double()>;

// Fills the event-loop hooks (run, runFor, end) with this loop. end stops
// the innermost run at its next pass; it may be called from a handler.
void InstallEventLoop(LoopIdle idle);

// A descriptor whose input wakes the loop (a self-pipe; -1 for none) and a
// check run at the start of every pass, before the drain.
void SetPassCheck(int wakeDescriptor, std::function<void()> check);

// One pass: drain, idle, then wait for X input for at most the idle's
// answer and at most maxWaitSeconds. Works without a display (only waits).
void RunLoopPass(const LoopIdle& idle, double maxWaitSeconds);

} // namespace X11

} // namespace Platform

} // namespace VFoundation
