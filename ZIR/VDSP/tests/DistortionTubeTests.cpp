// The tube stage: its plate table against a Newton solve in double, the
// settling pass, the idle output, the inverted and asymmetric drive, the end
// entries of the table, and a Reset that restores what the literal
// one-second pass reaches without running it.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "TubeSaturator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr float kRate = 44100.0f;

std::unique_ptr<TubeSaturator> Settled(float rate = kRate)
{
    auto tube = std::make_unique<TubeSaturator>();
    tube->SetSampleRate(rate, rate, 1);
    return tube;
}

// Blocks of 512, the drive reaching each block's target.
Signal Drive(TubeSaturator& tube, const Signal& in, float drive)
{
    Signal out(in.size());
    ScopedRealtimeCheck check("TubeSaturator::Process");
    for (size_t at = 0; at < in.size(); at += 512)
    {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(512, in.size() - at));
        tube.Initialize(drive);
        tube.Process(in.data() + at, out.data() + at, n, 1.0f / static_cast<float>(n));
    }
    return out;
}

// The settling pass as a plain block: one second of zeros in one call.
void LiteralSettle(TubeSaturator& tube)
{
    Signal zeros(static_cast<size_t>(static_cast<int>(tube.m_sampleRate)), 0.0f);
    tube.Process(zeros.data(), zeros.data(), static_cast<unsigned>(zeros.size()), 1.0f / static_cast<float>(zeros.size()));
}

// The effective grid voltage for grid g: the grid current from Newton's
// method with its stop rule and floor, the series drop, the clamp.
double EffectiveGrid(double g)
{
    const double a = 0.16051364, r = 499999.84, is = 1e-4;
    double current = 1e-12;
    for (int step = 0; step < 12; ++step)
    {
        const double f = a * std::log(current) + r * current - a * std::log(is) - g;
        const double next = std::max(current - f / (a / current + r), 1e-11);
        const bool done = 1e-4 * next > std::fabs(next - current);
        current = next;
        if (done) break;
    }
    return std::clamp(g - r * current, -4.0, 1.0);
}

double PlateVolts(double o)
{
    return 0.321 * std::pow(o, 4) + 2.7351 * std::pow(o, 3) - 1.5452 * o * o - 61.7825 * o + 121.3769;
}

} // namespace

TEST(DistortionTube, PlateTableIsTheTriodeCurveOfTheLimitedGrid)
{
    const auto tube = Settled();
    double worst = 0.0;
    for (int j = TubeSaturator::kTableLow; j <= TubeSaturator::kTableHigh; ++j)
    {
        const double g = static_cast<float>(j) / 100.0f;
        worst = std::max(worst, std::fabs(tube->PlateEntry(j) - PlateVolts(EffectiveGrid(g))));
    }
    EXPECT_LT(worst, 1e-3);
    // Below the grid-current knee the grid follows down to cut-off; above it
    // rises only logarithmically.
    EXPECT_NEAR(EffectiveGrid(0.0), -0.69, 0.02);
    EXPECT_NEAR(EffectiveGrid(9.98), -0.25, 0.05);
    EXPECT_NEAR(tube->PlateEntry(-1000), PlateVolts(-4.0), 1e-3); // cut off: about 250.9 V
    EXPECT_NEAR(PlateVolts(-4.0), 250.9, 0.05);
}

TEST(DistortionTube, SettlesOverOneSecondOfTheRate)
{
    for (const auto& c : {std::pair{44100.0f, 44100}, {44100.5f, 44100}, {96000.0f, 96000}})
    {
        const auto tube = Settled(c.first);
        EXPECT_EQ(tube->SettleLength(), c.second) << c.first;
    }
    // The bias settles near -5: the grid idles near +5 V, the plate near 143 V.
    const auto tube = Settled();
    EXPECT_NEAR(tube->m_bias, -5.0, 0.1);
    EXPECT_NEAR(tube->m_plateState, 143.0, 2.0);
    const Signal out = Drive(*tube, Constant(44100, 0.0f), 0.0f);
    EXPECT_LT(Peak(out.data(), 44100), 1e-3);
}

TEST(DistortionTube, DrivenSineComesOutInvertedWithUnequalPeaks)
{
    {
        // Small signals: an inverting gain of about 1.5 after the input gain
        // (1.3132 at drive 0.5).
        const auto tube = Settled();
        Drive(*tube, Constant(4096, 0.0f), 0.5f);
        const Signal in = Sine(44100, 1000.0, kRate, 0.01);
        const Signal out = Drive(*tube, in, 0.5f);
        EXPECT_NEAR(SettledSineAmplitude(out, 1000.0, kRate, 22050), 0.019, 0.0035);
        double correlation = 0.0;
        for (int i = 22050; i < 44100; ++i) correlation += double(in[size_t(i)]) * out[size_t(i)];
        EXPECT_LT(correlation, 0.0);
    }
    {
        const auto tube = Settled();
        Drive(*tube, Constant(4096, 0.0f), 0.5f);
        const Signal out = Drive(*tube, Sine(44100, 1000.0, kRate, 1.0), 0.5f);
        float high = 0.0f, low = 0.0f;
        for (int i = 22050; i < 44100; ++i)
        {
            high = std::max(high, out[size_t(i)]);
            low = std::min(low, out[size_t(i)]);
        }
        EXPECT_NEAR(high, 2.2, 0.3);
        EXPECT_NEAR(low, -2.0, 0.3);
        EXPECT_GT(std::fabs(high + low), 0.05); // the peaks differ
    }
}

TEST(DistortionTube, GridIndicesBeyondTheTableReadItsEnds)
{
    const auto tube = Settled();
    const float low = tube->PlateEntry(-999), high = tube->PlateEntry(998);
    for (float q : {-999.5f, -1000.0f, -1e6f, -INFINITY, NAN}) EXPECT_EQ(tube->PlateAt(q), low) << q;
    for (float q : {998.0f, 998.7f, 1e9f, INFINITY}) EXPECT_EQ(tube->PlateAt(q), high) << q;
    // Inside, the slope of the entry below the index applies.
    const float e0 = tube->PlateEntry(10), e1 = tube->PlateEntry(11);
    EXPECT_FLOAT_EQ(tube->PlateAt(10.25f), e0 + (e1 - e0) * 0.25f);
    EXPECT_FLOAT_EQ(tube->PlateAt(-998.75f), tube->PlateEntry(-999) + (tube->PlateEntry(-998) - low) * 0.25f);
    // Extreme inputs keep the output finite.
    const Signal out = Drive(*tube, Concatenate(Constant(512, 1e9f), Constant(512, -1e9f)), 1.0f);
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
}

TEST(DistortionTube, ResetRestoresWhatTheOneSecondPassReaches)
{
    // The slow bias recursion stalls, in single precision, wherever its step
    // falls below half an ulp: within about 1e-3 V at 44.1 kHz and 1e-2 V at
    // 384 kHz, depending on the side it comes from. So two literal passes
    // after different histories differ by that much, and a reset one must be
    // no further from a literal one than that.
    for (const auto& c : {std::pair{44100.0f, 0.5f}, {44100.0f, 2.0f}, {384000.0f, 0.5f}, {384000.0f, 2.0f}})
    {
        const float rate = c.first;
        const auto reset = Settled(rate), literal = Settled(rate), fresh = Settled(rate);
        const Signal history = SeededNoise(int(rate / 4), 3, c.second);
        Drive(*reset, history, 0.9f);
        Drive(*literal, history, 0.9f);
        for (TubeSaturator* t : {reset.get(), literal.get(), fresh.get()}) t->Initialize(0.3f);
        LiteralSettle(*literal);
        LiteralSettle(*fresh);
        {
            ScopedRealtimeCheck check("TubeSaturator::Reset");
            reset->Reset();
        }
        EXPECT_FLOAT_EQ(reset->m_currentDrive, 0.3f);
        const Signal in = Sine(8192, 440.0, rate, 0.8);
        const Signal a = Drive(*reset, in, 0.6f), b = Drive(*literal, in, 0.6f), f = Drive(*fresh, in, 0.6f);
        double resetToLiteral = 0.0, spread = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            resetToLiteral = std::max(resetToLiteral, double(std::fabs(a[i] - b[i])));
            spread = std::max(spread, double(std::fabs(f[i] - b[i])));
        }
        EXPECT_LT(resetToLiteral, spread + 1e-3) << rate << " " << c.second;
        if (rate == 44100.0f && c.second < 1.0f)
        {
            EXPECT_LT(resetToLiteral, 1e-3);
        }
    }
}
