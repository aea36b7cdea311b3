#pragma once

// Counting semaphore object with first-in-first-out wake-up and timed waits.

#include "VObject.h"
#include "VString.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace VFoundation {

namespace Platform {
class FifoSemaphore;
}

class VSemaphore : public VObject
{
public:
    V_DECLARE_CLASS(VSemaphore)

    // Without a platform semaphore: Init comes before any signal or wait.
    explicit VSemaphore(VClass* cls = nullptr);
    VSemaphore(int count, const char* name, VClass* cls = nullptr);
    ~VSemaphore() override;

    VSemaphore(const VSemaphore&) = delete;
    VSemaphore& operator=(const VSemaphore&) = delete;

    // Starts at 0 whatever count is; count is kept as the nominal maximum only.
    void Init(int count, const char* name);
    // Signals count times; previousCount is accepted and not written.
    bool ReleaseAndSignal(int count, int* previousCount = nullptr);
    // ms < 1 waits without limit; false on time-out.
    bool WaitForSignal(int ms);

private:
    const char* NameText() const;

    std::unique_ptr<Platform::FifoSemaphore> semaphore;
    std::atomic<int32_t> signalCount;
    int32_t maximumCount;
    VObjectRef<VString> name;
};

} // namespace VFoundation
