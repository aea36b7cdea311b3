#pragma once
// The launcher (or another program of ours) as a child process of a test or
// benchmark, and its window on the X server: shared by the launcher's tests
// and benchmarks and the product manager's.

#include "XServerFixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace LauncherProbe {

using Clock = std::chrono::steady_clock;

inline bool WaitFor(const std::function<bool()>& done, double seconds, int pollMicroseconds = 5000)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
    {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(pollMicroseconds));
    }
    return done();
}

class Launcher
{
public:
#ifdef TORVA2_LAUNCHER
    explicit Launcher(const std::vector<std::string>& extra = {}) : Launcher(std::string(TORVA2_LAUNCHER), extra) {}
#endif
    // Any program of ours, started the same way.
    Launcher(const std::string& program, const std::vector<std::string>& extra)
    {
        std::vector<std::string> arguments = {program};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // Under the leak checker: what the bundle's statics still hold is
        // unreachable once it is unloaded; the shell's own leaks are checked
        // by the tests that run it in their process.
        std::vector<std::string> environment;
        const char* sanitizer = getenv("ASAN_OPTIONS");
        environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0");
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) != 0) environment.push_back(*entry);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        m_started = Clock::now();
        m_pid = fork();
        if (m_pid == 0)
        {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Launcher()
    {
        if (m_pid > 0 && !m_exited)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t Pid() const { return m_pid; }
    Clock::time_point Started() const { return m_started; }
    // The exit status within the time, -1 when it is still running, -2 when
    // it ended by a signal.
    int Wait(double seconds, int pollMicroseconds = 5000)
    {
        WaitFor([&] {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
            m_exited = true;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            return true;
        }, seconds, pollMicroseconds);
        return m_exited ? m_status : -1;
    }

private:
    pid_t m_pid = -1;
    Clock::time_point m_started;
    bool m_exited = false;
    int m_status = -1;
};

// The viewable top-level with this title, or 0.
inline Window FindWindow(Display* display, const char* title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name)
        {
            if (std::string(name) == title) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// Asks the window to close, as a window manager's close button does.
using TorvaTest::AskToClose;

// The window's children, empty for none.
inline std::vector<Window> ChildrenOf(Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> list;
    if (window && XQueryTree(display, window, &root, &parent, &children, &count)) list.assign(children, children + count);
    if (children) XFree(children);
    return list;
}

// True once the window holds a child placed at the top of the content, below
// a bar of that height: the editor.
inline bool HoldsEditor(Display* display, Window window, int barHeight)
{
    for (Window child : ChildrenOf(display, window))
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, child, &attributes) && attributes.y == barHeight && attributes.height > 0)
            return true;
    }
    return false;
}

} // namespace LauncherProbe
