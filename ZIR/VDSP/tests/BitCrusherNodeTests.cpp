// The "Bit Crusher" node: its port table and catalogue entry, the dry path,
// the shared hold phase and its rate, the quantiser's levels, the band split
// and the noise floor per bit, and silence after a burst.

#include "EffectTestSupport.h"
#include "SoftSaturator.h"
#include "VBitCrusherS.h"
#include "VDSPNodeCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kBitCrusher = 23;
constexpr float kRate = 44100.0f;

// The v of a frequency for the ports that show v as 2^(v+1) Hz.
float FrequencyV(double hz) { return float(std::log2(hz) - 1.0); }

// Counts the runs of equal consecutive samples longer than one, a measure of
// how long the hold keeps a value.
double MeanRun(const Signal& x, int from)
{
    int runs = 1;
    for (size_t i = size_t(from) + 1; i < x.size(); ++i)
        if (x[i] != x[i - 1])
            ++runs;
    return double(x.size() - size_t(from)) / runs;
}

// The crushed band alone: no clean rest.
void BandOnly(EffectRunner& runner) { runner.Set(VBitCrusherS::kClean, 0.0f); }

} // namespace

TEST(BitCrusherNode, PortTableDescriptorAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kBitCrusher);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VBitCrusherS::TheClass());
    EXPECT_EQ(entry->nodeCount, 1);
    EffectRunner runner(kBitCrusher);
    const float f20 = FrequencyV(20.0), f18k = FrequencyV(18000.0);
    const float drive50 = float(std::pow(10.0, 50.0 / 60.0));
    ExpectPortTable(runner.Node(), "VBitCrusherS", "Vendrasil/FX/A-BitCrusherS",
                    {{"Drive", 1, 0, drive50, "VConvertAmp"},
                     {"Freq", f18k, f20, f18k, "VConvertFrequencyLog"},
                     {"Bits", 16, 16, 1, "VConvertFloat"},
                     {"LPFreq", f18k, f20, f18k, "VConvertFrequencyLog"},
                     {"HPFreq", f20, f20, f18k, "VConvertFrequencyLog"},
                     {"Dirty", 1, 0, 1, "VConvertAmp"},
                     {"Clean", 1, 0, 1, "VConvertAmp"},
                     {"Tone", f18k, f20, f18k, "VConvertFrequencyLog"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    EXPECT_EQ(runner.Node().GetVoiceCount(), 1);
}

TEST(BitCrusherNode, WetMixZeroReturnsTheInputBitForBit)
{
    EffectRunner runner(kBitCrusher);
    runner.Set(VBitCrusherS::kWetMix, 0.0f);
    runner.Set(VBitCrusherS::kBits, 2.0f);
    runner.Set(VBitCrusherS::kDrive, 3.0f);
    // The first block ramps the mix from 1; after it the input comes back as is.
    const StereoSignal in{SeededNoise(4096, 1, 1.5f), Sine(4096, 300.0, kRate, 0.5)};
    const StereoSignal out = runner.Process(in.left, in.right);
    EXPECT_TRUE(BitExact(out.left.data() + 512, in.left.data() + 512, 4096 - 512));
    EXPECT_TRUE(BitExact(out.right.data() + 512, in.right.data() + 512, 4096 - 512));
}

TEST(BitCrusherNode, HoldRateIsSharedByBothChannelsAndFollowsFreq)
{
    // Freq and the mean number of samples each value is held at 44.1 kHz.
    const struct { double hz, run; } cases[] = {{20.0, 44100.0 / 40.0}, {1000.0, 44100.0 / 2000.0},
                                                {18000.0, 44100.0 / 36000.0}};
    for (const auto& c : cases)
    {
        EffectRunner runner(kBitCrusher);
        BandOnly(runner);
        runner.Set(VBitCrusherS::kFreq, FrequencyV(c.hz));
        runner.SetBlockLength(1); // read the held values after every sample
        auto& voice = runner.VoiceOf<VBitCrusherS::Voice>();
        const Signal x = SeededNoise(c.hz < 100.0 ? 60000 : 12000, 6, 0.5f);
        Signal held;
        const float step = 1.0f / 65536.0f;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The right channel gets the inverted input: one shared phase
            // keeps the held pair opposite (up to a rounding tie).
            runner.Process(Signal{x[i]}, Signal{-x[i]});
            held.push_back(voice.m_heldL);
            ASSERT_LE(std::fabs(voice.m_heldL + voice.m_heldR), step) << c.hz << " at " << i;
        }
        EXPECT_NEAR(MeanRun(held, 1), c.run, c.run * 0.05) << c.hz;
    }
}

TEST(BitCrusherNode, QuantiserRoundsTheSaturatedBandToTwoToTheBitsLevels)
{
    for (int bits : {1, 3, 8})
    {
        EffectRunner runner(kBitCrusher);
        BandOnly(runner);
        runner.Set(VBitCrusherS::kBits, float(bits));
        runner.Set(VBitCrusherS::kDrive, 2.0f); // x8: reaches the saturation
        runner.Set(VBitCrusherS::kFreq, FrequencyV(18000.0));
        runner.SetBlockLength(1);
        auto& voice = runner.VoiceOf<VBitCrusherS::Voice>();
        const Signal x = SeededNoise(20000, 8, 0.9f);
        std::set<float> values;
        for (size_t i = 0; i < x.size(); ++i)
        {
            runner.Process(Signal{x[i]}, Signal{x[i]});
            values.insert(voice.m_heldL);
        }
        const float levels = std::exp2(float(bits));
        for (float v : values)
        {
            EXPECT_EQ(v * levels, std::round(v * levels)) << bits;
            EXPECT_LE(std::fabs(v), 1.0f) << bits;
        }
        if (bits == 1)
        {
            EXPECT_EQ(values, (std::set<float>{-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}));
        }
    }
}

TEST(BitCrusherNode, DirtyOffLeavesTheRestAndCleanOffLeavesTheBand)
{
    // A low tone under the band's lower corner and a tone inside it.
    const Signal low = Sine(88200, 60.0, kRate, 0.3), mid = Sine(88200, 2000.0, kRate, 0.3);
    Signal both(low.size());
    for (size_t i = 0; i < both.size(); ++i)
        both[i] = low[i] + mid[i];
    {
        EffectRunner runner(kBitCrusher);
        runner.Set(VBitCrusherS::kDirty, 0.0f);
        runner.Set(VBitCrusherS::kHPFreq, FrequencyV(500.0));
        runner.Set(VBitCrusherS::kLPFreq, FrequencyV(18000.0));
        const Signal out = runner.ProcessMono(both);
        const Spectrum s(out, 44100, 32768, kRate);
        EXPECT_GT(s.AmplitudeAt(60.0), 0.25);
        EXPECT_LT(s.AmplitudeAt(2000.0), 0.3 * 0.5); // a one-pole corner: mostly removed
    }
    {
        EffectRunner runner(kBitCrusher);
        runner.Set(VBitCrusherS::kClean, 0.0f);
        runner.Set(VBitCrusherS::kHPFreq, FrequencyV(500.0));
        const Signal out = runner.ProcessMono(both);
        const Spectrum s(out, 44100, 32768, kRate);
        EXPECT_LT(s.AmplitudeAt(60.0), 0.3 * 0.15);
        EXPECT_GT(s.AmplitudeAt(2000.0), 0.2);
    }
}

TEST(BitCrusherNode, NoiseFloorFallsAboutSixDecibelsPerBit)
{
    double previous = 0.0;
    for (int bits = 4; bits <= 12; ++bits)
    {
        // At 32 kHz the top hold rate takes every sample, so only the
        // quantiser adds noise.
        constexpr float rate = 32000.0f;
        EffectRunner runner(kBitCrusher, rate);
        BandOnly(runner);
        runner.Set(VBitCrusherS::kBits, float(bits));
        // A full-band sine, small enough for the curve to stay nearly linear.
        const double f = 997.0;
        const Signal out = runner.ProcessMono(Sine(88200, f, rate, 0.25));
        const Spectrum s(out, 44100, 32768, rate);
        const double noise = s.TotalPower() - s.PowerNearHarmonics(f, 4);
        const double db = 10.0 * std::log10(noise);
        if (bits > 4)
        {
            EXPECT_NEAR(db - previous, -6.02, 3.0) << bits;
        }
        previous = db;
    }
}

TEST(BitCrusherNode, NoSubnormalsAfterABurstAndSilence)
{
    EffectRunner runner(kBitCrusher);
    runner.Set(VBitCrusherS::kBits, 6.0f);
    EXPECT_EQ(DenormalRun(runner), 0);
    const auto& v = runner.VoiceOf<VBitCrusherS::Voice>();
    EXPECT_EQ(CountSubnormals({v.m_bandLowL, v.m_bandLowR, v.m_bandHighL, v.m_bandHighR, v.m_dcL, v.m_dcR,
                               v.m_toneL, v.m_toneR, v.m_heldL, v.m_heldR}),
              0);
}
