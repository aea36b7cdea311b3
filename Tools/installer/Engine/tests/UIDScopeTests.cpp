// The effective-user scope: only the thread that opens it acts as the user,
// an unknown name or no switch changes nothing, and preferences inside the
// scope belong to the user's own home.
#include "EngineTestSupport.h"
#include "UIDScope.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

uid_t OwnerOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_uid;
}

bool MakeFile(const std::string& path)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) return false;
    close(file);
    return true;
}

// A folder every user can create files in, below the test's own folder.
std::string SharedFolder(const std::string& name)
{
    chmod(EngineTests::InstallRoot().c_str(), 0755);
    const std::string folder = EngineTests::InstallRoot() + "/" + name;
    std::filesystem::create_directories(folder);
    chmod(folder.c_str(), 0777);
    return folder;
}

TEST(UIDScope, WithoutTheSwitchOrForAnUnknownUserNothingChanges)
{
    const uid_t before = geteuid();
    {
        UIDScope scope("nobody", false);
        EXPECT_EQ(geteuid(), before);
        EXPECT_FALSE(scope.IsActingAs());
        EXPECT_EQ(scope.GetPreviousID(), before);
    }
    {
        UIDScope scope("no-such-user-here", true);
        EXPECT_EQ(geteuid(), before);
        EXPECT_FALSE(scope.IsActingAs());
    }
    {
        UIDScope scope("", true);
        EXPECT_FALSE(scope.IsActingAs());
    }
    EXPECT_EQ(geteuid(), before);
}

TEST(UIDScope, OnlyTheScopesThreadActsAsTheUser)
{
    if (geteuid() != 0) GTEST_SKIP() << "switching users needs root";
    const std::string folder = SharedFolder("scope");
    constexpr int kFiles = 50;
    std::atomic<int> ready {0};
    std::atomic<bool> go {false};
    std::atomic<bool> userDone {false};
    std::atomic<uid_t> seenInside {0};
    std::atomic<uid_t> seenByOther {1};
    std::atomic<bool> acting {false};

    std::thread user([&] {
        UIDScope scope("nobody", true);
        acting = scope.IsActingAs();
        seenInside = geteuid();
        ++ready;
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kFiles; ++i) MakeFile(folder + "/user-" + std::to_string(i));
        userDone = true;
        // Stay inside the scope until the other thread has looked.
        while (ready < 3) std::this_thread::yield();
    });
    std::thread root([&] {
        ++ready;
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kFiles; ++i) MakeFile(folder + "/root-" + std::to_string(i));
        while (!userDone) std::this_thread::yield();
        seenByOther = geteuid();
        ++ready;
    });
    while (ready < 2) std::this_thread::yield();
    go = true;
    user.join();
    root.join();

    EXPECT_TRUE(acting.load());
    EXPECT_EQ(seenInside.load(), kNobody);
    EXPECT_EQ(seenByOther.load(), 0u) << "the other thread stays root while the scope is open";
    for (int i = 0; i < kFiles; ++i)
    {
        EXPECT_EQ(OwnerOf(folder + "/user-" + std::to_string(i)), kNobody);
        EXPECT_EQ(OwnerOf(folder + "/root-" + std::to_string(i)), 0u);
    }
    EXPECT_EQ(geteuid(), 0u);

    // Restored on the scope's own thread too, and a second scope works.
    std::thread again([&] {
        {
            UIDScope scope("nobody", true);
            EXPECT_EQ(geteuid(), kNobody);
        }
        EXPECT_EQ(geteuid(), 0u);
        EXPECT_TRUE(MakeFile(folder + "/after"));
    });
    again.join();
    EXPECT_EQ(OwnerOf(folder + "/after"), 0u);
}

TEST(UIDScope, PreferencesInsideTheScopeAreTheUsersOwn)
{
    if (geteuid() != 0) GTEST_SKIP() << "switching users needs root";
    SharedFolder("home");
    const std::string home = EngineTests::InstallRoot() + "/home/nobody";
    std::filesystem::create_directories(home);
    chown(home.c_str(), kNobody, kNobody);
    const std::string file = home + "/.config/preferences/com.vendrasil.ScopeTest.xml";

    VFoundation::VRegistry registry("com.vendrasil.ScopeTest");
    {
        UIDScope scope("nobody", true);
        ASSERT_TRUE(scope.IsActingAs());
        registry.WriteStringForKey("Volume", "7");
        EXPECT_EQ(registry.ReadStringForKey("Volume", "none"), "7");
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(OwnerOf(file), kNobody);
    EXPECT_EQ(registry.ReadStringForKey("Volume", "none"), "none") << "root's own preferences are apart";
    {
        UIDScope scope("nobody", true);
        EXPECT_TRUE(registry.DeletePreferenceValue("Volume", true));
        EXPECT_EQ(registry.ReadStringForKey("Volume", "none"), "none");
        EXPECT_TRUE(registry.DeletePreferenceValue("Volume", true)) << "a missing key is no failure";
    }
    EXPECT_EQ(OwnerOf(file), kNobody);
}

} // namespace
