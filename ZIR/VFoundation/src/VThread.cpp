#include "VThread.h"

#include "VLog.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>

namespace VFoundation {

// The handle of a started thread and who releases it. The thread is joinable:
// its first waiter joins it, so no code of this library runs on it once the
// wait is over (a host may unload us right after). `running` is cleared under
// the mutex as the function returns; the handle may be addressed only before.
struct VThread::PlatformThread
{
    enum eRelease
    {
        kUnreleased, // nobody has joined or detached it yet
        kJoining,    // one waiter is joining; the others wait for it
        kReleased,   // joined or detached: the handle is spent
    };

    std::mutex mutex;
    pthread_t handle{};
    bool running = false;
    eRelease m_release = kUnreleased;
    std::condition_variable m_released;
};

namespace {

struct StartBlock
{
    VThread::ThreadFunction function;
    VThread* thread;
    std::shared_ptr<VThread::PlatformThread> platform;
    std::string name;
};

void* RunThread(void* argument)
{
    StartBlock* block = static_cast<StartBlock*>(argument);
    // Named before its function runs; the system keeps 15 bytes of it.
    if (!block->name.empty()) pthread_setname_np(pthread_self(), block->name.substr(0, 15).c_str());
    void* result = block->function(block->thread);
    std::shared_ptr<VThread::PlatformThread> platform = std::move(block->platform);
    delete block;
    std::lock_guard<std::mutex> lock(platform->mutex);
    platform->running = false;
    return result;
}

int SchedulingPriorityFor(int level, int minimum, int maximum)
{
    if (level == VThread::kLowestPriority) return minimum;
    if (level == VThread::kHighestPriority) return maximum;
    return (minimum + maximum) / 2;
}

// Moves a thread to the priority of `level` within its current policy's range.
bool ApplyPriority(pthread_t handle, int level)
{
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(handle, &policy, &parameters) != 0) return false;
    const int minimum = sched_get_priority_min(policy);
    const int maximum = sched_get_priority_max(policy);
    if (minimum == -1 || maximum == -1) return false;
    parameters.sched_priority = SchedulingPriorityFor(level, minimum, maximum);
    const int error = pthread_setschedparam(handle, policy, &parameters);
    // Without the rights to raise it the thread simply keeps its priority.
    return error == 0 || error == EPERM;
}

} // namespace

V_IMPLEMENT_ABSTRACT_CLASS(VThread, VObject)

VThread::VThread(VClass* cls)
    : VObject(cls ? cls : VThread::TheClass()), threadData(nullptr), priority(kNormalPriority)
{
}

VThread::~VThread()
{
    if (platformThread)
    {
        PlatformThread& platform = *platformThread;
        std::unique_lock<std::mutex> lock(platform.mutex);
        if (pthread_equal(platform.handle, pthread_self()))
        {
            // The function let go of its own object: nobody is left to join,
            // so the thread's resources go when it ends.
            if (platform.m_release == PlatformThread::kUnreleased)
            {
                pthread_detach(platform.handle);
                platform.m_release = PlatformThread::kReleased;
            }
        }
        else if (platform.m_release != PlatformThread::kReleased)
        {
            lock.unlock();
            // Never waited for: joined here, or its stack would stay behind.
            WaitForCompletion();
        }
    }
    platformThread.reset();
}

VObjectRef<VThread> VThread::StartThread(ThreadFunction function, void* data, const char* name)
{
    VObjectRef<VThread> thread(new VThread());
    thread->threadData = data;
    thread->completionSemaphore = MakeRef<VSemaphore>(1, name);
    const int error = StartThread_Mac(thread.get(), function, name);
    if (error != 0)
    {
        VLog::Trace("Error starting thread: %i\n", error);
        thread->completionSemaphore.reset();
        return VObjectRef<VThread>();
    }
    return thread;
}

int VThread::StartThread_Mac(VThread* thread, ThreadFunction function, const char* name)
{
    if (!thread || !function) return EINVAL;
    auto platform = std::make_shared<PlatformThread>();
    // In place before the thread runs, so the function may use its own object at once.
    thread->platformThread = platform;
    auto* block = new StartBlock{function, thread, platform, name ? name : ""};

    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0)
    {
        // Joinable: the wait ends only once the thread has gone.
        error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
        if (error == 0)
        {
            std::lock_guard<std::mutex> lock(platform->mutex);
            platform->running = true;
            error = pthread_create(&platform->handle, &attributes, &RunThread, block);
            if (error != 0) platform->running = false;
        }
        pthread_attr_destroy(&attributes);
    }
    if (error != 0)
    {
        delete block;
        thread->platformThread.reset();
    }
    return error;
}

void VThread::MarkThreadComplete()
{
    // A local reference: once signalled, the owner may let go of this object.
    VObjectRef<VSemaphore> semaphore = completionSemaphore;
    if (semaphore) semaphore->ReleaseAndSignal(1, nullptr);
}

void VThread::WaitForCompletion()
{
    // A local reference: a waiter woken by the join may drop this object at once.
    const std::shared_ptr<PlatformThread> shared = platformThread;
    if (!shared) return;
    PlatformThread& platform = *shared;
    std::unique_lock<std::mutex> lock(platform.mutex);
    if (platform.m_release == PlatformThread::kReleased) return;
    // A thread cannot wait for its own end.
    if (pthread_equal(platform.handle, pthread_self())) return;
    if (platform.m_release == PlatformThread::kJoining)
    {
        platform.m_released.wait(lock, [&platform] { return platform.m_release == PlatformThread::kReleased; });
        return;
    }
    platform.m_release = PlatformThread::kJoining;
    lock.unlock();

    // Only the joining waiter touches the semaphore, so it needs no guard.
    if (completionSemaphore) completionSemaphore->WaitForSignal(0);
    // The signal comes from inside the function, which still runs our code
    // afterwards (dropping references, returning, its thread's exit): joining
    // waits until none is left on the thread.
    const int error = pthread_join(platform.handle, nullptr);
    if (error != 0) VLog::Trace("Error joining thread: %i\n", error);

    lock.lock();
    platform.m_release = PlatformThread::kReleased;
    lock.unlock();
    platform.m_released.notify_all();
}

bool VThread::SetPriority(ePriority newPriority)
{
    if (priority.exchange(newPriority) == newPriority) return true;
    if (!platformThread) return true;
    std::lock_guard<std::mutex> lock(platformThread->mutex);
    if (!platformThread->running) return false;
    return ApplyPriority(platformThread->handle, newPriority);
}

bool VThread::SetPriority(std::thread& thread, ePriority newPriority)
{
    if (!thread.joinable()) return false;
    return ApplyPriority(thread.native_handle(), newPriority);
}

void VThread::Sleep(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void* VThread::GetCurrentThreadID()
{
    return reinterpret_cast<void*>(pthread_self());
}

} // namespace VFoundation
