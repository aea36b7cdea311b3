#pragma once
// Counts pthread mutex locks taken by the calling thread while a counter is in
// scope. Outside sanitizer builds only: the sanitizers own the lock entry points.

namespace TorvaTest {

class ScopedLockCounter
{
public:
    ScopedLockCounter();
    ~ScopedLockCounter();
    ScopedLockCounter(const ScopedLockCounter&) = delete;
    ScopedLockCounter& operator=(const ScopedLockCounter&) = delete;

    long Locks() const;
    static bool CountsLocks();

private:
    long m_atStart;
    bool m_wasActive;
};

} // namespace TorvaTest
