// The six-voicing analogue chorus: ports and catalogue, the bypass and the
// mix, the panning of the taps, the delay laws of the voicings, the jump on a
// mode change and the noise that rides on the per-voice level.

#include "EffectTestSupport.h"
#include "VChorusOstra.h"
#include "VDSPNodeCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kOstra = 26;
constexpr float kRate = 44100.0f;

void SetOstra(EffectRunner& r, float mode, float speed = 1.0f, float spread = 0.0f, float wet = 1.0f)
{
    r.Set(VChorusOstra::kMode, mode);
    r.Set(VChorusOstra::kSpeed, speed);
    r.Set(VChorusOstra::kSpread, spread);
    r.Set(VChorusOstra::kWetMix, wet);
}

void SetLevel(EffectRunner& r, float level) { r.Info().voiceValues[VChorusOstra::kVoiceLevelArray][0] = level; }

} // namespace

TEST(OstraChorusNode, PortTableDescriptorAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kOstra);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VChorusOstra::TheClass());
    EXPECT_EQ(entry->nodeCount, 1);
    EffectRunner r(kOstra);
    ExpectPortTable(r.Node(), "VChorusOstra", "Vendrasil/FXAnalog/A-ChorusOstra",
                    {{"Power", 1, 0, 1, "VConvertSwitch"},
                     {"Mode", 0, 0, 5, "VChorusOstra::ConvertChorusMode"},
                     {"Speed", 1, 0, 1, "VConvertPercentage"},
                     {"Spread", 0, 0, 1, "VConvertPercentage"},
                     {"Bright", 1, 0, 1, "VConvertSwitch"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    // The tables are the voicings' shapes: table 3 is the plain triangle.
    const auto& node = static_cast<const VChorusOstra&>(r.Node());
    EXPECT_NEAR(node.m_tables[3].Lookup(0.25f), 0.5f, 1e-6f);
    EXPECT_NEAR(node.m_tables[2].Lookup(0.75f), -1.0f, 1e-5f);
}

TEST(OstraChorusNode, PowerOffAndWetMixZeroPassTheInputExactly)
{
    const Signal l = SeededNoise(3000, 1), rr = SeededNoise(3000, 2);
    for (int mode = 0; mode < VChorusOstra::kModes; ++mode)
    {
        EffectRunner off(kOstra);
        SetOstra(off, static_cast<float>(mode), 1.0f, 0.7f, 0.8f);
        SetLevel(off, 1.0f);
        off.Set(VChorusOstra::kPower, 0.0f);
        const StereoSignal a = off.Process(l, rr);
        EXPECT_EQ(a.left, l) << mode;
        EXPECT_EQ(a.right, rr) << mode;

        EffectRunner dry(kOstra);
        SetOstra(dry, static_cast<float>(mode), 1.0f, 0.7f, 0.0f);
        const StereoSignal b = dry.Process(l, rr);
        EXPECT_EQ(b.left, l) << mode;
        EXPECT_EQ(b.right, rr) << mode;
        // The line still ran while dry.
        const auto& v = dry.VoiceOf<VChorusOstra::Voice>();
        EXPECT_GT(*std::max_element(v.m_line.Data(), v.m_line.Data() + v.m_line.Size()), 0.0f) << mode;
    }
}

TEST(OstraChorusNode, PowerOffClearsTheLineOnceAndPowerOnStartsFromSilence)
{
    EffectRunner r(kOstra);
    SetOstra(r, 1.0f);
    r.Process(SeededNoise(2048, 3), SeededNoise(2048, 4));
    r.Set(VChorusOstra::kPower, 0.0f);
    r.Process(Signal(512, 0.0f), Signal(512, 0.0f));
    const auto& v = r.VoiceOf<VChorusOstra::Voice>();
    EXPECT_TRUE(std::all_of(v.m_line.Data(), v.m_line.Data() + v.m_line.Size(), [](float x) { return x == 0.0f; }));
    // Off again while already off: the passing blocks leave the line alone.
    r.Set(VChorusOstra::kPower, 1.0f);
    r.Process(SeededNoise(512, 5), SeededNoise(512, 6));
    r.Set(VChorusOstra::kPower, 0.0f);
    r.Process(Signal(512, 0.0f), Signal(512, 0.0f));
    EXPECT_TRUE(std::all_of(v.m_line.Data(), v.m_line.Data() + v.m_line.Size(), [](float x) { return x == 0.0f; }));
    EXPECT_FALSE(v.m_powered);
}

TEST(OstraChorusNode, SpreadPansTheTaps)
{
    const Signal x = SeededNoise(4000, 5);
    // Spread 0: every tap half to each side.
    for (int mode = 0; mode < VChorusOstra::kModes; ++mode)
    {
        EffectRunner r(kOstra);
        SetOstra(r, static_cast<float>(mode));
        const StereoSignal out = r.Process(x, x);
        EXPECT_EQ(out.left, out.right) << mode;
    }
    // Spread 1 in mode 3: a state on the first tap alone reaches only the
    // right output, one on the second only the left.
    for (int tap = 0; tap < 2; ++tap)
    {
        EffectRunner r(kOstra);
        SetOstra(r, 3.0f, 1.0f, 1.0f);
        auto& v = r.VoiceOf<VChorusOstra::Voice>();
        r.Process(Signal(1, 0.0f), Signal(1, 0.0f));
        // Put a state on one tap only and watch where it lands.
        v.m_low[tap] = 1.0f;
        const StereoSignal o = r.Process(Signal(1, 0.0f), Signal(1, 0.0f));
        const float toLeft = o.left[0], toRight = o.right[0];
        if (tap == 0)
        {
            EXPECT_NEAR(toLeft, 0.0f, 1e-6f);
            EXPECT_GT(std::fabs(toRight), 0.5f);
        }
        else
        {
            EXPECT_NEAR(toRight, 0.0f, 1e-6f);
            EXPECT_GT(std::fabs(toLeft), 0.5f);
        }
    }
}

TEST(OstraChorusNode, DelayLawsOfTheVoicings)
{
    // Mode 0: the first tap sweeps about 1.49 to 2.40 ms.
    {
        EffectRunner r(kOstra);
        SetOstra(r, 0.0f);
        const auto& v = r.VoiceOf<VChorusOstra::Voice>();
        float lo = 1e9f, hi = -1e9f;
        for (int b = 0; b < 200; ++b)
        {
            r.Process(Signal(512, 0.0f), Signal(512, 0.0f));
            lo = std::min(lo, v.m_delay[0]);
            hi = std::max(hi, v.m_delay[0]);
        }
        EXPECT_NEAR(lo / kRate * 1000.0f, 1.49f, 0.03f);
        EXPECT_NEAR(hi / kRate * 1000.0f, 2.40f, 0.03f);
    }
    // Mode 2 at Speed 0: the first tap holds at about 3.92 ms.
    {
        EffectRunner r(kOstra);
        SetOstra(r, 2.0f, 0.0f);
        r.Process(Signal(2048, 0.0f), Signal(2048, 0.0f));
        const float b = 0.050896354f * -0.5f + 0.0045833117f * -0.5f + 0.075858004f;
        const float expected = 0.00281f + 10.001f * b * b * b;
        EXPECT_NEAR(r.VoiceOf<VChorusOstra::Voice>().m_delay[0] / kRate, expected, 1e-6f);
        EXPECT_NEAR(expected * 1000.0f, 3.92f, 0.01f);
    }
}

TEST(OstraChorusNode, AModeChangeJumpsEachTapToItsNewTarget)
{
    EffectRunner r(kOstra);
    SetOstra(r, 0.0f, 0.0f);
    r.Process(Signal(512, 0.0f), Signal(512, 0.0f));
    const auto& v = r.VoiceOf<VChorusOstra::Voice>();
    const float before = v.m_delay[0];
    r.Set(VChorusOstra::kMode, 4.0f);
    r.Process(Signal(1, 0.0f), Signal(1, 0.0f));
    // Mode 4 at phase 0: 0.281 ms plus 10 x (0.0004 x 0.5 + 0.00015 x 0.5) s.
    const float expected = (0.000281f + 10.0f * (0.0004f * 0.5f + 0.00015f * 0.5f)) * kRate;
    EXPECT_NEAR(v.m_delay[0], expected, 0.01f);
    EXPECT_GT(std::fabs(before - expected), 10.0f);
}

TEST(OstraChorusNode, NoiseRidesOnTheVoiceLevel)
{
    const Signal x = Sine(8192, 440.0, kRate, 0.5);
    // Level 0: no drift and no hiss, so two voices with their own seeds agree.
    StereoSignal first;
    for (int run = 0; run < 2; ++run)
    {
        EffectRunner r(kOstra);
        SetOstra(r, 2.0f);
        SetLevel(r, 0.0f);
        const StereoSignal out = r.Process(x, x);
        if (run == 0) first = out;
        else EXPECT_EQ(out.left, first.left);
    }
    // Level 1: hiss out of silence, within the clamp.
    EffectRunner r(kOstra);
    SetOstra(r, 0.0f);
    SetLevel(r, 1.0f);
    const StereoSignal out = r.Process(Signal(8192, 0.0f), Signal(8192, 0.0f));
    const double rms = Rms(out.left.data() + 4096, 4096);
    EXPECT_GT(rms, 1e-5);
    EXPECT_LT(Peak(out.left.data(), 8192), 2.0);
}

TEST(OstraChorusNode, SilenceAfterABurstLeavesNoSubnormalOutputOrState)
{
    for (int mode : {1, 3, 5})
    {
        EffectRunner r(kOstra);
        SetOstra(r, static_cast<float>(mode), 1.0f, 0.5f);
        EXPECT_EQ(DenormalRun(r), 0) << mode;
        const auto& v = r.VoiceOf<VChorusOstra::Voice>();
        for (int t = 0; t < VChorusOstra::kMaxTaps; ++t)
            EXPECT_EQ(CountSubnormals({v.m_dc[t], v.m_lp[t], v.m_lp2[t], v.m_band[t], v.m_low[t]}), 0) << mode;
    }
}
