/*
 * Tests the text form of disk sizes, the parsing of Linux mountinfo text, the volume names and
 * details VDiskInfo builds from it, and the calls delegates get when the list changes. The
 * DiskVolumes fixture writes a mount list to a file and points Platform at it, so the tests decide
 * which volumes exist; one test outside it reads the real list. That path and the delegates and
 * notifier of VDiskInfo are static state, so every fixture test ends by resetting the path and
 * shutting the class down.
 */
#include "PlatformHooks.h"
#include "PlatformVolumes.h"
#include "VDiskInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace VFoundation;
using testing::ElementsAre;

namespace {

// TORVA_TEST_ROOT must be set: a std::string cannot be built from the null pointer getenv returns
// otherwise.
std::string Root()
{
    return std::getenv("TORVA_TEST_ROOT");
}

std::vector<std::string> Texts(const std::vector<VString>& names)
{
    std::vector<std::string> texts;
    for (const VString& name : names) texts.push_back(name.StdString());
    return texts;
}

// Points the volume code at a mount list written by the test.
class DiskVolumes : public testing::Test
{
protected:
    // The test's name is part of the file name, so tests running side by side do not overwrite
    // each other's list.
    void SetUp() override { path = Root() + "/mountinfo-" + testing::UnitTest::GetInstance()->current_test_info()->name(); }
    void TearDown() override
    {
        Platform::SetMountInfoPath("");
        VDiskInfo::UninitializeClass();
    }
    void Write(const std::string& text)
    {
        // The stream is a temporary that flushes and closes at the end of this statement, so the
        // file is complete before Platform is pointed at it. A second call replaces the earlier
        // list.
        std::ofstream(path, std::ios::binary) << text;
        Platform::SetMountInfoPath(path);
    }
    std::string path;
};

// The fields before the dash vary in number (none, one or two after the options), so type and
// source must be found from the dash and not by a fixed position. The text \040 is the octal
// escape for a space. The last line has no dash and must be skipped.
const char kDesktopMounts[] =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
    "26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
    "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
    "30 28 254:1 / /home rw,relatime shared:2 - ext4 /dev/vda2 rw\n"
    "31 28 0:40 / /net rw - autofs -hosts rw\n"
    "32 28 8:17 / /media/u/My\\040Drums rw,nosuid shared:3 master:7 - vfat /dev/sdb1 rw\n"
    "33 28 0:41 / /mnt/share rw - nfs4 server:/export rw\n"
    "34 33 0:42 / /mnt/share rw - cifs //server/music rw\n"
    "35 28 0:43 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "36 28 11:0 / /media/u/DISC ro - udf /dev/sr0 ro\n"
    "broken line\n";

} // namespace

TEST(DiskSizeText, FollowsTheUnitTable)
{
    struct Case
    {
        unsigned long bytes;
        const char* text;
    };
    // A unit is kept up to and including 1024 of it: 1024 gives "1024B", 1025 gives "1.00KB".
    // Below GB the decimals shrink to keep three digits, as in 1.00, 10.0 and 100. GB is the
    // largest unit and keeps two decimals, so 5 TB reads "5120.00GB".
    const Case cases[] = {
        {0, "0B"},           {1024, "1024B"},       {1025, "1.00KB"},       {10241, "10.0KB"},
        {102401, "100KB"},   {1048576, "1024KB"},   {1048577, "1.00MB"},    {12897485, "12.3MB"},
        {104857601, "100MB"}, {1073741824, "1024MB"}, {1073741825, "1.00GB"}, {5497558138880UL, "5120.00GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(VDiskInfo::DiskSizeToString(c.bytes), c.text) << c.bytes;
}

TEST_F(DiskVolumes, ParsesMountListsAndSkipsPseudoFileSystems)
{
    const std::vector<Platform::MountEntry> mounts = Platform::ParseMountInfo(kDesktopMounts);
    // Eleven lines are valid, and the two for /mnt/share become one entry. Pseudo file systems are
    // still in this list; GetDiskNames filters them later.
    ASSERT_EQ(mounts.size(), 10u);
    EXPECT_EQ(mounts[6].mountPoint, "/media/u/My Drums");
    EXPECT_EQ(mounts[6].fileSystemType, "vfat");
    EXPECT_EQ(mounts[6].source, "/dev/sdb1");
    // A place mounted over keeps its position and shows the top mount.
    EXPECT_EQ(mounts[7].mountPoint, "/mnt/share");
    EXPECT_EQ(mounts[7].fileSystemType, "cifs");

    Write(kDesktopMounts);
    std::vector<VString> names;
    EXPECT_TRUE(VDiskInfo::GetDiskNames(names));
    // Besides the pseudo file systems and the autofs entry, /home is left out although it is ext4
    // on its own device. The order is that of the mount list.
    EXPECT_THAT(Texts(names), ElementsAre("/", "/media/u/My Drums", "/mnt/share", "/media/u/DISC"));

    Platform::MountEntry found;
    const std::vector<Platform::MountEntry> all = Platform::ParseMountInfo(kDesktopMounts);
    // "/" matches this path as well, so the longest matching mount point has to win. "/homework"
    // begins with "/home", but the next character is not a slash, so it falls back to "/".
    ASSERT_TRUE(Platform::FindMountForPath(all, "/media/u/My Drums/Kits", found));
    EXPECT_EQ(found.mountPoint, "/media/u/My Drums");
    ASSERT_TRUE(Platform::FindMountForPath(all, "/homework", found));
    EXPECT_EQ(found.mountPoint, "/") << "a prefix counts only at a component boundary";
}

TEST_F(DiskVolumes, ReadsKindsAndSizesOfVolumes)
{
    const std::string disc = Root() + "/disc";
    const std::string share = Root() + "/share";
    const std::string local = Root() + "/local";
    // The devices in the list are invented, but the folders must exist for their volumes to be
    // read. The folder "not-there" is not created, which is why five lines give four infos.
    for (const std::string& folder : {disc, share, local}) mkdir(folder.c_str(), 0755);
    Write("28 1 254:0 / / rw - ext4 /dev/vda1 rw\n"
          "40 28 11:0 / " + disc + " ro - udf /dev/sr0 ro\n"
          "41 28 0:50 / " + share + " rw - nfs4 server:/export rw\n"
          "42 28 0:51 / " + local + " rw - ext4 /dev/fake9 rw\n"
          "43 28 0:52 / " + Root() + "/not-there rw - ext4 /dev/fake8 rw\n");

    std::vector<VDiskInfo> infos;
    EXPECT_TRUE(VDiskInfo::GetDiskInfos(infos));
    ASSERT_EQ(infos.size(), 4u) << "a volume that cannot be read is left out";
    EXPECT_EQ(infos[0].path, "/");
    EXPECT_EQ(infos[0].name, "/");
    EXPECT_GT(infos[0].totalBytes, 0u);
    EXPECT_EQ(infos[0].usedBytes, infos[0].totalBytes - infos[0].freeBytes);
    EXPECT_EQ(infos[1].kind, VDiskInfo::kDiskKindOptical);
    EXPECT_EQ(infos[2].kind, VDiskInfo::kDiskKindNetwork);
    EXPECT_EQ(infos[3].kind, VDiskInfo::kDiskKindFixed);

    // A failed read must leave the object as it was constructed, so a caller can tell it from a
    // volume that was read.
    VDiskInfo untouched;
    EXPECT_FALSE(VDiskInfo::GetDiskInfo((Root() + "/not-there").c_str(), untouched));
    EXPECT_EQ(untouched.name, "Unknown");
    EXPECT_EQ(untouched.kind, VDiskInfo::kDiskKindNotRead);
    EXPECT_EQ(untouched.path, "");
    VDiskInfo copy(infos[2]);
    EXPECT_EQ(copy.path, share.c_str());
    EXPECT_EQ(copy.kind, VDiskInfo::kDiskKindNetwork);
}

TEST(DiskNames, RealMountListHasTheRootAndNoPseudoFileSystems)
{
    std::vector<VString> names;
    VDiskInfo::GetDiskNames(names);
    const std::vector<std::string> texts = Texts(names);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "/"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "/proc"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "/sys"), texts.end());
}

namespace {

// Constructing one is enough to be registered: in the test below, second is called without any
// RegisterDelegate.
struct CountingDelegate : VDiskInfoDelegate
{
    void VolumesChanged() override { ++calls; }
    int calls = 0;
};

} // namespace

TEST_F(DiskVolumes, DelegatesHearOfMountsOnTheTick)
{
    // Written before the first delegate exists, so the observer starts from this list and reports
    // only what differs from it.
    Write("28 1 254:0 / / rw - ext4 /dev/vda1 rw\n");
    CountingDelegate first;
    // The delegate is already on the list by now; registering it again must not add it twice, or
    // it would be called twice for one change.
    VDiskInfo::RegisterDelegate(&first);
    EXPECT_EQ(std::count(VDiskInfo::ms_delegates.begin(), VDiskInfo::ms_delegates.end(), &first), 1);
    auto second = std::make_unique<CountingDelegate>();

    Write("28 1 254:0 / / rw - ext4 /dev/vda1 rw\n32 28 8:17 / /media/u/USB rw - vfat /dev/sdb1 rw\n");
    // The mount list is polled on every 30th tick, so 29 ticks stay silent and the next one
    // reports the new volume. PollVolumes, used further down, checks at once.
    for (int i = 0; i < 29; ++i) Platform::RunUserInterfaceTick();
    EXPECT_EQ(first.calls, 0) << "polled about once a second";
    Platform::RunUserInterfaceTick();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second->calls, 1);

    // Nothing changed: nobody is told.
    VDiskInfo::PollVolumes();
    EXPECT_EQ(first.calls, 1);

    // Destruction has to take the delegate off the list, otherwise the next poll would call a dead
    // object. That poll also shows that a removed volume counts as a change.
    second.reset();
    Write("28 1 254:0 / / rw - ext4 /dev/vda1 rw\n");
    VDiskInfo::PollVolumes();
    EXPECT_EQ(first.calls, 2);

    // After the class is shut down a new delegate starts a new observer.
    VDiskInfo::UninitializeClass();
    EXPECT_EQ(VDiskInfo::ms_notifier, nullptr);
    CountingDelegate third;
    EXPECT_NE(VDiskInfo::ms_notifier, nullptr);
    Write("28 1 254:0 / / rw - ext4 /dev/vda1 rw\n36 28 11:0 / /media/u/DISC ro - udf /dev/sr0 ro\n");
    VDiskInfo::PollVolumes();
    EXPECT_EQ(third.calls, 1);
    // The delegate list survives UninitializeClass: first was not registered again, yet the new
    // notifier reaches it.
    EXPECT_EQ(first.calls, 3);
}
