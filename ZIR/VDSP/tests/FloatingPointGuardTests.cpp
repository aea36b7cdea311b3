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

} // namespace
