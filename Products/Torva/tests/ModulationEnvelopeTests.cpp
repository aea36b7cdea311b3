// The one-shot generators of the modulation slots: the AD envelope's stage
// lengths and curves, its silence after NoteOn(0) and its restart, and the
// bouncing ball's heights, counts and durations; both previews.

#include "ADEnvelope.h"
#include "BouncingBall.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One sample is one millisecond, so stage times in seconds turn directly into sample counts: 5.5 s
// is 5500.
constexpr float kRate = 1000.0f;

// Renders in blocks of at most 32 samples with a shorter last one, so the envelope has to carry
// its stage and level from one call to the next.
std::vector<float> RunEnvelope(ADEnvelope& env, int samples, float attack, float decay, float attackCurve,
                               float decayCurve)
{
    std::vector<float> out(samples);
    for (int at = 0; at < samples; at += 32)
        env.Process(out.data() + at, std::min(32, samples - at), attack, decay, attackCurve, decayCurve);
    return out;
}

// Relies on the envelope landing on exactly 1 at its peak. Returns -1 if it never does.
int IndexOfPeak(const std::vector<float>& out)
{
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == 1.0f) return static_cast<int>(i);
    return -1;
}

// A start of -1, from a peak that was not found, becomes the largest size_t. The loop then does
// not run and the result is -1 again.
int FirstZeroAfter(const std::vector<float>& out, int from)
{
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] == 0.0f) return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(ModulationADEnvelope, StageLengths)
{
    struct Case
    {
        float attack;
        float decay;
        int attackSamples; // up to and with the peak
        int decaySamples;  // after the peak, with the first silent one
    };
    // 5.5 s at a value of 1, linear in the value; a value of 0 lasts one
    // sample. The level sums its increments, so a stage may end one sample
    // late.
    const Case cases[] = {
        {0.0f, 0.1f, 1, 550},
        {0.1f, 0.0f, 550, 1},
        {1.0f, 0.0f, 5500, 1},
        {0.2f, 0.2f, 1100, 1100},
    };
    for (const Case& c : cases)
    {
        ADEnvelope env;
        env.SetSampleRate(kRate, kRate, 1);
        env.NoteOn(1.0f);
        const std::vector<float> out = RunEnvelope(env, 7000, c.attack, c.decay, 0.5f, 0.5f);
        const int peak = IndexOfPeak(out);
        // The index counts from 0, so one is added to get the number of samples up to and
        // including the peak.
        EXPECT_NEAR(peak + 1, c.attackSamples, 1) << c.attack << "/" << c.decay;
        const int zero = FirstZeroAfter(out, peak);
        EXPECT_NEAR(zero - peak, c.decaySamples, 1) << c.attack << "/" << c.decay;
        EXPECT_FALSE(env.IsActive());
        // Silence must be final and exact. The assert stops at the first wrong sample instead of
        // reporting thousands.
        for (size_t i = zero; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);
    }
}

TEST(ModulationADEnvelope, CurvesShapeTheStages)
{
    struct Case
    {
        float curve;
        float exponent;
    };
    // The exponent is linear on either side of the middle: 0.25 + 1.5 * curve up to 0.5, then 1 +
    // 6 * (curve - 0.5). So 0.25 gives 0.625 and 0.75 gives 2.5.
    const Case cases[] = {{0.0f, 0.25f}, {0.25f, 0.625f}, {0.5f, 1.0f}, {0.75f, 2.5f}, {1.0f, 4.0f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(ADEnvelope::CurveExponent(c.curve), c.exponent);
        ADEnvelope env;
        env.SetSampleRate(kRate, kRate, 1);
        env.NoteOn(1.0f);
        // Increments of 1/110 in both stages.
        const std::vector<float> out = RunEnvelope(env, 240, 0.02f, 0.02f, c.curve, c.curve);
        const int peak = IndexOfPeak(out);
        // An assert, because the peak is used as an index below: at most 110 + 1 + 100 = 211,
        // inside the 240 samples.
        ASSERT_NEAR(peak, 109, 1);
        // Points near the start, at the middle and near the end of a stage. At i = 54 the level is
        // 55 / 110 = 0.5, which curve 0 lifts to about 0.84 and curve 1 lowers to 0.0625.
        for (int i : {10, 54, 100})
        {
            const double level = (i + 1) / 110.0;
            EXPECT_NEAR(out[i], std::pow(level, c.exponent), 2e-4) << c.curve << " attack " << i;
            const double falling = 1.0 - (i + 1) / 110.0;
            EXPECT_NEAR(out[peak + 1 + i], std::pow(falling, c.exponent), 2e-4) << c.curve << " decay " << i;
        }
    }
}

TEST(ModulationADEnvelope, ZeroPeakStaysSilentAndNoteOnRestarts)
{
    ADEnvelope env;
    env.SetSampleRate(kRate, kRate, 1);
    env.NoteOn(0.0f);
    EXPECT_FALSE(env.IsActive());
    // Filled with a value the envelope cannot produce, so the zeros below prove that silence is
    // written and the buffer is not just left alone.
    std::vector<float> out(64, 9.0f);
    env.Process(out.data(), 64, 0.0f, 0.5f, 0.5f, 0.5f);
    for (float v : out) EXPECT_EQ(v, 0.0f);

    env.NoteOn(1.0f);
    out = RunEnvelope(env, 300, 0.02f, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(IndexOfPeak(out), 109, 1);
    EXPECT_LT(out[299], 1.0f);
    // Comes in the middle of the decay, which lasts 2750 samples here, with the level still high.
    // A first sample of 1 / 110 shows that the new attack does not continue from that level.
    env.NoteOn(1.0f);
    out = RunEnvelope(env, 2, 0.02f, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(out[0], 1.0f / 110.0f, 1e-6f) << "from level 0, in the attack";

    // Silent before the first trigger.
    ADEnvelope fresh;
    out.assign(8, 9.0f);
    fresh.Process(out.data(), 8, 0.1f, 0.1f, 0.5f, 0.5f);
    for (float v : out) EXPECT_EQ(v, 0.0f);
}

TEST(ModulationADEnvelope, PreviewSpansHalfThePointsAtOne)
{
    std::vector<float> curve(100, -1.0f);
    ADEnvelope::GetVisualization(curve.data(), 100, 1.0f, 1.0f, 0.5f, 0.5f);
    // At a value of 1 a stage takes 50 of the 100 points, so point 24 is 25 / 50. The last point
    // may keep one step of 0.02 when the peak falls a point late, hence the limit of 0.021.
    EXPECT_NEAR(curve[24], 0.5f, 1e-5f);
    const int peak = IndexOfPeak(curve);
    EXPECT_NEAR(peak, 49, 1);
    EXPECT_NEAR(curve[peak + 25], 0.5f, 1e-5f);
    EXPECT_LT(curve[99], 0.021f);
    ADEnvelope::GetVisualization(curve.data(), 100, 0.0f, 0.1f, 0.5f, 0.5f);
    EXPECT_EQ(curve[0], 1.0f);
    // The attack takes just point 0, and a decay of 0.1 is 5 points with steps of 0.2: 1 - 2 * 0.2
    // = 0.6 at point 2.
    EXPECT_NEAR(curve[2], 0.6f, 1e-6f);
    EXPECT_NEAR(curve[5], 0.0f, 1e-6f);
    for (int i = 7; i < 100; ++i) EXPECT_EQ(curve[i], 0.0f);
}

namespace {

struct Bounces
{
    std::vector<float> heights; // the first sample of each bounce plus one decrement
    // Filled when the next bounce begins, so the last bounce has no entry and there is one length
    // fewer than there are heights.
    std::vector<int> lengths;
};

// Splits a rendered run into bounces. It depends on a bounce ending on an exact 0 and on the run
// being long enough for the ball to come to rest.
Bounces RunBall(float gravity, float speed, int samples)
{
    BouncingBall ball;
    ball.SetSampleRate(kRate, kRate, 1);
    ball.NoteOn(1.0f);
    std::vector<float> out(samples);
    for (int at = 0; at < samples; at += 32)
        ball.Process(out.data() + at, std::min(32, samples - at), gravity, speed);
    // Samples per bounce, and so the number of equal decrements from a height to 0. With 100
    // steps, a first sample of 0.73755 divided by 0.99 gives back the height 0.745.
    const float steps = kRate * BouncingBall::BounceSeconds(speed);
    Bounces b;
    int start = 0;
    b.heights.push_back(1.0f);
    for (int i = 1; i < samples; ++i)
    {
        if (out[i - 1] == 0.0f && out[i] > 0.0f)
        {
            b.lengths.push_back(i - start);
            start = i;
            // The bounce's first sample is its height less one decrement.
            b.heights.push_back(out[i] / (1.0f - 1.0f / steps));
        }
    }
    EXPECT_FALSE(ball.IsActive()) << gravity << "/" << speed;
    return b;
}

} // namespace

TEST(ModulationBouncingBall, HeightsCountsAndDurations)
{
    struct Case
    {
        float gravity;
        float speed;
        std::vector<float> heights;
        int bounceSamples;
    };
    // A bounce loses 0.01 + 0.49 * gravity in height, which is 0.255 at 0.5: 1, 0.745, 0.49,
    // 0.235, and then nothing is left. Its length goes linearly from 0.1 s at speed 0 to 5.5 s at
    // speed 1.
    const Case cases[] = {
        {0.5f, 0.5f, {1.0f, 0.745f, 0.49f, 0.235f}, 2800},
        {1.0f, 0.5f, {1.0f, 0.5f}, 2800},
        {0.5f, 0.0f, {1.0f, 0.745f, 0.49f, 0.235f}, 100},
        {0.5f, 1.0f, {1.0f, 0.745f, 0.49f, 0.235f}, 5500},
    };
    for (const Case& c : cases)
    {
        const Bounces b = RunBall(c.gravity, c.speed, 6 * c.bounceSamples);
        ASSERT_EQ(b.heights.size(), c.heights.size()) << c.gravity << "/" << c.speed;
        for (size_t k = 0; k < c.heights.size(); ++k) EXPECT_NEAR(b.heights[k], c.heights[k], 1e-4f) << k;
        for (int length : b.lengths) EXPECT_NEAR(length, c.bounceSamples, 1) << "every bounce takes the same time";
    }
    // Gravity 0: about a hundred bounces, each 0.01 lower.
    const Bounces many = RunBall(0.0f, 0.0f, 12000);
    // Repeated subtraction of 0.01 collects rounding errors, so the hundredth bounce may or may
    // not take place.
    EXPECT_GE(many.heights.size(), 99u);
    EXPECT_LE(many.heights.size(), 100u);
    EXPECT_NEAR(many.heights[50], 0.5f, 1e-3f);
}

TEST(ModulationBouncingBall, SilentUntilTriggeredAndRestartsAtOnce)
{
    BouncingBall ball;
    ball.SetSampleRate(kRate, kRate, 1);
    std::vector<float> out(32, 5.0f);
    ball.Process(out.data(), 32, 0.5f, 0.5f);
    for (float v : out) EXPECT_EQ(v, 0.0f);
    ball.NoteOn(1.0f);
    // 7 * 32 = 224 samples at 100 per bounce, so two bounces are over.
    for (int i = 0; i < 7; ++i) ball.Process(out.data(), 32, 0.5f, 0.0f); // into the third bounce
    EXPECT_LT(ball.GetHeight(), 0.75f);
    ball.NoteOn(0.8f);
    ball.Process(out.data(), 1, 0.5f, 0.0f);
    EXPECT_NEAR(out[0], 0.8f - 0.8f / 100.0f, 1e-6f);
}

TEST(ModulationBouncingBall, PreviewSpansTwoSeconds)
{
    std::vector<float> curve(200, -1.0f);
    // Speed 0: 0.1 s per bounce, 10 points each.
    BouncingBall::GetVisualization(curve.data(), 200, 1.0f, 0.0f);
    EXPECT_EQ(curve[0], 1.0f);
    EXPECT_EQ(curve[10], 0.0f);
    // The second bounce starts at height 0.5 and loses a tenth of it per point. Point 0 shows the
    // full height, whereas Process has already taken one decrement off its first sample.
    EXPECT_NEAR(curve[11], 0.5f - 0.05f, 1e-6f);
    for (int i = 21; i < 200; ++i) EXPECT_EQ(curve[i], 0.0f) << i;
}

TEST(ModulationGenerators, OneShotBlocksRunUnderTheRealtimeGuard)
{
    ADEnvelope env;
    BouncingBall ball;
    float block[32];
    // The triggers are inside the guard as well as the blocks. Curves of 0.2 and 0.9 give
    // exponents of 0.55 and 3.4, so neither stage is a straight line.
    TorvaTest::ScopedRealtimeCheck guard("one-shot generators");
    env.NoteOn(1.0f);
    ball.NoteOn(1.0f);
    for (int i = 0; i < 4; ++i)
    {
        env.Process(block, 32, 0.0001f, 0.0001f, 0.2f, 0.9f);
        ball.Process(block, 32, 0.5f, 0.0f);
    }
}
