// The two envelope followers: their time law, coefficients, settling values,
// output floor and clamp, the parabolic release, in-place processing, and
// the one-pole follower's coefficients measured on steps.

#include "EffectTestSupport.h"
#include "EnvelopeFollower.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr float kRate = 44100.0f;

EnvelopeFollower Follower(float attack, float release, float gain = 1.0f, bool fast = false)
{
    EnvelopeFollower f;
    f.SetSampleRate(kRate, kRate, 1);
    f.Initialize(attack, release, gain, fast);
    return f;
}

} // namespace

TEST(EnvelopeFollower, MapsControlsToTimesAndCoefficients)
{
    EXPECT_FLOAT_EQ(EnvelopeFollower::TimeOf(0.0f), 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(EnvelopeFollower::TimeOf(0.5f), 0.125f);
    EXPECT_FLOAT_EQ(EnvelopeFollower::TimeOf(1.0f), 8.0f);

    const float w = 6.2831855f / kRate;
    const EnvelopeFollower slow = Follower(0.0f, 0.5f);
    // The clamp's sums round small coefficients to about 1e-4 of their value.
    EXPECT_NEAR(slow.m_attackCoeff, w / (1.0 / 512.0 + 1e-8), 1e-4 * slow.m_attackCoeff);
    EXPECT_NEAR(slow.m_releaseCoeff, w / (0.125 + 1e-8), 1e-4 * slow.m_releaseCoeff);
    EXPECT_NEAR(slow.m_parabolicCoeff, 0.05 * w / (0.125 + 1e-8), 1e-3 * slow.m_parabolicCoeff);
    EXPECT_FLOAT_EQ(slow.m_growth, 1.0f + 1e-5f * kRate / 88200.0f);
    EXPECT_NEAR(Follower(0.0f, 0.5f, 1.0f, true).m_attackCoeff, 0.583, 1e-3);

    // An unchanged attack time keeps its coefficient whatever the fast flag.
    struct Case
    {
        bool firstFast, secondFast;
    };
    for (const Case c : {Case{true, false}, Case{false, true}})
    {
        EnvelopeFollower f = Follower(0.0f, 0.5f, 1.0f, c.firstFast);
        const float first = f.m_attackCoeff;
        f.Initialize(0.0f, 0.6f, 1.0f, c.secondFast);
        EXPECT_EQ(f.m_attackCoeff, first) << c.firstFast;
        EXPECT_FLOAT_EQ(f.m_releaseTime, EnvelopeFollower::TimeOf(0.6f));
    }
    // Very short times clamp the coefficient at 1 before the fast factor.
    EnvelopeFollower lowRate;
    lowRate.SetSampleRate(100.0f, 100.0f, 1);
    lowRate.Initialize(0.0f, 0.0f, 1.0f, true);
    EXPECT_FLOAT_EQ(lowRate.m_releaseCoeff, 1.0f);
    EXPECT_FLOAT_EQ(lowRate.m_attackCoeff, 8.0f);
}

TEST(EnvelopeFollower, ConstantInputsSettleOnTheirLevels)
{
    struct Case
    {
        float gain, input, processLevel, parabolicLevel;
    };
    const Case cases[] = {
        {1.0f, 0.4f, 0.6f, 0.4f},
        {0.5f, -0.2f, 0.15f, 0.2f},
        {1.0f, 0.9f, 1.0f, 0.9f},  // the envelope settles at 1.35, the output reads 1
        {2.0f, -3.0f, 1.0f, 1.0f}, // the parabolic form limits its input to 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        EnvelopeFollower a = Follower(0.1f, 0.2f, c.gain), b = Follower(0.1f, 0.2f, c.gain);
        const Signal in = Constant(44100, c.input);
        Signal outA(in.size()), outB(in.size());
        {
            ScopedRealtimeCheck check("followers");
            a.Process(in.data(), outA.data(), static_cast<int>(in.size()));
            b.ProcessParabolic(in.data(), outB.data(), static_cast<int>(in.size()));
        }
        EXPECT_NEAR(outA.back(), c.processLevel, 1e-5);
        EXPECT_NEAR(outB.back(), c.parabolicLevel, 1e-5);
        EXPECT_LE(Peak(outA.data(), 44100), 1.0);
        if (std::fabs(c.gain * 1.5f * c.input) > 1.0f) { EXPECT_GT(a.m_envelope, 1.0f); }
    }
}

TEST(EnvelopeFollower, SilenceReadsExactZeroWhileTheStateStaysAboveIt)
{
    for (bool parabolic : {false, true})
    {
        SCOPED_TRACE(parabolic);
        EnvelopeFollower f = Follower(0.0f, 0.0f);
        Signal block = SeededNoise(512, 3);
        Signal out(512);
        parabolic ? f.ProcessParabolic(block.data(), out.data(), 512) : f.Process(block.data(), out.data(), 512);
        EXPECT_GT(Peak(out.data(), 512), 0.1);
        const Signal silence(512, 0.0f);
        for (int k = 0; k < 200; ++k)
            parabolic ? f.ProcessParabolic(silence.data(), out.data(), 512)
                      : f.Process(silence.data(), out.data(), 512);
        // Each call's offset lifts the envelope to 1e-8, which decays below the
        // floor within the block.
        EXPECT_LE(Peak(out.data(), 512), 1e-8);
        EXPECT_EQ(Peak(out.data() + 400, 112), 0.0);
        EXPECT_GT(f.m_envelope, 0.0f);
        EXPECT_EQ(CountSubnormals({f.m_envelope, f.m_peak}), 0);

        // A call of no samples writes nothing but still moves the states.
        const float peak = f.m_peak;
        out[0] = 5.0f;
        parabolic ? f.ProcessParabolic(silence.data(), out.data(), 0) : f.Process(silence.data(), out.data(), -3);
        EXPECT_EQ(out[0], 5.0f);
        EXPECT_FLOAT_EQ(f.m_peak, peak - 1e-8f);
    }
    // Not-a-number counts as silence in the parabolic form.
    EnvelopeFollower a = Follower(0.0f, 0.0f), b = a;
    const float nan[4] = {NAN, NAN, NAN, NAN}, zero[4] = {};
    float outA[4], outB[4];
    a.ProcessParabolic(nan, outA, 4);
    b.ProcessParabolic(zero, outB, 4);
    EXPECT_TRUE(BitExact(outA, outB, 4));
}

TEST(EnvelopeFollower, ParabolicReleaseGrowsGeometricallyAfterEachNewPeak)
{
    EnvelopeFollower f = Follower(0.0f, 0.3f);
    const float start = f.m_parabolicCoeff;
    Signal in = Impulse(1000, 0.8f);
    Signal out(in.size());
    f.ProcessParabolic(in.data(), out.data(), 1000);
    EXPECT_NEAR(f.m_parabolicCoeff, start * std::pow(static_cast<double>(f.m_growth), 1000.0), 1e-4 * start);
    // The release speeds up: later samples fall by a larger factor.
    EXPECT_LT(out[900] / out[899], out[200] / out[199]);
    // A new peak starts the coefficient again.
    in = Impulse(10, 0.9f);
    f.ProcessParabolic(in.data(), out.data(), 10);
    EXPECT_NEAR(f.m_parabolicCoeff, start * std::pow(static_cast<double>(f.m_growth), 10.0), 1e-6 * start);
}

TEST(EnvelopeFollower, InPlaceEqualsSeparateBuffers)
{
    const Signal in = Concatenate(SeededNoise(3000, 5, 0.7f), Constant(3000, 0.0f));
    for (bool parabolic : {false, true})
    {
        SCOPED_TRACE(parabolic);
        EnvelopeFollower a = Follower(0.2f, 0.4f, 0.8f, true), b = a;
        Signal separate(in.size()), inPlace = in;
        for (int at = 0; at < 6000; at += 600)
        {
            ScopedRealtimeCheck check("followers");
            if (parabolic)
            {
                a.ProcessParabolic(in.data() + at, separate.data() + at, 600);
                b.ProcessParabolic(inPlace.data() + at, inPlace.data() + at, 600);
            }
            else
            {
                a.Process(in.data() + at, separate.data() + at, 600);
                b.Process(inPlace.data() + at, inPlace.data() + at, 600);
            }
        }
        EXPECT_TRUE(BitExact(separate, inPlace));
    }
}

TEST(EnvelopeFollower3, CoefficientsLeaveOnePercentOfAStepAfterTheirTimes)
{
    EnvelopeFollower3 f;
    {
        ScopedRealtimeCheck check("EnvelopeFollower3");
        f.Initialize(0.05f, 0.25f, kRate);
    }
    EXPECT_FLOAT_EQ(f.m_invSampleRate, 1.0f / kRate);
    const double attackSamples = std::exp2(-8.4) * kRate, releaseSamples = std::exp2(-6.0) * kRate;

    int n = 0;
    while (f.Step(1.0f) < 0.99f) ++n;
    EXPECT_NEAR(n + 1, attackSamples, 1.0);
    f.m_state = 1.0f;
    n = 0;
    while (f.Step(0.0f) > 0.01f) ++n;
    EXPECT_NEAR(n + 1, releaseSamples, 1.0);
    // An input equal to the state is taken as it is.
    f.m_state = 0.25f;
    EXPECT_EQ(f.Step(0.25f), 0.25f);
}
