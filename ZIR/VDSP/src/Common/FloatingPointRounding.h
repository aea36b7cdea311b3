#pragma once
// Runs a scope with one rounding direction and puts the caller's
// floating-point environment back on every way out.

#include <cfenv>
#include <xmmintrin.h>

namespace VDSP {

class ScopedRounding
{
public:
    // Audio thread safe: two register reads and writes, no call out.
    explicit ScopedRounding(int direction) noexcept
    {
        std::fegetenv(&m_saved);
        std::fesetround(direction);
    }
    ~ScopedRounding() { std::fesetenv(&m_saved); }
    ScopedRounding(const ScopedRounding&) = delete;
    ScopedRounding& operator=(const ScopedRounding&) = delete;

private:
    std::fenv_t m_saved;
};

class ScopedRoundingDownward : public ScopedRounding
{
public:
    ScopedRoundingDownward() noexcept : ScopedRounding(FE_DOWNWARD) {}
};

class ScopedRoundingToNearest : public ScopedRounding
{
public:
    ScopedRoundingToNearest() noexcept : ScopedRounding(FE_TONEAREST) {}
};

// What every audio block and the export thread run under: denormals flushed
// to zero on output and read as zero on input, so filters ringing out into
// silence never fall onto the slow path, and one rounding direction. The
// caller's control word and environment come back on leaving, also when an
// exception unwinds through the scope.
class ScopedAudioFloatingPoint
{
public:
    // Audio thread.
    explicit ScopedAudioFloatingPoint(int direction = FE_TONEAREST) noexcept : m_control(_mm_getcsr())
    {
        std::fegetenv(&m_saved);
        _mm_setcsr(m_control | kFlushToZero | kDenormalsAreZero);
        std::fesetround(direction);
    }
    ~ScopedAudioFloatingPoint()
    {
        std::fesetenv(&m_saved);
        _mm_setcsr(m_control);
    }
    ScopedAudioFloatingPoint(const ScopedAudioFloatingPoint&) = delete;
    ScopedAudioFloatingPoint& operator=(const ScopedAudioFloatingPoint&) = delete;

    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

private:
    std::fenv_t m_saved;
    unsigned m_control;
};

} // namespace VDSP
