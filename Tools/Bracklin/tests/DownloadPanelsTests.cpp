// The downloads page and its rows over an off-screen root, with the real
// download manager fetching from a server of the test's own on 127.0.0.1.
// The test ticks the rows and the manager itself, answers the questions
// through scripted dialogs and records what the buttons would start, open
// or reveal.

#include "CtrlCellHost.h"
#include "CtrlScrollBar.h"
#include "DialogFixture.h"
#include "DownloadFileAggregate.h"
#include "DownloadPanel.h"
#include "DownloadsFixture.h"
#include "DownloadsPanel.h"
#include "FileDialog.h"
#include "FileDownloader.h"
#include "GoldenImage.h"
#include "GUIHelper.h"
#include "LoopbackServer.h"
#include "Paths.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using BracklinTest::Home;
using BracklinTest::ReadAll;
using BracklinTest::WriteAll;
using DownloadsTest::Package;
using DownloadsTest::PackageFile;
using TestTools::LoopbackServer;
using VCtrl::FileDialog;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

// Byte i is the letter at i modulo 26, so 28 bytes run from a to z and end in "ab". The text has
// to equal what the server sends for a reply given only a bodySize, because WritePackage hashes it
// as the expected content.
std::string Generated(size_t size)
{
    std::string body(size, 'a');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
    return body;
}

// Only the size is given and the server makes up the bytes. Tests that need particular content
// pass 0 here and set the body themselves.
LoopbackServer::Reply FileReply(size_t size)
{
    LoopbackServer::Reply reply;
    reply.bodySize = size;
    reply.honourRange = true;
    reply.lastModified = "Wed, 01 Jan 2025 10:00:00 GMT";
    return reply;
}

// The transfer starts and then hangs without delivering its body, which holds a download in the
// running state for as long as a test needs to look at it.
LoopbackServer::Reply Stalled(size_t size)
{
    LoopbackServer::Reply reply = FileReply(size);
    reply.stallAfterHeaders = true;
    return reply;
}

// A file answered this way ends up failed, which is how the tests reach the stalled state and the
// rows with errors.
LoopbackServer::Reply Missing()
{
    LoopbackServer::Reply reply;
    reply.status = 404;
    return reply;
}

// Formats with the same helper as the row, so the tests pin which numbers are shown and not how
// they are rounded. A negative group total is raised to 0 before it is passed on. The amount is
// the one at the moment of the call, so call it while nothing is arriving.
std::string BytesText(DownloadAggregate& download)
{
    return SString(GUIHelper::ConvertBytesToString(double(download.GetAmountDownloadedInBytes()),
                                                   double(std::max<int64_t>(0, download.GetTotalSizeInBytesOfPIDGroup()))))
        .StdString();
}

// A missing label turns into text that no expectation matches, so the test fails with a readable
// message instead of crashing.
std::string Label(const VCtrl::CtrlLabel* label)
{
    return label ? SString(label->StringValue()).StdString() : "<no label>";
}

// Joins a real manager and a real local server to rows whose clock and outside actions belong to
// the test. Nothing advances on its own: the manager moves in TickUntil or UpdateJobs, a row in
// ATC_Tick, and the rows' time only when m_now is changed. Questions take their answers from
// m_dialogs, which must be queued before the call that asks.
class DownloadsPage : public BracklinTest::TranslatedDialogTest
{
protected:
    void SetUp() override
    {
        TranslatedDialogTest::SetUp();
        m_folder = Home() + "/Downloads/Vendrasil";
        // The process's HOME outlives a test: files an earlier one fetched
        // would count as found on disk.
        for (const std::string& left : {m_folder, Home() + "/packages", Home() + "/made", Home() + "/Roomy",
                                        Home() + "/elsewhere"})
            fs::remove_all(left);
        // The folder is made again straight after the clean-up, because the disk check measures
        // the nearest folder that exists.
        fs::create_directories(m_folder);
        Bracklin::Settings().WriteStringForKey("DownloadLocation", SString(m_folder.c_str()));
        DownloadPanel::Outside& outside = DownloadPanel::GetOutside();
        // The rows read m_now as their time, so speed samples fall due exactly when a test says
        // so, however long the transfers really take.
        outside.clock = [this] { return m_now; };
        // Records the program and reports a process number without launching anything.
        outside.start = [this](const SString& program) {
            m_started.push_back(program.StdString());
            return int32_t(4242);
        };
        outside.open = [this](const SString& document) { m_opened.push_back(document.StdString()); };
        outside.reveal = [this](const SString& folder) { m_revealed.push_back(folder.StdString()); };
    }
    // The page and the rows go first, since they refer to downloads that RemoveAll then takes
    // away. The hooks capture this fixture, and a free-space probe may capture a test's local
    // variables, so both are reset before those are gone.
    void TearDown() override
    {
        m_page = nullptr;
        m_rows.clear();
        DownloadsTest::RemoveAll(Manager());
        DownloadPanel::ResetOutside();
        DownloadsPanel::ResetFreeSpace();
        TranslatedDialogTest::TearDown();
    }
    DownloadManager& Manager() { return DownloadsTest::Manager(); }

    // A package whose files lie on m_server; with checks, each listed with
    // the size and SHA-256 of the bytes the server sends.
    std::string WritePackage(const std::string& name, Package package, size_t fileSize = 0)
    {
        package.webLocation = m_server.URL("");
        // Zero, the default, lists the files without size or SHA-256. Otherwise all files of the
        // package get the same pair, so the server has to answer each of their paths with exactly
        // this many bytes.
        if (fileSize > 0)
        {
            // The hash function works on a file, so the expected bytes are written to disk once
            // just to be hashed.
            const std::string sample = Home() + "/sample.bin";
            WriteAll(sample, Generated(fileSize));
            const std::string sha = VInternet::FileDownloader::SHA256OfFile(SString(sample.c_str()));
            for (PackageFile& file : package.files)
            {
                file.size = std::to_string(fileSize);
                file.sha256 = sha;
            }
        }
        return DownloadsTest::WritePackage(Home() + "/packages/" + name + ".qvfdownload", package);
    }
    // The path of the package file doubles as the identifier the manager lists the download under.
    // The files are only queued here; a job is handed out later, when the manager is updated.
    VObjectRef<DownloadAggregate> Start(const std::string& source)
    {
        Manager().StartNewDownloads(SString(source.c_str()), SString(m_folder.c_str()), SString());
        return Manager().GetDownloadsWithPID(SString(source.c_str()));
    }
    // A row of its own over the download, as the page makes it.
    DownloadPanel& Row(DownloadAggregate* download)
    {
        auto row = DownloadPanel::NewTyped();
        row->SetRect(0, 0, 860, 80);
        row->Initialize(download);
        // The reference returned stays valid because m_rows holds the row until TearDown. Calling
        // this twice for one download makes two independent rows, each with a stopwatch of its
        // own.
        m_rows.push_back(row);
        return *row;
    }
    // Ticks the manager while waiting, unlike DownloadsTest::WaitFor, which tests use when the
    // manager must not move on. The time limit has nothing to do with m_now.
    bool TickUntil(const std::function<bool()>& done, double seconds = 20.0)
    {
        return DownloadsTest::TickUntil(Manager(), done, seconds);
    }
    // Gives null when the page has no column, no cell at the index or a cell that hosts something
    // else, so a test can ask for a row it expects to be missing.
    DownloadPanel* PageRow(unsigned index) const
    {
        auto cell = m_page->GetColumn() ? m_page->GetColumn()->GetCellAt(index) : nullptr;
        auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(cell.get());
        return host ? dynamic_cast<DownloadPanel*>(host->GetHostedControl()) : nullptr;
    }
    // Makes an empty page; rows appear only once the page is ticked or AddDownloadPanels is
    // called.
    void ShowPage()
    {
        m_page = DownloadsPanel::NewTyped();
        m_page->SetRect(0, 0, 900, 500);
        m_root->AddChild(m_page.get());
    }

    LoopbackServer m_server;
    ScriptedDialogs m_dialogs;
    std::string m_folder;
    // Starts above zero and never moves by itself; tests add to it to let a sampling period pass.
    double m_now = 100.0;
    // What the hooks recorded, in call order. An empty list is how a test shows that nothing was
    // started, opened or shown.
    std::vector<std::string> m_started;
    std::vector<std::string> m_opened;
    std::vector<std::string> m_revealed;
    VObjectRef<DownloadsPanel> m_page;
    // Keeps the rows made by Row alive, apart from those the page owns.
    std::vector<VObjectRef<DownloadPanel>> m_rows;
};

TEST_F(DownloadsPage, RowsFollowTheManagersIdentifiersAndAreRebuiltOnlyWhenTheyChange)
{
    // Neither package can finish, so the list of identifiers changes only where the test changes
    // it.
    m_server.AddReply(Stalled(1000));
    Package package;
    package.files = {{"a.wav"}};
    const std::string first = WritePackage("First", package);
    package.folderName = "Second";
    package.description = "Second kit";
    const std::string second = WritePackage("Second", package);
    ShowPage();
    // The page has not been ticked and there is nothing to list yet.
    EXPECT_EQ(PageRow(0), nullptr);
    Start(first);
    Start(second);
    m_page->ATC_Tick();
    ASSERT_NE(PageRow(0), nullptr);
    ASSERT_NE(PageRow(1), nullptr);
    EXPECT_EQ(PageRow(2), nullptr);
    EXPECT_EQ(PageRow(0)->GetAggregate(), Manager().GetDownloadsWithPID(SString(first.c_str())).get());
    EXPECT_EQ(PageRow(1)->GetAggregate(), Manager().GetDownloadsWithPID(SString(second.c_str())).get());
    EXPECT_EQ(PageRow(0)->Height(), int(DownloadsPanel::kRowHeight));

    // Compared by address: a rebuilt row would show the same texts but be another object.
    DownloadPanel* kept = PageRow(0);
    for (int i = 0; i < 5; ++i) m_page->ATC_Tick();
    EXPECT_EQ(PageRow(0), kept) << "the same identifiers keep their rows";

    Manager().GetDownloadsWithPID(SString(first.c_str()))->MarkForDeletion(false);
    // The removal does not have to be done by the first tick, so the page is ticked until its
    // second row is gone. What is left must be the second package, moved up to index 0, and not a
    // leftover of the first.
    ASSERT_TRUE(DownloadsTest::WaitFor([&] {
        m_page->ATC_Tick();
        return PageRow(1) == nullptr;
    }));
    ASSERT_NE(PageRow(0), nullptr);
    EXPECT_EQ(PageRow(0)->GetAggregate()->GetSource().StdString(), second);
}

TEST_F(DownloadsPage, TheHeaderCellSparesAVisibleScrollBar)
{
    m_server.AddReply(Missing());
    ShowPage();
    // Eight rows of 80 make 640, more than the page's full height of 520 after it has grown, so
    // the scroll bar is needed before and after the resize.
    for (int i = 0; i < 8; ++i)
    {
        Package package;
        package.folderName = "Kit" + std::to_string(i);
        package.files = {{"a.wav"}};
        Start(WritePackage(package.folderName, package));
    }
    m_page->AddDownloadPanels();
    Ticks(1);
    // The new size lays the table out again while the bar is already showing. The header must then
    // end where the bar begins, not run beneath it.
    m_page->SetRect(0, 0, 900, 520); // the window grows
    VCtrl::CtrlTableView& table = *m_page->GetTable();
    VCtrl::CtrlScrollBar* bar = table.GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible()) << "eight rows of 80 overflow the table";
    EXPECT_EQ(m_page->GetHeaderCell()->Width(), table.Width() - bar->Width());
}

// One download through every state of the row, in the order a musician
// sees them, then the states a second and a third download reach.
TEST_F(DownloadsPage, EveryStateShowsItsTextsProgressAndRunButton)
{
    // A finished and a failed download first: a stalled transfer holds its
    // server.
    m_server.SetReplyForPath("/done.wav", FileReply(2000));
    m_server.SetReplyForPath("/bad.wav", Missing());
    Package done;
    done.folderName = "Done";
    done.description = "Done kit";
    done.files = {{"done.wav"}};
    auto complete = Start(WritePackage("Done", done));
    Package failing = done;
    failing.folderName = "Bad";
    failing.description = "Bad kit";
    // One good file beside the bad one, so the failure count of 1 in the statistics differs from
    // the number of files.
    failing.files = {{"done.wav"}, {"bad.wav"}};
    auto broken = Start(WritePackage("Bad", failing));
    // Both have to be over before the package with the stalling file starts, or they could wait
    // behind it.
    ASSERT_TRUE(TickUntil([&] { return complete->AreAllDownloadsComplete() && broken->IsStalled(); }));

    Package package;
    package.files = {{"one.wav"}, {"two.wav"}};
    // The first file arrives in full and the second hangs, which lets the row be seen between two
    // jobs and then in the middle of one.
    m_server.SetReplyForPath("/one.wav", FileReply(1000));
    m_server.SetReplyForPath("/two.wav", Stalled(1000));
    auto kit = Start(WritePackage("Kit", package));
    DownloadPanel& row = Row(kit.get());
    struct Expect
    {
        std::string name, stats, style, tip;
        bool reveal;
    };
    // Ticks the row before comparing, because its labels, button style and tooltip are brought up
    // to date there. A stats value of "<speed>" skips that label, for a text the caller inspects
    // itself.
    const auto check = [&](const Expect& expect, const char* state) {
        row.ATC_Tick();
        EXPECT_EQ(Label(row.GetNameLabel()), expect.name) << state;
        if (expect.stats != "<speed>")
        {
            EXPECT_EQ(Label(row.GetStatsLabel()), expect.stats) << state;
        }
        EXPECT_EQ(row.GetRunButtonStyleName(), expect.style) << state;
        EXPECT_EQ(row.GetRunToolTip().StdString(), expect.tip) << state;
        EXPECT_EQ(row.GetRevealButton()->IsEnabled(), expect.reveal) << state;
    };
    check({"Test kit", "Checking status of files already downloaded...", "PauseButtonStyle", "Pause", false},
          "checking");
    EXPECT_FLOAT_EQ(row.GetProgressBar()->GetValue(), 0.0f);

    // The first file arrives; the second is not handed out yet.
    Manager().UpdateJobs();
    // Waits without ticking the manager, so the second file cannot be handed out. The download is
    // then seen with one file done, no job running and the checksum scan finished, which is the
    // state shown as queued.
    ASSERT_TRUE(DownloadsTest::WaitFor([&] {
        return kit->GetNumberOfCompletedDownloads() == 1 && kit->GetRunningDownloadsStatus(true).empty() &&
               !kit->IsScanningCRCs();
    }));
    check({"Test kit", "In queue...", "PauseButtonStyle", "Pause", false}, "in queue");
    // One of two files is finished, so the bar stands at 0.5.
    EXPECT_FLOAT_EQ(row.GetProgressBar()->GetValue(), 0.5f);

    ASSERT_TRUE(TickUntil([&] { return !kit->GetRunningDownloadsStatus(true).empty(); }));
    // Taken once the second transfer has begun. It has no body bytes to add, so the number still
    // holds when the row is ticked.
    const std::string bytes = BytesText(*kit);
    // The queue stopped the stopwatch: this tick samples the folder at once.
    check({"Test kit", "<speed>", "PauseButtonStyle", "Pause", false}, "downloading");
    // Searching backwards from position 0 can only match at the start, so this tests a prefix; the
    // remaining time after it is left open.
    EXPECT_EQ(Label(row.GetStatsLabel()).rfind("Downloaded: " + bytes + " | Time remaining: ", 0), 0u);
    // 1000 bytes over 5 s is 200 bytes a second, less than one KB, and is shown as 0 rather than
    // as unknown.
    EXPECT_NE(Label(row.GetStatsLabel()).find(" | Download speed: 0 KB/sec"), std::string::npos)
        << "1000 bytes in the nominal 5 s";

    // The same button pauses, resumes, runs the installer or retries, depending on the state of
    // the download.
    row.HandlePauseButtonEvent();
    EXPECT_TRUE(kit->IsPaused());
    check({"Test kit (Paused)", "Downloaded: " + bytes + " | Time remaining: Unknown...", "RunButtonStyle", "Run",
           false},
          "paused");

    // The paused download is now marked as well. The removal text takes the place of "(Paused)"
    // and empties the statistics, while the button keeps the look it had.
    kit->MarkForDeletion(false);
    check({"Test kit (Removing package, please wait...)", "", "RunButtonStyle", "Run", false},
          "marked for deletion");
    EXPECT_FALSE(row.GetStatsLabel()->IsEnabled());
    EXPECT_FALSE(row.GetProgressBar()->IsEnabled());

    // Complete, and with errors.
    DownloadPanel& completeRow = Row(complete.get());
    completeRow.ATC_Tick();
    EXPECT_EQ(Label(completeRow.GetNameLabel()),
              "Done kit (100%. Please run the installer by clicking the \"play\" button.)");
    // A finished download shows its amount alone, with no time or speed behind it.
    EXPECT_EQ(Label(completeRow.GetStatsLabel()), "Downloaded: " + BytesText(*complete));
    EXPECT_FLOAT_EQ(completeRow.GetProgressBar()->GetValue(), 1.0f);
    EXPECT_EQ(completeRow.GetRunToolTip().StdString(), "Run installer");
    EXPECT_EQ(completeRow.GetRunButtonStyleName(), "RunButtonStyle");
    EXPECT_TRUE(completeRow.GetRevealButton()->IsEnabled());

    DownloadPanel& brokenRow = Row(broken.get());
    brokenRow.ATC_Tick();
    EXPECT_EQ(Label(brokenRow.GetNameLabel()), "Bad kit (With errors)");
    EXPECT_EQ(Label(brokenRow.GetStatsLabel()), "Downloaded: " + BytesText(*broken) + " | 1 files failed to download properly");
    // The bar is full although one file failed: a failed file counts as dealt with, and the error
    // shows in the name and statistics instead.
    EXPECT_FLOAT_EQ(brokenRow.GetProgressBar()->GetValue(), 1.0f);
    EXPECT_EQ(brokenRow.GetRunButtonStyleName(), "RunButtonStyle");
    EXPECT_TRUE(brokenRow.GetRevealButton()->IsEnabled());

    VFoundation::VString tip;
    VCtrl::TRect<int> rect;
    // The row answers for the control named in the request, so the text of the clear button is
    // asked for through the row itself.
    brokenRow.GetToolTipText(VCtrl::CToolTipProviderRequest(VObjectRef<VCtrl::Ctrl>(brokenRow.GetClearButton()), {}, 0, 0),
                             tip, rect);
    EXPECT_EQ(SString(tip).StdString(), "Remove download");
}

// With no jobs the share of finished files would be zero divided by zero, so Progress has to give
// 1 for this case.
TEST_F(DownloadsPage, ADownloadWithoutFilesIsComplete)
{
    Package empty;
    auto kit = Start(WritePackage("Empty", empty));
    EXPECT_EQ(kit->GetJobCount(), 0u);
    EXPECT_FLOAT_EQ(DownloadPanel::Progress(*kit), 1.0f);
}

// A package's speed comes from its folder's growth over 5 s of the row's
// clock, sampled at once on the first downloading tick after a stop.
TEST_F(DownloadsPage, TheSpeedLineSamplesThePackageFolderOnTheRowsClock)
{
    // The transfer hangs without delivering, so the growth of the folder comes from the files this
    // test writes into it.
    m_server.AddReply(Stalled(1000000));
    Package package;
    package.downloadSize = 3000000;
    package.files = {{"big.wav"}};
    auto kit = Start(WritePackage("Kit", package));
    ASSERT_TRUE(TickUntil([&] { return !kit->GetRunningDownloadsStatus(true).empty(); }));
    DownloadPanel& row = Row(kit.get());
    // The amount counts what the download itself has fetched. It stays the same through the test,
    // although the folder grows.
    const std::string bytes =
        SString(GUIHelper::ConvertBytesToString(double(kit->GetAmountDownloadedInBytes()), 3000000.0)).StdString();
    row.ATC_Tick();
    EXPECT_EQ(Label(row.GetStatsLabel()), "Checking status of files already downloaded...")
        << "a new row's stopwatch runs from its start";
    // Exactly one sampling period, which is enough: the limit counts as reached when it is met.
    m_now += DownloadPanel::kPackageSampleSeconds;
    row.ATC_Tick(); // the first sample: whatever the folder holds already

    const std::string folder = kit->GetDestinationFolder().StdString();
    // Written into a subfolder and not part of the package, which shows that the sample takes the
    // whole folder tree and does not ask the transfers.
    WriteAll(folder + "/sub/grown.bin", std::string(500000, 'x'));
    const std::string sampled = Label(row.GetStatsLabel());
    // Four seconds are short of the period, so the row must repeat its previous text even though
    // the folder has already grown.
    m_now += 4.0;
    row.ATC_Tick();
    EXPECT_EQ(Label(row.GetStatsLabel()), sampled) << "no sample before 5 s";
    m_now += 1.0;
    row.ATC_Tick();
    const double size = double(DownloadPanel::FolderSize(folder));
    // The bytes still to come, divided by the growth of the last period, times its 5 s. If the
    // folder held nothing but the 500000 new bytes, 2500000 would remain, which makes 25 s.
    const std::string remaining =
        SString(GUIHelper::ConvertTimeToString((3000000.0 - size) / 500000.0 * 5.0)).StdString();
    // 500000 bytes in 5 s are 100000 a second, shown as 100 KB, so a KB counts as 1000 bytes here;
    // with 1024 it would be about 98.
    EXPECT_EQ(Label(row.GetStatsLabel()),
              "Downloaded: " + bytes + " | Time remaining: " + remaining + " | Download speed: 100 KB/sec");
    // A whole period without growth gives a speed of zero, from which no remaining time can be
    // worked out, so both values are shown as unknown.
    m_now += 5.0;
    row.ATC_Tick();
    EXPECT_EQ(Label(row.GetStatsLabel()), "Downloaded: " + bytes + " | Time remaining: Unknown... | Download speed: ?")
        << "no growth";

    // A pause stops the stopwatch: the next downloading tick samples at once.
    // The paused job stays listed until its thread has let go; waiting for
    // that keeps its record from passing for the resumed download's.
    kit->ChangePauseState();
    ASSERT_TRUE(TickUntil([&] { return kit->GetRunningDownloadsStatus(true).empty(); }));
    row.ATC_Tick();
    kit->ChangePauseState();
    ASSERT_TRUE(TickUntil([&] { return !kit->GetRunningDownloadsStatus(false).empty(); }));
    // 100000 bytes more than at the last sample. Only half a second of the row's clock passes, yet
    // the result is 20 KB/sec: the sample divides by the nominal 5 s, where the time really passed
    // would give 200.
    WriteAll(folder + "/sub/more.bin", std::string(100000, 'x'));
    m_now += 0.5;
    row.ATC_Tick();
    EXPECT_NE(Label(row.GetStatsLabel()).find("Download speed: 20 KB/sec"), std::string::npos)
        << Label(row.GetStatsLabel());
}

// A download started from a plain address instead of a package. The address itself is the
// identifier it is listed under.
TEST_F(DownloadsPage, ASingleFileShowsDownloadStartingUntilBytesArrive)
{
    m_server.AddReply(Stalled(1000));
    Manager().StartNewDownloads(SString(m_server.URL("/update.bin").c_str()), SString(m_folder.c_str()), SString());
    auto file = Manager().GetDownloadsWithPID(SString(m_server.URL("/update.bin").c_str()));
    ASSERT_TRUE(file);
    ASSERT_TRUE(TickUntil([&] { return !file->GetRunningDownloadsStatus(true).empty(); }));
    DownloadPanel& row = Row(file.get());
    // Single files have a sampling period of their own, separate from the one for packages.
    m_now += DownloadPanel::kFileSampleSeconds;
    row.ATC_Tick();
    EXPECT_EQ(Label(row.GetStatsLabel()), "Download starting...");
}

// Fetching a package file over http must end in the same place as opening one from disk. The row
// does this by itself on the tick that finds the file complete.
TEST_F(DownloadsPage, AFetchedPackageFileStartsThroughThePackageRoadAndItsRowGoes)
{
    Package package;
    package.webLocation = m_server.URL("");
    package.description = "Fetched kit";
    package.files = {{"a.wav"}};
    const std::string written = DownloadsTest::WritePackage(Home() + "/made/Fetched.qvfdownload", package);
    LoopbackServer::Reply reply = FileReply(0);
    // The server sends the real package text, because the row will have it read as a package.
    reply.body = ReadAll(written);
    m_server.SetReplyForPath("/Fetched.qvfdownload", reply);
    m_server.SetReplyForPath("/a.wav", Stalled(100));
    const std::string url = m_server.URL("/Fetched.qvfdownload");
    Manager().StartNewDownloads(SString(url.c_str()), SString(m_folder.c_str()), SString());
    auto file = Manager().GetDownloadsWithPID(SString(url.c_str()));
    ASSERT_TRUE(file);
    ASSERT_TRUE(TickUntil([&] { return file->AreAllDownloadsComplete(); }));
    DownloadPanel& row = Row(file.get());
    // This one tick both starts the package and marks the download that fetched its file.
    row.ATC_Tick();
    EXPECT_TRUE(file->IsMarkedForDeletion());
    // The fetched file must stay on disk, as the new download uses it as its source.
    EXPECT_FALSE(file->DeletesDataOnRemoval());
    const auto listed = DownloadsTest::ListedDownloads();
    // The finished fetch is still listed beside the package: marking it does not take it off the
    // list at once.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].source.StdString(), file->GetExecutablePath().StdString());
    EXPECT_EQ(Manager().GetDownloadsWithPID(listed[1].source)->GetDescription().StdString(), "Fetched kit");
    // The fetch is still listed and still complete, so a row that forgot what it had done would
    // start the package again here.
    row.ATC_Tick();
    EXPECT_EQ(DownloadsTest::ListedDownloads().size(), 2u) << "started once";
}

// The same hand-over as on a tick, but through the button. The row is never ticked, so the press
// alone must do it.
TEST_F(DownloadsPage, RunOnAFetchedPackageFileOpensItAsThePackage)
{
    Package package;
    package.webLocation = m_server.URL("");
    package.description = "Run kit";
    package.files = {{"b.wav"}};
    const std::string written = DownloadsTest::WritePackage(Home() + "/made/RunKit.qvfdownload", package);
    LoopbackServer::Reply reply = FileReply(0);
    reply.body = ReadAll(written);
    m_server.SetReplyForPath("/RunKit.qvfdownload", reply);
    m_server.SetReplyForPath("/b.wav", Stalled(100));
    const std::string url = m_server.URL("/RunKit.qvfdownload");
    Manager().StartNewDownloads(SString(url.c_str()), SString(m_folder.c_str()), SString());
    auto file = Manager().GetDownloadsWithPID(SString(url.c_str()));
    ASSERT_TRUE(file);
    // Handed out once, then no tick of the manager sees it finish.
    Manager().UpdateJobs();
    ASSERT_TRUE(DownloadsTest::WaitFor([&] { return file->AreAllDownloadsComplete(); }));
    // The file is complete, and so far nothing has opened it as a package.
    ASSERT_EQ(DownloadsTest::ListedDownloads().size(), 1u);
    Row(file.get()).HandlePauseButtonEvent();
    EXPECT_TRUE(file->IsMarkedForDeletion());
    const auto listed = DownloadsTest::ListedDownloads();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(Manager().GetDownloadsWithPID(listed[1].source)->GetDescription().StdString(), "Run kit");
    EXPECT_TRUE(m_started.empty()) << "the package file itself is never run";
}

// For a download with failed files the button offers a retry. The list of errors is written before
// the answer counts, so it is there even after a No.
TEST_F(DownloadsPage, RetryWritesThePrivateErrorListAndAsksFirst)
{
    m_server.SetReplyForPath("/bad.wav", Missing());
    Package package;
    package.folderName = "Kit";
    package.files = {{"bad.wav"}};
    auto kit = Start(WritePackage("Kit", package));
    ASSERT_TRUE(TickUntil([&] { return kit->IsStalled(); }));
    DownloadPanel& row = Row(kit.get());

    m_dialogs.QueueAnswer(FileDialog::kNo);
    row.HandlePauseButtonEvent();
    const std::string log = Paths::GetLogFileFolder().StdString() + "/" + kit->GetPackageName().StdString() +
                            "-Errors.log";
    EXPECT_EQ(ReadAll(log), kit->GetListOfFailedDownloads() + "\n");
    struct stat info{};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    // Only the owner may read or write the log, whatever the process's umask would have allowed.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto questions = m_dialogs.Calls(ScriptedDialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 1u);
    // Compares the start of the text and, further down, its end, leaving the list of causes
    // between them open.
    EXPECT_EQ(questions[0].text.rfind("Some of the files have failed to download properly. This could have many "
                                      "causes, but some of the most common are:\n\n * You are not connected",
                                      0),
              0u);
    EXPECT_NE(questions[0].text.find("alternatives\nWould you like to retry the downloads now?"), std::string::npos);
    EXPECT_EQ(kit->GetNumberOfAbortedDownloads(), 1u) << "No leaves the failed files";

    m_dialogs.QueueAnswer(FileDialog::kYes);
    row.HandlePauseButtonEvent();
    EXPECT_EQ(kit->GetNumberOfAbortedDownloads(), 0u);
    // Yes puts the failed file back in the queue. No manager tick follows, so it is still pending
    // and not yet running.
    EXPECT_EQ(kit->GetNumberOfPendingDownloads(), 1u);
}

// Three states, three ways to ask: a finished download goes without a question, a failed one takes
// one question, and one in progress takes a second about its data.
TEST_F(DownloadsPage, RemovalAsksByStateAndBothAnswersHold)
{
    m_server.SetReplyForPath("/slow.wav", Stalled(1000));
    m_server.SetReplyForPath("/bad.wav", Missing());
    m_server.SetReplyForPath("/ok.wav", FileReply(10));
    const auto make = [&](const std::string& name, const std::string& file) {
        Package package;
        package.folderName = name;
        package.files = {{file}};
        return Start(WritePackage(name, package));
    };
    auto complete = make("Complete", "ok.wav");
    auto failed = make("Failed", "bad.wav");
    ASSERT_TRUE(TickUntil([&] { return complete->AreAllDownloadsComplete() && failed->IsStalled(); }));

    Row(complete.get()).PromptAndRemoveDownload();
    EXPECT_TRUE(complete->IsMarkedForDeletion());
    EXPECT_TRUE(m_dialogs.Calls(ScriptedDialogs::Kind::Question).empty()) << "a finished download goes unasked";

    DownloadPanel& failedRow = Row(failed.get());
    m_dialogs.QueueAnswer(FileDialog::kNo);
    failedRow.PromptAndRemoveDownload();
    EXPECT_FALSE(failed->IsMarkedForDeletion());
    m_dialogs.QueueAnswer(FileDialog::kYes);
    failedRow.PromptAndRemoveDownload();
    EXPECT_TRUE(failed->IsMarkedForDeletion());
    // The question about deleting data belongs to downloads in progress, so a failed one keeps its
    // files without asking.
    EXPECT_FALSE(failed->DeletesDataOnRemoval());
    auto questions = m_dialogs.Calls(ScriptedDialogs::Kind::Question);
    // One question from each of the two presses; the Yes did not bring up another.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, "Some downloads had problems. Are you sure you wish to remove this download package?");
    // The recorded calls add up over the test, so they are cleared before the table below counts
    // its own.
    m_dialogs.ClearCalls();

    struct Case
    {
        std::vector<int> answers;
        bool marked, deletesData;
    };
    // A No to the first question ends the matter, so that case has a single answer. After a Yes
    // the second answer decides only about the data; the download is removed either way.
    const Case cases[] = {{{FileDialog::kNo}, false, false},
                          {{FileDialog::kYes, FileDialog::kNo}, true, false},
                          {{FileDialog::kYes, FileDialog::kYes}, true, true}};
    int n = 0;
    for (const Case& c : cases)
    {
        // The counter gives each package its own name, folder and identifier. It has already gone
        // up when the messages print it, so the first case is reported as 1.
        auto running = make("Running" + std::to_string(n++), "slow.wav");
        for (int answer : c.answers) m_dialogs.QueueAnswer(answer);
        Row(running.get()).PromptAndRemoveDownload();
        EXPECT_EQ(running->IsMarkedForDeletion(), c.marked) << n;
        EXPECT_EQ(running->DeletesDataOnRemoval(), c.deletesData) << n;
        questions = m_dialogs.Calls(ScriptedDialogs::Kind::Question);
        // As many questions as answers: none was skipped, and none was asked without an answer
        // waiting.
        ASSERT_EQ(questions.size(), c.answers.size()) << n;
        EXPECT_EQ(questions[0].text,
                  "This download is still in progress. Are you sure you wish to remove this download package?");
        if (questions.size() > 1)
        {
            EXPECT_EQ(questions[1].text, "Do you want to delete the data that has already been downloaded?");
        }
        m_dialogs.ClearCalls();
    }
}

TEST_F(DownloadsPage, TheDiskCheckMeasuresTheNearestFolderAndOffersANewLocation)
{
    std::vector<std::string> probed;
    const std::string roomy = Home() + "/Roomy";
    fs::create_directories(roomy);
    // The roomy folder reports 8 GB and any other 1 GB, against the 3 GB the package asks for. The
    // cast comes before the shift because 8 shifted by 30 does not fit in 32 bits.
    DownloadsPanel::GetFreeSpace() = [&](const std::string& folder) -> uint64_t {
        probed.push_back(folder);
        return folder == roomy ? (uint64_t(8) << 30) : (uint64_t(1) << 30);
    };
    VFoundation::VString folder;
    // With no package nothing is required, so no dialog of any kind may appear.
    EXPECT_TRUE(DownloadsPanel::CheckDiskSpaceForDownloads({}, folder)) << "nothing required";
    EXPECT_TRUE(m_dialogs.Calls().empty());

    // A location not made yet is measured on its nearest existing parent.
    const std::string later = m_folder + "/not/yet";
    // Neither of the last two folders exists, so the search for something to measure has to climb
    // two levels, to m_folder.
    Bracklin::Settings().WriteStringForKey("DownloadLocation", SString(later.c_str()));
    Package big;
    big.downloadSize = int64_t(3) << 30;
    const std::string package = WritePackage("Big", big);
    m_dialogs.QueueAnswer(FileDialog::kNo);
    EXPECT_FALSE(DownloadsPanel::CheckDiskSpaceForDownloads({SString(package.c_str())}, folder));
    ASSERT_FALSE(probed.empty());
    EXPECT_EQ(probed.back(), m_folder);
    auto questions = m_dialogs.Calls(ScriptedDialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 1u);
    // The message names the location from the preferences, not the parent that was measured. 3
    // shifted by 30 is 3221225472 bytes and reads as 3.0GB, so these sizes count in steps of 1024.
    EXPECT_EQ(questions[0].text, "You have selected to start 1 download ticket(s). These ticket(s) require\n\n3.0GB\n\n"
                                 "of disk space, but you only have\n\n1.0GB\n\nof space available in the download "
                                 "location specified\n\n" +
                                     later +
                                     "\n\nIf you wish to continue to download, you will need to specify a new download "
                                     "location on your system.\nDo you wish to change your download location?\n(Click "
                                     "'No' to cancel the process)");
    m_dialogs.ClearCalls();

    // Yes, a roomy folder, and Yes to keeping it.
    m_dialogs.QueueAnswer(FileDialog::kYes);
    // The order of the queue follows the dialogs: Yes to changing the location, the folder picked,
    // then Yes to making it the default.
    m_dialogs.QueuePath(roomy);
    m_dialogs.QueueAnswer(FileDialog::kYes);
    EXPECT_TRUE(DownloadsPanel::CheckDiskSpaceForDownloads({SString(package.c_str())}, folder));
    EXPECT_EQ(SString(folder).StdString(), roomy);
    // The second Yes has changed the preference itself, not only the folder handed back for this
    // download.
    EXPECT_EQ(Paths::GetDownloadsPath().StdString(), roomy);
    questions = m_dialogs.Calls(ScriptedDialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].text, "You have specified a path that is different from the one specified in your "
                                 "preferences. Do you wish to make this your new default location?");
    const auto chooser = m_dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory);
    ASSERT_EQ(chooser.size(), 1u);
    EXPECT_EQ(chooser[0].text, "Please select a new download location");

    // No to keeping it: the download goes there, the preference stays.
    Bracklin::Settings().WriteStringForKey("DownloadLocation", SString(later.c_str()));
    m_dialogs.QueueAnswer(FileDialog::kYes);
    m_dialogs.QueuePath(roomy);
    m_dialogs.QueueAnswer(FileDialog::kNo);
    EXPECT_TRUE(DownloadsPanel::CheckDiskSpaceForDownloads({SString(package.c_str())}, folder));
    EXPECT_EQ(SString(folder).StdString(), roomy);
    // Only the returned folder differs; later downloads would still go to the old location.
    EXPECT_EQ(Paths::GetDownloadsPath().StdString(), later);

    // A cancelled chooser cancels.
    m_dialogs.QueueAnswer(FileDialog::kYes);
    // An empty path is how the scripted chooser reports that it was cancelled. The Yes before it
    // does not make the check succeed.
    m_dialogs.QueuePath("");
    EXPECT_FALSE(DownloadsPanel::CheckDiskSpaceForDownloads({SString(package.c_str())}, folder));
}

// Starting from the chooser, the files pass the disk check and then begin in the order they were
// picked, beneath the download location.
TEST_F(DownloadsPage, ChosenPackageFilesStartInTheDownloadLocationAfterTheDiskCheck)
{
    m_server.AddReply(Stalled(100));
    Package package;
    package.files = {{"a.wav"}};
    const std::string first = WritePackage("First", package);
    package.folderName = "Second";
    const std::string second = WritePackage("Second", package);
    ShowPage();
    m_dialogs.QueuePaths({first, second});
    m_page->OpenDownloadFile();
    const auto panels = m_dialogs.Calls(ScriptedDialogs::Kind::OpenFiles);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].title, "Please choose the download file");
    EXPECT_EQ(panels[0].allowedTypes, std::vector<std::string>{"qvfdownload"});
    const auto listed = DownloadsTest::ListedDownloads();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].source.StdString(), first);
    EXPECT_EQ(listed[1].source.StdString(), second);
    EXPECT_EQ(listed[0].folder.StdString(), m_folder + "/Kit");

    // Too little room and No: nothing more starts.
    DownloadsPanel::GetFreeSpace() = [](const std::string&) -> uint64_t { return 0; };
    Package big;
    big.folderName = "Big";
    big.downloadSize = 1;
    m_dialogs.QueueAnswer(FileDialog::kNo);
    // Goes in behind the file chooser, so the only dialog is the question about disk space.
    m_page->OpenDownloadFiles({SString(WritePackage("Big", big).c_str())});
    EXPECT_EQ(DownloadsTest::ListedDownloads().size(), 2u);
}

// Adds finished downloads to the page fixture, for tests of what the run button does with them. It
// starts or opens something only when the package's files can be checked against their SHA-256;
// otherwise it shows the folder and an alert.
class RunButton : public DownloadsPage
{
protected:
    static constexpr size_t kFileSize = 4000;

    VObjectRef<DownloadAggregate> Downloaded(const std::string& name, const std::string& exe, bool withChecks = true)
    {
        m_server.AddReply(FileReply(kFileSize));
        Package package;
        package.folderName = name;
        package.exePath = exe;
        package.files = {{"Samples/kick.wav"}};
        // The installer is listed among the package's files, so it is fetched and gets a size and
        // hash like the sample beside it.
        if (!exe.empty()) package.files.push_back({exe});
        auto kit = Start(WritePackage(name, package, withChecks ? kFileSize : 0));
        // An EXPECT, since a fatal assertion cannot be used in a function that returns a value. On
        // a timeout the unfinished download is still returned.
        EXPECT_TRUE(TickUntil([&] { return kit->AreAllDownloadsComplete(); }));
        return kit;
    }
    // A refusal has four signs: nothing started, nothing opened, the download's folder revealed
    // once, and one alert with the fixed text. Use it once per test, as the counts include
    // whatever was recorded before.
    void ExpectRefused(DownloadAggregate& kit)
    {
        Row(&kit).HandlePauseButtonEvent();
        EXPECT_TRUE(m_started.empty());
        EXPECT_TRUE(m_opened.empty());
        ASSERT_EQ(m_revealed.size(), 1u);
        EXPECT_EQ(m_revealed[0], kit.GetDestinationFolder().StdString());
        const auto alerts = m_dialogs.Calls(ScriptedDialogs::Kind::Alert);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].text, DownloadPanel::kUnverifiedText);
    }
};

// The file's mode is set to 0600 first, so it cannot be executed as it lies there. The press must
// raise it to 0755, hand over just the path and show no dialog.
TEST_F(RunButton, AVerifiedPackageStartsItsInstallerWithNoArguments)
{
    auto kit = Downloaded("Kit", "Dorvane.app/Contents/x86_64-linux/Dorvane");
    const std::string exe = kit->GetExecutablePath().StdString();
    ::chmod(exe.c_str(), 0600);
    Row(kit.get()).HandlePauseButtonEvent();
    ASSERT_EQ(m_started, std::vector<std::string>{exe});
    struct stat info{};
    ASSERT_EQ(::stat(exe.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_TRUE(m_revealed.empty());
    EXPECT_TRUE(m_dialogs.Calls().empty());
}

TEST_F(RunButton, AFileChangedAfterTheDownloadStartsNothing)
{
    auto kit = Downloaded("Kit", "Install Kit");
    // The last of the 4000 bytes, a v by the pattern, becomes a Z. The size stays the same, so
    // only the hash can tell, and the changed file is a sample and not the installer: one altered
    // file anywhere stops the start.
    WriteAll(kit->GetDestinationFolder().StdString() + "/Samples/kick.wav", Generated(kFileSize - 1) + "Z");
    ExpectRefused(*kit);
}

TEST_F(RunButton, AnInstallerReplacedByALinkStartsNothing)
{
    auto kit = Downloaded("Kit", "Install Kit");
    const std::string exe = kit->GetExecutablePath().StdString();
    const std::string outside = Home() + "/elsewhere";
    fs::copy_file(exe, outside);
    fs::remove(exe);
    // The link leads to a copy with the same bytes, so a hash taken through it would match. It has
    // to be refused for being a link.
    fs::create_symlink(outside, exe);
    ExpectRefused(*kit);
}

TEST_F(RunButton, APackageWithoutSHA256StartsNothing)
{
    // Without checks the package lists no hashes, and a complete download alone is not enough to
    // start its installer.
    auto kit = Downloaded("Kit", "Install Kit", false);
    ExpectRefused(*kit);
}

// A bare address comes with no list of sizes or hashes, so there is nothing to compare the fetched
// file with.
TEST_F(RunButton, APlainURLDownloadStartsNothing)
{
    m_server.AddReply(FileReply(kFileSize));
    const std::string url = m_server.URL("/Installer");
    Manager().StartNewDownloads(SString(url.c_str()), SString(m_folder.c_str()), SString());
    auto file = Manager().GetDownloadsWithPID(SString(url.c_str()));
    ASSERT_TRUE(TickUntil([&] { return file->AreAllDownloadsComplete(); }));
    ExpectRefused(*file);
}

// An archive passes the same check but goes to the open hook, never to the one that starts
// programs.
TEST_F(RunButton, AVerifiedZipOpensWithTheDesktopOpener)
{
    auto kit = Downloaded("Kit", "Kit.zip");
    Row(kit.get()).HandlePauseButtonEvent();
    EXPECT_EQ(m_opened, std::vector<std::string>{kit->GetExecutablePath().StdString()});
    EXPECT_TRUE(m_started.empty());
}

// A package that names no installer has nothing to run, so the button shows its folder instead.
TEST_F(RunButton, AnEmptyExecutablePathRevealsTheFolder)
{
    auto kit = Downloaded("Kit", "");
    Row(kit.get()).HandlePauseButtonEvent();
    EXPECT_EQ(m_revealed, std::vector<std::string>{kit->GetDestinationFolder().StdString()});
    EXPECT_TRUE(m_started.empty());
}

// Puts a failed, a running and a paused download on one page and compares it with a stored
// picture. The sizes, names and clock are fixed so that the picture comes out the same each time.
TEST_F(DownloadsPage, GoldenPage)
{
    m_server.SetReplyForPath("/slow.wav", Stalled(2000000));
    m_server.SetReplyForPath("/bad.wav", Missing());
    const auto make = [&](const std::string& name, const std::string& description, const std::string& file) {
        Package package;
        package.folderName = name;
        package.description = description;
        package.downloadSize = 2000000;
        package.files = {{file}};
        return Start(WritePackage(name, package));
    };
    // The failed one first: a stalled transfer holds its server.
    auto failed = make("Vintage", "Vintage Kit", "bad.wav");
    ASSERT_TRUE(TickUntil([&] { return failed->IsStalled(); }));
    auto downloading = make("Acoustic", "Acoustic Kit", "slow.wav");
    ASSERT_TRUE(TickUntil([&] { return !downloading->GetRunningDownloadsStatus(true).empty(); }));
    auto paused = make("Electro", "Electro Kit", "slow.wav");
    // Paused before the manager is updated again, so the transfer has not been handed out.
    paused->ChangePauseState();
    ShowPage();
    m_now += DownloadPanel::kPackageSampleSeconds;
    // Builds the rows at once, without waiting for a tick of the page to notice the new downloads.
    m_page->AddDownloadPanels();
    for (unsigned i = 0; i < 3; ++i)
        if (DownloadPanel* row = PageRow(i)) row->ATC_Tick();
    Ticks(1);
    auto picture = Picture(*m_page);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "downloads-page.png"));
}

// Has no fixture, so it must start and shut down the control library itself. It compares the skins
// with the names and classes the code connects to, which would otherwise show only when a control
// is missing at run time.
TEST(DownloadSkins, EveryConnectedControlExistsWithItsClass)
{
    VCtrl::InitializeLibrary();
    const SkinLint::Entry entries[] = {
        {"Tools/Bracklin/Resources/DownloadsPanel.skin", {{"TableView", "CtrlTableView"}}},
        {"Tools/Bracklin/Resources/DownloadPanel.skin",
         {{"ProgressBar", "CtrlProgressBar"},
          {"StatsLabel", "CtrlLabel"},
          {"ProductName", "CtrlLabel"},
          {"Run", "CtrlButton"},
          {"Clear", "CtrlButton"},
          {"Reveal", "CtrlButton"},
          {"ButtonPanel", "CtrlPanel"}}},
    };
    // Reports problems without stopping, so one run lists the faults of both skins and still
    // reaches the shutdown below.
    for (const SkinLint::Entry& entry : entries)
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    VCtrl::UninitializeLibrary();
}

} // namespace
