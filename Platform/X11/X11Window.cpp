/*
 * Creates top-level windows on the X server, describes them to the window manager through
 * properties and messages, and turns server events into WindowEvent records for a single listener.
 * Create registers a Handler under the window id; events sent to it reach Handle, which offers
 * them to the DropForwarder first and updates the cached state (m_mapped, m_iconic,
 * m_lastGeometry) before it emits. The free functions serve windows that need not be ours: moving,
 * grabbing, finding the top level, monitors, scale and pointer. Xlib buffers requests, so code
 * that must take effect promptly ends in XFlush, and several calls that can name a vanished window
 * run under an ErrorTrap.
 */
#include "X11Window.h"

#include "X11Atoms.h"
#include "X11Dnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

struct WindowAtoms
{
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom wmState;
    Atom netWmName;
    Atom netWmState;
    Atom netWmStateModal;
    Atom motifWmHints;
};

const WindowAtoms& SharedWindowAtoms(Display* display)
{
    // Interned once, in a single round trip, on the first call; later calls ignore their display
    // argument. The order of names must match the order of the struct's fields, since values are
    // assigned by position.
    static WindowAtoms atoms = [display] {
        const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW",     "WM_STATE",       "_NET_WM_NAME",
                               "_NET_WM_STATE", "_NET_WM_STATE_MODAL", "_MOTIF_WM_HINTS"};
        Atom values[7];
        XInternAtoms(display, const_cast<char**>(names), 7, False, values);
        return WindowAtoms{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
    }();
    return atoms;
}

// StructureNotify brings the map, unmap and configure events, PropertyChange brings the WM_STATE
// updates. Client messages such as the close request need no bit here.
constexpr long kEventMask = StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
// Values of the first field of WM_STATE, which the window manager writes on our window.
constexpr long kNormalState = 1;
constexpr long kIconicState = 3;

} // namespace

// Passes events on to a window it does not own. It is registered by raw pointer, so the window's
// destructor has to unregister it before it is freed.
class TopLevelWindow::Handler : public EventHandler
{
public:
    explicit Handler(TopLevelWindow& window) : m_window(window) {}
    void HandleEvent(XEvent& event) override { m_window.Handle(event); }

private:
    TopLevelWindow& m_window;
};

std::unique_ptr<TopLevelWindow> TopLevelWindow::Create(const PixelRect& rect, const WindowStyle& style,
                                                       const std::string& title, WindowListener* listener)
{
    Display* display = SharedDisplay();
    if (!display) return nullptr;
    const int screen = DefaultScreen(display);
    const WindowAtoms& atoms = SharedWindowAtoms(display);
    std::unique_ptr<TopLevelWindow> window(new TopLevelWindow());
    window->m_display = display;
    window->m_style = style;
    window->m_listener = listener;
    // X refuses a window with a zero side, so an empty rect becomes 1 by 1.
    const int width = std::max(rect.width, 1), height = std::max(rect.height, 1);

    XSetWindowAttributes attributes{};
    attributes.event_mask = kEventMask;
    attributes.background_pixel = BlackPixel(display, screen);
    // An override-redirect window is ignored by the window manager: it gets no frame and no
    // managed focus, and Handle does not focus it on mapping either.
    attributes.override_redirect = style.overrideRedirect ? True : False;
    attributes.save_under = style.overrideRedirect ? True : False;
    window->m_window = XCreateWindow(display, RootWindow(display, screen), rect.x, rect.y, unsigned(width),
                                     unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWEventMask | CWBackPixel | CWOverrideRedirect | CWSaveUnder, &attributes);
    if (!window->m_window) return nullptr;
    window->m_handler = std::make_unique<Handler>(*window);
    RegisterWindow(window->m_window, window->m_handler.get());

    Atom protocols[] = {atoms.wmDeleteWindow};
    XSetWMProtocols(display, window->m_window, protocols, 1);
    // Our own placement holds: the hints carry the position we were given.
    window->WriteSizeHints(width, height);
    if (style.borderless)
    {
        // flags: decorations; decorations: none.
        const long hints[5] = {2, 0, 0, 0, 0};
        // Xlib takes format 32 data as an array of long, even where long has 64 bits; an array of
        // 32-bit integers would be misread there. The other format 32 properties below follow the
        // same rule.
        XChangeProperty(display, window->m_window, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(hints), 5);
    }
    window->m_drops = std::make_unique<DropForwarder>(display, window->m_window, SharedAtoms());
    window->SetTitle(title);
    // Seeds the cache, so a first ConfigureNotify that merely confirms the requested geometry is
    // not reported as a change.
    window->m_lastGeometry = {rect.x, rect.y, width, height};
    XFlush(display);
    return window;
}

TopLevelWindow::~TopLevelWindow()
{
    if (!m_window) return;
    // Unregistered before the window is destroyed, so that no late event is routed to an object
    // being torn down.
    UnregisterWindow(m_window, m_display);
    ErrorTrap trap;
    XDestroyWindow(m_display, m_window);
    XFlush(m_display);
}

// Replaces the whole hints property, so the position flags and the limits are stated afresh on
// each call. width and height matter only for a window that is not resizable, where they become
// both minimum and maximum. A minimum of -1 in either direction means no minimum at all.
void TopLevelWindow::WriteSizeHints(int width, int height)
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = USPosition | PPosition;
    if (!m_style.resizable)
    {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
    }
    else if (m_style.minWidth != -1 && m_style.minHeight != -1)
    {
        hints->flags |= PMinSize;
        hints->min_width = m_style.minWidth;
        hints->min_height = m_style.minHeight;
    }
    XSetWMNormalHints(m_display, m_window, hints);
    XFree(hints);
}

void TopLevelWindow::SetTitle(const std::string& title)
{
    m_title = title;
    const WindowAtoms& atoms = SharedWindowAtoms(m_display);
    // The title is stored twice: as UTF-8 for managers that read _NET_WM_NAME, and through
    // XStoreName for those that know only WM_NAME. The first is passed with its length, the second
    // ends at the first null character.
    XChangeProperty(m_display, m_window, atoms.netWmName, SharedAtoms().utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XStoreName(m_display, m_window, title.c_str());
    XFlush(m_display);
}

// Managers usually read the type when the window is mapped, so set it before Show. The name is
// interned with False, so a misspelt one creates a new atom instead of failing.
void TopLevelWindow::SetWindowType(const char* typeAtomName)
{
    const Atom type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
    const Atom value = XInternAtom(m_display, typeAtomName, False);
    XChangeProperty(m_display, m_window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XFlush(m_display);
}

void TopLevelWindow::SetMinSize(int width, int height)
{
    m_style.minWidth = width;
    m_style.minHeight = height;
    // The present size goes along because a fixed-size window keeps it as its limits; the new
    // minimum is then stored but not applied.
    const PixelRect now = Geometry();
    WriteSizeHints(now.width, now.height);
    XFlush(m_display);
}

void TopLevelWindow::Move(int x, int y)
{
    XMoveWindow(m_display, m_window, x, y);
    XFlush(m_display);
}

void TopLevelWindow::Resize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The hints go first: a fixed window of 400 by 300 asked to become 600 by 500 would otherwise
    // still carry a maximum of 400 by 300, and a manager may hold it to that.
    WriteSizeHints(width, height);
    XResizeWindow(m_display, m_window, unsigned(width), unsigned(height));
    XFlush(m_display);
}

// Asks the server for the client area's size and its position on the root, in a round trip. If the
// window is gone it returns the last known geometry, which Handle then sees as no change.
PixelRect TopLevelWindow::Geometry() const
{
    ErrorTrap trap;
    Window root = None, child = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(m_display, m_window, &root, &x, &y, &width, &height, &border, &depth)) return m_lastGeometry;
    // Under a reparenting manager the parent is its frame: ask the root.
    XTranslateCoordinates(m_display, m_window, root, 0, 0, &x, &y, &child);
    return {x, y, int(width), int(height)};
}

void TopLevelWindow::Show()
{
    // Focus has to wait for MapNotify: the server rejects XSetInputFocus on a window that is not
    // yet viewable, and a manager may map it some time after the request.
    m_focusWhenMapped = true;
    XMapRaised(m_display, m_window);
    XFlush(m_display);
}

// With a parent of 0 the window is still marked modal, but is transient for none.
void TopLevelWindow::ShowModalOver(unsigned long parent)
{
    const WindowAtoms& atoms = SharedWindowAtoms(m_display);
    if (parent) XSetTransientForHint(m_display, m_window, parent);
    // Before mapping the property is ours to write; a manager reads it then.
    const long state = long(atoms.netWmStateModal);
    XChangeProperty(m_display, m_window, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&state), 1);
    Show();
}

void TopLevelWindow::Hide()
{
    // Cancels a focus still pending from Show, so a late MapNotify does not take the focus for a
    // window already hidden.
    m_focusWhenMapped = false;
    XUnmapWindow(m_display, m_window);
    // A managed window is withdrawn only with the synthetic unmap.
    XEvent event{};
    event.xunmap.type = UnmapNotify;
    event.xunmap.event = DefaultRootWindow(m_display);
    event.xunmap.window = m_window;
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    m_mapped = false;
    XFlush(m_display);
}

void TopLevelWindow::Activate()
{
    const Window root = DefaultRootWindow(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // asked by an application
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the substructure masks, the message reaches the window manager. The
    // direct raise and focus below also cover a screen without one; they are trapped because
    // focusing an unmapped window is an error.
    XSendEvent(m_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    ErrorTrap trap;
    XRaiseWindow(m_display, m_window);
    XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    XFlush(m_display);
}

void TopLevelWindow::Emit(WindowEvent::Kind kind)
{
    if (!m_listener) return;
    WindowEvent event;
    event.kind = kind;
    // The rect is the cached geometry whatever the kind, so m_lastGeometry must be updated before
    // a kConfigured event is emitted.
    event.rect = m_lastGeometry;
    m_listener->OnWindowEvent(event);
}

void TopLevelWindow::Handle(XEvent& event)
{
    const WindowAtoms& atoms = SharedWindowAtoms(m_display);
    if (m_drops && m_drops->Handle(event)) return;
    switch (event.type)
    {
    case MapNotify:
        m_mapped = true;
        if (m_focusWhenMapped && !m_style.overrideRedirect)
        {
            m_focusWhenMapped = false;
            ErrorTrap trap;
            XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        }
        break;
    case UnmapNotify:
        m_mapped = false;
        break;
    case ConfigureNotify:
    {
        // The event's own position can be relative to the manager's frame, so the server is asked
        // instead. Since it answers with the latest state, a burst of queued events tends to
        // collapse into one report: the rest compare equal.
        const PixelRect now = Geometry();
        if (now == m_lastGeometry) break;
        m_lastGeometry = now;
        Emit(WindowEvent::Kind::kConfigured);
        break;
    }
    case FocusIn:
        // NotifyPointer marks focus events that come only from the pointer being inside while the
        // focus follows it, not from this window gaining or losing the focus.
        if (event.xfocus.detail != NotifyPointer) Emit(WindowEvent::Kind::kFocusIn);
        break;
    case FocusOut:
        if (event.xfocus.detail != NotifyPointer) Emit(WindowEvent::Kind::kFocusOut);
        break;
    case ClientMessage:
        if (event.xclient.message_type == atoms.wmProtocols && Atom(event.xclient.data.l[0]) == atoms.wmDeleteWindow)
            Emit(WindowEvent::Kind::kDeleteRequest);
        break;
    case PropertyNotify:
    {
        if (event.xproperty.atom != atoms.wmState || event.xproperty.state != PropertyNewValue) break;
        const std::vector<long> state = LongsProperty(m_display, m_window, atoms.wmState, atoms.wmState, 2);
        if (state.empty()) break;
        // Only transitions are reported: rewriting the same state emits nothing. Any other value,
        // such as withdrawn, leaves m_iconic as it was. The flag changes before Emit, so a
        // listener calling back sees the new state.
        if (state[0] == kIconicState && !m_iconic)
        {
            m_iconic = true;
            Emit(WindowEvent::Kind::kIconified);
        }
        else if (state[0] == kNormalState && m_iconic)
        {
            m_iconic = false;
            Emit(WindowEvent::Kind::kDeiconified);
        }
        break;
    }
    default:
        break;
    }
}

void MoveChildWindow(unsigned long window, int x, int y)
{
    Display* display = SharedDisplay();
    if (!display || !window) return;
    ErrorTrap trap;
    XMoveWindow(display, window, x, y);
    XFlush(display);
}

// Takes both pointer and keyboard or neither: if the keyboard is refused, the pointer is released
// again. The window must be viewable, or the server refuses the grab.
bool GrabInput(unsigned long window)
{
    Display* display = SharedDisplay();
    if (!display || !window) return false;
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    if (XGrabPointer(display, window, False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) !=
        GrabSuccess)
        return false;
    if (XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
    {
        XUngrabPointer(display, CurrentTime);
        return false;
    }
    XFlush(display);
    return true;
}

void UngrabInput()
{
    Display* display = SharedDisplay();
    if (!display) return;
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    // Ungrab requests have no reply, so without the flush they could sit in the buffer while other
    // programs stay locked out of the input.
    XFlush(display);
}

// Climbs from parent to parent until the next one is the root. Under a reparenting manager the
// result is the frame, not the client window: child, host window, frame, root yields the frame.
// Compare it only with other results of this function. The root itself, a vanished window or a
// chain deeper than 64 gives 0.
unsigned long TopLevelOf(unsigned long window)
{
    Display* display = OpenedDisplay();
    if (!display || window == None) return 0;
    ErrorTrap trap;
    const Window screenRoot = DefaultRootWindow(display);
    Window current = window;
    for (int depth = 0; depth < 64 && current != screenRoot; ++depth)
    {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == screenRoot) return current;
        current = parent;
    }
    return 0;
}

unsigned long FocusedTopLevel()
{
    Display* display = OpenedDisplay();
    if (!display) return 0;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot is a marker, not a window id: the focus follows the pointer. The root's child
    // under the pointer stands in for it, or None over the bare root.
    if (focus == PointerRoot)
    {
        Window root = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        focus = None;
        XQueryPointer(display, DefaultRootWindow(display), &root, &focus, &rootX, &rootY, &x, &y, &mask);
    }
    return focus == None ? 0 : TopLevelOf(focus);
}

bool WindowRootOrigin(unsigned long window, int& x, int& y)
{
    Display* display = SharedDisplay();
    if (!display || !window) return false;
    ErrorTrap trap;
    Window child = None;
    const bool ok = XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    // A bad window id shows up as a trapped error, an origin on another screen as a false result.
    // Use x and y only when this returns true.
    return ok && !trap.Failed();
}

std::vector<PixelRect> Monitors()
{
    std::vector<PixelRect> monitors;
    Display* display = SharedDisplay();
    if (!display) return monitors;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase))
    {
        int count = 0;
        XRRMonitorInfo* infos = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
        for (int i = 0; infos && i < count; ++i)
        {
            const PixelRect rect{infos[i].x, infos[i].y, infos[i].width, infos[i].height};
            // The primary monitor goes to the front and the others keep their order: A, B
            // (primary), C becomes B, A, C.
            if (infos[i].primary) monitors.insert(monitors.begin(), rect);
            else monitors.push_back(rect);
        }
        if (infos) XRRFreeMonitors(infos);
    }
    // Without RandR, or with no active monitor reported, the whole screen counts as one monitor,
    // so the list is empty only without a display.
    if (monitors.empty())
    {
        const int screen = DefaultScreen(display);
        monitors.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
    }
    return monitors;
}

// GDK_SCALE wins when it parses to a positive integer; "1.5" counts as 1, while 0 or plain text
// falls through to the Xft.dpi resource. There 96 dpi is scale 1, so 144 gives 1.5. With
// openDisplay false no connection is opened for the sake of the question, and the answer is 1 if
// none is open yet.
double ScreenScale(bool openDisplay)
{
    if (const char* gdk = std::getenv("GDK_SCALE"))
    {
        const int scale = std::atoi(gdk);
        if (scale > 0) return scale;
    }
    Display* display = openDisplay ? SharedDisplay() : OpenedDisplay();
    if (!display) return 1.0;
    // Xlib read this string when the connection was opened and owns it: it must not be freed, and
    // later changes to the resources do not show here.
    const char* resources = XResourceManagerString(display);
    if (!resources) return 1.0;
    const char* entry = std::strstr(resources, "Xft.dpi:");
    if (!entry) return 1.0;
    const double dpi = std::strtod(entry + std::strlen("Xft.dpi:"), nullptr);
    return dpi > 0.0 ? dpi / 96.0 : 1.0;
}

bool QueryPointer(int& x, int& y)
{
    Display* display = SharedDisplay();
    if (!display) return false;
    Window root = None, child = None;
    int windowX = 0, windowY = 0;
    unsigned mask = 0;
    // x and y are root coordinates; the result is false when the pointer is on another screen.
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask);
}

namespace {

void ChangePointerVisibility(bool show)
{
    // Without windows of ours open there is nothing to hide the pointer over.
    Display* display = OpenedDisplay();
    if (!display) return;
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) return;
    // Naming the root covers the whole screen, not just our windows. The server counts hides, so
    // two calls to HidePointer need two to ShowPointer, and each show must follow a hide.
    if (show) XFixesShowCursor(display, DefaultRootWindow(display));
    else XFixesHideCursor(display, DefaultRootWindow(display));
    XFlush(display);
}

} // namespace

void HidePointer()
{
    ChangePointerVisibility(false);
}

void ShowPointer()
{
    ChangePointerVisibility(true);
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
