// The installer thread on a real job server: a script's chosen sections run
// in order into a log and an uninstall record compared byte for byte, the
// weighted progress, the stop from another thread, and the rules for
// instructions that fail, throw or belong to the {PreRun} block.
#include "EngineTestSupport.h"
#include "InstallLog.h"
#include "InstallerTestInstructions.h"
#include "InstallerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace InstallerTesting {
// Stands in the class's own namespace and in one source file, as the counterpart of
// V_DECLARE_CLASS in the header. The class name appears in the exception rows expected below, so
// renaming the class changes those texts.
V_IMPLEMENT_CLASS(TestWorkInstruction, IInstallerInstruction)
}

namespace {

using InstallerTesting::TestAbortInstruction;
using InstallerTesting::TestWorkInstruction;
using VFoundation::MakeRef;
using VFoundation::VJob;
using VFoundation::VObjectRef;

// Polls every millisecond and gives up after the limit, so a job that never finishes fails the
// test instead of hanging it. The steady clock keeps changes of the system time out of the limit,
// and the condition is tried at least once.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Either release state ends the wait. Waiting for completion alone would run into the time limit
// whenever a job aborts.
bool IsReleased(const VJob& job)
{
    const VJob::State state = job.GetState();
    return state == VJob::kStateReleasedAfterCompletion || state == VJob::kStateReleasedAfterAbort;
}

// Runs the job on its own server, as the wizard does, and waits for its release.
VJob::State RunOnServer(const VObjectRef<CInstallerThread>& job)
{
    VFoundation::VJobServer server("Job Server", 1, 1);
    EXPECT_TRUE(server.AddJobBlocking(job, true));
    EXPECT_TRUE(WaitUntil([&] { return IsReleased(*job); }));
    // Stopped before the state is returned, so the server is no longer at work when the caller
    // inspects the instructions.
    server.StopServer();
    return job->GetState();
}

// Makes an instruction that succeeds and, with an empty row, writes nothing to the log. Callers
// set the remaining fields before the job starts.
VObjectRef<TestWorkInstruction> Work(const std::string& row = "", bool result = true)
{
    auto work = MakeRef<TestWorkInstruction>();
    work->row = row;
    work->result = result;
    return work;
}

// The returned reference points into the section that parser.sections keeps, so it is valid as
// long as the parser holds that section.
CInstallerSection& AddSection(CInstallScriptParser& parser, const char* name, bool selected = true)
{
    auto section = MakeRef<CInstallerSection>(name, std::string(name) + " files", false);
    section->selected = selected;
    parser.sections.AddObjectTyped(section);
    return *section;
}

// Builds the row the log must write. The text may have at most 600 characters, because the padding
// is an unsigned difference that would wrap below zero.
std::string Row(const std::string& text, bool succeeded = true)
{
    return (succeeded ? "|         |" : "| Failure |") + text + std::string(600 - text.size(), ' ') + "|\n";
}

// The same for exceptions, whose text column is 240 wide and sets the limit for the text.
std::string ExceptionRow(const std::string& text)
{
    return "|Exception|" + text + std::string(240 - text.size(), ' ') + "|\n";
}

// The date line and the host block change from run to run.
std::string Masked(std::string log)
{
    // Has to match the heading in the log character for character, including its three leading
    // line feeds, or nothing is masked and the comparison fails.
    const std::string title = "\n\n\nHOST PROPERTIES ------------------------------------------\n\n";
    const std::string rule = "\n" + std::string(62, '-') + "\n";
    // Loops because appended runs leave one host block each in the same file.
    for (size_t at = log.find(title); at != std::string::npos; at = log.find(title, at + 1))
    {
        const size_t body = at + title.size();
        const size_t end = log.find(rule, body);
        if (end == std::string::npos) break;
        // The host block is replaced first. It lies behind the title, so the position in at stays
        // valid for finding the date line.
        log.replace(body, end - body, "<host>");
        // The date line ends with the line feed just before the title.
        const size_t lineEnd = at - 1;
        // Looks for the end of the line before the date. In the first run there is none, so the
        // date starts at 0; in an appended run it starts just after the previous run's closing
        // border.
        const size_t before = lineEnd == 0 ? std::string::npos : log.rfind('\n', lineEnd - 1);
        const size_t dateStart = before == std::string::npos ? 0 : before + 1;
        log.replace(dateStart, lineEnd - dateStart, "<date>");
        // "<date>" and its line feed take 7 characters, so the title now starts at dateStart + 7.
        // Going past it keeps the next search from finding the same block again.
        at = dateStart + 7 + title.size();
    }
    return log;
}

class InstallRun : public ::testing::Test
{
protected:
    // The folder has to exist before a log is opened in it.
    void SetUp() override
    {
        m_folder = EngineTests::InstallRoot() + "/var/log/Torva2";
        std::filesystem::create_directories(m_folder);
    }

    // Loads the script, keeps only the variables it declares and adds the
    // test's instructions. The last section ends the run with the abort line.
    void LoadScript(CInstallScriptParser& parser, const std::string& abortLine)
    {
        // Covers the ways through a section: Core runs to its end, Extras leaves early at
        // ExitSection, Unchosen is skipped and Last aborts. The NoOp after ExitSection and the one
        // after the abort line are there to show that they do not run.
        const std::string script = "{Dorvane}\n{Variables}\nPRODUCT, Torva2\n{GlobalSetup}\n"
                                   "APPLICATION_NAME, $PRODUCT$\n{Pages}\nWelcome, welcome.txt\nFinish, done\n"
                                   "{MainInstall}\n{Section},120, Core, Core files, Required\nNoOp\n"
                                   "{Section},0, Extras, Extra sounds, Optional\nNoOp\nExitSection\nNoOp\n"
                                   "{Section},0, Unchosen, Not chosen, Optional\nNoOp\n"
                                   "{Section},0, Last, Last words, Required\n" + abortLine + "\nNoOp\n";
        // A failed assertion returns from this helper alone, so the caller has to check
        // HasFatalFailure before going on.
        ASSERT_TRUE(parser.Load(EngineTests::WriteScript("run.kro", script)));
        // A second parser for the same user tells how many variables are built in. They come
        // before the script's own, so removing that many from the front leaves PRODUCT and
        // APPLICATION_NAME, and the log holds no paths that change between runs.
        const CInstallScriptParser fresh("tester");
        for (uint64_t i = 0; i < fresh.variables.Count(); ++i) parser.variables.RemoveObjectAtIndex(0);

        CInstallerSection& core = *parser.sections[0];
        auto copied = Work("Copied Torva2.so");
        copied->entry = "/opt/Torva2/Torva2.so";
        auto registry = Work("Wrote Volume");
        // The value is "1,2", so this entry also shows that a comma in a value survives writing
        // and reading back.
        registry->entry = "com.vendrasil.Torva2,Volume,1,2,user";
        registry->entryKind = UninstallEntryKind::Registry;
        // Returns false, which must give a failure row and an exception row without ending the
        // run.
        auto failing = Work("Could not copy Help.pdf", false);
        auto throwing = Work("About to throw");
        // Throws after its row has been written, so the row comes before the exception in the log.
        throwing->throws = true;
        core.instructions.AddObjectTyped(copied);
        core.instructions.AddObjectTyped(registry);
        core.instructions.AddObjectTyped(failing);
        core.instructions.AddObjectTyped(throwing);
        // Deselected after loading, so the section is still listed in the log's section block
        // although it does not run.
        parser.sections[2]->selected = false;
    }

    // The wizard's part: open the log and write its header blocks.
    VObjectRef<CInstallLog> OpenLog(CInstallScriptParser& parser)
    {
        auto log = MakeRef<CInstallLog>(&parser);
        EXPECT_TRUE(log->Open(m_folder.c_str(), "Torva2"));
        // The order of these calls is the order of the blocks in ExpectedRunLog. The table header
        // comes last because the instructions' rows follow it directly.
        log->WriteHostProperties();
        log->WriteVariables(&parser);
        log->WritePages(parser.pages);
        log->WriteSections(parser.sections);
        log->WriteTableHeader();
        return log;
    }

    std::string m_folder;
};

// Text longer than the width is left whole, where Row cuts nothing and relies on short text; the
// comparison keeps the difference from wrapping.
std::string Padded(const std::string& text, size_t width)
{
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

const std::string kRule = "\n" + std::string(62, '-') + "\n";

std::string ExpectedRunLog()
{
    std::string log = "<date>\n\n\n\nHOST PROPERTIES ------------------------------------------\n\n<host>" + kRule;
    log += "\n\n\nVARIABLES DECLARED ------------------------------------------\n\n";
    // Variables are logged as declared, so the application name appears as $PRODUCT$ and not as
    // Torva2.
    log += Padded("PRODUCT", 25) + "\t\tTorva2\n" + Padded("APPLICATION_NAME", 25) + "\t\t$PRODUCT$\n" + kRule;
    log += "\n\n\nPAGES DECLARED ----------------------------------------------\n\n";
    log += Padded("Welcome", 25) + "\t\twelcome.txt\n" + Padded("Finish", 25) + "\t\tdone\n" + kRule;
    log += "\n\n\nSECTIONS DECLARED -------------------------------------------\n\n";
    // The last column says "Optional" or is blank: a required section has one space there, padded
    // to 25.
    log += Padded("Core", 25) + "\t\t" + Padded("Core files", 75) + "\t\t" + Padded(" ", 25) + "\n";
    log += Padded("Extras", 25) + "\t\t" + Padded("Extra sounds", 75) + "\t\t" + Padded("Optional", 25) + "\n";
    log += Padded("Unchosen", 25) + "\t\t" + Padded("Not chosen", 75) + "\t\t" + Padded("Optional", 25) + "\n";
    log += Padded("Last", 25) + "\t\t" + Padded("Last words", 75) + "\t\t" + Padded(" ", 25) + "\n";
    log += kRule + "\n\n\n";
    const std::string border = "+---------+" + std::string(240, '-') + "+\n";
    log += border + "|  Error  |  Instruction Description" + std::string(215, ' ') + "|\n" + border;
    // The failed instruction gives two lines, its own row and an exception naming the section. The
    // thrown error gives an exception without its text "broken". NoOp leaves no row, so Core's own
    // NoOp and the one in Extras do not show.
    log += Row("Copied Torva2.so") + Row("Wrote Volume") + Row("Could not copy Help.pdf", false) +
           ExceptionRow("Failed to execute TestWorkInstruction instruction properly, in section Core") +
           Row("About to throw") + ExceptionRow("Caught unknown exception whilst processing TestWorkInstruction instruction") +
           Row("Section exited") + Row("Installation Aborted!", false);
    log += border;
    return log;
}

// The record holds the two entries added in Core, in the order they ran. The failed instruction
// and the throwing one had no entry to add.
const std::string kRunRecord = "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Torva2\n\n\n"
                               "[File],/opt/Torva2/Torva2.so\n[Registry],com.vendrasil.Torva2,Volume,1,2,user\n";

TEST_F(InstallRun, TwoRunsAppendTheirLogsAndRecordsByteForByte)
{
    for (int run = 1; run <= 2; ++run)
    {
        // The first run's abort says "Exit" and ends as a success, the second's
        // fails the run; both write the same row.
        const bool exits = run == 1;
        CInstallScriptParser parser("tester");
        LoadScript(parser, exits ? "AbortInstallation, Exit" : "AbortInstallation");
        if (HasFatalFailure()) return;
        // The parser is declared before the job and outlives it. The log is handed over without
        // keeping a reference here, so the job is its last owner.
        auto job = MakeRef<CInstallerThread>(nullptr, &parser, OpenLog(parser));
        EXPECT_EQ(RunOnServer(job), exits ? VJob::kStateReleasedAfterCompletion : VJob::kStateReleasedAfterAbort);
        const auto& extras = *parser.sections[1];
        // The NoOp before ExitSection has run and counts 1; the one after it, at index 2, stays at
        // 0.
        EXPECT_EQ(extras.instructions[0]->GetProgress(), 1);
        EXPECT_EQ(extras.instructions[2]->GetProgress(), 0) << "ExitSection ends the section";
        EXPECT_EQ(parser.sections[2]->instructions[0]->GetProgress(), 0) << "an unchosen section does not run";
        EXPECT_EQ(parser.sections[3]->instructions[1]->GetProgress(), 0) << "nothing runs after the abort";
        job = {}; // the log closes when the job lets it go
    }
    std::string once = ExpectedRunLog();
    // The text is expected twice because the second run appends, and masking makes the two runs
    // equal. The differing abort answers do not show in the rows.
    EXPECT_EQ(Masked(TestTools::ReadText(m_folder + "/Torva2_installLog.log")), once + once);
    EXPECT_EQ(TestTools::ReadText(m_folder + "/Torva2_uninstaller.tuv"), kRunRecord + kRunRecord);

    UninstallRecord record;
    ASSERT_EQ(ReadUninstallRecord(m_folder + "/Torva2_uninstaller.tuv", record), UninstallRecordResult::kRead);
    EXPECT_EQ(record.applicationName, "Torva2");
    // Two entries from each run; the second run's header in the middle of the file is passed over.
    // Files are at 0 and 2, registry entries at 1 and 3.
    ASSERT_EQ(record.entries.size(), 4u);
    for (size_t i = 0; i < 4; i += 2)
    {
        EXPECT_EQ(record.entries[i].kind, UninstallEntryKind::File);
        EXPECT_EQ(record.entries[i].path, "/opt/Torva2/Torva2.so");
        EXPECT_EQ(record.entries[i + 1].kind, UninstallEntryKind::Registry);
        EXPECT_EQ(record.entries[i + 1].value, "1,2");
        EXPECT_TRUE(record.entries[i + 1].userScope);
        EXPECT_EQ(record.entries[i + 1].displayText, "defaults com.vendrasil.Torva2.Volume");
    }
}

TEST_F(InstallRun, AnAbortEndsTheRunWithItsAnswer)
{
    // The answer is what the abort instruction returns. True ends the job as completed and false
    // as aborted, and in both cases nothing after it runs.
    for (const bool answer : {true, false})
    {
        CInstallScriptParser parser("tester");
        CInstallerSection& first = AddSection(parser, "First");
        auto before = Work();
        first.instructions.AddObjectTyped(before);
        first.instructions.AddObjectTyped(MakeRef<TestAbortInstruction>(answer));
        auto after = Work();
        AddSection(parser, "Second").instructions.AddObjectTyped(after);
        // An empty log reference is allowed; the job then runs without writing anything.
        auto job = MakeRef<CInstallerThread>(nullptr, &parser, VObjectRef<CInstallLog>());
        EXPECT_EQ(RunOnServer(job), answer ? VJob::kStateReleasedAfterCompletion : VJob::kStateReleasedAfterAbort);
        EXPECT_EQ(before->runs, 1);
        EXPECT_EQ(after->runs, 0);
        // Three instructions of weight 1 make the total 3. The first has added 1, and the abort's
        // own 1 is left out, so the job stays at 1/3.
        EXPECT_FLOAT_EQ(job->GetProgress(), 1.0f / 3.0f) << "the abort's progress is not added";
    }
}

TEST_F(InstallRun, PreRunOnlyInstructionsAbortTheJobWhenReached)
{
    const std::pair<std::string, std::string> lines[] = {
        {"ShowSplashScreen, splash.png, 100", "splash screen"},
        {"SelectPath, PATH, Choose", "select path"},
    };
    for (const auto& [line, what] : lines)
    {
        CInstallScriptParser parser("tester");
        CInstallerSection& section = AddSection(parser, "Main");
        auto before = Work();
        section.instructions.AddObjectTyped(before);
        section.AddInstructionLine(line.c_str(), &parser);
        // The line is accepted when it is added; the refusal comes when the job reaches it.
        ASSERT_EQ(section.instructions.Count(), 2u) << line;
        auto job = MakeRef<CInstallerThread>(nullptr, &parser, VObjectRef<CInstallLog>());
        try
        {
            // Called directly on this thread, so the exception arrives here and its text can be
            // checked. On the server below the same error shows as an aborted job.
            job->DoJob();
            ADD_FAILURE() << what << " did not throw";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string(error.what()).find("You cannot use a " + what + " "), std::string::npos) << error.what();
        }
        EXPECT_EQ(before->runs, 1) << "the instructions before it have run";

        // A new job over the same sections runs the first instruction again, so its count has to
        // be checked before this.
        auto onServer = MakeRef<CInstallerThread>(nullptr, &parser, VObjectRef<CInstallLog>());
        EXPECT_EQ(RunOnServer(onServer), VJob::kStateReleasedAfterAbort);
    }
}

TEST(InstallerProgress, WeightsOfChosenSectionsAndTheRunningInstruction)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, bool>> weights; // per section: weight, chosen
        int32_t completed;                             // progress added by finished instructions
        int32_t running;                               // the current instruction's progress; -1 none
        float expected;
    };
    // In the third case the weights are 6 and 4, the finished instruction added 4 and the running
    // one shows 3, so the job reports (4 + 3) / 10 = 0.7. A total of zero gives 0 instead of a
    // division, and 3 done of 2 gives 1.5, since progress is not capped.
    const Case cases[] = {
        {"nothing weighed", {}, 0, -1, 0.0f},
        {"all weights zero", {{0, true}}, 0, -1, 0.0f},
        {"ten, four done, three running", {{6, true}, {4, true}}, 4, 3, 0.7f},
        {"unchosen weighs nothing", {{5, true}, {100, false}}, 5, -1, 1.0f},
        {"progress beyond the weight", {{2, true}}, 3, -1, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CInstallScriptParser parser("tester");
        std::vector<VObjectRef<TestWorkInstruction>> works;
        for (const auto& [weight, chosen] : c.weights)
        {
            auto work = Work();
            work->weight = weight;
            // Instructions add nothing by default; the first one alone carries the case's
            // completed amount.
            work->progressStep = 0;
            AddSection(parser, "S", chosen).instructions.AddObjectTyped(work);
            works.push_back(work);
        }
        CInstallerThread job(nullptr, &parser, {});
        EXPECT_EQ(job.GetProgress(), 0.0f) << "before the total is known";
        if (!works.empty())
        {
            works[0]->progressStep = c.completed;
            if (c.running >= 0)
            {
                // The last chosen one holds while the test reads.
                works.back()->hold = true;
                // Set before the job starts and kept while the instruction holds, since Execute
                // adds its own progress after the hold.
                works.back()->SetProgress(c.running);
            }
        }
        // DoJob does not return while an instruction holds, so it runs on its own thread and the
        // test reads the progress from this one.
        std::thread worker([&] { job.DoJob(); });
        if (c.running >= 0)
        {
            // The last instruction has started, so the first one is finished and its progress
            // already counts.
            ASSERT_TRUE(WaitUntil([&] { return works.back()->started.load(); }));
            EXPECT_NEAR(job.GetProgress(), c.expected, 1e-6);
            works.back()->hold = false;
        }
        worker.join();
        // With nothing held there is no steady moment during the run, so the value is read after
        // the thread has ended.
        if (c.running < 0)
        {
            EXPECT_NEAR(job.GetProgress(), c.expected, 1e-6);
        }
    }
}

TEST(InstallerProgress, AbortFromAnotherThreadStopsBeforeTheNextInstruction)
{
    CInstallScriptParser parser("tester");
    CInstallerSection& section = AddSection(parser, "Main");
    auto running = Work();
    // The hold is never lifted in this test, so the call to Abort is the one thing that lets this
    // instruction finish.
    running->hold = true;
    auto next = Work();
    section.instructions.AddObjectTyped(running);
    section.instructions.AddObjectTyped(next);
    auto later = Work();
    AddSection(parser, "Later").instructions.AddObjectTyped(later);
    auto job = MakeRef<CInstallerThread>(nullptr, &parser, VObjectRef<CInstallLog>());

    VFoundation::VJobServer server("Job Server", 1, 1);
    ASSERT_TRUE(server.AddJobBlocking(job, true));
    // Aborting before the instruction has started would test a job that has not begun its work.
    ASSERT_TRUE(WaitUntil([&] { return running->started.load(); }));
    // Reads the progress while the other thread aborts. The values are not checked, as they depend
    // on timing; what counts is that the two calls can overlap.
    std::thread main([&] {
        for (int i = 0; i < 1000; ++i) (void)job->GetProgress();
    });
    std::thread other([&] { EXPECT_TRUE(job->AbortJob()); });
    other.join();
    main.join();
    ASSERT_TRUE(WaitUntil([&] { return IsReleased(*job); }));
    server.StopServer();
    EXPECT_TRUE(running->aborted.load()) << "the running instruction is asked to stop";
    // Neither the rest of the same section nor the following section may start once the stop is
    // requested.
    EXPECT_EQ(next->runs, 0);
    EXPECT_EQ(later->runs, 0);
    EXPECT_TRUE(job->IsStopRequested());
    EXPECT_EQ(job->GetState(), VJob::kStateReleasedAfterAbort);
}

// Kept at namespace scope so that the hook, which captures nothing, can reach it.
int g_restarts = 0;

TEST(InstallerRun, PreferenceCacheRestartFollowsTheSystemsMinorVersion)
{
    CInstallerThread::SetPreferencesRestartHook([] { ++g_restarts; });
    struct Case
    {
        const char* version;
        int registryWrites;
        int expected;
    };
    // A restart is due once per run, however many registry writes there were, and not at all
    // without one. The minor number decides: 9 restarts and 8 does not, and 11.2.0 does not
    // either, because its minor number is 2 although the version is higher.
    const Case cases[] = {{"10.9.5", 1, 1}, {"10.9.5", 3, 1}, {"10.8.2", 2, 0}, {"11.2.0", 1, 0}, {"10.12.0", 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + " with " + std::to_string(c.registryWrites));
        // Limited to this pass of the loop, and set before the job runs so that the job sees it.
        EngineTests::ScopedSystemVersion version(c.version);
        CInstallScriptParser parser("tester");
        CInstallerSection& section = AddSection(parser, "Main");
        section.instructions.AddObjectTyped(Work());
        for (int i = 0; i < c.registryWrites; ++i)
            section.AddInstructionLine("WriteRegistryEntry, user, com.vendrasil.Test, Key, string, 1", &parser);
        // Reset just before the run, so the count belongs to this case alone.
        g_restarts = 0;
        CInstallerThread job(nullptr, &parser, {});
        EXPECT_TRUE(job.DoJob());
        EXPECT_EQ(g_restarts, c.expected);
    }
    // The hook is shared by all jobs in the process, so it is taken out again to keep later tests
    // from calling it.
    CInstallerThread::SetPreferencesRestartHook(nullptr);
}

TEST(InstallerRun, ALoopingSectionIsCutAndTheNextSectionRuns)
{
    CInstallScriptParser parser("tester");
    CInstallScriptParser* p = &parser;
    auto log = MakeRef<CInstallLog>(p);
    const std::string folder = EngineTests::InstallRoot() + "/loop";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(log->Open(folder.c_str(), "Loop"));
    CInstallerSection& looping = AddSection(parser, "Looping");
    looping.instructions.AddObjectTyped(Work());
    // Steps back by one to the work before it, so the section goes 0, 1, 0, 1 and has no end of
    // its own.
    looping.instructions.AddObjectTyped(MakeRef<InstallerTesting::TestJumpInstruction>(-1));
    auto after = Work();
    AddSection(parser, "After").instructions.AddObjectTyped(after);
    {
        CInstallerThread job(nullptr, &parser, log);
        // Drops this reference so the job holds the log alone. The log then closes with the job at
        // the end of the block, before its file is read.
        log = {};
        // Cutting the loop counts as an exception in the log, not as a failed run, so the job
        // still succeeds.
        EXPECT_TRUE(job.DoJob());
    }
    EXPECT_EQ(after->runs, 1);
    const std::string text = TestTools::ReadText(folder + "/Loop_installLog.log");
    EXPECT_NE(text.find("|Exception|Instruction loop limit reached in section Looping"), std::string::npos);
}

} // namespace
