#pragma once
// Runs a scope with one rounding direction and puts the caller's rounding
// and denormal settings back on every way out.

#include <cfenv>
#include <xmmintrin.h>

namespace VDSP {

// The two control registers, read and written directly: the C library's
// environment calls save and load the whole x87 state, which costs more than
// a short audio block's work. The FE_ rounding values are the x87 control
// word's bits 10 and 11; the SSE control word keeps the same two bits at 13.
namespace FloatingPointControl {
static_assert(FE_TONEAREST == 0 && FE_DOWNWARD == 0x400 && FE_UPWARD == 0x800 && FE_TOWARDZERO == 0xC00,
              "the x87 rounding bits");
constexpr unsigned short kX87Rounding = 0x0C00;
constexpr unsigned kSSERounding = 0x6000;

inline unsigned short ReadX87() noexcept
{
    unsigned short word;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

inline void WriteX87(unsigned short word) noexcept
{
    __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
}

// Both words as given, with direction's rounding (one of the four FE_ values).
inline void Write(unsigned short x87, unsigned sse, int direction) noexcept
{
    const auto bits = static_cast<unsigned>(direction) & kX87Rounding;
    WriteX87(static_cast<unsigned short>((x87 & ~kX87Rounding) | bits));
    _mm_setcsr((sse & ~kSSERounding) | (bits << 3));
}
} // namespace FloatingPointControl

class ScopedRounding
{
public:
    // Audio thread safe: two register reads and writes, no call out. On
    // leaving both control words are the caller's again (the SSE word with
    // its exception flags).
    explicit ScopedRounding(int direction) noexcept
        : m_x87(FloatingPointControl::ReadX87()), m_control(_mm_getcsr())
    {
        FloatingPointControl::Write(m_x87, m_control, direction);
    }
    ~ScopedRounding()
    {
        FloatingPointControl::WriteX87(m_x87);
        _mm_setcsr(m_control);
    }
    ScopedRounding(const ScopedRounding&) = delete;
    ScopedRounding& operator=(const ScopedRounding&) = delete;

private:
    unsigned short m_x87;
    unsigned m_control;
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
    explicit ScopedAudioFloatingPoint(int direction = FE_TONEAREST) noexcept
        : m_x87(FloatingPointControl::ReadX87()), m_control(_mm_getcsr())
    {
        FloatingPointControl::Write(m_x87, m_control | kFlushToZero | kDenormalsAreZero, direction);
    }
    ~ScopedAudioFloatingPoint()
    {
        FloatingPointControl::WriteX87(m_x87);
        _mm_setcsr(m_control);
    }
    ScopedAudioFloatingPoint(const ScopedAudioFloatingPoint&) = delete;
    ScopedAudioFloatingPoint& operator=(const ScopedAudioFloatingPoint&) = delete;

    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

private:
    unsigned short m_x87;
    unsigned m_control;
};

} // namespace VDSP
