/*
 * Turns SIGTERM and SIGINT into bytes in a non-blocking pipe whose read end an event loop can
 * poll. g_pipe also serves as the installed flag: a read end of -1 makes the take and remove
 * functions do nothing, and a second install returns early.
 */
#include "X11QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previousTerm{};
struct sigaction g_previousInt{};

void OnSignal(int)
{
    // Async-signal-safe only: one byte, errno kept; a full pipe already
    // holds a request.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool InstallQuitSignals()
{
    if (g_pipe[0] >= 0) return true;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction action{};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &g_previousTerm);
    sigaction(SIGINT, &action, &g_previousInt);
    return true;
}

void RemoveQuitSignals()
{
    if (g_pipe[0] < 0) return;
    // The handlers go back first, so that a late signal does not write to a descriptor already
    // closed and perhaps reused.
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    sigaction(SIGINT, &g_previousInt, nullptr);
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int QuitSignalDescriptor()
{
    return g_pipe[0];
}

bool TakeQuitRequest()
{
    if (g_pipe[0] < 0) return false;
    bool any = false;
    // Empties the pipe: three signals since the last call give one true, and the empty pipe's -1
    // ends the loop.
    char buffer[64];
    while (read(g_pipe[0], buffer, sizeof buffer) > 0) any = true;
    return any;
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
