// The VCA compressor and the limiter: their static curves as tables checked
// against the formulas evaluated here, their detectors, ramps and meters,
// driven through the catalogue and the node adaptor with the slot's fixed
// settings applied.

#include "EffectTestSupport.h"
#include "VCompressorFastS.h"
#include "VDSPLimiter.h"
#include "VDSPNodeCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kVCA = 10, kLimiter = 14;
constexpr double kRate = 44100.0;

// Writes the settings by parameter index through the adaptor. In the port table checked below,
// counted from zero, 5 is WetMix and 7 is Sidechain for the compressor, while 0 is WetMix for the
// limiter, so reordering ports breaks these calls. Any type other than kVCA takes the limiter
// branch.
void ApplySlotSettings(EffectRunner& runner, int type)
{
    if (type == kVCA)
    {
        runner.Adaptor().SetParameter(5, 1.0f);
        runner.Adaptor().SetParameter(7, 0.0f);
    }
    else
        runner.Adaptor().SetParameter(0, 1.0f);
}

float Meter(EffectRunner& runner) { return *runner.Node().GetVoice(0)->GetControlOutPtr(0); }
// The time ports hold log2(seconds) + 1, so 0.5 s is 0, 1 s is 1 and 0.1 s is about -2.32.
float TimeValue(double seconds) { return static_cast<float>(std::log2(seconds) + 1); }
// Needs a positive argument. The callers pass output over input, which stays positive because the
// gain does not flip the sign.
double DB(double x) { return 20 * std::log10(x); }

// The settled reduction of the hard knee, dB.
double KneeReduction(double levelDB, double thresholdDB, double ratio)
{
    if (levelDB <= thresholdDB) return 0;
    // Worked case: level -14, threshold -20, ratio 4. The 6 dB of excess shrinks to 1.5, the
    // output level is -18.5 and the reduction is 4.5 dB.
    return levelDB - ((levelDB - thresholdDB) / ratio + thresholdDB);
}

// The reference curve is a straight line up to h / (h + 1), then a tanh that flattens towards 1.
// The two parts meet with equal value and slope. Hardness 0.5 gives h = 125 and a knee at 125/126,
// about 0.992; hardness 0 gives h = 0, which is a plain tanh.
double LimiterCurve(double x, double hardness)
{
    const double h = std::pow(10 * hardness, 3), a = (h + 1) * std::fabs(x);
    if (a <= h) return x;
    const double z = (std::tanh(a - h) + h) / (h + 1);
    return x > 0 ? z : -z;
}

} // namespace

TEST(CurveDynamics, PortTablesDescriptorsAndCatalogueEntries)
{
    for (const auto& [type, cls] :
         {std::pair{kVCA, VCompressorFastS::TheClass()}, std::pair{kLimiter, VDSPLimiter::TheClass()}})
    {
        const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(type);
        // An assertion rather than an expectation, because the next lines dereference the entry.
        ASSERT_NE(entry, nullptr) << type;
        EXPECT_EQ(entry->nodeClass, cls);
        EXPECT_EQ(entry->nodeCount, 1);
    }
    EffectRunner vca(kVCA), limiter(kLimiter);
    // Each row gives the name, default, minimum, maximum and converter. Ratio is stored as log2,
    // so the default of 2 means 4:1, which later tests rely on when they leave the port alone.
    ExpectPortTable(vca.Node(), "VCompressorFastS", "Vendrasil/Dyn/CorA-Compressor FS",
                    {{"Attack", TimeValue(0.001), TimeValue(0.0001), TimeValue(0.1), "VConvertTimeLog"},
                     {"Release", TimeValue(0.1), TimeValue(0.01), TimeValue(2), "VConvertTimeLog"},
                     {"Threshold", -20, -60, 0, "VConvertDecibel"},
                     {"InGain", 0, -24, 24, "VConvertDecibel"},
                     {"OutGain", 0, -24, 24, "VConvertDecibel"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"},
                     {"Ratio", 2, 0, std::log2(50.0f), "VConvertDoubleLog"},
                     {"Sidechain", 0, 0, 1, "VConvertSwitch"}},
                    {"In1", "In2", "Sidechain1", "Sidechain2"}, {"Out1", "Out2"});
    // The gain ports are cubed on use. PreGain's maximum is therefore the cube root of 10^(18/20),
    // about 1.995, which stands for +18 dB.
    ExpectPortTable(limiter.Node(), "VDSPLimiter", "Vendrasil/Shaper/A-Limiter",
                    {{"WetMix", 1, 0, 1, "VConvertPercentage"},
                     {"Hardness", 0.5f, 0, 1, "VConvertPercentage"},
                     {"PreGain", 1, 0, std::cbrt(std::pow(10.0f, 18.0f / 20.0f)), "VConvertAmp"},
                     {"PostGain", 1, 0, 1, "VConvertAmp"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    EXPECT_STREQ(vca.Node().GetControlOut(0)->Name(), "Meter");
    EXPECT_STREQ(limiter.Node().GetControlOut(0)->Name(), "GR");
}

// --- VCA compressor

TEST(VCACompressorNode, SettledReductionIsTheHardKneeAndTheMeterItsBlockMaximum)
{
    for (double threshold : {-40.0, -20.0, -6.0})
        for (double ratio : {1.0, 2.0, 4.0, 50.0})
            for (double level : {-30.0, -12.0, -3.0, 0.0, 6.0})
            {
                EffectRunner runner(kVCA);
                ApplySlotSettings(runner, kVCA);
                // Attack and release sit at the bottom of their ranges, so half a second of
                // constant input is far more than the envelope needs to settle and the last sample
                // shows the static curve.
                runner.Set(VCompressorFastS::kAttack, TimeValue(0.0001));
                runner.Set(VCompressorFastS::kRelease, TimeValue(0.01));
                runner.Set(VCompressorFastS::kThreshold, static_cast<float>(threshold));
                runner.Set(VCompressorFastS::kRatio, static_cast<float>(std::log2(ratio)));
                const float x = static_cast<float>(std::pow(10.0, level / 20));
                // The right channel is the left one negated. The detector has to work on magnitude
                // and both channels have to share one gain for the exact mirror check below to
                // hold.
                const StereoSignal out = runner.Process(Constant(22016, x), Constant(22016, -x));
                const double y = KneeReduction(level, threshold, ratio);
                EXPECT_NEAR(DB(out.left.back() / x), -y, 0.01) << threshold << " " << ratio << " " << level;
                EXPECT_EQ(out.right.back(), -out.left.back());
                // The meter maps 60 dB of reduction to 0. The deepest case here, level 6 over
                // threshold -40 at 50:1, reduces by 45.08 dB and reads about 0.249, so the floor
                // at 0 is not reached by this table.
                EXPECT_NEAR(Meter(runner), std::max(0.0, 1 - y / 60), 2e-4) << threshold << " " << ratio << " " << level;
            }
}

TEST(VCACompressorNode, BelowTheThresholdTheOutputIsTheMixedOutGainAndInGainMovesOnlyTheDetector)
{
    {
        EffectRunner runner(kVCA);
        ApplySlotSettings(runner, kVCA);
        runner.Set(VCompressorFastS::kThreshold, -6.0f);
        runner.Set(VCompressorFastS::kOutGain, 6.0f);
        runner.Set(VCompressorFastS::kWetMix, 0.5f);
        const Signal in = Sine(22050, 300.0, kRate, 0.1);
        const StereoSignal out = runner.Process(in, in);
        // The 6 dB gain applies to the wet half only: 1.9953 * 0.5 + 0.5 is about 1.498.
        const double k = std::pow(10.0, 6.0 / 20) * 0.5 + 0.5;
        // The first half is left out so that start-up settling does not count.
        for (int i = 11025; i < 22050; i += 97) ASSERT_NEAR(out.left[i], in[i] * k, 1e-5) << i;
        EXPECT_NEAR(Meter(runner), 1.0f, 1e-5);
    }
    {
        // 12 dB of detector gain lifts -26 dB to 6 dB over a -20 dB threshold.
        EffectRunner runner(kVCA);
        ApplySlotSettings(runner, kVCA);
        runner.Set(VCompressorFastS::kInGain, 12.0f);
        runner.Set(VCompressorFastS::kAttack, TimeValue(0.0001));
        runner.Set(VCompressorFastS::kRelease, TimeValue(0.01));
        const float x = static_cast<float>(std::pow(10.0, -26.0 / 20));
        const StereoSignal out = runner.Process(Constant(22050, x), Constant(22050, x));
        // The reduction is 4.5 dB, measured against the raw input. If InGain also reached the
        // audio path, the result would be 12 dB too high.
        EXPECT_NEAR(DB(out.left.back() / x), -KneeReduction(-14, -20, 4), 0.01);
    }
}

TEST(VCACompressorNode, AttackAndReleaseHalveTheDistanceInTheirTimes)
{
    // A block of 441 samples is 10 ms at 44100 Hz, so the attack time is one block and the release
    // time is ten.
    EffectRunner runner(kVCA, static_cast<float>(kRate), 441);
    ApplySlotSettings(runner, kVCA);
    runner.Set(VCompressorFastS::kThreshold, -60.0f);
    runner.Set(VCompressorFastS::kAttack, TimeValue(0.01));
    runner.Set(VCompressorFastS::kRelease, TimeValue(0.1));
    // 0.001 is -60 dB, exactly the threshold set above.
    const float low = 0.001f;
    // 400 blocks are 4 s, or forty release halvings, enough to bring the envelope down from any
    // earlier level.
    runner.Process(Constant(441 * 400, low), Constant(441 * 400, low));
    // Held by reference, so the later reads of m_env see the state after each Process call.
    const auto& voice = runner.VoiceOf<VCompressorFastS::Voice>();
    // Single precision stalls a few ulps short of the target.
    const double start = voice.m_env;
    ASSERT_NEAR(start, low, 1e-6);
    // The channels differ on purpose. The expected value heads for 1.0, so the louder channel has
    // to drive the detector. One attack time gives 0.001 + 0.999 * 0.5, about 0.5005.
    runner.Process(Constant(441, 1.0f), Constant(441, 0.5f));
    EXPECT_NEAR(voice.m_env, start + (1 - start) * 0.5, 1e-4);
    // From a settled 1.0 the release takes 100 ms to halve the way to low.
    runner.Process(Constant(441 * 20, 1.0f), Constant(441 * 20, 1.0f));
    const double high = voice.m_env;
    ASSERT_NEAR(high, 1.0, 1e-4);
    runner.Process(Constant(441 * 10, 0.0f), Constant(441 * 10, 0.0f));
    // The input is zero, yet the expected value halves towards low, the amplitude of the
    // threshold. A release aimed at 0 would land near 0.5 instead of 0.5005, outside the
    // tolerance.
    EXPECT_NEAR(voice.m_env, low + (high - low) * 0.5, 1e-4);
}

TEST(VCACompressorNode, ResetStartsTheEnvelopeAtAQuarterAndMonoRunsTheFirstChannel)
{
    // A newly built voice holds 0. The quarter comes from Reset, so the two starting states must
    // not be confused.
    EXPECT_EQ(VCompressorFastS::Voice().m_env, 0.0f);
    EffectRunner runner(kVCA);
    ApplySlotSettings(runner, kVCA);
    // Moves the envelope away from its starting value first, so the checks after Reset can't pass
    // on leftover state.
    runner.Process(Constant(4410, 0.5f), Constant(4410, 0.5f));
    runner.Reset();
    const auto& voice = runner.VoiceOf<VCompressorFastS::Voice>();
    EXPECT_EQ(voice.m_env, 0.25f);
    EXPECT_EQ(voice.m_gain, 1.0f);
    // A quiet signal right after the reset is compressed while the envelope
    // releases from -12 dBFS.
    const StereoSignal out = runner.Process(Constant(512, 0.01f), Constant(512, 0.01f));
    // An envelope of 0.25 is -12.04 dB, 7.96 dB over the default threshold. At 4:1 the first
    // sample is reduced by about 5.97 dB although the input itself is at -40 dB.
    EXPECT_NEAR(DB(out.left[0] / 0.01), -KneeReduction(DB(0.25), -20, 4), 0.05);
    EXPECT_LT(Meter(runner), 1.0f);

    // Two runners, because the envelope carries over between calls and a shared one would give the
    // second pass a different start.
    EffectRunner mono(kVCA), stereo(kVCA);
    ApplySlotSettings(mono, kVCA);
    ApplySlotSettings(stereo, kVCA);
    const Signal in = SeededNoise(8192, 21, 0.9f);
    const Signal m = mono.ProcessMono(in);
    EXPECT_TRUE(BitExact(m, stereo.Process(in, in).left));
    EXPECT_EQ(Meter(mono), Meter(stereo));
}

// --- limiter

TEST(LimiterNode, StaticCurveOverInputsAndHardness)
{
    const float inputs[] = {0.0f, 0.05f, 0.1f, -0.3f, 0.5f, 0.9f, 0.99f, 0.9995f, -0.9995f, 1.2f, 2.0f, -4.0f, 100.0f};
    const int n = static_cast<int>(std::size(inputs));
    for (double hardness : {0.0, 0.3, 0.5, 0.8, 1.0})
    {
        // The block size equals the number of inputs, so the whole table goes through in one
        // block.
        EffectRunner runner(kLimiter, static_cast<float>(kRate), n);
        ApplySlotSettings(runner, kLimiter);
        runner.Set(VDSPLimiter::kHardness, static_cast<float>(hardness));
        const Signal in(inputs, inputs + n);
        const StereoSignal out = runner.Process(in, in);
        for (int i = 0; i < n; ++i)
        {
            const double ref = LimiterCurve(inputs[i], hardness);
            EXPECT_NEAR(out.left[i], ref, 2e-6) << hardness << " " << inputs[i];
            EXPECT_LE(std::fabs(out.left[i]), 1.0f);
            const double h = std::pow(10 * hardness, 3);
            // Below the knee the signal must pass unchanged. At hardness 0.3 the knee is 27/28,
            // about 0.964, so 0.9 passes and 0.99 bends. At hardness 0 only the input 0 qualifies,
            // and its tolerance of 0 demands an exact 0.
            if (std::fabs(inputs[i]) <= h / (h + 1))
            {
                // The gains read from "0 dB" under downward rounding sit an
                // ulp or two below 1.
                EXPECT_NEAR(out.left[i], inputs[i], 1e-6 * std::fabs(inputs[i])) << hardness << " " << inputs[i];
            }
        }
    }
    // Hardness 1: 0.5 passes, 2.0 meets the ceiling, 0.9995 stays just below.
    EffectRunner hard(kLimiter, static_cast<float>(kRate), 3);
    ApplySlotSettings(hard, kLimiter);
    hard.Set(VDSPLimiter::kHardness, 1.0f);
    const StereoSignal out = hard.Process({0.5f, 2.0f, 0.9995f}, {0.5f, 2.0f, 0.9995f});
    EXPECT_NEAR(out.left[0], 0.5f, 5e-7f);
    EXPECT_FLOAT_EQ(out.left[1], 1.0f);
    // Here h = 1000 and the knee is 1000/1001. 0.9995 scales to 1000.4995, the excess 0.4995 gives
    // a tanh of about 0.462, and the output is about 0.99946.
    EXPECT_LT(out.left[2], 0.9995f);
    EXPECT_GT(out.left[2], 0.999f);
}

TEST(LimiterNode, GainsRampOverOneBlockAndPreGainAtItsBottomSilencesTheWetPath)
{
    EffectRunner runner(kLimiter, static_cast<float>(kRate), 256);
    ApplySlotSettings(runner, kLimiter);
    runner.Set(VDSPLimiter::kHardness, 1.0f);
    // The cube root cancels the port's cubing, so the linear gain is 0.5.
    runner.Set(VDSPLimiter::kPostGain, std::cbrt(0.5f));
    // 0.1 is far below the knee, so the curve is linear and the output shows the gain ramp alone.
    const Signal in = Constant(512, 0.1f);
    const StereoSignal out = runner.Process(in, in);
    // The ramp starts from the default gain of 1, although the port was changed before the first
    // block. It steps before each sample: sample 0 is already 1/256 of the way and sample 255 is
    // on the target.
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(out.left[i], 0.1 * (1 - 0.5 * (i + 1) / 256.0), 1e-6) << i;
    for (int i = 256; i < 512; ++i) ASSERT_NEAR(out.left[i], 0.05, 1e-7) << i;

    runner.Set(VDSPLimiter::kPreGain, 0.0f);
    // This pass lets the ramp to zero finish. Only then can the next one demand exact zeros, with
    // noise as input so that any leak would show.
    runner.Process(in, in);
    const StereoSignal silent = runner.Process(SeededNoise(512, 4), SeededNoise(512, 5));
    for (int i = 0; i < 512; ++i) ASSERT_EQ(silent.left[i], 0.0f) << i;

    // A voice never reset starts its ramps at 0.
    const VDSPLimiter::Voice fresh;
    EXPECT_EQ(fresh.m_wet + fresh.m_pre + fresh.m_post, 0.0f);
}

TEST(LimiterNode, MeterFallsAtOnceAndRisesByItsBlockLaw)
{
    EffectRunner runner(kLimiter, static_cast<float>(kRate), 512);
    ApplySlotSettings(runner, kLimiter);
    // A peak of 0.3 is below the default knee. The 80 blocks last about 0.93 s, and by the rise
    // law used below even a meter starting at 0 would come within about 1.4e-5 of 1.
    const Signal quiet = Sine(512 * 80, 200.0, kRate, 0.3);
    runner.Process(quiet, quiet);
    EXPECT_NEAR(Meter(runner), 1.0f, 1e-4);

    Signal loud = Constant(512, 0.0f);
    loud[100] = 2.0f;
    // This second peak barely passes the knee and is reduced by far less than the first. The meter
    // has to keep the deepest reduction of the block, not the latest.
    loud[300] = -0.999f;
    runner.Process(loud, Constant(512, 0.0f));
    const double h = 125, z = (std::tanh(2 * (h + 1) - h) + h) / (h + 1);
    // The scale is 48 dB here, against 60 for the compressor. 2.0 is held to 1.0, a reduction of
    // 6.02 dB, so the meter reads about 0.875.
    const double v = 1 - std::min(20 * (std::log10(2.0) - std::log10(z)), 48.0) / 48;
    EXPECT_NEAR(Meter(runner), v, 1e-5);

    double g = Meter(runner);
    // Each 512-sample block closes about 13 percent of the remaining gap to 1. The factor depends
    // on block length and rate, so it must change with either.
    const double k = 1 - std::exp(-12.0637159 * 512 / kRate);
    for (int block = 0; block < 4; ++block)
    {
        runner.Process(Constant(512, 0.1f), Constant(512, 0.1f));
        g += (1 - g) * k;
        EXPECT_NEAR(Meter(runner), g, 1e-5) << block;
    }
    // 48 dB or more of reduction reads 0.
    runner.Set(VDSPLimiter::kHardness, 0.0f);
    Signal huge = Constant(512, 0.0f);
    // At hardness 0 the curve is tanh, so 1000 is held to 1. That is 60 dB of reduction, past the
    // 48 dB cap.
    huge[7] = 1000.0f;
    runner.Process(huge, huge);
    runner.Process(huge, huge);
    EXPECT_EQ(Meter(runner), 0.0f);
}

TEST(LimiterNode, MonoUseGivesTheFirstChannelAndTheSameMeter)
{
    EffectRunner mono(kLimiter), stereo(kLimiter);
    ApplySlotSettings(mono, kLimiter);
    ApplySlotSettings(stereo, kLimiter);
    const Signal in = SeededNoise(4096, 12, 1.5f);
    const Signal m = mono.ProcessMono(in);
    EXPECT_TRUE(BitExact(m, stereo.Process(in, in).left));
    EXPECT_EQ(Meter(mono), Meter(stereo));
    // Makes sure the noise really drove the limiter; otherwise the two meters could agree simply
    // by resting at 1.
    EXPECT_LT(Meter(mono), 1.0f);
}

TEST(CurveDynamics, SilenceAfterALoudBurstLeavesNoSubnormalOutputOrState)
{
    {
        EffectRunner runner(kVCA);
        ApplySlotSettings(runner, kVCA);
        EXPECT_EQ(DenormalRun(runner), 0);
        const auto& v = runner.VoiceOf<VCompressorFastS::Voice>();
        // The state is read separately from the output count, since a tiny value can sit in the
        // envelope without showing in the signal.
        EXPECT_EQ(CountSubnormals({v.m_env, v.m_gain}), 0);
    }
    {
        EffectRunner runner(kLimiter);
        ApplySlotSettings(runner, kLimiter);
        EXPECT_EQ(DenormalRun(runner, 4.0f), 0);
        EXPECT_EQ(CountSubnormals({Meter(runner)}), 0);
    }
}
