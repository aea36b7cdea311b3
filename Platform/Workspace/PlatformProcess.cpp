/*
 * Starts programs with posix_spawn and makes sure their exit status is collected. SpawnProgram
 * returns at once and puts the child on a shared list, which a user-interface tick, installed with
 * the first child, empties through ReapFinishedChildren. RunProgramToEnd instead blocks its
 * caller, gathers the output and waits for its own child, which never enters that list. The
 * remaining functions find which program to start, for the desktop opener or for a bundle folder.
 */
#include "PlatformProcess.h"

#include "PlatformBundle.h"
#include "PlatformHooks.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VFoundation {

namespace Platform {

namespace {

// Guards g_children and g_tickInstalled.
std::mutex g_childMutex;
std::vector<pid_t> g_children;
bool g_tickInstalled = false;

std::mutex g_openerMutex;
std::string g_opener;

// The caller holds g_childMutex, which is not recursive. The tick takes the same mutex, so
// AddUserInterfaceTickFunction must not run the function while registering it.
void RememberLocked(pid_t pid)
{
    g_children.push_back(pid);
    if (!g_tickInstalled)
    {
        g_tickInstalled = true;
        AddUserInterfaceTickFunction([] { ReapFinishedChildren(); });
    }
}

// Default signal handling and an empty mask for the child, whatever the host
// installed.
void PrepareAttributes(posix_spawnattr_t& attributes)
{
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so a host that ignores SIGPIPE would otherwise
    // pass that on to the child.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags posix_spawn disregards the two sets above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// The pointers lead into the caller's strings, which must stay alive and unchanged until the spawn
// returns. One argument gives three entries: program, argument and the closing null.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

void RememberChild(pid_t pid)
{
    // waitpid reads 0 and negative values as groups of children or any child, so such a value on
    // the list could reap children that are not ours.
    if (pid <= 0) return;
    std::lock_guard<std::mutex> guard(g_childMutex);
    RememberLocked(pid);
}

ProgramRun RunProgramToEnd(const std::string& program, const std::vector<std::string>& arguments,
                           size_t maximumOutput)
{
    ProgramRun run;
    int pipeEnds[2] = {-1, -1};
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
    {
        run.error = errno;
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output does not carry close-on-exec, so it survives into the
    // program while both original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    PrepareAttributes(attributes);
    std::vector<char*> argv = ArgumentVector(program, arguments);
    pid_t pid = 0;
    run.error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the read below would never see the end of the output.
    close(pipeEnds[1]);
    if (run.error != 0)
    {
        close(pipeEnds[0]);
        return run;
    }
    run.started = true;
    char piece[511];
    for (;;)
    {
        const ssize_t got = read(pipeEnds[0], piece, sizeof piece);
        if (got == 0) break;
        if (got < 0)
        {
            if (errno == EINTR) continue;
            break;
        }
        if (run.outputTooLong) continue;
        // Output is kept whole or not at all: with a limit of 1000, 911 bytes held and 200 more
        // read, all of it is discarded.
        if (run.output.size() + size_t(got) > maximumOutput)
        {
            run.outputTooLong = true;
            run.output.clear();
            run.output.shrink_to_fit();
            continue;
        }
        run.output.append(piece, size_t(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    // A program may close its output well before it exits, so this can still block. If the status
    // cannot be had, exited stays false and exitStatus -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return run;
    run.exited = WIFEXITED(status);
    run.exitStatus = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

void SetOpenerProgram(const std::string& program)
{
    std::lock_guard<std::mutex> guard(g_openerMutex);
    g_opener = program;
}

std::string OpenerProgram()
{
    {
        std::lock_guard<std::mutex> guard(g_openerMutex);
        // A program that was set is returned without checking that it exists.
        if (!g_opener.empty()) return g_opener;
    }
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
    {
        // Empty PATH entries, which a shell takes as the current folder, are skipped.
        if (folder.empty()) continue;
        const std::string candidate = folder + "/xdg-open";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& arguments, int& error)
{
    error = 0;
    std::vector<char*> argv = ArgumentVector(program, arguments);
    posix_spawnattr_t attributes;
    PrepareAttributes(attributes);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so errno is not consulted.
    error = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return 0;

    std::lock_guard<std::mutex> guard(g_childMutex);
    RememberLocked(pid);
    return pid;
}

int ReapFinishedChildren()
{
    std::lock_guard<std::mutex> guard(g_childMutex);
    int reaped = 0;
    auto it = g_children.begin();
    while (it != g_children.end())
    {
        int status = 0;
        // Asking for each pid by itself leaves the host's other children to the host. A result of
        // 0 means still running, and the child stays on the list.
        const pid_t result = waitpid(*it, &status, WNOHANG);
        // ECHILD: someone else (a host's own handler) has reaped it already.
        if (result == *it || (result < 0 && errno == ECHILD))
        {
            it = g_children.erase(it);
            ++reaped;
        }
        else
            ++it;
    }
    return reaped;
}

size_t PendingChildCount()
{
    std::lock_guard<std::mutex> guard(g_childMutex);
    return g_children.size();
}

std::string ProgramForPath(const std::string& path)
{
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return std::string();
    // Anything but a folder is returned as it is, without a check that it can be executed.
    if (!S_ISDIR(st.st_mode)) return path;
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    name = name.substr(name.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    // Only the last extension goes: "/opt/My.Tool.app/" gives "My.Tool". A name whose only dot
    // comes first, such as ".tool", is kept whole.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    const std::string binary = path + "/Contents/" + kBundleBinaryFolder + "/" + name;
    if (stat(binary.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return binary;
    return std::string();
}

} // namespace Platform

} // namespace VFoundation
