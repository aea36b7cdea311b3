// The Vari-EQ node and its section: every mode's measured sine gain against
// the cookbook response computed here, mode rounding, the Q floor and the
// frequency limit, what a mode change and a frequency change do to the
// history, and the response curve.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VDSPNodeCatalogue.h"
#include "VFilterEQ2S.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// Catalogue type number of the node under test; the first test ties 5 to the class name
// VFilterEQ2S.
constexpr int kVariEQ = 5;
constexpr double kRate = 44100.0;

// |H(e^jw)| of the cookbook design of a mode, built from a0..a2 as written
// there, with the same limits on frequency and Q.
double CookbookMagnitude(int mode, double f0, double Q, double gainDB, double f, double fs)
{
    // The limits are float literals widened to double, so they carry float rounding. At 44100 Hz
    // they hold the design frequency between about 0.44 Hz and 19845 Hz. The probe frequency f is
    // not limited.
    const double t = std::clamp(f0 / fs, double(1e-5f), double(0.45f));
    Q = std::clamp(Q, 0.5, 1000.0);
    const double w0 = 2 * M_PI * t, cs = std::cos(w0), alpha = std::sin(w0) / (2 * Q);
    // A is the square root of the linear gain, hence 40 and not 20. At its centre a bell measures
    // (alpha * A) / (alpha / A) = A * A: for 12 dB, A is about 1.995 and the gain about 3.98.
    const double A = std::pow(10.0, gainDB / 40), sA = 2 * std::sqrt(A) * alpha;
    // These a0..a2 serve modes 3 to 8 unchanged; the bell replaces a0 and a2, and the shelves
    // replace all three. The zeros matter too, as both band-passes leave b1 alone.
    double b0 = 0, b1 = 0, b2 = 0, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
    switch (mode)
    {
    case 0: b0 = 1 + alpha * A, b1 = -2 * cs, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a2 = 1 - alpha / A; break;
    case 1:
        b0 = A * ((A + 1) - (A - 1) * cs + sA), b1 = 2 * A * ((A - 1) - (A + 1) * cs), b2 = A * ((A + 1) - (A - 1) * cs - sA);
        a0 = (A + 1) + (A - 1) * cs + sA, a1 = -2 * ((A - 1) + (A + 1) * cs), a2 = (A + 1) + (A - 1) * cs - sA;
        break;
    case 2:
        b0 = A * ((A + 1) + (A - 1) * cs + sA), b1 = -2 * A * ((A - 1) + (A + 1) * cs), b2 = A * ((A + 1) + (A - 1) * cs - sA);
        a0 = (A + 1) - (A - 1) * cs + sA, a1 = 2 * ((A - 1) - (A + 1) * cs), a2 = (A + 1) - (A - 1) * cs - sA;
        break;
    case 3: b0 = (1 - cs) / 2, b1 = 1 - cs, b2 = (1 - cs) / 2; break;
    // The two band-passes differ in peak gain. Here the centre gain is Q * alpha / alpha = Q, so Q
    // 4 gives about 12 dB, while mode 5 peaks at 0 dB whatever the Q.
    case 4: b0 = Q * alpha, b2 = -Q * alpha; break;
    case 5: b0 = alpha, b2 = -alpha; break;
    case 6: b0 = (1 + cs) / 2, b1 = -(1 + cs), b2 = (1 + cs) / 2; break;
    case 7: b0 = 1, b1 = -2 * cs, b2 = 1; break;
    // The numerator is the denominator with its coefficients reversed, so the magnitude is 1 at
    // every frequency and only the phase changes.
    default: b0 = 1 - alpha, b1 = -2 * cs, b2 = 1 + alpha; break;
    }
    // z1 stands for a delay of one sample at frequency f. The coefficients need no division by a0,
    // since a common scale cancels in the ratio.
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / fs), z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
}

// The Freq port counts octaves from 800 Hz: 400 Hz is -1, 1600 Hz is 1. This is the inverse of
// VFilterEQ2S::FrequencyOf.
float FreqValue(double hertz) { return static_cast<float>(std::log2(hertz / 800.0)); }

} // namespace

TEST(MultiModeEQ, PortTableModeItemsAndCatalogueEntries)
{
    const struct
    {
        int type;
        const char* className;
    } entries[] = {{1, "VAmpS"}, {2, "VStereoMixer"}, {3, "VEQSSLESeriesS"}, {4, "VEQSSLESeriesS"}, {5, "VFilterEQ2S"}};
    for (const auto& e : entries)
    {
        const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(e.type);
        ASSERT_NE(entry, nullptr) << e.type;
        EXPECT_STREQ(entry->nodeClass->Name(), e.className);
        EXPECT_EQ(entry->nodeCount, 1);
    }
    // Two nodes of the same type are needed for the later checks that they share one mode
    // convertor and that it is registered once.
    EffectRunner runner(kVariEQ), other(kVariEQ);
    ExpectPortTable(runner.Node(), "VFilterEQ2S", "Vendrasil/Filter/A-EQ2",
                    {{"Mode", 0, 0, 8, "VFilterEQ2S::ConvertMode"},
                     {"Freq", 0, -4, 4.5f, "VConvertFrequencyPitch"},
                     {"Q", 0.25f, 0.5f, 4, "VConvertDoubleLog"},
                     {"Gain", 0, -15, 15, "VConvertDecibel"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    // The default Q of 0.25 lies below the port's lower end of 0.5, so its normalised position is
    // held at 0 and does not go negative.
    EXPECT_EQ(runner.Node().GetControlIn(VFilterEQ2S::kQ)->GetValue01(), 0.0f);
    auto* modes = static_cast<VConvertEnum*>(VFilterEQ2S::ConvertMode::GetConvertor());
    const char* items[] = {"Bell", "Low Shelf", "High Shelf", "LPF", "BPF", "BPF 0dB", "HPF", "Notch", "Allpass"};
    ASSERT_EQ(modes->EnumCount(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(modes->ItemName(i), items[i]);
    int listed = 0;
    // Counts entries by pointer identity; a second registration by the second node would make this
    // 2.
    for (int i = 0; i < GetConvertorList()->GetCount(); ++i) listed += GetConvertorList()->GetAt(i) == modes;
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(other.Node().GetControlIn(0)->GetConvert(), modes);
    // The ends of the port range: 800 * 2^-4 is 50 Hz, and 800 * 2^4.5 is about 18101.9 Hz.
    EXPECT_NEAR(VFilterEQ2S::FrequencyOf(-4), 50.0f, 1e-3f);
    EXPECT_NEAR(VFilterEQ2S::FrequencyOf(4.5f), 18101.9f, 0.1f);
    EXPECT_EQ(VFilterEQ2S::FrequencyOf(0), 800.0f);
}

TEST(MultiModeEQ, EveryModeMeasuresAsItsCookbookResponse)
{
    // Some cut filters and the allpass get a non-zero gain on purpose: the reference ignores gain
    // for them, so a node that let it in would miss the expected level. The highest probe is 5000
    // * 4 = 20000 Hz, still below half the rate.
    const struct
    {
        int mode;
        double f0, Q, gain;
    } cases[] = {{0, 1000, 2, 9},   {0, 300, 0.7, -12}, {1, 200, 0.9, 10}, {2, 5000, 0.707, -8},
                 {3, 1200, 3, 6},   {4, 800, 4, 0},     {5, 2500, 1.5, 0}, {6, 400, 0.5, -6},
                 {7, 1000, 1, 0},   {8, 3000, 2, 12}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " " << c.f0 << " Hz Q " << c.Q << " " << c.gain << " dB");
        for (const double ratio : {0.25, 0.7, 1.0, 1.6, 4.0})
        {
            const double f = c.f0 * ratio;
            // A fresh runner for each probe keeps the ringing of the previous sine out of the
            // measurement.
            EffectRunner runner(kVariEQ);
            runner.Set(VFilterEQ2S::kMode, static_cast<float>(c.mode));
            runner.Set(VFilterEQ2S::kFreq, FreqValue(c.f0));
            runner.Set(VFilterEQ2S::kQ, static_cast<float>(c.Q));
            runner.Set(VFilterEQ2S::kGain, static_cast<float>(c.gain));
            const Signal in = Sine(22050, f, kRate, 0.5);
            const StereoSignal out = runner.Process(in, in);
            const double expected = CookbookMagnitude(c.mode, c.f0, c.Q, c.gain, f, kRate);
            const double measured = SettledSineAmplitude(out.left, f, kRate, 11025) / 0.5;
            // The ideal notch response at its centre is zero, which has no usable decibel value to
            // compare with, so a ceiling of -60 dB takes the place of the tolerance.
            if (c.mode == 7 && ratio == 1.0)
                EXPECT_LT(DecibelsOf(measured), -60.0);
            else
                EXPECT_NEAR(DecibelsOf(measured), DecibelsOf(expected), c.mode == 8 ? 0.01 : 0.05) << f << " Hz";
            // Both channels got the same input, so any difference would mean that the two sections
            // were designed or run differently.
            EXPECT_TRUE(BitExact(out.left, out.right));
        }
    }
}

TEST(MultiModeEQ, ModesRoundAndHoldAndQAndFrequencyAreLimited)
{
    // Halves round upwards and not to even: 0.5 gives 1 and 2.5 gives 3, while 2.49 stays 2.
    // Values beyond the list are held at its ends, so 100 gives 8 and -1 gives 0.
    const struct
    {
        float value;
        int mode;
    } cases[] = {{9.0f, 8}, {100.0f, 8}, {-1.0f, 0}, {-0.4f, 0}, {2.5f, 3}, {2.49f, 2}, {7.5f, 8}, {0.5f, 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(VFilterEQ2S::ModeOf(c.value), c.mode) << c.value;
        EffectRunner runner(kVariEQ);
        runner.Node().GetControlIn(VFilterEQ2S::kMode)->SetValueExtendMinMax(c.value);
        // The section takes its mode during processing, not when the control is set, so a short
        // block has to run before m_mode is read.
        runner.Process(Signal(64, 0.1f), Signal(64, 0.1f));
        EXPECT_EQ(runner.VoiceOf<VFilterEQ2S::Voice>().m_section[1].m_mode, c.mode) << c.value;
    }

    // Q below 0.5 (the port's default) designs as 0.5; a frequency above
    // 0.45 of the rate designs at 0.45 of it.
    EffectRunner low(kVariEQ, 22050.0f);
    // Q is left at its default of 0.25. Freq 4.5 is about 18102 Hz, or 0.82 of the 22050 Hz rate,
    // so both limits act in this one design.
    low.Set(VFilterEQ2S::kMode, 3);
    low.Set(VFilterEQ2S::kFreq, 4.5f);
    low.Process(Signal(64, 0.1f), Signal(64, 0.1f));
    VFilterEQCommon expected;
    expected.SetCoeffs(3, 0.45f, 0.5f, 0.0f);
    const VFilterEQCommon& s = low.VoiceOf<VFilterEQ2S::Voice>().m_section[0];
    // The section remembers the Q as requested; the floor of 0.5 goes into the coefficients only,
    // which the comparison below shows.
    EXPECT_EQ(s.m_q, 0.25f);
    for (const auto& [got, want] : {std::pair{s.m_b0, expected.m_b0}, {s.m_b1, expected.m_b1}, {s.m_a1, expected.m_a1},
                                    {s.m_a2, expected.m_a2}})
        EXPECT_DOUBLE_EQ(got, want);
    VFilterEQCommon lowest;
    // The lower frequency limit: 1e-7 of the rate must design exactly as 1e-5 does.
    lowest.SetCoeffs(6, 1e-7f, 1.0f, 0.0f);
    VFilterEQCommon atLimit;
    atLimit.SetCoeffs(6, 1e-5f, 1.0f, 0.0f);
    EXPECT_DOUBLE_EQ(lowest.m_a1, atLimit.m_a1);
}

TEST(MultiModeEQ, ZeroGainShapesAreTheIdentityAndTheFiltersIgnoreTheGain)
{
    for (int mode = 0; mode < 9; ++mode)
    {
        VFilterEQCommon plain, boosted;
        plain.SetCoeffs(mode, 0.02f, 1.3f, 0.0f);
        boosted.SetCoeffs(mode, 0.02f, 1.3f, 11.0f);
        // The second value, 0.1257, is 2 * pi * 0.02, the design frequency itself, where a bell
        // would deviate most.
        for (const double w : {0.01, 0.1257, 0.5, 2.0})
        {
            const double flat = std::abs(plain.Response(w));
            // At 0 dB, A is 1 and the numerator of a bell or shelf equals its denominator, so the
            // response is 1 up to rounding. The other modes are compared exactly, because gain
            // must not enter their arithmetic at all.
            if (mode <= 2)
                EXPECT_NEAR(flat, 1.0, 1e-12) << mode;
            else
                EXPECT_EQ(std::abs(boosted.Response(w)), flat) << mode;
        }
    }
}

TEST(MultiModeEQ, AModeChangeClearsTheHistoryAndAFrequencyChangeKeepsIt)
{
    EffectRunner runner(kVariEQ, 44100.0f, 256);
    runner.Set(VFilterEQ2S::kMode, 3);
    runner.Set(VFilterEQ2S::kQ, 4);
    runner.Set(VFilterEQ2S::kFreq, FreqValue(200));
    // The impulse sits late in the block, so the filter is still ringing when the silent block
    // follows.
    const Signal impulse = Impulse(256, 1.0f, 200), silence(256, 0.0f);
    runner.Process(impulse, impulse);

    // The ringing runs on across a new frequency...
    runner.Set(VFilterEQ2S::kFreq, FreqValue(250));
    StereoSignal out = runner.Process(silence, silence);
    EXPECT_GT(Peak(out.left.data(), 256), 1e-3);
    // ...and stops dead at a new mode: only the 1e-8 offset is left.
    runner.Set(VFilterEQ2S::kMode, 6);
    out = runner.Process(silence, silence);
    // An exact zero in the first sample shows that no old history leaks into the new mode. The
    // rest of the block gets a small bound instead, because of the offset.
    EXPECT_EQ(out.left[0], 0.0f);
    EXPECT_LT(Peak(out.left.data(), 256), 1e-6);

    VFilterEQCommon section;
    section.SetCoeffs(0, 0.01f, 1.0f, 6.0f);
    // One impulse and nine zeros leave a decaying tail in the history, so keeping it and clearing
    // it can be told apart.
    for (int i = 0; i < 10; ++i) section.Tick(i == 0 ? 1.0f : 0.0f);
    const double y1 = section.m_y1[0], x1 = section.m_x1[0];
    section.SetCoeffs(0, 0.02f, 2.0f, -3.0f);
    EXPECT_EQ(section.m_y1[0], y1);
    EXPECT_EQ(section.m_x1[0], x1);
    const double b0 = section.m_b0;
    section.SetCoeffs(0, 0.02f, 2.0f, -3.0f); // unchanged: nothing happens
    EXPECT_EQ(section.m_b0, b0);
    // Frequency, Q and gain repeat the previous call, so the mode alone accounts for the cleared
    // history.
    section.SetCoeffs(1, 0.02f, 2.0f, -3.0f);
    EXPECT_EQ(section.m_y1[0], 0.0);
    EXPECT_EQ(section.m_x2[0], 0.0);
    section.SetCoeffs(12, 0.02f, 2.0f, -3.0f); // no such mode: zero coefficients
    EXPECT_EQ(section.m_b0, 0.0);
    EXPECT_EQ(section.m_a2, 0.0);
}

TEST(MultiModeEQ, ResetRestartsBothSectionsAndDesignsAfresh)
{
    EffectRunner runner(kVariEQ);
    runner.Set(VFilterEQ2S::kMode, 0);
    runner.Set(VFilterEQ2S::kGain, 9);
    const StereoSignal in{SeededNoise(2048, 4), SeededNoise(2048, 5)};
    const StereoSignal first = runner.Process(in.left, in.right);
    // Guards the comparison below: if the node passed its input through, equal runs would say
    // nothing about the reset.
    EXPECT_FALSE(BitExact(first.left, in.left));
    runner.Reset();
    const auto& voice = runner.VoiceOf<VFilterEQ2S::Voice>();
    // No rounded mode is ever -1, so the next block sees a mode change and designs again. The
    // controls are not set again after Reset, so equal output also shows that they keep their
    // values.
    EXPECT_EQ(voice.m_section[0].m_mode, -1);
    EXPECT_EQ(voice.m_section[1].m_b0, 0.0);
    const StereoSignal again = runner.Process(in.left, in.right);
    EXPECT_TRUE(BitExact(first.left, again.left));
    EXPECT_TRUE(BitExact(first.right, again.right));
}

TEST(MultiModeEQ, CurveFollowsTheResponseWithinTwentyDecibels)
{
    // The 30 dB case goes beyond the port's 15 dB to drive the curve over its top edge.
    const struct
    {
        int mode;
        double f0, Q, gain;
    } cases[] = {{0, 1000, 2, 12}, {3, 300, 4, 0}, {7, 2000, 1, 0}, {0, 500, 1, 30}, {2, 3000, 0.7, -15}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        EffectRunner runner(kVariEQ, 48000.0f);
        runner.Set(VFilterEQ2S::kMode, static_cast<float>(c.mode));
        runner.Set(VFilterEQ2S::kFreq, FreqValue(c.f0));
        runner.Set(VFilterEQ2S::kQ, static_cast<float>(c.Q));
        runner.Set(VFilterEQ2S::kGain, static_cast<float>(c.gain));
        // Nothing has been processed yet, so the curve has to come from the control values and not
        // from the voice's sections.
        const auto& node = static_cast<const VFilterEQ2S&>(runner.Node());
        // The fill value lies outside the curve's range of 0 to 1, so a point left unwritten fails
        // the comparison.
        std::vector<float> curve(200, -1.0f);
        ASSERT_TRUE(node.GetDisplayVisualisationPart(curve));
        bool clampedLow = false, clampedHigh = false;
        for (size_t i = 0; i < curve.size(); ++i)
        {
            // Points are spaced evenly in log frequency over three decades from 20 Hz: index 100
            // is about 632 Hz and index 199 about 19.3 kHz.
            const double f = 20 * std::pow(10.0, 3.0 * i / 200.0);
            const double g = std::clamp(DecibelsOf(CookbookMagnitude(c.mode, c.f0, c.Q, c.gain, f, 48000)), -20.0, 20.0);
            // -20 to 20 dB maps onto 0 to 1, so 0 dB is 0.5 and 12 dB is 0.8. The tolerance is
            // 0.05 dB in the same units.
            ASSERT_NEAR(curve[i], (g + 20) / 40, 0.05 / 40) << i;
            clampedLow |= curve[i] == 0.0f;
            clampedHigh |= curve[i] == 1.0f;
        }
        // A low-pass at 300 Hz is 20 dB down from roughly 1 kHz, so its curve must reach the
        // bottom edge exactly.
        if (c.mode == 3)
        {
            EXPECT_TRUE(clampedLow);
        }
        if (c.gain > 20)
        {
            EXPECT_TRUE(clampedHigh);
        }
        // Drawing never touches the voice.
        EXPECT_EQ(runner.VoiceOf<VFilterEQ2S::Voice>().m_section[0].m_mode, -1);
    }
    // An empty buffer is valid: the call still reports success with no points to fill.
    std::vector<float> empty;
    EffectRunner runner(kVariEQ);
    EXPECT_TRUE(static_cast<const VFilterEQ2S&>(runner.Node()).GetDisplayVisualisationPart(empty));
}

TEST(MultiModeEQ, BlockRunsEqualTheSampleBySampleSection)
{
    const Signal left = SeededNoise(300, 21), right = SeededNoise(300, 22);
    VFilterEQCommon perSample[3], block[3];
    for (int k = 0; k < 3; ++k)
    {
        // Gives modes 0, 3 and 6 at three frequencies. Both arrays get identical designs, so any
        // later difference comes from the way they are run.
        perSample[k].SetCoeffs(k * 3, 0.013f * (k + 1), 0.9f, 7.0f);
        block[k].SetCoeffs(k * 3, 0.013f * (k + 1), 0.9f, 7.0f);
    }
    Signal monoRef(300), stereoL(300), stereoR(300), pairA(300), pairB(300);
    for (size_t i = 0; i < 300; ++i)
    {
        monoRef[i] = perSample[0].Tick(left[i]);
        // TickStereo overwrites its arguments, so the outputs are first loaded with the input; l
        // and r are copies for the same reason.
        stereoL[i] = left[i];
        stereoR[i] = right[i];
        perSample[1].TickStereo(stereoL[i], stereoR[i]);
    }
    // perSample[2] is designed but never run itself, so both copies start with the same
    // coefficients and an empty history.
    VFilterEQCommon a = perSample[2], b = perSample[2];
    for (size_t i = 0; i < 300; ++i)
    {
        pairA[i] = a.Tick(left[i]);
        pairB[i] = b.Tick(right[i]);
    }

    Signal mono(300), l = left, r = right, outA(300), outB(300);
    // Splitting the run at 120 samples checks that the state carries over from one call to the
    // next.
    block[0].Process(left.data(), mono.data(), 120);
    block[0].Process(left.data() + 120, mono.data() + 120, 180);
    block[1].ProcessStereo(l.data(), r.data(), 300);
    VFilterEQCommon c = block[2], d = block[2];
    // ProcessPair advances two separate mono sections together; it must match ticking each of them
    // alone.
    VFilterEQCommon::ProcessPair(c, left.data(), outA.data(), d, right.data(), outB.data(), 300);
    EXPECT_TRUE(BitExact(mono, monoRef));
    EXPECT_TRUE(BitExact(l, stereoL));
    EXPECT_TRUE(BitExact(r, stereoR));
    EXPECT_TRUE(BitExact(outA, pairA));
    EXPECT_TRUE(BitExact(outB, pairB));
    // Equal output does not prove equal state at the end, and the next block starts from that
    // state. Index 1 is the second channel's history, which the stereo run exercises.
    for (const auto& [x, y] : {std::pair{&block[0], &perSample[0]}, {&block[1], &perSample[1]}, {&c, &a}, {&d, &b}})
    {
        EXPECT_EQ(x->m_offset, y->m_offset);
        EXPECT_EQ(x->m_y1[0], y->m_y1[0]);
        EXPECT_EQ(x->m_x2[1], y->m_x2[1]);
    }
}
