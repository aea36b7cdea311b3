#include "FloatingPointRounding.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <stdexcept>
#include <xmmintrin.h>

namespace {

using VDSP::ScopedAudioFloatingPoint;

constexpr unsigned kFlags = ScopedAudioFloatingPoint::kFlushToZero | ScopedAudioFloatingPoint::kDenormalsAreZero;

// The control bits only: the sticky exception flags record what ran before.
unsigned Control() { return _mm_getcsr() & ~0x3fu; }

float Halve(float x)
{
    volatile float value = x; // keeps the multiply at run time, under the current control word
    return value * 0.5f;
}

TEST(AudioFloatingPoint, FlushesDenormalsAndSetsRoundingInsideOnly)
{
    const unsigned before = Control();
    ASSERT_EQ(before & kFlags, 0u);
    EXPECT_GT(Halve(FLT_MIN), 0.0f); // a subnormal survives outside

    {
        ScopedAudioFloatingPoint guard(FE_DOWNWARD);
        EXPECT_EQ(_mm_getcsr() & kFlags, kFlags);
        EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
        EXPECT_EQ(Halve(FLT_MIN), 0.0f);
        volatile float subnormal = FLT_MIN / 4.0f; // made under the guard: already zero
        EXPECT_EQ(subnormal * 1.0f, 0.0f);
    }
    EXPECT_EQ(Control(), before);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_GT(Halve(FLT_MIN), 0.0f);
}

TEST(AudioFloatingPoint, PutsTheCallersEnvironmentBackWhenAnExceptionLeaves)
{
    std::fesetround(FE_UPWARD);
    const unsigned before = Control();
    try
    {
        ScopedAudioFloatingPoint guard;
        EXPECT_EQ(std::fegetround(), FE_TONEAREST);
        throw std::runtime_error("leave");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(Control(), before);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    std::fesetround(FE_TONEAREST);
}

TEST(AudioFloatingPoint, NestsWithTheRoundingScope)
{
    ScopedAudioFloatingPoint guard;
    {
        VDSP::ScopedRoundingDownward down;
        EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
        EXPECT_EQ(_mm_getcsr() & kFlags, kFlags);
    }
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(_mm_getcsr() & kFlags, kFlags);
}

// Words already as wanted are not written again: whatever the host left,
// inside the block runs flushed with the host's rounding (then downward, in
// a nested scope or set to the guard's end), and after it both words are
// exactly the host's, exception flags too.
TEST(AudioFloatingPoint, TheBlocksGuardsGiveBackExactlyTheWordsTheyFound)
{
    using VDSP::FloatingPointControl::ReadX87;
    using VDSP::FloatingPointControl::WriteX87;
    const unsigned short x87 = ReadX87();
    const unsigned sse = _mm_getcsr();
    struct Case
    {
        const char* name;
        unsigned x87Rounding;
        unsigned sseWord;
    };
    const Case cases[] = {
        {"plain host", FE_TONEAREST, 0x1f80},
        {"already flushed", FE_TONEAREST, 0x1f80 | kFlags},
        {"flushed, rounding down, a flag raised", FE_DOWNWARD, 0x1f80 | kFlags | 0x2000 | 0x20},
        {"the words disagree", FE_UPWARD, 0x1f80 | 0x6000},
        {"flush only", FE_TOWARDZERO, 0x1f80 | 0x8000 | 0x6000},
    };
    for (const Case& c : cases)
    {
        const auto hostX87 = static_cast<unsigned short>((x87 & ~0x0C00u) | c.x87Rounding);
        WriteX87(hostX87);
        _mm_setcsr(c.sseWord);
        {
            ScopedAudioFloatingPoint guard(ScopedAudioFloatingPoint::CallersRounding{});
            EXPECT_EQ(std::fegetround(), static_cast<int>(c.x87Rounding)) << c.name;
            EXPECT_EQ(Control(), (c.sseWord & ~0x6000u & ~0x3fu) | kFlags | (c.x87Rounding << 3)) << c.name;
            {
                VDSP::ScopedRoundingDownward downward;
                EXPECT_EQ(Control() & 0x6000u, 0x2000u) << c.name;
                EXPECT_EQ(Halve(FLT_MIN), 0.0f) << c.name; // raises underflow and inexact
            }
            EXPECT_EQ(Control() & 0x6000u, c.x87Rounding << 3) << c.name;
            // Then downward to the scope's end, with no scope of its own to restore.
            guard.SetRounding(FE_DOWNWARD);
            EXPECT_EQ(std::fegetround(), FE_DOWNWARD) << c.name;
            EXPECT_EQ(Control(), (c.sseWord & ~0x6000u & ~0x3fu) | kFlags | 0x2000u) << c.name;
            EXPECT_EQ(Halve(FLT_MIN), 0.0f) << c.name;
        }
        EXPECT_EQ(ReadX87(), hostX87) << c.name;
        EXPECT_EQ(_mm_getcsr(), c.sseWord) << c.name;
    }
    WriteX87(x87);
    _mm_setcsr(sse);
}

} // namespace
