#pragma once

// A thread object: runs one function on a platform thread of its own and lets
// its owner wait until the function has reported and the thread has ended.

#include "VObject.h"
#include "VSemaphore.h"

#include <cstdint>
#include <memory>
#include <thread>

namespace VFoundation {

class VThread : public VObject
{
public:
    V_DECLARE_CLASS(VThread)

    enum ePriority : int32_t
    {
        kLowestPriority = 0,
        kNormalPriority = 1,
        kHighestPriority = 2,
    };

    // The function receives the thread object itself.
    using ThreadFunction = void* (*)(void*);

    // Empty on failure. The running thread holds no reference of its own: the
    // owner keeps the object alive until the function has finished.
    static VObjectRef<VThread> StartThread(ThreadFunction function, void* data, const char* name);
    // The platform half of StartThread; 0 or the platform's error code.
    static int StartThread_Mac(VThread* thread, ThreadFunction function, const char* name);

    // Joins a thread nobody waited for; on the thread itself (the function let
    // go of the last reference) detaches it instead.
    ~VThread() override;

    VThread(const VThread&) = delete;
    VThread& operator=(const VThread&) = delete;

    void* GetThreadData() const { return threadData; }
    // The thread function's last act.
    void MarkThreadComplete();
    // Blocks until MarkThreadComplete and the thread's end: the first waiter
    // joins it, any other waits for that join. Later calls, and calls on the
    // thread itself, return at once.
    void WaitForCompletion();

    bool SetPriority(ePriority priority);
    static bool SetPriority(std::thread& thread, ePriority priority);

    static void Sleep(unsigned ms);
    // The calling thread's identity, also the one the forbidden-thread marker holds.
    static void* GetCurrentThreadID();

    struct PlatformThread;

protected:
    explicit VThread(VClass* cls = nullptr);

private:
    void* threadData;
    VObjectRef<VSemaphore> completionSemaphore;
    // Shared with the running thread, which marks it ended as its function returns.
    std::shared_ptr<PlatformThread> platformThread;
    std::atomic<int32_t> priority;
};

} // namespace VFoundation
