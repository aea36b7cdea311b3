// The generators' sequences from known states, their seeding, and the ranges
// their values stay in.
#include "VRandom.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ctime>
#include <random>

using namespace VFoundation;

namespace {

constexpr std::uint32_t kStepMul = 196314163u, kStepAdd = 907633515u;
constexpr std::uint32_t kSeedMul = 176314165u, kSeedAdd = 903633515u;

// Finds the inverse modulo 2^32 by Newton's method. An odd number is its own inverse modulo 8, so
// the start has three right bits and each round doubles them: 6, 12, 24, 48. Four rounds fill the
// 32 bits; the fifth changes nothing. An even argument has no inverse.
std::uint32_t Inverse(std::uint32_t odd)
{
    std::uint32_t x = odd;
    for (int i = 0; i < 5; ++i)
        x *= 2u - odd * x;
    return x;
}

std::uint32_t StepBack(std::uint32_t x)
{
    // Undoes x * kStepMul + kStepAdd in reverse order: the addend comes off first. Unsigned
    // wraparound keeps this exact for every state.
    return (x - kStepAdd) * Inverse(kStepMul);
}

float WhiteOf(std::uint32_t x)
{
    // The upper 23 bits become the mantissa of a float in [2, 4); taking off 3 and halving gives
    // [-0.5, 0.5). State 0 gives -0.5, and the low nine bits have no influence.
    return (std::bit_cast<float>((x >> 9) | 0x40000000u) - 3.0f) * 0.5f;
}

// The pink value written out from its description, for comparison.
struct PinkModel
{
    std::uint32_t seed;
    std::int32_t counter = 1;
    float sum = 0.0f;
    float rows[5] = {};

    float Next()
    {
        // Row 4 stands when the low four bits are clear. Counting down lets the lowest set bit
        // win: counter 6 is 0110, so bit 2 is overwritten by bit 1.
        int r = 4;
        for (int bit = 3; bit >= 0; --bit)
            if (counter & (1 << bit))
                r = bit;
        std::uint32_t x = seed;
        float v = 0.0f;
        bool won = false;
        for (int attempt = 0; attempt < 10 && !won; ++attempt)
        {
            x = x * kStepMul + kStepAdd;
            v = WhiteOf(x);
            // The candidate swaps the row's old value for the new one within the running sum.
            // After ten refusals the sum stays, but the row still takes the last value below.
            const float c = v - rows[r] + sum;
            if (-2.0f <= c && c <= 2.0f)
            {
                sum = c;
                won = true;
            }
        }
        seed = x;
        rows[r] = v;
        ++counter;
        // The output takes one more white step, which enters no row. The sum's limit of 2 bounds
        // the result: (0.5 + 2) * 0.2 is 0.5.
        seed = seed * kStepMul + kStepAdd;
        return (WhiteOf(seed) + sum) * 0.2f;
    }
};

// Nanoseconds reduced modulo 2^32, so the value wraps about every 4.29 seconds. Compare two ticks
// by their unsigned difference, not by size.
std::uint32_t TickNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint32_t(std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec));
}

// The tick a seed was drawn from, given the process-wide seed before it.
std::uint32_t TickOf(std::uint32_t seed, std::uint32_t previous)
{
    // Inverts seed = (tick + previous) * kSeedMul + kSeedAdd; a wrong previous value shifts the
    // tick by the same error.
    return (seed - kSeedAdd) * Inverse(kSeedMul) - previous;
}

} // namespace

TEST(Random, WhiteStepsFromTheState)
{
    VRand rand;
    EXPECT_EQ(rand.m_seed, 0u);
    EXPECT_EQ(rand.counter, 1);
    const float first = rand.white();
    EXPECT_EQ(rand.m_seed, 907633515u);
    EXPECT_NEAR(first, -0.28868f, 1e-5f);

    Randomiser scaled;
    scaled.seed = 0;
    // Adding 0.5 moves the white value into [0, 1) before the width of 4 scales it: -0.28868
    // becomes about -0.155.
    EXPECT_EQ(scaled.GetWhite(-1.0f, 3.0f), -1.0f + (first + 0.5f) * 4.0f);
    EXPECT_EQ(scaled.GetWhite(0.75f, 0.75f), 0.75f);
}

TEST(Random, PinkFollowsItsRowsAndSum)
{
    VRand rand;
    rand.m_seed = 0xC0FFEEu;
    PinkModel model{0xC0FFEEu};
    const int expectedRows[] = {0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0, 4};
    for (int call = 0; call < 20000; ++call)
    {
        float before[5];
        std::copy(std::begin(rand.pinkRows), std::end(rand.pinkRows), before);
        const float value = rand.pink();
        ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(model.Next())) << call;
        ASSERT_EQ(rand.m_seed, model.seed) << call;
        if (call < 16)
        {
            for (int r = 0; r < 5; ++r)
            {
                if (r != expectedRows[call])
                {
                    ASSERT_EQ(rand.pinkRows[r], before[r]) << "call " << call + 1 << " row " << r;
                }
            }
        }
        ASSERT_GE(value, -0.5f);
        ASSERT_LT(value, 0.5f);
        ASSERT_GE(rand.pinkSum, -2.0f);
        ASSERT_LE(rand.pinkSum, 2.0f);
    }
}

TEST(Random, PinkAfterTenMissesKeepsTheSum)
{
    // With the sum at 2 and row 0 at -0.5 every candidate lies above 2.
    VRand rand;
    rand.m_seed = 12345u;
    rand.pinkSum = 2.0f;
    rand.pinkRows[0] = -0.5f;
    std::uint32_t tenth = 12345u;
    for (int i = 0; i < 10; ++i)
        tenth = tenth * kStepMul + kStepAdd;
    const float value = rand.pink();
    EXPECT_EQ(rand.pinkSum, 2.0f);
    EXPECT_EQ(rand.pinkRows[0], WhiteOf(tenth));
    EXPECT_EQ(rand.counter, 2);
    EXPECT_EQ(rand.m_seed, tenth * kStepMul + kStepAdd);
    EXPECT_LT(value, 0.5f);
}

TEST(Random, PinkOnItsUpperBoundStaysBelowOneHalf)
{
    // A sum of exactly 2 followed by the largest white value: in float the
    // product rounds up to 0.5, one past the range.
    const std::uint32_t last = 0xFFFFFFFFu;
    const std::uint32_t placed = StepBack(last);
    VRand rand;
    // Two steps back, so that the first draw gives the very value row 0 already holds. The
    // candidate is then 2 + 0, accepted at once, and the second draw is the largest white value.
    rand.m_seed = StepBack(placed);
    rand.pinkRows[0] = WhiteOf(placed);
    rand.pinkSum = 2.0f;
    const float value = rand.pink();
    EXPECT_EQ(rand.m_seed, last);
    EXPECT_EQ(rand.pinkSum, 2.0f);
    EXPECT_LT(value, 0.5f);
    EXPECT_EQ(value, 0.49999997f);

    Randomiser scaled;
    scaled.seed = rand.m_seed;
    for (int i = 0; i < 100000; ++i)
    {
        const float p = scaled.GetPink(0.0f, 1.0f);
        ASSERT_GE(p, 0.0f);
        // Here the upper bound itself is allowed, as 0.49999997 + 0.5 rounds to 1 in float.
        ASSERT_LE(p, 1.0f);
    }
}

TEST(Random, SeedingMixesTheTickWithTheProcessSeed)
{
    const std::uint32_t before = TickNow();
    const std::uint32_t previous = VRand::s_seed;
    VRand a, b;
    a.seed();
    const std::uint32_t between = VRand::s_seed;
    b.seed();
    const std::uint32_t after = TickNow();

    EXPECT_EQ(a.m_seed, between);
    EXPECT_EQ(b.m_seed, VRand::s_seed);
    EXPECT_NE(a.m_seed, b.m_seed);
    // Both seeds come from ticks taken between the two readings.
    EXPECT_LE(TickOf(a.m_seed, previous) - before, after - before);
    // b builds on the seed a left behind. The unsigned differences hold across a wrap: a tick of
    // 0x10 after 0xFFFFFFF0 is 32 later.
    EXPECT_LE(TickOf(b.m_seed, between) - before, after - before);

    const std::uint32_t previousR = Randomiser::ms_seed;
    Randomiser r;
    EXPECT_EQ(r.seed, Randomiser::ms_seed);
    EXPECT_LE(TickOf(r.seed, previousR) - before, TickNow() - before);
}

TEST(Random, MersenneTwisterMatchesTheStandardEngine)
{
    const std::uint32_t previous = VRandMT::s_seed;
    const std::uint32_t before = TickNow();
    VRandMT twister;
    EXPECT_EQ(twister.index, 624);
    EXPECT_EQ(twister.state[0], VRandMT::s_seed);
    EXPECT_LE(TickOf(twister.state[0], previous) - before, TickNow() - before);

    // state[0] has to be read before the first draw, because twisting the block overwrites it.
    // 2000 draws need four blocks of 624.
    std::mt19937 reference(twister.state[0]);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(twister(), reference()) << i;

    twister.seed();
    std::mt19937 again(twister.state[0]);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(twister(), again()) << i;
}

// The state past the seed is worked out at the first draw: the sequence is
// still the standard engine's of the seed, however the twister was made,
// copied or reseeded before it.
TEST(Random, ATwisterOfAGivenSeedIsTheStandardEngineOfIt)
{
    const std::uint32_t drawsBefore = VRandMT::s_seed;
    for (const std::uint32_t seed : {0u, 1u, 5489u, 0x9908B0DFu, 0xFFFFFFFFu})
    {
        VRandMT twister(seed);
        const VRandMT copy = twister; // before its first draw
        std::mt19937 reference(seed);
        for (int i = 0; i < 1300; ++i) // three twists
            ASSERT_EQ(twister(), reference()) << seed << " at " << i;

        // Drawn only after the original has moved on 1300 values, so state shared between the two
        // would show.
        VRandMT fromCopy = copy;
        std::mt19937 again(seed);
        for (int i = 0; i < 700; ++i) ASSERT_EQ(fromCopy(), again()) << seed << " at " << i;

        // Reseeding a drawn twister starts the new seed's sequence.
        twister.seed(seed ^ 0x5A5A5A5Au);
        std::mt19937 reseeded(seed ^ 0x5A5A5A5Au);
        for (int i = 0; i < 700; ++i) ASSERT_EQ(twister(), reseeded()) << seed << " at " << i;
    }
    EXPECT_EQ(VRandMT::s_seed, drawsBefore) << "a given seed draws none";
}
