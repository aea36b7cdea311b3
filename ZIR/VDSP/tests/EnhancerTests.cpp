// The enhancer node: the dry path at no wet, the unfolded path against two
// high-pass sections run here, the harmonics of the folding modes, which
// designs a frequency change and a reset touch, and silence after noise.

#include "EffectTestSupport.h"
#include "VEnhancer.h"
#include "VFilterEQCommonSingle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kEnhancer = 7;
constexpr double kRate = 44100.0;

bool SameCoefficients(const VFilterEQCommonSingle& a, const VFilterEQCommonSingle& b)
{
    const float ca[] = {a.m_b0, a.m_b1, a.m_b2, a.m_a1, a.m_a2, a.m_frequency, a.m_q, a.m_gain};
    const float cb[] = {b.m_b0, b.m_b1, b.m_b2, b.m_a1, b.m_a2, b.m_frequency, b.m_q, b.m_gain};
    return std::memcmp(ca, cb, sizeof ca) == 0 && a.m_type == b.m_type;
}

bool HistoryIsClear(const VFilterEQCommonSingle& s)
{
    for (const float v : {s.m_x1L, s.m_x2L, s.m_x1R, s.m_x2R, s.m_y1L, s.m_y2L, s.m_y1R, s.m_y2R})
        if (v != 0.0f) return false;
    return true;
}

} // namespace

TEST(Enhancer, NoWetGivesTheInputExactly)
{
    const Signal left = SeededNoise(5000, 1), right = SeededNoise(5000, 2);
    for (const float mode : {0.0f, 1.0f, 3.0f})
    {
        SCOPED_TRACE(mode);
        EffectRunner runner(kEnhancer);
        runner.Set(VEnhancer::kMode, mode);
        runner.Set(VEnhancer::kAmount, 3.987803f);
        runner.Set(VEnhancer::kWetMix, 0.0f);
        const StereoSignal out = runner.Process(left, right);
        EXPECT_TRUE(BitExact(out.left, left));
        EXPECT_TRUE(BitExact(out.right, right));
    }
}

TEST(Enhancer, ModeOneAddsTheTwiceHighPassedInputAtEveryAmount)
{
    // "Amount" at its bottom, "0dB" and its top, with the gain each gives.
    const struct
    {
        float amount;
        double gain;
    } cases[] = {{-3.653564f, 0.078567}, {0.023423f, 1.0049}, {3.987803f, 15.686}};
    const double f = 2000.0, tone = 12000.0;
    const Signal left = Sine(16384, tone, kRate, 0.5), right = Sine(16384, tone, kRate, 0.3, 1.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.amount);
        EXPECT_NEAR(VEnhancer::Gain(c.amount) / c.gain, 1.0, 1e-4);
        EffectRunner runner(kEnhancer);
        runner.Set(VEnhancer::kFrequency, static_cast<float>(f));
        runner.Set(VEnhancer::kAmount, c.amount);
        const StereoSignal out = runner.Process(left, right);
        VFilterEQCommonSingle h1, h2;
        h1.SetCoeffs(VFilterEQCommonSingle::kHighPass, static_cast<float>(f / kRate), 0.707f, 0.0f);
        h2.SetCoeffs(VFilterEQCommonSingle::kHighPass, static_cast<float>(f / kRate), 0.707f, 0.0f);
        double worst = 0.0, added = 0.0;
        for (int i = 0; i < 16384; ++i)
        {
            float aL, aR, bL, bR;
            h1.Tick(left[i], right[i], aL, aR);
            h2.Tick(aL, aR, bL, bR);
            // The envelope needs a few milliseconds before the threshold
            // stands above the signal; until then the start folds.
            if (i < 4096) continue;
            worst = std::max({worst, std::fabs((out.left[i] - left[i]) - c.gain * bL),
                              std::fabs((out.right[i] - right[i]) - c.gain * bR)});
            added = std::max(added, std::fabs(c.gain * bL));
        }
        EXPECT_GT(added, 0.03); // even the bottom of the range still adds
        EXPECT_LT(worst, 1e-4 * added + 1e-6);
    }
}

TEST(Enhancer, FoldingModesAddHarmonics)
{
    // The threshold follows the envelope of |h|, so a steady sine folds
    // into even harmonics; mode I leaves it clean.
    const double tone = 1000.0;
    const Signal in = Sine(16384, tone, kRate, 0.5);
    auto harmonics = [&](float mode) {
        EffectRunner runner(kEnhancer);
        runner.Set(VEnhancer::kFrequency, 1000.0f);
        runner.Set(VEnhancer::kMode, mode);
        const StereoSignal out = runner.Process(in, in);
        const Spectrum sp(out.left, 8192, 8192, kRate);
        return sp.AmplitudeAt(2 * tone) + sp.AmplitudeAt(4 * tone);
    };
    const double plain = harmonics(0.0f);
    EXPECT_LT(plain, 1e-6);
    double last = plain;
    for (const float mode : {1.0f, 1.5f, 2.0f, 3.0f})
    {
        SCOPED_TRACE(mode);
        const double h = harmonics(mode);
        EXPECT_GT(DecibelsOf(h / plain), 60.0);
        EXPECT_GT(h, last); // a deeper fold, fractional modes included
        last = h;
    }
}

TEST(Enhancer, OnlyAFrequencyChangeRedesignsAndHistoriesSurviveIt)
{
    EffectRunner runner(kEnhancer);
    auto& v = runner.VoiceOf<VEnhancer::Voice>();
    EXPECT_EQ(v.m_envelope.m_type, -1); // the first block designs all three
    const Signal noise = SeededNoise(1024, 4);
    runner.Process(noise, noise);
    const VFilterEQCommonSingle e = v.m_envelope, h1 = v.m_highPass1, h2 = v.m_highPass2;
    EXPECT_EQ(e.m_type, VFilterEQCommonSingle::kLowPass);
    EXPECT_EQ(h1.m_type, VFilterEQCommonSingle::kHighPass);

    runner.Set(VEnhancer::kMode, 2.0f);
    runner.Set(VEnhancer::kAmount, 1.0f);
    runner.Process(noise, noise);
    EXPECT_TRUE(SameCoefficients(v.m_envelope, e));
    EXPECT_TRUE(SameCoefficients(v.m_highPass1, h1));
    EXPECT_TRUE(SameCoefficients(v.m_highPass2, h2));

    // A new frequency, then silence: the high-passes ring on from their
    // histories instead of starting from zero.
    runner.Set(VEnhancer::kFrequency, 3000.0f);
    const Signal silence(512, 0.0f);
    const StereoSignal out = runner.Process(silence, silence);
    EXPECT_TRUE(SameCoefficients(v.m_envelope, e));
    EXPECT_FALSE(SameCoefficients(v.m_highPass1, h1));
    EXPECT_TRUE(SameCoefficients(v.m_highPass1, v.m_highPass2));
    EXPECT_NEAR(v.m_highPass1.m_frequency, 3000.0f / 44100.0f, 1e-9f);
    EXPECT_GT(Peak(out.left.data(), 16), 1e-3);

    // Reset clears the histories and keeps every design.
    const VFilterEQCommonSingle h1After = v.m_highPass1;
    runner.Reset();
    EXPECT_TRUE(SameCoefficients(v.m_highPass1, h1After));
    EXPECT_TRUE(SameCoefficients(v.m_envelope, e));
    EXPECT_TRUE(HistoryIsClear(v.m_envelope));
    EXPECT_TRUE(HistoryIsClear(v.m_highPass1));
    EXPECT_TRUE(HistoryIsClear(v.m_highPass2));
}

TEST(Enhancer, SilenceAfterALoudBurstLeavesNoSubnormalOutput)
{
    for (const float mode : {0.0f, 3.0f})
    {
        SCOPED_TRACE(mode);
        EffectRunner runner(kEnhancer);
        runner.Set(VEnhancer::kMode, mode);
        runner.Set(VEnhancer::kFrequency, 1000.0f);
        EXPECT_EQ(DenormalRun(runner), 0);
    }
}
