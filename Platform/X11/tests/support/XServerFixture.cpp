/*
 * Runs a private X server for the tests, acts on it as a user would and reads back what it shows.
 * XvfbProcess starts the server and learns its display number, and XvfbServer puts that into
 * $DISPLAY, so Shared must have run before an XTestClient, which opens the default display, is
 * made. Input goes through XTest and is synced after each event. The code under test gets its
 * events only when the shared connection is drained, so a test injects input and then waits in
 * PumpUntil for the effect.
 */
#include "XServerFixture.h"

#include "X11Cursor.h"
#include "X11Display.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace TorvaTest {

namespace {

// Tries the folders of $PATH in order and then the two usual ones, so an Xvfb on the path wins.
// With "/opt/bin" the search is /opt/bin, /usr/bin, /usr/local/bin. Empty entries, such as the
// leading one when $PATH is unset, are skipped. An empty result means that none was found.
std::string FindXvfb()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    folders += ":/usr/bin:/usr/local/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty())
        {
            const std::string candidate = folder + "/Xvfb";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// Xlib's default handler exits the program. Returning instead lets the failed call report through
// its own result, which WindowExists relies on.
int QuietErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

bool XvfbInstalled()
{
    return !FindXvfb().empty();
}

// Each failure leaves m_pid at -1 and a reason in m_problem. Only a missing program sets
// m_notInstalled, which is how a test tells a skip from a failure.
XvfbProcess::XvfbProcess()
{
    const std::string program = FindXvfb();
    if (program.empty())
    {
        m_notInstalled = true;
        m_problem = "Xvfb is not installed (package xvfb)";
        return;
    }
    int fds[2];
    if (pipe(fds) != 0)
    {
        m_problem = "no pipe for Xvfb";
        return;
    }
    // Only the read end is closed in the child; the write end has to survive the exec, as Xvfb
    // gets its number in -displayfd.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Xvfb picks a free display itself and writes its number to the pipe.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> arguments = {program, "-displayfd", fd, "-nolisten", "tcp", "-screen", "0",
                                          "1920x1200x24", "-noreset"};
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which must stay unchanged until the spawn
    // has returned.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the write end closed, read reports the end of the pipe if Xvfb exits early.
    // Otherwise the loop below would run its full 20 seconds.
    close(fds[1]);
    if (spawned != 0)
    {
        close(fds[0]);
        m_problem = "Xvfb did not start: " + std::string(std::strerror(spawned));
        return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may come in parts, say "1" and then "2\n", so only the newline completes it. Each
    // poll ends after 200 ms to let the deadline be checked.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd descriptor{fds[0], POLLIN, 0};
        if (poll(&descriptor, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof(buffer));
        if (got <= 0) break;
        number.append(buffer, size_t(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
    {
        // The child may still be running without having answered; it is killed and reaped so that
        // neither a server nor a zombie is left.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        m_problem = "Xvfb gave no display number";
        return;
    }
    // "12\n" becomes ":12".
    number.resize(number.find('\n'));
    m_displayName = ":" + number;
    m_pid = pid;
}

XvfbProcess::~XvfbProcess()
{
    // Besides having nothing to end, a pid of -1 would make kill signal every process we may
    // signal.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    // A server that does not end at the request still ends the test
    // program: the wait is bounded, then it is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // WNOHANG makes waitpid a question, asked every 10 ms. Once it returns the pid the child is
    // reaped, and the pid must not be signalled again.
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

void XvfbProcess::Kill()
{
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    // The pid is free for reuse after the wait, so it is forgotten here; the destructor then does
    // nothing and Running answers false.
    m_pid = -1;
    m_displayName.clear();
}

XvfbServer& XvfbServer::Shared()
{
    // Built by the first caller and destroyed at program exit, which ends the server.
    static XvfbServer server;
    return server;
}

XvfbServer::XvfbServer()
{
    // The 1 replaces a value already set, so the tests do not open windows on the user's desktop.
    // If the server did not start, $DISPLAY stays as it was.
    if (m_process.Running()) setenv("DISPLAY", m_process.DisplayName().c_str(), 1);
}

XTestClient::XTestClient()
{
    m_display = XOpenDisplay(nullptr);
    // The shared connection keeps its own handler; the default one would
    // end the test on the first BadWindow.
    XSetErrorHandler(&QuietErrors);
}

XTestClient::~XTestClient()
{
    if (m_display) XCloseDisplay(m_display);
}

Window XTestClient::MakeWindow(int x, int y, int width, int height)
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x404040;
    // The loop below blocks until MapNotify, which is delivered only with this mask.
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(m_display, Root(), x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask,
                                        &attributes);
    XMapWindow(m_display, window);
    XEvent event;
    do
    {
        XWindowEvent(m_display, window, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    return window;
}

bool XTestClient::WindowExists(Window window)
{
    XWindowAttributes attributes;
    // Lets the server finish this connection's earlier requests first, so the answer takes them
    // into account.
    XSync(m_display, False);
    return XGetWindowAttributes(m_display, window, &attributes) != 0;
}

bool XTestClient::IsShown(Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

void XTestClient::MoveTo(int rootX, int rootY)
{
    // Screen -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
    Sync();
}

void XTestClient::Button(unsigned int button, bool press)
{
    XTestFakeButtonEvent(m_display, button, press ? True : False, CurrentTime);
    Sync();
}

void XTestClient::Click(unsigned int button)
{
    Button(button, true);
    Button(button, false);
}

void XTestClient::Key(KeySym keysym, bool press)
{
    // A keysym is turned into a key, without modifiers: XK_A and XK_a normally share one, so Shift
    // has to be pressed separately.
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), press ? True : False, CurrentTime);
    Sync();
}

void XTestClient::Tap(KeySym keysym)
{
    Key(keysym, true);
    Key(keysym, false);
}

void XTestClient::Sync()
{
    // Returns once the server has handled the input. The other connections still have to read the
    // events it caused.
    XSync(m_display, False);
}

cairo_surface_t* Screenshot(Display* display, Window window, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    // Without an image, as for an unmapped window, the surface is returned as it was created; the
    // caller still has to destroy it.
    if (!image) return surface;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
    {
        // Rows are stride bytes apart, which may be more than width * 4. The mask clears the top
        // byte, which RGB24 leaves unused.
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) row[x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    }
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    return surface;
}

ShownCursor ReadShownCursor(Display* display)
{
    ShownCursor shown;
    int eventBase = 0;
    int errorBase = 0;
    int major = 1;
    int minor = 0;
    // The version is asked for before any other request of the extension.
    if (!XFixesQueryExtension(display, &eventBase, &errorBase) || !XFixesQueryVersion(display, &major, &minor))
        return shown;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return shown;
    shown.width = image->width;
    shown.height = image->height;
    shown.hotX = image->xhot;
    shown.hotY = image->yhot;
    shown.serial = image->cursor_serial;
    shown.pixels.resize(size_t(image->width) * image->height);
    // XFixes hands out each 32-bit pixel in an unsigned long, 8 bytes on 64-bit Linux, so the
    // pixels are copied one by one and not as a block.
    for (size_t i = 0; i < shown.pixels.size(); ++i) shown.pixels[i] = uint32_t(image->pixels[i]);
    XFree(image);
    return shown;
}

ShownCursor DefineAndReadCursor(Display* display, Window window, unsigned long cursor)
{
    VFoundation::Platform::X11::DefineCursor(window, cursor);
    // Once the server has the definition, the read below comes after it.
    XSync(VFoundation::Platform::X11::SharedDisplay(), False);
    return ReadShownCursor(display);
}

void AskToClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the server delivers the event to the client that created the window,
    // whatever that client has selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

void XTestClient::AskToClose(Window window)
{
    // Qualified because the member of the same name hides the free function here.
    TorvaTest::AskToClose(m_display, window);
}

bool PumpUntil(const std::function<bool()>& done, double timeoutSeconds, const std::function<void()>& alsoPump)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true)
    {
        VFoundation::Platform::X11::DrainEvents();
        if (alsoPump) alsoPump();
        // Asked after pumping and before the clock is checked, so even a timeout of 0 pumps and
        // asks once.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace TorvaTest
