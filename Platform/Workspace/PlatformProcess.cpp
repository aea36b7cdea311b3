#include "PlatformProcess.h"

#include "PlatformBundle.h"
#include "PlatformHooks.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VFoundation {

namespace Platform {

namespace {

std::mutex g_childMutex;
std::vector<pid_t> g_children;
bool g_tickInstalled = false;

} // namespace

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& arguments, int& error)
{
    error = 0;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child gets default signal handling, whatever the host installed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    error = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return 0;

    std::lock_guard<std::mutex> guard(g_childMutex);
    g_children.push_back(pid);
    if (!g_tickInstalled)
    {
        g_tickInstalled = true;
        AddUserInterfaceTickFunction([] { ReapFinishedChildren(); });
    }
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
    if (!S_ISDIR(st.st_mode)) return path;
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    name = name.substr(name.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    const std::string binary = path + "/Contents/" + kBundleBinaryFolder + "/" + name;
    if (stat(binary.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return binary;
    return std::string();
}

} // namespace Platform

} // namespace VFoundation
