// The compander of the bucket-brigade line and its side-chain high-pass:
// steady-state gains against the gain computer written here, the gain ramp
// per block, silence, the output bound and the side chain's glide and
// response.

#include "Compander.h"
#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "SideChainFilter.h"
#include "SoftSaturator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr float kRate = 44100.0f;

// The gain computer in double: threshold -3 dB, a ratio that widens from 1
// at -15 dB to R at -3 dB, narrows to R/2 at +9 dB and is R above.
double ReferenceGainDb(double level, double ratio)
{
    if (level <= -15.0)
        return 0.0;
    double r = ratio;
    if (level < -3.0)
        r = (ratio / 2 - 1) * std::clamp((-3 - level) / 12, 0.0, 1.0) + 1;
    else if (level <= 9.0)
        r = (ratio / 2) * std::clamp((9 - level) / 12, 0.0, 1.0) + ratio / 2;
    return std::min((level + 3) / r - (level + 3), 0.0);
}

struct Fixture
{
    Compander compander;
    explicit Fixture(unsigned block = 512)
    {
        compander.SetBlockSize(block);
        compander.SetSampleRate(kRate, kRate, 1);
    }
    Signal Run(Signal x, float ratio, unsigned block)
    {
        for (size_t at = 0; at < x.size(); at += block)
        {
            const unsigned n = unsigned(std::min<size_t>(block, x.size() - at));
            ScopedRealtimeCheck check("Compander::Process");
            compander.Process(x.data() + at, x.data() + at, ratio, n);
        }
        return x;
    }
};

} // namespace

TEST(DelayCompander, GainComputerMatchesTheLawAtItsCorners)
{
    const struct { float level, ratio; double db; } cases[] = {
        {-120.0f, 2.0f, 0.0}, {-4.0f, 2.0f, 0.0},  {0.0f, 2.0f, -1.2857143},
        {3.0f, 2.0f, -2.0},   {12.0f, 2.0f, -7.5}, {6.0f, 4.0f, -5.4},
        {-10.0f, 8.0f, 0.0},  {20.0f, 8.0f, 23.0 / 8.0 - 23.0},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(ReferenceGainDb(c.level, c.ratio), c.db, 1e-5) << c.level << " dB at " << c.ratio;
        EXPECT_NEAR(DecibelsOf(Compander::TargetGain(c.level, c.ratio)), c.db, 1e-4) << c.level << " dB at " << c.ratio;
    }
}

TEST(DelayCompander, SteadyGainsFollowTheGainComputerForASetOfLevels)
{
    for (double amplitude : {0.05, 0.2, 0.5, 0.71, 0.9, 1.0})
    {
        Fixture f;
        const Signal x = Sine(44100, 1000.0, kRate, amplitude);
        const Signal y = f.Run(x, 2.0f, 512);
        const double level = 20.0 * std::log10(amplitude);
        // The side chain passes 1 kHz at unity; the detector follows the peak.
        EXPECT_NEAR(DecibelsOf(f.compander.m_currentGain), ReferenceGainDb(level, 2.0), 0.1) << amplitude;
        const double measured = Peak(y.data() + 22050, 22050);
        EXPECT_NEAR(measured, SoftSaturator::Saturate(float(amplitude * f.compander.m_currentGain)), 0.002)
            << amplitude;
    }
}

TEST(DelayCompander, RampArrivesInTwoHundredFiftySixSamplesAndHoldsInLongerBlocks)
{
    for (unsigned block : {128u, 256u, 512u})
    {
        Fixture f(block);
        // Settle the detector on a loud steady input, then read one ramp.
        const Signal loud = Sine(int(block) * 200, 1000.0, kRate, 1.0);
        f.Run(loud, 4.0f, block);
        f.compander.m_currentGain = 1.0f;
        Signal next(loud.begin(), loud.begin() + block);
        f.Run(next, 4.0f, block);
        const float target = Compander::TargetGain(0.0f, 4.0f);
        const float expected = block == 128u ? 1.0f + (target - 1.0f) * 0.5f : target;
        EXPECT_NEAR(f.compander.m_currentGain, expected, 0.01) << block;
        if (block == 512u)
        {
            EXPECT_GE(f.compander.m_currentGain, target - 0.01f); // never carried past
        }
    }
}

TEST(DelayCompander, SilenceStaysSilentAndLoudInputStaysWithinOne)
{
    Fixture f;
    const Signal quiet = f.Run(Signal(4096, 0.0f), 2.0f, 512);
    EXPECT_EQ(Peak(quiet.data(), 4096), 0.0);
    EXPECT_EQ(f.compander.m_currentGain, 1.0f);

    const Signal loud = f.Run(SeededNoise(44100, 5, 8.0f), 8.0f, 333);
    EXPECT_LE(Peak(loud.data(), int(loud.size())), 1.0 + 2e-7); // the curve's float rounding

    Compander unprepared; // no work buffer: passes at its gain, writes every sample
    Signal in = {0.5f, -3.0f}, out = {9.0f, 9.0f};
    unprepared.Process(in.data(), out.data(), 2.0f, 2);
    EXPECT_EQ(out[0], SoftSaturator::Saturate(0.5f));
    EXPECT_EQ(out[1], -1.0f);
}

TEST(DelayCompander, PeakLeavesOutTheBlocksLastSample)
{
    Fixture f(64);
    Signal x(64, 0.0f);
    x[63] = 1.0f; // only the last sample is loud
    f.Run(x, 2.0f, 64);
    EXPECT_EQ(f.compander.m_currentGain, 1.0f);
}

TEST(DelaySideChainFilter, GlidesToItsCutoffAndIsACookbookHighPass)
{
    SideChainFilter filter;
    filter.SetSampleRate(kRate, kRate, 1);
    filter.Initialize(75.0f);
    Signal x(512, 0.0f);
    {
        ScopedRealtimeCheck check("SideChainFilter::Process");
        filter.Process(x.data(), x.data(), 512);
    }
    EXPECT_NEAR(filter.m_currentCutoff, 75.0f, 1e-3); // 1/512 of the distance per sample, unquantised
    for (auto [f, db] : {std::pair{75.0, -3.01}, {1000.0, 0.0}, {20.0, -23.0}})
    {
        Signal s = Sine(88200, f, kRate, 0.5);
        filter.Process(s.data(), s.data(), unsigned(s.size()));
        EXPECT_NEAR(DecibelsOf(SettledSineAmplitude(s, f, kRate, 44100) / 0.5), db, db < -10 ? 0.3 : 0.05) << f;
    }
}
