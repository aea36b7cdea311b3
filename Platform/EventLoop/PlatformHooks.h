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
void RemoveUserInterfaceTickFunction(int id);
// Called by the toolkit's tick on the user-interface thread.
void RunUserInterfaceTick();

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

} // namespace Platform

} // namespace VFoundation
