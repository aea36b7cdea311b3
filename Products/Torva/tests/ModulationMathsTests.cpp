// The maths generator of the modulation slots: all 35 operators over two
// input pairs and the edge cases of the single-precision constants, the
// flip-flop, sample and track, the average, and the block form's clamp.

#include "MathModulator.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance is absolute up to 1 and relative above it: 0.0001 for an expected 0.54, but
// 0.00025 for 2.49999.
bool Near(float got, float expected)
{
    return std::fabs(got - expected) <= 1e-4f * std::max(1.0f, std::fabs(expected));
}

} // namespace

// The operators are given as plain numbers, so the table also pins their order and names. Number
// 35 is past the last one: it has an empty name and gives the resting 0.5.
TEST(ModulationMaths, EveryOperatorOnTwoInputPairs)
{
    struct Case
    {
        int op;
        const char* name;
        float low;  // A 0.75, B 0.25
        float high; // A 0.9, B 0.6
    };
    // Many operators treat 0.5 as zero. Sum is A + B - 0.5, and Scale is (A - 0.5) x B + 0.5, so
    // 0.9 and 0.6 give 0.4 x 0.6 + 0.5 = 0.74. The single-value form is not clamped, which is why
    // Divide can reach 2.49999.
    const Case cases[] = {
        {0, "Sum", 0.5f, 1.0f},
        {1, "Subtract", 1.0f, 0.8f},
        {2, "Multiply", 0.1875f, 0.54f},
        {3, "Scale", 0.5625f, 0.74f},
        {4, "Divide", -1.010002e-06f, 2.49999f},
        {5, "SumDiv2", 0.5f, 0.75f},
        {6, "ADiv2PlusB", 0.375f, 0.8f},
        {7, "ADiv4PlusBDiv2", 0.4375f, 0.65f},
        {8, "APlus2BDiv3", 0.425f, 0.68f},
        {9, "MinusAMultB", 0.625f, 0.42f},
        {10, "AMulti10PowB", 0.5790569f, 1.133957f},
        {11, "AbsAPlusB", 0.5f, 1.0f},
        {12, "AbsAMinusB", 1.0f, 0.8f},
        {13, "Minimum", 0.25f, 0.6f},
        {14, "Maximum", 0.75f, 0.9f},
        {15, "Quantize", 0.516129f, 0.859375f},
        {16, "BDivOneMinusA", 9.99998e-07f, 0.9999975f},
        {17, "APlusBPower2", 0.5f, 1.0f},
        {18, "SinAPlusB", 0.5f, 0.5f},
        {19, "SinAMinusB", 0.5f, 0.2061074f},
        {20, "SinAMultiplyB", 0.0f, 0.922164f},
        {21, "SinADivideB", 0.4999937f, 0.4999365f},
        {22, "CosAPlusB", 1.0f, 1.0f},
        {23, "CosAMinusB", 1.0f, 0.0954915f},
        {24, "CosAMultiplyB", 0.5f, 0.7679134f},
        {25, "CosADivideB", 1.0f, 1.0f},
        {26, "AAndB", 0.0f, 1.0f},
        {27, "AOrB", 1.0f, 1.0f},
        {28, "AXOrB", 1.0f, 0.0f},
        {29, "FlipFlop", 0.0f, 0.0f},
        {30, "Invert", 0.25f, 0.1f},
        {31, "SampleAOnB", 0.5f, 0.9f},
        {32, "SampleAOnNotB", 0.5f, 0.5f},
        {33, "TrackAWhileB", 0.5f, 0.9f},
        {34, "TrackAWhileNotB", 0.75f, 0.5f},
        {35, "", 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(MathModulator::ToString(static_cast<MathModulator::MathOperator>(c.op)), c.name);
        // A new modulator for each pair keeps the flip-flop, sample and track operators from
        // seeing state left by another case.
        MathModulator low, high;
        const float gotLow = low.Process(0.75f, 0.25f, c.op);
        const float gotHigh = high.Process(0.9f, 0.6f, c.op);
        EXPECT_TRUE(Near(gotLow, c.low)) << c.name << ": " << gotLow << " for " << c.low;
        EXPECT_TRUE(Near(gotHigh, c.high)) << c.name << ": " << gotHigh << " for " << c.high;
    }
}

TEST(ModulationMaths, EdgesOfTheConstantsAndTheClamp)
{
    struct Case
    {
        int op;
        float a;
        float b;
        float unclamped;
        float block;
    };
    // Quantize rounds down to one of 2 + 30 x B x B levels. B = 1 gives 32, so 0.1 becomes 3.2,
    // then 3/32. B = 0 gives 2, so 0.99 becomes 1.98, then 1/2, while 1 stays 1.
    const Case cases[] = {
        {MathModulator::kSum, 0.5f, 0.5f, 0.5f, 0.5f},
        {MathModulator::kSum, 1.0f, 1.0f, 1.5f, 1.0f},
        {MathModulator::kMultiply, 1.0f, 0.5f, 0.5f, 0.5f},
        {MathModulator::kScale, 1.0f, 0.5f, 0.75f, 0.75f},
        // B = 0.5 divides by 1 - 0.99999899, which is 17 x 2^-24 in single precision.
        {MathModulator::kDivide, 0.75f, 0.5f, 246724.26f, 1.0f},
        {MathModulator::kDivide, 0.25f, 0.5f, -246723.26f, 0.0f},
        // A = 1 divides by 2^-20.
        {MathModulator::kBDivOneMinusA, 1.0f, 0.75f, 262144.5f, 1.0f},
        {MathModulator::kQuantize, 0.49f, 0.0f, 0.0f, 0.0f},
        {MathModulator::kQuantize, 0.99f, 0.0f, 0.5f, 0.5f},
        {MathModulator::kQuantize, 1.0f, 0.0f, 1.0f, 1.0f},
        {MathModulator::kQuantize, 0.1f, 1.0f, 3.0f / 32.0f, 3.0f / 32.0f},
        {MathModulator::kAAndB, 0.5f, 0.5f, 1.0f, 1.0f},
        {MathModulator::kAOrB, 0.49f, 0.49f, 0.0f, 0.0f},
        {MathModulator::kAMulti10PowB, 1.0f, 1.0f, 5.5f, 1.0f},
    };
    for (const Case& c : cases)
    {
        MathModulator m;
        const float got = m.Process(c.a, c.b, c.op);
        EXPECT_NEAR(got, c.unclamped, 1e-4f * std::max(1.0f, std::fabs(c.unclamped)))
            << MathModulator::ToString(static_cast<MathModulator::MathOperator>(c.op)) << " " << c.a << "/" << c.b;
        // The block form limits its result to 0..1, so -1 can remain only in a sample that was not
        // written.
        float block[3] = {-1, -1, -1};
        m.Process(block, 3, c.a, c.b, c.op);
        for (float v : block) EXPECT_EQ(v, c.block);
    }
}

// A reset arms one toggle and the next block carries it out. The lambda plays a one-sample block
// each time, so two calls without a reset between them must agree.
TEST(ModulationMaths, FlipFlopTogglesOncePerReset)
{
    MathModulator m;
    float block[1];
    auto value = [&] {
        m.Process(block, 1, 0.0f, 0.0f, MathModulator::kFlipFlop);
        return block[0];
    };
    EXPECT_EQ(value(), 0.0f) << "before any trigger";
    m.Reset();
    EXPECT_EQ(value(), 1.0f);
    EXPECT_EQ(value(), 1.0f) << "one toggle per reset";
    m.Reset();
    EXPECT_EQ(value(), 0.0f);
    m.Reset();
    EXPECT_EQ(value(), 1.0f);
}

TEST(ModulationMaths, SampleAndTrackOperators)
{
    struct Block
    {
        float a;
        float b;
        float expected;
    };
    struct Case
    {
        int op;
        std::vector<Block> blocks;
    };
    // The resting output is 0.5 until A is first taken. B counts as high from 0.5 itself, so the
    // last block of the first case crosses up and takes 0.25. Starting low is no downward
    // crossing: the second case ignores 0.9 and first takes A when B falls from 0.6 to 0.4.
    const Case cases[] = {
        // Holds A from the block in which B crossed up through 0.5.
        {MathModulator::kSampleAOnB,
         {{0.9f, 0.2f, 0.5f}, {0.8f, 0.6f, 0.8f}, {0.1f, 0.9f, 0.8f}, {0.3f, 0.1f, 0.8f}, {0.25f, 0.5f, 0.25f}}},
        {MathModulator::kSampleAOnNotB,
         {{0.9f, 0.2f, 0.5f}, {0.8f, 0.6f, 0.5f}, {0.1f, 0.4f, 0.1f}, {0.7f, 0.3f, 0.1f}}},
        {MathModulator::kTrackAWhileB, {{0.9f, 0.2f, 0.5f}, {0.8f, 0.6f, 0.8f}, {0.7f, 0.7f, 0.7f}, {0.1f, 0.4f, 0.7f}}},
        {MathModulator::kTrackAWhileNotB,
         {{0.9f, 0.6f, 0.5f}, {0.8f, 0.2f, 0.8f}, {0.7f, 0.3f, 0.7f}, {0.1f, 0.5f, 0.7f}}},
    };
    for (const Case& c : cases)
    {
        // One modulator plays all blocks of a case in order, because each result depends on the B
        // and the held value before it.
        MathModulator m;
        for (size_t i = 0; i < c.blocks.size(); ++i)
        {
            const Block& b = c.blocks[i];
            EXPECT_NEAR(m.Process(b.a, b.b, c.op), b.expected, 1e-6f)
                << MathModulator::ToString(static_cast<MathModulator::MathOperator>(c.op)) << " block " << i;
        }
        // The probe after the reset picks a B that takes no new A: high for tracking while B is
        // low, otherwise low. A is 0, so a value wrongly taken would show as 0 and not 0.5.
        m.Reset();
        EXPECT_NEAR(m.Process(0.0f, c.op == MathModulator::kTrackAWhileNotB ? 1.0f : 0.0f, c.op), 0.5f, 1e-6f)
            << "a reset returns the held value to 0";
    }
}

TEST(ModulationMaths, AverageOfBlocks)
{
    MathModulator m;
    float block[32];
    // Inverting gives 0.75, 0.75, 0.25 and 0.25, whose mean is 0.5. The first read clears the
    // average, so the Sum block further down is measured alone.
    for (float v : {0.25f, 0.25f, 0.75f, 0.75f}) m.Process(block, 32, v, 0.0f, MathModulator::kInvert);
    EXPECT_FLOAT_EQ(m.GetAverage(), 0.5f);
    EXPECT_EQ(m.GetAverage(), 0.0f);
    m.Process(block, 32, 1.0f, 1.0f, MathModulator::kSum); // 1.5, clamped in the average
    EXPECT_EQ(m.GetAverage(), 1.0f);
}

TEST(ModulationGenerators, MathsBlocksRunUnderTheRealtimeGuard)
{
    MathModulator m;
    float block[32];
    TorvaTest::ScopedRealtimeCheck guard("maths generator");
    // The loop includes kNumberOfOperators itself, so the path for a number that is no operator
    // runs under the guard too.
    for (int op = 0; op <= MathModulator::kNumberOfOperators; ++op) m.Process(block, 32, 0.3f, 0.8f, op);
    m.Reset();
}
