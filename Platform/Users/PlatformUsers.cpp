#include "PlatformUsers.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/syscall.h>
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

} // namespace Platform

} // namespace VFoundation
