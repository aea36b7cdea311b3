// The footer and the toolbar over an off-screen root: the footer's texts
// from the application's state, its disk from statvfs or an injected
// record, its cadence on the driver's clock and its download summary from
// the download manager's test values; the toolbar's commands through a
// recording delegate.
#include "Downloads/DownloadManager.h"
#include "DownloadsFixture.h"
#include "LoopbackServer.h"
#include "FooterPanel.h"
#include "PanelsFixture.h"
#include "PlatformVolumes.h"
#include "Toolbar.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

namespace {

using namespace BracklinTest;
using VFoundation::VString;

// 1024 * 1024 bytes, the unit the size texts are checked in: 1536 of these are expected to read
// "1.5GB".
constexpr uint64_t kMB = 1048576;

// A footer whose account and disk the test sets; the disk record, when
// given, stands for statvfs and the folder asked about is kept.
class TestFooter : public FooterPanel
{
public:
    VString userName, token;
    // Unset, the real ReadDisk answers. A set record of {0, 0} is still a record and plays the
    // disk that can't be read.
    std::optional<std::pair<uint64_t, uint64_t>> disk; // free, total
    // Mutable because ReadDisk is const; it holds the folder of the latest call only.
    mutable std::string askedFolder;

protected:
    void ReadAccount(VString& name, VString& loginToken) const override
    {
        name = userName;
        loginToken = token;
    }
    bool ReadDisk(const SString& folder, uint64_t& freeBytes, uint64_t& totalBytes) const override
    {
        // Kept before the branch, so the folder is known for real reads as well as injected ones.
        askedFolder = folder.StdString();
        if (!disk) return FooterPanel::ReadDisk(folder, freeBytes, totalBytes);
        freeBytes = disk->first;
        totalBytes = disk->second;
        return true;
    }
};

class Footer : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        m_downloads = Home() + "/FooterDownloads/" + std::to_string(NextProductSerial());
        // The folder exists before it becomes the location, so the footer's search for an existing
        // folder ends at m_downloads itself and tests can compare askedFolder with it.
        fs::create_directories(m_downloads);
        SetLocation(m_downloads);
        m_footer = VFoundation::MakeRef<TestFooter>();
        m_footer->SetRect(0, 0, 900, 30);
        m_root->AddChild(m_footer.get());
    }
    void TearDown() override
    {
        // Manager() goes through the application, so the list is emptied first, while the base
        // fixture is still up. RemoveAll also ticks the manager until the list is empty, so the
        // next test starts from "Idle".
        DownloadsTest::RemoveAll(DownloadsTest::Manager());
        VFoundation::Platform::SetMountInfoPath("");
        // AddChild was handed a bare pointer, so the footer leaves the root before its reference
        // is dropped.
        m_root->RemoveChild(m_footer.get());
        m_footer = nullptr;
        PanelTest::TearDown();
    }
    // Two packages of 400 and 300 MB, two files each; the first file of the
    // first is on disk already, so its job completes without a transfer:
    // a quarter done on average, nothing transferred.
    void StartTwoPackages()
    {
        DownloadManager& manager = DownloadsTest::Manager();
        const std::string folder = m_downloads + "/dl";
        // The place is destination folder, package folder name, file path. It has to be written
        // before the start below: the package gives no CRC, so the mere presence of the file
        // completes its job.
        BracklinTest::WriteAll(folder + "/A/1.wav", "on disk");
        for (const char* name : {"A", "B"})
        {
            DownloadsTest::Package package;
            package.folderName = name;
            package.downloadSize = (name[0] == 'A' ? 400 : 300) * int64_t(kMB);
            package.files = {{"1.wav"}, {"2.wav"}};
            const std::string path =
                DownloadsTest::WritePackage(m_downloads + "/" + name + ".qvfdownload", package);
            manager.StartNewDownloads(SString(path.c_str()), SString(folder.c_str()), SString());
        }
        // One call has to start the jobs, since WaitFor below only polls and never calls
        // UpdateJobs.
        manager.UpdateJobs();
        // Index 0 has to be A, the package started first. B has no file on disk, so waiting for
        // its count to reach 1 would use up the 10 seconds.
        const auto first = manager.GetDownloadsWithPID(manager.GetAvailablePIDs()[0]);
        ASSERT_TRUE(DownloadsTest::WaitFor([&] { return first->GetNumberOfCompletedDownloads() == 1; }));
    }
    // Only writes the setting. The footer learns of it through UpdateDiskStatus or, on its own, in
    // a later tick.
    static void SetLocation(const std::string& path)
    {
        Bracklin::Settings().WriteStringForKeyInScope("DownloadLocation", SString(path.c_str()), true);
    }
    // A control missing from the skin gives a text that matches no expectation, so the test fails
    // with a readable message instead of crashing on null.
    std::string Label(VCtrl::CtrlLabel* label) const
    {
        return label ? label->StringValue().StdString() : std::string("<no label>");
    }
    // Whole ticks of the user-interface timer after the clock moved on.
    void After(double seconds)
    {
        // The driver's clock counts milliseconds: After(5) moves it by 5000. Moving it runs
        // nothing by itself as far as the tests rely on it; the tick that follows lets the footer
        // look.
        VCtrl::TestSupport::RootDriver::AdvanceClock(seconds * 1000.0);
        Ticks(1);
    }

    std::string m_downloads;
    VFoundation::VObjectRef<TestFooter> m_footer;
};

// The name is "kim" in every case, so the token alone decides between "Not logged in" and the
// name. Offline blanks the user label even with a token.
TEST_F(Footer, StatusAndUserLabelsFollowTheConnectionAndTheLogin)
{
    struct Case
    {
        bool online;
        const char* token;
        const char* status;
        const char* user;
    };
    const Case cases[] = {
        {true, "", "Status: Online", "Not logged in"},
        {true, "token", "Status: Online", "Logged in as: kim"},
        {false, "token", "Offline", ""},
        {false, "", "Offline", ""},
    };
    for (const Case& c : cases)
    {
        SetOnline(c.online);
        m_footer->userName = "kim";
        m_footer->token = c.token;
        m_footer->UpdateStatus();
        EXPECT_EQ(Label(m_footer->GetStatusLabel()), c.status) << c.online << c.token;
        EXPECT_EQ(Label(m_footer->GetUserLabel()), c.user) << c.online << c.token;
    }
}

TEST_F(Footer, TheDiskIsThatOfTheLocationOrItsNearestExistingParent)
{
    m_footer->UpdateDiskStatus();
    EXPECT_EQ(m_footer->askedFolder, m_downloads);
    struct statvfs facts {};
    ASSERT_EQ(statvfs(m_downloads.c_str(), &facts), 0);
    const double total = double(facts.f_blocks) * facts.f_frsize;
    // f_bavail counts the blocks open to ordinary users, without those reserved for root, so the
    // reserve counts as used. The tolerance of 0.01 allows for other writers between the footer's
    // read and this one.
    const double used = (total - double(facts.f_bavail) * facts.f_frsize) / total;
    EXPECT_NEAR(m_footer->GetDiskSpaceBar()->GetValue(), used, 0.01);
    EXPECT_FALSE(Label(m_footer->GetDiskSpaceLabel()).empty());

    // Three levels are missing, so the search climbs from Yet over Made and Not to m_downloads.
    // The last check makes sure that asking creates none of them.
    SetLocation(m_downloads + "/Not/Made/Yet");
    m_footer->UpdateDiskStatus();
    EXPECT_EQ(m_footer->askedFolder, m_downloads);
    EXPECT_FALSE(fs::exists(m_downloads + "/Not"));
}

TEST_F(Footer, StylesAndFreeSpaceTextsAtTheirBounds)
{
    struct Case
    {
        uint64_t freeBytes, totalBytes;
        const char* style;
        const char* text;
    };
    // 100 GB, so one percent is exactly 1 GB and each share below can be read off its text.
    // Multiplying before dividing keeps the shares exact and stays far below the range of 64 bits.
    const uint64_t total = 100 * 1024 * kMB;
    // 30 percent free is no longer "Lots", 25 is still "Some" and 10 is already "None". Exactly
    // 1024 MB stays in MB, while 1536 MB turns into GB with one decimal. 900.7 MB reads "900MB",
    // so the fraction is cut off; rounding would give 901.
    const Case cases[] = {
        {total * 31 / 100, total, "DiskSpaceStyleLots", "31.0GB"},
        {total * 30 / 100, total, "DiskSpaceStyleSome", "30.0GB"},
        {total * 25 / 100, total, "DiskSpaceStyleSome", "25.0GB"},
        {total * 10 / 100, total, "DiskSpaceStyleNone", "10.0GB"},
        {total * 5 / 100, total, "DiskSpaceStyleNone", "5.0GB"},
        {1536 * kMB, total, "DiskSpaceStyleNone", "1.5GB"},
        {1024 * kMB, total, "DiskSpaceStyleNone", "1024MB"},
        {900 * kMB + 7 * kMB / 10, total, "DiskSpaceStyleNone", "900MB"},
        // Nothing readable: an empty bar and a question mark.
        {0, 0, "DiskSpaceStyleLots", "?"},
    };
    for (const Case& c : cases)
    {
        m_footer->disk = {{c.freeBytes, c.totalBytes}};
        m_footer->UpdateDiskStatus();
        VCtrl::CtrlProgressBar* bar = m_footer->GetDiskSpaceBar();
        // Compares the style objects themselves, so the bar must use the very style registered
        // under that name.
        EXPECT_EQ(bar->GetStyle().get(), VCtrl::CtrlStyle::FindStyleWithName(SString(c.style)).get()) << c.text;
        EXPECT_EQ(Label(m_footer->GetDiskSpaceLabel()), c.text);
        // The zero total is kept out of the division; the bar is expected to stand at 0 then.
        const float used = c.totalBytes ? float(double(c.totalBytes - c.freeBytes) / double(c.totalBytes)) : 0.0f;
        EXPECT_FLOAT_EQ(bar->GetValue(), used) << c.text;
    }
}

TEST_F(Footer, TheVolumeNameIsTheLastComponentOfAMountOtherThanRootAndHome)
{
    const std::string mounts = m_downloads + "/mountinfo";
    // The fifth field of each line is the mount point: the root, /mnt/Media and the home folder.
    // /var/tmp lies on the root mount only and the home's Downloads on the home mount, so both
    // give no name.
    WriteAll(mounts, "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                     "21 20 0:40 / /mnt/Media rw - tmpfs tmpfs rw\n"
                     "22 20 8:2 / " + Home() + " rw - ext4 /dev/sda2 rw\n");
    VFoundation::Platform::SetMountInfoPath(mounts);
    const std::pair<std::string, std::string> cases[] = {
        {"/mnt/Media/Downloads", "Media"},
        {"/mnt/Media", "Media"},
        {Home() + "/Downloads", ""},
        {"/var/tmp", ""},
        {"", ""},
    };
    for (const auto& [folder, name] : cases)
        EXPECT_EQ(FooterPanel::VolumeNameFor(SString(folder.c_str())).StdString(), name) << folder;
}

TEST_F(Footer, TheDiskIsReadAfterALocationChangeAndEvery120Seconds)
{
    // Counts are taken relative to this one, so reads made while the footer loads don't matter.
    const int atLoad = m_footer->GetDiskReads();
    After(5);
    EXPECT_EQ(m_footer->GetDiskReads(), atLoad);
    After(6); // 11 s: the first look remembers the location
    EXPECT_EQ(m_footer->GetDiskReads(), atLoad + 1);
    After(11); // the same location
    EXPECT_EQ(m_footer->GetDiskReads(), atLoad + 1);
    // The clock stands at 22 s and the last read was at 11 s. One more second is enough for the
    // new location to be noticed, although the 120 seconds are far from over.
    SetLocation(m_downloads + "/Elsewhere");
    After(1);
    EXPECT_EQ(m_footer->GetDiskReads(), atLoad + 2);
    // The folder doesn't exist, yet the remembered location is the setting as written, not the
    // existing parent that is asked for its space.
    EXPECT_EQ(m_footer->GetSeenLocation().StdString(), m_downloads + "/Elsewhere");
    // Ticks alone, with the location unchanged, add no read; it takes the 121 seconds below to
    // bring the next one.
    Ticks(30);
    EXPECT_EQ(m_footer->GetDiskReads(), atLoad + 2);
    After(121);
    EXPECT_EQ(m_footer->GetDiskReads(), atLoad + 3);
}

TEST_F(Footer, TheDownloadSummaryOnTheDownloadsPage)
{
    DownloadManager& manager = *Bracklin::GetBracklin()->GetDownloadManager();
    m_footer->UpdateView(true);
    EXPECT_FALSE(m_footer->GetStatusLabel()->IsVisible());
    EXPECT_TRUE(m_footer->GetDiskSpacePanel()->IsVisible());
    // The summary is filled in by the timer, so a tick comes between each change and the checks on
    // it.
    Ticks(1);
    EXPECT_FALSE(m_footer->GetDLProgressPanel()->IsVisible());
    EXPECT_EQ(Label(m_footer->GetDLProgressLabel()), "Idle");

    StartTwoPackages();
    Ticks(1);
    EXPECT_TRUE(m_footer->GetDLProgressPanel()->IsVisible());
    // 400 + 300 MB in total. A's first file was found on disk and not transferred, so the amount
    // downloaded stays 0 while the bar moves.
    EXPECT_EQ(Label(m_footer->GetDLProgressLabel()),
              "Number of downloads: 2 | Downloaded: " + GUIHelper::ConvertBytesToString(0, 700 * kMB).StdString());
    // A has one of two files, 0.5, and B none, so the average is 0.25. Weighted by size it would
    // be 200 / 700, about 0.29.
    EXPECT_FLOAT_EQ(m_footer->GetDLProgressBar()->GetValue(), 0.25f);
    EXPECT_EQ(m_footer->GetDLProgressBar()->GetStyle().get(),
              VCtrl::CtrlStyle::FindStyleWithName(SString("DetProgressBarStyle")).get());

    // A file on disk whose check fails is fetched anew; while its job runs
    // (the server never answers) the download is checking files.
    DownloadsTest::RemoveAll(manager);
    TestTools::LoopbackServer server;
    TestTools::LoopbackServer::Reply stall;
    stall.stall = true;
    server.AddReply(stall);
    // In place before the download starts, so there is something to check.
    BracklinTest::WriteAll(m_downloads + "/dl/C/1.wav", "stale");
    // The CRC "1" doesn't match the content "stale". Without a CRC the file would count as
    // downloaded and no request would reach the server.
    DownloadsTest::Package package;
    package.webLocation = server.URL("");
    package.folderName = "C";
    package.files = {{"1.wav", "1"}};
    const std::string path = DownloadsTest::WritePackage(m_downloads + "/C.qvfdownload", package);
    manager.StartNewDownloads(SString(path.c_str()), SString((m_downloads + "/dl").c_str()), SString());
    manager.UpdateJobs();
    // The request shows that the check has failed and the transfer has begun; the stalled reply
    // then holds the job in that state for the checks below.
    ASSERT_TRUE(DownloadsTest::WaitFor([&] { return server.CountRequests() > 0; }));
    Ticks(1);
    EXPECT_EQ(Label(m_footer->GetDLProgressLabel()), "Checking status of files already downloaded...");
    EXPECT_TRUE(m_footer->GetDLProgressBar()->IsIndeterminate());
    EXPECT_EQ(m_footer->GetDLProgressBar()->GetStyle().get(),
              VCtrl::CtrlStyle::FindStyleWithName(SString("IndetProgressBarStyle")).get());

    // The products page: the summary is left as it was.
    m_footer->UpdateView(false);
    // The manager's id for a download is the package path it was started with.
    manager.GetDownloadsWithPID(SString(path.c_str()))->MarkForDeletion(false);
    Ticks(1);
    EXPECT_EQ(Label(m_footer->GetDLProgressLabel()), "Checking status of files already downloaded...");
    EXPECT_TRUE(m_footer->GetStatusLabel()->IsVisible());
}

TEST_F(Footer, GoldenPages)
{
    SetOnline(true);
    m_footer->userName = "kim";
    m_footer->token = "token";
    m_footer->UpdateStatus();
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*Picture(*m_footer), BRACKLIN_GOLDEN_DIR, "footer-products.png"));
    // A fixed record, so that the picture doesn't depend on the disk of the machine running the
    // test.
    m_footer->disk = {{20 * 1024 * kMB, 100 * 1024 * kMB}};
    m_footer->UpdateDiskStatus();
    // Set by hand after UpdateDiskStatus, so that the name in the picture doesn't come from the
    // machine's mounts.
    m_footer->GetDiskNameLabel()->SetValue(VString("Media"));
    StartTwoPackages();
    m_footer->UpdateView(true);
    Ticks(1);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*Picture(*m_footer), BRACKLIN_GOLDEN_DIR, "footer-downloads.png"));
}

class ToolbarTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        m_toolbar = Toolbar::NewTyped();
        m_toolbar->SetWindowDelegate(&m_delegate);
        m_root->AddChild(m_toolbar.get());
    }
    void TearDown() override
    {
        m_root->RemoveChild(m_toolbar.get());
        m_toolbar = nullptr;
        PanelTest::TearDown();
    }
    // Index 0 is the licenses page, whose command is 1003, and 1 the downloads page with 1005. The
    // index is not checked here.
    VCtrl::CtrlButton* Tab(int index) const { return m_toolbar->GetPageGroup()->GetButtons()[index].get(); }

    // Declared before the toolbar, which holds a pointer to it, and so destroyed after it.
    RecordingDelegate m_delegate;
    VFoundation::VObjectRef<Toolbar> m_toolbar;
};

// The names are "License" and "Download", not the plural titles shown on the tabs. Unlike a click,
// ShowTab sends no command to the delegate.
TEST_F(ToolbarTest, ShowTabSelectsByNameAndIgnoresAnUnknownOne)
{
    ASSERT_EQ(m_toolbar->GetPageGroup()->GetButtons().size(), 2u);
    m_toolbar->ShowTab("Download");
    EXPECT_EQ(m_toolbar->GetActiveTabIndex(), 1);
    m_toolbar->ShowTab("Nothing");
    EXPECT_EQ(m_toolbar->GetActiveTabIndex(), 1);
    m_toolbar->ShowTab("License");
    EXPECT_EQ(m_toolbar->GetActiveTabIndex(), 0);
    EXPECT_TRUE(m_delegate.commands.empty());
}

TEST_F(ToolbarTest, TitlesComeFromTheLanguage)
{
    EXPECT_EQ(Tab(0)->GetText().StdString(), "Licenses");
    EXPECT_EQ(Tab(1)->GetText().StdString(), "Downloads");
    EXPECT_EQ(m_toolbar->GetUpdatesButton()->GetText().StdString(), "Updates");
}

TEST_F(ToolbarTest, ControlsSendTheirWindowCommands)
{
    SetOnline(true);
    // Being online isn't enough for the updates button: without this flag it stays disabled and
    // the click would send nothing.
    m_toolbar->SetButtonEnablement(true);
    m_toolbar->UpdateStatus();
    // Drops whatever the preparation sent, so that only the three clicks are compared.
    m_delegate.commands.clear();
    m_drive->ClickOn(*m_toolbar->GetUpdatesButton());
    m_drive->ClickOn(*Tab(1));
    m_drive->ClickOn(*Tab(0));
    EXPECT_EQ(m_delegate.commands, (std::vector<int>{1008, 1005, 1003}));
}

TEST_F(ToolbarTest, TheUpdatesButtonIsEnabledOnlyOnline)
{
    // Online, flag, expected: the button needs both.
    const std::tuple<bool, bool, bool> cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& [online, flag, enabled] : cases)
    {
        SetOnline(online);
        m_toolbar->SetButtonEnablement(flag);
        EXPECT_EQ(m_toolbar->GetUpdatesButton()->IsEnabled(), enabled) << online << flag;
    }
}

TEST_F(ToolbarTest, UpdateStatusLeavesTheDownloadsTabForTheProductsPage)
{
    for (const bool online : {false, true})
    {
        // Each round begins online, since the downloads tab is disabled offline and couldn't be
        // clicked.
        SetOnline(true);
        m_toolbar->UpdateStatus();
        m_drive->ClickOn(*Tab(1));
        ASSERT_EQ(m_toolbar->GetActiveTabIndex(), 1);
        m_delegate.commands.clear();
        SetOnline(online);
        // Leaves the downloads tab in both rounds, online too, and sends 1003 just as a click on
        // the first tab does.
        m_toolbar->UpdateStatus();
        EXPECT_EQ(Tab(1)->IsEnabled(), online);
        EXPECT_EQ(m_toolbar->GetActiveTabIndex(), 0) << online;
        EXPECT_EQ(m_delegate.commands, (std::vector<int>{1003})) << online;
    }
    // On the products page nothing is sent.
    m_delegate.commands.clear();
    // The last round ended on tab 0, so there is no page to leave.
    m_toolbar->UpdateStatus();
    EXPECT_TRUE(m_delegate.commands.empty());
}

TEST_F(ToolbarTest, WithoutAPageGroupTheActiveTabIsMinusOne)
{
    // Replaces the skin with one that has the updates button but no page group. It must be written
    // before NewTyped; the fixture's own toolbar was made earlier, in SetUp.
    WriteAll(Resources() + "/Toolbar.skin",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><CtrlPanel name=\"Toolbar\" id=\"0\" "
             "rect=\"0, 0, 900, 44\"><CtrlButton name=\"CheckForUpdatesButton\" id=\"0\" rect=\"770, 9, 114, "
             "26\"/></CtrlPanel></root>\n");
    auto bare = Toolbar::NewTyped();
    EXPECT_EQ(bare->GetActiveTabIndex(), -1);
    // Neither call has a result to check: they must simply get by without a page group, and
    // without a delegate, as none is set here.
    bare->ShowTab("Download");
    bare->UpdateStatus();
    EXPECT_TRUE(bare->GetUpdatesButton());
}

TEST_F(ToolbarTest, GoldenToolbar)
{
    SetOnline(true);
    // Together with being online this enables the updates button, so the picture shows it enabled.
    m_toolbar->SetButtonEnablement(true);
    m_toolbar->UpdateStatus();
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*Picture(*m_toolbar), BRACKLIN_GOLDEN_DIR, "toolbar.png"));
}

} // namespace
