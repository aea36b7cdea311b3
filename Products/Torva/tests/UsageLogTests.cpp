// Message logs and their upload: the three settings, the clean-up of old
// logs, the upload to a server the test starts on 127.0.0.1 (http there, and
// https behind the test CA), the names, the machine identifier, the
// convertor, the shut-down and the job traces.
#include "DeallocationMessage.h"
#include "FileUploadJob.h"
#include "HTTPSServer.h"
#include "LoopbackServer.h"
#include "MessageType.h"
#include "Options.h"
#include "Paths.h"
#include "PlatformHTTP.h"
#include "ScopedRealtimeCheck.h"
#include "StderrCapture.h"
#include "ToolRunner.h"
#include "TorvaTestSupport.h"
#include "UsageLogFolder.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TestTools::LoopbackServer;
using MT = MessageType::EMessageType;

constexpr int64_t kDay = 86400;

class UsageLogs : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_folder = Paths::GetMessageLogPath().StdString();
        fs::remove_all(m_folder);
        Settings("", "", "");
    }
    void TearDown() override
    {
        InstrumentTest::TearDown();
        Settings("", "", "");
    }
    static void Settings(const std::string& level, const std::string& url, const std::string& verbose)
    {
        Options::WriteString("UsageLevel", level.c_str());
        Options::WriteString("UsageUrl", url.c_str());
        Options::WriteString("UsagePostVerbose", verbose.c_str());
    }
    // A log in the private folder, last modified age seconds ago.
    std::string MakeLog(const std::string& name, const std::string& text, int64_t age = 60) const
    {
        Paths::ConstructFolderAsRequired(m_folder.c_str());
        const std::string path = m_folder + "/" + name;
        TestTools::WriteText(path, text);
        Age(path, age);
        return path;
    }
    static void Age(const std::string& path, int64_t age)
    {
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - age;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_folder, ec)) names.insert(entry.path().filename().string());
        return names;
    }
    // Until the upload job of torva has run (its server has no job left).
    static void WaitForUpload(Torva* torva)
    {
        VFoundation::VJobServer* server = torva->GetUsageLogServer();
        if (!server) return;
        for (int i = 0; i < 1000 && server->CountJobs() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    static std::vector<std::string> Bodies(const LoopbackServer& server)
    {
        std::vector<std::string> bodies;
        for (const LoopbackServer::Request& request : server.Requests())
        {
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.path, "/uploader_switch.php");
            bodies.push_back(request.body);
        }
        std::sort(bodies.begin(), bodies.end());
        return bodies;
    }
    MessageLogSummary& Summary() { return Instrument()->GetMessagePort()->Logger().GetSummary(); }
    int32_t Count(uint32_t type) { return Summary().GetBucket(type)->GetCount(); }

    std::string m_folder;
};

TEST_F(UsageLogs, LevelsAreReadItemByItemAndExactly)
{
    struct Case
    {
        const char* level;
        bool folder; // made, with this run's log path chosen
        bool logging;
        bool file; // the logger writes a detail file
    };
    const Case cases[] = {
        {"", false, false, false},
        {"runtime", false, true, false},
        {"summary", true, true, false},
        {"detail", true, true, true},
        {"summary,detail,runtime", true, true, true},
        {"bogus,runtime", false, true, false},
        {"Detail", false, false, false},
        {" detail", false, false, false},
        {"detail ,summary ", false, false, false},
        {",,summary,", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        fs::remove_all(m_folder);
        Settings(c.level, "", "");
        Torva* torva = MakeInstrument();
        Torva::Port* port = torva->GetMessagePort();
        EXPECT_EQ(fs::exists(m_folder), c.folder);
        EXPECT_EQ(torva->GetMessageLogPath().IsEmpty(), !c.folder);
        EXPECT_EQ(port->Logger().IsLogging(), c.logging);
        EXPECT_EQ(port->logPostsToSynth.load(), c.logging);
        EXPECT_EQ(port->logEditorMessages.load(), c.logging);
        EXPECT_EQ(!port->Logger().GetLogPath().IsEmpty(), c.file);
        if (c.file)
        {
            EXPECT_TRUE(fs::exists(torva->GetMessageLogPath().StdString()));
        }
        if (c.folder)
        {
            EXPECT_EQ((fs::status(m_folder).permissions() & fs::perms::all), fs::perms::owner_all);
        }
        EXPECT_EQ(torva->GetUsageLogServer(), nullptr) << "no address: no upload";
        CloseInstrument();
    }
}

TEST_F(UsageLogs, VerboseSpellingsSwitchTheLibraryTraceAndItsLinesAreCut)
{
    struct Case
    {
        const char* verbose;
        bool on;
    };
    const Case cases[] = {{"YES", true}, {"y", true}, {"True", true}, {"yes please", false}, {"no", false}, {"", false}};
    LoopbackServer server;
    // A failed file brings its transfer lines into the job's log; the long
    // header shows the cut.
    server.AddReply({.status = 500, .body = "no", .headers = {"X-Long: " + std::string(400, 'a')}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.verbose);
        fs::remove_all(m_folder);
        MakeLog("Torva2_msglog_20240101-10_00_00.txt", "old lines\n");
        Settings("detail", server.URL(""), c.verbose);
        TorvaTest::StderrCapture capture;
        Torva* torva = MakeInstrument();
        WaitForUpload(torva);
        CloseInstrument();
        const std::string trace = capture.Finish();
        EXPECT_NE(trace.find("Error: Usage logs failed to post\nUsage log upload output:\n"), std::string::npos)
            << trace;
        EXPECT_EQ(trace.find("X-Long: aaaa") != std::string::npos, c.on) << trace;
        if (c.on)
        {
            const std::string cut = "X-Long: " + std::string(255 - 8, 'a') + "...\n";
            EXPECT_NE(trace.find(cut), std::string::npos) << trace;
        }
    }
}

TEST_F(UsageLogs, LogsADayOldGoUploadedOrNotAndNothingElse)
{
    MakeLog("Torva2_msglog_20240101-10_00_00.txt", "old", 2 * kDay);
    MakeLog("Torva2_msglog_20240101-10_00_00.uploaded.txt", "old and sent", kDay + 60);
    MakeLog("Torva2_msglog_20240103-10_00_00.txt", "young", kDay - 600);
    MakeLog("Torva2_msglog_20240103-10_00_00.uploaded.txt", "young and sent", 60);
    MakeLog("notes.txt", "not a log", 3 * kDay);
    Settings("detail", "", "");
    Torva* torva = MakeInstrument();
    const std::string own = fs::path(torva->GetMessageLogPath().StdString()).filename().string();
    EXPECT_EQ(torva->GetUsageLogServer(), nullptr) << "no address: nothing uploaded";
    CloseInstrument();
    EXPECT_EQ(Files(), (std::set<std::string>{"Torva2_msglog_20240103-10_00_00.txt",
                                              "Torva2_msglog_20240103-10_00_00.uploaded.txt", "notes.txt", own}));
    EXPECT_NE(TestTools::ReadText(m_folder + "/" + own).find("logtype:detail"), std::string::npos);
}

TEST_F(UsageLogs, EachEligibleLogArrivesOnceWholeAndIsRenamed)
{
    std::string binary;
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919 + i / 251) & 0xff);
    MakeLog("Torva2_msglog_20240101-10_00_00.txt", binary);
    MakeLog("Torva2_msglog_20240101-11_00_00_1_.txt", "second log\n");
    MakeLog("Torva2_msglog_20240101-09_00_00.uploaded.txt", "sent before\n");
    LoopbackServer server;
    server.AddReply({.status = 200, .body = "ok"});
    Settings("detail", server.URL(""), "");
    TorvaTest::StderrCapture capture;
    Torva* torva = MakeInstrument();
    ASSERT_NE(torva->GetUsageLogServer(), nullptr);
    EXPECT_EQ(torva->GetUsageLogServer()->GetName().StdString(), "UsageLogUpload." + std::to_string(getpid()));
    WaitForUpload(torva);
    const std::string own = fs::path(torva->GetMessageLogPath().StdString()).filename().string();
    CloseInstrument();
    const std::string trace = capture.Finish();
    EXPECT_EQ(Bodies(server), (std::vector<std::string>{binary, "second log\n"})) << "this run's log is not posted";
    EXPECT_EQ(Files(), (std::set<std::string>{"Torva2_msglog_20240101-10_00_00.uploaded.txt",
                                              "Torva2_msglog_20240101-11_00_00_1_.uploaded.txt",
                                              "Torva2_msglog_20240101-09_00_00.uploaded.txt", own}));
    EXPECT_NE(trace.find("Usage logs uploaded:\nUsage log upload output:\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("End of usage log upload output\n"), std::string::npos) << trace;
}

TEST_F(UsageLogs, AFailedLogKeepsItsNameAndGoesAtTheNextStart)
{
    MakeLog("Torva2_msglog_20240101-10_00_00.txt", "try again\n");
    LoopbackServer failing;
    failing.AddReply({.status = 500, .body = "down"});
    Settings("summary", failing.URL(""), "");
    WaitForUpload(MakeInstrument());
    CloseInstrument();
    EXPECT_EQ(failing.CountRequests(), 1u);
    EXPECT_TRUE(fs::exists(m_folder + "/Torva2_msglog_20240101-10_00_00.txt"));

    LoopbackServer working;
    working.AddReply({.status = 200, .body = "ok"});
    Settings("summary", working.URL(""), "");
    WaitForUpload(MakeInstrument());
    CloseInstrument();
    // The first run's summary file went up with it.
    const std::vector<std::string> bodies = Bodies(working);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), "try again\n"), bodies.end());
    EXPECT_TRUE(fs::exists(m_folder + "/Torva2_msglog_20240101-10_00_00.uploaded.txt"));
}

TEST_F(UsageLogs, ASecondInstanceDoesNotPostTheFirstsLiveLog)
{
    LoopbackServer server;
    server.AddReply({.status = 200, .body = "ok"});
    Settings("detail", server.URL(""), "");
    Torva* first = MakeInstrument();
    const std::string live = first->GetMessageLogPath().StdString();
    ASSERT_TRUE(fs::exists(live));
    Age(live, 2 * kDay); // a session longer than a day: not deleted either
    TorvaTest::VST2TestHost second;
    second.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
    auto* other = static_cast<Torva*>(static_cast<AudioEffectX*>(second.Effect()->object));
    WaitForUpload(other);
    EXPECT_EQ(server.CountRequests(), 0u);
    EXPECT_TRUE(fs::exists(live));
    second.Close();
    CloseInstrument();
}

TEST_F(UsageLogs, NoLinkNoOtherUsersFileAndNoPlainHTTPElsewhere)
{
    const std::string secret = TestTools::TempPath("private-key");
    TestTools::WriteText(secret, "SECRET");
    Paths::ConstructFolderAsRequired(m_folder.c_str());
    const std::string link = m_folder + "/Torva2_msglog_20240101-10_00_00.txt";
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    const std::string hard = m_folder + "/Torva2_msglog_20240101-10_00_01.txt";
    ASSERT_EQ(::link(secret.c_str(), hard.c_str()), 0);
    const bool root = geteuid() == 0;
    const std::string foreign = MakeLog("Torva2_msglog_20240101-10_00_02.txt", "someone else's", 2 * kDay);
    if (root)
    {
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    }
    Age(hard, 2 * kDay);
    LoopbackServer server;
    server.AddReply({.status = 200, .body = "ok"});
    Settings("detail", server.URL(""), "");
    WaitForUpload(MakeInstrument());
    CloseInstrument();
    EXPECT_EQ(server.CountRequests(), root ? 0u : 1u) << "only a file of our own is posted";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(hard));
    EXPECT_EQ(TestTools::ReadText(secret), "SECRET");
    if (root)
    {
        EXPECT_TRUE(fs::exists(foreign));
    }

    // A planted link in place of the folder itself is refused.
    fs::remove_all(m_folder);
    const std::string elsewhere = TestTools::TempPath("elsewhere");
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, m_folder);
    TorvaTest::StderrCapture refused;
    MakeInstrument();
    CloseInstrument();
    EXPECT_NE(refused.Finish().find("Failed to create message log folder\n"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove(m_folder);

    // Plain http only to a loopback host.
    MakeLog("Torva2_msglog_20240101-10_00_03.txt", "stay here");
    Settings("detail", "http://192.0.2.1:" + std::to_string(server.Port()), "");
    TorvaTest::StderrCapture capture;
    Torva* torva = MakeInstrument();
    EXPECT_EQ(torva->GetUsageLogServer(), nullptr);
    CloseInstrument();
    EXPECT_NE(capture.Finish().find("UsageUrl must be an https address"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_folder + "/Torva2_msglog_20240101-10_00_03.txt"));
    fs::remove(secret);
}

TEST_F(UsageLogs, UploadsOverHTTPSWithTheTestCA)
{
    TestTools::HTTPSServer https;
    ASSERT_TRUE(https.IsRunning());
    VFoundation::Platform::SetHTTPTestCAFile(https.CAFile());
    MakeLog("Torva2_msglog_20240101-10_00_00.txt", "over tls\n");
    Settings("detail", https.URL(""), "");
    TorvaTest::StderrCapture capture;
    WaitForUpload(MakeInstrument());
    CloseInstrument();
    VFoundation::Platform::SetHTTPTestCAFile("");
    const std::string trace = capture.Finish();
    EXPECT_TRUE(fs::exists(m_folder + "/Torva2_msglog_20240101-10_00_00.uploaded.txt")) << trace;
    EXPECT_NE(trace.find("uploaded to " + https.URL("/uploader_switch.php")), std::string::npos) << trace;
}

TEST_F(UsageLogs, InstancesOfOneSecondGetCountedNamesWithoutColons)
{
    Settings("detail", "", "");
    // Both starts read one fixed second: on a loaded machine under a
    // sanitizer two real starts rarely fall in one.
    struct FixedClock
    {
        FixedClock() { UsageLogFolder::SetClock([] { return std::time_t(1700000000); }); }
        ~FixedClock() { UsageLogFolder::SetClock(nullptr); }
    } fixed;
    fs::remove_all(m_folder);
    Torva* first = MakeInstrument();
    TorvaTest::VST2TestHost second;
    second.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
    const std::string a = fs::path(first->GetMessageLogPath().StdString()).filename().string();
    const std::string b = fs::path(static_cast<Torva*>(static_cast<AudioEffectX*>(second.Effect()->object))
                                       ->GetMessageLogPath()
                                       .StdString())
                              .filename()
                              .string();
    second.Close();
    CloseInstrument();
    std::tm local {};
    const std::time_t when = 1700000000;
    localtime_r(&when, &local);
    char expected[64] = {};
    std::strftime(expected, sizeof expected, "Torva2_msglog_%Y%m%d-%H_%M_%S.txt", &local);
    EXPECT_EQ(a, expected);
    EXPECT_EQ(a.find(':'), std::string::npos);
    EXPECT_EQ(b, a.substr(0, a.size() - 4) + "_1_.txt");
}

TEST_F(UsageLogs, TheMachineIdentifierIsMadeOnceAndHeadsTheLog)
{
    VFoundation::VRegistry::WriteStringForKeyAbsolute("vendrasil/bracklin/guid", "", true);
    Settings("detail", "", "");
    Torva* torva = MakeInstrument();
    VFoundation::SString made;
    VFoundation::VRegistry::ReadStringForKeyAbsolute("vendrasil/bracklin/guid", made, true);
    ASSERT_EQ(made.GetLength(), 38u) << made.CString();
    const uint32_t v = static_cast<uint32_t>(torva->getVendorVersion());
    const std::string version = std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 255) + "." +
                                std::to_string((v >> 8) & 255) + "." + std::to_string(v & 255);
    const std::string firstLog = torva->GetMessageLogPath().StdString();
    CloseInstrument();
    const std::string header = TestTools::ReadText(firstLog);
    EXPECT_NE(header.find("user:" + made.StdString() + "\n"), std::string::npos) << header;
    EXPECT_NE(header.find("prod:Torva2\n"), std::string::npos) << header;
    EXPECT_NE(header.find("prodver:" + version + "\n"), std::string::npos) << header;

    Torva* again = MakeInstrument();
    VFoundation::SString read;
    VFoundation::VRegistry::ReadStringForKeyAbsolute("vendrasil/bracklin/guid", read, true);
    EXPECT_EQ(read.StdString(), made.StdString());
    EXPECT_EQ(again->GetMessagePort()->Logger().GetHeader().user.StdString(), made.StdString());
}

TEST_F(UsageLogs, TheConvertorCountsThenNamesOneLinePerRun)
{
    Settings("summary,detail", "", "");
    Torva* torva = MakeInstrument();
    VMessaging::TMessage<6, 3> message;
    DeallocationMessage deallocation;
    VFoundation::SString text;
    const auto convert = [&](VMessaging::Message& m) {
        text.Clear();
        return torva->ConvertMessageToTextMessageForLogging(&m, text);
    };
    const auto engineParameter = [&](int engine) {
        message.SetMessageType(MT::e_setEngineParameter);
        message.SetMessageIndex(0, engine);
        return convert(message);
    };
    int lines = 0;
    for (int i = 0; i < 50; ++i) lines += engineParameter(2);
    EXPECT_EQ(lines, 1) << "a run on engine 2 is one line";
    EXPECT_STREQ(text.CString(), "");
    EXPECT_TRUE(engineParameter(3));
    EXPECT_STREQ(text.CString(), MessageType::kMessageTypeStrings[MT::e_setEngineParameter]);
    EXPECT_TRUE(engineParameter(2));
    EXPECT_FALSE(engineParameter(2));
    message.SetMessageType(MT::e_muteEngine);
    EXPECT_TRUE(convert(message));
    EXPECT_STREQ(text.CString(), MessageType::kMessageTypeStrings[MT::e_muteEngine]);
    EXPECT_TRUE(engineParameter(2)) << "another type in between breaks the run";
    EXPECT_FALSE(convert(deallocation)) << "no line for a deallocation";
    VFoundation::VObjectRef<VMessaging::Message> other =
        VFoundation::VObjectRefCast<VMessaging::Message>(VFoundation::VClass::ClassForClassName("StepRecordMessage")
                                                             ->NewInstance());
    ASSERT_TRUE(other);
    EXPECT_TRUE(convert(*other));
    EXPECT_STREQ(text.CString(), "StepRecordMessage");

    EXPECT_EQ(Count(MT::e_setEngineParameter), 54);
    EXPECT_EQ(Count(MT::e_muteEngine), 1);
    const MessageLogSummary::Bucket* classes = Summary().GetBucket(0);
    EXPECT_EQ(classes->GetSubBucket(reinterpret_cast<uintptr_t>(DeallocationMessage::TheClass()))->GetCount(), 1);
    EXPECT_EQ(classes->GetSubBucket(reinterpret_cast<uintptr_t>(other->Class()))->GetName().StdString(),
              "StepRecordMessage");
    EXPECT_EQ(classes->GetSubBucket(reinterpret_cast<uintptr_t>(VMessaging::Message::TheClass())), nullptr);
    EXPECT_EQ(Summary().GetBucket(514)->GetName().StdString(), MessageType::kMessageTypeStrings[514]);
    EXPECT_EQ(Summary().GetBucket(515), nullptr);
}

TEST_F(UsageLogs, LinesFromSeveralThreadsReachTheLogAndTheSummary)
{
    Settings("summary,detail", "", "");
    Torva* torva = MakeInstrument();
    Torva::Port* port = torva->GetMessagePort();
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([port, t] {
            for (int i = 0; i < 25; ++i) port->PostMessageToSynth(MT::e_setEngineParameter, {t}, {0.5f});
            port->PostMessageToSynth(MT::e_muteEngine, {t}, {false});
        });
    for (std::thread& poster : posters) poster.join();
    EXPECT_EQ(Count(MT::e_setEngineParameter), 100);
    EXPECT_EQ(Count(MT::e_muteEngine), 4);
    const std::string log = torva->GetMessageLogPath().StdString();
    CloseInstrument();
    const std::string text = TestTools::ReadText(log);
    size_t mutes = 0;
    for (size_t at = text.find(",e_muteEngine\n"); at != std::string::npos; at = text.find(",e_muteEngine\n", at + 1))
        ++mutes;
    EXPECT_EQ(mutes, 4u) << text;
    const std::string summary = log.substr(0, log.size() - 3) + "summary.txt";
    const std::string counts = TestTools::ReadText(summary);
    EXPECT_NE(counts.find("logtype:summary\n"), std::string::npos) << counts;
    EXPECT_NE(counts.find("\ne_setEngineParameter,100\n"), std::string::npos) << counts;
    EXPECT_NE(counts.find("\ne_muteEngine,4\n"), std::string::npos) << counts;
}

TEST_F(UsageLogs, TheAudioBlocksPostsNeverEnterTheConvertor)
{
    Settings("summary,detail", "", "");
    Torva* torva = MakeInstrument();
    m_host.Start(44100.0f, 512);
    m_host.ProcessReplacing(512);
    // The mute is posted here and logged; the block's own notices to the
    // synth side (the mixer's new state) are not.
    ASSERT_TRUE(torva->GetMessagePort()->PostMessageToSynth(MT::e_muteEngine, {3}, {true}));
    // The same notice towards the editor is logged at the editor's drain:
    // kept out here, so only the synth side's would count.
    torva->GetMessagePort()->logEditorMessages = false;
    // The set-up's own recalculations (on this thread) were logged.
    const int32_t before = Count(MT::e_updateEngineMuteSoloState);
    {
        TorvaTest::ScopedRealtimeCheck check("a logged instrument's block");
        m_host.ProcessReplacing(512);
        m_host.ProcessReplacing(512);
    }
    EXPECT_TRUE(torva->IsEngineEffectivelyMuted(3));
    EXPECT_EQ(Count(MT::e_muteEngine), 1);
    EXPECT_EQ(Count(MT::e_updateEngineMuteSoloState), before) << "the block's own posts are not logged";
    // The thread that ran the blocks is logged again once they end.
    ASSERT_TRUE(torva->GetMessagePort()->PostMessageToSynth(MT::e_muteEngine, {3}, {false}));
    EXPECT_EQ(Count(MT::e_muteEngine), 2);
}

TEST_F(UsageLogs, TheSummaryIsWrittenOnlyBesideALogOfThisRun)
{
    Settings("summary", "", "");
    Torva* torva = MakeInstrument();
    const std::string log = torva->GetMessageLogPath().StdString();
    CloseInstrument();
    EXPECT_FALSE(fs::exists(log)) << "summary alone writes no detail log";
    EXPECT_TRUE(fs::exists(log.substr(0, log.size() - 3) + "summary.txt"));

    // No folder, so no path: nothing lands in the working folder.
    fs::remove_all(m_folder);
    TestTools::WriteText(m_folder, "in the way");
    const fs::path work = TestTools::TempPath("work");
    fs::create_directories(work);
    const fs::path saved = fs::current_path();
    fs::current_path(work);
    MakeInstrument();
    CloseInstrument();
    fs::current_path(saved);
    EXPECT_TRUE(fs::is_empty(work));
    fs::remove(m_folder);
}

TEST_F(UsageLogs, ClosingEndsAnUploadStalledOnItsServerWithinASecond)
{
    MakeLog("Torva2_msglog_20240101-10_00_00.txt", std::string(100000, 'x'));
    LoopbackServer server;
    server.AddReply({.stall = true});
    Settings("detail", server.URL(""), "");
    Torva* torva = MakeInstrument();
    for (int i = 0; i < 500 && torva->GetUsageLogServer()->CurrentJobProgress() == 0.0f &&
                    server.CountRequests() == 0;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_GT(torva->GetUsageLogServer()->CountJobs(), 0u) << "the upload is running";
    const auto start = std::chrono::steady_clock::now();
    CloseInstrument();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    server.Stop();
    EXPECT_TRUE(fs::exists(m_folder + "/Torva2_msglog_20240101-10_00_00.txt"));
}

TEST_F(UsageLogs, JobTracesAreCutCleanedAndFramed)
{
    Torva* torva = MakeInstrument();
    auto job = VFoundation::MakeRef<VInternet::MultiFileUploadJob>();
    job->GetLog().AddLogString("plain line", false, false);
    job->GetLog().AddLogString(std::string(300, 'b').c_str(), false, false);
    job->GetLog().AddLogString("tab\there \xc3\xa9 bell\x07", false, true);
    job->GetLog().AddLogString(std::string(255, 'c').c_str(), false, false);
    struct Case
    {
        bool completed;
        VFoundation::VJob* job;
        std::string expected;
    };
    auto other = VFoundation::MakeRef<VInternet::FileUploadJob>();
    const Case cases[] = {
        {true, job.get(),
         std::string("Usage logs uploaded:\nUsage log upload output:\nplain line\n") + std::string(255, 'b') +
             "...\ntab|here || bell|\n" + std::string(255, 'c') + "\nEnd of usage log upload output\n"},
        // The first trace took the log.
        {false, job.get(), "Error: Usage logs failed to post\nUsage log upload output:\nEnd of usage log upload output\n"},
        {true, other.get(), ""},
        {false, other.get(), ""},
    };
    for (const Case& c : cases)
    {
        TorvaTest::StderrCapture capture;
        if (c.completed)
            torva->JobCompleted(nullptr, c.job);
        else
            torva->JobAborted(nullptr, c.job);
        EXPECT_EQ(capture.Finish(), c.expected);
    }
}

} // namespace
