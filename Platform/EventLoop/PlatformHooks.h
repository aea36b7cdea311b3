#pragma once
// Hooks that the GUI toolkit fills: the user-interface tick that drives polling
// (volumes, finished child processes), the event loop and the clipboard. Until
// the toolkit installs them, the loop operations return at once and copying to
// the clipboard fails.

#include <functional>
#include <string>

namespace VFoundation {

namespace Platform {

// Functions run on each user-interface tick, in the order they were added.
using TickFunction = std::function<void()>;
int AddUserInterfaceTickFunction(TickFunction function);
// When it returns, no tick on another thread still runs the function (it
// waits for the ticks that began before it, up to two seconds); from inside
// a tick it only takes the function off the list.
void RemoveUserInterfaceTickFunction(int id);
// Run once by each pass of the toolkit's timer (CStaticTimer), on whichever
// thread pumps it.
void RunUserInterfaceTick();

// The windows of ours open in the process. While one is open the host's idle
// calls drive the toolkit's tick; while none is, the housekeeping threads do.
// Editor thread; read from any thread.
void NoteEditorWindowOpened();
void NoteEditorWindowClosed();
int OpenEditorWindowCount();

// A monotonic clock in microseconds, the toolkit timer's interval clock. Any
// thread.
double MonotonicMicroseconds() noexcept;

struct EventLoopHooks
{
    std::function<void()> run;                 // runs the main loop until ended
    std::function<void(double seconds)> runFor; // runs it for at most the time
    std::function<void()> end;                 // asks the main loop to stop
};
void SetEventLoopHooks(EventLoopHooks hooks);
EventLoopHooks GetEventLoopHooks();

// Puts UTF-8 text on the system clipboard; true when it was taken.
using ClipboardHook = std::function<bool(const std::string& text)>;
void SetClipboardHook(ClipboardHook hook);
ClipboardHook GetClipboardHook();

// Brings the application's window to the front and gives it the focus.
using ForegroundHook = std::function<void()>;
void SetForegroundHook(ForegroundHook hook);
ForegroundHook GetForegroundHook();

} // namespace Platform

} // namespace VFoundation
