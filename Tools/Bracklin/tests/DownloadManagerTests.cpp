// The download manager and its downloads against a server of the test's own
// on 127.0.0.1: the servers the manager starts run the jobs, and the test
// calls UpdateJobs as the downloads panel's timer would.

#include "BracklinFixture.h"
#include "DownloadFileAggregate.h"
#include "DownloadManager.h"
#include "DownloadNames.h"
#include "DownloadPanel.h"
#include "FileDownloader.h"
#include "DownloadsFixture.h"
#include "GUIHelper.h"
#include "HistoryDialog.h"
#include "Language.h"
#include "LoopbackServer.h"
#include "Paths.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using BracklinTest::Home;
using BracklinTest::ReadAll;
using BracklinTest::WriteAll;
using DownloadsTest::Package;
using DownloadsTest::TickUntil;
using DownloadsTest::WaitFor;
using TestTools::LoopbackServer;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

// All file replies carry this one date. The restart tests swap a slow reply for a quick one under
// the same path, and the file has to look unchanged for its part file to be continued.
constexpr const char kLastModified[] = "Wed, 01 Jan 2025 10:00:00 GMT";

// A plain file of the given size. The server makes up the bytes, which Generated repeats for the
// comparison, and answers Range requests, without which no transfer could continue from a part
// file.
LoopbackServer::Reply FileReply(size_t size)
{
    LoopbackServer::Reply reply;
    reply.bodySize = size;
    reply.honourRange = true;
    reply.lastModified = kLastModified;
    return reply;
}

// The same file sent in pieces with a pause between them, so a test can act in mid-transfer.
// 200,000 bytes in pieces of 1,000 with 100 ms pauses take about 20 seconds.
LoopbackServer::Reply Trickle(size_t size, size_t chunk, int pauseMs)
{
    LoopbackServer::Reply reply = FileReply(size);
    reply.trickleChunk = chunk;
    reply.tricklePauseMs = pauseMs;
    return reply;
}

// The bytes the server makes up for a body of this size.
std::string Generated(size_t size)
{
    std::string body(size, 'a');
    // The alphabet repeats every 26 bytes, so a transfer resumed at a wrong offset gives other
    // bytes unless it is off by a multiple of 26.
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
    return body;
}

// A newline at the end adds no empty line: "x\n" gives one line, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> PartFiles(const std::string& folder)
{
    std::vector<std::string> parts;
    // The directory iterator would throw on a folder that is not there, and tests ask before the
    // first job has created it.
    if (!fs::exists(folder)) return parts;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().string().find(".partdownload.") != std::string::npos) parts.push_back(entry.path());
    return parts;
}

// Each test gets an application with its own manager, a download folder under the test's home and
// a loopback server. Nothing calls UpdateJobs by itself here: jobs are handed out when a test
// ticks, by hand or through TickUntil.
class Downloads : public BracklinTest::BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        m_folder = Home() + "/Downloads/Vendrasil";
        fs::create_directories(m_folder);
        // Stored before Start, so the application finds its download folder from the beginning.
        Bracklin::Settings().WriteStringForKey("DownloadLocation", SString(m_folder.c_str()));
        Start();
    }
    void TearDown() override
    {
        Stop();
        BundleTest::TearDown();
    }
    // The application as the next start makes it.
    void Start()
    {
        Bracklin::Initialize();
        m_language = Language::NewTyped();
        m_language->InitializeLanguage();
        // A plain pointer that owns nothing; m_language keeps the object alive for as long as it
        // is set.
        GUIHelper::ms_language = m_language.get();
    }
    void Stop()
    {
        // The application goes first, while the language still exists. Then the plain pointer is
        // cleared before the reference behind it is dropped.
        Bracklin::Uninitialize();
        GUIHelper::ms_language = nullptr;
        m_language = nullptr;
    }
    DownloadManager& Manager() { return DownloadsTest::Manager(); }

    // A package file under the test's home whose files lie on m_server.
    std::string WritePackage(const std::string& name, Package package)
    {
        // A package that still has the default location is pointed at m_server. A test that set
        // its own, such as the address of a Stall, keeps it.
        if (package.webLocation == Package().webLocation) package.webLocation = m_server.URL("");
        return DownloadsTest::WritePackage(Home() + "/packages/" + name + ".qvfdownload", package);
    }
    // A package is known to the manager by the path of its file, so the same string starts it and
    // finds it. The result is null if the manager took nothing under that path.
    VObjectRef<DownloadAggregate> StartPackage(const std::string& path)
    {
        Manager().StartNewDownloads(SString(path.c_str()), SString(m_folder.c_str()), SString());
        return Manager().GetDownloadsWithPID(SString(path.c_str()));
    }
    // Without a method this counts size queries and transfers alike, so a file fetched normally
    // counts more than once. Tests that mean transfers pass "GET".
    size_t CountRequests(const std::string& path, const std::string& method = "") const
    {
        size_t n = 0;
        for (const auto& request : m_server.Requests())
            if (request.path == path && (method.empty() || request.method == method)) ++n;
        return n;
    }
    // The place of a saved copy, from which LoadJobs picks up unfinished downloads at the next
    // start.
    std::string RunningFile(const std::string& name) const
    {
        return Paths::GetRunningDownloadsPath().StdString() + "/" + name;
    }
    std::string LogText()
    {
        // Lines still in the log's buffer would be missing from the file that is read next.
        Bracklin::GetBracklin()->GetLogFile()->FlushLogFile();
        return BundleTest::LogText();
    }

    DownloadsTest::OwnFolders m_ownFolders; // first: made before and gone after the rest
    // Not touched by Stop and Start, so the list of requests runs on over a restart and tests can
    // compare counts from before and after.
    LoopbackServer m_server;
    std::string m_folder;
    VObjectRef<Language> m_language;
};

TEST_F(Downloads, APackageOfSeveralFilesCompletesWritesOneHistoryLineAndHandsOutNoMoreJobs)
{
    // Answers any path without a reply of its own, here a.wav and d.wav.
    m_server.AddReply(FileReply(3000));
    // The reply is keyed by the path as it is requested: the folder and file name are one escaped
    // piece, with the slash as %2F.
    m_server.SetReplyForPath("/Sub%20Dir%2Fb%20c.wav", FileReply(5000));
    Package package;
    package.description = "Kit, \"Deluxe\"";
    package.downloadSize = 11000;
    package.files = {{"a.wav"}, {"Sub Dir/b c.wav"}, {"d.wav"}};
    auto kit = StartPackage(WritePackage("Kit", package));
    ASSERT_TRUE(kit);
    EXPECT_TRUE(kit->IsScanningCRCs()) << "checking until the first job starts";
    EXPECT_TRUE(fs::exists(RunningFile("Kit.qvfdownload")));

    ASSERT_TRUE(TickUntil(Manager(), [&] { return kit->AreAllDownloadsComplete(); }));
    const std::string packageFolder = m_folder + "/Kit";
    EXPECT_EQ(ReadAll(packageFolder + "/a.wav"), Generated(3000));
    EXPECT_EQ(ReadAll(packageFolder + "/Sub Dir/b c.wav"), Generated(5000));
    EXPECT_EQ(ReadAll(packageFolder + "/d.wav"), Generated(3000));
    // 3000 + 5000 + 3000, the same as the size the package states.
    EXPECT_EQ(kit->GetAmountDownloadedInBytes(), 11000);
    EXPECT_EQ(kit->GetTotalSizeInBytesOfPIDGroup(), 11000);
    EXPECT_FALSE(kit->IsScanningCRCs());

    const std::vector<std::string> history = Lines(ReadAll(Paths::GetHistoryFilePath().StdString()));
    ASSERT_EQ(history.size(), 1u);
    HistoryDialog::Entry entry;
    // The name holds a comma and quotes, so the line has to be parsed with the dialog's own
    // reader; splitting at commas would cut the name in two.
    ASSERT_TRUE(HistoryDialog::ParseLine(history[0], entry));
    EXPECT_EQ(entry.name, "Kit, \"Deluxe\"");
    EXPECT_EQ(entry.folder, packageFolder);
    EXPECT_EQ(entry.file, packageFolder + "/Install Kit");

    const size_t requests = m_server.CountRequests();
    // A finished package must stay quiet. The pause after the ticks gives a wrongly started job
    // time to reach the server before the count is compared.
    for (int i = 0; i < 20; ++i) Manager().UpdateJobs();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_server.CountRequests(), requests);
    EXPECT_EQ(Lines(ReadAll(Paths::GetHistoryFilePath().StdString())).size(), 1u);

    double progress = 0;
    int64_t done = 0, total = 0;
    bool checking = true;
    Manager().GetProgressForPids({kit->GetSource()}, progress, done, total, checking);
    EXPECT_DOUBLE_EQ(progress, 1.0);
    EXPECT_EQ(done, 11000);
    EXPECT_FALSE(checking);
}

// With no files there is nothing to wait for, so the package is complete before the first tick. It
// leaves no trace: no request, no history line, no saved copy.
TEST_F(Downloads, APackageWithoutFilesIsCompleteAtOnceAndNeverWritesHistory)
{
    auto empty = StartPackage(WritePackage("Empty", Package()));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->AreAllDownloadsComplete());
    for (int i = 0; i < 5; ++i) Manager().UpdateJobs();
    EXPECT_EQ(m_server.CountRequests(), 0u);
    EXPECT_FALSE(fs::exists(Paths::GetHistoryFilePath().StdString()));
    EXPECT_FALSE(fs::exists(RunningFile("Empty.qvfdownload"))) << "complete downloads are not saved";
}

// With one server the files are tried strictly one after another, which makes the order of
// failures and the use of the single place predictable.
class OneServer : public Downloads
{
protected:
    void SetUp() override
    {
        // Written before the base sets up, because the manager reads the number of servers when it
        // is constructed.
        Bracklin::Settings().WriteIntegerForKey(DownloadManager::kConcurrentDownloadsKey, 1);
        Downloads::SetUp();
    }
};

TEST_F(OneServer, AFileWhoseSizeQueryFailsIsTriedFourTimesAndAgainOnlyAfterARestart)
{
    m_server.AddReply(FileReply(100));
    LoopbackServer::Reply missing;
    missing.status = 404;
    m_server.SetReplyForPath("/bad1.wav", missing);
    m_server.SetReplyForPath("/bad2.wav", missing);
    Package package;
    package.files = {{"bad1.wav"}, {"good.wav"}, {"bad2.wav"}};
    auto kit = StartPackage(WritePackage("Kit", package));
    // Stalled is the end state here: one file complete, two failed, nothing left to hand out.
    // Waiting for completion would never end.
    ASSERT_TRUE(TickUntil(Manager(), [&] { return kit->IsStalled(); }));
    // The size query fails, so no GET follows, and the count of requests is the count of attempts.
    EXPECT_EQ(CountRequests("/bad1.wav"), 4u);
    EXPECT_EQ(CountRequests("/bad2.wav"), 4u);
    EXPECT_EQ(kit->GetNumberOfCompletedDownloads(), 1u);
    EXPECT_EQ(kit->GetNumberOfAbortedDownloads(), 2u);
    EXPECT_FALSE(kit->AreAllDownloadsComplete());

    // The report lists the files in the order they failed.
    const std::vector<std::string> failed = Lines(kit->GetListOfFailedDownloads());
    ASSERT_EQ(failed.size(), 2u);
    // A line of the report is the address, " -> " and the reason. The address alone is compared
    // with a request further down.
    const std::string firstFailed = failed[0].substr(0, failed[0].find(" -> "));
    const std::string lastFailed = failed[1].substr(0, failed[1].find(" -> "));
    EXPECT_NE(failed[0].find(" -> "), std::string::npos);
    EXPECT_NE(firstFailed, lastFailed);

    for (int i = 0; i < 20; ++i) Manager().UpdateJobs();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(CountRequests("/bad1.wav") + CountRequests("/bad2.wav"), 8u) << "no fifth attempt before a restart";

    // Paused on purpose, so the check after the restart shows that restarting lifts the pause.
    kit->ChangePauseState();
    kit->RestartFailedDownloads();
    EXPECT_FALSE(kit->IsPaused()) << "a restart always ends unpaused";
    EXPECT_EQ(kit->GetNumberOfPendingDownloads(), 2u);
    // Also the index of the first request made after the restart, used below to see which file
    // came first.
    const size_t before = m_server.CountRequests();
    ASSERT_TRUE(TickUntil(Manager(), [&] { return m_server.CountRequests() > before; }));
    // The last to fail is tried first.
    EXPECT_EQ(m_server.URL(m_server.Requests()[before].target), lastFailed);
    ASSERT_TRUE(TickUntil(Manager(), [&] { return kit->IsStalled(); }));
    // Eight requests from before and four new attempts for each of the two files: 8 + 8 = 16.
    EXPECT_EQ(CountRequests("/bad1.wav") + CountRequests("/bad2.wav"), 16u);
}

TEST_F(Downloads, APausedPackageGetsNoJobFreesItsServersAndResumesWhereItStopped)
{
    const size_t size = 4u << 20;
    m_server.AddReply(FileReply(10));
    // 64 pieces with 20 ms pauses, more than a second in all, so the pause falls in the middle of
    // the transfer.
    m_server.SetReplyForPath("/big.wav", Trickle(size, 64 * 1024, 20));
    Package package;
    package.files = {{"big.wav"}, {"small.wav"}};
    auto kit = StartPackage(WritePackage("Kit", package));
    // One tick and no more: it starts big.wav alone. With another tick small.wav could start as
    // well, and the check that it was never requested would fail.
    Manager().UpdateJobs();
    ASSERT_TRUE(WaitFor([&] { return !kit->GetRunningDownloadsStatus(true).empty(); }));
    ASSERT_TRUE(WaitFor([&] { return !PartFiles(m_folder + "/Kit").empty(); }));
    kit->ChangePauseState();
    ASSERT_TRUE(kit->IsPaused());
    // With false the list is empty as soon as the package is paused. With true it can still hold
    // the job that is winding down, so that one is waited for below.
    EXPECT_TRUE(kit->GetRunningDownloadsStatus(false).empty());
    ASSERT_TRUE(WaitFor([&] { return kit->GetRunningDownloadsStatus(true).empty(); }, 2.0));
    // Half a second of ticks, time enough for a job handed out by mistake to show itself.
    for (int i = 0; i < 50; ++i)
    {
        Manager().UpdateJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(CountRequests("/small.wav"), 0u) << "a paused package gets no job";
    EXPECT_EQ(kit->GetNumberOfCompletedDownloads(), 0u);
    // The interrupted file is pending again beside the one that never started; it counts neither
    // as completed nor as failed.
    EXPECT_EQ(kit->GetNumberOfPendingDownloads(), 2u);
    for (size_t i = 0; i < Manager().GetServerCount(); ++i) EXPECT_EQ(Manager().GetServer(i).CountJobs(), 0u);

    kit->ChangePauseState();
    EXPECT_FALSE(kit->IsPaused());
    ASSERT_TRUE(TickUntil(Manager(), [&] { return kit->AreAllDownloadsComplete(); }, 60.0));
    EXPECT_EQ(ReadAll(m_folder + "/Kit/big.wav"), Generated(size));
    // The first transfer asked for the whole file and carried no Range. Exactly one GET with a
    // Range means the transfer was continued, and continued once.
    size_t ranged = 0;
    for (const auto& request : m_server.Requests())
        if (request.path == "/big.wav" && request.method == "GET" && !request.Header("Range").empty()) ++ranged;
    EXPECT_EQ(ranged, 1u) << "the resumed transfer continues its part file";
}

TEST_F(Downloads, MarkForDeletionRemovesTheDownloadWithOrWithoutItsData)
{
    // Both rounds run in one application under different names, so the files kept by the first
    // cannot be mistaken for those of the second.
    for (const bool deleteData : {false, true})
    {
        SCOPED_TRACE(deleteData ? "with data" : "without data");
        const std::string name = deleteData ? "WithData" : "Kept";
        m_server.AddReply(FileReply(10));
        m_server.SetReplyForPath("/" + name + "-slow.wav", Trickle(200000, 1000, 100));
        Package package;
        package.folderName = name;
        package.files = {{name + "-done.wav"}, {name + "-slow.wav"}};
        const std::string folder = m_folder + "/" + name;
        WriteAll(folder + "/" + name + "-done.wav", "on disk"); // completes without a transfer
        auto kit = StartPackage(WritePackage(name, package));
        // Waits for one finished file and one in mid-transfer, so the removal meets both kinds of
        // data.
        ASSERT_TRUE(TickUntil(Manager(), [&] {
            return kit->GetNumberOfCompletedDownloads() == 1 && !PartFiles(folder).empty();
        }));
        ASSERT_TRUE(fs::exists(RunningFile(name + ".qvfdownload")));

        kit->MarkForDeletion(deleteData);
        EXPECT_TRUE(kit->GetRunningDownloadsStatus(true).empty());
        // Marking stops the jobs at once, but the manager drops the package in a later tick. The
        // test's own reference keeps the object readable after that.
        ASSERT_TRUE(TickUntil(Manager(), [&] { return !Manager().GetDownloadsWithPID(kit->GetSource()); }));
        EXPECT_EQ(kit->GetNumberOfAbortedDownloads(), 0u) << "its jobs are dropped with it";
        // Without its data the package leaves the finished file, the part file and the saved copy
        // behind; with its data all three go.
        EXPECT_EQ(fs::exists(folder + "/" + name + "-done.wav"), !deleteData);
        EXPECT_EQ(PartFiles(folder).empty(), deleteData);
        EXPECT_EQ(fs::exists(RunningFile(name + ".qvfdownload")), !deleteData);
        EXPECT_NE(LogText().find("Job is marked for deletion, all jobs complete"), std::string::npos);
    }
}

// A file that sends its first 1,000 bytes and then nothing, on a server of
// its own (a stalled answer holds the loopback server's one thread).
class Stall
{
public:
    Stall()
    {
        LoopbackServer::Reply reply = FileReply(100000);
        // The part file therefore ends at byte 1000, which is where the resumed request has to
        // start.
        reply.stallAfterBytes = 1000;
        m_server.SetReplyForPath("/stuck.wav", reply);
    }
    std::string URL() const { return m_server.URL(""); }
    // The size query is answered normally and is left out: the number of GETs is the number of
    // transfers begun.
    size_t GETs() const
    {
        size_t n = 0;
        for (const auto& request : m_server.Requests())
            if (request.method == "GET") ++n;
        return n;
    }
    std::vector<LoopbackServer::Request> Requests() const { return m_server.Requests(); }

private:
    LoopbackServer m_server;
};

TEST_F(Downloads, AStalledFileHoldsBackNeitherASecondPackageNorItsOwnFiles)
{
    Stall stall;
    Package stuck;
    stuck.webLocation = stall.URL();
    stuck.folderName = "Stuck";
    stuck.files = {{"stuck.wav"}};
    auto first = StartPackage(WritePackage("Stuck", stuck));
    // All three together mean a transfer that has begun and hangs: the GET has arrived, the
    // package's folder exists and the job still counts as running.
    ASSERT_TRUE(TickUntil(Manager(), [&] {
        return stall.GETs() == 1 && fs::exists(m_folder + "/Stuck") && !first->GetRunningDownloadsStatus(true).empty();
    }));

    // Chosen while the first stalls: it starts within a second.
    m_server.SetReplyForPath("/update.wav", FileReply(20000));
    Package update;
    update.folderName = "Update";
    update.files = {{"update.wav"}};
    const auto chosen = std::chrono::steady_clock::now();
    auto second = StartPackage(WritePackage("Update", update));
    // The limit of one second is part of the check: a second package queued behind the stalled one
    // would run into it.
    ASSERT_TRUE(TickUntil(Manager(), [&] { return CountRequests("/update.wav", "GET") > 0; }, 1.0))
        << "the second package waits behind the stalled one";
    EXPECT_LT(std::chrono::steady_clock::now() - chosen, std::chrono::seconds(1));
    ASSERT_TRUE(TickUntil(Manager(), [&] { return second->AreAllDownloadsComplete(); }));
    EXPECT_EQ(ReadAll(m_folder + "/Update/update.wav"), Generated(20000));
    EXPECT_FALSE(first->AreAllDownloadsComplete());
    // Still one transfer: the stalled file was neither given up nor started again while the second
    // package ran.
    EXPECT_EQ(stall.GETs(), 1u);
}

TEST_F(OneServer, APausedStallGivesItsPlaceBackAndResumesFromItsPartFile)
{
    Stall stall;
    Package stuck;
    stuck.webLocation = stall.URL();
    stuck.folderName = "Stuck";
    stuck.files = {{"stuck.wav"}};
    auto first = StartPackage(WritePackage("Stuck", stuck));
    // The part file has to exist before the pause, or there would be nothing to resume from later.
    ASSERT_TRUE(TickUntil(Manager(), [&] { return !PartFiles(m_folder + "/Stuck").empty(); }));
    m_server.SetReplyForPath("/update.wav", FileReply(20000));
    Package update;
    update.folderName = "Update";
    update.files = {{"update.wav"}};
    auto second = StartPackage(WritePackage("Update", update));
    // About 100 ms of ticks with the one server taken. That the second package gets nothing here
    // proves that the pause below is what frees the place.
    for (int i = 0; i < 50; ++i)
    {
        Manager().UpdateJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(CountRequests("/update.wav"), 0u) << "the one server is the stall's";

    first->ChangePauseState();
    const auto paused = std::chrono::steady_clock::now();
    ASSERT_TRUE(TickUntil(Manager(), [&] { return CountRequests("/update.wav", "GET") > 0; }, 1.0))
        << "the paused stall kept its place";
    EXPECT_LT(std::chrono::steady_clock::now() - paused, std::chrono::seconds(1));
    EXPECT_TRUE(first->GetRunningDownloadsStatus(true).empty());
    // The stopped file goes back among the pending ones, ready for the resume.
    EXPECT_EQ(first->GetNumberOfPendingDownloads(), 1u);
    ASSERT_TRUE(TickUntil(Manager(), [&] { return second->AreAllDownloadsComplete(); }));
    for (int i = 0; i < 50; ++i) Manager().UpdateJobs();
    EXPECT_EQ(stall.GETs(), 1u) << "a paused package gets no job";
    EXPECT_EQ(first->GetNumberOfAbortedDownloads(), 0u) << "a pause is no failed attempt";

    first->ChangePauseState();
    // The second GET is the resume. It stalls like the first, so the test ends with its request
    // and does not wait for the file.
    ASSERT_TRUE(TickUntil(Manager(), [&] { return stall.GETs() == 2; }));
    const auto requests = stall.Requests();
    ASSERT_FALSE(requests.back().Header("Range").empty());
    // The 1,000 bytes received are bytes 0 to 999, so the next one wanted is 1000.
    EXPECT_EQ(requests.back().Header("Range")[0], "bytes=1000-") << "resumed from its part file";
    EXPECT_EQ(first->GetNumberOfAbortedDownloads(), 0u);
}

TEST_F(Downloads, AURLDownloadWithAndWithoutAFileName)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* fileName;
        const char* expectedFile;
        const char* savedCopy;
        const char* record; // after "URL\nfolder\n"
    };
    // In these cases the saved copy takes its name from the address with the last extension
    // replaced, not from the given file name: kit.zip becomes kit.partdl and loops.tar.gz becomes
    // loops.tar.partdl.
    const Case cases[] = {
        {"named", "/files/kit.zip?token=1", "Kit Deluxe.zip", "Kit Deluxe.zip", "kit.partdl", "Kit Deluxe.zip"},
        {"unnamed", "/files/loops.tar.gz", "", "loops.tar.gz", "loops.tar.partdl", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Replies are keyed without the query, so "?token=1" is cut off here while the address
        // given to the manager keeps it.
        m_server.SetReplyForPath(std::string(c.path).substr(0, std::string(c.path).find('?')), FileReply(7000));
        const std::string url = m_server.URL(c.path);
        Manager().StartNewDownloads(SString(url.c_str()), SString(m_folder.c_str()), SString(c.fileName));
        auto download = Manager().GetDownloadsWithPID(SString(url.c_str()));
        ASSERT_TRUE(download);
        // A bare address states no size. It reads -1 until the server has been asked, and 7000 at
        // the end.
        EXPECT_EQ(download->GetTotalSizeInBytesOfPIDGroup(), -1) << "no size known yet";
        EXPECT_FALSE(download->IsScanningCRCs());
        EXPECT_EQ(download->GetJobCount(), 1u);
        EXPECT_EQ(download->GetDescription().StdString(), std::string("Downloading ") + c.expectedFile);
        // The saved copy is three lines: address, folder and file name. The last is empty when
        // none was given, so a name taken from the address is not written down as if it had been
        // chosen.
        EXPECT_EQ(ReadAll(RunningFile(c.savedCopy)), url + "\n" + m_folder + "\n" + c.record);

        ASSERT_TRUE(TickUntil(Manager(), [&] { return download->AreAllDownloadsComplete(); }));
        const std::string file = m_folder + "/" + c.expectedFile;
        EXPECT_EQ(ReadAll(file), Generated(7000));
        EXPECT_EQ(download->GetExecutablePath().StdString(), file);
        EXPECT_EQ(download->GetTotalSizeInBytesOfPIDGroup(), 7000);
        EXPECT_EQ(download->GetAmountDownloadedInBytes(), 7000);
        const std::vector<std::string> history = Lines(ReadAll(Paths::GetHistoryFilePath().StdString()));
        ASSERT_FALSE(history.empty());
        // The history grows over both cases, so the last line is the one compared. Nothing in it
        // holds a comma, so no field is quoted.
        EXPECT_EQ(history.back(), std::string("Downloading ") + c.expectedFile + "," + m_folder + "," + file);
    }
}

TEST_F(Downloads, AURLDownloadOfAPackageFileIsOpenedAsThatPackageAndItsFilesAreFetchedAndVerified)
{
    // Served with their sizes and SHA-256, as the run button wants them.
    const std::string sample = Home() + "/sample.bin";
    WriteAll(sample, Generated(900));
    // The hash is taken from a local file with the bytes the server will make up for 900, so it
    // fits both r1.wav and r2.wav.
    const std::string sha = VInternet::FileDownloader::SHA256OfFile(SString(sample.c_str()));
    Package remote;
    remote.webLocation = m_server.URL("/content");
    remote.folderName = "Remote";
    remote.exePath = "r2.wav";
    remote.files = {{"r1.wav", "", "900", sha}, {"r2.wav", "", "900", sha}};
    // The package is written to disk just to get its text, which the server then hands out as the
    // body of the ticket.
    const std::string text = ReadAll(DownloadsTest::WritePackage(Home() + "/served/Remote.qvfdownload", remote));
    LoopbackServer::Reply packageReply;
    packageReply.body = text;
    m_server.SetReplyForPath("/tickets/Remote.qvfdownload", packageReply);
    m_server.AddReply(FileReply(900));

    // Nothing but the manager's ticks: no row, no stopwatch.
    const std::string url = m_server.URL("/tickets/Remote.qvfdownload");
    Manager().StartNewDownloads(SString(url.c_str()), SString(m_folder.c_str()), SString());
    auto ticket = Manager().GetDownloadsWithPID(SString(url.c_str()));
    ASSERT_TRUE(dynamic_cast<DownloadFileAggregate*>(ticket.get())) << "a URL is fetched as one file";
    // Read while the download is still listed, because this path is the identifier under which the
    // package appears afterwards.
    const std::string fetched = ticket->GetExecutablePath().StdString();
    // The address vanishing from the manager is the sign that the fetched file was handed over to
    // a package.
    ASSERT_TRUE(TickUntil(Manager(), [&] { return !Manager().GetDownloadsWithPID(SString(url.c_str())); }));
    // The download gives way to the package but must leave its file on disk, since the package is
    // read from it.
    EXPECT_FALSE(ticket->DeletesDataOnRemoval());
    EXPECT_EQ(ReadAll(fetched), text);
    auto package = Manager().GetDownloadsWithPID(SString(fetched.c_str()));
    ASSERT_TRUE(package) << "the fetched file is opened as a package";
    EXPECT_FALSE(dynamic_cast<DownloadFileAggregate*>(package.get()));
    EXPECT_EQ(package->GetJobCount(), 2u);
    ASSERT_TRUE(TickUntil(Manager(), [&] { return package->AreAllDownloadsComplete(); }));
    EXPECT_EQ(ReadAll(m_folder + "/Remote/r1.wav"), Generated(900));
    EXPECT_EQ(ReadAll(m_folder + "/Remote/r2.wav"), Generated(900));
    EXPECT_EQ(CountRequests("/content/r1.wav", "GET"), 1u);
    // An empty text means there is nothing against running; otherwise it would hold the reason.
    EXPECT_EQ(DownloadPanel::VerifyForRun(*package), "") << "the package's run would start its installer";
    // The package has taken the place of the download that fetched it, and later ticks have not
    // opened it again.
    EXPECT_EQ(Manager().GetDownloadCount(), 1u) << "opened once";
}

TEST_F(Downloads, ARestartResumesThePackageAndTheURLDownloadFromTheirPartFiles)
{
    const size_t size = 400000;
    // The package's file loses its connection after a few bytes (and is
    // tried again); the URL download is still trickling when the
    // application quits. Each try takes about a second, so the file cannot
    // use up its tries (and stay failed) before the quit, however slow the
    // machine.
    LoopbackServer::Reply dropped = Trickle(size, 1000, 100);
    // Ten pieces of 1,000 bytes with 100 ms pauses, then the connection closes: this is the second
    // that each try takes.
    dropped.closeAfterBytes = 10000;
    m_server.SetReplyForPath("/song.wav", dropped);
    // 200 pieces with 50 ms pauses, about 10 seconds, so the quit finds this transfer unfinished.
    m_server.SetReplyForPath("/files/update.zip", Trickle(size, 2000, 50));
    auto partBytes = [&](const std::string& folder) {
        uintmax_t bytes = 0;
        // PartFiles looks into subfolders, and Kit lies inside m_folder. Without the check of the
        // parent the package's part file would pass for the URL download's.
        for (const std::string& part : PartFiles(folder))
            if (fs::path(part).parent_path() == folder) bytes += fs::file_size(part);
        return bytes;
    };
    Package package;
    package.files = {{"song.wav"}};
    auto kit = StartPackage(WritePackage("Kit", package));
    ASSERT_TRUE(TickUntil(Manager(), [&] { return CountRequests("/song.wav", "GET") >= 2; })) << "tried again";
    ASSERT_TRUE(TickUntil(Manager(), [&] { return partBytes(m_folder + "/Kit") > 0; }));
    const std::string url = m_server.URL("/files/update.zip");
    Manager().StartNewDownloads(SString(url.c_str()), Paths::GetDownloadsPath(), SString("Update.zip"));
    auto update = Manager().GetDownloadsWithPID(SString(url.c_str()));
    ASSERT_TRUE(TickUntil(Manager(), [&] { return partBytes(m_folder) > 0; }));
    EXPECT_FALSE(update->AreAllDownloadsComplete());
    // The references are given up before the quit, so the old manager's downloads are not held
    // past its end.
    kit = nullptr;
    update = nullptr;
    Stop(); // quitting mid-transfer: the jobs end aborted, their part files stay
    const uintmax_t keptKit = partBytes(m_folder + "/Kit");
    ASSERT_GT(keptKit, 0u);
    // Some bytes but not all: a complete part file would make the resume below prove nothing.
    ASSERT_LT(keptKit, size);
    ASSERT_TRUE(fs::exists(RunningFile("Kit.qvfdownload")));
    ASSERT_EQ(ReadAll(RunningFile("update.partdl")), url + "\n" + m_folder + "\nUpdate.zip");

    // The same file at full speed from here on; the date and the bytes are unchanged, so the part
    // files still fit.
    m_server.SetReplyForPath("/song.wav", FileReply(size));
    m_server.SetReplyForPath("/files/update.zip", FileReply(size));
    const size_t before = m_server.CountRequests();
    Start();
    // Starting the application does not bring the downloads back by itself; this call reads the
    // saved copies.
    Manager().LoadJobs();
    const std::vector<SString> ids = Manager().GetAvailablePIDs();
    ASSERT_EQ(ids.size(), 2u);
    // Saved anew while unfinished.
    EXPECT_TRUE(fs::exists(RunningFile("Kit.qvfdownload")));
    EXPECT_TRUE(fs::exists(RunningFile("update.partdl")));
    EXPECT_EQ(ids[0].StdString(), RunningFile("Kit.qvfdownload")) << "a resumed package is its saved copy";
    // The package is now known by the path of its saved copy, while a URL download keeps its
    // address as its identifier.
    EXPECT_EQ(ids[1].StdString(), url);
    ASSERT_TRUE(TickUntil(Manager(), [&] {
        for (const SString& id : ids)
            if (!Manager().GetDownloadsWithPID(id)->AreAllDownloadsComplete()) return false;
        return true;
    }));
    EXPECT_EQ(ReadAll(m_folder + "/Kit/song.wav"), Generated(size));
    EXPECT_EQ(ReadAll(m_folder + "/Update.zip"), Generated(size));
    const auto requests = m_server.Requests();
    size_t ranged = 0;
    // Counted from the restart on, since the retries of song.wav before the quit may have sent a
    // Range too.
    for (size_t i = before; i < requests.size(); ++i)
        if (requests[i].method == "GET" && !requests[i].Header("Range").empty()) ++ranged;
    EXPECT_EQ(ranged, 2u) << "both resumed from their part files";
}

TEST_F(Downloads, FilesThatFailTheirTriesStayFailedAcrossARestartUntilRetried)
{
    // A 404 and a file whose bytes differ from its SHA-256, beside a good one.
    const std::string sample = Home() + "/sample.bin";
    WriteAll(sample, Generated(800));
    const std::string sha = VInternet::FileDownloader::SHA256OfFile(SString(sample.c_str()));
    m_server.AddReply(FileReply(800));
    LoopbackServer::Reply missing;
    missing.status = 404;
    m_server.SetReplyForPath("/gone.wav", missing);
    LoopbackServer::Reply corrupt = FileReply(800);
    // One byte is changed and the size stays right, so nothing but the hash can tell that the file
    // is bad.
    corrupt.flipByteAt = 400;
    m_server.SetReplyForPath("/corrupt.wav", corrupt);
    Package package;
    package.files = {{"gone.wav"}, {"corrupt.wav", "", "800", sha}, {"good.wav", "", "800", sha}};
    auto kit = StartPackage(WritePackage("Kit", package));
    ASSERT_TRUE(TickUntil(Manager(), [&] { return kit->IsStalled(); }, 30.0));
    // The missing file can fail at its size query, before any GET, so its HEAD requests are
    // counted with the rest.
    const auto gets = [&](const char* path) {
        return CountRequests(path, "GET") + (std::string(path) == "/gone.wav" ? CountRequests(path, "HEAD") : 0);
    };
    EXPECT_EQ(CountRequests("/corrupt.wav", "GET"), DownloadAggregate::kAttempts);
    EXPECT_GE(gets("/gone.wav"), size_t(DownloadAggregate::kAttempts));
    // What remains without the other two files are the requests for gone.wav. The number is
    // measured here and expected to double after the retry.
    const size_t goneTries = m_server.Requests().size() - CountRequests("/corrupt.wav") - CountRequests("/good.wav");
    EXPECT_EQ(kit->GetNumberOfAbortedDownloads(), 2u);
    const std::string failedBefore = kit->GetListOfFailedDownloads();
    // Saved beside the package at the next tick.
    ASSERT_TRUE(TickUntil(Manager(), [&] { return fs::exists(RunningFile("Kit.qvfdownload.state")); }));
    struct stat facts{};
    ASSERT_EQ(::stat(RunningFile("Kit.qvfdownload.state").c_str(), &facts), 0);
    // Readable and writable by the user alone.
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
    kit = nullptr;
    Stop();

    // Requests for good.wav are left out, so the count stands for the two failed files.
    const auto failedFileRequests = [&] { return m_server.CountRequests() - CountRequests("/good.wav"); };
    const size_t before = failedFileRequests();
    Start();
    Manager().LoadJobs();
    kit = Manager().GetDownloadsWithPID(SString(RunningFile("Kit.qvfdownload").c_str()));
    ASSERT_TRUE(kit);
    EXPECT_TRUE(kit->AreThereAbortedDownloads()) << "shown with errors";
    EXPECT_EQ(kit->GetNumberOfAbortedDownloads(), 2u);
    // The whole text is compared, so the reasons and the order have to survive the restart as well
    // as the names.
    EXPECT_EQ(kit->GetListOfFailedDownloads(), failedBefore) << "the same files, the same reasons";
    // The good file, on disk already, is only checked.
    ASSERT_TRUE(TickUntil(Manager(), [&] { return kit->IsStalled(); }));
    // Ticks past the stalled state, so a late attempt at a failed file would still be seen.
    for (int i = 0; i < 50; ++i)
    {
        Manager().UpdateJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(failedFileRequests(), before) << "a failed file is not tried at the next start";
    EXPECT_EQ(kit->GetNumberOfCompletedDownloads(), 1u);
    EXPECT_TRUE(fs::exists(RunningFile("Kit.qvfdownload.state")));

    // The user's retry tries them again, each its number of times.
    const size_t beforeRetry = m_server.CountRequests();
    kit->RestartFailedDownloads();
    ASSERT_TRUE(TickUntil(Manager(), [&] { return m_server.CountRequests() > beforeRetry; }));
    ASSERT_TRUE(TickUntil(Manager(), [&] { return kit->IsStalled(); }, 30.0));
    // A retry gives the file its full number of attempts again, not just one more.
    EXPECT_EQ(CountRequests("/corrupt.wav", "GET"), 2 * DownloadAggregate::kAttempts);
    EXPECT_EQ(m_server.Requests().size() - CountRequests("/corrupt.wav") - CountRequests("/good.wav"), 2 * goneTries);
}

TEST_F(Downloads, APausedPackageIsStillPausedAfterARestart)
{
    const size_t size = 400000;
    // 200 pieces with 20 ms pauses, about four seconds, so the pause comes before the end.
    m_server.SetReplyForPath("/song.wav", Trickle(size, 2000, 20));
    Package package;
    package.files = {{"song.wav"}};
    auto kit = StartPackage(WritePackage("Kit", package));
    ASSERT_TRUE(TickUntil(Manager(), [&] { return !PartFiles(m_folder + "/Kit").empty(); }));
    kit->ChangePauseState();
    // The job is given time to end, so it is the pause, not the quit, that stops the transfer.
    ASSERT_TRUE(TickUntil(Manager(), [&] { return kit->GetRunningDownloadsStatus(true).empty(); }));
    kit = nullptr;
    Stop();

    // The server would now answer at full speed, so silence after the restart can come from
    // nothing but the pause.
    m_server.SetReplyForPath("/song.wav", FileReply(size));
    const size_t before = m_server.CountRequests();
    Start();
    Manager().LoadJobs();
    kit = Manager().GetDownloadsWithPID(SString(RunningFile("Kit.qvfdownload").c_str()));
    ASSERT_TRUE(kit);
    EXPECT_TRUE(kit->IsPaused());
    for (int i = 0; i < 50; ++i)
    {
        Manager().UpdateJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(m_server.CountRequests(), before) << "nothing runs while paused";
    EXPECT_NE(LogText().find("Keeping the download"), std::string::npos);

    // Paused again after one more start, and resumed only by the user.
    kit = nullptr;
    // The second restart shows that loading a paused package also saves the pause again; a state
    // used up by the first load would be gone here.
    Stop();
    Start();
    Manager().LoadJobs();
    kit = Manager().GetDownloadsWithPID(SString(RunningFile("Kit.qvfdownload").c_str()));
    ASSERT_TRUE(kit && kit->IsPaused());
    kit->ChangePauseState();
    ASSERT_TRUE(TickUntil(Manager(), [&] { return kit->AreAllDownloadsComplete(); }));
    EXPECT_EQ(ReadAll(m_folder + "/Kit/song.wav"), Generated(size));
    // The state file goes in a tick after completion, so its removal is waited for.
    EXPECT_TRUE(TickUntil(Manager(), [&] { return !fs::exists(RunningFile("Kit.qvfdownload.state")); }))
        << "a complete download keeps no pause";
}

TEST_F(Downloads, HeldDownloadsHandOutNothingUntilReleased)
{
    m_server.AddReply(FileReply(100));
    // Held before the package is added, so there is no moment at which a tick could hand out its
    // job.
    Manager().SetJobsHeld(true);
    Package package;
    package.files = {{"a.wav"}};
    auto kit = StartPackage(WritePackage("Kit", package));
    for (int i = 0; i < 50; ++i)
    {
        Manager().UpdateJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(m_server.CountRequests(), 0u);
    Manager().SetJobsHeld(false);
    ASSERT_TRUE(TickUntil(Manager(), [&] { return kit->AreAllDownloadsComplete(); }));
}

TEST(DownloadServers, ConcurrentDownloadsGivesOneToFourServers)
{
    struct Case
    {
        int stored; // INT32_MIN: nothing stored
        size_t servers;
    };
    // The count is kept between one and four: 0 gives 1 and 9 gives 4. A negative number gives 4,
    // not 1.
    const Case cases[] = {{INT32_MIN, 4}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {9, 4}, {-1, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        VFoundation::VRegistry& settings = Bracklin::Settings();
        // Cleared in each round, or the case with nothing stored could read a value left from
        // elsewhere.
        settings.DeletePreferenceValue(DownloadManager::kConcurrentDownloadsKey);
        if (c.stored != INT32_MIN) settings.WriteIntegerForKey(DownloadManager::kConcurrentDownloadsKey, c.stored);
        // The constructor reads the setting and starts the servers, so it has to come after the
        // write. This manager stands alone, with no application around it, and ends with the
        // round.
        DownloadManager manager;
        ASSERT_EQ(manager.GetServerCount(), c.servers);
        for (size_t i = 0; i < c.servers; ++i)
        {
            EXPECT_EQ(manager.GetServer(i).GetName().StdString(), "DownloadServer_" + std::to_string(i + 1));
            EXPECT_TRUE(manager.GetServer(i).IsRunning());
        }
        // A missing value is filled in with 4, but a stored one stays as it was: 9 still reads 9
        // although four servers run. The fallback of -5 is unlike any case, so a missing value
        // cannot pass.
        EXPECT_EQ(settings.ReadIntegerForKey(DownloadManager::kConcurrentDownloadsKey, -5),
                  c.stored == INT32_MIN ? 4 : c.stored)
            << "the default is stored";
    }
}

TEST_F(Downloads, ProgressAveragesTheIdentifiersThatMatchAndCountsTheOthersAsNothing)
{
    // Half of "Half" is on disk already: its job completes without a transfer.
    WriteAll(m_folder + "/Half/1.wav", "here");
    Package half;
    half.folderName = "Half";
    half.downloadSize = 5000;
    half.files = {{"1.wav"}, {"2.wav"}};
    auto halfDone = StartPackage(WritePackage("Half", half));
    // The single tick of this test. It settles one of the two files, and 2.wav is not started
    // while the progress is read.
    Manager().UpdateJobs();
    ASSERT_TRUE(WaitFor([&] { return halfDone->GetNumberOfCompletedDownloads() == 1; }));
    Package none;
    none.folderName = "None";
    auto empty = StartPackage(WritePackage("None", none));

    struct Case
    {
        std::vector<SString> ids;
        double progress;
        int64_t total;
    };
    // The progress is the sum over the identifiers divided by their number, unknown ones included:
    // (0.5 + 0) / 2 = 0.25 and (0.5 + 1) / 2 = 0.75. The total takes in just the sizes that are
    // known.
    const Case cases[] = {
        {{halfDone->GetSource()}, 0.5, 5000},
        {{empty->GetSource()}, 1.0, 0}, // no files: complete, not a division by zero
        {{halfDone->GetSource(), SString("/no/such.qvfdownload")}, 0.25, 5000},
        {{SString("nothing")}, 0.0, 0},
        {{halfDone->GetSource(), empty->GetSource()}, 0.75, 5000},
    };
    for (const Case& c : cases)
    {
        // The outputs start at values that no case expects, so one that is left unwritten fails.
        double progress = -1;
        int64_t done = -1, total = -1;
        bool checking = true;
        Manager().GetProgressForPids(c.ids, progress, done, total, checking);
        EXPECT_FLOAT_EQ(float(progress), float(c.progress)) << c.ids.size();
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(done, 0) << "a file already on disk adds nothing";
        EXPECT_FALSE(checking) << "nothing is running";
    }
    EXPECT_TRUE(halfDone->IsScanningCRCs()) << "the last started job found its file on disk";
}

TEST_F(Downloads, RefusedSourcesStartNothing)
{
    const std::string sources[] = {"file:///etc/passwd", "ftp://127.0.0.1/kit.zip", "http://example.com/kit.zip",
                                   "http://127.0.0.1.example.com/kit.zip", Home() + "/packages/kit.zip",
                                   "https://", "https://files.example/a b.zip"};
    for (const std::string& source : sources)
    {
        Manager().StartNewDownloads(SString(source.c_str()), SString(m_folder.c_str()), SString("x.zip"));
        EXPECT_FALSE(Manager().GetDownloadsWithPID(SString(source.c_str()))) << source;
    }
    // A refused source leaves nothing in the manager and nothing in the folder of saved copies, so
    // the next start cannot pick it up.
    EXPECT_EQ(Manager().GetDownloadCount(), 0u);
    EXPECT_TRUE(!fs::exists(Paths::GetRunningDownloadsPath().StdString()) ||
                fs::is_empty(Paths::GetRunningDownloadsPath().StdString()));
    EXPECT_NE(LogText().find("Refusing the download of file:///etc/passwd: only https addresses are fetched"),
              std::string::npos);

    // An upper-case scheme is no URL: it is opened as a package path and fails.
    Manager().StartNewDownloads("HTTPS://127.0.0.1/kit.qvfdownload", SString(m_folder.c_str()), SString());
    // The failed package still takes a place in the count, but without a source it has no
    // identifier to be found by.
    ASSERT_EQ(Manager().GetDownloadCount(), 1u);
    EXPECT_TRUE(Manager().GetAvailablePIDs().empty()) << "an unreadable package has no source";
    Manager().UpdateJobs();
    EXPECT_EQ(m_server.CountRequests(), 0u);
}

TEST_F(Downloads, NamesFromOutsideStayInsideTheirFolders)
{
    struct Case
    {
        const char* urlPath;
        const char* fileName;
        const char* file;      // in the download folder
        const char* savedCopy; // in RunningDownloads
    };
    // Separators turn into underscores, then a leading dot does: "../../escape" becomes
    // ".._.._escape" and then "_._.._escape". An escaped slash stays as the characters %2F and is
    // not decoded. For versionDownload.zip the saved copy is named after the given file name, with
    // .partdl added behind its extension.
    const Case cases[] = {
        {"/a/versionDownload.zip", "../../escape", "_._.._escape", "_._.._escape.partdl"},
        {"/a/versionDownload.zip", "Torva 2/Kit.pkg", "Torva 2_Kit.pkg", "Torva 2_Kit.pkg.partdl"},
        {"/a/..%2F..%2Fx.zip", "", "_.%2F..%2Fx.zip", "_.%2F..%2Fx.partdl"},
        {"/a/.hidden.zip", "", "_hidden.zip", "_hidden.partdl"},
    };
    int serial = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileName);
        // The first two cases share a path, and the address is the identifier, so a number in the
        // query keeps them apart.
        const std::string url = m_server.URL(c.urlPath) + "?n=" + std::to_string(++serial);
        Manager().StartNewDownloads(SString(url.c_str()), SString(m_folder.c_str()), SString(c.fileName));
        auto download = Manager().GetDownloadsWithPID(SString(url.c_str()));
        ASSERT_TRUE(download);
        EXPECT_EQ(download->GetExecutablePath().StdString(), m_folder + "/" + c.file);
        EXPECT_EQ(DownloadManager::SavedCopyName(*download), c.savedCopy);
        EXPECT_TRUE(fs::exists(RunningFile(c.savedCopy)));
        // The removal waits for a tick, so the saved copies are still there when their permissions
        // are read below.
        download->MarkForDeletion(true);
    }
    struct stat facts{};
    ASSERT_EQ(::stat(Paths::GetRunningDownloadsPath().CString(), &facts), 0);
    // The folder can be opened by the user alone, and the loop below asks the same of each file in
    // it.
    EXPECT_EQ(facts.st_mode & 0777, 0700u);
    for (const auto& entry : fs::directory_iterator(Paths::GetRunningDownloadsPath().StdString()))
    {
        ASSERT_EQ(::stat(entry.path().c_str(), &facts), 0);
        EXPECT_EQ(facts.st_mode & 0777, 0600u) << entry.path();
    }
    // Removing with data moves each saved copy to the Trash, the update ones too.
    ASSERT_TRUE(TickUntil(Manager(), [&] { return Manager().GetDownloadCount() == 0; }));
    EXPECT_TRUE(fs::is_empty(Paths::GetRunningDownloadsPath().StdString()));
}

TEST(DownloadNames, PlainFileNames)
{
    // The limit is 200 bytes, not characters. In the last case the two-byte character would fill
    // bytes 200 and 201, so it is dropped whole and 199 bytes remain.
    const std::pair<std::string, std::string> cases[] = {
        {"kit.zip", "kit.zip"},       {"", "download"},          {"..", "_."},
        {"a/b\\c", "a_b_c"},          {".profile", "_profile"},  {std::string("x\ny\x7f"), "x_y_"},
        {std::string(250, 'k'), std::string(200, 'k')},
        {std::string(199, 'k') + "\xc3\xa9", std::string(199, 'k')}, // never half a character
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadNames::PlainFileName(c.first), c.second) << c.first;
    // A field with a comma or quotes is put in quotes with the inner ones doubled, and a newline
    // becomes a space, so that an entry stays on one line. A plain path is written as it is.
    EXPECT_EQ(DownloadNames::HistoryField("Kit, \"Deluxe\"\nline"), "\"Kit, \"\"Deluxe\"\" line\"");
    EXPECT_EQ(DownloadNames::HistoryField("/plain/path"), "/plain/path");
}

class ScrapeInbox : public Downloads
{
protected:
    std::string Inbox() const { return Paths::GetScrapeDownloadsPath().StdString(); }
    // Returns the full path, so the test can later check whether the file was taken away.
    std::string Scrape(const std::string& relative, const std::string& text)
    {
        const std::string path = Inbox() + "/" + relative;
        WriteAll(path, text);
        return path;
    }
};

TEST_F(ScrapeInbox, OnlySmallFilesOfTheUsersOwnNamingAnAcceptedURLStartADownload)
{
    m_server.AddReply(FileReply(10));
    const std::string good = m_server.URL("/scraped/good.zip");
    const std::string inSub = m_server.URL("/scraped/sub.zip");
    // The first word counts: white space before it and words after it do no harm, and subfolders
    // are searched too. The large file names an address that would be accepted, so its 5,000
    // spaces are the one thing against it.
    std::vector<std::string> files = {
        Scrape("good.scrape", good + "  trailing words\n"),
        Scrape("nested/deeper/sub.scrape", "\n\t" + inSub),
        Scrape("refused.scrape", "file:///etc/passwd"),
        Scrape("other-host.scrape", "http://example.com/x.zip"),
        Scrape("large.scrape", m_server.URL("/scraped/large.zip") + std::string(5000, ' ')),
    };
    const std::string target = Scrape("target.txt", m_server.URL("/scraped/linked.zip"));
    fs::create_symlink(target, Inbox() + "/link.scrape");
    files.push_back(Inbox() + "/link.scrape");
    // Giving a file to another user needs root, so this case and its log line are left out in an
    // ordinary run.
    if (::geteuid() == 0)
    {
        files.push_back(Scrape("foreign.scrape", m_server.URL("/scraped/foreign.zip")));
        ASSERT_EQ(::chown(files.back().c_str(), 65534, 65534), 0);
    }
    const std::string ignoredCase = Scrape("upper.SCRAPE", m_server.URL("/scraped/upper.zip"));

    Manager().LoadJobs();
    std::vector<std::string> ids;
    for (const SString& id : Manager().GetAvailablePIDs()) ids.push_back(id.StdString());
    // Two of the files start a download. The good one at the top comes before the one in the
    // subfolder.
    EXPECT_EQ(ids, (std::vector<std::string>{good, inSub}));
    // Refused files are removed like accepted ones, so they are not looked at again at the next
    // start. symlink_status looks at the link itself; a plain exists would follow it to the
    // target, which stays.
    for (const std::string& file : files) EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file << " stays";
    EXPECT_TRUE(fs::exists(ignoredCase)) << "the extension is compared with its case";
    EXPECT_TRUE(fs::exists(target)) << "a link's target is never touched";
    const std::string log = LogText();
    for (const char* reason : {"it is a link", "it is larger than 4 KiB", "its first word is no https address"})
        EXPECT_NE(log.find(reason), std::string::npos) << reason;
    if (::geteuid() == 0)
    {
        EXPECT_NE(log.find("it belongs to another user"), std::string::npos);
    }
}

// Four servers run jobs while the main thread hands out, asks for progress
// and pauses and resumes; run under TSan.
TEST_F(Downloads, FourServersRunJobsWhileTheMainThreadQueriesAndPauses)
{
    // With fewer servers the jobs would overlap less, and the test would lose its point.
    ASSERT_EQ(Manager().GetServerCount(), 4u);
    // Ten pieces with 1 ms pauses make each file last long enough to meet the queries and pauses
    // below.
    m_server.AddReply(Trickle(20000, 2000, 1));
    Package package;
    package.downloadSize = 24 * 20000;
    for (int i = 0; i < 24; ++i) package.files.push_back({std::to_string(i) + ".wav"});
    auto kit = StartPackage(WritePackage("Kit", package));
    Package other;
    other.folderName = "Other";
    other.files = {{"o.wav"}};
    auto second = StartPackage(WritePackage("Other", other));
    const std::vector<SString> ids = Manager().GetAvailablePIDs();
    int ticks = 0;
    // The condition is called again and again between ticks on the test's thread, so the queries
    // in it run against jobs that are starting, writing and ending on the servers.
    ASSERT_TRUE(TickUntil(Manager(), [&] {
        double progress = 0;
        int64_t done = 0, total = 0;
        bool checking = false;
        Manager().GetProgressForPids(ids, progress, done, total, checking);
        EXPECT_GE(progress, 0.0);
        EXPECT_LE(progress, 1.0);
        (void)kit->GetRunningDownloadsStatus(true);
        (void)kit->GetListOfFailedDownloads();
        (void)kit->IsStalled();
        // Tick 40 pauses and tick 60 resumes, then 80 and 100, and so on: the package rests for 20
        // ticks out of 40 and still gets to its end.
        if (++ticks % 40 == 0) kit->ChangePauseState();
        if (kit->IsPaused() && ticks % 40 == 20) kit->ChangePauseState();
        return kit->AreAllDownloadsComplete() && second->AreAllDownloadsComplete();
    }, 120.0));
    // The sum has to be exact: bytes counted twice after a resume, or lost between two threads,
    // would show here.
    EXPECT_EQ(kit->GetAmountDownloadedInBytes(), 24 * 20000);
    // Jobs cut short by the pauses must not use up attempts, or files would end as failed.
    EXPECT_EQ(kit->GetNumberOfAbortedDownloads(), 0u);
}

} // namespace
