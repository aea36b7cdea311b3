/*
 * Runs VJobServer with real worker threads and checks which job starts when, how each one ends and
 * which delegate calls it causes. Many tests follow one scheme: a job with its hold flag set
 * occupies the single worker, further jobs pile up behind it, then the flag is cleared and the
 * test polls until the server counts no jobs. The delegates write down what the server tells them,
 * and the tests compare that record with a literal sequence. Flags and records are shared between
 * the test thread and the server's threads, hence the atomics and the mutex. A held job has to be
 * let go before a stop can finish.
 */
#include "ScopedRealtimeCheck.h"
#include "VException.h"
#include "StderrCapture.h"
#include "VJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace VFoundation;

namespace jobtest {

// Records every delegate call as "<job name>:<event>".
class Recorder : public IVJobDelegate
{
public:
    void JobQueued(VJobServer*, VJob* j) override { Add(j, "queued"); }
    void JobStarted(VJobServer*, VJob* j) override { Add(j, "started"); }
    void JobCompleted(VJobServer*, VJob* j) override { Add(j, "completed"); }
    void JobAborted(VJobServer*, VJob* j) override { Add(j, "aborted"); }
    void JobReleasing(VJobServer*, VJob* j) override { Add(j, "released"); }

    // Returns a copy taken under the lock, so a caller can walk it while the server's threads keep
    // appending.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> g(mutex);
        return events;
    }
    // Filters one snapshot by the prefix "<job>:" and cuts the prefix off: for job "good",
    // "good:queued" loses 5 characters and leaves "queued". The colon belongs to the prefix,
    // otherwise job "a" would also collect the events of "again". Jobs that share a name are
    // merged.
    std::vector<std::string> EventsOf(const std::string& job)
    {
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (e.rfind(job + ":", 0) == 0) out.push_back(e.substr(job.size() + 1));
        return out;
    }

private:
    // Defined below TestJob, because its cast needs the complete type.
    void Add(VJob* j, const char* what);
    std::mutex mutex;
    std::vector<std::string> events;
};

// A job that can be held at its start, to fill a worker deterministically.
class TestJob : public VJob
{
public:
    V_DECLARE_CLASS(TestJob)
    TestJob(IVJobDelegate* d = nullptr, std::string jobName = "", bool result = true)
        : VJob(d, TestJob::TheClass()), name(std::move(jobName)), outcome(result)
    {
    }
    // Raises started before it waits, so a test that has seen the flag knows that the worker is
    // occupied and that later jobs stay behind it. The wait looks at nothing but hold: a job that
    // was killed also stays here until the test clears the flag.
    bool DoJob() override
    {
        started = true;
        while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (throws) throw VException(6, this, "bad", -1);
        return outcome;
    }
    float JobProgress() override { return progress; }

    // Prefix under which Recorder files the events; keep it unique within a test that looks events
    // up by name.
    std::string name;
    int number = 0;
    bool outcome;
    // A plain field like outcome and progress, so set it before the job is handed to a server.
    // Only hold and started may change while the worker has the job.
    bool throws = false;
    float progress = 0.0f;
    std::atomic<bool> hold{false};
    std::atomic<bool> started{false};
};
V_IMPLEMENT_CLASS(TestJob, VJob)

void Recorder::Add(VJob* j, const char* what)
{
    std::lock_guard<std::mutex> g(mutex);
    // The cast is unchecked: each job that reports to a Recorder has to be a TestJob or derive
    // from it, as Foreign does below.
    events.push_back(static_cast<TestJob*>(j)->name + ":" + what);
}

// Polls about once a millisecond on the calling thread and returns as soon as the condition holds.
// The condition is tried once more after the deadline, so one that came true during the last sleep
// still counts. It may run many times and should have no side effects.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Builds a job without submitting it. The priority is set here, before a server sees the job. With
// a null recorder the job runs without a delegate.
VObjectRef<TestJob> Job(Recorder* r, const char* name, int priority = 0, bool result = true)
{
    auto job = MakeRef<TestJob>(r, name, result);
    job->SetPriority(priority);
    return job;
}

// A server whose queueing, as the feeder calls it, is slow: it holds a job
// between the ring and the queue long enough to be seen there.
class SlowQueueServer : public VJobServer
{
public:
    using VJobServer::VJobServer;
    bool AddJobBlocking(VObjectRef<VJob> job, bool startIfNeeded) override
    {
        // Sleeps before the base call, while the job has left the ring but is not yet queued. The
        // flag starts off so that a test can add its blocker without the delay.
        if (slow.load()) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return VJobServer::AddJobBlocking(std::move(job), startIfNeeded);
    }
    std::atomic<bool> slow{false};
};

// Records the order in which jobs start, by their priority and number.
class StartOrder : public IVJobDelegate
{
public:
    void JobQueued(VJobServer*, VJob*) override {}
    void JobStarted(VJobServer*, VJob* j) override { started.push_back(static_cast<TestJob*>(j)->number); }
    void JobCompleted(VJobServer*, VJob*) override {}
    void JobAborted(VJobServer*, VJob*) override {}
    void JobReleasing(VJobServer*, VJob*) override { released.fetch_add(1); }
    std::vector<int> started; // one worker: only its thread writes
    // The test reads started only after this atomic has reached the expected total, which is why
    // the vector gets by without a lock.
    std::atomic<int> released{0};
};

} // namespace jobtest

using namespace jobtest;

// Expects higher priorities first and, within one priority, the order of adding: 5, 5, 0, -1
// although p0 was added before both fives.
TEST(JobServers, PriorityOrderWithEqualPrioritiesInAddedOrder)
{
    // Declared before the server and therefore destroyed after it, so a late delegate call still
    // finds the recorder alive.
    Recorder recorder;
    VJobServer server("Alloc server", 20, 1);
    server.StartServer();
    auto blocker = Job(&recorder, "blocker");
    blocker->hold = true;
    ASSERT_TRUE(server.AddJobBlocking(blocker, false));
    // Without this wait the blocker could still be queued when p5a arrives, and its priority of 0
    // would let p5a start first.
    ASSERT_TRUE(WaitUntil([&] { return blocker->started.load(); }));
    for (auto [name, priority] : {std::pair{"p0", 0}, {"p5a", 5}, {"p5b", 5}, {"pminus", -1}})
        ASSERT_TRUE(server.AddJobBlocking(Job(&recorder, name, priority), false));
    // The blocker is running and no longer pending, so only the four later jobs count.
    EXPECT_EQ(server.CountPendingJobs(), 4u);
    blocker->hold = false;
    ASSERT_TRUE(WaitUntil([&] { return server.CountJobs() == 0; }));
    std::vector<std::string> starts;
    // ":started" has 8 characters, so "p5a:started" with 11 yields its first 3, "p5a". The size
    // test comes first because the unsigned subtraction would wrap for a shorter string.
    for (const std::string& e : recorder.Events())
        if (e.size() > 8 && e.compare(e.size() - 8, 8, ":started") == 0) starts.push_back(e.substr(0, e.size() - 8));
    EXPECT_EQ(starts, (std::vector<std::string>{"blocker", "p5a", "p5b", "p0", "pminus"}));
    EXPECT_TRUE(server.StopServer());
}

// Covers the ways a job can end: returning true completes it, while returning false, throwing or
// being killed aborts it.
TEST(JobServers, StatesOfCompletedFailedThrowingAndKilledJobs)
{
    Recorder recorder;
    VJobServer server("Slice server", 4, 1);
    auto good = Job(&recorder, "good");
    auto bad = Job(&recorder, "bad", 0, false);
    auto throwing = Job(&recorder, "throwing");
    throwing->throws = true;
    ASSERT_TRUE(server.AddJobBlocking(good, true)); // starts the server
    ASSERT_TRUE(server.AddJobBlocking(bad, false));
    ASSERT_TRUE(server.AddJobBlocking(throwing, false));
    ASSERT_TRUE(WaitUntil([&] { return server.CountJobs() == 0; }));
    using V = std::vector<std::string>;
    EXPECT_EQ(recorder.EventsOf("good"), (V{"queued", "started", "completed", "released"}));
    EXPECT_EQ(recorder.EventsOf("bad"), (V{"queued", "started", "aborted", "released"}));
    EXPECT_EQ(recorder.EventsOf("throwing"), (V{"queued", "started", "aborted", "released"}));
    // The test's own references keep the jobs alive after the server has let go of them, so their
    // final state can still be read.
    EXPECT_EQ(good->GetState(), VJob::kStateReleasedAfterCompletion);
    EXPECT_TRUE(good->WasCompletedSuccessfully());
    EXPECT_EQ(bad->GetState(), VJob::kStateReleasedAfterAbort);
    EXPECT_FALSE(bad->WasCompletedSuccessfully());

    // A running job that is killed ends aborted whatever DoJob returns; a
    // pending one is aborted and never starts.
    auto running = Job(&recorder, "running");
    // The held job keeps the only worker busy, which guarantees that the next job is still pending
    // when it is killed.
    running->hold = true;
    auto pending = Job(&recorder, "pending");
    ASSERT_TRUE(server.AddJobBlocking(running, false));
    ASSERT_TRUE(WaitUntil([&] { return running->started.load(); }));
    ASSERT_TRUE(server.AddJobBlocking(pending, false));
    EXPECT_TRUE(server.KillJob(pending.get()));
    // Reports true although the job is still inside DoJob. The kill shows only when DoJob returns,
    // after hold is cleared below.
    EXPECT_TRUE(server.KillJob(running.get()));
    auto stranger = Job(&recorder, "stranger");
    // A job that was never added is not found, and the call says so by returning false.
    EXPECT_FALSE(server.KillJob(stranger.get()));
    running->hold = false;
    ASSERT_TRUE(WaitUntil([&] { return server.CountJobs() == 0; }));
    // DoJob returns true here, since outcome keeps its default, yet the job ends as aborted.
    EXPECT_EQ(recorder.EventsOf("running"), (V{"queued", "started", "aborted", "released"}));
    // A job killed while pending gets no "released" event, unlike one that reached the worker.
    EXPECT_EQ(recorder.EventsOf("pending"), (V{"queued", "aborted"}));
    EXPECT_TRUE(server.StopServer());
}

// A job whose work throws, a foundation exception or any other, is reported
// aborted, released with 7, and the worker goes on with the next job.
TEST(JobServers, ThrowingJobsAreReleasedAbortedAndTheNextJobRuns)
{
    // Replaces DoJob completely, so the started and hold flags play no part. It throws a standard
    // library exception to reach the handling for types other than VException.
    struct Foreign : TestJob
    {
        using TestJob::TestJob;
        bool DoJob() override { throw std::runtime_error("not ours"); }
    };
    Recorder recorder;
    VJobServer server("Throwing server", 4, 1);
    auto throwing = Job(&recorder, "throwing");
    throwing->throws = true;
    auto foreign = MakeRef<Foreign>(&recorder, "foreign");
    // Added last at the same priority, so it runs only after both throwing jobs; its completion
    // shows that the worker survived them.
    auto next = Job(&recorder, "next");
    TorvaTest::StderrCapture capture;
    ASSERT_TRUE(server.AddJobBlocking(throwing, true));
    ASSERT_TRUE(server.AddJobBlocking(foreign, false));
    ASSERT_TRUE(server.AddJobBlocking(next, false));
    ASSERT_TRUE(WaitUntil([&] { return server.CountJobs() == 0; }));
    // Stopped before the capture is read, so that the worker has finished writing its messages.
    EXPECT_TRUE(server.StopServer());
    const std::string errors = capture.Finish();
    EXPECT_EQ(throwing->GetState(), VJob::kStateReleasedAfterAbort);
    EXPECT_EQ(foreign->GetState(), VJob::kStateReleasedAfterAbort);
    EXPECT_EQ(next->GetState(), VJob::kStateReleasedAfterCompletion);
    using V = std::vector<std::string>;
    EXPECT_EQ(recorder.EventsOf("foreign"), (V{"queued", "started", "aborted", "released"}));
    // Each kind of exception has its own message, and both must appear because one job of each
    // kind ran.
    EXPECT_NE(errors.find("VJobServer::ServerThread - A VException occured!\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("VJobServer::ServerThread - An unrecognised exception occured!\n"), std::string::npos) << errors;
}

// Compares how jobs fare under KillAllJobs and under StopServer: the first drops pending ones
// silently, the second reports them aborted. In both cases the running job ends as aborted once it
// returns.
TEST(JobServers, StopWhileAJobRunsAndKillAll)
{
    Recorder recorder;
    VJobServer server("ExportServer", 4, 1);
    server.StartServer();
    auto running = Job(&recorder, "running");
    running->hold = true;
    ASSERT_TRUE(server.AddJobBlocking(running, false));
    ASSERT_TRUE(WaitUntil([&] { return running->started.load(); }));
    ASSERT_TRUE(server.AddJobBlocking(Job(&recorder, "a"), false));
    ASSERT_TRUE(server.AddJobBlocking(Job(&recorder, "b"), false));
    EXPECT_TRUE(server.KillAllJobs());
    EXPECT_EQ(server.CountPendingJobs(), 0u);
    EXPECT_EQ(recorder.EventsOf("a"), (std::vector<std::string>{"queued"})); // dropped without a call
    // Added after KillAllJobs while the worker is still held, so it is pending when the server
    // stops.
    ASSERT_TRUE(server.AddJobBlocking(Job(&recorder, "c"), false));

    // StopServer blocks this thread until the held job returns, so another thread has to clear the
    // flag; doing it here after the stop would wait forever. The 20 ms give the stop time to begin
    // first.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running->hold = false;
    });
    EXPECT_TRUE(server.StopServer()); // waits for the running job
    release.join();
    EXPECT_EQ(recorder.EventsOf("running"), (std::vector<std::string>{"queued", "started", "aborted", "released"}));
    // Never started: the stop aborted it in the queue, and as with a killed pending job no
    // "released" follows.
    EXPECT_EQ(recorder.EventsOf("c"), (std::vector<std::string>{"queued", "aborted"}));
    EXPECT_FALSE(server.IsRunning());

    // A stopped server starts again.
    ASSERT_TRUE(server.AddJobBlocking(Job(&recorder, "again"), true));
    // Four events mean queued, started, completed and released, so the restarted server took the
    // job all the way through.
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventsOf("again").size() == 4; }));
}

// Measures the submission alone: the jobs are built beforehand, and the counters are read before
// anything else can allocate.
TEST(JobServers, NonBlockingSubmissionTakesNoAllocation)
{
    Recorder recorder;
    VJobServer server("Sampler server", 1, 1);
    server.StartServer();
    auto blocker = Job(&recorder, "blocker");
    blocker->hold = true;
    ASSERT_TRUE(server.AddJobBlocking(blocker, false));
    ASSERT_TRUE(WaitUntil([&] { return blocker->started.load(); }));

    // Made before the real-time section: the submission only hands it over.
    VObjectRef<VJob> first = Job(&recorder, "first");
    // Held as VObjectRef<VJob>, the type the server takes, so that passing it needs no conversion
    // from a TestJob reference.
    VObjectRef<VJob> second = Job(&recorder, "second");
    bool firstAdded = false;
    uint64_t allocations = 0, frees = 0;
    {
        TorvaTest::AllocationCounter counter;
        firstAdded = server.AddJobNonBlocking(std::move(first), false);
        allocations = counter.Allocations();
        frees = counter.Frees();
    }
    // Checked after the counted scope has closed, so that nothing the assertions allocate can
    // enter the numbers.
    EXPECT_TRUE(firstAdded);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    // The blocker and the first job make two, whether or not the feeder has already moved the job.
    EXPECT_GE(server.CountJobs(), 2u); // counted while in the ring or the queue
    // Waits for the feeder to carry the job from the ring into the queue, where it shows up as
    // pending behind the blocker.
    ASSERT_TRUE(WaitUntil([&] { return server.CountPendingJobs() == 1; }));
    blocker->hold = false;
    ASSERT_TRUE(WaitUntil([&] { return server.CountJobs() == 0; }));
    EXPECT_EQ(recorder.EventsOf("first"), (std::vector<std::string>{"queued", "started", "completed", "released"}));
    // The ring holds a single job, so this succeeds only because the first one has left it.
    EXPECT_TRUE(server.AddJobNonBlocking(second, false));
    ASSERT_TRUE(WaitUntil([&] { return recorder.EventsOf("second").size() == 4; }));
}

// Shows that a full ring makes the call return false at once, and that the refused job is left
// with its caller.
TEST(JobServers, RingOfOneRefusesASecondJobUntilTheFeederTookTheFirst)
{
    VJobServer server("FindServer", 1, 1); // not started: the feeder never takes it
    VObjectRef<VJob> one = Job(nullptr, "one");
    VObjectRef<VJob> two = Job(nullptr, "two");
    {
        TorvaTest::ScopedRealtimeCheck check("real-time job submission");
        EXPECT_TRUE(server.AddJobNonBlocking(one, false));
        EXPECT_FALSE(server.AddJobNonBlocking(two, false));
    }
    // The job in the ring is counted even though no thread has been started to take it.
    EXPECT_EQ(server.CountJobs(), 1u);
    EXPECT_EQ(two->RetainCount(), 1); // the caller still holds it
}

// Samples the count while a job passes from ring to queue. A job that was briefly in neither count
// would show up as 1 instead of 2.
TEST(JobServers, CountJobsSeesAJobWhileTheFeederMovesIt)
{
    SlowQueueServer server("Alloc server", 4, 1);
    server.StartServer();
    auto blocker = Job(nullptr, "blocker");
    blocker->hold = true;
    ASSERT_TRUE(server.AddJobBlocking(blocker, false));
    ASSERT_TRUE(WaitUntil([&] { return blocker->started.load(); }));

    server.slow = true;
    // Returns without the 30 ms delay; that falls on the feeder, which queues the job through the
    // slowed override.
    ASSERT_TRUE(server.AddJobNonBlocking(Job(nullptr, "moving"), false));
    int missed = 0;
    // The window is twice the 30 ms delay, so samples fall both during the move and after it. The
    // loop does not sleep, to sample as densely as it can.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    while (std::chrono::steady_clock::now() < until)
        if (server.CountJobs() != 2) ++missed; // the blocker and the job, wherever it is
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(server.CountPendingJobs(), 1u);
    blocker->hold = false;
    ASSERT_TRUE(WaitUntil([&] { return server.CountJobs() == 0; }));
    EXPECT_TRUE(server.StopServer());
}

// Lets two threads start a stopped server at the same moment, one through the queue and one
// through the ring. Twenty rounds give the race many chances to go wrong.
TEST(JobServers, ThreadsStartingAStoppedServerAtOnceStartItOnce)
{
    VJobServer server("Alloc server", 4, 1);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        auto a = Job(nullptr, "a");
        auto b = Job(nullptr, "b");
        // Both threads spin on this flag, so that their calls overlap instead of following the
        // order in which the threads were created.
        std::atomic<bool> go{false};
        std::thread first([&] {
            while (!go.load()) {}
            server.AddJobBlocking(a, true);
        });
        std::thread second([&] {
            while (!go.load()) {}
            server.AddJobNonBlocking(b, true);
        });
        go = true;
        first.join();
        second.join();
        // Neither start undid the other: both jobs ran to completion.
        ASSERT_TRUE(WaitUntil([&] { return a->GetState() == VJob::kStateReleasedAfterCompletion &&
                                           b->GetState() == VJob::kStateReleasedAfterCompletion; }));
        EXPECT_TRUE(server.IsRunning());
        // Each round has to end with a stopped server, or the next one would not test a start.
        EXPECT_TRUE(server.StopServer());
    }

    // Explicit starts and stops from two threads at once are serialised.
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
            {
                server.StartServer(2);
                server.AddJobBlocking(Job(nullptr, "x"), false);
                // The other thread may stop the server between this thread's start and add, so the
                // results are ignored. Each start and each add is followed by a stop in the same
                // thread, so the last call of all is a stop, which has to leave nothing running
                // and nothing counted.
                server.StopServer();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(server.CountJobs(), 0u);
}

// Checks the order for a long queue and, through the time limit of the wait below, that taking a
// job stays cheap as the queue grows.
TEST(JobServers, ManyQueuedJobsAreTakenInPriorityOrderQuickly)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Sanitizer builds run much slower, so they get a quarter of the jobs for the same time limit.
    constexpr int kJobs = 16000;
#else
    constexpr int kJobs = 64000;
#endif
    StartOrder order;
    VJobServer server("Alloc server", 20, 1);
    server.StartServer();
    auto blocker = MakeRef<TestJob>(&order, "blocker");
    // Lies outside 0 to kJobs - 1, so the blocker cannot be mistaken for one of the measured jobs.
    blocker->number = -1;
    blocker->hold = true;
    ASSERT_TRUE(server.AddJobBlocking(blocker, false));
    ASSERT_TRUE(WaitUntil([&] { return blocker->started.load(); }));

    std::vector<std::pair<int, int>> expected; // (priority, number)
    for (int i = 0; i < kJobs; ++i)
    {
        auto job = MakeRef<TestJob>(&order, "");
        job->number = i;
        // Cycles through seven priorities: i = 0 gives -3, i = 6 gives 3 and i = 7 gives -3 again.
        // Each priority thus occurs thousands of times, spread over the whole queue.
        job->SetPriority(i % 7 - 3);
        expected.emplace_back(job->GetPriority(), i);
        ASSERT_TRUE(server.AddJobBlocking(job, false));
    }
    // The stable sort keeps equal priorities in added order, the rule the server is held to. For
    // the first 14 jobs alone it would give 6, 13, 5, 12 and so on, down to 0, 7.
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first > b.first; });
    blocker->hold = false;
    // Sorting the whole queue for every job taken needs minutes here.
    ASSERT_TRUE(WaitUntil([&] { return order.released.load() == kJobs + 1; }, std::chrono::seconds(30)));
    // Fatal, because the loop below indexes up to kJobs and would read past the end of a shorter
    // vector.
    ASSERT_EQ(order.started.size(), static_cast<size_t>(kJobs + 1));
    // Counted rather than asserted for each job, so a wrong order gives one failure instead of
    // thousands.
    int misplaced = 0;
    for (int i = 0; i < kJobs; ++i)
        if (order.started[static_cast<size_t>(i) + 1] != expected[static_cast<size_t>(i)].second) ++misplaced;
    EXPECT_EQ(misplaced, 0);
    EXPECT_TRUE(server.StopServer());
}

// Checks that a run of submissions takes no lock, allocates nothing and makes far fewer system
// calls than there are jobs.
TEST(JobServers, ABurstFromTheAudioThreadWakesTheFeederOnce)
{
    constexpr int kBurst = 64;
    // The ring has a slot for each job of the burst, so none may be refused even if the feeder
    // takes nothing meanwhile.
    VJobServer server("Sampler server", kBurst, 1);
    server.StartServer();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the feeder goes to sleep
    std::vector<VObjectRef<VJob>> jobs;
    // Built before counting starts, and kept in the vector so that no job is destroyed inside the
    // counted section.
    for (int i = 0; i < kBurst; ++i) jobs.push_back(Job(nullptr, "burst"));
    int refused = 0;
    long calls = 0, locks = 0;
    uint64_t allocations = 0, frees = 0;
    {
        TorvaTest::AllocationCounter allocationCounter;
        TorvaTest::ScopedLockCounter lockCounter;
        for (VObjectRef<VJob>& job : jobs)
            if (!server.AddJobNonBlocking(job, false)) ++refused;
        calls = lockCounter.SystemCalls();
        locks = lockCounter.Locks();
        allocations = allocationCounter.Allocations();
        frees = allocationCounter.Frees();
    }
    EXPECT_EQ(refused, 0);
    // One wake-up of the sleeping feeder (counted outside sanitizer builds); a
    // pusher preempted mid-burst on a loaded machine finds it asleep again
    // after each preemption (a load of 250 gave 32 calls). Waking it for
    // every job made two calls a job, twice this bound.
    EXPECT_LT(calls, kBurst);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    ASSERT_TRUE(WaitUntil([&] { return server.CountJobs() == 0; }));
    for (const auto& job : jobs) EXPECT_EQ(job->GetState(), VJob::kStateReleasedAfterCompletion);
    EXPECT_TRUE(server.StopServer());
}

TEST(JobServers, ProgressIsAveragedOverCountedJobs)
{
    VJobServer server("SearchServer", 4, 1);
    // The average over no jobs has to be 0; a plain 0 / 0 would give NaN and fail this comparison.
    EXPECT_EQ(server.CurrentJobProgress(), 0.0f); // nothing counted
    server.StartServer();
    auto running = Job(nullptr, "running");
    running->hold = true;
    running->progress = 0.5f;
    ASSERT_TRUE(server.AddJobBlocking(running, false));
    ASSERT_TRUE(WaitUntil([&] { return running->started.load(); }));
    ASSERT_TRUE(server.AddJobBlocking(Job(nullptr, "pending"), false));
    // The pending job counts with its progress of 0: (0.5 + 0) / 2 = 0.25.
    EXPECT_FLOAT_EQ(server.CurrentJobProgress(), 0.25f);
    // Must come before the stop, which waits for the running job.
    running->hold = false;
    EXPECT_TRUE(server.StopServer());
}

TEST(JobServers, DeferredListenerDeliversInOrderOnTheOwnersThread)
{
    Recorder target;
    // Stands between server and recorder: the job reports to the listener, which passes the calls
    // on only when asked to.
    VJobDeferredListener listener(&target);
    // Held by a reference: the listener's updates keep the server alive.
    VObjectRef<VJobServer> server = MakeRef<VJobServer>("Alloc server", 4, 1);
    auto job = MakeRef<TestJob>(&listener, "job");
    ASSERT_TRUE(server->AddJobBlocking(job, true));
    ASSERT_TRUE(WaitUntil([&] { return job->GetState() == VJob::kStateReleasedAfterCompletion; }));
    EXPECT_TRUE(target.Events().empty()); // nothing until the owner asks
    listener.SendDeferredJobStatusUpdates();
    EXPECT_EQ(target.EventsOf("job"), (std::vector<std::string>{"queued", "started", "completed", "released"}));

    VJobDeferredListener filtered(&target);
    // The filter names the class of jobs to let through, and a TestJob is not a VJobServer.
    filtered.SetJobClassFilter(VJobServer::TheClass()); // not a job class: nothing passes
    filtered.JobQueued(server.get(), job.get());
    filtered.SendDeferredJobStatusUpdates();
    // Still the four events delivered by the first listener.
    EXPECT_EQ(target.Events().size(), 4u);
    server->StopServer();
}

TEST(JobServers, LambdaJobsAndTheirClassNames)
{
    struct Payload
    {
        int value = 0;
    };
    VJobServer server("Alloc server", 4, 1);
    auto job = MakeRef<VLambdaJob<Payload>>(nullptr, [](Payload& p, std::atomic<float>& progress, std::atomic<bool>&) {
        p.value = 42;
        progress = 1.0f;
        return true;
    });
    // Sets the abort flag yet returns true: the flag outweighs the return value, so the job has to
    // end as aborted.
    auto aborting = MakeRef<VLambdaJob<Payload>>(nullptr, [](Payload&, std::atomic<float>&, std::atomic<bool>& abort) {
        abort = true;
        return true;
    });
    ASSERT_TRUE(server.AddJobBlocking(job, true));
    ASSERT_TRUE(server.AddJobBlocking(aborting, false));
    ASSERT_TRUE(WaitUntil([&] { return server.CountJobs() == 0; }));
    // The payload lives in the job, and the test's reference keeps it readable after the server
    // has released it.
    EXPECT_EQ(job->data.value, 42);
    EXPECT_TRUE(job->WasCompletedSuccessfully());
    EXPECT_EQ(aborting->GetState(), VJob::kStateReleasedAfterAbort);
    const std::string name = VLambdaJob<Payload>::TheClass()->Name();
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the name begins with this prefix.
    EXPECT_EQ(name.rfind("VLambdaJob_", 0), 0u);
    EXPECT_EQ(VLambdaJob<Payload>::TheClass()->Parent(), VJob::TheClass());
    // Neither class can be created through its class record; both calls return an empty reference.
    EXPECT_FALSE(VLambdaJob<Payload>::TheClass()->NewInstance());
    EXPECT_FALSE(VJob::TheClass()->NewInstance());
    server.StopServer();
}
