// The bus passes against the plain loops they replace, bit for bit: every
// kernel, at lengths around each vector step and off the vector alignment,
// on signed zeros, NaN payloads, infinities and denormals, under the audio
// block's floating-point scope in both of its roundings.
#include "BusPasses.h"
#include "FloatingPointRounding.h"
#include "ScopedRealtimeCheck.h"
#include "VAccelerate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using VFoundation::VAccelerate;

using Pass = void (*)(float*, float*, float*, float*, unsigned) noexcept;

// Declared first in each test so that its destructor runs last, also when an ASSERT returns early.
// The instruction set the tests select is shared by the process, so without this guard a later
// test would run on whatever set the last case left behind.
class ChosenSet
{
public:
    ~ChosenSet() { VAccelerate::Initialize(); }
};

// One row of the kernel table. A set of 0 or more must be selected right before the call, because
// the switching pass picks its kernel from the current selection. A kernel named directly ignores
// the selection and carries -1.
struct PassKernel
{
    const char* name;
    Pass pass;
    int set; // the accelerated kernels' set it is called under; -1 directly
};

std::vector<PassKernel> AvailablePasses()
{
    std::vector<PassKernel> kernels = {{"SSE", BusPasses::AddAndClearPairSSE, -1},
                                       {"the switch on SSE", BusPasses::AddAndClearPair, 0}};
    // Asking for set 1 doubles as the probe for AVX: on a refusal the AVX rows are left out and
    // the test still covers SSE. On success set 1 stays selected, so the caller selects a set
    // again before each switched row.
    if (VAccelerate::SelectInstructionSetForTesting(1))
    {
        kernels.push_back({"AVX", BusPasses::AddAndClearPairAVX, -1});
        kernels.push_back({"the switch on AVX", BusPasses::AddAndClearPair, 1});
    }
    return kernels;
}

// Both are quiet NaNs with a recognisable payload, the second with its sign bit set, so a lost or
// replaced payload shows up in a comparison of bits.
const float kNaN = std::bit_cast<float>(0x7fc01234u);
const float kOtherNaN = std::bit_cast<float>(0xffc05678u);
const float kDenormal = std::numeric_limits<float>::denorm_min() * 3.0f;
const float kInf = std::numeric_limits<float>::infinity();

// Values whose sums test the sign of zero, a NaN's payload, infinities and
// flushed denormals, then plain ones; `salt` picks a different walk. One NaN
// only: which of two NaNs a sum keeps is the compiler's operand order.
std::vector<float> Values(size_t n, unsigned salt)
{
    const float special[] = {0.0f, -0.0f, kNaN, 0.5f, kDenormal, -kDenormal, kInf, -kInf, 1.0f, -1.0f};
    std::vector<float> v(n);
    // The seed depends on salt + 1 and the steps wrap in unsigned arithmetic, so the same salt
    // gives the same values on each run.
    uint32_t seed = 0x9e3779b9u * (salt + 1);
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top four bits choose: 0 to 9 index the special values, 10 to 15 give a plain one. A
        // top nibble of 2 gives kNaN. Plain values have seed >> 8 of at least 10485760, which is
        // 1.25 after the division, so they lie from 0.25 up to just below 1.
        v[i] = (seed >> 28) < 10 ? special[(seed >> 28)] : static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

// Compares bits because float equality would call 0 and -0 equal and a NaN different from itself.
// `b` must be at least as long as `a`. On a mismatch `at` holds the first differing index; on
// success it ends at a.size(), which is not a valid index.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b, size_t& at)
{
    for (at = 0; at < a.size(); ++at)
        if (std::bit_cast<uint32_t>(a[at]) != std::bit_cast<uint32_t>(b[at])) return false;
    return true;
}

TEST(BusPasses, AddAndClearPairIsThePlainLoopBitForBit)
{
    const ChosenSet restore;
    // Around the vector steps, the voices' chunk, a host block and past it.
    const unsigned lengths[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 48, 100, 511, 512, 515};
    const int roundings[] = {FE_TONEAREST, FE_DOWNWARD};
    for (const PassKernel& k : AvailablePasses())
        for (const int rounding : roundings)
            for (const unsigned n : lengths)
                for (const size_t shift : {size_t{0}, size_t{1}})
                {
                    // With n 3 and shift 1 the arrays hold 6 floats and the pass may touch indices
                    // 2 to 4. Indices 0, 1 and 5 must come back as they were.
                    SCOPED_TRACE(::testing::Message() << k.name << ", rounding " << rounding << ", n " << n
                                                      << ", shift " << shift);
                    if (k.set >= 0)
                    {
                        ASSERT_TRUE(VAccelerate::SelectInstructionSetForTesting(static_cast<uint32_t>(k.set)));
                    }
                    // Each array one guard float longer at each end.
                    const size_t size = n + shift + 2;
                    std::vector<float> arrays[4], expected[4];
                    // Input and expectation start out identical, guards included. The salt a + 4 *
                    // n differs for each array and length, so a kernel that mixes up two arrays
                    // cannot match by accident of equal data.
                    for (unsigned a = 0; a < 4; ++a) arrays[a] = expected[a] = Values(size, a + 4 * n);
                    {
                        // The plain loop and the kernel both run inside this scope, since a
                        // different rounding or denormal treatment on one side would change the
                        // bits. It closes before the comparison.
                        const VDSP::ScopedAudioFloatingPoint scope(rounding);
                        for (size_t i = 1 + shift; i < 1 + shift + n; ++i)
                            for (unsigned c = 0; c < 2; ++c)
                            {
                                // The volatile store makes the compiler produce each sum one by
                                // one at run time, under the rounding in force, which keeps the
                                // reference a plain scalar loop.
                                volatile float sum = expected[c][i] + expected[c + 2][i];
                                expected[c][i] = sum;
                                expected[c + 2][i] = 0.0f;
                            }
                        // Starts after the reference loop, so it watches the kernel's call alone.
                        const TorvaTest::ScopedRealtimeCheck check("a bus pass");
                        k.pass(arrays[0].data() + 1 + shift, arrays[1].data() + 1 + shift,
                               arrays[2].data() + 1 + shift, arrays[3].data() + 1 + shift, n);
                    }
                    // Whole arrays are compared, so this covers the sums, the cleared sources,
                    // which must be +0 and not -0, and the guard floats at both ends.
                    for (unsigned a = 0; a < 4; ++a)
                    {
                        size_t at = 0;
                        ASSERT_TRUE(SameBits(arrays[a], expected[a], at))
                            << "array " << a << " at " << at << ": " << arrays[a][at] << " for " << expected[a][at];
                    }
                }
}

// The meter's peak as it was taken: MinMax's extremes, the larger magnitude.
float MinMaxPeak(const float* samples, unsigned n)
{
    // For samples 0.25, -0.75 and 0.7 the extremes are -0.75 and 0.7, and the peak is 0.75.
    float low = 0.0f, high = 0.0f;
    VAccelerate::MinMax(samples, low, high, n);
    return std::max(std::fabs(low), std::fabs(high));
}

TEST(BusPasses, CopyWithPeakCopiesEveryBitAndGivesMinMaxsPeakOrLeavesItToMinMax)
{
    const ChosenSet restore;
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        bool given; // false: left to MinMax
    };
    const float d = std::numeric_limits<float>::denorm_min();
    // A peak is expected where there is a normal number or an infinity and no NaN. Empty input,
    // input of nothing but zeros and denormals, and input with a NaN anywhere must be refused.
    std::vector<Case> cases = {
        {"one sample", {-0.5f}, true},
        {"the largest magnitude negative", {0.25f, -0.75f, 0.5f, 0.0f, 0.125f, -0.0f, 0.7f}, true},
        {"denormals beside a normal", {kDenormal, -kDenormal, 1e-30f, 4 * d, -kDenormal}, true},
        {"an infinity", {0.5f, -kInf, 0.25f, 0.0f}, true},
        {"no samples", {}, false},
        {"all -0", std::vector<float>(32, -0.0f), false},
        {"zeros of both signs", {0.0f, -0.0f, 0.0f, -0.0f, -0.0f}, false},
        {"denormals of several sizes", {d, 3 * d, -2 * d, 0.0f, 5 * d, -0.0f, 7 * d, d, 2 * d, 9 * d, -d, 0.0f,
                                        4 * d, 6 * d, -8 * d, d, 3 * d, 2 * d}, false},
        {"a NaN in the vectors", {0.5f, kNaN, -0.25f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f}, false},
        {"a NaN in the tail", {0.5f, 0.1f, -0.25f, 0.0f, 0.1f, kOtherNaN}, false},
        {"a NaN first", {kNaN, -0.9f, 0.5f, 0.25f}, false},
    };
    for (const unsigned n : {16u, 17u, 31u, 32u, 100u, 512u})
    {
        std::vector<float> v = Values(n, n);
        // Values mixes in NaNs, which would make the pass refuse. Replacing them with 0.5 keeps
        // the other special values and makes a peak due.
        std::replace_if(v.begin(), v.end(), [](float x) { return std::isnan(x); }, 0.5f);
        cases.push_back({"mixed", v, true});
    }
    std::vector<int> sets = {0};
    if (VAccelerate::SelectInstructionSetForTesting(1)) sets.push_back(1);
    for (const int set : sets)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << c.samples.size() << " samples, set " << set);
            ASSERT_TRUE(VAccelerate::SelectInstructionSetForTesting(static_cast<uint32_t>(set)));
            const auto n = static_cast<unsigned>(c.samples.size());
            // The copy goes to index 1, between two guard floats of 9, while the source starts at
            // index 0, so the two sides differ in alignment.
            std::vector<float> target(n + 2, 9.0f);
            // A peak cannot be negative, so -1 shows up if the pass reports success without
            // writing the magnitude.
            float magnitude = -1.0f, expected = 0.0f;
            bool given = false;
            {
                const VDSP::ScopedAudioFloatingPoint scope(FE_DOWNWARD);
                if (n != 0) expected = MinMaxPeak(c.samples.data(), n);
                const TorvaTest::ScopedRealtimeCheck check("the master's copy");
                given = BusPasses::CopyWithPeak(target.data() + 1, c.samples.data(), n, magnitude);
            }
            EXPECT_EQ(target.front(), 9.0f);
            EXPECT_EQ(target.back(), 9.0f);
            // Checked whether or not a peak was given: a refusal concerns the magnitude alone, and
            // the samples must still arrive bit for bit.
            const std::vector<float> copied(target.begin() + 1, target.end() - 1);
            size_t at = 0;
            EXPECT_TRUE(SameBits(copied, c.samples, at)) << "sample " << at;
            EXPECT_EQ(given, c.given);
            if (given)
            {
                EXPECT_EQ(std::bit_cast<uint32_t>(magnitude), std::bit_cast<uint32_t>(expected))
                    << magnitude << " for " << expected;
            }
        }
}

} // namespace
