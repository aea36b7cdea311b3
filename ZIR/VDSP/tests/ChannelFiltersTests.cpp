// The channel filters node: the bypass at every mix, the low-pass's -3 dB
// point and slope, the high-pass against its one-pole and state-variable
// cascade worked out here, the limit of the state-variable stage, designs
// that keep the states, the curves and silence after noise.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VFiltersSSLChanS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kFilters = 28;
using Chan = VFiltersSSLChanS;

float LogFrequency(double hertz) { return static_cast<float>(std::log2(hertz) - 1.0); }

// |H| of the one-pole high-pass (1 - z^-1) / (1 - (1 - k) z^-1) followed by
// the state-variable high-pass a^2 / (a^2 + F z^-1 a + F^2 z^-1), a = 1 - z^-1,
// with k and F from the cut-off as fractions of the rate.
double CascadeMagnitude(double fc, double f, double fs)
{
    const double c = fc / fs;
    const double k = 1.0 - std::exp(-2.0 * M_PI * c);
    const double F = 2.0 * std::sin(M_PI * std::min(c, 0.125));
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs), a = 1.0 - z1;
    return std::abs(a / (1.0 - (1.0 - k) * z1) * (a * a / (a * a + F * z1 * a + F * F * z1)));
}

double MeasuredGain(EffectRunner& runner, double f, double rate)
{
    const int n = static_cast<int>(rate * 2);
    const Signal in = Sine(n, f, rate, 0.5);
    runner.Reset();
    const StereoSignal out = runner.Process(in, in);
    return SettledSineAmplitude(out.left, f, rate, n / 2) / 0.5;
}

} // namespace

TEST(ChannelFilters, BothOutPassTheInput)
{
    const Signal left = SeededNoise(3000, 1), right = SeededNoise(3000, 2);
    for (const float wet : {1.0f, 0.0f, 0.3f, 0.7f})
    {
        SCOPED_TRACE(wet);
        EffectRunner runner(kFilters);
        runner.Set(Chan::kHPFreq, LogFrequency(500));
        runner.Set(Chan::kLPFreq, LogFrequency(1000));
        runner.Set(Chan::kWetMix, wet);
        const StereoSignal out = runner.Process(left, right);
        if (wet == 1.0f || wet == 0.0f)
        {
            EXPECT_TRUE(BitExact(out.left, left));
            EXPECT_TRUE(BitExact(out.right, right));
        }
        for (int i = 0; i < 3000; ++i)
        {
            ASSERT_NEAR(out.left[i], left[i], 4 * std::numeric_limits<float>::epsilon() * std::fabs(left[i])) << i;
            ASSERT_NEAR(out.right[i], right[i], 4 * std::numeric_limits<float>::epsilon() * std::fabs(right[i])) << i;
        }
    }
}

TEST(ChannelFilters, LowPassIsDownThreeDecibelsAtItsFrequencyAndFallsTwelvePerOctave)
{
    for (const double fc : {500.0, 1000.0})
    {
        SCOPED_TRACE(fc);
        EffectRunner runner(kFilters);
        runner.Set(Chan::kLPIn, 1.0f);
        runner.Set(Chan::kLPFreq, LogFrequency(fc));
        EXPECT_NEAR(DecibelsOf(MeasuredGain(runner, fc, 44100)), -3.0103, 0.02);
        EXPECT_NEAR(DecibelsOf(MeasuredGain(runner, fc / 8, 44100)), 0.0, 0.01);
        const double slope = DecibelsOf(MeasuredGain(runner, 4 * fc, 44100) / MeasuredGain(runner, 2 * fc, 44100));
        EXPECT_NEAR(slope, -12.0, 0.5);
    }
}

TEST(ChannelFilters, HighPassFollowsItsCascadeAndFallsEighteenPerOctave)
{
    // The second case puts 1 kHz above an eighth of a 4 kHz rate: only the
    // state-variable stage is held there.
    const struct
    {
        double rate, fc;
    } cases[] = {{44100, 800}, {44100, 200}, {4000, 1000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.fc << " Hz at " << c.rate);
        EffectRunner runner(kFilters, static_cast<float>(c.rate));
        runner.Set(Chan::kHPIn, 1.0f);
        runner.Set(Chan::kHPFreq, LogFrequency(c.fc));
        double gains[4] = {};
        for (int octave = 0; octave <= 3; ++octave)
        {
            const double f = c.fc / std::exp2(octave);
            gains[octave] = MeasuredGain(runner, f, c.rate);
            EXPECT_NEAR(DecibelsOf(gains[octave] / CascadeMagnitude(c.fc, f, c.rate)), 0.0, 0.05) << octave;
        }
        if (c.rate > 10000) { EXPECT_NEAR(DecibelsOf(gains[3] / gains[2]), -18.0, 1.0); }
        const auto& v = runner.VoiceOf<Chan::Voice>();
        const double cut = c.fc / c.rate;
        EXPECT_NEAR(v.m_k1, 1.0 - std::exp(-2.0 * M_PI * cut), 1e-6); // the one-pole still follows
        EXPECT_NEAR(v.m_fs2, 2.0 * std::sin(M_PI * std::min(cut, 0.125)), 1e-6);
    }
}

TEST(ChannelFilters, FrequencyChangesKeepTheStates)
{
    EffectRunner runner(kFilters);
    runner.Set(Chan::kHPIn, 1.0f);
    runner.Set(Chan::kLPIn, 1.0f);
    runner.Set(Chan::kHPFreq, LogFrequency(300));
    runner.Set(Chan::kLPFreq, LogFrequency(3000));
    const Signal noise = SeededNoise(2048, 3);
    runner.Process(noise, noise);
    auto& v = runner.VoiceOf<Chan::Voice>();
    const Chan::Voice::HighPassState hp = v.m_hp[0];
    const double lowPassY1 = v.m_lowPass.m_y1[0];
    const double b0 = v.m_lowPass.m_b0;

    // Nothing moved: no design, the offset alone comes off the states.
    runner.SetBlockLength(0);
    {
        ScopedRealtimeCheck check("empty block");
        v.ProcessBuffer(&runner.Info());
    }
    EXPECT_NEAR(v.m_hp[0].s, hp.s, 2e-8f);
    EXPECT_NE(v.m_hp[0].s, hp.s);
    EXPECT_EQ(v.m_lowPass.m_b0, b0);
    EXPECT_EQ(v.m_lowPass.m_y1[0], lowPassY1);

    // Both frequencies moved: new designs, the same states.
    runner.Set(Chan::kHPFreq, LogFrequency(600));
    runner.Set(Chan::kLPFreq, LogFrequency(6000));
    const Chan::Voice::HighPassState before = v.m_hp[0];
    v.ProcessBuffer(&runner.Info());
    EXPECT_NE(v.m_lowPass.m_b0, b0);
    EXPECT_NEAR(v.m_hp[0].lp, before.lp, 2e-8f);
    EXPECT_NEAR(v.m_hp[0].bp, before.bp, 2e-8f);
    EXPECT_EQ(v.m_lowPass.m_y1[0], lowPassY1);
    EXPECT_GT(std::fabs(before.bp) + std::fabs(before.lp), 1e-4);

    // Reset clears the states and designs afresh.
    runner.SetBlockLength(512);
    runner.Reset();
    EXPECT_TRUE(v.m_force);
    EXPECT_EQ(v.m_hp[1].bp, 0.0f);
    EXPECT_EQ(v.m_lowPass.m_mode, -1);
    EXPECT_EQ(v.m_k1, 0.0f);
}

TEST(ChannelFilters, CurvesAreFlatWhenOutAndHeldToTwentyDecibels)
{
    EffectRunner runner(kFilters);
    auto& node = static_cast<Chan&>(runner.Node());
    constexpr int N = 300;
    std::vector<float> curve(N);
    for (const int part : {0, 1})
    {
        ASSERT_TRUE(node.GetDisplayVisualisationPart(part, curve));
        for (const float v : curve) ASSERT_EQ(v, 0.5f);
    }
    EXPECT_FALSE(node.GetDisplayVisualisationPart(2, curve));

    runner.Set(Chan::kHPIn, 1.0f);
    runner.Set(Chan::kHPFreq, LogFrequency(1000));
    runner.Set(Chan::kLPIn, 1.0f);
    runner.Set(Chan::kLPFreq, LogFrequency(2000));
    std::vector<float> low(N), high(N);
    ASSERT_TRUE(node.GetDisplayVisualisationPart(0, low));
    ASSERT_TRUE(node.GetDisplayVisualisationPart(1, high));
    for (int i = 0; i < N; ++i)
    {
        ASSERT_GE(low[i], 0.0f);
        ASSERT_LE(low[i], 1.0f);
        ASSERT_GE(high[i], 0.0f);
        ASSERT_LE(high[i], 1.0f);
    }
    EXPECT_EQ(high[0], 0.0f);     // 20 Hz, far below -20 dB
    EXPECT_EQ(low[N - 1], 0.0f);  // near 20 kHz
    EXPECT_NEAR(low[0], 0.5f, 1e-4f);
    // x = 2/3 is 2 kHz: the low-pass's corner, and one octave above the
    // high-pass, whose Butterworth stand-in is down 10 log10(1 + 1/16) there.
    EXPECT_NEAR(node.ConvertToUnitsFromVal01Y(low[2 * N / 3]), -3.0103, 0.01);
    EXPECT_NEAR(node.ConvertToUnitsFromVal01Y(high[2 * N / 3]), -10 * std::log10(1 + 1.0 / 16), 0.03);
    const int at1k = static_cast<int>(std::lround(node.ConvertToVal01FromUnitsX(1000) * N));
    EXPECT_NEAR(node.ConvertToUnitsFromVal01Y(high[at1k]), -3.0, 0.1);
    // The audio path never runs the display section.
    EXPECT_EQ(runner.VoiceOf<Chan::Voice>().m_displayHighPass.m_x1[0], 0.0);

    EXPECT_EQ(node.ConvertToVal01FromUnitsX(10), 0.0);
    EXPECT_EQ(node.ConvertToVal01FromUnitsX(40000), 1.0);
    EXPECT_NEAR(node.ConvertToUnitsFromVal01X(1.0), 20000.0, 1e-9);
    EXPECT_EQ(node.ConvertToVal01FromUnitsY(35), 1.0);
    EXPECT_EQ(node.ConvertToVal01FromUnitsY(-35), 0.0);
}

TEST(ChannelFilters, SilenceAfterALoudBurstLeavesNoSubnormalOutputOrState)
{
    for (const bool lowPass : {false, true})
    {
        SCOPED_TRACE(lowPass);
        EffectRunner runner(kFilters);
        runner.Set(Chan::kHPIn, 1.0f);
        runner.Set(Chan::kLPIn, lowPass ? 1.0f : 0.0f);
        runner.Set(Chan::kHPFreq, LogFrequency(100));
        runner.Set(Chan::kLPFreq, LogFrequency(500));
        EXPECT_EQ(DenormalRun(runner), 0);
        const auto& v = runner.VoiceOf<Chan::Voice>();
        for (const auto& h : v.m_hp) EXPECT_EQ(CountSubnormals({h.s, h.lp, h.bp}), 0);
    }
}
