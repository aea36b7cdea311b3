/*
 * Answers where the main screen's usable area lies and shifts a window's children, all over the
 * one shared X display. The frame is looked up in steps: the current desktop's index picks a block
 * of the work-area property, and the first monitor in the list stands in when that property is
 * absent or gives an empty area. Without a display both functions return before any X call.
 */
#include "StandaloneScreen.h"

#include "X11Display.h"
#include "X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace StandaloneScreen {

namespace X11 = VFoundation::Platform::X11;

namespace {

// The 32-bit items of a CARDINAL property of the root (longs in Xlib).
bool ReadCardinals(Display* display, const char* name, unsigned long*& items, unsigned long& count)
{
    // With only-if-exists set, a name nobody has interned gives None, which ends the lookup
    // without creating the atom.
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success ||
        !data)
        return false;
    // Xlib can hand back a buffer even when the type differs or there are no items, so this path
    // frees it; on success the caller must XFree the items.
    if (type != XA_CARDINAL || format != 32 || count == 0)
    {
        XFree(data);
        return false;
    }
    items = reinterpret_cast<unsigned long*>(data);
    return true;
}

} // namespace

VCtrl::TRect<int> VisibleFrame()
{
    Display* display = X11::SharedDisplay();
    if (!display) return {};
    unsigned long desktop = 0;
    unsigned long* items = nullptr;
    unsigned long count = 0;
    if (ReadCardinals(display, "_NET_CURRENT_DESKTOP", items, count))
    {
        desktop = items[0];
        XFree(items);
    }
    if (ReadCardinals(display, "_NET_WORKAREA", items, count))
    {
        // Each desktop takes four items: desktop 2 starts at item 8 and needs a count of 12. With
        // only 4 items the first desktop's area is used instead.
        if (count < 4 * (desktop + 1)) desktop = 0;
        const unsigned long* area = items + 4 * desktop;
        const VCtrl::TRect<int> frame {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]), static_cast<int>(area[3])};
        XFree(items);
        if (frame.width > 0 && frame.height > 0) return frame;
    }
    const std::vector<X11::PixelRect> monitors = X11::Monitors();
    if (monitors.empty()) return {};
    const X11::PixelRect& main = monitors.front();
    return {main.x, main.y, main.width, main.height};
}

void MoveChildrenBelow(unsigned long window, unsigned long except, int y)
{
    Display* display = X11::SharedDisplay();
    if (!display || !window) return;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    // Only direct children move, and their x becomes 0 whatever it was.
    for (unsigned i = 0; i < count; ++i)
        if (children[i] != except) X11::MoveChildWindow(children[i], 0, y);
    if (children) XFree(children);
}

} // namespace StandaloneScreen
