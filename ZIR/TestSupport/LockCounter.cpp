/*
 * Puts counting wrappers in front of the pthread lock, wait, sleep, yield, file and syscall
 * functions, then passes each call on to the library's own version. Locks and other calls go to
 * two separate per-thread totals, which move only while that thread's flag is set.
 * ScopedLockCounter sets the flag and answers how far the totals have moved since it was made, so
 * it belongs to one thread. Under the sanitizers the wrappers are left out and the answers stay 0,
 * which CountsLocks lets a test find out.
 */
#include "LockCounter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TORVA_COUNT_LOCKS 0
#else
#define TORVA_COUNT_LOCKS 1
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

// The initial-exec model reaches these at a fixed offset from the thread pointer. The general
// model may call into the loader, which can allocate on a thread's first access, and that must not
// happen inside a wrapper.
__attribute__((tls_model("initial-exec"))) thread_local bool t_active = false;
__attribute__((tls_model("initial-exec"))) thread_local long t_locks = 0;
__attribute__((tls_model("initial-exec"))) thread_local long t_calls = 0;

} // namespace

namespace TorvaTest {

// The old flag is saved before it is set, so when an inner counter ends, an outer one goes on
// counting.
ScopedLockCounter::ScopedLockCounter() : m_locksAtStart(t_locks), m_callsAtStart(t_calls), m_wasActive(t_active)
{
    t_active = true;
}
ScopedLockCounter::~ScopedLockCounter() { t_active = m_wasActive; }
long ScopedLockCounter::Locks() const { return t_locks - m_locksAtStart; }
long ScopedLockCounter::SystemCalls() const { return t_calls - m_callsAtStart; }
bool ScopedLockCounter::CountsLocks() { return TORVA_COUNT_LOCKS != 0; }

} // namespace TorvaTest

#if TORVA_COUNT_LOCKS
namespace {

// Resolved on first use with atomics, never through a guarded static: the
// guard itself would lock. dlsym may allocate, so every entry is resolved
// once at load time, outside any counted scope.
template <typename F>
F Real(F& slot, const char* name)
{
    // Two threads may both find the slot empty; each looks up the same name and stores the same
    // address, so no lock is needed.
    F f = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
    if (!f)
    {
        // RTLD_NEXT searches the objects after this one. A default lookup could find the wrapper
        // itself, which would then call itself without end.
        f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        __atomic_store_n(&slot, f, __ATOMIC_RELEASE);
    }
    return f;
}

inline void CountLock()
{
    if (t_active) ++t_locks;
}
inline void CountCall()
{
    if (t_active) ++t_calls;
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedFn = int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*);
using SemFn = int (*)(sem_t*);
using SemTimedFn = int (*)(sem_t*, const timespec*);
using NanoFn = int (*)(const timespec*, timespec*);
using ClockNanoFn = int (*)(clockid_t, int, const timespec*, timespec*);
using USleepFn = int (*)(useconds_t);
using YieldFn = int (*)();
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using CloseFn = int (*)(int);
using SyscallFn = long (*)(long, long, long, long, long, long, long);

MutexFn s_mutexLock, s_mutexTryLock;
RwFn s_rdLock, s_wrLock;
CondWaitFn s_condWait;
CondTimedFn s_condTimedWait;
SemFn s_semWait;
SemTimedFn s_semTimedWait;
NanoFn s_nanosleep;
ClockNanoFn s_clockNanosleep;
USleepFn s_usleep;
YieldFn s_yield;
ReadFn s_read;
WriteFn s_write;
OpenFn s_open;
OpenAtFn s_openat;
CloseFn s_close;
SyscallFn s_syscall;

// Runs at load, so a later wrapper call normally finds its slot filled and does no lookup within a
// counted scope.
__attribute__((constructor)) void ResolveAll()
{
    Real(s_mutexLock, "pthread_mutex_lock");
    Real(s_mutexTryLock, "pthread_mutex_trylock");
    Real(s_rdLock, "pthread_rwlock_rdlock");
    Real(s_wrLock, "pthread_rwlock_wrlock");
    // glibc on x86-64 exports two versions of the condition variable functions under one name,
    // with different ideas of what pthread_cond_t holds. The version is named because plain dlsym
    // may answer the older one, which does not fit condition variables set up for the newer.
    s_condWait = reinterpret_cast<CondWaitFn>(dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    s_condTimedWait = reinterpret_cast<CondTimedFn>(dlvsym(RTLD_NEXT, "pthread_cond_timedwait", "GLIBC_2.3.2"));
    Real(s_semWait, "sem_wait");
    Real(s_semTimedWait, "sem_timedwait");
    Real(s_nanosleep, "nanosleep");
    Real(s_clockNanosleep, "clock_nanosleep");
    Real(s_usleep, "usleep");
    Real(s_yield, "sched_yield");
    Real(s_read, "read");
    Real(s_write, "write");
    Real(s_open, "open");
    Real(s_openat, "openat");
    Real(s_close, "close");
    Real(s_syscall, "syscall");
}

} // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* m)
{
    CountLock();
    return Real(s_mutexLock, "pthread_mutex_lock")(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m)
{
    // Counted whether or not the lock is obtained; unlocking is not counted at all.
    CountLock();
    return Real(s_mutexTryLock, "pthread_mutex_trylock")(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    CountLock();
    return Real(s_rdLock, "pthread_rwlock_rdlock")(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    CountLock();
    return Real(s_wrLock, "pthread_rwlock_wrlock")(l);
}
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
    // Waits add to the call total, not to the lock total, although the mutex is taken again before
    // returning.
    CountCall();
    // Another object's constructor may wait before ResolveAll has run. Real is not used here
    // because its lookup names no version.
    if (!s_condWait) ResolveAll();
    return s_condWait(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
{
    CountCall();
    if (!s_condTimedWait) ResolveAll();
    return s_condTimedWait(c, m, t);
}
int sem_wait(sem_t* s)
{
    CountCall();
    return Real(s_semWait, "sem_wait")(s);
}
int sem_timedwait(sem_t* s, const timespec* t)
{
    CountCall();
    return Real(s_semTimedWait, "sem_timedwait")(s, t);
}
int nanosleep(const timespec* r, timespec* rem)
{
    CountCall();
    return Real(s_nanosleep, "nanosleep")(r, rem);
}
int clock_nanosleep(clockid_t c, int f, const timespec* r, timespec* rem)
{
    CountCall();
    return Real(s_clockNanosleep, "clock_nanosleep")(c, f, r, rem);
}
int usleep(useconds_t u)
{
    CountCall();
    return Real(s_usleep, "usleep")(u);
}
int sched_yield()
{
    CountCall();
    return Real(s_yield, "sched_yield")();
}
ssize_t read(int fd, void* b, size_t n)
{
    CountCall();
    return Real(s_read, "read")(fd, b, n);
}
ssize_t write(int fd, const void* b, size_t n)
{
    CountCall();
    return Real(s_write, "write")(fd, b, n);
}
int open(const char* path, int flags, ...)
{
    CountCall();
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE))
    {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    // The mode can be passed every time, since the real open looks at it only when the flags
    // create a file.
    return Real(s_open, "open")(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...)
{
    CountCall();
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE))
    {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return Real(s_openat, "openat")(dir, path, flags, mode);
}
int close(int fd)
{
    CountCall();
    return Real(s_close, "close")(fd);
}
long syscall(long number, ...)
{
    CountCall();
    va_list args;
    va_start(args, number);
    // A Linux system call takes at most six arguments. How many this number uses is not known
    // here, so six are forwarded and the kernel ignores the surplus.
    long a[6];
    for (long& v : a) v = va_arg(args, long);
    va_end(args);
    return Real(s_syscall, "syscall")(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
}
#endif
