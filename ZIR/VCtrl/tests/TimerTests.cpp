// The user-interface timer: its passes on a manual pump with an injected
// clock, GuiCallback's intervals, GuiJobListener's delivery, and passes pumped
// from several real threads.
#include "CAutoTimerCallback.h"
#include "CStaticTimer.h"
#include "GuiCallback.h"
#include "GuiJobListener.h"
#include "PlatformHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using VCtrl::CAutoTimerCallback;
using VCtrl::CStaticTimer;

namespace {

using namespace std::chrono_literals;

// Passes of the user-interface timer are pumped by hand while Client records the pass count at
// each of its ticks. The Timer fixture discards the static timer around each test and installs
// ManualClock, which reads this variable, so the timer's clock moves only when a test writes here.
// GuiCallback's intervals still follow real time, which is why its test sleeps. The tests in
// TimerThreads stand outside the fixture: they run on the real clock and shut the timer down
// themselves at both ends.
std::atomic<double> g_now{0.0};
double ManualClock()
{
    return g_now.load();
}

// Listing is optional at construction, so a test can set onTick first or use a client purely as a
// notifier of completion.
class Client : public CAutoTimerCallback
{
public:
    explicit Client(int divider = 1, bool start = true) : CAutoTimerCallback(divider)
    {
        if (start) Start();
    }
    // Unlisting happens while the vector, the function and the overrides are still whole. Once
    // this body has ended, a pass on another thread would call into a partly destroyed object.
    ~Client() override { StopTimerCallbacks(); }
    void Start() { StartTimerCallbacks(); }
    void Stop() { StopTimerCallbacks(); }
    void ATC_Tick() override
    {
        // Read during a pass, the count is that pass's own number, so a tick in a new timer's
        // first pass records 0.
        ticks.push_back(CStaticTimer::Get()->GetPassCount());
        if (onTick) onTick();
    }
    void ATC_Complete() override { ++completions; }
    std::vector<int> ticks; // the pass counts it ticked on
    int completions = 0;
    std::function<void()> onTick;
};

class Timer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A timer left by an earlier test would carry over its list and pass count. The next Get
        // makes a new one, which then starts from the clock set here.
        CStaticTimer::ShutdownTimer();
        g_now = 0.0;
        CStaticTimer::SetClock(&ManualClock);
    }
    void TearDown() override
    {
        CStaticTimer::ShutdownTimer();
        // Without this the thread tests, which install no clock, would run on one that stands
        // still.
        CStaticTimer::SetClock(nullptr);
    }
    static void Passes(int n)
    {
        // Calls the pass directly, so the clock has no say in whether it is due.
        for (int i = 0; i < n; ++i) CStaticTimer::Get()->ProcessCallbackList();
    }
};

TEST_F(Timer, DividersCountFromTheTimersPassesNotFromRegistration)
{
    struct Case
    {
        int divider;
        int registeredAtPass;
        std::vector<int> ticks; // over passes 0..9
    };
    // A callback ticks when the pass count is a multiple of its divider. With divider 3 and
    // registration at pass 4, the first tick is on 6, not on 4 or 7. Dividers of zero and below
    // behave as 1.
    const Case cases[] = {
        {1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {-5, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {3, 0, {0, 3, 6, 9}},
        {3, 4, {6, 9}},
        {4, 5, {8}},
    };
    for (const Case& c : cases)
    {
        // Each case needs a count from 0. The previous client has already left its scope by now.
        CStaticTimer::ShutdownTimer();
        Passes(c.registeredAtPass);
        Client client(c.divider);
        // Tops the passes up to ten in total, so the last one is always number 9.
        Passes(10 - c.registeredAtPass);
        EXPECT_EQ(client.ticks, c.ticks) << "divider " << c.divider << " registered at " << c.registeredAtPass;
    }
}

TEST_F(Timer, APausedCallbackStillNamesItsNotifierAndEachNamingCompletesOnce)
{
    // Unlisted, it never ticks, and its completions can come only from the two clients that name
    // it.
    Client notifier(1, false); // not listed itself
    Client paused, named;
    paused.SetNotifierOfCompletion(&notifier);
    named.SetNotifierOfCompletion(&notifier);
    paused.ATC_Pause();
    Passes(2);
    EXPECT_TRUE(paused.ticks.empty());
    EXPECT_EQ(named.ticks.size(), 2u);
    EXPECT_EQ(notifier.completions, 4) << "two namings, two passes";
    paused.ATC_Resume();
    named.SetNotifierOfCompletion(nullptr);
    Passes(1);
    // The two passes missed while paused are not made up; the first tick is on the third pass,
    // number 2.
    EXPECT_EQ(paused.ticks, std::vector<int>{2});
    // One more than before, because named has dropped its notifier and only paused still has one.
    EXPECT_EQ(notifier.completions, 5);
}

TEST_F(Timer, ChangesDuringAPassAndThePurgeOfRemovedEntries)
{
    // Declaration order is list order, so first runs before the two entries it removes.
    Client first, second;
    auto third = std::make_unique<Client>();
    std::unique_ptr<Client> appended;
    first.onTick = [&] {
        second.Stop();       // later in the list: skipped in this pass
        third.reset();       // destroyed mid-pass: never reached
        if (!appended) appended = std::make_unique<Client>(); // ticked in this pass
    };
    Passes(1);
    EXPECT_TRUE(second.ticks.empty());
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended->ticks, std::vector<int>{0});
    // The list held first, two nulled entries and appended, which leaves 2.
    EXPECT_EQ(CStaticTimer::Get()->GetListedCount(), 2u) << "the two nulls were purged after the pass";

    // Left in place, the function would stop second again at each pass and spoil the double
    // listing below.
    first.onTick = nullptr;
    appended->Stop();
    EXPECT_EQ(CStaticTimer::Get()->GetListedCount(), 2u) << "a removal only nulls";
    Passes(1);
    EXPECT_EQ(CStaticTimer::Get()->GetListedCount(), 1u);
    EXPECT_EQ(first.ticks, (std::vector<int>{0, 1}));
    // Listed twice: ticked twice a pass, and one Stop removes both.
    second.Start();
    second.Start();
    Passes(1);
    // Passes 0 and 1 are done, so both ticks fall in pass 2.
    EXPECT_EQ(second.ticks, (std::vector<int>{2, 2}));
    second.Stop();
    second.Stop(); // harmless
    Passes(1);
    EXPECT_EQ(second.ticks.size(), 2u);
}

TEST_F(Timer, ClockPumpProcessTimeAndShutdown)
{
    EXPECT_EQ(CStaticTimer::GetLastProcessTimeMs(), 0.0) << "before any pass (and it made the timer)";
    Client client;
    // Moving the clock inside the tick makes the pass appear to last 250 microseconds.
    client.onTick = [] { g_now = g_now.load() + 250.0; };
    EXPECT_FALSE(CStaticTimer::PumpIfDue()) << "no time has passed since the timer began";
    g_now = 33333.0;
    // A thirtieth of a second is 33333.3 microseconds, so 33333 falls just short and 33334 is
    // enough.
    EXPECT_FALSE(CStaticTimer::PumpIfDue());
    g_now = 33334.0;
    EXPECT_TRUE(CStaticTimer::PumpIfDue());
    EXPECT_DOUBLE_EQ(CStaticTimer::GetLastProcessTimeMs(), 250.0) << "microseconds";
    g_now = 33334.0 + 30000.0;
    EXPECT_FALSE(CStaticTimer::PumpIfDue()) << "the interval runs from the start of the last pass";
    // The last pass began at 33334 and ended at 33584. Measured from its start, 33334 have gone by
    // and a pass is due; measured from its end it would be 33084, which is too few.
    g_now = 33334.0 + 33334.0;
    EXPECT_TRUE(CStaticTimer::PumpIfDue());
    EXPECT_EQ(client.ticks, (std::vector<int>{0, 1}));
    // Readings taken about a day after boot (rising, as a clock does), stepped
    // by exactly the interval as a test driver does: every step is due,
    // though the difference of two such readings can round a hair below the
    // interval.
    client.onTick = nullptr;
    for (const double boot : {6.9e10 + 0.1, 7.3e10, 8.64e10})
    {
        g_now = boot;
        // Brings the start of the last pass up to this reading, so that the thirty steps are
        // measured from it.
        CStaticTimer::PumpIfDue();
        int due = 0;
        for (int i = 0; i < 30; ++i)
        {
            g_now = g_now.load() + CStaticTimer::kPassIntervalMicroseconds;
            // Both calls must agree on each step: the wait must read exactly zero and the pump
            // must then make a pass.
            due += CStaticTimer::SecondsUntilDue() == 0.0 && CStaticTimer::PumpIfDue();
        }
        EXPECT_EQ(due, 30) << boot;
    }
    // Drops the ticks of the stepping loop, so that the size check below shows whether the old
    // client is ever reached again.
    client.ticks.resize(2);

    CStaticTimer::ShutdownTimer();
    client.Stop(); // no timer: nothing to do
    Client late;   // makes a new timer, counting from 0
    Passes(1);
    EXPECT_EQ(late.ticks, std::vector<int>{0});
    EXPECT_TRUE(client.ticks.size() == 2u) << "the old list went with the old timer";

    // A pass also runs the Platform tick functions once.
    int platformTicks = 0;
    const int id = VFoundation::Platform::AddUserInterfaceTickFunction([&] { ++platformTicks; });
    Passes(2);
    // The function refers to a local counter, so it must be gone before the test returns.
    VFoundation::Platform::RemoveUserInterfaceTickFunction(id);
    EXPECT_EQ(platformTicks, 2);
}

// --- GuiCallback

class CallbackTimer : public Timer
{
};

TEST_F(CallbackTimer, RunsOnTheFirstTickOrAfterItsIntervalOnceOrRepeating)
{
    VCtrl::GuiCallback callback;
    int runs = 0;
    // The last two arguments are the repeat flag and the flag for running on the first pass.
    callback.Start([&] { ++runs; }, std::chrono::duration<float>(60.0f), true, true);
    EXPECT_EQ(CStaticTimer::Get()->GetListedCount(), 2u) << "by its constructor and by Start";
    Passes(3);
    // The manual clock stands still here; the minute is measured in real time.
    EXPECT_EQ(runs, 1) << "on the first pass, then not before a minute";

    callback.Start([&] { ++runs; }, std::chrono::duration<float>(0.03f), true, false);
    Passes(1);
    EXPECT_EQ(runs, 1) << "not on the first pass without the flag";
    // Longer than the 30 ms interval, so the next pass finds it elapsed.
    std::this_thread::sleep_for(40ms);
    Passes(1);
    EXPECT_EQ(runs, 2) << "once, though listed several times";
    std::this_thread::sleep_for(40ms);
    Passes(1);
    EXPECT_EQ(runs, 3) << "and again";

    callback.Stop();
    Passes(1);
    // Stop only nulls the entries; the pass after it purges them, and so the count is 0.
    EXPECT_EQ(CStaticTimer::Get()->GetListedCount(), 0u);
    callback.Stop(); // a stopped callback: nothing happens
    std::this_thread::sleep_for(40ms);
    Passes(1);
    EXPECT_EQ(runs, 3);

    int shots = 0;
    VCtrl::GuiCallback oneShot;
    oneShot.Start([&] { ++shots; }, std::chrono::duration<float>(0.0f), false, true);
    Passes(3);
    EXPECT_EQ(shots, 1) << "a one-shot runs once and leaves the list";
    EXPECT_EQ(CStaticTimer::Get()->GetListedCount(), 0u);
    oneShot.Start([&] { ++shots; }, std::chrono::duration<float>(0.0f), false, true);
    Passes(2);
    EXPECT_EQ(shots, 2) << "a new Start re-arms it";
}

// --- GuiJobListener

class Recorder : public VFoundation::IVJobDelegate
{
public:
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob* job) override { Note(job, "queued"); }
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob* job) override { Note(job, "started"); }
    void JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job) override { Note(job, "completed"); }
    void JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job) override { Note(job, "aborted"); }
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob* job) override { Note(job, "releasing"); }
    void Note(VFoundation::VJob* job, const char* what)
    {
        // The id to compare with is taken when the recorder is built, on the same thread that
        // later runs the passes.
        if (std::this_thread::get_id() != pumping) wrongThread = true;
        notices.push_back({job, what});
    }
    std::thread::id pumping = std::this_thread::get_id();
    bool wrongThread = false;
    std::vector<std::pair<VFoundation::VJob*, std::string>> notices;
};

TEST_F(Timer, AJobListenerDeliversAWorkersNoticesOldestFirstOnThePumpingThread)
{
    using Job = VFoundation::VLambdaJob<int>;
    Recorder recorder;
    // The jobs name this listener as their delegate, not the recorder. It holds the worker's
    // notices until a pass hands them on.
    VCtrl::GuiJobListener listener(&recorder);
    auto server = VFoundation::MakeRef<VFoundation::VJobServer>("TimerTests", 8u, 1u);
    ASSERT_TRUE(server->StartServer());
    // Holding a reference to each job keeps it alive, so no address is reused and a pointer in a
    // notice identifies one job.
    std::vector<VFoundation::VObjectRef<Job>> jobs;
    for (int i = 0; i < 4; ++i)
    {
        jobs.push_back(VFoundation::MakeRef<Job>(&listener, [](int&, std::atomic<float>& progress, std::atomic<bool>&) {
            std::this_thread::sleep_for(2ms);
            progress = 1.0f;
            return true;
        }));
        ASSERT_TRUE(server->AddJobBlocking(jobs.back(), true));
    }
    // With the deadline a lost notice ends in a failed assertion instead of an endless loop.
    const auto end = std::chrono::steady_clock::now() + 5s;
    auto releasedAll = [&] {
        int released = 0;
        for (const auto& notice : recorder.notices) released += notice.second == "releasing";
        return released == 4;
    };
    while (!releasedAll() && std::chrono::steady_clock::now() < end)
    {
        Passes(1);
        std::this_thread::sleep_for(1ms);
    }
    server->StopServer();
    // Delivers what was still waiting when the server stopped.
    Passes(1);
    ASSERT_TRUE(releasedAll());
    EXPECT_FALSE(recorder.wrongThread);
    // Each job's notices in the order the worker made them, and the one
    // worker takes the jobs in turn.
    std::vector<std::string> order;
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        std::vector<std::string> seen;
        for (const auto& notice : recorder.notices)
            if (notice.first == jobs[j].get()) seen.push_back(notice.second);
        EXPECT_EQ(seen, (std::vector<std::string>{"queued", "started", "completed", "releasing"})) << "job " << j;
    }
    size_t lastStart = 0;
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        size_t at = 0;
        for (size_t n = 0; n < recorder.notices.size(); ++n)
            if (recorder.notices[n].first == jobs[j].get() && recorder.notices[n].second == "started") at = n;
        // Positions in the notice list must not fall from one job to the next, which shows that
        // they were started in the order added.
        EXPECT_GE(at, lastStart) << "job " << j;
        lastStart = at;
    }
}

// --- real threads

TEST(TimerThreads, PumpsFromSeveralThreadsMakeOnePassAtATimeAtThirtyHertz)
{
    CStaticTimer::ShutdownTimer();
    std::atomic<int> inside{0}, overlaps{0}, passes{0};
    Client counter(1, false);
    counter.onTick = [&] {
        // fetch_add returns the earlier value, so anything but 0 means another pass is inside at
        // the same moment.
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        passes.fetch_add(1);
        std::this_thread::sleep_for(1ms);
        inside.fetch_sub(1);
    };
    counter.Start();
    std::atomic<bool> stop{false};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pumps;
    for (int t = 0; t < 3; ++t)
        pumps.emplace_back([&, t] {
            while (!stop.load())
            {
                CStaticTimer::PumpIfDue();
                // Sleeps of 300, 500 and 700 microseconds keep the threads out of step, so they
                // meet at a due pass in varying order.
                std::this_thread::sleep_for(std::chrono::microseconds(300 + 200 * t));
            }
        });
    // Clients come and go on this thread meanwhile; each removal waits for a
    // running pass, so the object may go at once.
    for (int i = 0; i < 100; ++i)
    {
        auto transient = std::make_unique<Client>();
        std::this_thread::sleep_for(10ms);
    }
    stop.store(true);
    for (std::thread& pump : pumps) pump.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    counter.Stop();
    EXPECT_EQ(overlaps.load(), 0);
    // The first pass is due 1/30 s after the timer began.
    const double rate = (passes.load() + 1) / seconds;
    // The loop above lasts at least a second. With 29 passes in one second the rate is (29 + 1) /
    // 1 = 30, and a tenth either way is allowed.
    EXPECT_GE(rate, 27.0) << passes.load() << " passes in " << seconds << " s";
    EXPECT_LE(rate, 33.0) << passes.load() << " passes in " << seconds << " s";
    CStaticTimer::ShutdownTimer();
}

TEST(TimerThreads, RemovalWaitsForAPassRunningOnAnotherThread)
{
    CStaticTimer::ShutdownTimer();
    auto slow = std::make_unique<Client>();
    std::atomic<bool> entered{false}, finished{false};
    slow->onTick = [&] {
        entered = true;
        std::this_thread::sleep_for(50ms);
        finished = true;
    };
    std::thread pass([] { CStaticTimer::Get()->ProcessCallbackList(); });
    while (!entered.load()) std::this_thread::yield();
    // Must block until the tick has returned. If it came back early, the 50 ms sleep would still
    // be running and finished would be false.
    slow.reset();
    EXPECT_TRUE(finished.load());
    pass.join();
    CStaticTimer::ShutdownTimer();
}

} // namespace
