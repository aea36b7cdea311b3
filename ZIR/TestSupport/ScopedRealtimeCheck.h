#pragma once
// The real-time guard of the tests: while one is in scope, the calling thread
// must not allocate, free, lock a mutex, wait, sleep or enter the kernel
// through the library. On leaving the scope each kind seen adds a test
// failure with its count. Locks and system calls are counted outside
// sanitizer builds only (the sanitizers own those entry points); allocations
// and frees through operator new and delete are counted in every build.

#include "AllocationCounter.h"
#include "LockCounter.h"

#include <cstdint>

namespace TorvaTest {

class ScopedRealtimeCheck
{
public:
    // `what` names the checked code in the failure message.
    explicit ScopedRealtimeCheck(const char* what = "real-time code");
    ~ScopedRealtimeCheck();
    ScopedRealtimeCheck(const ScopedRealtimeCheck&) = delete;
    ScopedRealtimeCheck& operator=(const ScopedRealtimeCheck&) = delete;

    uint64_t Allocations() const { return m_allocations.Allocations(); }
    uint64_t Frees() const { return m_allocations.Frees(); }
    long Locks() const { return m_locks.Locks(); }
    long SystemCalls() const { return m_locks.SystemCalls(); }
    // True when nothing forbidden has happened so far.
    bool Clean() const;

private:
    const char* m_what;
    AllocationCounter m_allocations;
    ScopedLockCounter m_locks;
};

} // namespace TorvaTest
