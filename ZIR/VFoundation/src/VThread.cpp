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

// The handle of a started thread and whether it may still be addressed. The
// thread is detached, so its handle is valid only until its function returns;
// the running thread clears `running` under the mutex before it ends.
struct VThread::PlatformThread
{
    std::mutex mutex;
    std::condition_variable ended;
    pthread_t handle{};
    bool running = false;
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
    {
        std::lock_guard<std::mutex> lock(platform->mutex);
        platform->running = false;
    }
    platform->ended.notify_all();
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
    WaitForCompletion();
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
        // Detached: the thread's resources go when its function returns; its
        // owner learns of completion through the semaphore, never by joining.
        error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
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
    if (!completionSemaphore) return;
    completionSemaphore->WaitForSignal(0);
    completionSemaphore.reset();
    // The signal comes from inside the function, which still drops its last
    // references afterwards: wait until it has returned, so the owner may tear
    // down what those references need (the class registry at shut-down).
    if (!platformThread) return;
    std::unique_lock<std::mutex> lock(platformThread->mutex);
    if (pthread_equal(platformThread->handle, pthread_self())) return;
    platformThread->ended.wait(lock, [this] { return !platformThread->running; });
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
