/*
 * Builds the command line that runs a tool through an elevator program, spawns it and blocks until
 * it ends, and separately answers whether files could be altered by other accounts. RunElevated
 * joins ElevatorProgram and ElevationArguments into one argv and makes no permission check itself,
 * so that check is the caller's. Both forms of IsProtectedFromOtherUsers apply the same owner and
 * mode rule, one to each level of a path, the other to an open descriptor. No state is kept
 * between calls.
 */
#include "PlatformElevation.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VFoundation {

namespace Platform {

namespace {

constexpr mode_t kOthersMayWrite = S_IWGRP | S_IWOTH;

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/" and a bare name gives ".", so the
// result is never empty.
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsProtected(const struct stat& st, uid_t uid)
{
    return (st.st_uid == 0 || st.st_uid == uid) && (st.st_mode & kOthersMayWrite) == 0;
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

std::string ElevatorProgram()
{
    const char* setting = std::getenv(kElevatorProgramSetting);
    // A variable that is set but empty counts as unset.
    return setting && *setting ? std::string(setting) : std::string(kDefaultElevatorProgram);
}

std::string RunningExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return std::string();
    // readlink writes no terminating null, so the returned length bounds the string.
    return std::string(buffer, static_cast<size_t>(length));
}

std::string SiblingExecutable(const std::string& executable, const std::string& name)
{
    const size_t slash = executable.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
    return folder + name;
}

bool IsWritableByOthers(const std::string& path)
{
    struct stat tool {};
    struct stat folder {};
    if (stat(path.c_str(), &tool) != 0 || stat(ParentOf(path).c_str(), &folder) != 0) return true;
    return (tool.st_mode & kOthersMayWrite) != 0 || (folder.st_mode & kOthersMayWrite) != 0;
}

std::vector<std::string> ElevationArguments(const std::string& tool, const std::vector<std::string>& arguments)
{
    std::vector<std::string> list = {"/usr/bin/env"};
    for (const char* name : {"DISPLAY", "XAUTHORITY"})
        if (const char* value = std::getenv(name)) list.push_back(std::string(name) + "=" + value);
    list.push_back(tool);
    list.insert(list.end(), arguments.begin(), arguments.end());
    return list;
}

ElevationRun RunElevated(const std::string& tool, const std::vector<std::string>& arguments)
{
    ElevationRun run;
    const std::string program = ElevatorProgram();
    std::vector<std::string> list = {program};
    const std::vector<std::string> rest = ElevationArguments(tool, arguments);
    list.insert(list.end(), rest.begin(), rest.end());
    std::vector<char*> argv;
    // argv points into the strings of list, so list must stay unchanged from here until the spawn.
    for (std::string& argument : list) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // The error comes back as the return value, not through errno, and PATH is not searched.
    const int error = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0)
    {
        run.error = error;
        return run;
    }
    run.started = true;
    int status = 0;
    pid_t waited = 0;
    // A signal handler can interrupt the wait; without the retry the child's status would be lost.
    do
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited == pid && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
}

bool IsProtectedFromOtherUsers(const std::string& path, const std::string& base, uid_t uid)
{
    const std::string top = WithoutTrailingSlashes(base);
    std::string current = WithoutTrailingSlashes(path);
    // The prefix must end at a folder boundary: with base "/a/b", the path "/a/bc" is turned down
    // because 'c' follows the prefix.
    if (top.empty() || current.compare(0, top.size(), top) != 0 ||
        (current.size() > top.size() && current[top.size()] != '/' && top != "/"))
        return false;
    for (;;)
    {
        struct stat st {};
        // lstat looks at a link itself, so a link at any level ends the walk with false.
        if (lstat(current.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || !IsProtected(st, uid)) return false;
        if (current == top) return true;
        if (current.size() <= top.size()) return false;
        current = ParentOf(current);
    }
}

bool IsProtectedFromOtherUsers(int descriptor, uid_t uid)
{
    struct stat st {};
    // Only a regular file passes here, whereas the path form also accepts folders.
    return fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode) && IsProtected(st, uid);
}

} // namespace Platform

} // namespace VFoundation
