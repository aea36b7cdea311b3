/*
 * Replaces the global operator new and delete, and in builds without the sanitizers malloc and its
 * relatives, so that heap requests pass a counter on their way to the real allocator. The running
 * totals belong to one thread and grow only while that thread's active flag is set. An
 * AllocationCounter sets the flag, remembers the totals at its start and answers the difference,
 * so it must be read and destroyed on the thread that made it.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORVA_COUNT_MALLOC 0
#else
#define TORVA_COUNT_MALLOC 1
#endif

namespace {

struct ThreadCounts
{
    bool active = false;
    uint64_t allocations = 0;
    uint64_t frees = 0;
};

// Plain data with constant initialisation: safe to touch from inside malloc.
thread_local ThreadCounts t_counts;

inline void CountAllocation()
{
    if (t_counts.active) ++t_counts.allocations;
}
inline void CountFree(void* p)
{
    // Freeing null releases nothing, so it is not counted.
    if (p && t_counts.active) ++t_counts.frees;
}

} // namespace

#if TORVA_COUNT_MALLOC
extern "C" {
// glibc's own entry points. The replacements below forward to these because a call to malloc would
// come straight back here, and a dlsym lookup may itself allocate.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n)
{
    CountAllocation();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size)
{
    CountAllocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n)
{
    // A resize counts as one allocation and no free, even when the block moves.
    CountAllocation();
    return __libc_realloc(p, n);
}
void free(void* p)
{
    CountFree(p);
    __libc_free(p);
}
int posix_memalign(void** out, size_t alignment, size_t n)
{
    CountAllocation();
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}
void* aligned_alloc(size_t alignment, size_t n)
{
    CountAllocation();
    return __libc_memalign(alignment, n);
}
}

// With malloc counted, operator new goes through it; counting here too would
// count twice.
#define TORVA_NEW_COUNT()
#define TORVA_DELETE_COUNT(p)
#else
// Here malloc is not replaced, so the operators are the only place left to count.
#define TORVA_NEW_COUNT() CountAllocation()
#define TORVA_DELETE_COUNT(p) CountFree(p)
#endif

void* operator new(size_t n)
{
    TORVA_NEW_COUNT();
    // A request for 0 bytes must still give a non-null pointer; malloc(0) may answer null, which
    // would be taken for exhausted memory.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n)
{
    TORVA_NEW_COUNT();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    TORVA_NEW_COUNT();
    return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    TORVA_NEW_COUNT();
    return std::malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a)
{
    TORVA_NEW_COUNT();
    void* p = nullptr;
    // posix_memalign rejects alignments below the size of a pointer: with 8-byte pointers a
    // request for 4 is raised to 8, while 64 stays 64.
    const size_t alignment = static_cast<size_t>(a) < sizeof(void*) ? sizeof(void*) : static_cast<size_t>(a);
    if (posix_memalign(&p, alignment, n ? n : 1) != 0) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    TORVA_NEW_COUNT();
    void* p = nullptr;
    const size_t alignment = static_cast<size_t>(a) < sizeof(void*) ? sizeof(void*) : static_cast<size_t>(a);
    return posix_memalign(&p, alignment, n ? n : 1) == 0 ? p : nullptr;
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept { return operator new(n, a, t); }
void operator delete(void* p) noexcept
{
    TORVA_DELETE_COUNT(p);
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    TORVA_DELETE_COUNT(p);
    std::free(p);
}
// The size and alignment are dropped, since free takes blocks from malloc and posix_memalign
// alike. Forwarding also keeps the count at one per delete.
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete[](p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete[](p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { operator delete[](p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete[](p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { operator delete[](p); }

namespace TorvaTest {

// Counters nest: totals are never reset, so an inner one starting at 7 and reading 9 answers 2,
// and an outer one that started at 5 answers 4.
AllocationCounter::AllocationCounter()
    : startAllocations(t_counts.allocations), startFrees(t_counts.frees), wasActive(t_counts.active)
{
    t_counts.active = true;
}

AllocationCounter::~AllocationCounter() { t_counts.active = wasActive; }

uint64_t AllocationCounter::Allocations() const { return t_counts.allocations - startAllocations; }
uint64_t AllocationCounter::Frees() const { return t_counts.frees - startFrees; }
bool AllocationCounter::CountsMalloc() { return TORVA_COUNT_MALLOC != 0; }

} // namespace TorvaTest
