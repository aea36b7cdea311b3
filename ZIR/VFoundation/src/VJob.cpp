#include "VJob.h"

#include "VException.h"
#include "VHostArchitecture.h"
#include "VLog.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <limits>

namespace VFoundation {

V_IMPLEMENT_ABSTRACT_CLASS(VJob, VObject)
V_IMPLEMENT_CLASS_RECORD(VJobServer, VObject, "VJobServer")
V_IMPLEMENT_CLASS_NO_FACTORY(VJobServer)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(VJobServer)

namespace {
constexpr int kSignalAttempts = 9999;
}

// ---------------------------------------------------------------------------
// VJob

VJob::VJob(IVJobDelegate* jobDelegate, VClass* cls) : VObject(cls ? cls : VJob::TheClass()), delegate(jobDelegate) {}

void VJob::SetState(VJobServer* server, State newState)
{
    if (state.load() == newState) return;
    state.store(newState);
    if (!delegate) return;
    switch (newState)
    {
    case kStateQueued: delegate->JobQueued(server, this); break;
    case kStateRunning: delegate->JobStarted(server, this); break;
    case kStateCompleted: delegate->JobCompleted(server, this); break;
    case kStateAborted: delegate->JobAborted(server, this); break;
    case kStateReleasedAfterCompletion:
    case kStateReleasedAfterAbort: delegate->JobReleasing(server, this); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// VJobServer

VJobServer::VJobServer(const char* serverName, unsigned ringCapacity, unsigned workerCount, VClass* cls)
    : VObject(cls ? cls : VJobServer::TheClass()),
      queueLock(MakeRef<VCriticalSection>()),
      name(serverName ? serverName : ""),
      threadCount(workerCount)
{
    pendingJobs.reserve(ringCapacity);
    submissionRing.SetCapacity(ringCapacity);
    const std::string base = serverName ? serverName : "";
    jobSemaphore = MakeRef<VSemaphore>(2147483646, (base + "_jobSem").c_str());
}

VJobServer::~VJobServer() { StopServer(); }

bool VJobServer::StartServer() { return StartServer(threadCount); }

bool VJobServer::StartServer(unsigned count)
{
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    StartLocked(count);
    return true;
}

void VJobServer::StartIfStopped()
{
    if (running.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    // Another thread may have started it while this one waited.
    if (!running.load(std::memory_order_relaxed)) StartLocked(threadCount);
}

void VJobServer::StartLocked(unsigned count)
{
    if (!workerThreads.empty() || feederThread.joinable()) StopLocked();
    threadCount = count ? count : static_cast<unsigned>(std::max(1, VHostArchitecture::ProcessorCount()));
    stopRequested.store(false);
    {
        VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
        runningJobs.resize(threadCount);
    }
    for (unsigned i = 0; i < threadCount; ++i)
    {
        workerThreads.emplace_back([this, i] { ServerThread(i); });
        VThread::SetPriority(workerThreads.back(), threadPriority);
    }
    StartNewJobThread();
    running.store(true, std::memory_order_release);
}

void VJobServer::StartNewJobThread()
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    if (!feederThread.joinable()) feederThread = std::thread([this] { FeederLoop(); });
}

bool VJobServer::SignalRepeatedly(VSemaphore& semaphore, int count)
{
    for (int i = 0; i < count; ++i)
    {
        int attempts = 0;
        while (!semaphore.ReleaseAndSignal(1))
            if (++attempts >= kSignalAttempts) return false;
    }
    return true;
}

bool VJobServer::StopServer()
{
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    return StopLocked();
}

bool VJobServer::StopLocked()
{
    stopRequested.store(true);
    {
        VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
        for (const VObjectRef<VJob>& job : runningJobs)
            if (job) job->RequestAbort();
        // Aborted in the order they would have run.
        std::vector<PendingJob> waiting = pendingJobs;
        std::sort(waiting.begin(), waiting.end(), [](const PendingJob& a, const PendingJob& b) { return RunsAfter(b, a); });
        for (const PendingJob& entry : waiting) entry.job->SetState(this, VJob::kStateAborted);
        RemoveAllJobsFromPendingQueue();
    }
    // Every thread is woken before any is joined, so they wind down at once
    // rather than one after the other.
    if (!workerThreads.empty() && !SignalRepeatedly(*jobSemaphore, static_cast<int>(workerThreads.size())))
        return false;
    if (feederThread.joinable()) SignalNewJob();
    for (std::thread& t : workerThreads) t.join();
    workerThreads.clear();
    if (feederThread.joinable()) feederThread.join();
    {
        VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
        for (VObjectRef<VJob>& job : runningJobs) job.reset();
    }
    submissionRing.RemoveAllObjects();
    runningCount.exchange(0);
    running.store(false, std::memory_order_release);
    return true;
}

bool VJobServer::AddJobBlocking(VObjectRef<VJob> job, bool startIfNeeded)
{
    if (!job) return false;
    if (startIfNeeded) StartIfStopped();
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    VObjectRef<VJob> queued = job;
    if (!AddJobToPendingQueue(queued))
    {
        job->RequestAbort();
        job->SetState(this, VJob::kStateAborted);
        return false;
    }
    const uint64_t order = nextPendingOrder - 1;
    job->SetState(this, VJob::kStateQueued);
    if (jobSemaphore->ReleaseAndSignal(1)) return true;
    for (size_t i = 0; i < pendingJobs.size(); ++i)
        if (pendingJobs[i].order == order)
        {
            RemovePendingEntry(i);
            break;
        }
    return false;
}

bool VJobServer::AddJobNonBlocking(VObjectRef<VJob> job, bool startIfNeeded) noexcept
{
    if (!job) return false;
    if (startIfNeeded)
    {
        try
        {
            StartIfStopped();
        }
        catch (...)
        {
            return false; // no thread could be made: the job is not taken
        }
    }
    if (!submissionRing.PushObject(job)) return false;
    SignalNewJob();
    return true;
}

// The count and the flag form a pair that no wake-up can slip between: the
// signaller raises the count, then reads the flag; the feeder raises the flag,
// then reads the count (all sequentially consistent). At least one of them
// sees the other's write, so either the feeder stays awake or the signaller
// wakes it; the exchange lets only one signaller of a burst make the call.
void VJobServer::SignalNewJob() noexcept
{
    newJobSignals.fetch_add(1);
    if (feederSleeping.load() && feederSleeping.exchange(false)) WakeFeeder(newJobSignals);
}

// The count itself is the futex word. The library's atomic wait lost a
// wake-up now and then (a feeder asleep on a raised count, found under the
// thread checker), so the feeder sleeps on the word directly and never for
// long: a lost wake-up would cost a tenth of a second, not the server.
void VJobServer::WakeFeeder(std::atomic<int32_t>& word) noexcept
{
    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free);
    syscall(SYS_futex, reinterpret_cast<int32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void VJobServer::SleepWhileZero(std::atomic<int32_t>& word) noexcept
{
    const timespec limit{0, 100 * 1000 * 1000};
    syscall(SYS_futex, reinterpret_cast<int32_t*>(&word), FUTEX_WAIT_PRIVATE, 0, &limit, nullptr, 0);
}

void VJobServer::WaitForNewJob()
{
    for (;;)
    {
        int32_t signals = newJobSignals.load(std::memory_order_acquire);
        if (signals > 0)
        {
            if (newJobSignals.compare_exchange_weak(signals, signals - 1, std::memory_order_acquire)) return;
            continue;
        }
        feederSleeping.store(true);
        if (newJobSignals.load() == 0) SleepWhileZero(newJobSignals); // returns at once when the count has moved
        feederSleeping.store(false, std::memory_order_relaxed);
    }
}

void VJobServer::FeederLoop()
{
    while (!stopRequested.load())
    {
        WaitForNewJob();
        if (stopRequested.load()) return;
        // The queue lock is held from the pop until the job is queued, so
        // CountJobs, which counts under it, finds the job in the ring or in
        // the queue and never between them.
        VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
        VObjectRef<VJob> job;
        if (submissionRing.PopObject(job)) AddJobBlocking(job, false);
    }
}

void VJobServer::ServerThread(unsigned slot)
{
    jobSemaphore->WaitForSignal(0);
    while (!stopRequested.load())
    {
        if (VObjectRef<VJob> job = PopNextPendingJob(slot))
        {
            job->SetState(this, VJob::kStateRunning);
            VJob::State outcome = VJob::kStateAborted;
            try
            {
                if (job->DoJob() && !job->IsAbortRequested()) outcome = VJob::kStateCompleted;
            }
            catch (const VException& exception)
            {
                VLog::Trace("VException in server: %s\n", name.CString());
                VLog::Trace("%s\n", exception.Text().CString());
                std::fputs("VJobServer::ServerThread - A VException occured!\n", stderr);
            }
            catch (...)
            {
                VLog::Trace("Exception in server: %s\n", name.CString());
                std::fputs("VJobServer::ServerThread - An unrecognised exception occured!\n", stderr);
            }
            job->SetState(this, outcome);
            {
                VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
                if (job->GetState() == VJob::kStateAborted) job->SetState(this, VJob::kStateReleasedAfterAbort);
                else if (job->GetState() == VJob::kStateCompleted)
                    job->SetState(this, VJob::kStateReleasedAfterCompletion);
                FlagJobNotRunning(slot, job.get());
            }
        }
        jobSemaphore->WaitForSignal(0);
    }
}

bool VJobServer::RunsAfter(const PendingJob& a, const PendingJob& b)
{
    if (a.priority != b.priority) return a.priority < b.priority;
    return a.order > b.order; // equal priorities run in the order added
}

bool VJobServer::AddJobToPendingQueue(VObjectRef<VJob>& job)
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    try
    {
        pendingJobs.push_back(PendingJob{job->GetPriority(), nextPendingOrder, job});
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    ++nextPendingOrder;
    std::push_heap(pendingJobs.begin(), pendingJobs.end(), &RunsAfter);
    return true;
}

bool VJobServer::IsJobInPendingQueue(VJob* job) const
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    for (const PendingJob& entry : pendingJobs)
        if (entry.job.get() == job) return true;
    return false;
}

bool VJobServer::IsJobInRunningQueue(VJob* job) const
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    for (const VObjectRef<VJob>& j : runningJobs)
        if (j && j.get() == job) return true;
    return false;
}

void VJobServer::RemovePendingEntry(size_t index)
{
    pendingJobs.erase(pendingJobs.begin() + static_cast<std::ptrdiff_t>(index));
    std::make_heap(pendingJobs.begin(), pendingJobs.end(), &RunsAfter);
}

bool VJobServer::RemoveJobFromPendingQueue(VJob* job)
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    // A job queued twice leaves from the place that would run first.
    size_t found = pendingJobs.size();
    for (size_t i = 0; i < pendingJobs.size(); ++i)
        if (pendingJobs[i].job.get() == job && (found == pendingJobs.size() || RunsAfter(pendingJobs[found], pendingJobs[i])))
            found = i;
    if (found == pendingJobs.size()) return false;
    RemovePendingEntry(found);
    return true;
}

void VJobServer::RemoveAllJobsFromPendingQueue()
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    pendingJobs.clear();
}

void VJobServer::FlagJobRunning(unsigned slot, VJob* job)
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    if (slot >= runningJobs.size()) return;
    runningJobs[slot] = VObjectRef<VJob>(job);
    runningCount.fetch_add(1);
}

void VJobServer::FlagJobNotRunning(unsigned slot, VJob*)
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    if (slot >= runningJobs.size() || !runningJobs[slot]) return;
    runningJobs[slot].reset();
    runningCount.fetch_sub(1);
}

VObjectRef<VJob> VJobServer::PopNextPendingJob(unsigned slot)
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    if (pendingJobs.empty()) return {};
    std::pop_heap(pendingJobs.begin(), pendingJobs.end(), &RunsAfter);
    VObjectRef<VJob> job = std::move(pendingJobs.back().job);
    pendingJobs.pop_back();
    FlagJobRunning(slot, job.get());
    return job;
}

void VJobServer::SortPendingJobs()
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    for (PendingJob& entry : pendingJobs) entry.priority = entry.job->GetPriority();
    std::make_heap(pendingJobs.begin(), pendingJobs.end(), &RunsAfter);
}

bool VJobServer::CompareJobFunction(const VJob* a, const VJob* b)
{
    if (a == b) return false;
    if (!a) return true;
    if (!b) return false;
    return a->GetPriority() > b->GetPriority();
}

bool VJobServer::KillJob(VJob* job)
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    if (IsJobInRunningQueue(job))
    {
        job->RequestAbort();
        return true;
    }
    if (IsJobInPendingQueue(job))
    {
        job->SetState(this, VJob::kStateAborted);
        RemoveJobFromPendingQueue(job);
        return true;
    }
    return false;
}

bool VJobServer::KillAllJobs()
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    RemoveAllJobsFromPendingQueue();
    for (const VObjectRef<VJob>& job : runningJobs)
        if (job) job->RequestAbort();
    return true;
}

bool VJobServer::ClearPendingJobs()
{
    RemoveAllJobsFromPendingQueue();
    return true;
}

unsigned VJobServer::CountPendingJobs() const
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    return static_cast<unsigned>(pendingJobs.size());
}

unsigned VJobServer::CountJobs() const
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    const int32_t inRing = std::max(0, submissionRing.availableCount.load());
    return static_cast<unsigned>(runningCount.load() + inRing) + static_cast<unsigned>(pendingJobs.size());
}

float VJobServer::CurrentJobProgress()
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    const unsigned counted = CountJobs();
    // Nothing counted is no progress, not 0/0.
    if (counted == 0) return 0.0f;
    float sum = 0.0f;
    for (const VObjectRef<VJob>& job : runningJobs)
        if (job) sum += job->JobProgress();
    return sum / static_cast<float>(counted);
}

bool VJobServer::SetPriority(VThread::ePriority priority)
{
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex);
    threadPriority = priority;
    bool all = true;
    for (std::thread& t : workerThreads) all = VThread::SetPriority(t, priority) && all;
    return all;
}

// ---------------------------------------------------------------------------
// VJobDeferredListener

VJobDeferredListener::VJobDeferredListener(IVJobDelegate* receiver)
    : lock(MakeRef<VCriticalSection>()), target(receiver)
{
}

VJobDeferredListener::~VJobDeferredListener()
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(lock);
    updates.clear();
}

void VJobDeferredListener::JobQueued(VJobServer* s, VJob* j) { AddDeferredJobStatusUpdate(s, j, StatusUpdate::kQueued); }
void VJobDeferredListener::JobStarted(VJobServer* s, VJob* j) { AddDeferredJobStatusUpdate(s, j, StatusUpdate::kStarted); }
void VJobDeferredListener::JobCompleted(VJobServer* s, VJob* j)
{
    AddDeferredJobStatusUpdate(s, j, StatusUpdate::kCompleted);
}
void VJobDeferredListener::JobAborted(VJobServer* s, VJob* j) { AddDeferredJobStatusUpdate(s, j, StatusUpdate::kAborted); }
void VJobDeferredListener::JobReleasing(VJobServer* s, VJob* j)
{
    AddDeferredJobStatusUpdate(s, j, StatusUpdate::kReleasing);
}

void VJobDeferredListener::AddDeferredJobStatusUpdate(VJobServer* server, VJob* job, StatusUpdate::Status status)
{
    if (jobClassFilter && (!job || !job->IsKindOfClass(jobClassFilter))) return;
    auto update = std::make_unique<StatusUpdate>();
    update->job = VObjectRef<VJob>(job);
    update->server = VObjectRef<VJobServer>(server);
    update->status = status;
    VCriticalSectionScopeTmpl<VCriticalSection> guard(lock);
    updates.push_front(std::move(update));
}

void VJobDeferredListener::SendDeferredJobStatusUpdates()
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(lock);
    while (!updates.empty())
    {
        std::unique_ptr<StatusUpdate> update = std::move(updates.back());
        updates.pop_back();
        if (!target) continue;
        VJobServer* server = update->server.get();
        VJob* job = update->job.get();
        switch (update->status)
        {
        case StatusUpdate::kQueued: target->JobQueued(server, job); break;
        case StatusUpdate::kStarted: target->JobStarted(server, job); break;
        case StatusUpdate::kAborted: target->JobAborted(server, job); break;
        case StatusUpdate::kCompleted: target->JobCompleted(server, job); break;
        case StatusUpdate::kReleasing: target->JobReleasing(server, job); break;
        }
    }
}

} // namespace VFoundation
