#pragma once
// Counts the mutex locks and the blocking or kernel-entering library calls
// (waits, sleeps, yields, file reads and writes, raw system calls) made by the
// calling thread while a counter is in scope. Outside sanitizer builds only:
// the sanitizers own these entry points.

namespace TorvaTest {

class ScopedLockCounter
{
public:
    ScopedLockCounter();
    ~ScopedLockCounter();
    ScopedLockCounter(const ScopedLockCounter&) = delete;
    ScopedLockCounter& operator=(const ScopedLockCounter&) = delete;

    long Locks() const;
    long SystemCalls() const;
    static bool CountsLocks();

private:
    long m_locksAtStart;
    long m_callsAtStart;
    bool m_wasActive;
};

} // namespace TorvaTest
