#pragma once
// The process's one X connection, opened on first use and shared by every
// editor and window of ours, and the one place its events are read and
// dispatched. X calls are made only on the editor thread (the thread of the
// host's edit open, idle and close calls, or the standalone loop).

#include <cstdint>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace VFoundation {

namespace Platform {

namespace X11 {

// The connection to $DISPLAY; null when there is none (headless machines,
// tests without a server). Kept open until the process or the plug-in ends;
// a failed open is tried again when $DISPLAY changes or a second has passed.
Display* SharedDisplay();
// The connection when it is open already; never opens it.
Display* OpenedDisplay();
// True for a connection the server dropped (the server went away): the
// windows made on it are gone, every call on it does nothing, and the next
// SharedDisplay opens a new one. Each window of ours registered on it was
// handed a DestroyNotify when it was dropped. Editor thread.
bool IsConnectionLost(Display* display);

// Receives the events of the windows it registered.
class EventHandler
{
public:
    virtual ~EventHandler() = default;
    virtual void HandleEvent(XEvent& event) = 0;
};
void RegisterWindow(unsigned long window, EventHandler* handler);
// display: the connection the window was made on, when the caller knows it.
void UnregisterWindow(unsigned long window, Display* display = nullptr);

// Hands one event to the handler of its window; events of windows not ours
// are dropped.
void Dispatch(XEvent& event);
// Reads every event already sent without blocking and dispatches each;
// answers how many there were. Without a connection: 0.
int DrainEvents();

// The double-click time of the desktop's settings ("Net/DoubleClickTime"),
// else 400 ms.
double DoubleClickMs();

// The server time of the last event seen, for selections and grabs.
unsigned long LastEventTime();

// Errors on our connection (a window the host destroyed, a peer gone in the
// middle of a drag) are noted, never fatal: the default handler would end
// the host. A trap tells whether the calls made in its lifetime failed.
class ErrorTrap
{
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Waits for the server's answers, then tells.
    bool Failed();

private:
    uint64_t m_errorsBefore = 0;
};

} // namespace X11

} // namespace Platform

} // namespace VFoundation
