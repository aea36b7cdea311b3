// The sweeping effects: the shared LFO table readings, the four-point line
// read and the line sizing, then each node against what its delays, LFOs and
// mixes must give, driven through the catalogue and the node adaptor.

#include "DiodeShaper.h"
#include "EffectTestSupport.h"
#include "ModulationPrimitives.h"
#include "VChorusS.h"
#include "VDSPNodeCatalogue.h"
#include "VFilterPhaser8.h"
#include "VFlangerS.h"
#include "VFreqShifterS.h"
#include "VPhaseArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kFlanger = 16, kChorus = 17, kPhaser = 18, kFreqShifter = 25, kPhaseArray = 27;
constexpr double kRate = 44100.0;

// Fixes the seed source for the test's scope, so the wander repeats.
struct FixedSeeds
{
    // The seed base is set through static calls and not per runner, so the object must be made
    // before the EffectRunner whose wander should repeat. The end of its scope goes back to the
    // clock, not to an earlier fixed base, so two such objects should not be nested.
    explicit FixedSeeds(std::uint32_t base) { VFoundation::VSeedSource::FixBaseSeed(base); }
    ~FixedSeeds() { VFoundation::VSeedSource::UseClock(); }
};

// Sums each point times the cubic that is 1 at its own place and 0 at the other three. f is the
// distance past y[1]: f = 0 gives y[1] itself, and f = 0.5 weighs the points by -1/16, 9/16, 9/16
// and -1/16.
double Lagrange4(const double y[4], double f)
{
    // Through the points at -1, 0, 1, 2.
    const double xs[4] = {-1, 0, 1, 2};
    double sum = 0;
    for (int i = 0; i < 4; ++i)
    {
        double l = 1;
        for (int j = 0; j < 4; ++j)
            if (j != i) l *= (f - xs[j]) / (xs[i] - xs[j]);
        sum += y[i] * l;
    }
    return sum;
}

} // namespace

// --- shared primitives

TEST(ModulationPrimitives, TableReadingsFollowSineAndCosineWithinTheInterpolationError)
{
    // Linear interpolation of 0.5 sin over steps of 2 pi / 2048, plus float rounding.
    const double bound = 0.5 * std::pow(2 * M_PI / 2048, 2) / 8 + 1e-7;
    // The bound is the largest error of a straight line between table points, step squared over 8
    // times the peak second derivative: about 5.9e-7, or 6.9e-7 with the rounding term.
    double worstSin = 0, worstCos = 0;
    for (int i = 0; i < 20000; ++i)
    {
        // Twenty thousand phases do not line up with the 2048 table steps, so most readings fall
        // between entries, where the error is.
        const float p = static_cast<float>(i) / 20000.0f;
        worstSin = std::max(worstSin, std::fabs(Modulation::SineReading(p) - 0.5 * std::sin(2 * M_PI * p)));
        worstCos = std::max(worstCos, std::fabs(Modulation::CosineReading(p) - 0.5 * std::cos(2 * M_PI * p)));
    }
    EXPECT_LT(worstSin, bound);
    EXPECT_LT(worstCos, bound);
}

TEST(ModulationPrimitives, FourPointReadIsTheCubicLagrangeAndExactOnWholeIndicesAcrossTheWrap)
{
    VBufferPow2 line;
    ASSERT_TRUE(line.SetSize(16));
    const Signal noise = SeededNoise(16, 3);
    for (std::uint32_t i = 0; i < 16; ++i) line[i] = noise[i];
    for (float q : {0.0f, 0.25f, 5.5f, 14.75f, 15.9f, -0.5f, -3.125f})
    {
        // Floor rather than truncation keeps the fraction between 0 and 1 for negative positions:
        // -3.125 gives n = -4 and a fraction of 0.875. The casts turn a negative index into a
        // large unsigned one, which still lands on the right slot because 16 divides 2^32 and the
        // line wraps its index.
        const int n = static_cast<int>(std::floor(q));
        const double y[4] = {line[static_cast<std::uint32_t>(n - 1)], line[static_cast<std::uint32_t>(n)],
                             line[static_cast<std::uint32_t>(n + 1)], line[static_cast<std::uint32_t>(n + 2)]};
        EXPECT_NEAR(Modulation::FourPointRead(line, q), Lagrange4(y, q - n), 2e-6) << q;
    }
    // With no fraction the read must return the stored sample itself, so this compares for
    // equality. The range passes both ends of the line: -3 is slot 13 and 17 is slot 1.
    for (int n = -3; n < 18; ++n)
        EXPECT_EQ(Modulation::FourPointRead(line, static_cast<float>(n)), line[static_cast<std::uint32_t>(n)]) << n;
}

TEST(ModulationPrimitives, LinesAreSizedToTheNextPowerOfTwoOfTheNearestWholeLength)
{
    // The length is rounded to the nearest whole number before the power of two is sought: 8192.4
    // stays at 8192, while 8192.6 becomes 8193 and needs 16384. A length of 0 still gives one
    // slot, so the line is not empty.
    const struct
    {
        float length;
        std::uint32_t size;
    } cases[] = {{7684.0f, 8192}, {8192.4f, 8192}, {8192.6f, 16384}, {1.4f, 1}, {0.0f, 1}, {4.6f, 8}, {3.4f, 4}};
    for (const auto& c : cases)
    {
        VBufferPow2 line;
        ASSERT_TRUE(Modulation::SizeLine(line, c.length));
        EXPECT_EQ(line.Size(), c.size) << c.length;
    }
}

// --- flanger

namespace {

// Runs whole seconds of silence, so that smoothed delays reach their targets and the lines hold
// zeros before anything is measured. Set the ports first; a port changed afterwards starts a new
// glide. The same runner comes back by reference.
EffectRunner& Settle(EffectRunner& r, int seconds = 1)
{
    const Signal silence(static_cast<size_t>(kRate) * static_cast<size_t>(seconds), 0.0f);
    r.Process(silence, silence);
    return r;
}

// Phase is not set here and stays at its default 0.5 unless a test sets it. With depth 0 the
// frequency still matters: the delay smoother moves by a share tied to it, so a test that needs
// the delay to reach Pos must pass a frequency above 0.
void SetFlanger(EffectRunner& r, float freq, float depth, float pos, float feedback, float spread = 1.0f,
                float mode = 0.0f, float wet = 1.0f)
{
    r.Set(VFlangerS::kFreq, freq);
    r.Set(VFlangerS::kDepth, depth);
    r.Set(VFlangerS::kPos, pos);
    r.Set(VFlangerS::kFeedback, feedback);
    r.Set(VFlangerS::kSpread, spread);
    r.Set(VFlangerS::kMode, mode);
    r.Set(VFlangerS::kWetMix, wet);
}

// The port carries the delay in seconds times 50, so Pos 0.005 reads as 0.25.
float TimeOut(EffectRunner& r) { return *r.Node().GetVoice(0)->GetControlOutPtr(0); }

} // namespace

TEST(FlangerNode, PortTableDescriptorAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kFlanger);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VFlangerS::TheClass());
    EXPECT_EQ(entry->nodeCount, 1);
    EffectRunner r(kFlanger);
    ExpectPortTable(r.Node(), "VFlangerS", "Vendrasil/FX/A-FlangerS",
                    {{"Freq", 0.1f, 0, 5, "VConvertFrequency"},
                     {"Depth", 0.2f, 0, 1, "VConvertPercentage"},
                     {"Pos", 0, 0, 0.01f, "VConvertTime"},
                     {"Feedback", 0.2f, 0, 1, "VConvertPercentage"},
                     {"Spread", 1, 0, 1, "VConvertPercentage"},
                     {"Phase", 0.5f, 0, 1, "VConvertAngle"},
                     {"Mode", 0, 0, 1, "VFlangerS::ConvertMode"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    EXPECT_STREQ(r.Node().GetControlOut(0)->Name(), "TimeOut");
}

TEST(FlangerNode, LinesHoldTheSameSamplesAtEveryRate)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        EffectRunner r(kFlanger, rate);
        const auto& v = r.VoiceOf<VFlangerS::Voice>();
        // The sweep range is a number of samples and not a time: 3840 samples are 87 ms at 44100
        // Hz but 40 ms at 96000 Hz.
        EXPECT_EQ(v.m_capacity, 3840.0f) << rate;
        EXPECT_EQ(v.m_lineL.Size(), 8192u) << rate;
        EXPECT_EQ(v.m_lineR.Size(), 8192u) << rate;
    }
}

TEST(FlangerNode, StaticDelayPutsTheCombNotchesWhereTheDelayGivesThem)
{
    // Wet = (x[n-2] + x[n-2-d]) / 2: notches at (k + 1/2) sr / d, peaks at k sr / d.
    const double d = 20;
    // With d = 20 the four tones are 2205 Hz (a peak, gain 1), 1102.5 and 3307.5 Hz (notches) and
    // 551.25 Hz, where the gain is cos(pi/4) = 0.707. The last one tells a true comb from one that
    // only has its ends right.
    for (double f : {kRate / d, 0.5 * kRate / d, 1.5 * kRate / d, 0.25 * kRate / d})
    {
        EffectRunner r(kFlanger);
        // At 5 Hz the smoother takes 8 x 5 / 44100 of the remaining way per sample, a time
        // constant near 1100 samples, so the second in Settle is about 40 of them.
        SetFlanger(r, 5.0f, 0.0f, static_cast<float>(d / kRate), 0.0f);
        Settle(r);
        EXPECT_NEAR(TimeOut(r), 50 * d / kRate, 1e-5);
        const Signal x = Sine(8192, f, kRate, 0.05);
        const StereoSignal out = r.Process(x, x);
        const double expected = std::fabs(std::cos(M_PI * f * d / kRate));
        EXPECT_NEAR(SettledSineAmplitude(out.left, f, kRate, 1024) / 0.05, expected, 0.01) << f;
        EXPECT_NEAR(SettledSineAmplitude(out.right, f, kRate, 1024) / 0.05, expected, 0.01) << f;
    }
}

TEST(FlangerNode, SweepPeriodFollowsFreqAndTheRightSweepLeadsByPhase)
{
    EffectRunner r(kFlanger, static_cast<float>(kRate), 1);
    SetFlanger(r, 5.0f, 0.5f, 0.001f, 0.0f);
    r.Set(VFlangerS::kPhase, 0.25f);
    const int period = 8820; // 44100 / 5
    const int n = 6 * period;
    Signal left(n), right(n);
    const Signal one(1, 0.0f);
    const auto& v = r.VoiceOf<VFlangerS::Voice>();
    r.m_realtimeChecked = false;
    for (int i = 0; i < n; ++i)
    {
        r.Process(one, one);
        left[static_cast<size_t>(i)] = v.m_delayL;
        right[static_cast<size_t>(i)] = v.m_delayR;
    }
    const double mean = Mean(left.data() + period, 4 * period);
    Signal centred(left);
    for (float& s : centred) s -= static_cast<float>(mean);
    // The phase steps by the float 5/sr; its float sum drifts by well under a sample a period.
    EXPECT_NEAR(Period(centred, 2 * period), period, 1.0);
    // The right LFO runs a quarter period ahead.
    double worst = 0;
    // Stopping at five periods keeps the index i + 2205 within the six that were recorded.
    for (int i = 2 * period; i < 5 * period; ++i)
        worst = std::max<double>(worst, std::fabs(right[static_cast<size_t>(i)] - left[static_cast<size_t>(i + period / 4)]));
    EXPECT_LT(worst, 0.5);
    // Depth 0.5 of 3840 samples over a base of 44.1, through the one-pole smoother
    // at k = 8 inc, whose gain at the LFO rate is 1 / |1 + j pi / 4|.
    double lo = 1e9, hi = -1e9;
    for (int i = 2 * period; i < 5 * period; ++i) lo = std::min<double>(lo, left[static_cast<size_t>(i)]), hi = std::max<double>(hi, left[static_cast<size_t>(i)]);
    EXPECT_NEAR(hi - lo, 1920 / std::sqrt(1 + M_PI * M_PI / 16), 15);
    EXPECT_GE(lo, 44.1 - 1);
    EXPECT_LE(hi, 44.1 + 1920 + 1);
}

TEST(FlangerNode, ModesSpreadAndWetMix)
{
    const Signal xl = Sine(4096, 8000, kRate, 0.05), xr = Sine(4096, 11000, kRate, 0.05, 1.0);
    {
        // Positive mode, no sweep: the input two samples late (the 40 Hz tracker
        // barely turns tones this high).
        EffectRunner r(kFlanger);
        SetFlanger(r, 1.0f, 0.0f, 0.0f, 0.0f);
        // Both taps read x[n-2] when the delay is 0, so their half sum is the input itself, two
        // samples late.
        const StereoSignal out = r.Process(xl, xr);
        for (int i = 2048; i < 4096; ++i)
        {
            // The tracker's phase lead at 8 kHz is 40/8000 rad of a 0.05 sine.
            ASSERT_NEAR(out.left[static_cast<size_t>(i)], xl[static_cast<size_t>(i - 2)], 3e-4) << i;
            ASSERT_NEAR(out.right[static_cast<size_t>(i)], xr[static_cast<size_t>(i - 2)], 3e-4) << i;
        }
    }
    {
        // Negative mode cancels the undelayed line.
        EffectRunner r(kFlanger);
        SetFlanger(r, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        const StereoSignal out = r.Process(xl, xr);
        EXPECT_LT(Peak(out.left.data() + 2048, 2048), 1e-6);
        EXPECT_LT(Peak(out.right.data() + 2048, 2048), 1e-6);
    }
    {
        // Spread 0: the same tap average on both sides, each with its own undelayed line.
        EffectRunner r(kFlanger);
        SetFlanger(r, 5.0f, 0.0f, 0.001f, 0.0f, 0.0f);
        Settle(r);
        // The averaged delayed tap is the same on both sides and drops out of left minus right;
        // what remains is half the difference of the undelayed lines.
        const StereoSignal out = r.Process(xl, xr);
        for (int i = 2048; i < 4096; ++i)
            ASSERT_NEAR(out.left[static_cast<size_t>(i)] - out.right[static_cast<size_t>(i)],
                        0.5 * (xl[static_cast<size_t>(i - 2)] - xr[static_cast<size_t>(i - 2)]), 3e-4)
                << i;
    }
    {
        // WetMix 0 is the dry input bit for bit.
        EffectRunner r(kFlanger);
        // The other ports are set to give a strong effect, and the match is asked from sample 0:
        // the flanger may not glide here from the default mix of 1.
        SetFlanger(r, 2.0f, 0.7f, 0.004f, 0.9f, 0.3f, 0.0f, 0.0f);
        const StereoSignal out = r.Process(xl, xr);
        EXPECT_TRUE(BitExact(out.left, xl));
        EXPECT_TRUE(BitExact(out.right, xr));
    }
    {
        EffectRunner r(kFlanger);
        SetFlanger(r, 5.0f, 0.0f, 0.005f, 0.0f);
        Settle(r);
        EXPECT_NEAR(TimeOut(r), 0.25, 1e-4);
    }
}

TEST(FlangerNode, FreqZeroHoldsTheDelaysWhereTheyAre)
{
    EffectRunner r(kFlanger);
    SetFlanger(r, 5.0f, 0.0f, 0.002f, 0.0f);
    Settle(r);
    const float held = TimeOut(r);
    // The smoother's step is proportional to Freq, so at 0 it does not move at all, however far
    // Pos and Depth set the new target; hence the comparison for equality.
    SetFlanger(r, 0.0f, 1.0f, 0.008f, 0.0f);
    Settle(r);
    EXPECT_EQ(TimeOut(r), held);
}

TEST(FlangerNode, FullFeedbackKeepsEveryLineSampleWithinTwo)
{
    EffectRunner r(kFlanger);
    SetFlanger(r, 0.3f, 0.3f, 0.002f, 1.0f);
    // The run of 88200 samples goes round the 8192-sample lines more than ten times, so each slot
    // checked below was written with feedback at 1 and noise at 4.
    const StereoSignal out = r.Process(SeededNoise(88200, 1, 4.0f), SeededNoise(88200, 2, 4.0f));
    const auto& v = r.VoiceOf<VFlangerS::Voice>();
    EXPECT_LE(Peak(v.m_lineL.Data(), static_cast<int>(v.m_lineL.Size())), 2.0);
    EXPECT_LE(Peak(v.m_lineR.Data(), static_cast<int>(v.m_lineR.Size())), 2.0);
    EXPECT_LE(Peak(out.left.data(), 88200), 4.0);
    EXPECT_LE(Peak(out.right.data(), 88200), 4.0);
}

TEST(FlangerNode, ResetMatchesAFreshVoiceAndRunsRepeatBitForBit)
{
    const Signal a = SeededNoise(20000, 5), b = SeededNoise(20000, 6);
    EffectRunner fresh(kFlanger), used(kFlanger);
    for (EffectRunner* r : {&fresh, &used}) SetFlanger(*r, 1.3f, 0.4f, 0.003f, 0.6f, 0.7f);
    // The used voice first gets the signals the other way round, so anything Reset leaves in the
    // lines, the delays or the LFO phase would differ from the fresh voice and break the bit
    // comparison.
    used.Process(b, a);
    used.Reset();
    const StereoSignal x = fresh.Process(a, b), y = used.Process(a, b);
    EXPECT_TRUE(BitExact(x.left, y.left));
    EXPECT_TRUE(BitExact(x.right, y.right));
}

TEST(FlangerNode, PassesTheInputWhileItsLinesAreMissing)
{
    EffectRunner r(kFlanger);
    SetFlanger(r, 1.0f, 0.5f, 0.003f, 0.5f);
    auto& v = r.VoiceOf<VFlangerS::Voice>();
    const float maxRate = r.Info().maxSampleRate;
    // The huge rate makes PrepareStream ask for lines that cannot be had, which leaves the voice
    // without them. The true rate is put back before Process, so the missing lines are the one
    // thing that differs from a normal run.
    r.Info().maxSampleRate = 1e12f;
    v.PrepareStream(&r.Info());
    r.Info().maxSampleRate = maxRate;
    const Signal x = SeededNoise(2048, 9);
    StereoSignal out = r.Process(x, x);
    EXPECT_TRUE(BitExact(out.left, x));
    EXPECT_TRUE(BitExact(out.right, x));
    // Preparing again at the true rate must bring the effect back, so the pass-through may not
    // stick once it has been entered.
    v.PrepareStream(&r.Info());
    out = r.Process(x, x);
    EXPECT_FALSE(BitExact(out.left, x));
}

TEST(FlangerNode, SilenceAfterABurstLeavesNoSubnormalOutputOrState)
{
    EffectRunner r(kFlanger);
    SetFlanger(r, 0.5f, 0.3f, 0.002f, 0.8f);
    EXPECT_EQ(DenormalRun(r), 0);
    const auto& v = r.VoiceOf<VFlangerS::Voice>();
    EXPECT_EQ(CountSubnormals({v.m_delayL, v.m_delayR, v.m_trackerL, v.m_trackerR}), 0);
    EXPECT_EQ(CountSubnormals(v.m_lineL.Data(), static_cast<int>(v.m_lineL.Size())), 0);
}

// --- chorus

namespace {

void SetChorus(EffectRunner& r, float freq, float depth, float spread = 1.0f, float wet = 1.0f)
{
    r.Set(VChorusS::kFreq, freq);
    r.Set(VChorusS::kDepth, depth);
    r.Set(VChorusS::kSpread, spread);
    r.Set(VChorusS::kWetMix, wet);
}

} // namespace

TEST(ChorusNode, PortTableDescriptorAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kChorus);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VChorusS::TheClass());
    EXPECT_EQ(entry->nodeCount, 1);
    EffectRunner r(kChorus);
    ExpectPortTable(r.Node(), "VChorusS", "Vendrasil/FX/A-ChorusS",
                    {{"Freq", 0.1f, 0, 5, "VConvertFrequency"},
                     {"Depth", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Spread", 1, 0, 1, "VConvertPercentage"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
}

TEST(ChorusNode, DepthZeroGivesTheDryHalfAndTheMonoSumAtTheCentreDelayAtEveryRate)
{
    // The centre delay is fixed in samples: 5760 are about 131 ms at 44100 Hz and 60 ms at 96000
    // Hz. The longest tap needs 2.5 times that, 14400, which the next power of two, 16384, covers.
    constexpr int kCentre = 5760;
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        EffectRunner r(kChorus, rate);
        SetChorus(r, 1.0f, 0.0f);
        EXPECT_EQ(r.VoiceOf<VChorusS::Voice>().m_line.Size(), 16384u);
        const StereoSignal out = r.Process(Impulse(8000), Signal(8000, 0.0f));
        for (int i = 0; i < 8000; ++i)
        {
            // The lone left impulse puts 0.5 on the mono line; the taps on each side add up to
            // twice that, and the half mix gives 0.5 on both sides at the centre delay. The dry
            // half appears on the left alone, at sample 0.
            const double left = i == 0 || i == kCentre ? 0.5 : 0.0, right = i == kCentre ? 0.5 : 0.0;
            ASSERT_NEAR(out.left[static_cast<size_t>(i)], left, 1e-6) << rate << " " << i;
            ASSERT_NEAR(out.right[static_cast<size_t>(i)], right, 1e-6) << rate << " " << i;
        }
    }
}

TEST(ChorusNode, MixGlidesToItsTargetOverExactlyOneBlock)
{
    constexpr int kBlock = 256;
    EffectRunner r(kChorus, static_cast<float>(kRate), kBlock);
    SetChorus(r, 1.0f, 0.0f);
    const Signal one(20000, 1.0f);
    r.Process(one, one); // the line fills with the mono sum 1
    r.Set(VChorusS::kWetMix, 0.0f);
    const StereoSignal out = r.Process(Signal(2 * kBlock, 1.0f), Signal(2 * kBlock, 1.0f));
    // Wet mix m: output 1 - m + m (1 + 2) / 2 = 1 + m / 2.
    for (int n = 0; n < 2 * kBlock; ++n)
    {
        // The mix has moved by 1/256 after the first sample and is exactly 0 on the last of the
        // block: out[0] is 1.498, out[255] is 1. The second block shows that it stays there.
        const double m = n < kBlock ? 1.0 - (n + 1.0) / kBlock : 0.0;
        ASSERT_NEAR(out.left[static_cast<size_t>(n)], 1 + m / 2, 1e-5) << n;
        ASSERT_NEAR(out.right[static_cast<size_t>(n)], 1 + m / 2, 1e-5) << n;
    }
}

TEST(ChorusNode, ModulationPutsSidebandsAtTheLfoRateAroundATone)
{
    FixedSeeds seeds(4);
    const double tone = 1000, lfo = 5;
    constexpr int kN = 65536;
    // The run at depth 0 is the control: it shows that the window and the measurement themselves
    // put less than 0.1 % of the carrier at the sideband places.
    for (float depth : {0.0f, 0.12f})
    {
        EffectRunner r(kChorus);
        SetChorus(r, static_cast<float>(lfo), depth, 1.0f);
        const Signal x = Sine(3 * 44100 + kN, tone, kRate, 0.5);
        const StereoSignal out = r.Process(x, x);
        const Spectrum spectrum(out.left, 3 * 44100, kN, kRate);
        const double carrier = spectrum.AmplitudeAt(tone, 2);
        const double sidebands = std::max(spectrum.AmplitudeAt(tone - lfo, 1), spectrum.AmplitudeAt(tone + lfo, 1));
        const double between = spectrum.AmplitudeAt(tone + 2.5 * lfo, 0);
        if (depth == 0.0f)
            EXPECT_LT(sidebands / carrier, 1e-3);
        else
        {
            EXPECT_GT(sidebands / carrier, 0.05);
            EXPECT_GT(sidebands, 5 * between);
        }
    }
}

TEST(ChorusNode, NoTapReadsAheadOfTheWritePositionAtFullDepth)
{
    // A read ahead returns the sample a whole line (16384) earlier; a legal
    // tap is at most 2.5 centre delays (14400) late, plus the read's reach.
    FixedSeeds seeds(11);
    EffectRunner r(kChorus);
    SetChorus(r, 3.0f, 1.0f);
    const Signal silence(3 * 44100, 0.0f);
    r.Process(silence, silence);
    int late = 0;
    // Each trial is 19395 samples long and the LFO period at 3 Hz is 14700, so the impulse meets
    // the sweep about 0.32 of a period later each time and the 40 trials sample it all round.
    for (int trial = 0; trial < 40; ++trial)
    {
        const StereoSignal out = r.Process(Impulse(16384 + 3011), Signal(16384 + 3011, 0.0f));
        // A tap that reads one or two samples ahead would sound just below delay 16384, inside
        // this window, while every permitted tap has ended before 14404.
        for (int i = 14404; i < 16384; ++i)
            late += std::fabs(out.left[static_cast<size_t>(i)]) > 1e-6 || std::fabs(out.right[static_cast<size_t>(i)]) > 1e-6;
    }
    EXPECT_EQ(late, 0);
}

TEST(ChorusNode, ResetKeepsTheLineAndRunsRepeatWithTheSameSeed)
{
    const Signal a = SeededNoise(30000, 12), b = SeededNoise(30000, 13);
    StereoSignal first, second;
    for (StereoSignal* out : {&first, &second})
    {
        FixedSeeds seeds(8);
        EffectRunner r(kChorus);
        SetChorus(r, 2.0f, 0.6f, 0.4f);
        *out = r.Process(a, b);
    }
    EXPECT_TRUE(BitExact(first.left, second.left));
    EXPECT_TRUE(BitExact(first.right, second.right));

    EffectRunner r(kChorus);
    SetChorus(r, 0.5f, 0.3f);
    r.Process(a, b);
    // Unlike the flanger, the chorus leaves its line alone on Reset: the noise written before must
    // still come out while the input is silent. The level asked for is loose, because the seeds
    // are back on the clock here.
    r.Reset();
    const Signal silence(8000, 0.0f);
    EXPECT_GT(Rms(r.Process(silence, silence).left.data(), 8000), 0.01);
}

TEST(ChorusNode, PassesTheInputWhileItsLineIsMissing)
{
    EffectRunner r(kChorus);
    auto& v = r.VoiceOf<VChorusS::Voice>();
    const float maxRate = r.Info().maxSampleRate;
    r.Info().maxSampleRate = 1e12f;
    v.PrepareStream(&r.Info());
    r.Info().maxSampleRate = maxRate;
    const Signal x = SeededNoise(2048, 9), y = SeededNoise(2048, 10);
    const StereoSignal out = r.Process(x, y);
    EXPECT_TRUE(BitExact(out.left, x));
    EXPECT_TRUE(BitExact(out.right, y));
}

TEST(ChorusNode, SilenceAfterABurstLeavesNoSubnormalOutputOrState)
{
    EffectRunner r(kChorus);
    SetChorus(r, 1.0f, 0.5f);
    EXPECT_EQ(DenormalRun(r), 0);
    const auto& v = r.VoiceOf<VChorusS::Voice>();
    EXPECT_EQ(CountSubnormals({v.m_depth, v.m_mix, v.m_current[0], v.m_current[1], v.m_current[2], v.m_current[3]}), 0);
}

// --- phaser

namespace {

void SetPhaser(EffectRunner& r, int mode, float res, float depth, float freq = 0.0f, float wet = 0.5f, float pitch = 0.0f)
{
    r.Set(VFilterPhaser8::kMode, static_cast<float>(mode));
    r.Set(VFilterPhaser8::kRes, res);
    r.Set(VFilterPhaser8::kDepth, depth);
    r.Set(VFilterPhaser8::kFreq, freq);
    r.Set(VFilterPhaser8::kWetMix, wet);
    r.Set(VFilterPhaser8::kPitch, pitch);
}

// The mode's quartic in double, as the test reads it.
double CoefficientOf(int mode, double g)
{
    // Each row holds the factors of g^4, g^3, g^2 and g; the constant is -1 for every mode.
    static const double c[8][4] = {{-0.49724257, -0.0028277636, 2.4676685, -7.705447e-6},
                                   {0.09575251, -1.3119804, 0.001682329, 3.1415472},
                                   {-2.5111454, 3.0190501, -2.4265928, 3.14055},
                                   {-42.52696, 39.453728, -18.940275, 7.5505123},
                                   {-20.616514, 20.549196, -10.952777, 5.427524},
                                   {-166.76474, 132.36517, -47.11987, 11.511031},
                                   {-58.97007, 52.01872, -22.277859, 7.530122},
                                   {-354.18213, 259.99634, -80.07754, 15.178016}};
    const double* k = c[mode];
    // Evaluated from the highest power down, then held to -1..1, the range in which a section's
    // pole does not leave the unit circle. For mode 0 at g = 0.1596 the sum is about -0.937.
    return std::clamp((((k[0] * g + k[1]) * g + k[2]) * g + k[3]) * g - 1, -1.0, 1.0);
}

// The chain of `stages` first-order sections y = a e + e[-1] - a y[-1].
std::complex<double> ChainResponse(double a, int stages, double f)
{
    // For real a the numerator and denominator have the same size, so a section turns the phase
    // and keeps the level; equal sections in a row are the power of one.
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / kRate);
    return std::pow((a + z1) / (1.0 + a * z1), stages);
}

} // namespace

TEST(PhaserNode, PortTableDescriptorAndTwoMonoCatalogueNodes)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kPhaser);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VFilterPhaser8::TheClass());
    EXPECT_EQ(entry->nodeCount, 2);
    EffectRunner r(kPhaser);
    for (int which = 0; which < 2; ++which)
        ExpectPortTable(r.Node(which), "VFilterPhaser8", "Vendrasil/Filter/A-Phaser8",
                        {{"Drive", 1, 0, 3, "VConvertAmp"},
                         {"Mode", 5, 0, 7, "VFilterPhaser8::ConvertMode"},
                         {"Pitch", 0, -3, 3, "VConvertPitchRelative"},
                         {"Res", 0.5f, 0, 1.01f, "VConvertFloat"},
                         {"Freq", 0.1f, 0, 5, "VConvertFrequency"},
                         {"Depth", 0.2f, 0, 1, "VConvertPercentage"},
                         {"WetMix", 0.5f, 0, 1, "VConvertPercentage"},
                         {"PM", 0, 0, 1, "VConvertFloat"},
                         {"FM", 0, 0, 1, "VConvertFloat"}},
                        {"In", "ModIn"}, {"Out"});
}

TEST(PhaserNode, WithoutResonanceTheChainIsFlatInEveryMode)
{
    for (int mode = 0; mode < 8; ++mode)
        for (double f : {60.0, 440.0, 3000.0, 12000.0})
        {
            EffectRunner r(kPhaser);
            // WetMix 1 leaves the chain alone in the output; without feedback it is all-pass, and
            // 0.2 x 5 = 1 makes the level 0 dB at any frequency.
            SetPhaser(r, mode, 0.0f, 0.0f, 0.0f, 1.0f);
            const Signal x = Sine(16384, f, kRate, 0.05);
            const Signal y = r.ProcessMono(x);
            // Drive 1: 0.2 into the chain, wet gain 5.
            EXPECT_NEAR(DecibelsOf(SettledSineAmplitude(y, f, kRate, 8192) / 0.05), 0.0, 0.1) << mode << " " << f;
        }
}

TEST(PhaserNode, NotchesLieWhereTheCurvesCoefficientPutsThemInEveryMode)
{
    // Pitch +3: the centre at 3520 Hz, g = 2 x 3520 / sr.
    const double h = 2 * 3520.0 / kRate;
    for (int mode = 0; mode < 8; ++mode)
    {
        const double a = CoefficientOf(mode, h);
        // Modes come in pairs of the same length: 0 and 1 have two stages, 2 and 3 four, 4 and 5
        // six, 6 and 7 eight. The odd one of each pair subtracts the chain.
        const int stages = 2 + 2 * (mode / 2);
        const double sign = mode & 1 ? -1.0 : 1.0;
        // Both gains 2.5 (Res 0, WetMix 0.5): notches where sign x chain = -1.
        auto response = [&](double f) { return 0.5 * std::abs(1.0 + sign * ChainResponse(a, stages, f)); };
        std::vector<double> notches;
        for (double f = 20; f < 16000; f += 1)
            if (response(f) < response(f - 1) && response(f) <= response(f + 1) && response(f) < 0.05) notches.push_back(f);
        // Two subtracted stages cancel only at DC and the half rate.
        ASSERT_EQ(notches.empty(), mode == 1) << mode;
        for (double f : notches)
        {
            double best = f;
            for (double g = f - 1; g <= f + 1; g += 0.05)
                if (response(g) < response(best)) best = g;
            // The second probe, 30 % higher, lies on the slope, so an output that is merely silent
            // cannot pass.
            for (double probe : {best, best * 1.3})
            {
                EffectRunner r(kPhaser);
                SetPhaser(r, mode, 0.0f, 0.0f, 0.0f, 0.5f, 3.0f);
                const Signal y = r.ProcessMono(Sine(65536, probe, kRate, 0.05));
                EXPECT_NEAR(SettledSineAmplitude(y, probe, kRate, 32768) / 0.05, response(probe), 0.01)
                    << mode << " " << probe;
            }
        }
    }
}

TEST(PhaserNode, SweepPeriodFollowsFreqAndTheCentreIsHeldAtATwelfthOfTheRate)
{
    {
        EffectRunner r(kPhaser, static_cast<float>(kRate), 1);
        r.m_realtimeChecked = false;
        SetPhaser(r, 2, 0.0f, 0.5f, 4.0f);
        const auto& v = r.VoiceOf<VFilterPhaser8::Voice>();
        const int n = 5 * 11025;
        Signal offset(static_cast<size_t>(n));
        const Signal one(1, 0.0f);
        for (int i = 0; i < n; ++i)
        {
            r.ProcessMono(one);
            // The offset runs between 0 and the depth of 0.5; taking 0.25 off centres it for the
            // period measurement and gives the peak of 0.25 checked below.
            offset[static_cast<size_t>(i)] = v.m_previousOffset - 0.25f;
        }
        EXPECT_NEAR(Period(offset, 11025), 11025, 1.0);
        EXPECT_NEAR(Peak(offset.data(), n), 0.25, 1e-4);
    }
    // At 44100 Hz, h is 0.1596 and stays below the limit of 1/6. At 32000 Hz it would be 0.22, so
    // the node holds it at 1/6, a centre of 2667 Hz instead of 3520.
    const struct
    {
        float rate;
        double h;
    } cases[] = {{44100.0f, 2 * 3520.0 / 44100}, {32000.0f, 1.0 / 6}};
    for (const auto& c : cases)
    {
        EffectRunner r(kPhaser, c.rate);
        SetPhaser(r, 2, 0.0f, 0.0f, 0.0f, 0.5f, 3.0f);
        r.ProcessMono(Signal(2048, 0.0f));
        EXPECT_NEAR(r.VoiceOf<VFilterPhaser8::Voice>().m_h, c.h, 1e-5) << c.rate;
    }
}

TEST(PhaserNode, AModeChangeResetsAndGlidesFromTheResetGains)
{
    const Signal noise = SeededNoise(1024, 4), next = SeededNoise(512, 5);
    EffectRunner changed(kPhaser), fresh(kPhaser);
    SetPhaser(changed, 5, 0.7f, 0.4f, 1.0f, 1.0f);
    changed.ProcessMono(noise); // two blocks, so the guard has the same sign
    SetPhaser(changed, 2, 0.7f, 0.4f, 1.0f, 1.0f);
    SetPhaser(fresh, 2, 0.7f, 0.4f, 1.0f, 1.0f);
    // The voice that changed mode must match a new one bit for bit, so the change has to clear the
    // chain, the sweep and the gains.
    EXPECT_TRUE(BitExact(changed.ProcessMono(next), fresh.ProcessMono(next)));
    const auto& v = changed.VoiceOf<VFilterPhaser8::Voice>();
    EXPECT_NEAR(v.m_dryGain, 0.0f, 1e-6);
    EXPECT_NEAR(v.m_wetGain, 5.0f, 1e-5);
    EXPECT_EQ(v.m_mode, 2);
}

TEST(PhaserNode, ChannelsAreIdenticalUnusedPortsChangeNothingAndFullResonanceStaysBounded)
{
    const Signal x = SeededNoise(20000, 6);
    EffectRunner a(kPhaser), b(kPhaser);
    for (EffectRunner* r : {&a, &b}) SetPhaser(*r, 7, 1.01f, 0.8f, 2.0f, 0.7f, 1.0f);
    b.Set(VFilterPhaser8::kPM, 1.0f);
    b.Set(VFilterPhaser8::kFM, 0.6f);
    const StereoSignal ya = a.Process(x, x), yb = b.Process(x, x);
    EXPECT_TRUE(BitExact(ya.left, ya.right));
    EXPECT_TRUE(BitExact(ya.left, yb.left));
    const StereoSignal loud = a.Process(SeededNoise(44100, 7, 8.0f), SeededNoise(44100, 8, 8.0f));
    for (float s : loud.left) ASSERT_TRUE(std::isfinite(s) && std::fabs(s) < 60.0f);
}

TEST(PhaserNode, SilenceAfterABurstLeavesNoSubnormalOutputOrState)
{
    for (float res : {0.0f, 0.8f})
    {
        EffectRunner r(kPhaser);
        // Mode 6 has eight stages, so all eight pairs of stored values are in use when they are
        // checked.
        SetPhaser(r, 6, res, 0.3f, 0.5f);
        EXPECT_EQ(DenormalRun(r), 0);
        const auto& v = r.VoiceOf<VFilterPhaser8::Voice>();
        for (int k = 0; k < 8; ++k) EXPECT_EQ(CountSubnormals({v.m_x[k], v.m_y[k], v.m_q, v.m_lp}), 0) << k;
    }
}

// --- frequency shifter

namespace {

// The shifter built in double from the seven coefficients, with exact
// carriers: the sign flip, the quadrature split (chain B one sample late)
// and the two recombining sections.
class ShifterReference
{
public:
    // The sign flip on each sample moves the input by half the sample rate. The carrier therefore
    // turns half a cycle per sample plus the wanted shift, and the halves cancel: a shift of 440
    // Hz gives 0.50998 cycles per sample.
    explicit ShifterReference(double shift) : m_inc(0.5 + shift / kRate) {}

    double Tick(double x)
    {
        m_sign = -m_sign;
        m_phase += m_inc;
        if (m_phase >= 1) m_phase -= 1;
        const double cA = 0.5 * std::cos(2 * M_PI * m_phase), sA = 0.5 * std::sin(2 * M_PI * m_phase);
        const double cB = 0.5 * std::cos(2 * M_PI * (m_phase + m_inc / 2)),
                     sB = 0.5 * std::sin(2 * M_PI * (m_phase + m_inc / 2));
        const double z = m_sign * x;
        // Chain 1 must take m_previous before the next line overwrites it; that is what makes it
        // one sample late.
        const double f1 = Chain(m_split, 1, m_previous), f2 = Chain(m_split, 0, z);
        m_previous = z;
        return Chain(m_g1, 0, f2 * cB) + Chain(m_g1, 1, f1 * cA) + Chain(m_g2, 0, f2 * sB) + Chain(m_g2, 1, f1 * sA);
    }

private:
    static constexpr double kA[7] = {0.04572809860110283, 0.16808800399303436, 0.33250099420547485,
                                     0.5044860243797302,  0.6632019877433777,  0.8037809729576111,
                                     0.9338560104370117};
    struct States
    {
        double xp[2][4] = {}, yp[2][4] = {};
    };
    // Chain 0 takes a0, a2, a4, a6; chain 1 takes a1, a3, a5.
    static double Chain(States& s, int chain, double e)
    {
        for (int k = 0; k < (chain == 0 ? 4 : 3); ++k)
        {
            const double a = kA[2 * k + chain], y = (e - s.yp[chain][k]) * a + s.xp[chain][k];
            // The input of the section is stored before e takes the output and becomes the input
            // of the next one; the comma fixes this order.
            s.xp[chain][k] = e, s.yp[chain][k] = y, e = y;
        }
        return e;
    }
    States m_split, m_g1, m_g2;
    double m_inc, m_phase = 0, m_sign = 1, m_previous = 0;
};

} // namespace

TEST(FreqShifterNode, PortTableDescriptorAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kFreqShifter);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VFreqShifterS::TheClass());
    EXPECT_EQ(entry->nodeCount, 1);
    EffectRunner r(kFreqShifter);
    ExpectPortTable(r.Node(), "VFreqShifterS", "Vendrasil/FX/A-FreqShifterS",
                    {{"Pitch", 0, -3, 3, "VConvertPitchRelative"},
                     {"Amp", 0.75f, 0, 1, "VConvertAmp"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
}

TEST(FreqShifterNode, ASineMovesByTheShiftWithTheLevelAndImageOfTheAllPassPair)
{
    constexpr int kN = 65536, kSkip = 8192;
    const double tone = 1000;
    for (float pitch : {1.0f, -1.0f, 0.5f, 2.0f, 0.0f})
    {
        // Pitch is in octaves about 440 Hz and the shift is the distance from there: +1 gives 440
        // Hz, -1 gives -220, 2 gives 1320 and 0 none.
        const double shift = 440.0 * (std::exp2(static_cast<double>(pitch)) - 1);
        EffectRunner r(kFreqShifter);
        r.Set(VFreqShifterS::kPitch, pitch);
        r.Set(VFreqShifterS::kAmp, 1.0f);
        const Signal x = Sine(kSkip + kN, tone, kRate, 1.0);
        const StereoSignal out = r.Process(x, x);
        ShifterReference ref(shift);
        Signal expected(x.size());
        for (size_t i = 0; i < x.size(); ++i) expected[i] = static_cast<float>(ref.Tick(x[i]));
        const Spectrum got(out.left, kSkip, kN, kRate), want(expected, kSkip, kN, kRate);
        const double wanted = got.AmplitudeAt(tone + shift);
        EXPECT_NEAR(DecibelsOf(wanted / want.AmplitudeAt(tone + shift)), 0.0, 0.05) << pitch;
        // Without a shift the wanted line and the image fall on the same 1000 Hz and add up, so
        // the level differs and the image check below is left out.
        EXPECT_NEAR(wanted, pitch == 0.0f ? 0.73 : 0.707, 0.03) << pitch;
        if (pitch != 0.0f)
        {
            // The image lies on the other side of the tone. For pitch 2 that is 1000 - 1320 = -320
            // Hz, which a real signal shows at 320 Hz, hence the absolute value.
            const double image = got.AmplitudeAt(std::fabs(tone - shift));
            EXPECT_NEAR(DecibelsOf(image / want.AmplitudeAt(std::fabs(tone - shift))), 0.0, 1.0) << pitch;
            EXPECT_LT(DecibelsOf(image / wanted), -25.0) << pitch;
        }
        EXPECT_TRUE(BitExact(out.left, out.right));
    }
}

TEST(FreqShifterNode, WetMixAndAmp)
{
    const Signal x = SeededNoise(4096, 3), y = SeededNoise(4096, 4);
    {
        EffectRunner r(kFreqShifter);
        r.Set(VFreqShifterS::kPitch, 1.0f);
        r.Set(VFreqShifterS::kWetMix, 0.0f);
        const StereoSignal out = r.Process(x, y);
        EXPECT_TRUE(BitExact(out.left, x));
        EXPECT_TRUE(BitExact(out.right, y));
    }
    {
        // The gain glides from 0 to Amp^3 over the first block, and back to 0 in one.
        EffectRunner r(kFreqShifter);
        r.Set(VFreqShifterS::kPitch, 1.0f);
        r.Process(x, y);
        EXPECT_NEAR(r.VoiceOf<VFreqShifterS::Voice>().m_gain, 0.421875f, 1e-6);
        r.Set(VFreqShifterS::kAmp, 0.0f);
        r.Set(VFreqShifterS::kWetMix, 0.5f);
        const StereoSignal out = r.Process(x, y);
        for (size_t i = 512; i < x.size(); ++i) ASSERT_NEAR(out.left[i], 0.5f * x[i], 1e-6) << i;
    }
}

TEST(FreqShifterNode, SilenceAfterABurstLeavesNoSubnormalOutputOrState)
{
    EffectRunner r(kFreqShifter);
    r.Set(VFreqShifterS::kPitch, 0.7f);
    EXPECT_EQ(DenormalRun(r), 0);
    const auto& c = r.VoiceOf<VFreqShifterS::Voice>().m_channel[0];
    int subnormal = 0;
    for (const auto& st : c.g2.a.s) subnormal += CountSubnormals({st.xp, st.yp});
    for (const auto& st : c.splitB.s) subnormal += CountSubnormals({st.xp, st.yp});
    EXPECT_EQ(subnormal, 0);
}

// --- phase-modulation array

namespace {

struct ArraySettings
{
    float pitch = 0, mode = 0, stack = 1, width = 0, spread = 0, depth = 0;
};

// WetMix, Attack, Release and DepthComp are left at their defaults; the level checks rely on
// WetMix being 1.
void SetArray(EffectRunner& r, const ArraySettings& s)
{
    r.Set(VPhaseArray::kPitch, s.pitch);
    r.Set(VPhaseArray::kMode, s.mode);
    r.Set(VPhaseArray::kStack, s.stack);
    r.Set(VPhaseArray::kWidth, s.width);
    r.Set(VPhaseArray::kSpread, s.spread);
    r.Set(VPhaseArray::kDepth, s.depth);
}

// A constant input of 0.25 per side settles the follower at 0.5, so each
// output is the oscillators' pan-weighted sum.
StereoSignal RunArray(const ArraySettings& s, int n = 8192 + 65536)
{
    // A new runner for each call starts the oscillators and the follower from the same state;
    // callers skip the first 8192 samples, while the follower rises.
    EffectRunner r(kPhaseArray);
    SetArray(r, s);
    return r.Process(Constant(n, 0.25f), Constant(n, 0.25f));
}

} // namespace

TEST(PhaseArrayNode, PortTableDescriptorAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kPhaseArray);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VPhaseArray::TheClass());
    EXPECT_EQ(entry->nodeCount, 1);
    EffectRunner r(kPhaseArray);
    ExpectPortTable(r.Node(), "VPhaseArray", "Vendrasil/FX/A-PhaseArrayS",
                    {{"WetMix", 1, 0, 1, "VConvertPercentage"},
                     {"Pitch", 0, -3, 3, "VConvertPitchRelative"},
                     {"Mode", 0, 0, 2, "VPhaseArray::ConvertMode"},
                     {"Stack", 1, 1, 4, "VConvertFloat"},
                     {"Width", 0, 0, 1, "VConvertPercentage"},
                     {"Spread", 0, 0, 1, "VConvertPercentage"},
                     {"Attack", 0.0464159f, 0.0464159f, 0.2154435f, "VConvertTimeCube"},
                     {"Release", 0.1f, 0.1f, 0.4641589f, "VConvertTimeCube"},
                     {"Depth", 0, 0, 1, "VConvertPercentage"},
                     {"DepthComp", 0, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
}

TEST(PhaseArrayNode, AConstantInputGivesOneOscillatorAtThePitchWithTheParabolicPeak)
{
    for (float pitch : {0.0f, 1.0f, -1.5f, 2.25f})
    {
        ArraySettings s;
        s.pitch = pitch;
        const StereoSignal out = RunArray(s);
        const double f = 440.0 * std::exp2(static_cast<double>(pitch));
        EXPECT_NEAR(Period(out.left, 8192), kRate / f, 1e-3 * kRate / f) << pitch;
        // The limits below are narrow, 0.50015 to 0.50038, so a plain sine scaled to 0.5 would
        // fail and the curve's shape is tested with its level. The long window lets some sample
        // fall close to the top.
        const double peak = Peak(out.left.data() + 8192, 65536);
        // The cubic's top, 2.6 x 2 / (3 sqrt 3), just inside t = 0.25.
        EXPECT_LE(peak, 0.5 * 2.6 * 2 / (3 * std::sqrt(3.0)) + 1e-5) << pitch;
        EXPECT_GE(peak, 0.5 * 1.0003) << pitch;
        EXPECT_TRUE(BitExact(out.left, out.right));
    }
}

TEST(PhaseArrayNode, StackPatternsAndPansGiveTheirPartials)
{
    const double P = 440;
    const struct
    {
        float mode, stack, width;
        double pitches[4]; // octaves from P at Spread 1
        double amps[4];
    } cases[] = {
        {0, 1.0f, 0, {0, -1, 1, -0.5}, {1, 0, 0, 0}},
        {0, 2.5f, 0, {0, -1, 1, -0.5}, {1 / std::sqrt(2.5), 1 / std::sqrt(2.5), 0.5 / std::sqrt(2.5), 0}},
        {0, 4.0f, 1, {0, -1, 1, -0.5}, {0.5, 0.5, 0.5, 0.5}},
        {1, 4.0f, 0.5f, {0, -11.0 / 12, 1, 7.0 / 12}, {0.5, 0.5, 0.5, 0.5}},
        {2, 3.5f, 0.3f, {0, 11.0 / 12, -1, -5.0 / 12}, {1 / std::sqrt(3.5), 1 / std::sqrt(3.5), 1 / std::sqrt(3.5), 0.5 / std::sqrt(3.5)}},
    };
    // Stack is a fractional count: 2.5 means two full oscillators and a third at half strength,
    // all divided by sqrt(2.5), which gives 0.632, 0.632, 0.316 and 0.
    for (const auto& c : cases)
    {
        ArraySettings s;
        s.mode = c.mode, s.stack = c.stack, s.width = c.width, s.spread = 1;
        const StereoSignal out = RunArray(s);
        // Each pan is the right side's share and the left gets the rest. At Width 1 the pans are
        // 0.5, 0.9, 0 and 0.65, so the third oscillator sounds on the left alone.
        const double pans[4] = {0.5, 0.5 + 0.4 * c.width, 0.5 - 0.5 * c.width, 0.5 + 0.15 * c.width};
        for (int k = 0; k < 4; ++k)
        {
            const double f = P * std::exp2(c.pitches[k]);
            // Follower 0.5 times 2: each partial is its amplitude times its pan weight.
            const double l = Goertzel(out.left.data() + 8192, 65536, f, kRate);
            const double r = Goertzel(out.right.data() + 8192, 65536, f, kRate);
            EXPECT_NEAR(l, (1 - pans[k]) * c.amps[k], 0.01) << c.mode << " " << c.stack << " " << k;
            EXPECT_NEAR(r, pans[k] * c.amps[k], 0.01) << c.mode << " " << c.stack << " " << k;
        }
    }
}

TEST(PhaseArrayNode, SilenceInGivesSilenceOutAndTheUnreadPortsChangeNothing)
{
    ArraySettings s;
    s.stack = 4, s.spread = 0.6f, s.depth = 0.7f, s.width = 0.8f;
    EffectRunner a(kPhaseArray), b(kPhaseArray);
    SetArray(a, s);
    SetArray(b, s);
    b.Set(VPhaseArray::kAttack, 0.2f);
    b.Set(VPhaseArray::kRelease, 0.4f);
    b.Set(VPhaseArray::kDepthComp, 1.0f);
    const Signal silence(8192, 0.0f);
    StereoSignal out = a.Process(silence, silence);
    EXPECT_EQ(Peak(out.left.data(), 8192) + Peak(out.right.data(), 8192), 0.0);
    const Signal x = SeededNoise(20000, 3), y = SeededNoise(20000, 4);
    out = a.Process(x, y);
    // b must hear the same silence first, because the comparison needs equal histories in both.
    // The two declarations run in the order written, so the silence comes before the noise.
    const StereoSignal other = b.Process(silence, silence), same = b.Process(x, y);
    EXPECT_TRUE(BitExact(out.left, same.left));
    EXPECT_TRUE(BitExact(out.right, same.right));
    EXPECT_GT(Rms(out.left.data(), 20000), 0.05);
    // The follower releases over about 16 ms: 0.1 s later the array is quiet.
    out = a.Process(Signal(8820, 0.0f), Signal(8820, 0.0f));
    EXPECT_LT(Peak(out.left.data() + 4410, 4410), 1e-6);
}

TEST(PhaseArrayNode, SilenceAfterABurstLeavesNoSubnormalOutputOrState)
{
    ArraySettings s;
    s.stack = 3, s.depth = 0.5f;
    EffectRunner r(kPhaseArray);
    SetArray(r, s);
    EXPECT_EQ(DenormalRun(r), 0);
    EXPECT_EQ(CountSubnormals({r.VoiceOf<VPhaseArray::Voice>().m_follower.m_state}), 0);
}

// --- modelled chorus tables

namespace {

// The clipper's node voltage from its current law in double, by bisection:
// (x - v)/3900 = v/1000 + IsB (e^(v/nB) - 1) - IsA (e^(-v/nA) - 1).
double DiodeNodeVoltage(double x)
{
    // The current in through 3900 less what flows off. It falls steadily as v rises, so it has one
    // root, and at -1 and 1 its signs differ for the inputs used here.
    auto excess = [x](double v) {
        return (x - v) / 3900 - v / 1000 - 2.22e-7 * std::expm1(v / 0.04125) + 2.27e-7 * std::expm1(-v / 0.04175);
    };
    double lo = -1, hi = 1;
    // A positive excess means that the root lies above mid, so lo moves up; otherwise hi comes
    // down. The interval halves each round and reaches the limit of double long before 200.
    for (int i = 0; i < 200; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (excess(mid) > 0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace

TEST(ChorusTables, DiodeSolveMatchesTheCircuitLaw)
{
    float v = 0.0f;
    SolveDiodeShaperOmni(0.0f, v);
    EXPECT_EQ(v, 0.0f);
    for (double x : {0.1, -0.1, 1.0, -2.0, 3.89, -4.31, 0.5})
    {
        // The second argument is both the start and the result. Starting at x itself, as far off
        // as -4.31 for a node voltage near -0.33, tests that the steps converge from a poor guess.
        float guess = static_cast<float>(x);
        SolveDiodeShaperOmni(static_cast<float>(x), guess);
        EXPECT_NEAR(guess, DiodeNodeVoltage(x), 2e-3 * std::fabs(DiodeNodeVoltage(x)) + 1e-6) << x;
    }
    // Small inputs see the divider 1000 / 4900.
    float small = 0.1f;
    SolveDiodeShaperOmni(0.1f, small);
    // The bare divider would give 0.0204; the diodes draw a little even here and bring it to about
    // 0.0202.
    EXPECT_NEAR(small, 0.0202, 3e-4);
}

TEST(ChorusTables, SixTablesEqualTablesBuiltFromTheCircuitAndTheirScaling)
{
    ChorusTable tables[kChorusTables];
    BuildChorusTables(tables);
    std::vector<double> shapes[kChorusTables];
    for (int i = 0; i < kChorusTableSize; ++i)
    {
        const double p = i / 1024.0, tri = p < 0.5 ? 2 * p : 2 - 2 * p;
        // The triangle drives the clipper from -4.31 to 3.89, so the two ends are not the same
        // size and neither are the node voltages, -0.3345 and 0.3252.
        const double diode = DiodeNodeVoltage(tri * 8.2 - 4.31);
        const double raised = 0.5 * std::sin(2 * M_PI * p) + 0.5;
        const double shape[kChorusTables] = {diode, diode, std::sin(2 * M_PI * p), tri, raised, raised};
        for (int t = 0; t < kChorusTables; ++t) shapes[t].push_back(shape[t]);
    }
    EXPECT_NEAR(shapes[0][0], -0.3345, 1e-3);
    EXPECT_NEAR(shapes[0][512], 0.3252, 1e-3);
    for (int t = 0; t < kChorusTables; ++t)
    {
        // The scaling adds the minimum and divides by the span. Table 0 thus runs from (-0.3345 -
        // 0.3345) / 0.6597 = -1.0141 to -0.0141, the sine from -1 to 0, and the triangle, with
        // minimum 0, stays as it is.
        const double m = *std::min_element(shapes[t].begin(), shapes[t].end());
        const double M = *std::max_element(shapes[t].begin(), shapes[t].end());
        for (int i = 0; i < kChorusTableSize; ++i)
            ASSERT_NEAR(tables[t].m_values[i], (shapes[t][static_cast<size_t>(i)] + m) / (M - m), 2e-3) << t << " " << i;
        // The extra entry after the last repeats the first, so interpolation can read the next
        // entry without wrapping.
        EXPECT_EQ(tables[t].m_values[kChorusTableSize], tables[t].m_values[0]) << t;
    }
    EXPECT_NEAR(tables[0].m_values[0], -1.0141, 2e-3);
    EXPECT_NEAR(tables[0].m_values[512], -0.0141, 2e-3);
    EXPECT_FLOAT_EQ(tables[3].Lookup(0.25f), 0.5f);
    EXPECT_NEAR(tables[2].Lookup(0.75f), -1.0f, 1e-6);
    // Just below 1 the lookup leans on the copy of point 0.
    const float top = tables[3].Lookup(1.0f - 1.0f / 4096);
    EXPECT_NEAR(top, 0.25f * tables[3].m_values[1023] + 0.75f * tables[3].m_values[1024], 1e-6);
}
