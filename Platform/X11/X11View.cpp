/*
 * Runs a child window inside a host's window: it shows a Cairo back buffer and turns X events into
 * ViewEvents for a listener. m_buffer and m_image describe the same pixels, in shared memory where
 * the server allows it and in Cairo's own memory otherwise, so they are made, replaced and
 * released together. Drawing goes into the buffer and Present copies rectangles of it to the
 * window. Events enter through Handle, where drag and drop get the first look, and buttons and
 * keys have handlers of their own. Once the window is destroyed, m_destroyed stops further use of
 * its id.
 */
#include "X11View.h"

#include "X11Atoms.h"
#include "X11Dnd.h"
#include "X11TextInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

// StructureNotifyMask brings the ConfigureNotify and DestroyNotify events that Handle needs to
// follow the host's resizes and the window's end.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                            LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;

// Our back buffer is Cairo's RGB24: 32 bits a pixel, red, green and blue in
// the low three bytes, which is what such a visual takes as it is.
bool VisualTakesCairoPixels(Display* display)
{
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    return (depth == 24 || depth == 32) && visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

XImage* AsImage(void* image)
{
    return static_cast<XImage*>(image);
}

} // namespace

struct View::Shm
{
    // XShmCreateImage keeps a pointer to this in the image, so it lives on the heap, where moving
    // m_shm does not change its address.
    XShmSegmentInfo info{};
};

class View::Handler : public EventHandler
{
public:
    explicit Handler(View& view) : m_view(view) {}
    void HandleEvent(XEvent& event) override { m_view.Handle(event); }

private:
    View& m_view;
};

// Gives nullptr without a display, with a visual whose pixels differ from Cairo's, or when the
// window or buffer cannot be made. On a late failure the view's destructor releases what exists so
// far.
std::unique_ptr<View> View::Create(unsigned long parent, int width, int height, ViewListener* listener,
                                   DropListener* dropListener)
{
    Display* display = SharedDisplay();
    if (!display || !VisualTakesCairoPixels(display)) return nullptr;
    // X rejects windows of zero width or height, so sizes are at least 1 here and in SetSize.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int screen = DefaultScreen(display);
    std::unique_ptr<View> view(new View());
    view->m_display = display;
    view->m_listener = listener;
    {
        ErrorTrap trap;
        XSetWindowAttributes attributes{};
        attributes.event_mask = kEventMask;
        // With no background the server does not paint the window before an Expose, which avoids a
        // flash of plain colour.
        attributes.background_pixmap = None;
        // The host's window may have another depth or visual. The defaults for border and colormap
        // come from the parent and would then fail with BadMatch, so both are given.
        attributes.border_pixel = 0;
        attributes.colormap = DefaultColormap(display, screen);
        const Window window = XCreateWindow(display, parent, 0, 0, unsigned(width), unsigned(height), 0,
                                            DefaultDepth(display, screen), InputOutput, DefaultVisual(display, screen),
                                            CWEventMask | CWBackPixmap | CWBorderPixel | CWColormap, &attributes);
        if (trap.Failed() || window == None)
        {
            // The window of a parent that is no window never came to be.
            return nullptr;
        }
        view->m_window = window;
    }
    view->m_gc = XCreateGC(display, view->m_window, 0, nullptr);
    if (!view->MakeBuffer(width, height)) return nullptr;
    view->m_width = width;
    view->m_height = height;
    view->m_handler = std::make_unique<Handler>(*view);
    // Registered before the window is mapped, so that its first Expose already finds a receiver.
    RegisterWindow(view->m_window, view->m_handler.get());
    view->m_dropTarget = std::make_unique<DropTarget>(display, view->m_window, SharedAtoms(), dropListener);
    view->m_dragSource = std::make_unique<DragSource>(display, view->m_window, SharedAtoms());
    view->m_clicks.SetDoubleClickMs(DoubleClickMs());
    XMapWindow(display, view->m_window);
    XFlush(display);
    return view;
}

View::~View()
{
    // The drag source was made for this window, so it goes while the window still exists.
    m_dragSource.reset();
    if (m_window) UnregisterWindow(m_window, m_display), ForgetInputWindow(m_window);
    ReleaseBuffer();
    if (m_gc) XFreeGC(m_display, static_cast<GC>(m_gc));
    if (m_window && !m_destroyed)
    {
        // The host may have destroyed its window, and ours with it, before
        // it closed the editor.
        ErrorTrap trap;
        XDestroyWindow(m_display, m_window);
        trap.Failed();
    }
}

// Tries shared memory first and falls back to plain memory when any step of that fails. On success
// m_buffer and m_image are both set; m_shmAttached tells Present and ReleaseBuffer which kind they
// have.
bool View::MakeBuffer(int width, int height)
{
    const int screen = DefaultScreen(m_display);
    Visual* visual = DefaultVisual(m_display, screen);
    const unsigned int depth = unsigned(DefaultDepth(m_display, screen));
    if (XShmQueryExtension(m_display))
    {
        auto shm = std::make_unique<Shm>();
        XImage* image = XShmCreateImage(m_display, visual, depth, ZPixmap, nullptr, &shm->info, unsigned(width),
                                        unsigned(height));
        // Cairo and the server read the same bytes, so pixel size, byte order and row length must
        // agree: a width of 101 needs rows of 404 bytes in both.
        if (image && image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
            image->bytes_per_line == cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width))
        {
            shm->info.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
            if (shm->info.shmid >= 0)
            {
                void* memory = shmat(shm->info.shmid, nullptr, 0);
                bool attached = false;
                if (memory != reinterpret_cast<void*>(-1))
                {
                    shm->info.shmaddr = image->data = static_cast<char*>(memory);
                    shm->info.readOnly = False;
                    // XShmAttach has no reply. A refusal, as from a server on another machine,
                    // shows up as an X error, which the trap turns into the fallback.
                    ErrorTrap trap;
                    XShmAttach(m_display, &shm->info);
                    attached = !trap.Failed();
                }
                // Gone once both sides detach, even if we are killed.
                shmctl(shm->info.shmid, IPC_RMID, nullptr);
                if (attached)
                {
                    m_buffer = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image->data),
                                                                   CAIRO_FORMAT_RGB24, width, height,
                                                                   image->bytes_per_line);
                    m_image = image;
                    m_shm = std::move(shm);
                    m_shmAttached = true;
                    return true;
                }
                if (memory != reinterpret_cast<void*>(-1)) shmdt(memory);
            }
        }
        if (image)
        {
            image->data = nullptr;
            XDestroyImage(image);
        }
    }
    // Without shared memory the image is Cairo's own pixels.
    m_buffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(m_buffer) != CAIRO_STATUS_SUCCESS) return false;
    XImage* image = XCreateImage(m_display, visual, depth, ZPixmap, 0,
                                 reinterpret_cast<char*>(cairo_image_surface_get_data(m_buffer)), unsigned(width),
                                 unsigned(height), 32, cairo_image_surface_get_stride(m_buffer));
    if (!image || image->bits_per_pixel != 32 || image->byte_order != LSBFirst)
    {
        if (image)
        {
            // XDestroyImage would free the data along with the image, but these pixels are
            // Cairo's.
            image->data = nullptr;
            XDestroyImage(image);
        }
        cairo_surface_destroy(m_buffer);
        m_buffer = nullptr;
        return false;
    }
    m_image = image;
    return true;
}

// Also works on a view with no buffer or with part of one, since each step tests what is there.
// The Cairo surface goes first, because it may point into the shared memory released below.
void View::ReleaseBuffer()
{
    if (m_buffer) cairo_surface_destroy(m_buffer);
    m_buffer = nullptr;
    XImage* image = AsImage(m_image);
    if (m_shmAttached)
    {
        XShmDetach(m_display, &m_shm->info);
        // Waits until the server has handled the pending copies and the detach before the memory
        // is unmapped here.
        XSync(m_display, False);
        shmdt(m_shm->info.shmaddr);
        m_shmAttached = false;
    }
    m_shm.reset();
    if (image)
    {
        // The pixels went with the surface or the segment above; without this, XDestroyImage could
        // free them a second time.
        image->data = nullptr;
        XDestroyImage(image);
    }
    m_image = nullptr;
}

void View::SetSize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The buffer changes before the window does. The ConfigureNotify that follows then finds
    // m_width and m_height already equal, so a resize asked for here is not reported back as
    // kResized.
    ResizeBuffer(width, height);
    XResizeWindow(m_display, m_window, unsigned(width), unsigned(height));
    XFlush(m_display);
}

// Keeps the part of the picture common to both sizes: going from 400 to 600 pixels wide preserves
// the left 400 columns, and the new 200 are black until drawn. An unchanged size costs nothing. If
// no new buffer can be made, m_image stays null and Present does nothing.
void View::ResizeBuffer(int width, int height)
{
    if (width != m_width || height != m_height)
    {
        // The old pixels may live in shared memory that goes with the old
        // buffer: keep a copy of our own.
        cairo_surface_t* old = nullptr;
        if (m_buffer)
        {
            old = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
            cairo_t* cr = cairo_create(old);
            cairo_set_source_surface(cr, m_buffer, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        ReleaseBuffer();
        if (MakeBuffer(width, height) && old)
        {
            cairo_t* cr = cairo_create(m_buffer);
            cairo_set_source_surface(cr, old, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        if (old) cairo_surface_destroy(old);
        m_width = width;
        m_height = height;
    }
}

void View::Present(const PixelRect* rects, size_t count)
{
    XImage* image = AsImage(m_image);
    if (!image || !m_buffer || m_destroyed) return;
    // Cairo may hold back drawing; the flush puts it into the memory that the image reads.
    cairo_surface_flush(m_buffer);
    const int bufferWidth = cairo_image_surface_get_width(m_buffer);
    const int bufferHeight = cairo_image_surface_get_height(m_buffer);
    const GC gc = static_cast<GC>(m_gc);
    for (size_t i = 0; i < count; ++i)
    {
        // Clips the rectangle to the buffer. With x = -10 and width 50, left is 0 and right is 40,
        // so 40 columns are copied; x = 180 with width 50 in a buffer 200 wide leaves 20.
        const int left = std::max(rects[i].x, 0);
        const int top = std::max(rects[i].y, 0);
        const int right = std::min(rects[i].x + rects[i].width, bufferWidth);
        const int bottom = std::min(rects[i].y + rects[i].height, bufferHeight);
        // Nothing is left after clipping. A negative size would turn into a huge one in the
        // unsigned values below.
        if (right <= left || bottom <= top) continue;
        const unsigned int w = unsigned(right - left);
        const unsigned int h = unsigned(bottom - top);
        // The last argument asks for no completion event; the XSync after the loop does that
        // waiting once for all rectangles.
        if (m_shmAttached) XShmPutImage(m_display, m_window, gc, image, left, top, left, top, w, h, False);
        else XPutImage(m_display, m_window, gc, image, left, top, left, top, w, h);
    }
    // The server reads shared pixels when it gets to the request: wait for
    // it before the next drawing changes them.
    if (m_shmAttached) XSync(m_display, False);
    else XFlush(m_display);
}

bool View::DoDragOut(const std::vector<std::string>& paths)
{
    return m_dragSource && !m_destroyed && m_dragSource->Start(paths);
}

bool View::IsDraggingOut() const
{
    return m_dragSource && m_dragSource->Active();
}

// Asks the server for the present state rather than using an event's, at the cost of a round trip.
// Ctrl with the left button held gives 8 | 0x10 = 0x18. The result is 0 without a display or with
// the pointer on another screen.
int CurrentPointerModifiers()
{
    Display* display = SharedDisplay();
    if (!display) return 0;
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask)) return 0;
    return ToolkitModifiers(mask) | ToolkitButtons(mask);
}

void View::Emit(const ViewEvent& event)
{
    if (m_listener) m_listener->OnViewEvent(event);
}

void View::Handle(XEvent& event)
{
    // Drag and drop come first: an event either of them takes does not reach the listener as an
    // ordinary mouse, key or window event.
    if (m_dragSource->Handle(event)) return;
    if (m_dropTarget->Handle(event)) return;
    ViewEvent out;
    switch (event.type)
    {
    case Expose:
        out.kind = ViewEvent::Kind::kExpose;
        out.rect = {event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height};
        Emit(out);
        break;
    case ConfigureNotify:
        if (event.xconfigure.window != m_window) break;
        if (event.xconfigure.width != m_width || event.xconfigure.height != m_height)
        {
            // ResizeBuffer stores the clamped size, so the rectangle sent below is the size of the
            // new buffer.
            ResizeBuffer(std::max(event.xconfigure.width, 1), std::max(event.xconfigure.height, 1));
            out.kind = ViewEvent::Kind::kResized;
            out.rect = {0, 0, m_width, m_height};
            Emit(out);
        }
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window != m_window) break;
        // Set before the listener hears of it, so that a Present or DoDragOut called from there
        // already does nothing.
        m_destroyed = true;
        out.kind = ViewEvent::Kind::kDestroyed;
        Emit(out);
        break;
    case ButtonPress:
    case ButtonRelease:
        HandleButton(event);
        break;
    case MotionNotify:
    {
        // Only the latest of the moves already read counts.
        XEvent next;
        while (XEventsQueued(m_display, QueuedAlready) > 0)
        {
            // Looks before taking and stops at the first event of another kind. With move, move,
            // press, move in the queue, the press is still handled before the last move.
            XPeekEvent(m_display, &next);
            if (next.type != MotionNotify || next.xmotion.window != m_window) break;
            XNextEvent(m_display, &event);
        }
        out.kind = ViewEvent::Kind::kMove;
        out.x = event.xmotion.x;
        out.y = event.xmotion.y;
        out.modifiers = ToolkitModifiers(event.xmotion.state);
        Emit(out);
        break;
    }
    case EnterNotify:
    case LeaveNotify:
        // Pointer grabs also produce crossing events, with another mode, although the pointer has
        // not moved in or out.
        if (event.xcrossing.mode != NotifyNormal) break;
        // Into or back from a child window of ours (an edit box's): the
        // pointer never left the view.
        if (event.xcrossing.detail == NotifyInferior) break;
        out.kind = event.type == EnterNotify ? ViewEvent::Kind::kEntered : ViewEvent::Kind::kExited;
        out.x = event.xcrossing.x;
        out.y = event.xcrossing.y;
        out.modifiers = ToolkitModifiers(event.xcrossing.state);
        Emit(out);
        break;
    case KeyPress:
    case KeyRelease:
        HandleKey(event);
        break;
    case FocusIn:
    case FocusOut:
        // Our own click takes the keyboard from the host's window: the server
        // then tells the window under the pointer that it lost the pointer's
        // focus, and tells an ancestor that the focus moved into us. Neither
        // means the keyboard left us; an edit the click opened must stay.
        if (event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior) break;
        out.kind = event.type == FocusIn ? ViewEvent::Kind::kFocusIn : ViewEvent::Kind::kFocusOut;
        Emit(out);
        break;
    default:
        break;
    }
}

void View::HandleButton(XEvent& event)
{
    const XButtonEvent& button = event.xbutton;
    ViewEvent out;
    out.x = button.x;
    out.y = button.y;
    out.modifiers = ToolkitModifiers(button.state);
    const bool pressed = event.type == ButtonPress;
    if (const std::optional<WheelStep> wheel = WheelStepOfButton(button.button))
    {
        // One notch of the wheel arrives as a press and a release; counting both would scroll
        // twice.
        if (!pressed) return;
        out.kind = ViewEvent::Kind::kWheel;
        out.wheelStep = wheel->step;
        out.horizontal = wheel->horizontal;
        Emit(out);
        return;
    }
    // Hosts differ in whether they give an embedded window the keyboard; a
    // click takes it, scrolling over the editor does not.
    // Sent at once: keys typed right after the click must find the focus set.
    if (pressed)
    {
        // Uses the click's own time: the server ignores the request if the focus has changed
        // since, so a late click cannot steal it back. RevertToParent hands the keyboard to the
        // host's window when ours goes away.
        XSetInputFocus(m_display, m_window, RevertToParent, button.time);
        XFlush(m_display);
    }
    out.kind = ViewEvent::Kind::kMouse;
    // The server's event time is in milliseconds, as the click counter expects. Presses and
    // releases both go to it, because a release depends on what the press before it was.
    out.action = pressed ? m_clicks.Press(button.button, button.x, button.y, out.modifiers, double(button.time))
                         : m_clicks.Release(button.button, out.modifiers);
    // kNone covers what the toolkit does not want to hear of, such as the second release of a
    // double click.
    if (out.action != MouseAction::kNone) Emit(out);
}

// The input method sees the event before anything else; a key it takes, such as a dead key,
// produces no event here.
void View::HandleKey(XEvent& event)
{
    if (FilterInputEvent(event)) return;
    XKeyEvent& key = event.xkey;
    const bool pressed = event.type == KeyPress;
    // Also reads what waits on the connection, since the press that belongs to a repeat may not be
    // in the queue yet.
    if (!pressed && XEventsQueued(m_display, QueuedAfterReading) > 0)
    {
        // A held key repeats as release and press at the same time: only
        // the presses count, as the toolkit expects.
        XEvent next;
        XPeekEvent(m_display, &next);
        // A release at time 5000 followed by a press of the same key at 5000 is a repeat, and the
        // release is dropped. When the key is really let go and struck again, the press has a
        // later time.
        if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time) return;
    }
    // The plain and shifted levels, read without regard to the modifiers held. NumLock chooses
    // between them on the keypad, so both are needed to recognise a keypad key.
    const uint32_t level0 = uint32_t(XkbKeycodeToKeysym(m_display, static_cast<::KeyCode>(key.keycode), 0, 0));
    const uint32_t level1 = uint32_t(XkbKeycodeToKeysym(m_display, static_cast<::KeyCode>(key.keycode), 0, 1));
    ViewEvent out;
    out.modifiers = ToolkitModifiers(key.state);
    out.x = key.x;
    out.y = key.y;
    // Modifier keys are reported as a change of modifiers and never as key down or up. The event
    // carries the state before the key, so pressing Shift alone arrives with 0 and is sent on as
    // 1.
    if (ModifierBitOfKeysym(level0))
    {
        out.kind = ViewEvent::Kind::kModifiersChanged;
        out.keysym = level0;
        out.modifiers = ModifiersAfterKey(out.modifiers, level0, pressed);
        Emit(out);
        return;
    }
    // Works on a copy without Ctrl and the other modifiers: with Ctrl held, XLookupString would
    // turn A into control character 1 and the key code would be lost. KeyText below still gets the
    // event with its full state.
    XKeyEvent shiftOnly = key;
    shiftOnly.state &= ShiftMask;
    char characters[8];
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&shiftOnly, characters, sizeof(characters), &keysym, nullptr);
    out.kind = pressed ? ViewEvent::Kind::kKeyDown : ViewEvent::Kind::kKeyUp;
    out.keysym = uint32_t(keysym);
    out.text = KeyText(key);
    // XLookupString does not end its text with a null, so the length goes along. The view points
    // into the local array and is valid for this call alone.
    out.keyCode = ToolkitKeyCode({uint32_t(keysym), KeypadKeysymOfLevels(level0, level1),
                                  std::string_view(characters, size_t(std::max(length, 0)))});
    Emit(out);
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
