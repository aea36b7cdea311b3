#pragma once
// User accounts on Linux: look-ups in the account and group databases, the
// user who started a raised program, a per-thread identity, and owner changes
// that never follow a link.
//
// The identity switch changes the calling thread only (the raw system calls,
// not glibc's wrappers, which switch every thread of the process), so the
// other threads of a raised installer stay root while one acts as the user.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace VFoundation {

namespace Platform {

struct UserAccount
{
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0; // primary group
    std::string home;
};

// False for an empty name and one the account database does not know, and
// for an account whose id is the "no user" mark (all bits set).
bool LookUpUser(const std::string& name, UserAccount& account);
bool LookUpUserByID(uid_t uid, UserAccount& account);
// False when the group database does not know the name.
bool LookUpGroup(const std::string& name, gid_t& gid);
// Every group the user belongs to, the primary one first.
std::vector<gid_t> GroupsOfUser(const UserAccount& account);

// The user who started the raised program: $PKEXEC_UID, else $SUDO_UID;
// nothing when neither holds a number (or the variable is not set).
std::optional<uid_t> InvokingUserID();
// That user's login name; empty when there is none or it is unknown.
std::string InvokingUserName();

// What a thread acts as; filled by SwitchThreadToUser to put back later.
struct ThreadIdentity
{
    uid_t effectiveUser = 0;
    gid_t effectiveGroup = 0;
    std::vector<gid_t> groups;
    bool hadActingUser = false;
    UserAccount actingUser;
};

// Makes the calling thread act as the user: supplementary groups, then the
// primary group, then the effective user id (real and saved ids stay, so the
// thread can switch back). On failure the thread is as it was and the result
// is false. Needs root on the thread.
bool SwitchThreadToUser(const UserAccount& account, ThreadIdentity& previous);
// Puts back what SwitchThreadToUser saved: user id first, then the groups.
// False when a step failed (the rest is still tried).
bool RestoreThreadIdentity(const ThreadIdentity& previous);
// The user the calling thread acts as through SwitchThreadToUser; null when
// it acts as itself.
const UserAccount* ThreadActingUser();

// The environment a program started for the user gets, and nothing more:
// DISPLAY, XAUTHORITY, LANG and PATH as this process has them (PATH a plain
// default when unset), HOME the user's own, and the user's session bus
// address when the user's runtime folder has one.
std::vector<std::string> UserSessionEnvironment(const UserAccount& account);

// Starts program with arguments (argv[0] is program itself) as the user: the
// child takes the user's groups, primary group and user id (real, effective
// and saved) before it executes the program, with UserSessionEnvironment as
// its whole environment. Never a shell. The child is remembered for reaping.
// 0 on failure (error holds errno), also when the program could not be
// executed. Needs root.
pid_t SpawnProgramAsUser(const UserAccount& account, const std::string& program,
                         const std::vector<std::string>& arguments, int& error);

// Changes the owner of path itself, a link included (never its target).
bool ChangeOwnerNoFollow(const std::string& path, uid_t uid, gid_t gid);

} // namespace Platform

} // namespace VFoundation
