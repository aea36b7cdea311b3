// The periodic and random generators of the modulation slots: the LFO's nine
// shapes and its wrap, the morphing LFO's weights, swing and phase of exactly
// one, the previews, and sample and hold's hold, glide, resets and average.

#include "DSPLibraryOnce.h"
#include "LFO.h"
#include "PhaseModLFO.h"
#include "SampleAndHold.h"
#include "ScopedRealtimeCheck.h"
#include "VRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct ShapeCase
{
    int shape;
    double phase;
    float expected;
};

// Reads the shape at exactly the given phase: this LFO writes a sample before it steps, so the 1
// Hz rate does not matter. The -7 lies outside the output range and survives only if Process
// writes nothing.
float OneSample(LFO& lfo, int shape, double phase)
{
    lfo.ResetPhase(phase);
    float out = -7.0f;
    lfo.Process(&out, 1, 1.0f, shape);
    return out;
}

} // namespace

TEST(ModulationLFO, ShapesAtGivenPhases)
{
    TorvaTest::InitializeDSPLibraryOnce();
    // Outputs run 0..1, so the sine is 0.5 + 0.5 sin(2 pi phase). The triangle climbs from 0 at
    // 0.75 to 0.5 at the wrap, hence 0.25 at 0.875. The square is still high at 0.4999 and already
    // low at 0.5.
    const ShapeCase cases[] = {
        {LFO::kSin, 0.0, 0.5f},       {LFO::kSin, 0.25, 1.0f},     {LFO::kSin, 0.75, 0.0f},
        {LFO::kCos, 0.0, 1.0f},       {LFO::kCos, 0.5, 0.0f},      {LFO::kTriangle, 0.0, 0.5f},
        {LFO::kTriangle, 0.25, 1.0f}, {LFO::kTriangle, 0.75, 0.0f}, {LFO::kTriangle, 0.875, 0.25f},
        {LFO::kSawUp, 0.3, 0.3f},     {LFO::kSawDown, 0.3, 0.7f},  {LFO::kSquare, 0.0, 1.0f},
        {LFO::kSquare, 0.4999, 1.0f}, {LFO::kSquare, 0.5, 0.0f},   {LFO::kArcSin, 0.25, 1.0f},
        {LFO::kArcSin, 0.75, 0.0f},   {LFO::kArcSin, 0.0, 0.5f},   {LFO::kArcCos, 0.0, 1.0f},
        {LFO::kArcCos, 0.5, 0.0f},
    };
    LFO lfo;
    for (const ShapeCase& c : cases)
        EXPECT_NEAR(OneSample(lfo, c.shape, c.phase), c.expected, 1e-4f)
            << LFO::ToString(static_cast<LFO::LFOShape>(c.shape)) << " at " << c.phase;
    // The arcsine shape rises late into a sharp peak, unlike the sine.
    EXPECT_LT(OneSample(lfo, LFO::kArcSin, 0.2), OneSample(lfo, LFO::kSin, 0.2) - 0.1f);
    // A shape past Noise writes nothing.
    EXPECT_EQ(OneSample(lfo, LFO::kNumberOfShapes, 0.0), -7.0f);
    EXPECT_STREQ(LFO::ToString(LFO::kArcCos), "ArcCos");
    EXPECT_STREQ(LFO::ToString(LFO::kNumberOfShapes), "");
}

// Sample 0 reads 0.5 and steps the phase to 1, which wraps to 0. Sample 1 reads 0 and steps to
// 0.5, where the phase is left.
TEST(ModulationLFO, PhaseAdvancesAndWrapsAtOne)
{
    TorvaTest::InitializeDSPLibraryOnce();
    LFO lfo;
    lfo.SetSampleRate(4.0f, 4.0f, 1); // an increment of 0.5 per sample at 2 Hz
    lfo.ResetPhase(0.5);
    float out[2];
    lfo.Process(out, 2, 2.0f, LFO::kSawUp);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.0f) << "a phase of exactly 1 wraps";
    EXPECT_DOUBLE_EQ(lfo.GetPhase(), 0.5);

    // Noise: a fresh value every sample, all in 0..1, the phase still running.
    lfo.SetSampleRate(48000.0f, 48000.0f, 1);
    lfo.ResetPhase(0.0);
    std::vector<float> noise(256);
    lfo.Process(noise.data(), 256, 100.0f, LFO::kNoise);
    std::set<float> distinct(noise.begin(), noise.end());
    EXPECT_GT(distinct.size(), 250u);
    for (float v : noise) ASSERT_TRUE(v >= 0.0f && v < 1.0f) << v;
    // 256 steps of 100 / 48000 come to about 0.533, less than one cycle, so the expected sum needs
    // no wrap.
    EXPECT_NEAR(lfo.GetPhase(), 256.0 * 100.0 / 48000.0, 1e-6);
}

// 250 Hz at 100 samples a second asks for 2.5 cycles per sample. Taking off one cycle per step
// would let the phase grow by 1.5 each time.
TEST(ModulationLFO, RatesPastTheSampleRateStayInsideOneCycle)
{
    TorvaTest::InitializeDSPLibraryOnce();
    LFO lfo;
    PhaseModLFO morph;
    lfo.SetSampleRate(100.0f, 100.0f, 1);
    morph.SetSampleRate(100.0f, 100.0f, 1);
    float out[16];
    lfo.Process(out, 16, 250.0f, LFO::kSin);
    morph.Process(out, 16, 250.0f, 0.5f, 0.5f);
    EXPECT_GE(lfo.GetPhase(), 0.0);
    EXPECT_LT(lfo.GetPhase(), 1.0);
    // The bound includes 1 because the morphing LFO can rest on exactly 1, where the plain LFO has
    // already wrapped.
    EXPECT_LE(morph.GetPhase(), 1.0);
    for (float v : out) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
}

TEST(ModulationLFO, NoiseFollowsAFixedSeed)
{
    std::vector<float> first(64), second(64);
    VFoundation::VSeedSource::FixBaseSeed(1234);
    {
        LFO lfo;
        lfo.Process(first.data(), 64, 1.0f, LFO::kNoise);
    }
    // Fixing the same base seed again before the second LFO is built gives it the starting
    // conditions of the first, so the two noise runs must match exactly.
    VFoundation::VSeedSource::FixBaseSeed(1234);
    {
        LFO lfo;
        lfo.Process(second.data(), 64, 1.0f, LFO::kNoise);
    }
    // The seed source is shared static state, so clock seeding returns here and later tests do not
    // inherit the fixed seed.
    VFoundation::VSeedSource::UseClock();
    EXPECT_EQ(first, second);
}

TEST(ModulationLFO, PreviewDrawsTwoCycles)
{
    TorvaTest::InitializeDSPLibraryOnce();
    std::vector<float> curve(100, -1.0f);
    // Two cycles over 100 points put 50 in each. From phase 0.25, points 0 and 50 lie on the
    // sine's peak and points 25 and 75 on its trough.
    LFO::GetVisualization(curve.data(), 100, 0.25, LFO::kSin);
    EXPECT_NEAR(curve[0], 1.0f, 1e-4f);
    EXPECT_NEAR(curve[50], 1.0f, 1e-4f);
    EXPECT_NEAR(curve[25], 0.0f, 1e-4f);
    EXPECT_NEAR(curve[75], 0.0f, 1e-4f);
    LFO::GetVisualization(curve.data(), 100, 0.0, LFO::kNoise);
    for (float v : curve) EXPECT_TRUE(v >= 0.0f && v < 1.0f);
}

// Each quarter of the asymmetry range has one pure shape, with a linear fade between neighbours:
// 0.125 is half weight 0, half weight 1. The indexes do not follow the range at its end, where
// weight 4 is full at 0.75 and weight 3 at 1.
TEST(ModulationMorphingLFO, MorphWeights)
{
    struct Case
    {
        double asymmetry;
        double w[5];
    };
    const Case cases[] = {
        {0.0, {1, 0, 0, 0, 0}},     {0.125, {0.5, 0.5, 0, 0, 0}}, {0.25, {0, 1, 0, 0, 0}},
        {0.5, {0, 0, 1, 0, 0}},     {0.625, {0, 0, 0.5, 0, 0.5}}, {0.75, {0, 0, 0, 0, 1}},
        {0.875, {0, 0, 0, 0.5, 0.5}}, {1.0, {0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        const PhaseModLFO::Weights w = PhaseModLFO::MorphWeights(c.asymmetry);
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(w.w[k], c.w[k], 1e-12) << c.asymmetry << " weight " << k;
    }
}

TEST(ModulationMorphingLFO, SineAfterThePhaseStepAndShapesOfTheBlend)
{
    TorvaTest::InitializeDSPLibraryOnce();
    PhaseModLFO lfo;
    lfo.SetSampleRate(48000.0f, 48000.0f, 1);
    std::vector<float> out(480);
    // This LFO steps before it writes, so the first sample is at phase 1/480 and the expected sine
    // uses i + 1.
    lfo.Process(out.data(), 480, 100.0f, 0.5f, 0.5f);
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR(out[i], 0.5 + 0.5 * std::sin(kTwoPi * (i + 1) * 100.0 / 48000.0), 2e-4) << i;

    struct Case
    {
        float asymmetry;
        double phase;
        float expected;
    };
    // After one step of 0.125 from the given phase.
    const Case cases[] = {
        {0.0f, 0.0, 0.875f},   // falling saw
        {0.25f, 0.25, 1.0f},   // square, first half
        {0.25f, 0.5, 0.0f},    // square, second half
        {0.75f, 0.125, 1.0f},  // triangle peak
        {1.0f, 0.125, 1.0f},   // arcsine peak
        {1.0f, 0.625, 0.0f},
    };
    // 1 Hz at 8 samples a second gives the step of 0.125. From 0 the falling saw is read at 0.125
    // and gives 0.875; from 0.625 the arcsine is read at 0.75, its trough.
    lfo.SetSampleRate(8.0f, 8.0f, 1);
    for (const Case& c : cases)
    {
        lfo.ResetPhase(c.phase);
        float v = -1.0f;
        lfo.Process(&v, 1, 1.0f, c.asymmetry, 0.5f);
        EXPECT_NEAR(v, c.expected, 1e-4f) << c.asymmetry << " from " << c.phase;
    }
}

// The first half is stretched by 1 + 1.5 x (swing - 0.5) and the second shrinks to match. At swing
// 1 the halves of a 4800-sample period take 4200 and 600 samples instead of 2400 each.
TEST(ModulationMorphingLFO, SwingLengthensOneHalfAndKeepsThePeriod)
{
    TorvaTest::InitializeDSPLibraryOnce();
    struct Case
    {
        float swing;
        double firstHalf; // of the unswung half's length
    };
    const Case cases[] = {{0.5f, 1.0}, {1.0f, 1.75}, {0.0f, 0.25}, {0.75f, 1.375}};
    constexpr int kPeriod = 4800;
    for (const Case& c : cases)
    {
        PhaseModLFO lfo;
        lfo.SetSampleRate(48000.0f, 48000.0f, 1);
        int firstHalf = 0;
        int period = 0;
        double last = 0.0;
        float v;
        // One sample per call lets the phase be read after every step, and a phase below the last
        // one marks the wrap. If no wrap comes within three periods, period stays 0 and its check
        // fails.
        for (int i = 0; i < 3 * kPeriod && period == 0; ++i)
        {
            lfo.Process(&v, 1, 10.0f, 0.5f, c.swing);
            const double p = lfo.GetPhase();
            if (firstHalf == 0 && p >= 0.5) firstHalf = i + 1;
            if (p < last) period = i + 1;
            last = p;
        }
        EXPECT_NEAR(firstHalf, c.firstHalf * kPeriod / 2, 2.0) << c.swing;
        // The step that crosses the middle changes speed late: a few samples.
        EXPECT_NEAR(period, kPeriod, 8.0) << c.swing;
    }
}

// The wrap here acts only above 1. From 0.5, a step of 0.5 lands on 1, where the saw reads 1 - 1 =
// 0; the next step reaches 1.5 and wraps to 0.5.
TEST(ModulationMorphingLFO, APhaseOfExactlyOneStaysForItsSample)
{
    TorvaTest::InitializeDSPLibraryOnce();
    PhaseModLFO lfo;
    lfo.SetSampleRate(4.0f, 4.0f, 1);
    lfo.ResetPhase(0.5);
    float out[2];
    lfo.Process(out, 1, 2.0f, 0.0f, 0.5f);
    EXPECT_DOUBLE_EQ(lfo.GetPhase(), 1.0);
    EXPECT_FLOAT_EQ(out[0], 0.0f) << "the falling saw at phase 1";
    lfo.Process(out + 1, 1, 2.0f, 0.0f, 0.5f);
    EXPECT_DOUBLE_EQ(lfo.GetPhase(), 0.5);
}

TEST(ModulationMorphingLFO, PreviewStepsFirstAndStaysUnclamped)
{
    TorvaTest::InitializeDSPLibraryOnce();
    std::vector<float> curve(8);
    // Two cycles over 8 points make a step of 0.25. Point 0 is already one step in, at the sine's
    // peak, and point 3 is four steps in, at phase 1.
    PhaseModLFO::GetVisualization(curve.data(), 8, 0.0, 0.5f, 0.5f);
    EXPECT_NEAR(curve[0], 0.5 + 0.5 * std::sin(kTwoPi * 0.25), 1e-4);
    EXPECT_NEAR(curve[3], 0.5, 1e-4) << "two cycles over the points";
}

namespace {

// 10 samples per period at 100 Hz.
void Prepare(SampleAndHold& sh)
{
    sh.SetSampleRate(1000.0f, 1000.0f, 1);
}

} // namespace

TEST(ModulationSampleAndHold, SlewZeroHoldsThePreviousValue)
{
    SampleAndHold sh;
    Prepare(sh);
    sh.Reset(0.0f);
    const float previous = sh.GetPrevious();
    const float target = sh.GetTarget();
    // With equal values the checks below could not tell the held value from the target.
    ASSERT_NE(previous, target);
    float out[10];
    sh.Process(out, 10, 100.0f, 0.0f);
    for (float v : out) EXPECT_EQ(v, previous);
    EXPECT_EQ(sh.GetPrevious(), target) << "the old target is held next";
    EXPECT_EQ(sh.GetCounter(), 0);
    sh.Process(out, 10, 100.0f, 0.0f);
    for (float v : out) EXPECT_EQ(v, target);
}

TEST(ModulationSampleAndHold, SlewOneGlidesToTheTarget)
{
    SampleAndHold sh;
    Prepare(sh);
    sh.Process(nullptr, 0, 100.0f, 1.0f); // takes the period
    for (int trial = 0; trial < 4; ++trial)
    {
        sh.Reset(0.0f);
        const float previous = sh.GetPrevious();
        const float target = sh.GetTarget();
        float out[10];
        sh.Process(out, 10, 100.0f, 1.0f);
        for (int i = 0; i < 10; ++i)
        {
            // From previous to target along r^5, r running 0..1 when rising,
            // 1..0 when falling.
            const double r = previous < target ? (i + 1) / 10.0 : 1.0 - (i + 1) / 10.0;
            // Both directions share one curve above the lower value. Rising from 0.2 to 0.7, the
            // fifth sample has r = 0.5 and gives 0.03125 x 0.5 + 0.2 = 0.2156. A fall ends at r =
            // 0, which is its target.
            const double low = std::min(previous, target);
            EXPECT_NEAR(out[i], std::pow(r, 5.0) * std::fabs(target - previous) + low, 1e-5) << i;
        }
        EXPECT_NEAR(out[9], target, 1e-6);
    }
}

TEST(ModulationSampleAndHold, ResetDrawsTwiceAndSetsTheCounter)
{
    SampleAndHold sh;
    Prepare(sh);
    // The argument is a share of the current period: half of 1000 here, and half of 10 once a
    // block at 100 Hz has set the period.
    sh.Reset(0.5f);
    EXPECT_EQ(sh.GetCounter(), 500) << "the period before any block is 1000";
    sh.Reset(1.0f);
    EXPECT_EQ(sh.GetCounter(), 1000);

    float out[10];
    sh.Process(out, 10, 100.0f, 0.0f);
    // If a reset drew only a target and passed the old one on, the held value would equal this one
    // afterwards.
    const float before = sh.GetTarget();
    sh.Reset(0.5f);
    EXPECT_EQ(sh.GetCounter(), 5);
    EXPECT_NE(sh.GetPrevious(), before) << "the held value is fresh too";
    EXPECT_NE(sh.GetTarget(), before);

    sh.Reset(1.0f);
    const float target = sh.GetTarget();
    sh.Process(out, 1, 100.0f, 0.0f);
    EXPECT_EQ(sh.GetPrevious(), target) << "the first sample ends the period";
}

TEST(ModulationSampleAndHold, AverageIsTakenOnce)
{
    SampleAndHold sh;
    Prepare(sh);
    sh.Reset(0.0f);
    float out[25];
    // 25 samples span two and a half periods, so the average covers changes of target. Reading it
    // clears it, which the second read shows.
    sh.Process(out, 25, 100.0f, 0.3f);
    double sum = 0.0;
    for (float v : out) sum += v;
    EXPECT_NEAR(sh.GetAverage(), sum / 25.0, 1e-6);
    EXPECT_EQ(sh.GetAverage(), 0.0f);
}

// 96000 / 0.00001 is 9.6 billion samples, more than a 32-bit int holds, and a rate of 0 has no
// finite period. Both must still give a large positive count.
TEST(ModulationSampleAndHold, SlowestFreeRateKeepsAValidPeriod)
{
    SampleAndHold sh;
    sh.SetSampleRate(96000.0f, 96000.0f, 1);
    float out[4];
    sh.Process(out, 4, 0.00001f, 0.0f);
    EXPECT_GT(sh.GetPeriod(), 1 << 30);
    sh.Process(out, 4, 0.0f, 0.0f);
    EXPECT_GT(sh.GetPeriod(), 1 << 30);
    sh.Reset(1.0f);
    EXPECT_EQ(sh.GetCounter(), sh.GetPeriod());
}

TEST(ModulationSampleAndHold, PreviewStepsAtEachCycle)
{
    std::vector<float> curve(100);
    SampleAndHold::GetVisualization(curve.data(), 100, 0.0f, 120.0f, 0.0f);
    std::vector<int> changes;
    for (int i = 1; i < 100; ++i)
        if (curve[i] != curve[i - 1]) changes.push_back(i);
    EXPECT_EQ(curve[0], 0.0f);
    // A new value each time the phase passes 1: two cycles over the points,
    // the second ending on the last point or just past it.
    ASSERT_TRUE(changes.size() == 1 || changes.size() == 2) << changes.size();
    EXPECT_NEAR(changes[0], 49, 1);
    for (float v : curve) EXPECT_TRUE(v >= 0.0f && v < 1.0f);
}

TEST(ModulationGenerators, PeriodicBlocksRunUnderTheRealtimeGuard)
{
    TorvaTest::InitializeDSPLibraryOnce();
    LFO lfo;
    PhaseModLFO morph;
    SampleAndHold sh;
    float block[32];
    // The generators and the block are built before the guard, so only the resets, blocks and
    // average below run in its scope.
    TorvaTest::ScopedRealtimeCheck guard("periodic generators");
    for (int shape = 0; shape < LFO::kNumberOfShapes; ++shape)
    {
        lfo.ResetPhase(0.1);
        lfo.Process(block, 32, 3.0f, shape);
    }
    morph.ResetPhase(0.2);
    morph.Process(block, 32, 3.0f, 0.3f, 0.9f);
    sh.Reset(0.25f);
    sh.Process(block, 32, 300.0f, 0.5f);
    (void)sh.GetAverage();
}
