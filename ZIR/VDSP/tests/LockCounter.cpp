/*
 * Interposes pthread_mutex_lock so that a lock taken while a ScopedLockCounter is alive on the
 * calling thread raises a thread-local total, which the counter reports as the difference from its
 * starting value.
 */
#include "LockCounter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORVA_COUNT_LOCKS 0
#else
#define TORVA_COUNT_LOCKS 1
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace {

__attribute__((tls_model("initial-exec"))) thread_local bool t_active = false;
__attribute__((tls_model("initial-exec"))) thread_local long t_locks = 0;

} // namespace

namespace TorvaTest {

// Keeping the earlier flag lets counters nest: when the inner one ends, the outer one goes on
// counting.
ScopedLockCounter::ScopedLockCounter() : m_atStart(t_locks), m_wasActive(t_active) { t_active = true; }
ScopedLockCounter::~ScopedLockCounter() { t_active = m_wasActive; }
long ScopedLockCounter::Locks() const { return t_locks - m_atStart; }
bool ScopedLockCounter::CountsLocks() { return TORVA_COUNT_LOCKS != 0; }

} // namespace TorvaTest

#if TORVA_COUNT_LOCKS
extern "C" {

using LockFunction = int (*)(pthread_mutex_t*);
// A plain global, not a function-local static: its guard must not lock.
LockFunction s_realMutexLock = nullptr;

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    LockFunction real = __atomic_load_n(&s_realMutexLock, __ATOMIC_ACQUIRE);
    if (!real)
    {
        // Threads that race here look up the same function, so storing it twice changes nothing.
        real = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        __atomic_store_n(&s_realMutexLock, real, __ATOMIC_RELEASE);
    }
    if (t_active) ++t_locks;
    return real(mutex);
}
}
#endif
