/*
 * Makes, frees and shows X cursors on the shared connection, with 0 as the id for none. A theme
 * lookup falls back to the core font, and cursors made from the font or from pixels pass through
 * one check that waits for the server's verdict before the id is handed out.
 */
#include "X11Cursor.h"

#include "X11Display.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cstring>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

// Keeps the cursor only when the server took the request.
CursorId Checked(Display* display, ErrorTrap& trap, CursorId cursor)
{
    if (trap.Failed())
    {
        // Xlib picks the id on the client side before the server has answered, so a refused
        // request can still have one.
        if (cursor != 0) XFreeCursor(display, cursor);
        return 0;
    }
    return cursor;
}

} // namespace

CursorId CoreFontCursor(const char* name)
{
    Display* display = SharedDisplay();
    if (!display || !name) return 0;
    int shape = XcursorLibraryShape(name);
    // The not-allowed cursor has no shape of its own in the core font.
    if (shape < 0 && std::strcmp(name, "crossed_circle") == 0) shape = XC_circle;
    if (shape < 0) return 0;
    // Set up before the request, so that errors of earlier calls are not counted against this
    // cursor.
    ErrorTrap trap;
    return Checked(display, trap, XCreateFontCursor(display, static_cast<unsigned int>(shape)));
}

CursorId ThemeCursor(const char* name)
{
    Display* display = SharedDisplay();
    if (!display || !name) return 0;
    if (const CursorId cursor = XcursorLibraryLoadCursor(display, name)) return cursor;
    return CoreFontCursor(name);
}

CursorId ImageCursor(const uint32_t* premultipliedArgb, int width, int height, int hotX, int hotY)
{
    Display* display = SharedDisplay();
    if (!display || !premultipliedArgb || width <= 0 || height <= 0) return 0;
    // Null above the library's largest size.
    XcursorImage* image = XcursorImageCreate(width, height);
    if (!image) return 0;
    // The server refuses a hot spot outside the picture.
    image->xhot = static_cast<XcursorDim>(std::clamp(hotX, 0, width - 1));
    image->yhot = static_cast<XcursorDim>(std::clamp(hotY, 0, height - 1));
    // Widened before multiplying, so that the product is not formed in int.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::copy(premultipliedArgb, premultipliedArgb + count, image->pixels);
    ErrorTrap trap;
    const CursorId cursor = Checked(display, trap, XcursorImageLoadCursor(display, image));
    // Checked has already waited for the server, and the image is client memory, so it goes
    // whether or not the cursor was kept.
    XcursorImageDestroy(image);
    return cursor;
}

void FreeCursor(CursorId cursor)
{
    Display* display = SharedDisplay();
    if (!display || cursor == 0) return;
    XFreeCursor(display, cursor);
}

void DefineCursor(unsigned long window, CursorId cursor)
{
    Display* display = SharedDisplay();
    if (!display || window == 0) return;
    if (cursor == 0)
        XUndefineCursor(display, window);
    else
        XDefineCursor(display, window, cursor);
    // Without the flush the change could sit in Xlib's buffer until a later call sends it.
    XFlush(display);
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
