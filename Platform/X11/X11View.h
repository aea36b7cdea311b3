#pragma once
// The editor's window on X: a child window of a host's window (or of a
// top-level window of ours), sized in host pixels, with a Cairo image back
// buffer of its size whose damaged rectangles are put on screen. Its events
// reach one listener as records in toolkit terms (mouse actions, key codes,
// modifier bits, wheel steps, positions in host pixels); drops reach a drop
// listener as the strings the drag mapper wants; files are dragged out with
// the drag-and-drop protocol. No X type shows through. Editor thread.

#include "X11Display.h"
#include "X11Input.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace VFoundation {

namespace Platform {

namespace X11 {

// In host pixels, y downwards.
struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct ViewEvent
{
    enum class Kind
    {
        kMouse,            // action: a press or release as the toolkit sees it
        kMove,             // pointer motion, with or without a button held
        kEntered,
        kExited,
        kWheel,            // one step of wheelStep, horizontal or vertical
        kKeyDown,          // keyCode (ToolkitKey::kNone for keys without one)
        kKeyUp,
        kModifiersChanged, // a modifier key: modifiers as they are after it
        kExpose,           // rect needs drawing again
        kResized,          // rect holds the new size
        kFocusIn,
        kFocusOut,
        kDestroyed,        // the window went with its parent
    };
    Kind kind = Kind::kMove;
    MouseAction action = MouseAction::kNone;
    int x = 0;
    int y = 0;
    int modifiers = 0; // toolkit bits: 1 Shift, 2 Super, 4 Alt, 8 Ctrl
    float wheelStep = 0.0f;
    bool horizontal = false;
    int keyCode = ToolkitKey::kNone;
    uint32_t keysym = 0;
    std::string text; // UTF-8 a key press types
    PixelRect rect;
};

class ViewListener
{
public:
    virtual ~ViewListener() = default;
    virtual void OnViewEvent(const ViewEvent& event) = 0;
};

// A drag from another program over the view; points in host pixels of the
// view. OnDragEnter gets the files first, then the texts: the first
// pathCount strings are local paths, the rest are texts (other URIs among
// them) that must never be opened as files.
class DropListener
{
public:
    virtual ~DropListener() = default;
    virtual void OnDragEnter(int x, int y, const std::vector<std::string>& strings, size_t pathCount) = 0;
    virtual void OnDragMove(int x, int y) = 0;
    virtual void OnDrop(int x, int y) = 0;
    virtual void OnDragExit(int x, int y) = 0;
};

class DropTarget;
class DragSource;

// The toolkit's key modifiers and button bits as the server has them now;
// 0 without a display.
int CurrentPointerModifiers();

class View
{
public:
    // A mapped child window of parent (an X window id) and its back buffer;
    // null without a display, for a parent that is no window, or for a
    // screen whose pixels are not 24-bit true colour. The listeners must
    // outlive the view; either may be null.
    static std::unique_ptr<View> Create(unsigned long parent, int width, int height, ViewListener* listener,
                                        DropListener* dropListener);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    unsigned long WindowId() const { return m_window; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Resizes the window and the back buffer (its pixels are kept where
    // both sizes overlap).
    void SetSize(int width, int height);

    // The back buffer, an RGB24 image surface of the view's size. Draw into
    // it, then present the rectangles drawn.
    cairo_surface_t* BackBuffer() const { return m_buffer; }
    // Puts those rectangles of the back buffer on screen, clipped to the
    // view; nothing else of the window changes.
    void Present(const PixelRect* rects, size_t count);
    void Present(const std::vector<PixelRect>& rects) { Present(rects.data(), rects.size()); }
    // True when presents go through MIT-SHM.
    bool UsesSharedMemory() const { return m_shmAttached; }

    // Starts dragging these files out of the view: grabs the pointer and
    // speaks the drag-and-drop protocol to the window under it until the
    // button is released. False without paths, while a drag runs or when
    // the pointer cannot be grabbed.
    bool DoDragOut(const std::vector<std::string>& paths);
    bool IsDraggingOut() const;

    int CurrentModifiers() const { return CurrentPointerModifiers(); }

    class Handler;

private:
    View() = default;
    bool MakeBuffer(int width, int height);
    void ReleaseBuffer();
    void ResizeBuffer(int width, int height);
    void Handle(XEvent& event);
    void Emit(const ViewEvent& event);
    void HandleKey(XEvent& event);
    void HandleButton(XEvent& event);

    Display* m_display = nullptr;
    unsigned long m_window = 0;
    int m_width = 0;
    int m_height = 0;
    void* m_gc = nullptr;
    void* m_image = nullptr; // XImage
    struct Shm;
    std::unique_ptr<Shm> m_shm;
    bool m_shmAttached = false;
    cairo_surface_t* m_buffer = nullptr;
    ViewListener* m_listener = nullptr;
    std::unique_ptr<Handler> m_handler;
    std::unique_ptr<DropTarget> m_dropTarget;
    std::unique_ptr<DragSource> m_dragSource;
    ClickSynthesizer m_clicks;
    bool m_destroyed = false;
};

} // namespace X11

} // namespace Platform

} // namespace VFoundation
