#include "VJob.h"

#include "VException.h"
#include "VHostArchitecture.h"
#include "VLog.h"

#include <cstdio>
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
      pendingJobs(ringCapacity),
      name(serverName ? serverName : ""),
      threadCount(workerCount)
{
    submissionRing.SetCapacity(ringCapacity);
    const std::string base = serverName ? serverName : "";
    jobSemaphore = MakeRef<VSemaphore>(2147483646, (base + "_jobSem").c_str());
}

VJobServer::~VJobServer() { StopServer(); }

bool VJobServer::StartServer() { return StartServer(threadCount); }

bool VJobServer::StartServer(unsigned count)
{
    if (!workerThreads.empty() || feederThread.joinable()) StopServer();
    threadCount = count ? count : static_cast<unsigned>(std::max(1, VHostArchitecture::ProcessorCount()));
    stopRequested.store(false);
    {
        VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
        runningJobs.resize(threadCount);
    }
    for (unsigned i = 0; i < threadCount; ++i)
    {
        workerThreads.emplace_back([this, i] { InnerThreadLoop(i); });
        VThread::SetPriority(workerThreads.back(), threadPriority);
    }
    StartNewJobThread();
    return true;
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
    stopRequested.store(true);
    {
        VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
        for (const VObjectRef<VJob>& job : runningJobs)
            if (job) job->RequestAbort();
        for (const VObjectRef<VJob>& job : pendingJobs)
            if (job) job->SetState(this, VJob::kStateAborted);
        RemoveAllJobsFromPendingQueue();
    }
    if (!workerThreads.empty())
    {
        if (!SignalRepeatedly(*jobSemaphore, static_cast<int>(workerThreads.size()))) return false;
        for (std::thread& t : workerThreads) t.join();
        workerThreads.clear();
    }
    if (feederThread.joinable())
    {
        SignalNewJob();
        feederThread.join();
    }
    {
        VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
        for (VObjectRef<VJob>& job : runningJobs) job.reset();
    }
    submissionRing.RemoveAllObjects();
    runningCount.exchange(0);
    return true;
}

bool VJobServer::AddJobBlocking(VObjectRef<VJob> job, bool startIfNeeded)
{
    if (!job) return false;
    if (startIfNeeded && workerThreads.empty()) StartServer(threadCount);
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    VObjectRef<VJob> queued = job;
    if (!AddJobToPendingQueue(queued))
    {
        job->RequestAbort();
        job->SetState(this, VJob::kStateAborted);
        return false;
    }
    job->SetState(this, VJob::kStateQueued);
    if (jobSemaphore->ReleaseAndSignal(1)) return true;
    pendingJobs.RemoveObjectAtIndex(pendingJobs.Count() - 1);
    return false;
}

bool VJobServer::AddJobNonBlocking(VObjectRef<VJob> job, bool startIfNeeded)
{
    if (!job) return false;
    if (startIfNeeded && workerThreads.empty()) StartServer(threadCount);
    if (!submissionRing.PushObject(job)) return false;
    SignalNewJob();
    return true;
}

void VJobServer::SignalNewJob()
{
    newJobSignals.fetch_add(1, std::memory_order_release);
    newJobSignals.notify_one();
}

void VJobServer::WaitForNewJob()
{
    for (;;)
    {
        int32_t signals = newJobSignals.load(std::memory_order_acquire);
        if (signals > 0)
        {
            if (newJobSignals.compare_exchange_weak(signals, signals - 1)) return;
            continue;
        }
        newJobSignals.wait(signals);
    }
}

void VJobServer::FeederLoop()
{
    while (!stopRequested.load())
    {
        WaitForNewJob();
        if (stopRequested.load()) return;
        VObjectRef<VJob> job;
        if (submissionRing.PopObject(job)) AddJobBlocking(job, false);
    }
}

void VJobServer::InnerThreadLoop(unsigned slot)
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
            catch (const VException&)
            {
                VLog::Trace("VException in server: %s\n", name.CString());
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

bool VJobServer::AddJobToPendingQueue(VObjectRef<VJob>& job)
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    return pendingJobs.AddObjectTyped(job);
}

bool VJobServer::IsJobInPendingQueue(VJob* job) const
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    for (const VObjectRef<VJob>& j : pendingJobs)
        if (j.get() == job) return true;
    return false;
}

bool VJobServer::IsJobInRunningQueue(VJob* job) const
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    for (const VObjectRef<VJob>& j : runningJobs)
        if (j && j.get() == job) return true;
    return false;
}

bool VJobServer::RemoveJobFromPendingQueue(VJob* job)
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    return pendingJobs.RemoveObject(job);
}

void VJobServer::RemoveAllJobsFromPendingQueue()
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    pendingJobs.RemoveAllObjects();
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
    if (pendingJobs.IsEmpty()) return {};
    SortPendingJobs();
    VObjectRef<VJob> job = pendingJobs[0];
    pendingJobs.RemoveObjectAtIndex(0);
    FlagJobRunning(slot, job.get());
    return job;
}

void VJobServer::SortPendingJobs()
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    pendingJobs.StableSortWithComparisonFn(&CompareJobFunction);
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
    return static_cast<unsigned>(pendingJobs.Count());
}

unsigned VJobServer::CountJobs() const
{
    VCriticalSectionScopeTmpl<VCriticalSection> guard(queueLock);
    const int32_t inRing = std::max(0, submissionRing.availableCount.load());
    return static_cast<unsigned>(runningCount.load() + inRing) + static_cast<unsigned>(pendingJobs.Count());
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
