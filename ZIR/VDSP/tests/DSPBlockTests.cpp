// Modulated-parameter sums, ramps, smoothed gain, parameter ramps, stereo
// width, lookup tables, the half-band filter and the stream record.

#include "DSPUtility.h"
#include "ScopedRealtimeCheck.h"
#include "SongInfo.h"
#include "VAccelerate.h"
#include "VectorOp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace VDSP;

namespace {

// The sum in the order the vector paths use: lanes of `width`, then base,
// then the rest, then the element-0 term taken out.
float ReferenceSum(float base, const float* r, const float* b, const float* c, const float* d, int n, int width)
{
    // The part that fills complete lanes. For n = 29 this is 24 with eight lanes, leaving 5, and
    // 28 with four lanes, leaving 1.
    const int whole = n / width * width;
    std::vector<float> lanes(static_cast<size_t>(width), 0.0f);
    for (int i = 0; i < whole; ++i) lanes[static_cast<size_t>(i % width)] += r[i] * (b[i] * c[i] - d[i]);
    float s = lanes[0];
    for (int k = 1; k < width; ++k) s += lanes[static_cast<size_t>(k)];
    // Float addition is not associative, so the base must join after the lanes and before the rest
    // for a bit-exact match.
    s += base;
    for (int i = whole; i < n; ++i) s += r[i] * (b[i] * c[i] - d[i]);
    // r[0] holds the base, not a depth, yet the loops above include element 0. Its product is
    // taken out last, which also leaves the same rounding behind.
    s -= r[0] * (b[0] * c[0] - d[0]);
    // Written so that NaN fails the comparison and becomes 0. Swapping the operands or the
    // branches would let NaN through.
    s = s > 0 ? s : 0;
    return s < 1 ? s : 1;
}

// Runs each test once per instruction set: 0 is SSE, 1 is AVX. The choice is global, so it has to
// be put back after each test.
class ParameterSumTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (!VFoundation::VAccelerate::SelectInstructionSetForTesting(static_cast<std::uint32_t>(GetParam())))
            GTEST_SKIP() << "no AVX on this processor";
    }
    // GoogleTest calls TearDown even when SetUp skips the test, so the saved choice is restored in
    // that case too.
    void TearDown() override { VFoundation::VAccelerate::SelectInstructionSetForTesting(m_saved.instructionSet); }

private:
    // Initialised when the fixture is built, before SetUp changes the selection, so it holds the
    // choice that was active earlier.
    const VFoundation::VAccelerate::InstructionSetInfo m_saved = VFoundation::VAccelerate::GetSupportedInstructionSet();
};

// 29 floats per row (base and 28 sources), aligned and deliberately not.
struct Rows
{
    // A row is 160 bytes, a multiple of 32, so each row starts aligned. Offset 1 shifts the data
    // by 4 bytes, and 1 + 29 floats still fit in 40. The pointers refer to this object's own
    // storage, so a copy would still point into the source.
    alignas(32) float storage[4][40];
    float* r;
    float* b;
    float* c;
    float* d;
    explicit Rows(int offset)
    {
        r = storage[0] + offset;
        b = storage[1] + offset;
        c = storage[2] + offset;
        d = storage[3] + offset;
        for (int i = 0; i < 29; ++i)
        {
            // The depths run from -0.05 to 0.07, so both signs take part in the sum.
            r[i] = 0.01f * static_cast<float>((i * 7) % 13) - 0.05f;
            b[i] = 0.3f + 0.02f * static_cast<float>(i);
            c[i] = 1.0f - 0.03f * static_cast<float>(i % 5);
            d[i] = 0.1f * static_cast<float>(i % 3);
        }
        // Overwrites element 0 with the base, large enough to keep the full sum away from both
        // clamps.
        r[0] = 0.4f;
    }
};

} // namespace

TEST_P(ParameterSumTest, BitExactToTheLaneOrderAndClamped)
{
    const int width = GetParam() == 1 ? 8 : 4;
    for (int offset : {0, 1})
    {
        Rows rows(offset);
        // Lengths below, at and just above one group of 4 and of 8, then the full row, so the
        // leftover loop is tried both empty and filled.
        for (int n : {1, 3, 4, 7, 8, 9, 29})
        {
            const float expected = ReferenceSum(rows.r[0], rows.r, rows.b, rows.c, rows.d, n, width);
            EXPECT_EQ(VectorOp::VectorParameterSum(rows.r, rows.b, rows.c, rows.d, n), expected)
                << "n " << n << " offset " << offset;
        }
        // Starts outside the clamp range, so a call that failed to write the result would be
        // noticed.
        float result = -1;
        VectorOp::VectorParameterSum(result, 1.3f, rows.r, rows.b, rows.c, rows.d, 29);
        EXPECT_EQ(result, 1.0f);
        VectorOp::VectorParameterSum(result, -5.0f, rows.r, rows.b, rows.c, rows.d, 29);
        EXPECT_EQ(result, 0.0f);
        // Element 17 lies in the vectorised part at both widths. The clamp must turn the NaN into
        // 0 instead of passing it on.
        rows.d[17] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(VectorOp::VectorParameterSum(rows.r, rows.b, rows.c, rows.d, 29), 0.0f);
    }
}

TEST_P(ParameterSumTest, DepthsOfZeroGiveTheClampedBase)
{
    Rows rows(0);
    // Starts at 1, because r[0] is the base and is set for each case below.
    for (int i = 1; i < 29; ++i) rows.r[i] = 0.0f;
    rows.r[0] = 1.3f;
    EXPECT_EQ(VectorOp::VectorParameterSum(rows.r, rows.b, rows.c, rows.d, 29), 1.0f);
    rows.r[0] = -0.2f;
    EXPECT_EQ(VectorOp::VectorParameterSum(rows.r, rows.b, rows.c, rows.d, 29), 0.0f);
    rows.r[0] = 0.625f;
    EXPECT_EQ(VectorOp::VectorParameterSum(rows.r, rows.b, rows.c, rows.d, 29), 0.625f);
    // n = 1: only the base, whatever the sources hold.
    Rows one(1);
    EXPECT_FLOAT_EQ(VectorOp::VectorParameterSum(one.r, one.b, one.c, one.d, 1), 0.4f); // element 0 enters and leaves
}

TEST_P(ParameterSumTest, PrecomputedFactorsGiveTheSameSum)
{
    for (int offset : {0, 1})
    {
        Rows rows(offset);
        alignas(32) float factors[40];
        VectorOp::PrecomputeModulationValuesForParameterSum(factors + offset, rows.b, rows.c, rows.d, 29);
        // A factor of 1 at element 0 lets the base pass through the plain product sum, with no
        // separate base term and nothing to take out afterwards.
        EXPECT_EQ(factors[offset], 1.0f);
        // For element 5 this is 0.4 * 1.0 - 0.2, about 0.2.
        EXPECT_EQ(factors[offset + 5], rows.b[5] * rows.c[5] - rows.d[5]);
        // Only near equality: this form does not add and remove the element 0 product, so it
        // rounds differently.
        EXPECT_NEAR(VectorOp::VectorParameterSum(rows.r, factors + offset, 29),
                    VectorOp::VectorParameterSum(rows.r, rows.b, rows.c, rows.d, 29), 1e-6f);
    }
}

TEST_P(ParameterSumTest, PassesTheRealtimeGuard)
{
    Rows rows(1);
    alignas(32) float factors[40], ramp[40];
    float value = 0.0f;
    // Declared after the buffers are prepared, so that only the calls below run under it.
    TorvaTest::ScopedRealtimeCheck check("modulated-parameter sums");
    VectorOp::PrecomputeModulationValuesForParameterSum(factors, rows.b, rows.c, rows.d, 29);
    value = VectorOp::VectorParameterSum(rows.r, factors, 29);
    VectorOp::VectorParameterSum(value, 0.5f, rows.r, rows.b, rows.c, rows.d, 29);
    VectorOp::VectorIncrement(ramp, value, 0.0f, 0.125f, 29);
    EXPECT_TRUE(check.Clean());
}

INSTANTIATE_TEST_SUITE_P(Paths, ParameterSumTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "AVX" : "SSE"; });

TEST(VectorOpTests, FollowsTheFoundationChoice)
{
    VectorOp::Initialize();
    EXPECT_TRUE(VectorOp::IsInitialized());
    const auto saved = VFoundation::VAccelerate::GetSupportedInstructionSet();
    for (const std::uint32_t set : {0u, 1u})
    {
        if (!VFoundation::VAccelerate::SelectInstructionSetForTesting(set))
            continue;
        // Initialize ran before the switch, so VectorOp has to report the foundation's current
        // choice and not one it stored earlier.
        EXPECT_EQ(VectorOp::GetInstructionSet(), static_cast<int>(set));
        // 16 bytes for SSE, 32 for AVX.
        EXPECT_EQ(VectorOp::GetAlignment(), 16 + 16 * VectorOp::GetInstructionSet());
    }
    VFoundation::VAccelerate::SelectInstructionSetForTesting(saved.instructionSet);
}

TEST(VectorOpTests, RampsAccumulateInGroupsOfEight)
{
    float out[4];
    float value = -1;
    // The step is added before each write: the first output is 0.25, not the start value, and the
    // last is the full 1.0, which is also handed back in value.
    VectorOp::VectorIncrement(out, value, 0.0f, 0.25f, 4);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(value, 1.0f);

    float ramp[21];
    const float start = 0.1f, step = 0.0137f;
    VectorOp::VectorIncrement(ramp, value, start, step, 21);
    // 21 samples split into 8 + 8 + 5. The first group is computed by multiplication, the second
    // adds 8 steps to the first, and the tail restarts from start + 17 * step and then
    // accumulates. The exact comparisons fix this rounding order.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(ramp[k], start + static_cast<float>(k + 1) * step);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(ramp[i], ramp[i - 8] + 8.0f * step);
    EXPECT_EQ(ramp[16], start + 17.0f * step);
    for (int i = 17; i < 21; ++i) EXPECT_EQ(ramp[i], ramp[i - 1] + step);
    EXPECT_EQ(value, ramp[20]);

    value = 7;
    // With no samples the start value is not stored either, so value keeps its 7.
    VectorOp::VectorIncrement(ramp, value, 0, 1, 0);
    EXPECT_EQ(value, 7.0f);
}

TEST(UtilityBlocks, GainRampsToItsTargetAndHoldsTinySteps)
{
    Gain gain(1.0f, 1.0f);
    gain.InitializeNormalized(2.0f);
    const float in[4] = {1, 1, 1, 1};
    float out[4];
    // The last argument is the inverse of the sample count. The step is (2 - 1) * 0.25, and the
    // gain moves before each sample.
    gain.Process(in, out, 4, 0.25f);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1.25f, 1.5f, 1.75f, 2.0f}));
    EXPECT_EQ(gain.GetCurrent(), 2.0f);

    // The gap of about 2e-6 over 4 samples gives a step near 5e-7, which is below the limit and is
    // dropped.
    gain.InitializeNormalized(2.0f + 2e-6f);
    gain.Process(in, out, 4, 0.25f);
    EXPECT_EQ(gain.GetCurrent(), 2.0f) << "a step below 1e-6 never closes the gap";
    EXPECT_EQ(out[3], 2.0f);

    Gain stereo(1.0f, 1.0f);
    stereo.Initialize(1.0f); // 2 g^3
    EXPECT_EQ(stereo.GetTarget(), 2.0f);
    const float right[2] = {-1, 0.5f};
    float outL[2], outR[2];
    // Both channels share one ramp, 1.5 and then 2.0, so the second right sample is 0.5 * 2 = 1.
    stereo.Process(in, right, outL, outR, 2, 0.5f);
    EXPECT_EQ(outL[0], 1.5f);
    EXPECT_EQ(outR[0], -1.5f);
    EXPECT_EQ(outR[1], 1.0f);
    stereo.ResetGain(0.5f);
    EXPECT_EQ(stereo.GetCurrent(), 0.5f);
    // The same law, 2 g^3: 0.7937 cubed is 0.5, so the scaling is 1.
    EXPECT_NEAR(DSPUtility::ConvertGainToAmpScaling(0.7937005f), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(DSPUtility::ConvertToDecibels(0, 1e-5f), -100.0f);
    // NaN falls to the 1e-5 floor just as zero does, giving -100 dB. The next line shows that the
    // sign is ignored.
    EXPECT_FLOAT_EQ(DSPUtility::ConvertToDecibels(std::numeric_limits<float>::quiet_NaN(), 1e-5f), -100.0f);
    EXPECT_FLOAT_EQ(DSPUtility::ConvertToDecibels(-0.1f, 1e-5f), -20.0f);
}

TEST(UtilityBlocks, ParameterRampReachesTheTargetAtTheLastSample)
{
    InterpolatedParameter p;
    // Without a block size there is no buffer to fill, so the result is null and callers must
    // check it.
    EXPECT_EQ(p.Process(4, 0.25f), nullptr);
    p.SetBlockSize(64);
    p.Reset(0.5f);
    p.SetNextTargetValue(1.0f);
    const float* ramp = p.Process(64, 1.0f / 64);
    ASSERT_NE(ramp, nullptr);
    EXPECT_NEAR(ramp[63], 1.0f, 1e-6f);
    EXPECT_NEAR(ramp[0], 0.5f + 0.5f / 64, 1e-7f);
    EXPECT_EQ(p.GetCurrent(), ramp[63]);
    p.Reset(0.25f);
    // Reset sets the target as well as the current value. Nothing remains to ramp, and the block
    // is constant.
    ramp = p.Process(8, 0.0f);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ramp[i], 0.25f);
}

TEST(UtilityBlocks, StereoWidth)
{
    const float l[3] = {1, 0.25f, -0.5f}, r[3] = {0, 0.75f, 0.5f};
    float ol[3], orr[3];
    Pan::MSTransformStereoSpacing(1, 0, l, r, ol, orr, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(ol[i], l[i]);
        EXPECT_FLOAT_EQ(orr[i], r[i]);
    }
    // The width scales the difference between the channels around their mean. At -1 the difference
    // changes sign, which swaps left and right.
    Pan::MSTransformStereoSpacing(-1, 0, l, r, ol, orr, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(ol[i], r[i]);
        EXPECT_FLOAT_EQ(orr[i], l[i]);
    }
    // The width moves before each sample: 0 then 1.
    Pan::MSTransformStereoSpacing(-1, 1, l, r, ol, orr, 2);
    // At width 0 both sides carry the mean, (1 + 0) / 2 = 0.5. The second sample has width 1 and
    // passes unchanged.
    EXPECT_FLOAT_EQ(ol[0], 0.5f);
    EXPECT_FLOAT_EQ(orr[0], 0.5f);
    EXPECT_FLOAT_EQ(ol[1], 0.25f);
}

TEST(UtilityBlocks, LookupTables)
{
    EXPECT_EQ(VTrig::ms_tanh_tab[1024], 0.0f);
    EXPECT_EQ(VTrig::ms_sin_tab[1024], 0.0f);
    // Index 1024 is phase zero and 512 entries further is a quarter period, where a sine peaks.
    // The table holds 0.5 there, so it is scaled to half amplitude.
    EXPECT_EQ(VTrig::ms_sin_tab[1536], 0.5f);
    EXPECT_NEAR(VTrig::ms_sin_tab[512], -0.5f, 1e-6f);
    EXPECT_EQ(VTrig::ms_sin_tab[1024 + 2048], VTrig::ms_sin_tab[1024]) << "periodic over 2048 entries";
    EXPECT_NEAR(VTrig::ms_tri_tab[1536], 0.5f, 1e-7f);
    EXPECT_NEAR(VTrig::ms_asin_tab[1536], 0.5f, 1e-6f); // asin(1) / pi
    // The argument is (index - 1024) / 64, so entry 2048 is tanh(16) and entry 0 is tanh(-16).
    EXPECT_NEAR(VTrig::ms_tanh_tab[2048], std::tanh(16.0f), 1e-7f);
    EXPECT_NEAR(VTrig::ms_tanh_tab[0], -1.0f, 1e-7f);
}

TEST(UtilityBlocks, HalfBandFilterPassesLowAndStopsNyquist)
{
    VDownsampler2Flt dc, nyquist;
    float low = 0, high = 1;
    // Both filters are recursive, so the loop runs long enough for the start-up response to die
    // out before the final values are checked.
    for (int i = 0; i < 400; ++i)
    {
        low = dc.ProcessSample(1.0f, 1.0f);
        // Each call takes two input samples and returns one. Here each chain sees a constant of
        // opposite sign, and their outputs must cancel.
        high = nyquist.ProcessSample(1.0f, -1.0f); // +1, -1, +1, -1 split over the chains
    }
    EXPECT_NEAR(low, 1.0f, 1e-4f);
    EXPECT_NEAR(high, 0.0f, 1e-4f);
    VDownsampler2FltNoDecimate pair;
    for (float s : pair.first.state) EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(pair.extra[1], 0.0f);
    EXPECT_FLOAT_EQ(VDownsampler2Flt::_coef_arr[6], 0.933856010f);
}

TEST(StreamRecord, SetterKeepsDerivedValuesConsistent)
{
    SongInfo info;
    EXPECT_EQ(info.silentBuffer, nullptr);
    SongInfoSetter setter;
    // The setter writes into this record, so it has to be attached before any other call.
    setter.SetSongInfo(&info);
    setter.Initialize(1, 1, 128, 384000);
    setter.SetOversample(4);
    setter.SetSampleRate(96000);
    setter.SetBlockLength(64);
    EXPECT_EQ(info.overSampleFactor, 4);
    EXPECT_EQ(info.overSampleRate, 384000.0f);
    EXPECT_EQ(info.overBlockLength, 256);
    EXPECT_EQ(info.invOverBlockLength, 1.0f / 256);
    // Four times 192000 would be 768000, above the 384000 given to Initialize, so the factor drops
    // to 2.
    setter.SetSampleRate(192000);
    EXPECT_EQ(info.overSampleFactor, 2);
    EXPECT_EQ(info.overSampleRate, 384000.0f);
    setter.SetSampleRate(44100);
    setter.SetOversample(16);
    // 16 * 44100 is 705600, still too high. Halving to 8 gives 352800, which fits.
    EXPECT_EQ(info.overSampleFactor, 8);
    EXPECT_EQ(info.overSampleRate, 352800.0f);
    // The coefficient follows the oversampled rate, so it must be recomputed whenever rate or
    // factor changes.
    EXPECT_EQ(info.smoothingCoeff[0], 1.0f - std::exp(-15.707964f * (1.0f / 352800.0f)));
    EXPECT_EQ(info.rateRatio, 44100.0f * (1.0f / 352800.0f));
    EXPECT_FLOAT_EQ(info.rateScale, 0.5f * std::sqrt(8.0f));

    setter.SetBpm(0);
    // A tempo of 0 is replaced by a tiny one, which keeps 60 / tempo finite at 6e9.
    EXPECT_EQ(info.tempo, 1e-8f);
    EXPECT_FLOAT_EQ(info.secondsPerBeat, 6e9f);
    setter.SetBpm(120);
    EXPECT_EQ(info.secondsPerBeat, 0.5f);
    setter.SetTimeSig(6, 8);
    // Counted in quarter notes: 6 * 4 / 8 = 3.
    EXPECT_EQ(info.barLength, 3.0f);
    setter.SetVoiceCount(8);
    EXPECT_EQ(info.voiceCount, 1);
    setter.SetTune(440);
    EXPECT_EQ(info.invTuning, 1.0f / 440);

    // Dirties the buffer so that the zeros below prove SetBlockLengthMax clears it. The buffer is
    // read through info again afterwards, as an earlier pointer might not stay valid.
    info.silentBuffer[5] = 3.0f;
    setter.SetBlockLengthMax(32);
    EXPECT_EQ(info.maxBlockLength, 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(info.silentBuffer[i], 0.0f);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(info.auxBuffer[i], 0.0f);
    ASSERT_NE(info.voiceValues[5], nullptr);
    EXPECT_EQ(info.voiceValues[5][0], 0.0f);
}
