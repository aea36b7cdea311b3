// The Gain and Stereo Width nodes: port tables, the gain law, one-block
// ramps, the fade-in after a reset and the width law, through the catalogue
// and the node adaptor.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VAmpS.h"
#include "VDSPNodeCatalogue.h"
#include "VStereoMixer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kGain = 1, kStereoWidth = 2;
// The scale stores log2(gain + offset), so a gain of 0 has a finite port value, about -5.933,
// instead of minus infinity.
constexpr double kOffset = 0.016367754;

// The port value of a gain in dB on the logarithmic amplitude scale.
float AmpValue(double dB) { return static_cast<float>(std::log2(std::pow(10.0, dB / 20.0) + kOffset)); }

// The normalised position of 0 dB on a range up to maxDB.
float UnityPosition(double maxDB)
{
    // For 18 dB this gives (0.0234 + 5.933) / (2.9927 + 5.933) = 0.6673, the default position
    // checked in the first test.
    const double bottom = std::log2(kOffset);
    return static_cast<float>((AmpValue(0) - bottom) / (AmpValue(maxDB) - bottom));
}

} // namespace

TEST(MixerNodes, PortTablesDescriptorsAndNormalisedDefaults)
{
    EffectRunner amp(kGain), mixer(kStereoWidth);
    const float silence = static_cast<float>(std::log2(kOffset));
    ExpectPortTable(amp.Node(), "VAmpS", "Vendrasil/Mixer/A-AmpPanS", {{"Amp", AmpValue(0), silence, AmpValue(36), "VConvertAmpLog"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    ExpectPortTable(mixer.Node(), "VStereoMixer", "Vendrasil/Mixer/A-VStereoMixer",
                    {{"Amp", AmpValue(0), silence, AmpValue(18), "VConvertAmpLog"}, {"Width", 1, 0, 1, "VConvertFloat"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    // The 36 dB range puts unity almost exactly in the middle: 5.956 / 11.913 = 0.500.
    EXPECT_NEAR(amp.Node().GetControlIn(0)->GetValue01(), 0.5, 1e-4);
    EXPECT_NEAR(mixer.Node().GetControlIn(0)->GetValue01(), 0.6673, 1e-4);
    EXPECT_NEAR(AmpValue(0), 0.023422f, 1e-6f);
    EXPECT_NEAR(AmpValue(36), 5.9798f, 1e-4f);
    EXPECT_NEAR(AmpValue(18), 2.9927f, 1e-4f);
    EXPECT_FALSE(amp.Node().IsPoly());
}

TEST(MixerNodes, GainLawIsSilentAtTheBottomAndUnityAtItsDecibelPosition)
{
    const struct
    {
        int type;
        float position;
        double gain;
    } cases[] = {{kGain, 0.0f, 0.0},           {kGain, 0.5f, 1.0},
                 {kGain, 1.0f, std::pow(10.0, 36.0 / 20)}, {kStereoWidth, 0.0f, 0.0},
                 {kStereoWidth, 1.0f, std::pow(10.0, 18.0 / 20)}, {kStereoWidth, UnityPosition(18), 1.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " at " << c.position);
        EffectRunner runner(c.type);
        // SetParameter takes a position from 0 to 1, unlike runner.Set, which takes the port's own
        // value.
        runner.Adaptor().SetParameter(0, c.position);
        const Signal in = SeededNoise(1024, 3, 1.0f);
        const StereoSignal out = runner.Process(in, in);
        // The first block is the fade-in after the start, so the gain is only compared from sample
        // 512 on.
        for (size_t i = 512; i < in.size(); ++i)
        {
            if (c.gain == 0.0)
                ASSERT_EQ(out.left[i], 0.0f) << i; // exact silence, not a tiny gain
            else
                ASSERT_NEAR(out.left[i], in[i] * c.gain, 1e-5 * c.gain) << i;
        }
    }
    EXPECT_EQ(AmpLogGain(-5.933f), 0.0f);
    // Below the bottom the law must stop at zero. Without that, 2^-20 less the offset would give a
    // gain of about -0.016 and turn the signal over.
    EXPECT_EQ(AmpLogGain(-20.0f), 0.0f);
    // An input of 20 yields 2^10 less the offset, which shows that the exponent is limited to 10.
    EXPECT_NEAR(AmpLogGain(20.0f), 1024.0f - kOffset, 1e-3f);
}

TEST(MixerNodes, FirstBlockAfterResetFadesInAndChangesRampToTheTargetOnTheLastSample)
{
    for (const int type : {kGain, kStereoWidth})
    {
        SCOPED_TRACE(type);
        EffectRunner runner(type, 44100.0f, 256);
        const Signal ones(256, 1.0f);
        StereoSignal out = runner.Process(ones, ones);
        // The ramp steps before it is applied: sample 0 has a gain of 1/256 and sample 255 has the
        // full gain.
        for (int i = 0; i < 256; ++i) ASSERT_NEAR(out.left[static_cast<size_t>(i)], (i + 1) / 256.0, 1e-6) << i;
        EXPECT_NEAR(out.left[255], 1.0f, 2e-6f);

        // A move glides from the old gain to the new over exactly one block.
        const float target = AmpValue(-12);
        runner.Set(0, target);
        out = runner.Process(ones, ones);
        // The old gain is 1 and the new one is about 0.251, so the glide runs downwards.
        const double from = 1.0, to = AmpLogGain(target);
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR(out.right[static_cast<size_t>(i)], from + (to - from) * (i + 1) / 256.0, 3e-5) << i;
        // The accumulated steps land within their rounding, 256 x 2^-23.
        EXPECT_NEAR(out.right[255], to, 3e-5);
        out = runner.Process(ones, ones);
        for (float v : out.right) ASSERT_NEAR(v, to, 3e-5);

        runner.Reset();
        out = runner.Process(ones, ones);
        // Reset clears the running gain but leaves the port at -12 dB, so the fade now rises to
        // that gain and not to unity. Sample 127 is half way, at 128/256.
        EXPECT_NEAR(out.left[0], to / 256.0, 1e-7);
        EXPECT_NEAR(out.left[127], to / 2.0, 1e-6);
    }
}

TEST(MixerNodes, WidthBlendsTheChannelsFromStereoToMono)
{
    const Signal left = Sine(1024, 440.0, 44100.0, 0.7), right = SeededNoise(1024, 5, 0.5f);
    for (const float width : {1.0f, 0.0f, 0.25f, 0.6f, -0.5f})
    {
        SCOPED_TRACE(width);
        EffectRunner runner(kStereoWidth);
        runner.Set(VStereoMixer::kWidth, width);
        runner.Set(VStereoMixer::kAmp, AmpValue(6));
        const StereoSignal out = runner.Process(left, right);
        // B is the share of a channel's own signal: width 1 gives 1, 0.25 gives 0.625 and 0 gives
        // 0.5. Negative widths count as 0, so -0.5 must also come out mono.
        const double g = AmpLogGain(AmpValue(6)), B = 0.5 * std::max(width, 0.0f) + 0.5;
        for (size_t i = 512; i < left.size(); ++i)
        {
            ASSERT_NEAR(out.left[i], (left[i] * B + right[i] * (1 - B)) * g, 2e-5 * g) << i;
            ASSERT_NEAR(out.right[i], (left[i] * (1 - B) + right[i] * B) * g, 2e-5 * g) << i;
        }
        if (width <= 0.0f)
        {
            // With both shares at 0.5 the two outputs are the same sum, so they must agree exactly
            // and not just within the tolerance.
            for (size_t i = 512; i < left.size(); ++i) ASSERT_EQ(out.left[i], out.right[i]) << i;
        }
    }
}

TEST(MixerNodes, AnEmptyBlockKeepsTheStateAndTheOutput)
{
    for (const int type : {kGain, kStereoWidth})
    {
        EffectRunner runner(type);
        runner.Set(0, AmpValue(-6));
        runner.Set(1, 0.3f);
        const Signal in(512, 0.5f);
        // A full block brings the gain and width to their targets, which gives the state to be
        // kept.
        runner.Process(in, in);
        VDSPNode::VDSPVoice& voice = *runner.Node().GetVoice(0);
        const float gain = type == kGain ? static_cast<VAmpS::Voice&>(voice).m_gain
                                         : static_cast<VStereoMixer::Voice&>(voice).m_gain;
        const float width = type == kGain ? 0.0f : static_cast<VStereoMixer::Voice&>(voice).m_width;
        // New targets are set before the empty block, so a voice that jumped to them without
        // processing a sample would be noticed.
        runner.Set(0, AmpValue(12));
        runner.Set(1, 1.0f);
        // The value 7 marks the buffers, so a write to their first sample shows up.
        Signal outL(512, 7.0f), outR(512, 7.0f);
        voice.SetAudioOut(0, outL.data());
        voice.SetAudioOut(1, outR.data());
        runner.Info().overBlockLength = 0;
        {
            ScopedRealtimeCheck check("empty block");
            voice.ProcessBuffer(&runner.Info());
        }
        runner.Info().overBlockLength = 512;
        EXPECT_EQ(outL[0], 7.0f);
        EXPECT_EQ(outR[0], 7.0f);
        if (type == kGain)
            EXPECT_EQ(static_cast<VAmpS::Voice&>(voice).m_gain, gain);
        else
        {
            EXPECT_EQ(static_cast<VStereoMixer::Voice&>(voice).m_gain, gain);
            EXPECT_EQ(static_cast<VStereoMixer::Voice&>(voice).m_width, width);
            // This confirms that the width had really reached 0.3, clearly apart from the new
            // target of 1. The tolerance covers the rounding of the summed ramp steps.
            EXPECT_NEAR(width, 0.3f, 3e-5f);
        }
    }
}
