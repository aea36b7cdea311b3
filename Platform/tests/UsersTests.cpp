// Account look-ups, the user who started a raised program, and owner changes
// that never reach through a link.
#include "PlatformUsers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace VFoundation::Platform;

// Sets or clears one variable for its lifetime.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        // Copied into a string because setenv or unsetenv may invalidate the pointer getenv
        // returned. A variable that was not set leaves m_old empty, so the destructor removes it
        // again instead of leaving it set to "".
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old) setenv(m_name, m_old->c_str(), 1);
        else unsetenv(m_name);
    }

private:
    // Held as a bare pointer, so the name must outlive the object; the tests pass literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(PlatformUsers, AccountsAndGroupsByName)
{
    UserAccount root;
    ASSERT_TRUE(LookUpUser("root", root));
    EXPECT_EQ(root.uid, 0u);
    EXPECT_EQ(root.gid, 0u);
    EXPECT_FALSE(root.home.empty());
    UserAccount unknown;
    EXPECT_FALSE(LookUpUser("no-such-user-here", unknown));
    EXPECT_FALSE(LookUpUser("", unknown));
    UserAccount byID;
    ASSERT_TRUE(LookUpUserByID(0, byID));
    EXPECT_EQ(byID.name, "root");
    // Starts at 1 so that the 0 checked below must have been written by the look-up.
    gid_t group = 1;
    EXPECT_TRUE(LookUpGroup("root", group));
    EXPECT_EQ(group, 0u);
    EXPECT_FALSE(LookUpGroup("no-such-group-here", group));
    const std::vector<gid_t> groups = GroupsOfUser(root);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front(), 0u);
}

TEST(PlatformUsers, TheInvokingUserComesFromPkexecThenSudo)
{
    struct Case
    {
        // Null unsets the variable, which is not the same as setting it to "".
        const char* pkexec;
        const char* sudo;
        std::optional<uid_t> expected;
    };
    // PKEXEC_UID decides whenever it is set: "0" wins over sudo's "12", and an empty one gives no
    // user rather than falling back to "5". 4294967295 is uid_t's -1, which chown takes as "leave
    // unchanged", so it is no user either.
    const Case cases[] = {
        {"0", "12", 0u},       {nullptr, "0", 0u},       {"1000", nullptr, 1000u}, {nullptr, nullptr, std::nullopt},
        {"", "5", std::nullopt}, {"-1", nullptr, std::nullopt}, {"12x", nullptr, std::nullopt},
        {"4294967295", nullptr, std::nullopt},
    };
    for (const Case& c : cases)
    {
        ScopedVariable pkexec("PKEXEC_UID", c.pkexec);
        ScopedVariable sudo("SUDO_UID", c.sudo);
        EXPECT_EQ(InvokingUserID(), c.expected) << (c.pkexec ? c.pkexec : "-") << " " << (c.sudo ? c.sudo : "-");
    }
    ScopedVariable pkexec("PKEXEC_UID", "0");
    EXPECT_EQ(InvokingUserName(), "root");
    // Hides the "0" set above; destruction runs in reverse, so that value comes back first and the
    // original last.
    ScopedVariable none("PKEXEC_UID", nullptr);
    ScopedVariable noSudo("SUDO_UID", nullptr);
    EXPECT_EQ(InvokingUserName(), "");
}

TEST(PlatformUsers, OwnerChangesStopAtTheLink)
{
    if (geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
    const std::string folder = std::string(std::getenv("TORVA_TEST_ROOT")) + "/owners";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the target exists, owned by
    // root, before the link is made.
    std::ofstream(folder + "/target") << "x";
    std::filesystem::create_symlink(folder + "/target", folder + "/link");
    EXPECT_TRUE(ChangeOwnerNoFollow(folder + "/link", 65534, 65534));
    struct stat link {};
    struct stat target {};
    // lstat reads the link itself; stat would report the target's owner for both paths.
    ASSERT_EQ(lstat((folder + "/link").c_str(), &link), 0);
    ASSERT_EQ(lstat((folder + "/target").c_str(), &target), 0);
    EXPECT_EQ(link.st_uid, 65534u);
    EXPECT_EQ(target.st_uid, 0u);
    EXPECT_FALSE(ChangeOwnerNoFollow(folder + "/missing", 65534, 65534));
    EXPECT_FALSE(ChangeOwnerNoFollow("", 0, 0));
    EXPECT_EQ(ThreadActingUser(), nullptr);
}

} // namespace
