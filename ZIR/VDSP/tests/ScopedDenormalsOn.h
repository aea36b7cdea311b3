#pragma once
// Flush-to-zero and denormals-are-zero off within the scope, the state
// restored after: the denormal runs of the effect tests and benchmarks.

#include <xmmintrin.h>

namespace TorvaTest {

class ScopedDenormalsOn
{
public:
    ScopedDenormalsOn() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved & ~0x8040u); }
    ~ScopedDenormalsOn() { _mm_setcsr(m_saved); }
    ScopedDenormalsOn(const ScopedDenormalsOn&) = delete;
    ScopedDenormalsOn& operator=(const ScopedDenormalsOn&) = delete;

private:
    unsigned m_saved;
};

} // namespace TorvaTest
