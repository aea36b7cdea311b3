// What the installer and uninstaller add to the foundation: giving trees to a
// user without following links, disk roots from the mount list, the fonts
// folder and removing one preference value.
#include "ApplicationFolders.h"
#include "PlatformVolumes.h"
#include "VFileManager.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace VFoundation;

// The tests name the user as "nobody" but compare numbers, so the user database of the system has
// to give these two ids for that name.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string Root()
{
    return std::getenv("TORVA_TEST_ROOT");
}

// User and group are compared as a pair, because folders and files are expected to differ in the
// group alone.
struct Owner
{
    uid_t uid;
    gid_t gid;
    bool operator==(const Owner& other) const { return uid == other.uid && gid == other.gid; }
};

// Found by the test framework when a comparison fails, so the message shows both ids as uid:gid
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Owner& owner)
{
    return out << owner.uid << ":" << owner.gid;
}

Owner OwnerOf(const std::string& path)
{
    struct stat st {};
    // lstat reports the owner of a link itself, where stat would report that of its target and
    // hide the difference these tests are about.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return {st.st_uid, st.st_gid};
}

void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

// tree/ a, .hidden, sub/ b, sub/deep/ c, link -> outside, folderlink -> outside-folder
std::string MakeTree(const std::string& name)
{
    const std::string tree = Root() + "/" + name;
    std::filesystem::create_directories(tree + "/sub/deep");
    std::filesystem::create_directories(Root() + "/" + name + "-outside-folder");
    Touch(tree + "/a");
    Touch(tree + "/.hidden");
    Touch(tree + "/sub/b");
    Touch(tree + "/sub/deep/c");
    // The link targets lie beside the tree, not in it, so a walk can reach them only by following
    // a link.
    Touch(Root() + "/" + name + "-outside");
    // create_symlink throws when the link already exists. Each test therefore passes a name of its
    // own, and the test root has to start without trees from an earlier run.
    std::filesystem::create_symlink(Root() + "/" + name + "-outside", tree + "/link");
    std::filesystem::create_symlink(Root() + "/" + name + "-outside-folder", tree + "/folderlink");
    return tree;
}

// An empty path, a missing path and an unknown user have to fail. The unknown user is tried with
// and without recursion, and the file must still belong to the user who runs the test.
TEST(ChangeOwnerAtPath, RefusesWhatItCannotName)
{
    const std::string tree = MakeTree("refused");
    EXPECT_FALSE(VFileManager::ChangeOwnerAtPath("", "nobody", true));
    EXPECT_FALSE(VFileManager::ChangeOwnerAtPath((tree + "/missing").c_str(), "nobody", true));
    EXPECT_FALSE(VFileManager::ChangeOwnerAtPath(tree.c_str(), "no-such-user-here", true));
    EXPECT_FALSE(VFileManager::ChangeOwnerAtPath((tree + "/a").c_str(), "no-such-user-here", false));
    EXPECT_EQ(OwnerOf(tree + "/a").uid, geteuid());
}

TEST(ChangeOwnerAtPath, RecursiveGivesEverythingVisibleAndNoLinkTarget)
{
    // An ordinary user may not give files away, so without root the test is skipped instead of
    // failing.
    if (geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
    const std::string tree = MakeTree("recursive");
    EXPECT_TRUE(VFileManager::ChangeOwnerAtPath(tree.c_str(), "nobody", true));
    // Folders get both user and group, whereas files and links get the user only and keep group 0
    // from the root process that created them.
    const Owner folder {kNobody, kNogroup};
    const Owner file {kNobody, 0};
    EXPECT_EQ(OwnerOf(tree), folder);
    EXPECT_EQ(OwnerOf(tree + "/sub"), folder);
    EXPECT_EQ(OwnerOf(tree + "/sub/deep"), folder);
    EXPECT_EQ(OwnerOf(tree + "/a"), file);
    EXPECT_EQ(OwnerOf(tree + "/sub/b"), file);
    EXPECT_EQ(OwnerOf(tree + "/sub/deep/c"), file);
    EXPECT_EQ(OwnerOf(tree + "/.hidden"), (Owner {0, 0})) << "hidden entries keep their owner";
    EXPECT_EQ(OwnerOf(tree + "/link"), file) << "the link itself is given";
    EXPECT_EQ(OwnerOf(tree + "/folderlink"), file);
    EXPECT_EQ(OwnerOf(Root() + "/recursive-outside"), (Owner {0, 0})) << "a link's target keeps its owner";
    EXPECT_EQ(OwnerOf(Root() + "/recursive-outside-folder"), (Owner {0, 0})) << "a linked folder is not entered";

    // A link given directly is changed itself.
    const std::string single = Root() + "/single-link";
    // The link points at the hidden file, which still belongs to root at this point, so a change
    // that went through the link would show there.
    std::filesystem::create_symlink(tree + "/.hidden", single);
    EXPECT_TRUE(VFileManager::ChangeOwnerAtPath(single.c_str(), "nobody", true));
    EXPECT_EQ(OwnerOf(single), file);
    EXPECT_EQ(OwnerOf(tree + "/.hidden"), (Owner {0, 0}));
}

TEST(ChangeOwnerAtPath, WithoutRecursionFoldersBelowAreLeftAlone)
{
    if (geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
    const std::string tree = MakeTree("flat");
    // Without recursion the folder itself and the files directly in it are given away, while sub
    // keeps its owner along with everything below it.
    EXPECT_TRUE(VFileManager::ChangeOwnerAtPath(tree.c_str(), "nobody", false));
    EXPECT_EQ(OwnerOf(tree), (Owner {kNobody, kNogroup}));
    EXPECT_EQ(OwnerOf(tree + "/a"), (Owner {kNobody, 0}));
    EXPECT_EQ(OwnerOf(tree + "/sub"), (Owner {0, 0}));
    EXPECT_EQ(OwnerOf(tree + "/sub/b"), (Owner {0, 0}));
    EXPECT_EQ(OwnerOf(Root() + "/flat-outside"), (Owner {0, 0}));
}

TEST(IsVolumeRoot, TheRootVolumesAndEveryMountPoint)
{
    const std::string mounts = Root() + "/mountinfo-volume-root";
    // The fifth field of each line is the mount point. A blank inside it is written as the octal
    // escape \040, so the entry below /mnt has to be decoded before it can match "/mnt/with
    // space".
    std::ofstream(mounts) << "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                             "30 22 0:5 / /proc rw - proc proc rw\n"
                             "41 22 8:17 / /media/musician/Samples rw - ext4 /dev/sdb1 rw\n"
                             "42 22 8:33 / /mnt/with\\040space rw - vfat /dev/sdc1 rw\n";
    Platform::SetMountInfoPath(mounts);
    // "/Volumes/Data" is not in the mount list and counts because it lies directly below /Volumes,
    // while /Volumes itself and deeper folders do not. A trailing slash makes no difference, and
    // neither a parent nor a child of a mount point is a root.
    const std::pair<const char*, bool> cases[] = {
        {"/", true},
        {"/Volumes/Data", true},
        {"/Volumes/Data/", true},
        {"/Volumes", false},
        {"/Volumes/Data/Apps", false},
        {"/Users/name", false},
        {"/proc", true},
        {"/media/musician/Samples", true},
        {"/media/musician/Samples/", true},
        {"/media/musician/Samples/Kits", false},
        {"/media/musician", false},
        {"/mnt/with space", true},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(VFileManager::IsVolumeRoot(path), expected) << path;
    // The empty path ends the use of the test's own list, which would otherwise still answer for
    // later tests in this process.
    Platform::SetMountInfoPath("");
}

TEST(ApplicationFolders, FontsFolderLiesBelowTheInstallRoot)
{
    setenv("VENDRASIL_INSTALL_ROOT", (Root() + "/root").c_str(), 1);
    EXPECT_EQ(ApplicationFolders::GetFontsFolder(), (Root() + "/root/usr/local/share/fonts").c_str());
    // The variable is read at each call, so removing it changes the next answer at once; it also
    // keeps the prefix from reaching other tests.
    unsetenv("VENDRASIL_INSTALL_ROOT");
    EXPECT_EQ(ApplicationFolders::GetFontsFolder(), "/usr/local/share/fonts");
}

TEST(RegistryDelete, RemovesOneKeyAndKeepsTheRest)
{
    VRegistry registry("com.vendrasil.DeleteTest");
    registry.WriteStringForKey("Keep", "1");
    registry.WriteStringForKey("Drop", "2");
    EXPECT_TRUE(registry.DeletePreferenceValue("Drop", false));
    EXPECT_EQ(registry.ReadStringForKey("Drop", "gone"), "gone");
    EXPECT_EQ(registry.ReadStringForKey("Keep", "gone"), "1");
    // A key that is already gone counts as deleted, and so does any key of a registry that was
    // never written: what matters is that the value is absent afterwards.
    EXPECT_TRUE(registry.DeletePreferenceValue("Drop", true)) << "already gone";
    VRegistry untouched("com.vendrasil.NeverWritten");
    EXPECT_TRUE(untouched.DeletePreferenceValue("Any", true));
    // A name that would lead out of the folder through ".." is refused, even though there is
    // nothing to delete.
    VRegistry bad("../escape");
    EXPECT_FALSE(bad.DeletePreferenceValue("Any", true));
    // The explicit length of 7 keeps the zero byte inside the key; without it the string would end
    // at "nul" and be an ordinary key.
    EXPECT_FALSE(registry.DeletePreferenceValue(SString(std::string("nul\0key", 7)), true));
}

} // namespace
