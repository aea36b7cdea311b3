#pragma once
// Top-level windows of our own on the shared connection: a title, size
// hints, borderless and modal marks, the close button as a question, and
// what the window manager does to the window as records. Also the screens
// (monitors and the desktop's scale) and the pointer. No X type shows
// through. Editor thread.

#include "X11View.h"

#include <memory>
#include <string>
#include <vector>

namespace VFoundation {

namespace Platform {

namespace X11 {

struct WindowEvent
{
    enum class Kind
    {
        kConfigured,    // rect: the content in root coordinates now
        kDeleteRequest, // the close button: the owner decides
        kFocusIn,
        kFocusOut,
        kIconified,
        kDeiconified,
    };
    Kind kind = Kind::kConfigured;
    PixelRect rect;
};

class WindowListener
{
public:
    virtual ~WindowListener() = default;
    virtual void OnWindowEvent(const WindowEvent& event) = 0;
};

struct WindowStyle
{
    bool resizable = true;
    bool borderless = false;
    // Popups: placed by us and never decorated or managed.
    bool overrideRedirect = false;
    // -1 in either: no minimum.
    int minWidth = -1;
    int minHeight = -1;
};

class DropForwarder;

class TopLevelWindow
{
public:
    // An unmapped top-level window with the content rect in root
    // coordinates; null without a display. The listener may be null and
    // must outlive the window.
    static std::unique_ptr<TopLevelWindow> Create(const PixelRect& rect, const WindowStyle& style,
                                                  const std::string& title, WindowListener* listener);
    // Destroys the X window.
    ~TopLevelWindow();
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    unsigned long WindowId() const { return m_window; }

    // _NET_WM_NAME (UTF-8) and WM_NAME.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return m_title; }
    // _NET_WM_WINDOW_TYPE from its name, such as "_NET_WM_WINDOW_TYPE_SPLASH";
    // set before the window is first mapped.
    void SetWindowType(const char* typeAtomName);
    void SetMinSize(int width, int height);

    void Move(int x, int y);
    // A window that is not resizable keeps min = max at its new size.
    void Resize(int width, int height);
    // The content in root coordinates as the server has it.
    PixelRect Geometry() const;

    // Mapped, raised and given the focus once the server shows it.
    void Show();
    // Transient for the parent and marked modal, then shown.
    void ShowModalOver(unsigned long parent);
    void Hide();
    // Raises the window and asks for the focus: _NET_ACTIVE_WINDOW to the
    // window manager, and the raise and focus themselves for a server
    // without one (a refused focus is ignored).
    void Activate();
    bool IsMapped() const { return m_mapped; }

    class Handler;

private:
    TopLevelWindow() = default;
    void Handle(XEvent& event);
    void WriteSizeHints(int width, int height);
    void Emit(WindowEvent::Kind kind);

    Display* m_display = nullptr;
    unsigned long m_window = 0;
    std::string m_title;
    WindowStyle m_style;
    WindowListener* m_listener = nullptr;
    std::unique_ptr<Handler> m_handler;
    std::unique_ptr<DropForwarder> m_drops;
    bool m_mapped = false;
    bool m_focusWhenMapped = false;
    bool m_iconic = false;
    PixelRect m_lastGeometry;
};

// Moves a child window (a view) inside its parent.
void MoveChildWindow(unsigned long window, int x, int y);

// Sends all pointer and key events to the window (a menu's session) until
// the ungrab; false when the server refuses.
bool GrabInput(unsigned long window);
void UngrabInput();
// The window's ancestor that is a child of the screen's root (the window
// itself for a top-level, a manager's frame around it); 0 for none.
unsigned long TopLevelOf(unsigned long window);
// The top-level that has the keyboard focus (under the pointer when the
// focus follows it); 0 for none or without a display.
unsigned long FocusedTopLevel();
// Where the window's top-left lies in root coordinates.
bool WindowRootOrigin(unsigned long window, int& x, int& y);

// The monitors, the primary first; the whole display as one when the
// server knows none; empty without a display.
std::vector<PixelRect> Monitors();
// The desktop's scale: GDK_SCALE when set, else Xft.dpi / 96, else 1.
// Opens the connection only when asked to.
double ScreenScale(bool openDisplay = true);

// The pointer in root coordinates; false without a display.
bool QueryPointer(int& x, int& y);
// Hides or shows the pointer over every window of the screen (XFixes).
// The server counts hides: callers pair them.
void HidePointer();
void ShowPointer();

} // namespace X11

} // namespace Platform

} // namespace VFoundation
