#include "PlatformUsers.h"

#include "PlatformProcess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VFoundation {

namespace Platform {

namespace {

constexpr uid_t kNoUser = static_cast<uid_t>(-1);

thread_local bool t_hasActingUser = false;
thread_local UserAccount t_actingUser;

std::vector<char> PasswdBuffer()
{
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(size > 0 ? static_cast<size_t>(size) : 16384);
}

bool FromEntry(const passwd* found, UserAccount& account)
{
    if (!found || found->pw_uid == kNoUser) return false;
    account.name = found->pw_name ? found->pw_name : "";
    account.uid = found->pw_uid;
    account.gid = found->pw_gid;
    account.home = found->pw_dir ? found->pw_dir : "";
    return true;
}

// The raw calls act on the calling thread alone.
bool SetThreadGroups(const std::vector<gid_t>& groups)
{
    return syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data()) == 0;
}

bool SetThreadEffectiveGroup(gid_t gid)
{
    return syscall(SYS_setresgid, static_cast<gid_t>(-1), gid, static_cast<gid_t>(-1)) == 0;
}

bool SetThreadEffectiveUser(uid_t uid)
{
    return syscall(SYS_setresuid, kNoUser, uid, kNoUser) == 0;
}

std::optional<uid_t> ParseID(const char* text)
{
    if (!text || !*text) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || text[0] == '-' || value >= kNoUser) return std::nullopt;
    return static_cast<uid_t>(value);
}

} // namespace

bool LookUpUser(const std::string& name, UserAccount& account)
{
    if (name.empty()) return false;
    std::vector<char> buffer = PasswdBuffer();
    passwd entry {};
    passwd* found = nullptr;
    if (getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0) return false;
    return FromEntry(found, account);
}

bool LookUpUserByID(uid_t uid, UserAccount& account)
{
    std::vector<char> buffer = PasswdBuffer();
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0) return false;
    return FromEntry(found, account);
}

bool LookUpGroup(const std::string& name, gid_t& gid)
{
    if (name.empty()) return false;
    const long size = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    group entry {};
    group* found = nullptr;
    if (getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    gid = found->gr_gid;
    return true;
}

std::vector<gid_t> GroupsOfUser(const UserAccount& account)
{
    std::vector<gid_t> groups(32);
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        int count = static_cast<int>(groups.size());
        if (getgrouplist(account.name.c_str(), account.gid, groups.data(), &count) >= 0)
        {
            groups.resize(static_cast<size_t>(count));
            return groups;
        }
        groups.resize(static_cast<size_t>(count > static_cast<int>(groups.size()) ? count : groups.size() * 2));
    }
    return {account.gid};
}

std::optional<uid_t> InvokingUserID()
{
    if (const char* pkexec = std::getenv("PKEXEC_UID")) return ParseID(pkexec);
    return ParseID(std::getenv("SUDO_UID"));
}

std::string InvokingUserName()
{
    const std::optional<uid_t> uid = InvokingUserID();
    UserAccount account;
    if (!uid || !LookUpUserByID(*uid, account)) return std::string();
    return account.name;
}

bool SwitchThreadToUser(const UserAccount& account, ThreadIdentity& previous)
{
    if (account.uid == kNoUser) return false;
    previous.effectiveUser = geteuid();
    previous.effectiveGroup = getegid();
    const int count = getgroups(0, nullptr);
    previous.groups.assign(count > 0 ? static_cast<size_t>(count) : 0, 0);
    if (count > 0 && getgroups(count, previous.groups.data()) != count) return false;
    previous.hadActingUser = t_hasActingUser;
    previous.actingUser = t_actingUser;

    if (!SetThreadGroups(GroupsOfUser(account))) return false;
    if (!SetThreadEffectiveGroup(account.gid))
    {
        SetThreadGroups(previous.groups);
        return false;
    }
    if (!SetThreadEffectiveUser(account.uid))
    {
        SetThreadEffectiveGroup(previous.effectiveGroup);
        SetThreadGroups(previous.groups);
        return false;
    }
    t_hasActingUser = true;
    t_actingUser = account;
    return true;
}

bool RestoreThreadIdentity(const ThreadIdentity& previous)
{
    // The user id first: the group changes need root back.
    bool restored = SetThreadEffectiveUser(previous.effectiveUser);
    restored = SetThreadEffectiveGroup(previous.effectiveGroup) && restored;
    restored = SetThreadGroups(previous.groups) && restored;
    t_hasActingUser = previous.hadActingUser;
    t_actingUser = previous.actingUser;
    return restored;
}

const UserAccount* ThreadActingUser()
{
    return t_hasActingUser ? &t_actingUser : nullptr;
}

bool ChangeOwnerNoFollow(const std::string& path, uid_t uid, gid_t gid)
{
    if (path.empty()) return false;
    return fchownat(AT_FDCWD, path.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<std::string> UserSessionEnvironment(const UserAccount& account)
{
    std::vector<std::string> environment;
    for (const char* name : {"DISPLAY", "XAUTHORITY", "LANG"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    const char* path = std::getenv("PATH");
    environment.push_back(std::string("PATH=") + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin"));
    environment.push_back("HOME=" + account.home);
    // The user's own bus, never the one of the raised process.
    const std::string bus = "/run/user/" + std::to_string(account.uid) + "/bus";
    struct stat status {};
    if (lstat(bus.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == account.uid)
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus);
    return environment;
}

pid_t SpawnProgramAsUser(const UserAccount& account, const std::string& program,
                         const std::vector<std::string>& arguments, int& error)
{
    error = 0;
    // Everything the child needs is made before the fork: after it only
    // async-signal-safe calls run.
    const std::vector<gid_t> groups = GroupsOfUser(account);
    const std::vector<std::string> environment = UserSessionEnvironment(account);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // The child reports a failed switch or exec through this pipe; a clean
    // exec closes it.
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0)
    {
        error = errno;
        return 0;
    }
    const pid_t pid = fork();
    if (pid < 0)
    {
        error = errno;
        close(report[0]);
        close(report[1]);
        return 0;
    }
    if (pid == 0)
    {
        close(report[0]);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM}) ::signal(signal, SIG_DFL);
        int failure = 0;
        // A thread acting as a user has root only as its saved id: take it
        // back first, then drop everything for good.
        if (syscall(SYS_setresuid, kNoUser, 0, kNoUser) != 0 ||
            syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data()) != 0 ||
            syscall(SYS_setresgid, account.gid, account.gid, account.gid) != 0 ||
            syscall(SYS_setresuid, account.uid, account.uid, account.uid) != 0)
            failure = errno;
        if (failure == 0)
        {
            execve(program.c_str(), argv.data(), envp.data());
            failure = errno;
        }
        [[maybe_unused]] const ssize_t written = write(report[1], &failure, sizeof failure);
        _exit(127);
    }
    close(report[1]);
    int failure = 0;
    ssize_t got = 0;
    do
        got = read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure))
    {
        error = failure;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return 0;
    }
    RememberChild(pid);
    return pid;
}

} // namespace Platform

} // namespace VFoundation
