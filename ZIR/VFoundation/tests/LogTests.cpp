/*
 * Checks the text that the process log sends to stderr, the contents of a log file and the line
 * store of a job. The process log lives in static state, so its tests share a fixture that sets
 * the phase flags, discards the default log and puts the flags back. A typical test captures
 * stderr, logs something and compares the whole output, line ends included. The job log tests work
 * on a local object and need no fixture.
 */
#include "VLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace VFoundation;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Puts the log into its normal phase for one test and back afterwards.
class ProcessLog : public testing::Test
{
protected:
    // Saves the flags before changing the phase. Destroying the log makes each test begin with a
    // fresh one, without a depth left over from an earlier test.
    void SetUp() override
    {
        savedStartup = VLog::ms_bInStartup;
        savedShutdown = VLog::ms_bInShutdown;
        VLog::DestroyDefaultLog();
        VLog::SetSafeStartup();
    }

    void TearDown() override
    {
        VLog::DestroyDefaultLog();
        VLog::ms_bInStartup = savedStartup;
        VLog::ms_bInShutdown = savedShutdown;
        // Set outright, not restored, because one test clears it; this also works when that test
        // ends early.
        ms_bVerbose = true;
    }

    // With the startup flag set and the log gone, GetDefaultLog returns null and text is written
    // without indentation or an added line end. TearDown puts the flag back.
    static void EnterRawPhase()
    {
        VLog::DestroyDefaultLog();
        VLog::ms_bInStartup = true;
    }

    bool savedStartup = true;
    bool savedShutdown = false;
};

// Reads in binary mode so that line ends arrive unchanged. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

} // namespace

TEST_F(ProcessLog, IndentsByDepthAndEndsLinesOnce)
{
    struct Case
    {
        int depth;
        const char* text;
        const char* expected;
    };
    // The indentation is limited at both ends: depth 12 gives ten blanks and depth -1 gives none.
    // A line end is added only if the text lacks one. Empty text writes nothing at depth 0, but an
    // indented empty line at depth 2.
    const Case cases[] = {
        {3, "abc", "   abc\n"},
        {3, "abc\n", "   abc\n"},
        {12, "x", "          x\n"},
        {-1, "x", "x\n"},
        {0, "", ""},
        {2, "", "  \n"},
    };
    for (const Case& c : cases)
    {
        VLog::GetDefaultLog()->depth = c.depth;
        CaptureStderr();
        VLog::Trace("%s", c.text);
        EXPECT_EQ(GetCapturedStderr(), c.expected) << "depth " << c.depth << " text '" << c.text << "'";
    }
}

TEST_F(ProcessLog, FormatsNumbersInThePosixLocaleAndKeepsLongLinesWhole)
{
    const std::string longText(3000, 'L');
    CaptureStderr();
    VLog::Trace("%d %.2f %s", 5, 0.5, longText.c_str());
    EXPECT_EQ(GetCapturedStderr(), "5 0.50 " + longText + "\n");
}

TEST_F(ProcessLog, RawPhaseWritesTheTextUnchanged)
{
    EnterRawPhase();
    EXPECT_EQ(VLog::GetDefaultLog(), nullptr);
    CaptureStderr();
    VLog::Trace("value %d", 5);
    VLog::Divider();
    VLog::TraceNoExpand("verbatim %d");
    VLog::TraceDebug("debug %d\n", 1);
    {
        VLog::VLogContext section("Raw");
    }
    const std::string out = GetCapturedStderr();
    // The pattern has to match the whole output, so it also proves that Divider and TraceDebug
    // wrote nothing in this phase and that %d in the unexpanded text stayed as it was.
    EXPECT_THAT(out, testing::MatchesRegex("value 5verbatim %d\\[ Raw - START \\]\n\\[ Raw - END \\]  [0-9]+\\.[0-9]{4}s  [0-9]+\\.[0-9]{3}MB\n"));
    // Logging in this phase must not have created a log as a side effect.
    EXPECT_EQ(VLog::GetDefaultLog(), nullptr);
}

TEST_F(ProcessLog, NestedSectionsIndentTheirContent)
{
    CaptureStderr();
    {
        VLog::VLogContext outer("Outer");
        VLog::Trace("%s", "in outer");
        {
            VLog::VLogContext inner("Load");
            VLog::Trace("%s", "in inner");
        }
        VLog::Trace("%s", "after inner");
    }
    VLog::Trace("%s", "outside");
    const std::string out = GetCapturedStderr();
    // The START and END lines stand at the depth of the surrounding section, and the content
    // between them is one blank deeper.
    const char* pattern = "\\[ Outer - START \\]\n"
                          " in outer\n"
                          " \\[ Load - START \\]\n"
                          "  in inner\n"
                          " \\[ Load - END \\]  [0-9]+\\.[0-9]{4}s  [0-9]+\\.[0-9]{3}MB\n"
                          " after inner\n"
                          "\\[ Outer - END \\]  [0-9]+\\.[0-9]{4}s  [0-9]+\\.[0-9]{3}MB\n"
                          "outside\n";
    EXPECT_THAT(out, testing::MatchesRegex(pattern));
    EXPECT_EQ(VLog::GetDefaultLog()->depth.load(), 0);
}

TEST_F(ProcessLog, SectionReportsElapsedTimeAndResidentMemory)
{
    CaptureStderr();
    {
        VLog::VLogContext section("Timed");
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const std::string out = GetCapturedStderr();
    const size_t end = out.find("[ Timed - END ]  ");
    ASSERT_NE(end, std::string::npos) << out;
    // The searched text "[ Timed - END ]  " is 17 characters long, so the number of seconds begins
    // right behind it.
    const double seconds = std::atof(out.c_str() + end + 17);
    EXPECT_GE(seconds, 0.25);
    // The upper limit is loose because a busy machine may wake the thread late; the sleep itself
    // guarantees only the lower one.
    EXPECT_LT(seconds, 5.0);
    const size_t blanks = out.find("s  ", end + 17);
    ASSERT_NE(blanks, std::string::npos);
    // Skips the three characters "s  " to reach the memory figure.
    EXPECT_GT(std::atof(out.c_str() + blanks + 3), 0.1) << "resident memory in MB";
    EXPECT_EQ(out.back(), '\n');
}

TEST_F(ProcessLog, DividerAndSilentEntryPoints)
{
    VObjectRef<VString> object = VString::NewString("x");
    CaptureStderr();
    VLog::Divider();
    VLog::TraceDebug("debug %d\n", 1);
    VLog::Trace(*object);
    VLog::TraceNoExpand("plain");
    // Only the divider and the plain text appear: TraceDebug and tracing an object leave no
    // output.
    EXPECT_EQ(GetCapturedStderr(), std::string(78, '-') + "\nplain\n");

    ms_bVerbose = false;
    CaptureStderr();
    VLog::Trace("%s", "quiet");
    VLog::Divider();
    VLog::TraceNoExpand("quiet");
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(ProcessLog, SetLogKeepsOrReplacesTheDefaultLog)
{
    VLog* first = VLog::GetDefaultLog();
    ASSERT_NE(first, nullptr);
    VLog::SetLog(first);
    EXPECT_EQ(VLog::GetDefaultLog(), first);

    VObjectRef<VLog> own = MakeRef<VLog>();
    // The depth serves as a marker: the single leading blank below proves that this log wrote the
    // line.
    own->depth = 1;
    VLog::SetLog(own.get());
    CaptureStderr();
    VLog::Trace("%s", "own");
    EXPECT_EQ(GetCapturedStderr(), " own\n");

    // Null removes the current log, and the next trace works with a new one at depth 0.
    VLog::SetLog(nullptr);
    CaptureStderr();
    VLog::Trace("%s", "fresh");
    EXPECT_EQ(GetCapturedStderr(), "fresh\n");
    // The test still holds its own log, so the new one cannot have been given the same address.
    EXPECT_NE(VLog::GetDefaultLog(), own.get());
}

TEST_F(ProcessLog, LineIsDroppedWhenTheLockStaysTaken)
{
    VLog* log = VLog::GetDefaultLog();
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // Occupies the lock from a second thread, so that the trace below has to wait for it and then
    // give up.
    std::thread holder([&] {
        log->lock->Enter();
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        log->lock->Leave();
    });
    while (!held) std::this_thread::yield();
    CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    VLog::Trace("%s", "dropped");
    const auto waited = std::chrono::steady_clock::now() - start;
    release = true;
    // Joined before the next trace, so that the lock is certainly free again and that line gets
    // through.
    holder.join();
    VLog::Trace("%s", "kept");
    EXPECT_EQ(GetCapturedStderr(), "kept\n");
    EXPECT_GE(waited, std::chrono::milliseconds(90));
}

TEST_F(ProcessLog, FileLogWritesHeaderAndStringsVerbatim)
{
    // Requires the environment variable to be set, since a std::string cannot be built from a null
    // pointer, and a tmp directory below it.
    const std::string path = std::string(std::getenv("TORVA_TEST_ROOT")) + "/tmp/run.log";
    {
        VObjectRef<VLogFile> file = MakeRef<VLogFile>();
        EXPECT_STREQ(file->ClassName(), "VLogFile");
        // Open does not create a missing directory; it reports failure, and the same object can
        // still be opened afterwards.
        EXPECT_FALSE(file->Open((std::string(std::getenv("TORVA_TEST_ROOT")) + "/missing/x.log").c_str()));
        ASSERT_TRUE(file->Open(path.c_str()));
        // A log that already has its file refuses a second Open.
        EXPECT_FALSE(file->Open(path.c_str()));
        file->AddString("one");
        file->AddString("two\n");
        // A null string adds nothing. No line ends are added either, so "one" and "two\n" end up
        // in the file as "onetwo\n".
        file->AddString(nullptr);
        // Ends the writing thread, and the scope then destroys the log, before the file is read
        // back.
        EXPECT_TRUE(file->ShutdownLoggingThread());
        EXPECT_FALSE(file->IsLoggingThreadRunning());
    }
    EXPECT_THAT(ReadFile(path), testing::MatchesRegex("[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\nonetwo\n"));

    // Without a file its strings go to the process log.
    VObjectRef<VLogFile> unopened = MakeRef<VLogFile>();
    CaptureStderr();
    unopened->AddString("to stderr");
    EXPECT_EQ(GetCapturedStderr(), "to stderr\n");
}

TEST(JobLogLines, SelectsFlaggedLinesAndClears)
{
    JobLog log;
    log.AddLogString("first", false, false);
    // The first flag makes the line the status text, the second marks it as flagged. "third" is
    // flagged only, so the status stays "second".
    log.AddLogString(SString("second"), true, true);
    VObjectRef<VString> shared = VString::NewString("third");
    log.AddLogString(shared, false, true);
    EXPECT_EQ(log.GetStatusText(), "second");

    JobLog::Lines out;
    log.GetLogStrings(out, JobLog::kLogTypeFlagged, false);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(*out[0].first, "second");
    // The same object comes back, not a copy of the string.
    EXPECT_EQ(out[1].first.get(), shared.get());

    // Passing true empties the log after the read. The result replaces what was in out: three
    // lines, not five.
    log.GetLogStrings(out, JobLog::kLogTypeAll, true);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(*out[0].first, "first");
    EXPECT_FALSE(out[0].second);
    log.GetLogStrings(out, JobLog::kLogTypeAll, false);
    EXPECT_TRUE(out.empty());
}

// Reads and clears while another thread adds. The running number shows that no line is lost,
// doubled or out of order between two reads.
TEST(JobLogLines, WorkerAddsWhileOwnerReads)
{
    JobLog log;
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) log.AddLogString(SString::WithFormat<32>("line %d", i), true, i % 2 == 0);
    });
    size_t seen = 0;
    JobLog::Lines out;
    while (seen < 2000)
    {
        log.GetLogStrings(out, JobLog::kLogTypeAll, true);
        for (const auto& line : out) EXPECT_EQ(*line.first, SString::WithFormat<32>("line %zu", seen++));
    }
    worker.join();
    // Read after the join, when the last line added is certain to be the status.
    EXPECT_EQ(log.GetStatusText(), "line 1999");
}
