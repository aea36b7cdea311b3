// The Parametric and DJ EQ node: its port table, the band switches and the
// mix, the two effect types with the slot's fixed settings measured against
// the product of their bands, the sidechain mode, redesign only on change,
// the rounding mode, the curves (also while the audio thread runs), and the
// denormal run of every EQ-category node.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VAmpS.h"
#include "VConvertSSL.h"
#include "VEQSSLESeriesS.h"
#include "VFilterEQ2S.h"
#include "VSSLEqCommon.h"
#include "VStereoMixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <complex>
#include <limits>
#include <thread>

using namespace VDSP;
using namespace TorvaTest;
using EQ = VEQSSLESeriesS;

namespace {

// The type number an EffectRunner is built with. The loops at the end of this file also pass 1, 2
// and 5, the other EQ types.
constexpr int kParametric = 3, kDJ = 4;
// Expected bands are designed at this rate, so a runner built without a rate has to run at it too,
// or the measured gains would not match.
constexpr double kRate = 44100.0;

// The slot's fixed settings of the two types, as normalised values.
void ApplyFixedSettings(EffectRunner& runner, int type)
{
    // The pairs are a port index, in the order of the port table, and a position from 0 to 1. Here
    // the two middle bands are in (7 and 11), the two outer ones out (3 and 15), the sidechain off
    // and the mix full.
    const std::vector<std::pair<int, float>> parametric = {{3, 0}, {7, 1}, {11, 1}, {15, 0}, {16, 0}, {17, 1}};
    // The low, high-mid and high bands are in and the low-mid band is out. Both bell switches are
    // off, so the outer bands are shelves, and their frequencies and the high-mid Q are pinned.
    // That leaves the three gains and the high-mid frequency free.
    const std::vector<std::pair<int, float>> dj = {{3, 1}, {7, 0}, {11, 1}, {15, 1}, {0, 0},  {12, 0},
                                                   {1, 0.3f}, {13, 0.75f}, {8, 0.5f}, {16, 0}, {17, 1}};
    // SetParameter takes a normalised position, while EffectRunner::Set, used in the tests below,
    // takes the control's own value. Mixing them up gives another setting: 0.5 is the middle of a
    // gain port as a position but a clear boost as a value.
    for (const auto& [port, value] : type == kParametric ? parametric : dj) runner.Adaptor().SetParameter(port, value);
}

// What a normalised position means for each kind of port, from the ranges
// in the port table.
double HertzAt(double n, double lo, double hi) { return lo * std::pow(hi / lo, n); }
// The port holds -ln(Q), which is linear in n, so Q falls by a constant ratio: 2.5 at 0, 1.118 at
// 0.5 and 0.5 at 1.
double QAt(double n) { return 2.5 * std::pow(0.2, n); }
double DecibelsAt(double n, double maxDB)
{
    // The port holds v, and the gain is 8 * tan(1.19029 * v) dB. As atan(20 / 8) is 1.19029, a 20
    // dB port runs from about -1 to 1, and a 16.5 dB port from about -0.94 to 0.94. With maxDB 20,
    // n = 0.5 gives 0 dB and n = 0.75 gives v = 0.5, about 5.4 dB, so the scale is finer around
    // zero.
    const double vmax = std::atan(maxDB / 8) / 1.19029, v = -vmax + 2 * vmax * n;
    return 8 * std::tan(1.19029 * v);
}

// Holds the coefficients of one second-order section as the VSSLEqCommon designs write them. All
// start at zero, so a design has to fill them before Magnitude is called, or it divides zero by
// zero.
struct Band
{
    double b[3] = {}, a[3] = {};
    double Magnitude(double f, double fs) const
    {
        // Evaluates the transfer function on the unit circle, where z1 is a delay of one sample at
        // frequency f. a[0] is part of the sum, so the result holds whether or not a design
        // normalises it to 1.
        const std::complex<double> z1 = std::polar(1.0, -VSSLEqCommon::kTwoPi * f / fs), z2 = z1 * z1;
        return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
    }
};

double MeasureGain(EffectRunner& runner, double f)
{
    // Without the reset, the filter history left by the previous frequency would ring into this
    // measurement.
    runner.Reset();
    const Signal in = Sine(22050, f, kRate, 0.25);
    const StereoSignal out = runner.Process(in, in);
    // Returns a linear gain, not decibels: dividing by the input amplitude of 0.25 makes an
    // unchanged sine read 1. Only the right channel is measured, although both get the same input.
    return SettledSineAmplitude(out.right, f, kRate, 11025) / 0.25;
}

// The left channel is half sine and half noise, the right one noise from another seed, so swapped
// channels would show in a comparison. The second half has n - n / 2 samples, which keeps the
// length at n for odd n.
StereoSignal Music(int n) { return {Concatenate(Sine(n / 2, 220, kRate, 0.5), SeededNoise(n - n / 2, 9)), SeededNoise(n, 10, 0.7f)}; }

} // namespace

TEST(ConsoleEQNode, PortTableAndSharedConverters)
{
    // Two nodes of different types are needed to show that converters are shared between nodes and
    // not just between the ports of one.
    EffectRunner runner(kParametric), other(kDJ);
    const float gainMax = static_cast<float>(std::atan(20.0 / 8) / 1.19029);
    const float lfGainMax = static_cast<float>(std::atan(16.5 / 8) / 1.19029);
    // Frequency ports hold log2(f) - 1, so 2 Hz is 0, and 200 Hz is about 6.64.
    auto hz = [](double f) { return static_cast<float>(std::log2(f) - 1); };
    // Because of the minus sign the highest Q is the lowest port value: Q 2.5 is about -0.916 and
    // Q 0.5 about 0.693. The default of 0 in the table is a Q of 1.
    const float q25 = static_cast<float>(-std::log(2.5)), q05 = static_cast<float>(-std::log(0.5));
    // Each row is name, default, minimum, maximum and converter class. The order of the rows is
    // the port index that the tests use as bare numbers, so a port moved here moves them as well.
    ExpectPortTable(runner.Node(), "VEQSSLESeriesS", "Vendrasil/FXAnalog/A-EQSSLESeriesS",
                    {{"LF-Bell", 0, 0, 1, "VConvertSwitch"},
                     {"LF-Freq", hz(200), hz(40), hz(600), "VConvertFrequencyLog"},
                     {"LF-Gain", 0, -lfGainMax, lfGainMax, "VConvertSSLDecibel"},
                     {"LF-In", 0, 0, 1, "VConvertSwitch"},
                     {"LMF-Q", 0, q25, q05, "VConvertSSLQ"},
                     {"LMF-Freq", hz(800), hz(20), hz(8000), "VConvertFrequencyLog"},
                     {"LMF-Gain", 0, -gainMax, gainMax, "VConvertSSLDecibel"},
                     {"LMF-In", 0, 0, 1, "VConvertSwitch"},
                     {"HMF-Q", 0, q25, q05, "VConvertSSLQ"},
                     {"HMF-Freq", hz(2500), hz(600), hz(14000), "VConvertFrequencyLog"},
                     {"HMF-Gain", 0, -gainMax, gainMax, "VConvertSSLDecibel"},
                     {"HMF-In", 0, 0, 1, "VConvertSwitch"},
                     {"HF-Bell", 0, 0, 1, "VConvertSwitch"},
                     {"HF-Freq", hz(4000), hz(600), hz(14000), "VConvertFrequencyLog"},
                     {"HF-Gain", 0, -gainMax, gainMax, "VConvertSSLDecibel"},
                     {"HF-In", 0, 0, 1, "VConvertSwitch"},
                     {"Sidechain", 0, 0, 1, "VConvertSwitch"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2", "SideChain In1", "SideChain In2"}, {"Out1", "Out2"});
    // The default Q of 1 lies at (0 + 0.9163) / (0.9163 + 0.6931) = 0.5693 of the range, not in
    // its middle.
    EXPECT_NEAR(runner.Node().GetControlIn(EQ::kLMFQ)->GetValue01(), 0.5693, 1e-4);
    EXPECT_NEAR(runner.Node().GetControlIn(EQ::kHMFGain)->GetValue01(), 0.5, 1e-6);
    // The same converter object serves the low gain of one node and the high gain of another,
    // although their ranges differ: the range belongs to the port, not to the converter.
    EXPECT_EQ(runner.Node().GetControlIn(EQ::kLFGain)->GetConvert(), other.Node().GetControlIn(EQ::kHFGain)->GetConvert());
    EXPECT_EQ(runner.Node().GetControlIn(EQ::kHMFQ)->GetConvert(), VEQSSLESeriesS::GetQConvertor());
    // Eight gain ports in two nodes use the decibel converter by now, yet the global list has to
    // hold it once.
    int listed = 0;
    for (int i = 0; i < GetConvertorList()->GetCount(); ++i)
        listed += GetConvertorList()->GetAt(i) == VEQSSLESeriesS::GetDecibelConvertor();
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(runner.Node().HasDisplayVisualisation());
}

TEST(ConsoleEQNode, BandsOutPassTheInputAndWetMixZeroPassesTheSource)
{
    const StereoSignal in = Music(4096);
    // The band switches default to off, so the gain set on the low-mid band has no effect. The
    // match is bit for bit even at a mix of 0.3, where adding 0.7 and 0.3 of the same sample could
    // already round to a neighbouring value.
    for (const float wet : {0.0f, 0.3f, 1.0f, 2.0f})
    {
        EffectRunner runner(kParametric);
        runner.Set(EQ::kLMFGain, 0.8f);
        runner.Set(EQ::kWetMix, wet);
        const StereoSignal out = runner.Process(in.left, in.right);
        EXPECT_TRUE(BitExact(out.left, in.left)) << wet;
        EXPECT_TRUE(BitExact(out.right, in.right)) << wet;
    }
    // The opposite case: the bands are in and the high shelf is set to a value of 0.9, about 14.7
    // dB, so an exact copy of the input can only come from the mix at 0.
    EffectRunner dry(kDJ);
    ApplyFixedSettings(dry, kDJ);
    dry.Set(EQ::kHFGain, 0.9f);
    dry.Set(EQ::kWetMix, 0.0f);
    const StereoSignal out = dry.Process(in.left, in.right);
    EXPECT_TRUE(BitExact(out.left, in.left));
    EXPECT_TRUE(BitExact(out.right, in.right));

    // A WetMix beyond 1 counts as 1.
    EffectRunner full(kDJ), beyond(kDJ);
    for (EffectRunner* r : {&full, &beyond})
    {
        ApplyFixedSettings(*r, kDJ);
        r->Set(EQ::kHMFGain, -0.6f);
    }
    beyond.Set(EQ::kWetMix, 1.7f);
    EXPECT_TRUE(BitExact(full.Process(in.left, in.right).left, beyond.Process(in.left, in.right).left));
}

TEST(ConsoleEQNode, BothTypesMeasureAsTheProductOfTheirBands)
{
    const double fs = kRate;
    {
        SCOPED_TRACE("Parametric EQ");
        EffectRunner runner(kParametric);
        ApplyFixedSettings(runner, kParametric);
        // As positions these mean a bell near 220 Hz with Q 1.54 and about +8.8 dB, and one near
        // 3971 Hz with Q 0.81 and about -6.9 dB.
        const float p[6] = {0.3f, 0.4f, 0.85f, 0.7f, 0.6f, 0.2f}; // LMF Q, freq, gain; HMF Q, freq, gain
        const int ports[6] = {4, 5, 6, 8, 9, 10};
        for (int i = 0; i < 6; ++i) runner.Adaptor().SetParameter(ports[i], p[i]);
        Band lmf, hmf;
        VSSLEqCommon::SSLpeak(HertzAt(p[1], 20, 8000), QAt(p[0]), DecibelsAt(p[2], 20), fs, lmf.b, lmf.a);
        VSSLEqCommon::SSLpeak(HertzAt(p[4], 600, 14000), QAt(p[3]), DecibelsAt(p[5], 20), fs, hmf.b, hmf.a);
        // The bands run in series, so their magnitudes multiply. The probes include both centre
        // frequencies, where a wrong gain shows most, and points between and beside them, where a
        // wrong Q or frequency does.
        for (const double f : {50.0, 220.0, HertzAt(p[1], 20, 8000), 1500.0, HertzAt(p[4], 600, 14000), 9000.0})
            EXPECT_NEAR(DecibelsOf(MeasureGain(runner, f)), DecibelsOf(lmf.Magnitude(f, fs) * hmf.Magnitude(f, fs)), 0.05)
                << f;
    }
    {
        SCOPED_TRACE("DJ EQ");
        EffectRunner runner(kDJ);
        ApplyFixedSettings(runner, kDJ);
        // Gain comes before frequency for the high-mid band, and the port list below follows that
        // order. The other arguments of the designs, 0.3, 0.5 and 0.75, repeat the positions
        // pinned by the fixed settings and have to change with them.
        const float p[4] = {0.8f, 0.3f, 0.45f, 0.65f}; // LF gain, HMF gain, HMF freq, HF gain
        const int ports[4] = {2, 10, 9, 14};
        for (int i = 0; i < 4; ++i) runner.Adaptor().SetParameter(ports[i], p[i]);
        Band lf, hmf, hf;
        VSSLEqCommon::SSLlowshelf(HertzAt(0.3, 40, 600), DecibelsAt(p[0], 16.5), fs, lf.b, lf.a);
        VSSLEqCommon::SSLpeak(HertzAt(p[2], 600, 14000), QAt(0.5), DecibelsAt(p[1], 20), fs, hmf.b, hmf.a);
        VSSLEqCommon::SSLhighshelf(HertzAt(0.75, 600, 14000), DecibelsAt(p[3], 20), fs, hf.b, hf.a);
        for (const double f : {40.0, 90.13, 400.0, HertzAt(p[2], 600, 14000), 6369.9, 12000.0})
            EXPECT_NEAR(DecibelsOf(MeasureGain(runner, f)),
                        DecibelsOf(lf.Magnitude(f, fs) * hmf.Magnitude(f, fs) * hf.Magnitude(f, fs)), 0.05)
                << f;
    }
}

TEST(ConsoleEQNode, DJSettingsGiveTheTableFrequenciesAndQ)
{
    EffectRunner runner(kDJ);
    ApplyFixedSettings(runner, kDJ);
    const VDSPNode& node = runner.Node();
    // Inverts the log2(f) - 1 of the port: position 0.3 is 40 * 15^0.3 = 90.13 Hz. The high band's
    // 0.75 is 600 * 23.33^0.75 = 6369.9 Hz.
    EXPECT_NEAR(std::exp2(node.GetControlIn(EQ::kLFFreq)->GetValue() + 1), 90.13, 0.01);
    EXPECT_NEAR(std::exp2(node.GetControlIn(EQ::kHFFreq)->GetValue() + 1), 6369.9, 0.1);
    EXPECT_NEAR(std::exp(-node.GetControlIn(EQ::kHMFQ)->GetValue()), 1.118, 5e-4);
    EXPECT_EQ(node.GetControlIn(EQ::kLFBell)->GetValue(), 0.0f);
    EXPECT_EQ(node.GetControlIn(EQ::kLMFIn)->GetValue(), 0.0f);
    // Q moves exponentially from 2.5 to 0.5 across the control.
    for (const float n : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        runner.Adaptor().SetParameter(EQ::kLMFQ, n);
        EXPECT_NEAR(std::exp(-node.GetControlIn(EQ::kLMFQ)->GetValue()), QAt(n), 1e-5) << n;
    }
}

TEST(ConsoleEQNode, LFBellIsABellOfFixedBandwidth)
{
    EffectRunner runner(kDJ);
    ApplyFixedSettings(runner, kDJ);
    // The low-mid band is already out, so the low band is now the only one in the signal path.
    runner.Set(EQ::kHMFIn, 0), runner.Set(EQ::kHFIn, 0);
    runner.Set(EQ::kLFBell, 1);
    runner.Adaptor().SetParameter(EQ::kLFGain, 0.9f);
    // About 90 Hz and 10 dB. The reference design takes no Q, as the bandwidth of this bell is
    // fixed. The second probe, at 4 * f0, is two octaves above the centre.
    const double f0 = HertzAt(0.3, 40, 600), gain = DecibelsAt(0.9, 16.5);
    Band bell;
    VSSLEqCommon::SSLlowbell(f0, gain, kRate, bell.b, bell.a);
    EXPECT_NEAR(DecibelsOf(MeasureGain(runner, f0)), gain, 0.05);
    EXPECT_NEAR(DecibelsOf(MeasureGain(runner, 4 * f0)), DecibelsOf(bell.Magnitude(4 * f0, kRate)), 0.05);
    EXPECT_LT(DecibelsOf(MeasureGain(runner, 4 * f0)), 1.0); // a shelf would still lift here
}

TEST(ConsoleEQNode, SidechainModeEqualisesTheSidechainInPlaceAndPassesTheMain)
{
    EffectRunner runner(kParametric);
    ApplyFixedSettings(runner, kParametric);
    runner.Set(EQ::kLMFGain, 0.7f);
    runner.Set(EQ::kSidechain, 1);
    runner.Process(Signal(512, 0.0f), Signal(512, 0.0f)); // binds the ports
    auto& voice = runner.VoiceOf<EQ::Voice>();
    // All buffers are exactly one internal block long, since ProcessBuffer is called directly,
    // without the runner cutting the signal into blocks.
    const int n = runner.Info().overBlockLength;
    const Signal mainL = SeededNoise(n, 11), mainR = SeededNoise(n, 12);
    Signal sideL = Sine(n, 700, kRate, 0.5), sideR = Sine(n, 900, kRate, 0.5);
    Signal outL(static_cast<size_t>(n)), outR(static_cast<size_t>(n));
    // Copies taken before the run, because the voice overwrites the sidechain buffers themselves.
    const Signal sideInL = sideL, sideInR = sideR;
    // Inputs 0 and 1 are the main pair, 2 and 3 the sidechain pair, as in the port table.
    voice.SetAudioIn(0, mainL.data()), voice.SetAudioIn(1, mainR.data());
    voice.SetAudioIn(2, sideL.data()), voice.SetAudioIn(3, sideR.data());
    voice.SetAudioOut(0, outL.data()), voice.SetAudioOut(1, outR.data());
    // The voice has already run on silence. It has to start over like the fresh reference voice
    // below for the two results to agree to the last bit.
    voice.Reset();
    {
        // The scope ends before the comparisons, so just the one block runs under the check.
        ScopedRealtimeCheck check("sidechain block");
        voice.ProcessBuffer(&runner.Info());
    }
    EXPECT_TRUE(BitExact(outL, mainL));
    EXPECT_TRUE(BitExact(outR, mainR));
    // The sidechain buffers hold the same band run over the sidechain input.
    EffectRunner reference(kParametric);
    // The sidechain switch stays off here, so the reference equalises its main input with the same
    // band settings.
    ApplyFixedSettings(reference, kParametric);
    reference.Set(EQ::kLMFGain, 0.7f);
    const StereoSignal expected = reference.Process(sideInL, sideInR);
    EXPECT_TRUE(BitExact(sideL, expected.left));
    EXPECT_TRUE(BitExact(sideR, expected.right));
    // Guards against a setting that does nothing, with which the two comparisons above would pass
    // on untouched buffers.
    EXPECT_FALSE(BitExact(sideL, sideInL));
}

TEST(ConsoleEQNode, BandsAreRedesignedOnlyWhenTheirOwnValuesChange)
{
    EffectRunner runner(kDJ);
    ApplyFixedSettings(runner, kDJ);
    auto& voice = runner.VoiceOf<EQ::Voice>();
    const StereoSignal in = Music(2048);
    runner.Process(in.left, in.right);
    // One design for each of the four bands, including the low-mid band that is switched out.
    EXPECT_EQ(voice.m_designCount, 4); // the forced first block
    runner.Process(in.left, in.right);
    EXPECT_EQ(voice.m_designCount, 4);

    // One band's gain: that band alone, and its history stays.
    const double y1 = voice.m_band[EQ::kHF].m_y1[0], x2 = voice.m_band[EQ::kHF].m_x2[1];
    const double lfB0 = voice.m_band[EQ::kLF].m_b0, hfB0 = voice.m_band[EQ::kHF].m_b0;
    runner.Set(EQ::kHFGain, 0.4f);
    voice.UpdateCoeffs(&runner.Info());
    EXPECT_EQ(voice.m_designCount, 5);
    EXPECT_EQ(voice.m_band[EQ::kHF].m_y1[0], y1);
    EXPECT_EQ(voice.m_band[EQ::kHF].m_x2[1], x2);
    EXPECT_NE(voice.m_band[EQ::kHF].m_b0, hfB0);
    EXPECT_EQ(voice.m_band[EQ::kLF].m_b0, lfB0);
    // The switch of a band only refreshes its flag; Q of a shelf band is not read.
    runner.Set(EQ::kLFIn, 0);
    runner.Set(EQ::kHFBell, 1);
    voice.UpdateCoeffs(&runner.Info());
    // Only the change to a bell adds a design, taking the count from 5 to 6. Switching the low
    // band out adds none.
    EXPECT_EQ(voice.m_designCount, 6);
    EXPECT_FALSE(voice.m_in[EQ::kLF]);

    // A NaN never compares equal, so it redesigns every block.
    runner.Set(EQ::kLMFFreq, std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < 3; ++i) voice.UpdateCoeffs(&runner.Info());
    EXPECT_EQ(voice.m_designCount, 9);

    runner.Reset();
    EXPECT_TRUE(voice.m_force);
    EXPECT_EQ(voice.m_band[EQ::kHMF].m_y1[0], 0.0);
}

TEST(ConsoleEQNode, DesignsRunToNearestAndTheCallersRoundingModeIsRestored)
{
    const StereoSignal in = Music(1024);
    EffectRunner nearest(kParametric), upward(kParametric);
    for (EffectRunner* r : {&nearest, &upward})
    {
        ApplyFixedSettings(*r, kParametric);
        // The controls are set while both runners are under the same rounding mode, so that any
        // difference must come from the design.
        r->Adaptor().SetParameter(EQ::kLMFGain, 0.83f);
        r->Adaptor().SetParameter(EQ::kHMFQ, 0.17f);
    }
    const StereoSignal expected = nearest.Process(in.left, in.right);
    const int saved = std::fegetround();
    std::fesetround(FE_UPWARD);
    upward.VoiceOf<EQ::Voice>().UpdateCoeffs(&upward.Info());
    const int during = std::fegetround();
    // The mode is put back before the first expectation, so neither the checks nor the tests that
    // follow run while rounding upwards.
    std::fesetround(saved);
    EXPECT_EQ(during, FE_UPWARD);
    const auto& a = nearest.VoiceOf<EQ::Voice>().m_band[EQ::kLMF];
    const auto& b = upward.VoiceOf<EQ::Voice>().m_band[EQ::kLMF];
    // Exact equality on purpose: rounding upwards inside a design would show in the last bits,
    // which a tolerance would hide.
    EXPECT_EQ(a.m_b0, b.m_b0);
    EXPECT_EQ(a.m_a1, b.m_a1);
    EXPECT_EQ(a.m_a2, b.m_a2);
}

TEST(ConsoleEQNode, CurvesMapTheBandsAndFlatLineTheOnesSwitchedOut)
{
    EffectRunner runner(kDJ, 48000.0f);
    ApplyFixedSettings(runner, kDJ);
    runner.Adaptor().SetParameter(EQ::kLFGain, 0.95f);
    runner.Adaptor().SetParameter(EQ::kHMFGain, 0.2f);
    auto& node = static_cast<EQ&>(runner.Node());
    // The x axis is logarithmic from 20 Hz to 20 kHz, so its middle is sqrt(20 * 20000) = 632.4555
    // Hz. The y axis is linear from -20 to 20 dB, with 0 dB at 0.5.
    EXPECT_DOUBLE_EQ(node.ConvertToUnitsFromVal01X(0), 20);
    EXPECT_DOUBLE_EQ(node.ConvertToUnitsFromVal01X(1), 20000);
    EXPECT_NEAR(node.ConvertToVal01FromUnitsX(632.4555), 0.5, 1e-7);
    EXPECT_DOUBLE_EQ(node.ConvertToUnitsFromVal01Y(0.75), 10);
    EXPECT_DOUBLE_EQ(node.ConvertToVal01FromUnitsY(0), 0.5);
    EXPECT_DOUBLE_EQ(node.ConvertToVal01FromUnitsY(30), 1.25); // no clamp

    Band lf;
    VSSLEqCommon::SSLlowshelf(HertzAt(0.3, 40, 600), DecibelsAt(0.95, 16.5), 48000, lf.b, lf.a);
    std::vector<float> curve(128);
    ASSERT_TRUE(node.GetDisplayVisualisationPart(EQ::kLF, curve));
    for (size_t i = 0; i < curve.size(); ++i)
    {
        // Point i stands at i / 128, so the last one is at 127 / 128, about 18.9 kHz, and not at
        // 20 kHz.
        const double f = 20 * std::pow(10.0, 3.0 * i / 128.0);
        ASSERT_NEAR(curve[i], (DecibelsOf(lf.Magnitude(f, 48000)) + 20) / 40, 1e-5) << i;
    }
    EXPECT_GT(curve[0], 0.5f + 10.0f / 40);
    // The vector still holds the low shelf's curve, so the call must overwrite every point with 0
    // dB, and it reports success even for an index that is no band.
    for (const int band : {int(EQ::kLMF), 7, -1}) // switched out, or no such band
    {
        ASSERT_TRUE(node.GetDisplayVisualisationPart(band, curve));
        for (float y : curve) ASSERT_EQ(y, 0.5f) << band;
    }
    // Row 0 receives the x positions and row 1 the summed curve, which is why the single row
    // further down is refused.
    VArray2<float> all(2, 64);
    ASSERT_TRUE(node.GetDisplayVisualisation(all));
    std::vector<float> lfOnly(64), hmf(64), hf(64);
    node.GetDisplayVisualisationPart(EQ::kLF, lfOnly);
    node.GetDisplayVisualisationPart(EQ::kHMF, hmf);
    node.GetDisplayVisualisationPart(EQ::kHF, hf);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_FLOAT_EQ(all(0, i), i / 64.0f);
        // Decibels add across bands.
        EXPECT_NEAR(all(1, i) - 0.5, (lfOnly[i] - 0.5) + (hmf[i] - 0.5) + (hf[i] - 0.5), 1e-5) << i;
    }
    VArray2<float> oneRow(1, 8);
    EXPECT_FALSE(node.GetDisplayVisualisation(oneRow));
    EXPECT_EQ(runner.VoiceOf<EQ::Voice>().m_designCount, 0); // curves never design into the voice
}

TEST(ConsoleEQNode, CurvesAreDrawnWhileTheAudioThreadProcesses)
{
    EffectRunner runner(kDJ);
    ApplyFixedSettings(runner, kDJ);
    runner.Adaptor().SetParameter(EQ::kHFGain, 0.8f);
    auto& node = static_cast<EQ&>(runner.Node());
    std::vector<float> before(100);
    // Drawn before the thread exists, as the reference. The controls do not change afterwards, so
    // a curve that differs by one bit would have picked up something from the running voice.
    node.GetDisplayVisualisationPart(EQ::kHF, before);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        const StereoSignal in = Music(2048);
        while (!stop.load()) runner.Process(in.left, in.right);
    });
    std::vector<float> curve(100);
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(node.GetDisplayVisualisationPart(EQ::kHF, curve));
        ASSERT_EQ(curve, before);
    }
    stop.store(true);
    audio.join();
}

TEST(EQNodes, SilenceAfterALoudBurstLeavesNoSubnormalOutputOrState)
{
    for (const int type : {1, 2, 3, 4, 5})
    {
        SCOPED_TRACE(type);
        EffectRunner runner(type);
        if (type == kParametric || type == kDJ)
        {
            ApplyFixedSettings(runner, type);
            for (int port : {EQ::kLFGain, EQ::kLMFGain, EQ::kHMFGain, EQ::kHFGain}) runner.Adaptor().SetParameter(port, 0.9f);
        }
        if (type == 5)
        {
            runner.Set(VFilterEQ2S::kMode, 3);
            runner.Set(VFilterEQ2S::kQ, 4);
            runner.Set(VFilterEQ2S::kFreq, -3);
        }
        EXPECT_EQ(DenormalRun(runner), 0);
        if (type == kParametric || type == kDJ)
        {
            // The casts test the history in the range of float: 1e-40 is a normal double but a
            // subnormal float, as those begin below about 1.18e-38.
            for (const VFilterEQCommon& s : runner.VoiceOf<EQ::Voice>().m_band)
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_EQ(CountSubnormals({float(s.m_y1[ch]), float(s.m_y2[ch]), float(s.m_x1[ch])}), 0);
        }
        if (type == 5)
        {
            for (const VFilterEQCommon& s : runner.VoiceOf<VFilterEQ2S::Voice>().m_section)
                EXPECT_GT(std::fabs(s.m_y1[0]), 1e-30); // held off the subnormals by the offset
        }
    }
}

TEST(EQNodes, MonoProcessingRunsTheFirstChannel)
{
    for (const int type : {1, 2, 3, 5})
    {
        EffectRunner runner(type);
        const Signal in = SeededNoise(2048, 13, 0.5f);
        const Signal out = runner.ProcessMono(in);
        // A new runner, so that no history from the mono run enters the stereo one.
        const StereoSignal stereo = EffectRunner(type).Process(in, in);
        EXPECT_TRUE(BitExact(out, stereo.left)) << type;
    }
}
