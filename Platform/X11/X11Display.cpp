#include "X11Display.h"

#include "X11Atoms.h"
#include "X11Input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdlib>
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

std::atomic<uint64_t> g_errorCount{0};
XErrorHandler g_previousHandler = nullptr;
Display* g_display = nullptr;
// Set by Xlib's exit handler when the server went away under g_display.
std::atomic<bool> g_connectionLost{false};
// Connections the server dropped. Never closed: windows made on them may
// still hold them, and every call on them does nothing. Kept reachable.
std::vector<Display*>* g_lostDisplays = nullptr;

XIOErrorHandler g_previousIOHandler = nullptr;

// Xlib calls both where its defaults would exit(): a plug-in must never end
// its host. For our connection the I/O error handler returns, and the exit
// handler marks the connection lost; the editor thread drops it on its next
// use, and the audio and the state go on. The host's own connections keep
// the handler they had.
int NoteIOError(Display* display)
{
    if (display == g_display) return 0;
    if (g_lostDisplays && std::find(g_lostDisplays->begin(), g_lostDisplays->end(), display) != g_lostDisplays->end())
        return 0;
    return g_previousIOHandler ? g_previousIOHandler(display) : 0;
}

void ConnectionLost(Display* display, void*)
{
    if (display == g_display) g_connectionLost.store(true);
}

int NoteError(Display* display, XErrorEvent* error)
{
    if (display == g_display)
    {
        g_errorCount.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, error) : 0;
}

double ReadDoubleClickMs(Display* display, const Atoms& atoms)
{
    double ms = ClickSynthesizer::kDefaultDoubleClickMs;
    const Window owner = XGetSelectionOwner(display, atoms.settingsSelection);
    if (owner == None) return ms;
    const std::optional<Property> settings =
        ReadProperty(display, owner, atoms.settingsProperty, atoms.settingsProperty, 8, 256 * 1024);
    if (!settings) return ms;
    if (std::optional<int> value = XSettingsInteger(settings->bytes, "Net/DoubleClickTime"); value && *value > 0)
        ms = *value;
    return ms;
}

// The last failed open; plain data, so that it needs no destructor.
bool g_openFailed = false;
char g_failedName[256] = {};
std::chrono::steady_clock::time_point g_failedAt;

// Made on the first open that succeeds, so that it goes before whatever
// static (a test's server) was made before it.
struct Connection
{
    Atoms atoms{};
    double doubleClickMs = ClickSynthesizer::kDefaultDoubleClickMs;
    unsigned long lastTime = CurrentTime;
    std::unordered_map<unsigned long, EventHandler*> handlers;

    ~Connection()
    {
        if (!g_display) return;
        XCloseDisplay(g_display);
        g_display = nullptr;
        // A plug-in unloaded after this must leave no handler of its own
        // behind in the host.
        const XErrorHandler current = XSetErrorHandler(g_previousHandler);
        if (current != &NoteError) XSetErrorHandler(current);
        const XIOErrorHandler currentIO = XSetIOErrorHandler(g_previousIOHandler);
        if (currentIO != &NoteIOError) XSetIOErrorHandler(currentIO);
    }
};

Connection& TheConnection()
{
    static Connection connection;
    return connection;
}

unsigned long TimeOfEvent(const XEvent& event)
{
    switch (event.type)
    {
    case KeyPress:
    case KeyRelease:
        return event.xkey.time;
    case ButtonPress:
    case ButtonRelease:
        return event.xbutton.time;
    case MotionNotify:
        return event.xmotion.time;
    case EnterNotify:
    case LeaveNotify:
        return event.xcrossing.time;
    case PropertyNotify:
        return event.xproperty.time;
    default:
        return CurrentTime;
    }
}

} // namespace

Atoms InternAtoms(Display* display)
{
    const char* names[] = {"XdndAware",  "XdndProxy",      "XdndEnter",     "XdndPosition",
                           "XdndStatus", "XdndLeave",      "XdndDrop",      "XdndFinished",
                           "XdndSelection", "XdndTypeList", "XdndActionCopy", "text/uri-list",
                           "UTF8_STRING", "text/plain",     "text/plain;charset=utf-8", "TARGETS",
                           "TORVA2_DROP", "_XSETTINGS_S0",  "_XSETTINGS_SETTINGS", "INCR"};
    Atom Atoms::*const fields[] = {&Atoms::xdndAware,     &Atoms::xdndProxy,        &Atoms::xdndEnter,
                                   &Atoms::xdndPosition,  &Atoms::xdndStatus,       &Atoms::xdndLeave,
                                   &Atoms::xdndDrop,      &Atoms::xdndFinished,     &Atoms::xdndSelection,
                                   &Atoms::xdndTypeList,  &Atoms::xdndActionCopy,   &Atoms::uriList,
                                   &Atoms::utf8String,    &Atoms::textPlain,        &Atoms::textPlainUtf8,
                                   &Atoms::targets,       &Atoms::dropProperty,     &Atoms::settingsSelection,
                                   &Atoms::settingsProperty, &Atoms::incr};
    constexpr int count = sizeof(names) / sizeof(names[0]);
    static_assert(count == sizeof(fields) / sizeof(fields[0]) && sizeof(Atoms) == count * sizeof(Atom));
    Atom atoms[count];
    XInternAtoms(display, const_cast<char**>(names), count, False, atoms);
    Atoms result{};
    for (int i = 0; i < count; ++i) result.*fields[i] = atoms[i];
    return result;
}

XEvent XdndMessage(Display* display, Window window, Atom type, const long (&data)[5])
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
    return event;
}

std::optional<Property> ReadProperty(Display* display, Window window, Atom property, Atom type, int format,
                                     size_t maxBytes, bool remove)
{
    std::optional<Property> result;
    ErrorTrap trap;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const size_t itemBytes = format == 32 ? sizeof(long) : size_t(format / 8);
    // In 32-bit units, as the request counts.
    const long length = long(format == 32 ? maxBytes / sizeof(long) : maxBytes / 4);
    if (XGetWindowProperty(display, window, property, 0, length, remove ? True : False, type, &actualType,
                           &actualFormat, &count, &after, &data) == Success &&
        data && actualFormat == format && after == 0 && (type == AnyPropertyType || actualType == type))
    {
        result = Property{actualType, std::string(reinterpret_cast<const char*>(data), count * itemBytes)};
    }
    if (data) XFree(data);
    if (remove) XDeleteProperty(display, window, property);
    if (trap.Failed()) result.reset();
    return result;
}

std::vector<long> LongsProperty(Display* display, Window window, Atom property, Atom type, long most)
{
    std::vector<long> values;
    if (const std::optional<Property> read =
            ReadProperty(display, window, property, type, 32, size_t(most) * sizeof(long)))
    {
        values.resize(read->bytes.size() / sizeof(long));
        read->bytes.copy(reinterpret_cast<char*>(values.data()), values.size() * sizeof(long));
    }
    return values;
}

Display* OpenedDisplay()
{
    return g_connectionLost.load() ? nullptr : g_display;
}

bool IsConnectionLost(Display* display)
{
    if (!display) return false;
    if (display == g_display) return g_connectionLost.load();
    return g_lostDisplays && std::find(g_lostDisplays->begin(), g_lostDisplays->end(), display) != g_lostDisplays->end();
}

namespace {

// The windows of a connection being dropped that have not been told yet.
std::unordered_map<unsigned long, EventHandler*>* g_retiring = nullptr;

// Drops the lost connection and tells every window made on it that it is
// gone, as the server would on a destroy; the next use opens a new one. A
// window its owner takes away meanwhile is not told.
void RetireLostConnection()
{
    Connection& connection = TheConnection();
    if (!g_lostDisplays) g_lostDisplays = new std::vector<Display*>;
    Display* lost = g_display;
    g_lostDisplays->push_back(lost);
    std::unordered_map<unsigned long, EventHandler*> retiring;
    retiring.swap(connection.handlers);
    connection.atoms = Atoms{};
    connection.lastTime = CurrentTime;
    g_display = nullptr;
    g_connectionLost.store(false);
    std::vector<unsigned long> windows;
    for (const auto& entry : retiring) windows.push_back(entry.first);
    g_retiring = &retiring;
    for (const unsigned long window : windows)
    {
        const auto found = retiring.find(window);
        if (found == retiring.end()) continue;
        EventHandler* handler = found->second;
        retiring.erase(found);
        XEvent event{};
        event.xdestroywindow.type = DestroyNotify;
        event.xdestroywindow.display = lost;
        event.xdestroywindow.event = window;
        event.xdestroywindow.window = window;
        handler->HandleEvent(event);
    }
    g_retiring = nullptr;
}

} // namespace

Display* SharedDisplay()
{
    // Instances made on several threads at once ask for it together.
    static std::recursive_mutex opening;
    const std::lock_guard<std::recursive_mutex> lock(opening);
    if (g_display && g_connectionLost.load()) RetireLostConnection();
    if (g_display) return g_display;
    // A failed open is tried again once $DISPLAY names another server, or a
    // second later: a server may come up after the first ask, and an
    // unreachable one must not cost a connect on every call.
    const char* name = std::getenv("DISPLAY");
    const std::string_view wanted = name ? name : "";
    const auto now = std::chrono::steady_clock::now();
    if (g_openFailed && wanted == g_failedName && now - g_failedAt < std::chrono::seconds(1)) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        g_openFailed = true;
        const size_t kept = std::min(wanted.size(), sizeof(g_failedName) - 1);
        wanted.copy(g_failedName, kept);
        g_failedName[kept] = '\0';
        g_failedAt = now;
        return nullptr;
    }
    g_openFailed = false;
    Connection& connection = TheConnection();
    g_display = display;
    // Once per process: a new connection after a lost one finds ours installed.
    if (const XErrorHandler previous = XSetErrorHandler(&NoteError); previous != &NoteError)
        g_previousHandler = previous;
    if (const XIOErrorHandler previous = XSetIOErrorHandler(&NoteIOError); previous != &NoteIOError)
        g_previousIOHandler = previous;
    XSetIOErrorExitHandler(display, &ConnectionLost, nullptr);
    connection.atoms = InternAtoms(display);
    connection.doubleClickMs = ReadDoubleClickMs(display, connection.atoms);
    return display;
}

const Atoms& SharedAtoms()
{
    static const Atoms none{};
    return g_display ? TheConnection().atoms : none;
}

double DoubleClickMs()
{
    if (!SharedDisplay()) return ClickSynthesizer::kDefaultDoubleClickMs;
    return TheConnection().doubleClickMs;
}

void RegisterWindow(unsigned long window, EventHandler* handler)
{
    TheConnection().handlers[window] = handler;
}

void UnregisterWindow(unsigned long window, Display* display)
{
    // A dropped connection's windows are no longer registered (the id may
    // name a window of the new one), unless they are still being told.
    if (display && display != g_display)
    {
        if (g_retiring) g_retiring->erase(window);
        return;
    }
    if (g_display) TheConnection().handlers.erase(window);
}

void Dispatch(XEvent& event)
{
    Connection& connection = TheConnection();
    if (const unsigned long time = TimeOfEvent(event); time != CurrentTime) connection.lastTime = time;
    const auto found = connection.handlers.find(event.xany.window);
    if (found != connection.handlers.end()) found->second->HandleEvent(event);
}

int DrainEvents()
{
    Display* display = SharedDisplay();
    if (!display) return 0;
    int handled = 0;
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        Dispatch(event);
        ++handled;
    }
    return handled;
}

unsigned long LastEventTime()
{
    return g_display ? TheConnection().lastTime : CurrentTime;
}

ErrorTrap::ErrorTrap()
{
    if (g_display) XSync(g_display, False);
    m_errorsBefore = g_errorCount.load(std::memory_order_relaxed);
}

ErrorTrap::~ErrorTrap() = default;

bool ErrorTrap::Failed()
{
    if (g_display) XSync(g_display, False);
    return g_errorCount.load(std::memory_order_relaxed) != m_errorsBefore;
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
