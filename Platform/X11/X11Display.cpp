#include "X11Display.h"

#include "X11Atoms.h"
#include "X11Input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <string_view>
#include <unordered_map>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

std::atomic<uint64_t> g_errorCount{0};
XErrorHandler g_previousHandler = nullptr;
Display* g_display = nullptr;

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
    ErrorTrap trap;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, owner, atoms.settingsProperty, 0, 64 * 1024, False, atoms.settingsProperty, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 8)
    {
        const std::string_view property(reinterpret_cast<const char*>(data), count);
        if (std::optional<int> value = XSettingsInteger(property, "Net/DoubleClickTime"); value && *value > 0)
            ms = *value;
    }
    if (data) XFree(data);
    return trap.Failed() ? ClickSynthesizer::kDefaultDoubleClickMs : ms;
}

struct Connection
{
    bool tried = false;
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
                           "TORVA2_DROP", "_XSETTINGS_S0",  "_XSETTINGS_SETTINGS"};
    constexpr int count = sizeof(names) / sizeof(names[0]);
    static_assert(sizeof(Atoms) == count * sizeof(Atom));
    Atom atoms[count];
    XInternAtoms(display, const_cast<char**>(names), count, False, atoms);
    Atoms result{};
    Atom* fields = &result.xdndAware;
    for (int i = 0; i < count; ++i) fields[i] = atoms[i];
    return result;
}

Display* SharedDisplay()
{
    Connection& connection = TheConnection();
    if (connection.tried) return g_display;
    connection.tried = true;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    g_display = display;
    g_previousHandler = XSetErrorHandler(&NoteError);
    connection.atoms = InternAtoms(display);
    connection.doubleClickMs = ReadDoubleClickMs(display, connection.atoms);
    return display;
}

const Atoms& SharedAtoms()
{
    return TheConnection().atoms;
}

double DoubleClickMs()
{
    SharedDisplay();
    return TheConnection().doubleClickMs;
}

void RegisterWindow(unsigned long window, EventHandler* handler)
{
    TheConnection().handlers[window] = handler;
}

void UnregisterWindow(unsigned long window)
{
    TheConnection().handlers.erase(window);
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
    return TheConnection().lastTime;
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
