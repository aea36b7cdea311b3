/*
 * Runs the threading primitives against real threads and checks order of waking, time limits,
 * re-entry and what may still run when a wait ends. Worker threads report through atomics in a
 * probe on the test's stack, so a worker has to finish with its probe before that scope closes.
 * Semaphores in the probes step test and worker forward in turn; a missing signal there means a
 * hang, not a failed check. Time checks are strict on lower bounds and loose on upper ones, so a
 * busy machine slows the tests but does not break them. Process-wide settings a test changes, such
 * as the default thread attributes, are restored or cleared in the same test.
 */
#include "PlatformMultiprocessing.h"
#include "VCriticalSection.h"
#include "VLock.h"
#include "VSemaphore.h"
#include "VThread.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace VFoundation;
using Clock = std::chrono::steady_clock;

namespace {

// Polls until the condition holds; generous limit so a loaded machine does not fail the test.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        // The condition is tested before the clock, so one that already holds succeeds without a
        // sleep. Running out of time is reported as false, which callers turn into a fatal
        // assertion.
        if (Clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

long long MillisecondsSince(Clock::time_point start)
{
    // The cast truncates, so 29.9 ms counts as 29 and fails a check for at least 30. A wait that
    // ends early is never rounded up into a pass.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

TEST(FifoSemaphoreTest, WakesWaitersInArrivalOrderAndLetsNoLatecomerOvertake)
{
    Platform::FifoSemaphore semaphore;
    constexpr int kWaiters = 6;
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> threads;
    for (int i = 0; i < kWaiters; ++i)
    {
        // The index is captured by value because the loop goes on changing it. Everything else is
        // captured by reference, so the threads must be joined before these locals go away.
        threads.emplace_back([&, i] {
            semaphore.Wait();
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(i);
        });
        // The next thread starts only after this one is queued: with i = 2 the count must reach 3.
        // That makes arrival order equal to the index, which the final comparison relies on.
        ASSERT_TRUE(WaitUntil([&] { return semaphore.WaitingCount() == i + 1; }));
    }
    for (int i = 0; i < kWaiters; ++i)
    {
        ASSERT_TRUE(semaphore.Signal());
        // The unit already belongs to the oldest waiter, not to a caller that only tries.
        EXPECT_FALSE(semaphore.WaitFor(0));
        // Waiting for the entry before the next signal ties the recorded order to the order of
        // waking. With two threads awake at once, the later one could win orderMutex and append
        // its number first.
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> lock(orderMutex);
            return order.size() == static_cast<size_t>(i + 1);
        }));
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(FifoSemaphoreTest, TimedOutWaiterLeavesTheQueueWithoutSwallowingLaterSignals)
{
    Platform::FifoSemaphore semaphore;
    // -1 means the timed wait has not returned yet, 0 that it timed out and 1 that it got a unit.
    std::atomic<int> firstResult{-1};
    std::atomic<bool> secondWoke{false};
    std::thread first([&] {
        const auto start = Clock::now();
        const bool got = semaphore.WaitFor(30);
        EXPECT_GE(MillisecondsSince(start), 30);
        firstResult = got ? 1 : 0;
    });
    // The timed waiter must be queued before the second one starts, so that the entry which later
    // expires stands at the head of the queue.
    ASSERT_TRUE(WaitUntil([&] { return semaphore.WaitingCount() == 1; }));
    std::thread second([&] {
        semaphore.Wait();
        secondWoke = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return firstResult != -1; }));
    EXPECT_EQ(firstResult, 0);
    EXPECT_EQ(semaphore.WaitingCount(), 1);
    EXPECT_FALSE(secondWoke);

    // Sent after the time-out on purpose. If the expired entry still stood at the head it would
    // absorb this unit, and the join of the second thread would never return.
    ASSERT_TRUE(semaphore.Signal());
    second.join();
    first.join();
    EXPECT_TRUE(secondWoke);
    EXPECT_EQ(semaphore.WaitingCount(), 0);

    // With nobody waiting a signal is stored and taken without waiting.
    ASSERT_TRUE(semaphore.Signal());
    EXPECT_EQ(semaphore.Value(), 1);
    EXPECT_TRUE(semaphore.WaitFor(0));
    EXPECT_FALSE(semaphore.WaitFor(0));
}

TEST(FifoSemaphoreTest, ValueStopsAtItsMaximum)
{
    // Starts full, with value 1 and maximum 1, so the first signal is refused and the value stays
    // 1. After one successful take there is room again, and Reset then drops the stored unit.
    Platform::FifoSemaphore binary(1, 1);
    EXPECT_FALSE(binary.Signal());
    EXPECT_EQ(binary.Value(), 1);
    EXPECT_TRUE(binary.WaitFor(0));
    EXPECT_FALSE(binary.WaitFor(0));
    EXPECT_TRUE(binary.Signal());
    binary.Reset();
    EXPECT_EQ(binary.Value(), 0);
}

// ---------------------------------------------------------------------------

TEST(ThreadingClassesTest, RecordsAndFactories)
{
    struct Row
    {
        VClass* cls;
        const char* name;
        bool factoryMakesInstance;
    };
    const Row rows[] = {
        {VCriticalSection::TheClass(), "VCriticalSection", true},
        {VLock::TheClass(), "VLock", true},
        {VSemaphore::TheClass(), "VSemaphore", true},
        {VThread::TheClass(), "VThread", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.cls, nullptr);
        EXPECT_STREQ(row.cls->Name(), row.name);
        EXPECT_EQ(row.cls->Parent(), VObject::TheClass());
        EXPECT_EQ(row.cls->Version(), 1);
        // Compares pointers, not names: the lookup has to give back the very same class record.
        EXPECT_EQ(VClass::ClassForClassName(row.name), row.cls);
        VObjectRef<VObject> made = row.cls->NewInstance();
        EXPECT_EQ(static_cast<bool>(made), row.factoryMakesInstance);
        // The reference is empty for VThread, whose factory is expected to make nothing, so it
        // must be tested before it is used.
        if (made) { EXPECT_TRUE(made->IsMemberOfClass(row.cls)); }
    }
}

// ---------------------------------------------------------------------------

namespace {

// Tries the section from a thread of its own; leaves it again when it got it.
bool TryEnterElsewhere(const VCriticalSection& section, int ms)
{
    // A plain bool is enough, because the join puts the write before the read. The separate thread
    // is essential: the holder may re-enter, so a try on the calling thread would prove nothing
    // about exclusion.
    bool got = false;
    std::thread other([&] {
        got = section.TryEnter(ms);
        if (got) section.Leave();
    });
    other.join();
    return got;
}

} // namespace

TEST(VCriticalSectionTest, HolderReentersAndOthersWaitForTheLastLeave)
{
    VCriticalSection section;
    section.Enter();
    section.Enter();
    // A successful try by the holder counts as one more entry. The depth is now 3, so after two
    // leaves it is still 1 and other threads are still refused.
    EXPECT_TRUE(section.TryEnter(0));
    EXPECT_FALSE(TryEnterElsewhere(section, 0));
    section.Leave();
    section.Leave();
    EXPECT_FALSE(TryEnterElsewhere(section, 0));
    section.Leave();
    EXPECT_TRUE(TryEnterElsewhere(section, 0));
    EXPECT_TRUE(TryEnterElsewhere(section, 20));
}

TEST(VCriticalSectionTest, TimedTryGivesUpAfterItsLimitAndSucceedsWhenReleasedInTime)
{
    VCriticalSection section;
    section.Enter();
    // Taken before the helper thread is created, so the measured time covers the whole 30 ms try.
    const auto start = Clock::now();
    EXPECT_FALSE(TryEnterElsewhere(section, 30));
    EXPECT_GE(MillisecondsSince(start), 30);

    // Freed while another thread is inside its timed try: that thread gets it.
    std::atomic<bool> got{false};
    std::thread other([&] {
        got = section.TryEnter(5000);
        if (got) section.Leave();
    });
    // Gives the other thread time to get into its try. If it is slower than this, it finds the
    // section free and the result is the same, so the sleep cannot cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    section.Leave();
    other.join();
    EXPECT_TRUE(got);
}

namespace {

// Runs work on a thread of its own. A hang fails the test and ends the
// program, since the stuck threads can neither be joined nor left behind.
void FinishesWithin(std::chrono::seconds limit, const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread runner([&] {
        work();
        done.store(true, std::memory_order_release);
    });
    const auto deadline = Clock::now() + limit;
    while (!done.load(std::memory_order_acquire))
    {
        if (Clock::now() > deadline)
        {
            ADD_FAILURE() << "still running after " << limit.count() << " s: a wake-up was lost";
            // _Exit flushes no stdio buffers, so without this the failure message could be lost. A
            // normal return is no way out either: destroying a std::thread that is still joinable
            // ends the program through std::terminate.
            std::fflush(nullptr);
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    runner.join();
}

} // namespace

// Many threads fight over one mutex, re-entering it and trying it with short
// limits, so hand-overs meet late waiters, time-outs and threads that barge in.
// A lost wake-up leaves every thread waiting on a free mutex.
TEST(RecursiveTimedMutexTest, HeavyContentionLosesNoWakeUp)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    Platform::RecursiveTimedMutex mutex;
    long inside = 0; // guarded by mutex; a data race here is a broken exclusion
    long entries = 0;
    FinishesWithin(std::chrono::seconds(60), [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kRounds; ++i)
                {
                    // One round in four uses the timed path, shifted by thread: thread 0 takes it
                    // in rounds 0, 4, 8 and thread 1 in rounds 3, 7, 11. Timed and untimed callers
                    // therefore mix.
                    const bool timed = (i + t) % 4 == 0;
                    // A try that timed out holds nothing, so the round must be left before the two
                    // unlocks.
                    if (timed && !mutex.TryLockFor(1)) continue;
                    if (!timed) mutex.Lock();
                    mutex.Lock(); // re-entry
                    // Gives 1 only when no other thread is between the increment and the
                    // decrement. The mutex is held at depth 2 here, and the second Unlock is the
                    // one that frees it.
                    EXPECT_EQ(++inside, 1);
                    ++entries;
                    --inside;
                    mutex.Unlock();
                    mutex.Unlock();
                    if (i % 64 == 0) std::this_thread::yield();
                }
            });
        for (std::thread& thread : threads) thread.join();
    });
    EXPECT_EQ(inside, 0);
    // Only timed rounds can be skipped. Of 160000 rounds 40000 are timed, so at least 120000
    // entries happen, well above the 80000 asked for here.
    EXPECT_GT(entries, kThreads * kRounds / 2);
}

TEST(VCriticalSectionTest, ScopeGuardsExcludeEachOtherAndKeepTheSectionAlive)
{
    VObjectRef<VCriticalSection> section = MakeRef<VCriticalSection>();
    long counter = 0; // guarded only by the section
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                VCriticalSectionScopeTmpl<VCriticalSection> guard(section);
                // The second guard on the same thread re-enters the section. Guards end in reverse
                // order, so the section is freed when the outer one goes.
                VCriticalSectionScopeTmpl<VCriticalSection> nested(section);
                ++counter;
            }
        });
    for (auto& thread : threads) thread.join();
    // 4 threads times 2000 rounds. The counter is not atomic, so two guards held at once by
    // different threads could lose increments and leave a smaller total.
    EXPECT_EQ(counter, 8000);
    EXPECT_TRUE(TryEnterElsewhere(*section, 0));

    VCriticalSection* raw = section.get();
    {
        VCriticalSectionScopeTmpl<VCriticalSection> guard(section);
        // Drops the test's own reference while the guard is active. The remaining count of 1 is
        // the guard's, and the raw pointer is good only as long as that guard lives.
        section.reset();
        EXPECT_EQ(raw->RetainCount(), 1);
        EXPECT_FALSE(TryEnterElsewhere(*raw, 0));
    }

    // An empty reference enters and leaves nothing.
    VCriticalSectionScopeTmpl<VCriticalSection> empty{VObjectRef<VCriticalSection>()};
}

TEST(VCriticalSectionTest, ForbiddenThreadMarkerIsStoredAndCleared)
{
    void* self = VThread::GetCurrentThreadID();
    VCriticalSection::SetForbiddenObjectCreationThreadID(self);
    EXPECT_EQ(VCriticalSection::GetForbiddenObjectCreationThreadID(), self);
    // The marker is static and would outlast this test, so it is set back to null.
    VCriticalSection::SetForbiddenObjectCreationThreadID(nullptr);
    EXPECT_EQ(VCriticalSection::GetForbiddenObjectCreationThreadID(), nullptr);
}

TEST(VLockTest, MakesAndDestroysItsSemaphore)
{
    VObjectRef<VObject> lock = VLock::New();
    ASSERT_TRUE(lock);
    EXPECT_STREQ(lock->ClassName(), "VLock");
}

// ---------------------------------------------------------------------------

TEST(VSemaphoreTest, StartsEmptyWhateverItsCountAndPassesOneWaitPerSignal)
{
    // The count gives no units at the start: with 5, just as with 1, the first wait runs into its
    // limit.
    for (int count : {1, 5})
    {
        SCOPED_TRACE(count);
        VSemaphore semaphore(count, "counted");
        const auto start = Clock::now();
        EXPECT_FALSE(semaphore.WaitForSignal(25));
        EXPECT_GE(MillisecondsSince(start), 25);

        // Releasing zero units succeeds but adds nothing, so the wait that follows still times
        // out.
        EXPECT_TRUE(semaphore.ReleaseAndSignal(0, nullptr));
        EXPECT_FALSE(semaphore.WaitForSignal(1));

        int untouched = 1234;
        // Two units let exactly two waits pass, even when the semaphore was made with count 1, so
        // that count is no ceiling here. The second argument is not written to.
        EXPECT_TRUE(semaphore.ReleaseAndSignal(2, &untouched));
        EXPECT_EQ(untouched, 1234);
        EXPECT_TRUE(semaphore.WaitForSignal(10));
        EXPECT_TRUE(semaphore.WaitForSignal(10));
        EXPECT_FALSE(semaphore.WaitForSignal(1));
    }
}

TEST(VSemaphoreTest, ZeroAndNegativeLimitsWaitUntilSignalled)
{
    // Zero and negative limits mean no limit at all, unlike FifoSemaphore::WaitFor(0), which
    // returns at once.
    for (int ms : {0, -1})
    {
        SCOPED_TRACE(ms);
        VSemaphore semaphore(1, nullptr);
        std::atomic<int> result{-1};
        std::thread waiter([&] { result = semaphore.WaitForSignal(ms) ? 1 : 0; });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Still -1 after 30 ms shows that the waiter is blocked; a wait that treated 0 as a poll
        // would have stored 0 by now.
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(semaphore.ReleaseAndSignal(1, nullptr));
        waiter.join();
        EXPECT_EQ(result, 1);
    }
}

TEST(VSemaphoreTest, SignalWakesAThreadWaitingWithALimit)
{
    VSemaphore semaphore(1, "timed");
    std::atomic<bool> got{false};
    std::thread waiter([&] { got = semaphore.WaitForSignal(5000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = Clock::now();
    EXPECT_TRUE(semaphore.ReleaseAndSignal(1, nullptr));
    waiter.join();
    EXPECT_TRUE(got);
    // The bound lies far below the 5000 ms limit, so it tells a waiter woken by the signal from
    // one that merely notices the unit when its limit expires.
    EXPECT_LT(MillisecondsSince(start), 2500);
}

TEST(VSemaphoreTest, WithoutInitNothingIsSignalledAndNoWaitHangs)
{
    VSemaphore semaphore;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(semaphore.ReleaseAndSignal(1, nullptr));
    // On an initialised semaphore a limit of 0 would block until a signal. Without Init it has to
    // fail at once, or this test would hang.
    EXPECT_FALSE(semaphore.WaitForSignal(0));
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("not initialised"), std::string::npos) << trace;

    // Init makes it usable, and a second Init empties it again.
    semaphore.Init(3, "late");
    EXPECT_TRUE(semaphore.ReleaseAndSignal(1, nullptr));
    // The unit released just before is dropped by this call, so the next wait times out.
    semaphore.Init(3, "again");
    EXPECT_FALSE(semaphore.WaitForSignal(1));
    EXPECT_TRUE(semaphore.ReleaseAndSignal(1, nullptr));
    EXPECT_TRUE(semaphore.WaitForSignal(1));
}

// ---------------------------------------------------------------------------

namespace {

// Handed to the thread as its data and filled in by it. The initial values, null or -1, mark what
// the thread has not written yet, and go holds it until the test lets it end.
struct ThreadProbe
{
    Platform::FifoSemaphore go;
    std::atomic<void*> argument{nullptr};
    std::atomic<void*> data{nullptr};
    std::atomic<void*> id{nullptr};
    std::atomic<int> detachState{-1};
    std::atomic<bool> finished{false};
};

// The calling thread's detach state as the system reports it, or -1.
int OwnDetachState()
{
    int state = -1;
    pthread_attr_t attributes;
    // The state stays -1 if the query fails, which matches neither detach constant. Once filled,
    // the attributes must be destroyed.
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return state;
    pthread_attr_getdetachstate(&attributes, &state);
    pthread_attr_destroy(&attributes);
    return state;
}

void* ProbeThread(void* argument)
{
    auto* thread = static_cast<VThread*>(argument);
    // The function receives the VThread object itself; the pointer given to StartThread is reached
    // through GetThreadData.
    auto* probe = static_cast<ThreadProbe*>(thread->GetThreadData());
    probe->argument = argument;
    probe->data = thread->GetThreadData();
    probe->id = VThread::GetCurrentThreadID();
    probe->detachState = OwnDetachState();
    probe->go.Wait();
    probe->finished = true;
    thread->MarkThreadComplete();
    return nullptr;
}

} // namespace

TEST(VThreadTest, RunsItsFunctionJoinableAndReportsCompletion)
{
    ThreadProbe probe;
    VObjectRef<VThread> thread = VThread::StartThread(&ProbeThread, &probe, "probe");
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->GetThreadData(), &probe);
    // Must come before the wait below, since the thread blocks on go and would otherwise never
    // complete.
    probe.go.Signal();
    thread->WaitForCompletion();
    EXPECT_TRUE(probe.finished);
    EXPECT_EQ(probe.argument.load(), thread.get());
    EXPECT_EQ(probe.data.load(), &probe);
    EXPECT_NE(probe.id.load(), nullptr);
    EXPECT_NE(probe.id.load(), VThread::GetCurrentThreadID());
    EXPECT_EQ(probe.detachState, PTHREAD_CREATE_JOINABLE);
    EXPECT_EQ(VThread::GetCurrentThreadID(), reinterpret_cast<void*>(pthread_self()));

    const auto start = Clock::now();
    // A second wait on a thread that has already ended must return promptly instead of joining it
    // again.
    thread->WaitForCompletion();
    EXPECT_LT(MillisecondsSince(start), 1000);
}

TEST(VThreadTest, DestroyingTheObjectWaitsForTheFunctionToFinish)
{
    ThreadProbe probe;
    VObjectRef<VThread> thread = VThread::StartThread(&ProbeThread, &probe, nullptr);
    ASSERT_TRUE(thread);
    // The signal has to come from another thread because reset blocks this one. A destructor that
    // did not wait would return some 20 ms too early and find finished still false.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        probe.go.Signal();
    });
    thread.reset();
    EXPECT_TRUE(probe.finished);
    releaser.join();
}

// What a thread function still does after its signal (dropping references,
// returning) happens before the wait ends: a logger's writer thread that
// signalled and then let go of its objects raced the class registry's
// tear-down at shut-down.
namespace {
std::atomic<bool> g_returned{false};
void* SignalThenLinger(void* argument)
{
    static_cast<VThread*>(argument)->MarkThreadComplete();
    // Opens a gap between the completion mark and the return. A wait that ended at the mark would
    // find g_returned still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g_returned = true;
    return nullptr;
}
} // namespace

TEST(VThreadTest, WaitingEndsOnlyOnceTheFunctionHasReturned)
{
    g_returned = false;
    VObjectRef<VThread> thread = VThread::StartThread(&SignalThenLinger, nullptr, "linger");
    ASSERT_TRUE(thread);
    thread->WaitForCompletion();
    EXPECT_TRUE(g_returned);

    g_returned = false;
    thread = VThread::StartThread(&SignalThenLinger, nullptr, "linger");
    ASSERT_TRUE(thread);
    // This time nobody calls WaitForCompletion, so the destructor alone has to wait for the
    // return.
    thread.reset();
    EXPECT_TRUE(g_returned);
}

// A host may unload the library as soon as the wait is over, so by then no
// code of ours may run on the thread: not the function's epilogue, nor its
// thread's exit, whose thread-local destructors are the last of it.
namespace {

// Threads of this process that may still run user code: one in the kernel's
// exit path (flag PF_EXITING) lingers in the task list a moment after its join.
int LiveThreadCount()
{
    // The thread checker starts a thread of its own at the process's first
    // thread start, for good: started here, before anything is counted.
    static const bool settled = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)settled;
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
        FILE* file = std::fopen(path.c_str(), "r");
        // A thread can vanish between the directory listing and this open; it is then simply not
        // counted.
        if (!file) continue;
        char text[1024] = {};
        const size_t length = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        text[length] = '\0';
        // The name in parentheses may hold spaces; the fields follow its last ')'.
        const char* fields = std::strrchr(text, ')');
        char state = 0;
        unsigned flags = 0;
        // After the name come the state, five numbers that are skipped, and the flags. For "12 (my
        // app) S 1 12 12 0 -1 4194304" this reads S and 4194304, whose bit 0x4 is clear, so the
        // thread counts. Skipped fields do not add to the result, hence 2.
        if (!fields || std::sscanf(fields + 1, " %c %*d %*d %*d %*d %*d %u", &state, &flags) != 2) continue;
        constexpr unsigned kExiting = 0x4;
        if (state == 'Z' || state == 'X' || (flags & kExiting)) continue;
        ++count;
    }
    closedir(tasks);
    return count;
}

// Used as a thread_local, so its destructor runs during the thread's exit, after the thread
// function has returned.
struct Epilogue
{
    std::atomic<bool>* done = nullptr;
    ~Epilogue()
    {
        // Long enough that a wait ending before it is caught every time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (done) done->store(true);
    }
};

struct EndingProbe
{
    Platform::FifoSemaphore go;
    std::atomic<bool> epilogueDone{false};
    // Not atomic, so it must be set before the thread is started and left alone afterwards.
    bool waitForGo = false;
};

void* SignalThenEndWithAnEpilogue(void* argument)
{
    auto* thread = static_cast<VThread*>(argument);
    auto* probe = static_cast<EndingProbe*>(thread->GetThreadData());
    thread_local Epilogue epilogue;
    // The destructor writes through this pointer, so the probe must outlive the thread's exit and
    // not just its function.
    epilogue.done = &probe->epilogueDone;
    if (probe->waitForGo) probe->go.Wait();
    thread->MarkThreadComplete();
    return nullptr;
}

} // namespace

TEST(VThreadTest, WaitingOrDestroyingReturnsOnlyOnceTheThreadIsGone)
{
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroyed unwaited" : "waited");
        // Misses are tallied and checked once per mode, so a recurring fault gives one message
        // with its frequency instead of up to 200.
        int early = 0, lingering = 0, priorityAfterEnd = 0;
        for (int round = 0; round < 200; ++round)
        {
            // Declared before the reference and therefore destroyed after it, which keeps the
            // probe alive while the thread object is torn down.
            EndingProbe probe;
            const int before = LiveThreadCount();
            VObjectRef<VThread> thread = VThread::StartThread(&SignalThenEndWithAnEpilogue, &probe, "ending");
            ASSERT_TRUE(thread);
            if (destroy)
            {
                // This is the only reference, so the destructor runs here and has to do the
                // waiting.
                thread.reset();
            }
            else
            {
                thread->WaitForCompletion();
                // The handle is spent: refused, never used.
                if (thread->SetPriority(VThread::kHighestPriority)) ++priorityAfterEnd;
            }
            if (!probe.epilogueDone) ++early;
            if (LiveThreadCount() > before) ++lingering;
        }
        EXPECT_EQ(early, 0) << "returned before the thread's exit had run";
        EXPECT_EQ(lingering, 0) << "returned while the thread still ran";
        EXPECT_EQ(priorityAfterEnd, 0);
    }
}

namespace {

struct SelfOwned
{
    Platform::FifoSemaphore go;
    VObjectRef<VThread> thread;
    std::atomic<int> detachState{-1};
    std::atomic<bool> done{false};
};

// Holds the only reference to its own object and lets go of it.
void* DropsItsOwnObject(void* argument)
{
    auto* thread = static_cast<VThread*>(argument);
    auto* owned = static_cast<SelfOwned*>(thread->GetThreadData());
    // Holds the thread until the test has finished storing the reference in owned. Without it the
    // reset below could run while that assignment is still in progress.
    owned->go.Wait();
    thread->MarkThreadComplete();
    // Destroys the object on its own thread, so the thread pointer must not be used after this
    // line. The completion mark is therefore set first.
    owned->thread.reset();
    owned->detachState = OwnDetachState();
    // Has to stay the last access to owned, since the test moves on once it sees this flag.
    owned->done = true;
    return nullptr;
}

} // namespace

TEST(VThreadTest, AnObjectReleasedOnItsOwnThreadDetachesIt)
{
    const int before = LiveThreadCount();
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        SelfOwned owned;
        owned.thread = VThread::StartThread(&DropsItsOwnObject, &owned, "self-owned");
        ASSERT_TRUE(owned.thread);
        owned.go.Signal();
        ASSERT_TRUE(WaitUntil([&] { return owned.done.load(); }));
        // Nobody can join it, so without the detach its stack would stay behind.
        EXPECT_EQ(owned.detachState, PTHREAD_CREATE_DETACHED);
        // Polled, because a detached thread has no join to wait for and ends at some later moment.
        // The baseline is taken once before the loop, so a thread left over from an earlier round
        // would show up too.
        EXPECT_TRUE(WaitUntil([&] { return LiveThreadCount() <= before; }));
    }
}

TEST(VThreadTest, TwoWaitersAtOnceBothReturnAfterTheOneJoin)
{
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        EndingProbe probe;
        probe.waitForGo = true;
        VObjectRef<VThread> thread = VThread::StartThread(&SignalThenEndWithAnEpilogue, &probe, "two-waiters");
        ASSERT_TRUE(thread);
        Platform::FifoSemaphore waiting;
        std::atomic<int> sawTheEnd{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i)
        {
            // Each holds a reference: whichever lets go last runs the destructor,
            // which must not join the ended thread again.
            waiters.emplace_back([&, reference = thread] {
                waiting.Signal();
                reference->WaitForCompletion();
                if (probe.epilogueDone) ++sawTheEnd;
            });
        }
        // Leaves the waiters as the only owners, so the object is destroyed on one of their
        // threads.
        thread.reset();
        waiting.Wait();
        waiting.Wait();
        // Each waiter signals just before it calls WaitForCompletion. The pause gives both time to
        // be inside that call before the thread is allowed to end.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        probe.go.Signal();
        for (std::thread& waiter : waiters) waiter.join();
        EXPECT_EQ(sawTheEnd, 2);
    }
}

TEST(VThreadTest, FailedStartGivesAnEmptyReferenceAndOneTraceLine)
{
    // A default stack larger than the whole user address space makes thread creation fail.
    pthread_attr_t saved;
    // These defaults apply to the whole process, so they are saved here and put back before the
    // first check on the result; later threads could not start otherwise.
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t(1) << 50);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    pthread_attr_destroy(&huge);

    ThreadProbe probe;
    testing::internal::CaptureStderr();
    VObjectRef<VThread> thread = VThread::StartThread(&ProbeThread, &probe, "doomed");
    const std::string trace = testing::internal::GetCapturedStderr();
    pthread_setattr_default_np(&saved);
    pthread_attr_destroy(&saved);

    EXPECT_FALSE(thread);
    // The newline pins down the whole number: if EAGAIN is 11, a line ending in 110 does not
    // match.
    EXPECT_NE(trace.find("Error starting thread: " + std::to_string(EAGAIN) + "\n"), std::string::npos)
        << trace;
    // The first and last match being the same position means the text occurs once; the check above
    // has already shown that it occurs.
    EXPECT_EQ(trace.find("Error starting thread"), trace.rfind("Error starting thread"));
    EXPECT_EQ(probe.id.load(), nullptr);
}

namespace {

// Each semaphore is used twice. The first ready says the handle is published, the second that the
// policy switch was tried; the first proceed asks for the switch, the second lets the thread end.
struct PriorityProbe
{
    Platform::FifoSemaphore ready;
    Platform::FifoSemaphore proceed;
    std::atomic<pthread_t> handle{};
    std::atomic<int> switchResult{-1};
};

// Publishes its handle, then on request moves itself to a real-time policy.
void PriorityProbeBody(PriorityProbe& probe)
{
    probe.handle = pthread_self();
    probe.ready.Signal();
    probe.proceed.Wait();
    sched_param parameters{};
    parameters.sched_priority = 10;
    probe.switchResult = pthread_setschedparam(pthread_self(), SCHED_RR, &parameters);
    probe.ready.Signal();
    // Keeps the thread alive after the switch, so its handle stays valid while the test changes
    // and reads priorities.
    probe.proceed.Wait();
}

void* PriorityThread(void* argument)
{
    auto* thread = static_cast<VThread*>(argument);
    PriorityProbeBody(*static_cast<PriorityProbe*>(thread->GetThreadData()));
    thread->MarkThreadComplete();
    return nullptr;
}

int SchedulingPriorityOf(pthread_t handle)
{
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(handle, &policy, &parameters) != 0) return -1;
    return parameters.sched_priority;
}

// Lets a test create a thread object directly, with no running thread behind it.
struct UnstartedThread : VThread
{
};

} // namespace

TEST(VThreadTest, PrioritiesMapOntoTheRangeOfTheThreadsPolicy)
{
    // Not started: the value is only recorded.
    VObjectRef<UnstartedThread> unstarted = MakeRef<UnstartedThread>();
    EXPECT_TRUE(unstarted->SetPriority(VThread::kHighestPriority));
    EXPECT_TRUE(unstarted->SetPriority(VThread::kHighestPriority));

    PriorityProbe probe;
    VObjectRef<VThread> thread = VThread::StartThread(&PriorityThread, &probe, "priority");
    ASSERT_TRUE(thread);
    probe.ready.Wait();
    const pthread_t handle = probe.handle;

    // The ordinary policy has the single priority 0.
    EXPECT_TRUE(thread->SetPriority(VThread::kHighestPriority));
    EXPECT_EQ(SchedulingPriorityOf(handle), 0);

    probe.proceed.Signal();
    probe.ready.Wait();
    if (probe.switchResult != 0)
    {
        // The thread still waits on proceed and uses the probe, so it must be let go and waited
        // for before the test is left.
        probe.proceed.Signal();
        thread->WaitForCompletion();
        GTEST_SKIP() << "no right to use a real-time policy here";
    }
    // The expected numbers below rest on this range: lowest is 1, highest is 99 and normal is the
    // middle, (1 + 99) / 2 = 50.
    ASSERT_EQ(sched_get_priority_min(SCHED_RR), 1);
    ASSERT_EQ(sched_get_priority_max(SCHED_RR), 99);

    // The stored value is already "highest": nothing is touched.
    EXPECT_TRUE(thread->SetPriority(VThread::kHighestPriority));
    // The thread gave itself priority 10 without the object knowing. The object still holds
    // "highest" from the earlier call, so an equal request succeeds and leaves the 10 in place.
    EXPECT_EQ(SchedulingPriorityOf(handle), 10);

    // Each level differs from the one before it, and the first differs from the stored "highest",
    // so no entry is skipped as unchanged. The unknown level 7 is treated like normal.
    const std::pair<VThread::ePriority, int> table[] = {
        {VThread::kNormalPriority, 50},
        {VThread::kLowestPriority, 1},
        {VThread::kHighestPriority, 99},
        {static_cast<VThread::ePriority>(7), 50},
    };
    for (const auto& [level, expected] : table)
    {
        SCOPED_TRACE(level);
        EXPECT_TRUE(thread->SetPriority(level));
        EXPECT_EQ(SchedulingPriorityOf(handle), expected);
    }
    probe.proceed.Signal();
    thread->WaitForCompletion();
}

TEST(VThreadTest, StandardThreadPriorityIsAppliedWithoutShortcut)
{
    PriorityProbe probe;
    std::thread worker([&] { PriorityProbeBody(probe); });
    probe.ready.Wait();
    probe.proceed.Signal();
    probe.ready.Wait();
    if (probe.switchResult != 0)
    {
        probe.proceed.Signal();
        worker.join();
        GTEST_SKIP() << "no right to use a real-time policy here";
    }
    // Each call applies its level, even when the last call asked for the same one.
    const std::pair<VThread::ePriority, int> table[] = {
        {VThread::kNormalPriority, 50}, {VThread::kNormalPriority, 50}, {VThread::kLowestPriority, 1}};
    for (const auto& [level, expected] : table)
    {
        sched_param moved{};
        // Moving the thread back to 10 before each call makes the effect visible: the second
        // normal request must bring it to 50 again, while a skipped one would leave 10.
        moved.sched_priority = 10;
        ASSERT_EQ(pthread_setschedparam(worker.native_handle(), SCHED_RR, &moved), 0);
        EXPECT_TRUE(VThread::SetPriority(worker, level));
        EXPECT_EQ(SchedulingPriorityOf(worker.native_handle()), expected);
    }
    probe.proceed.Signal();
    worker.join();

    // A default-constructed std::thread has no thread behind it, so the request must be refused.
    std::thread finished;
    EXPECT_FALSE(VThread::SetPriority(finished, VThread::kHighestPriority));
}

TEST(VThreadTest, SleepLastsItsMilliseconds)
{
    const auto start = Clock::now();
    VThread::Sleep(20);
    EXPECT_GE(MillisecondsSince(start), 20);
}
