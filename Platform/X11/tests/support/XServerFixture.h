#pragma once
// Windows under test: one Xvfb per test process on a free display (local
// connections only), XTest input and screenshots on a connection of the
// test's own, and a gtest base class that skips when Xvfb is not installed.

#include <X11/Xlib.h>
#include <cairo.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TorvaTest {

// True when an Xvfb program is on $PATH or in /usr/bin or /usr/local/bin.
bool XvfbInstalled();

// One Xvfb process on a free display it picks itself, local connections
// only, its output discarded; ended and reaped with the object.
class XvfbProcess
{
public:
    XvfbProcess();
    ~XvfbProcess();
    XvfbProcess(const XvfbProcess&) = delete;
    XvfbProcess& operator=(const XvfbProcess&) = delete;

    bool Running() const { return m_pid > 0; }
    bool NotInstalled() const { return m_notInstalled; }
    const std::string& Problem() const { return m_problem; }
    // ":N" while it runs.
    const std::string& DisplayName() const { return m_displayName; }
    // The server ends at once, as a crashed or closed X session does.
    void Kill();

private:
    pid_t m_pid = -1;
    bool m_notInstalled = false;
    std::string m_problem;
    std::string m_displayName;
};

class XvfbServer
{
public:
    // Started on first use; $DISPLAY names it from then on.
    static XvfbServer& Shared();

    bool Running() const { return m_process.Running(); }
    bool NotInstalled() const { return m_process.NotInstalled(); }
    const std::string& Problem() const { return m_process.Problem(); }

private:
    XvfbServer();
    XvfbProcess m_process;
};

// A connection of the test's own: it plays the user and the other programs.
class XTestClient
{
public:
    XTestClient();
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    Display* GetDisplay() const { return m_display; }
    Window Root() const { return DefaultRootWindow(m_display); }

    // A mapped top-level window, returned once the server shows it.
    Window MakeWindow(int x, int y, int width, int height);
    // True while the window exists (errors on this connection are quiet).
    bool WindowExists(Window window);
    // True while the window and all its ancestors are mapped.
    bool IsShown(Window window);

    void MoveTo(int rootX, int rootY);
    void Button(unsigned int button, bool press);
    void Click(unsigned int button);
    void Key(KeySym keysym, bool press);
    void Tap(KeySym keysym);
    void Sync();
    // What a window manager sends when the user clicks a window's close box.
    void AskToClose(Window window);

private:
    Display* m_display = nullptr;
};

// What a window manager sends the window when the user clicks its close box,
// on any connection.
void AskToClose(Display* display, Window window);

// The window's pixels as an RGB24 image surface (the caller destroys it).
cairo_surface_t* Screenshot(Display* display, Window window, int width, int height);

// The cursor the server shows now, read through XFixes: its size, hot spot
// and premultiplied ARGB pixels; serial tells one cursor from another. Width
// 0 when it cannot be read.
struct ShownCursor
{
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    unsigned long serial = 0;
    std::vector<uint32_t> pixels;
};
ShownCursor ReadShownCursor(Display* display);
// Defines the cursor on the window through the shared connection, then reads
// on display what the server shows (the pointer must be in the window).
ShownCursor DefineAndReadCursor(Display* display, Window window, unsigned long cursor);

// Pumps the shared connection (and whatever else is given) until done
// answers true or the time runs out; answers done's last answer.
bool PumpUntil(const std::function<bool()>& done, double timeoutSeconds, const std::function<void()>& alsoPump = {});

} // namespace TorvaTest
