// The removal job on a real job server, as the window runs it: newest entry
// first, the pause before a shared file answered both ways, aborts, an empty
// record and the progress sum.
#include "UninstallTestSupport.h"
#include "UninstallerThread.h"
#include "VJob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace UninstallTests;
using VFoundation::MakeRef;
using VFoundation::VJob;
using VFoundation::VObjectRef;

// True for both end states, so a wait ends whether the job ran through or was aborted.
bool IsReleased(const VJob& job)
{
    // Read once: the server's thread may change the state between two reads, and both comparisons
    // must judge the same value.
    const VJob::State state = job.GetState();
    return state == VJob::kStateReleasedAfterCompletion || state == VJob::kStateReleasedAfterAbort;
}

bool WaitForRelease(const VJob& job)
{
    // A job that is never released fails the test after 60 seconds instead of hanging the run. The
    // steady clock is not moved by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!IsReleased(job))
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Each test gets its own server, parser and folder. The order is Load, then a job made on
// m_parser, then Run; the job is given the parser's address, so the parser has to outlive it.
class RemovalRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_base = Folder(std::string("thread-") + info->name());
        ASSERT_TRUE(m_server.StartServer());
    }
    void TearDown() override { m_server.StopServer(); }

    // Loads a record of the given entry lines ("@" stands for the test's folder).
    void Load(const std::vector<std::string>& lines)
    {
        std::string text = kHeader;
        for (std::string line : lines)
        {
            // "[File],@/first" becomes "[File]," plus m_base plus "/first". The search starts
            // again from the front after each replacement, so m_base itself must hold no "@".
            for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@')) line.replace(at, 1, m_base);
            text += line + "\n";
        }
        TestTools::WriteText(m_base + "/record.tuv", text);
        // A failed ASSERT returns from the function it stands in, which is why Load has to stay
        // void.
        ASSERT_TRUE(m_parser.Load((m_base + "/record.tuv").c_str()));
    }

    // One run of the job on the server, as the window queues it.
    VJob::State Run(const VObjectRef<CUninstallerThread>& job)
    {
        // A job may come here again after its first release. It then enters with a released state,
        // so the wait below relies on AddJobBlocking having moved the state on before it returns.
        EXPECT_TRUE(m_server.AddJobBlocking(job, true));
        EXPECT_TRUE(WaitForRelease(*job));
        return job->GetState();
    }

    std::string m_base;
    CUninstallScriptParser m_parser {"tester"};
    // Declared after the parser, so it is destroyed before the parser.
    VFoundation::VJobServer m_server {"Job Server", 1, 1};
};

TEST_F(RemovalRun, TheEntryRecordedLastIsRemovedFirst)
{
    // Nested folders only go when the innermost goes first.
    fs::create_directories(m_base + "/a/b/c");
    // Recorded outermost first, so a walk in record order would meet /a while it still holds b.
    Load({"[Folder],@/a", "[Folder],@/a/b", "[Folder],@/a/b/c"});
    auto job = MakeRef<CUninstallerThread>(nullptr, &m_parser);
    EXPECT_EQ(Run(job), VJob::kStateReleasedAfterCompletion);
    EXPECT_TRUE(job->IsFinished());
    EXPECT_FALSE(Exists(m_base + "/a"));
    EXPECT_TRUE(job->GetFailures().IsEmpty());
    // Progress is compared exactly, so the expected value is built by the same three float
    // additions, not written as 1.0f.
    const float step = 1.0f / 3.0f;
    EXPECT_EQ(job->GetProgress(), step + step + step);
    // The walk ends at the entry recorded first, and the item stays readable after the job is
    // done.
    EXPECT_EQ(job->GetCurrentItem().StdString(), m_base + "/a");
}

TEST_F(RemovalRun, ASharedEntryPausesTheJobAndIsHandledOnceEitherWay)
{
    for (const bool answer : {false, true})
    {
        SCOPED_TRACE(answer ? "remove it" : "leave it");
        // A folder of its own for each answer, so the second round does not meet what the first
        // one left.
        m_base = Folder(answer ? "shared-yes" : "shared-no");
        MakeFile(m_base + "/first");
        MakeFile(m_base + "/Common.so");
        MakeFile(m_base + "/last");
        // The second round loads into the same parser. The thirds checked below hold only if the
        // new record replaces the old one; six entries would give sixths.
        Load({"[File],@/first", "[Shared],@/Common.so", "[File],@/last"});
        auto job = MakeRef<CUninstallerThread>(nullptr, &m_parser);
        // A pause is no state of its own: the run completes and is released as usual, and only
        // IsAsking without IsFinished tells it from the end.
        EXPECT_EQ(Run(job), VJob::kStateReleasedAfterCompletion);
        ASSERT_TRUE(job->IsAsking());
        EXPECT_FALSE(job->IsFinished());
        EXPECT_FALSE(Exists(m_base + "/last"));
        EXPECT_TRUE(Exists(m_base + "/Common.so"));
        EXPECT_TRUE(Exists(m_base + "/first"));
        EXPECT_EQ(job->GetQuestion().StdString(),
                  "The file\n" + m_base +
                      "/Common.so\nis a shared resource.\nIf you remove this file other applications may stop working.\n"
                      "No harm will be caused to your system by leaving it in place.\nIf you are unsure what to do, "
                      "leave the file in place.\nClick 'OK' to delete the file and 'CANCEL' to leave the file in place");
        EXPECT_EQ(job->GetProgress(), 1.0f / 3.0f) << "the shared entry is not counted yet";

        // The window's answer, then the same job again.
        job->SetAnswer(answer);
        MakeFile(m_base + "/last", "put back: a second visit would take it again");
        EXPECT_EQ(Run(job), VJob::kStateReleasedAfterCompletion);
        EXPECT_TRUE(job->IsFinished());
        EXPECT_FALSE(job->IsAsking());
        EXPECT_TRUE(job->GetQuestion().IsEmpty());
        EXPECT_EQ(Exists(m_base + "/Common.so"), !answer);
        EXPECT_FALSE(Exists(m_base + "/first"));
        EXPECT_TRUE(Exists(m_base + "/last")) << "each entry is handled once";
        // Leaving the file on the user's answer is not a failure, and the entry still adds its
        // third to the progress.
        EXPECT_TRUE(job->GetFailures().IsEmpty());
        const float step = 1.0f / 3.0f;
        EXPECT_EQ(job->GetProgress(), step + step + step);
    }
}

TEST_F(RemovalRun, AnAbortAfterTheAnswerLeavesTheRestInPlaceAndUnlisted)
{
    MakeFile(m_base + "/first");
    MakeFile(m_base + "/Common.so");
    MakeFile(m_base + "/last");
    Load({"[File],@/first", "[Shared],@/Common.so", "[File],@/last"});
    auto job = MakeRef<CUninstallerThread>(nullptr, &m_parser);
    EXPECT_EQ(Run(job), VJob::kStateReleasedAfterCompletion);
    ASSERT_TRUE(job->IsAsking());
    job->SetAnswer(true);
    // The abort is requested between two runs, so it must survive the job being queued again. The
    // answer was yes and Common.so still stays, so the abort has to win over a pending answer.
    EXPECT_TRUE(job->AbortJob());
    EXPECT_EQ(Run(job), VJob::kStateReleasedAfterAbort);
    EXPECT_TRUE(Exists(m_base + "/Common.so"));
    EXPECT_TRUE(Exists(m_base + "/first"));
    EXPECT_FALSE(job->IsFinished());
    EXPECT_TRUE(job->GetFailures().IsEmpty());
}

TEST_F(RemovalRun, AnAbortFromAnotherThreadStopsTheWalk)
{
    // Enough entries that the walk is still going when this thread has seen the first progress and
    // calls AbortJob.
    constexpr int kEntries = 20000;
    std::vector<std::string> lines;
    for (int i = 0; i < kEntries; ++i)
    {
        const std::string name = "/f" + std::to_string(i);
        MakeFile(m_base + name);
        lines.push_back("[File],@" + name);
    }
    Load(lines);
    auto job = MakeRef<CUninstallerThread>(nullptr, &m_parser);
    // Queued without Run, which would only return once the job is released.
    ASSERT_TRUE(m_server.AddJobBlocking(job, true));
    // The main thread reads the progress and the item while the job writes them.
    while (job->GetProgress() == 0.0f && !IsReleased(*job))
    {
        (void)job->GetCurrentItem();
        std::this_thread::yield();
    }
    // Progress above zero means at least one entry is through. The walk starts at f19999, so that
    // file is gone, while f0 would need all the others handled first.
    EXPECT_TRUE(job->AbortJob());
    ASSERT_TRUE(WaitForRelease(*job));
    EXPECT_EQ(job->GetState(), VJob::kStateReleasedAfterAbort);
    EXPECT_FALSE(job->IsFinished());
    EXPECT_TRUE(Exists(m_base + "/f0")) << "the oldest entry comes last";
    EXPECT_FALSE(Exists(m_base + "/f" + std::to_string(kEntries - 1)));
    EXPECT_TRUE(job->GetFailures().IsEmpty());
    EXPECT_LT(job->GetProgress(), 1.0f);
}

TEST_F(RemovalRun, FailuresAreListedAndTheWalkGoesOn)
{
    MakeFile(m_base + "/Full.bundle/inside");
    MakeFile(m_base + "/after");
    // Walked from the end: the x.dll entry adds no failure, the folder fails because "inside" is
    // not in the record and is not removed for it, and "after" must still go.
    Load({"[File],@/after", "[Folder],@/Full.bundle", "[RegisterDLL],x.dll"});
    auto job = MakeRef<CUninstallerThread>(nullptr, &m_parser);
    EXPECT_EQ(Run(job), VJob::kStateReleasedAfterCompletion);
    // ASSERT, since the next line reads element 0.
    ASSERT_EQ(job->GetFailures().Count(), 1u);
    EXPECT_EQ(job->GetFailures()[0]->GetDisplayText().StdString(), m_base + "/Full.bundle");
    EXPECT_FALSE(Exists(m_base + "/after"));
}

TEST_F(RemovalRun, AnEmptyRecordCompletesAtOnceAndNoParserIsNoJob)
{
    Load({});
    auto job = MakeRef<CUninstallerThread>(nullptr, &m_parser);
    EXPECT_EQ(Run(job), VJob::kStateReleasedAfterCompletion);
    EXPECT_TRUE(job->IsFinished());
    // No entry means no step is added, so a finished job can stand at 0. The end has to be read
    // from IsFinished, not from a full progress.
    EXPECT_EQ(job->GetProgress(), 0.0f);

    // Made by its class name, the job never gets a parser. It must then end as aborted, so that it
    // cannot be taken for a completed removal.
    auto orphan = VFoundation::VObjectRefCast<CUninstallerThread>(VFoundation::VClass::ClassForClassName("CUninstallerThread")->NewInstance());
    ASSERT_TRUE(orphan);
    EXPECT_STREQ(CUninstallerThread::TheClass()->Parent()->Name(), "VJob");
    EXPECT_EQ(Run(orphan), VJob::kStateReleasedAfterAbort);
    // The nested class goes by its short name, without the enclosing class.
    EXPECT_STREQ(CUninstallScriptParser::CUninstallOption::TheClass()->Name(), "CUninstallOption");
}

} // namespace
