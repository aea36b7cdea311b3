#pragma once

// Counts the heap allocations and frees made by the current thread while a
// counter is active. Linked into the test and benchmark programs only (never
// a shipped library): it replaces the global operator new and delete (and,
// outside sanitizer builds, malloc and free).

#include <cstdint>

namespace TorvaTest {

class AllocationCounter
{
public:
    // Starts counting on the calling thread.
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    uint64_t Allocations() const;
    uint64_t Frees() const;
    // Whether plain malloc/free are seen too (not under the sanitizers, which
    // own them).
    static bool CountsMalloc();

private:
    uint64_t startAllocations;
    uint64_t startFrees;
    bool wasActive;
};

} // namespace TorvaTest
