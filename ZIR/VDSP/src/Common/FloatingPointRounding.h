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

// Loading a control word stalls the pipeline: a word that already holds the
// wanted value is left alone.
inline void SetX87(unsigned short current, unsigned short wanted) noexcept
{
    if (current != wanted) WriteX87(wanted);
}

inline void SetSSE(unsigned current, unsigned wanted) noexcept
{
    if (current != wanted) _mm_setcsr(wanted);
}

// Both words as given, with direction's rounding (one of the four FE_
// values); x87 and sse are the words in force now.
inline void Write(unsigned short x87, unsigned sse, unsigned wantedSSE, int direction) noexcept
{
    const auto bits = static_cast<unsigned>(direction) & kX87Rounding;
    SetX87(x87, static_cast<unsigned short>((x87 & ~kX87Rounding) | bits));
    SetSSE(sse, (wantedSSE & ~kSSERounding) | (bits << 3));
}

// Both words back to what they were, exception flags included.
inline void Restore(unsigned short x87, unsigned sse) noexcept
{
    SetX87(ReadX87(), x87);
    SetSSE(_mm_getcsr(), sse);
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
        FloatingPointControl::Write(m_x87, m_control, m_control, direction);
    }
    ~ScopedRounding() { FloatingPointControl::Restore(m_x87, m_control); }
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
        : ScopedAudioFloatingPoint(FloatingPointControl::ReadX87(), _mm_getcsr(), direction)
    {
    }
    // Audio thread: the caller's rounding, taken from the word just read
    // (what fegetround reports) without a call out.
    struct CallersRounding
    {
    };
    explicit ScopedAudioFloatingPoint(CallersRounding) noexcept
        : ScopedAudioFloatingPoint(FloatingPointControl::ReadX87(), _mm_getcsr(), kCallersRounding)
    {
    }
    // The SSE word goes back whole, exception flags too, so it is not read
    // first: reading it waits for the floating-point work in flight.
    ~ScopedAudioFloatingPoint()
    {
        FloatingPointControl::SetX87(FloatingPointControl::ReadX87(), m_x87);
        _mm_setcsr(m_control);
    }
    // Audio thread: direction's rounding from here to the end of the scope,
    // denormals still flushed. Where the scope would end right after a
    // nested ScopedRounding, this spares that scope's own restore. Nested
    // scopes give back the words they found, so the SSE word this scope set
    // last is the one in force, and is not read again.
    void SetRounding(int direction) noexcept { Set(FloatingPointControl::ReadX87(), m_controlNow, direction); }
    // The SSE word as this scope set it last: the exception flags raised
    // since are not in it. Audio thread.
    unsigned Control() const noexcept { return m_controlNow; }
    ScopedAudioFloatingPoint(const ScopedAudioFloatingPoint&) = delete;
    ScopedAudioFloatingPoint& operator=(const ScopedAudioFloatingPoint&) = delete;

    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

private:
    static constexpr int kCallersRounding = -1;

    ScopedAudioFloatingPoint(unsigned short x87, unsigned control, int direction) noexcept
        : m_x87(x87), m_control(control), m_controlNow(control)
    {
        Set(x87, control | kFlushToZero | kDenormalsAreZero,
            direction == kCallersRounding ? x87 & FloatingPointControl::kX87Rounding : direction);
    }
    // Both words with direction's rounding, the SSE one from sse, given the
    // x87 word in force: each written only where it changes.
    void Set(unsigned short x87, unsigned sse, int direction) noexcept
    {
        const unsigned control = (sse & ~FloatingPointControl::kSSERounding) |
                                 ((static_cast<unsigned>(direction) & FloatingPointControl::kX87Rounding) << 3);
        FloatingPointControl::Write(x87, m_controlNow, control, direction);
        m_controlNow = control;
    }

    // The caller's words, and the SSE word in force as this scope set it.
    unsigned short m_x87;
    unsigned m_control;
    unsigned m_controlNow;
};

} // namespace VDSP
