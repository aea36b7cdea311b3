#pragma once

// Jobs and job servers: named servers run prioritised jobs on worker threads of
// their own. Real-time code submits through a lock-free ring that a feeder
// thread empties into the queue.

#include "SString.h"
#include "VCriticalSection.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VObjectRingBuffer.h"
#include "VSemaphore.h"
#include "VThread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace VFoundation {

class VJob;
class VJobServer;

class IVJobDelegate
{
public:
    virtual ~IVJobDelegate() = default;
    virtual void JobQueued(VJobServer* server, VJob* job) = 0;
    virtual void JobStarted(VJobServer* server, VJob* job) = 0;
    virtual void JobCompleted(VJobServer* server, VJob* job) = 0;
    virtual void JobAborted(VJobServer* server, VJob* job) = 0;
    virtual void JobReleasing(VJobServer* server, VJob* job) = 0;
};

class VJob : public VObject
{
public:
    V_DECLARE_CLASS(VJob)

    enum State : int32_t
    {
        kStateNew = 0,
        kStateQueued = 1,
        kStateRunning = 2,
        kStateCompleted = 4,
        kStateAborted = 5,
        kStateReleasedAfterCompletion = 6,
        kStateReleasedAfterAbort = 7,
    };

    explicit VJob(IVJobDelegate* delegate = nullptr, VClass* cls = nullptr);

    virtual bool DoJob() = 0;
    virtual float JobProgress() = 0;
    virtual bool AbortJob() { return false; }
    virtual void StartedJob() { abortRequested.store(false); }
    virtual void FinishedJob() {}

    // Stores the state and tells the delegate, on the calling thread.
    void SetState(VJobServer* server, State newState);
    State GetState() const { return state.load(); }
    bool WasCompletedSuccessfully() const
    {
        const State s = state.load();
        return s == kStateCompleted || s == kStateReleasedAfterCompletion;
    }

    void RequestAbort() { abortRequested.store(true); }
    bool IsAbortRequested() const { return abortRequested.load(); }
    int32_t GetPriority() const { return priority; }
    void SetPriority(int32_t p) { priority = p; }
    IVJobDelegate* GetDelegate() const { return delegate; }

protected:
    std::atomic<State> state{kStateNew};
    IVJobDelegate* delegate;
    std::atomic<bool> abortRequested{false};
    int32_t priority = 0;
};

class VJobServer : public VObject
{
public:
    V_DECLARE_CLASS(VJobServer)

    VJobServer(const char* name = "", unsigned ringCapacity = 1, unsigned threadCount = 1, VClass* cls = nullptr);
    ~VJobServer() override;
    VJobServer(const VJobServer&) = delete;
    VJobServer& operator=(const VJobServer&) = delete;

    // Starting and stopping are serialised: any threads may call them. A
    // start on a running server restarts it.
    bool StartServer();
    bool StartServer(unsigned count);
    bool StopServer();

    // With startIfNeeded a stopped server is started; on a running one that
    // is a no-op, so threads adding their first jobs at once start it once.
    virtual bool AddJobBlocking(VObjectRef<VJob> job, bool startIfNeeded);
    // Audio thread, with startIfNeeded false: takes no lock, allocates
    // nothing, and wakes the feeder with one system call only when it sleeps.
    // Pass a copy: when the ring is full the caller keeps its job. False too
    // when startIfNeeded could not start the server.
    virtual bool AddJobNonBlocking(VObjectRef<VJob> job, bool startIfNeeded) noexcept;

    bool KillJob(VJob* job);
    bool KillAllJobs();
    bool ClearPendingJobs();
    unsigned CountPendingJobs() const;
    unsigned CountJobs() const;
    float CurrentJobProgress();
    bool SetPriority(VThread::ePriority priority);
    const SString& GetName() const { return name; }
    bool IsRunning() const { return running.load(std::memory_order_acquire); }

    bool AddJobToPendingQueue(VObjectRef<VJob>& job);
    bool IsJobInPendingQueue(VJob* job) const;
    bool IsJobInRunningQueue(VJob* job) const;
    bool RemoveJobFromPendingQueue(VJob* job);
    void RemoveAllJobsFromPendingQueue();
    void FlagJobRunning(unsigned slot, VJob* job);
    void FlagJobNotRunning(unsigned slot, VJob* job);
    VObjectRef<VJob> PopNextPendingJob(unsigned slot);
    // The queue is kept in order as jobs are added; this takes up priorities
    // changed while jobs wait.
    void SortPendingJobs();
    static bool CompareJobFunction(const VJob* a, const VJob* b);
    // One worker thread's loop: waits for a job, runs it and releases it. A
    // job whose work throws is reported aborted and the loop goes on.
    void ServerThread(unsigned slot);
    void StartNewJobThread();

private:
    // A waiting job with the priority it was queued with and its place in the
    // order of adding, which breaks ties.
    struct PendingJob
    {
        int32_t priority;
        uint64_t order;
        VObjectRef<VJob> job;
    };
    static bool RunsAfter(const PendingJob& a, const PendingJob& b);

    void StartLocked(unsigned count);
    bool StopLocked();
    void StartIfStopped();
    void FeederLoop();
    void SignalNewJob() noexcept;
    void WaitForNewJob();
    static void WakeFeeder(std::atomic<int32_t>& word) noexcept;
    static void SleepWhileZero(std::atomic<int32_t>& word) noexcept;
    bool SignalRepeatedly(VSemaphore& semaphore, int count);
    void RemovePendingEntry(size_t index);

    // Serialises starting and stopping; never taken by the real-time path.
    std::mutex lifecycleMutex;
    std::atomic<bool> running{false};
    std::thread feederThread;
    VObjectRingBufferTmpl<VJob> submissionRing;
    // Wakes the feeder: a count of signals that the real-time path raises
    // without a lock, and a flag that the feeder sets before it sleeps, so a
    // wake-up call (a system call) is made only for a sleeping feeder.
    std::atomic<int32_t> newJobSignals{0};
    std::atomic<bool> feederSleeping{false};
    VObjectRef<VCriticalSection> queueLock;
    // A binary heap: the job that runs next at the front; O(log n) to add or take.
    std::vector<PendingJob> pendingJobs;
    uint64_t nextPendingOrder = 0;
    VObjectRef<VSemaphore> jobSemaphore;
    std::vector<VObjectRef<VJob>> runningJobs;
    std::atomic<int32_t> runningCount{0};
    std::vector<std::thread> workerThreads;
    VThread::ePriority threadPriority = VThread::kNormalPriority;
    std::atomic<bool> stopRequested{false};
    SString name;
    unsigned threadCount;
};

// Gathers job reports on the worker threads and delivers them later, in
// order, on the owner's thread.
class VJobDeferredListener : public IVJobDelegate
{
public:
    struct StatusUpdate
    {
        enum Status : int32_t
        {
            kQueued = 0,
            kStarted = 1,
            kAborted = 2,
            kCompleted = 3,
            kReleasing = 4,
        };
        VObjectRef<VJob> job;
        VObjectRef<VJobServer> server;
        Status status;
    };

    explicit VJobDeferredListener(IVJobDelegate* target);
    ~VJobDeferredListener() override;

    void JobQueued(VJobServer* server, VJob* job) override;
    void JobStarted(VJobServer* server, VJob* job) override;
    void JobCompleted(VJobServer* server, VJob* job) override;
    void JobAborted(VJobServer* server, VJob* job) override;
    void JobReleasing(VJobServer* server, VJob* job) override;

    void AddDeferredJobStatusUpdate(VJobServer* server, VJob* job, StatusUpdate::Status status);
    void SendDeferredJobStatusUpdates();
    void SetJobClassFilter(VClass* cls) { jobClassFilter = cls; }

private:
    VObjectRef<VCriticalSection> lock;
    std::deque<std::unique_ptr<StatusUpdate>> updates;
    IVJobDelegate* target;
    VClass* jobClassFilter = nullptr;
};

// A job whose work is a function object over a payload. The work writes the
// progress on the worker while the server's CurrentJobProgress reads it on
// other threads, so it is atomic.
template <class T>
class VLambdaJob : public VJob
{
public:
    using Function = std::function<bool(T& data, std::atomic<float>& progress, std::atomic<bool>& abort)>;

    VLambdaJob(IVJobDelegate* jobDelegate, Function work) : VJob(jobDelegate, TheClass()), function(std::move(work)) {}

    bool DoJob() override { return function ? function(data, progress, abortRequested) : true; }
    float JobProgress() override { return progress.load(std::memory_order_relaxed); }
    bool AbortJob() override
    {
        abortRequested.store(true);
        return false;
    }

    static VClassHolder ms_theClass;
    static VClass* TheClass()
    {
        if (VClass* c = ms_theClass.load(std::memory_order_acquire)) return c;
        const std::string className = std::string("VLambdaJob_") + typeid(T).name();
        return VClass::MakeTemplateClassRecord(ms_theClass, className.c_str(), &VJob::TheClass, &New);
    }
    static VObjectRef<VObject> New() { return {}; }

    T data{};
    std::atomic<float> progress{0.0f};

private:
    Function function;
};

template <class T>
VClassHolder VLambdaJob<T>::ms_theClass{nullptr};

} // namespace VFoundation
