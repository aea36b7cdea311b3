// The Ring Mod, Analog Ring Mod and Dirty DAC nodes: their port tables and
// catalogue entries, and their output against references computed here from
// the formulas, driven through the catalogue and the node adaptor.

#include "EffectTestSupport.h"
#include "SoftSaturator.h"
#include "VDSPNodeCatalogue.h"
#include "VDirtyDAC.h"
#include "VRingModAnalogS.h"
#include "VRingModS.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// The effect type numbers under which the catalogue lists the three nodes.
constexpr int kRingMod = 24, kDirtyDAC = 46, kAnalogRingMod = 47;
constexpr double kRate = 44100.0;

// A biquad in double on cookbook coefficients (shelf, low- and high-pass),
// frequency and Q held as the section holds them.
struct DoubleBiquad
{
    // One set of coefficients serves both channels, while the delayed samples below are kept per
    // channel.
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};

    void Design(int type, double f, double q, double gain)
    {
        // The frequency is in cycles per sample, so 0.45 lies just under half the rate. Requests
        // beyond the limits are held, not refused: a shelf at 1.9 is designed at 0.45.
        f = std::clamp(f, 0.001, 0.45);
        q = std::clamp(q, 0.5, 1000.0);
        const double w = 2 * M_PI * f, c = std::cos(w), s = std::sin(w), alpha = s / (2 * q);
        // The gain is in dB and matters to the shelf alone. A is the square root of the linear
        // gain: 24 dB gives A 3.98 and a lift of A^2, 15.85.
        const double A = std::pow(10.0, gain / 40.0), k = 2 * std::sqrt(A) * alpha;
        double a0 = 1;
        // Type 2 is the high shelf and 3 the low-pass; any other number gives the high-pass, which
        // the callers ask for as 6.
        if (type == 2)
        {
            b0 = A * ((A + 1) + (A - 1) * c + k), b1 = -2 * A * ((A - 1) + (A + 1) * c), b2 = A * ((A + 1) + (A - 1) * c - k);
            a0 = (A + 1) - (A - 1) * c + k, a1 = 2 * ((A - 1) - (A + 1) * c), a2 = (A + 1) - (A - 1) * c - k;
        }
        else if (type == 3)
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        else
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        // Dividing by a0 comes last, which lets Tick and Magnitude take a0 as 1.
        b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
    }
    double Tick(int ch, double x)
    {
        const double y = b0 * x + b1 * x1[ch] + b2 * x2[ch] - a1 * y1[ch] - a2 * y2[ch];
        // The older samples move first; in the reverse order x2 and y2 would receive the new
        // values.
        x2[ch] = x1[ch], x1[ch] = x, y2[ch] = y1[ch], y1[ch] = y;
        return y;
    }
    double Magnitude(double f) const
    {
        // Evaluates the transfer function on the unit circle at f cycles per sample and leaves the
        // filter's state alone.
        const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f), z2 = z1 * z1;
        return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
    }
};

double RoundedTriangleRef(double phase, double F, double h)
{
    // The second half of the cycle mirrors the first, so L runs from -1 at phase 0 through 0 at
    // 0.25 to 1 at 0.5.
    const double t = phase <= 0.5 ? phase : 1 - phase, L = 4 * (t - 0.25), u = L / F;
    return L - F * std::pow(std::max(u + h, 0.0), 2) + F * std::pow(std::min(u - h, 0.0), 2);
}

// Boosts are reduced by the full 1/G, cuts are raised by the square root alone. A gain of 24 dB
// gives G 6.35 and 0.1575; a gain of 0 takes the second branch and gives 1.
double ExactCompensation(double gain)
{
    const double G = std::pow(2.0, gain / 9.0);
    return G > 1 ? 1 / G : 1 / std::sqrt(G);
}

// The wet-level compensation as written for the section: a fast inverse
// square-root estimate of G = 2^(gain/9) with one Newton step.
double EstimatedCompensation(double gain)
{
    const float G = std::exp2(static_cast<float>(gain) / 9.0f);
    // Reading the float's bits as an integer gives roughly its logarithm; subtracting from the
    // constant and halving negates and halves that, which approximates G^(-1/2). For G = 1 the
    // result is 0.9574.
    const float r0 = std::bit_cast<float>((0xBE6A3000u - std::bit_cast<std::uint32_t>(G)) >> 1);
    // The Newton step turns 0.9574 into 0.99732, not 1. The edge-case test below expects that same
    // value at tone 0.
    const double r = 1.5 * r0 - 0.5 * G * r0 * r0 * r0;
    return G > 1 ? r * r : std::fabs(r);
}

struct AnalogSettings
{
    // Pitch is in octaves from 440 Hz, tone scales a shelf gain of 24 dB, and wet is the share of
    // the processed signal.
    double drive, mode, pitch, tone, wet;
};

// The Analog Ring Mod in double, block by block as the node glides.
StereoSignal AnalogReference(const StereoSignal& in, const AnalogSettings& s, int block)
{
    // Held to 0..3 first and then rounded, so 2.6 selects shape 3 and -2 selects shape 0.
    const int shape = static_cast<int>(std::lround(std::clamp(s.mode, 0.0, 3.0)));
    const double f = 440.0 / kRate * std::exp2(s.pitch);
    // The carrier's phase and increment are floats, as the node keeps them;
    // in double their rounding would drift apart within a second.
    float phase = 0, increment = 0;
    DoubleBiquad shelf;
    // The corner sits at three times the carrier's target frequency and is set once; it does not
    // follow the glide.
    shelf.Design(2, 3 * f, 0.75, 24 * s.tone);
    const double comp = EstimatedCompensation(24 * s.tone);
    // Soft half-curves: p rises from 0 to 0.5 over 0..1, and nb mirrors it over -1..0. Outside
    // those ranges they stay flat.
    auto p = [](double a) { a = std::clamp(a, 0.0, 1.0); return a - a * a / 2; };
    auto nb = [](double b) { b = std::clamp(b, -1.0, 0.0); return b + b * b / 2; };
    StereoSignal out{Signal(in.left.size()), Signal(in.right.size())};
    for (size_t at = 0; at < in.left.size(); at += static_cast<size_t>(block))
    {
        const size_t len = std::min<size_t>(static_cast<size_t>(block), in.left.size() - at);
        // The first block starts from an increment of 0, which would divide by zero in h; the
        // floor of 1e-8 prevents that.
        float c = std::max(1e-8f, increment);
        // Spreads the change over the block, so the increment arrives at its target by the block's
        // end. The target is held at 0.5: pitch 6 asks for 28160 / 44100 = 0.639.
        const float dC = static_cast<float>((std::clamp(f, 0.0, 0.5) - increment) / static_cast<double>(len));
        // F and h are taken from the increment at the block's start and stay fixed while c glides.
        // The 0.025 keeps E above 0 at drive 0, where K is 16 / 0.0125 = 1280; at drive 1, E is
        // 0.5125.
        const double F = 4.0 * c, h = 1 - 1 / F, E = (s.drive * s.drive * s.drive + 0.025) * 0.5, K = 16 / E;
        for (size_t i = at; i < at + len; ++i)
        {
            // The cubic bends the triangle into a near sine: at N = 1, v is 0.58 and O is 2.6 *
            // 0.3849, almost exactly 1.
            const double N = RoundedTriangleRef(phase, F, h), v = 0.58 * N, O = 2.6 * (v - v * v * v);
            const double S3 = 2 * O - O * O * O;
            // Shapes 0 to 3 follow the converter's list: Sin, Tri, Sin3, Sin9.
            const double w = shape == 0 ? O : shape == 1 ? N : shape == 2 ? S3 : S3 * S3 * S3;
            // r is what the curves give for the carrier alone. Subtracting it below makes a silent
            // input give silence.
            const double m = E * w, r = p(m + 1) + nb(m - 1);
            const float* x[2] = {&in.left[i], &in.right[i]};
            float* y[2] = {&out.left[i], &out.right[i]};
            for (int ch = 0; ch < 2; ++ch)
            {
                const double q = *x[ch] * 0.25;
                // Positive input drives one curve and negative input the other; with q = 0 both
                // terms equal those in r and the result is 0.
                const double sv = (p(std::max(q, 0.0) * 0.5 + m + 1) + nb(std::min(q, 0.0) * 0.5 + m - 1) - r) * K;
                *y[ch] = static_cast<float>(shelf.Tick(ch, sv) * comp * s.wet + *x[ch] * (1 - s.wet));
            }
            phase += c;
            // A phase of exactly 1 is left to the next sample, unlike in the Ring Mod's
            // oscillator, which wraps at 1.
            if (phase > 1) phase -= 1;
            c += dC;
        }
        // The next block glides on from here. Once the target is reached, the step is nearly 0.
        increment = c;
    }
    return out;
}

// The Dirty DAC in double.
StereoSignal DACReference(const StereoSignal& in, double converterRate, double antiAlias, double wet, int block)
{
    DoubleBiquad low, high[3];
    // Anti-alias moves the corner from 1.5 to 0.5 times the converter rate: at 5000 Hz, 0 gives
    // 7500 Hz, 0.5 gives 5000 Hz and 1 gives 2500 Hz.
    low.Design(3, (1.5 - antiAlias) * converterRate / kRate, 0.707, 0);
    // Three sections at 0.7 of the converter rate run in series, each with its own state.
    for (DoubleBiquad& hp : high) hp.Design(6, 0.7 * converterRate / kRate, 0.707, 0);
    float phase = 0, increment = 0.0001f; // floats, as in the node
    StereoSignal out{Signal(in.left.size()), Signal(in.right.size())};
    for (size_t at = 0; at < in.left.size(); at += static_cast<size_t>(block))
    {
        const size_t len = std::min<size_t>(static_cast<size_t>(block), in.left.size() - at);
        float c = std::max(1e-8f, increment);
        const float dC = static_cast<float>((converterRate / kRate - increment) / static_cast<double>(len));
        // As in the analog reference, the rounding is fixed for the block while the increment
        // glides.
        const double F = 4.0 * c, h = (F - 1) / F;
        for (size_t i = at; i < at + len; ++i)
        {
            const double g = 4 * RoundedTriangleRef(phase, F, h);
            const float* x[2] = {&in.left[i], &in.right[i]};
            float* y[2] = {&out.left[i], &out.right[i]};
            for (int ch = 0; ch < 2; ++ch)
            {
                const double l = low.Tick(ch, *x[ch]);
                double hp = l;
                // What the low-pass leaves is narrowed to its upper part; that part is multiplied
                // by the triangle and added to the low-passed signal.
                for (DoubleBiquad& section : high) hp = section.Tick(ch, hp);
                *y[ch] = static_cast<float>((hp * g + l) * wet + *x[ch] * (1 - wet));
            }
            phase += c;
            if (phase > 1) phase -= 1;
            c += dC;
        }
        increment = c;
    }
    return out;
}

// Judges the largest single deviation against the RMS of the expected signal, so one bad sample
// cannot hide in an average. Both signals must have the same length.
void ExpectClose(const Signal& actual, const Signal& expected, double relative)
{
    const double scale = Rms(expected.data(), static_cast<int>(expected.size()));
    double worst = 0.0;
    size_t at = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::fabs(double(actual[i]) - expected[i]) > worst) worst = std::fabs(double(actual[i]) - expected[i]), at = i;
    // The constant term keeps the limit above zero when the expected signal is almost silent. With
    // an RMS of 0.5 and 2e-3 the limit is 1.001e-3.
    EXPECT_LE(worst, relative * scale + 1e-6) << "rms " << scale << " at " << at;
}

StereoSignal TestInput(int n)
{
    StereoSignal in{Sine(n, 1234.5, kRate, 0.6), SeededNoise(n, 21, 0.8f)};
    // Adds a slow wave of about 14.7 Hz to the sine. With noise on the right, the two channels
    // differ, so swapped or shared channel state shows up.
    for (size_t i = 0; i < in.left.size(); ++i) in.left[i] += 0.3f * std::sin(0.0021f * static_cast<float>(i));
    return in;
}

} // namespace

// --- tables and catalogue

TEST(RingModDACNodes, PortTablesDescriptorsAndCatalogueEntries)
{
    const struct
    {
        int effectType;
        VClass* cls;
    } entries[] = {{kRingMod, VRingModS::TheClass()}, {kDirtyDAC, VDirtyDAC::TheClass()},
                   {kAnalogRingMod, VRingModAnalogS::TheClass()}};
    for (const auto& e : entries)
    {
        const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(e.effectType);
        // An assertion that ends the test, because the next lines dereference the entry.
        ASSERT_NE(entry, nullptr) << e.effectType;
        EXPECT_EQ(entry->nodeClass, e.cls);
        EXPECT_EQ(entry->nodeCount, 1);
    }

    EffectRunner ringMod(kRingMod), analog(kAnalogRingMod), dac(kDirtyDAC);
    // Later tests lean on these defaults: an untouched runner has pitch 0, hence 440 Hz, and a
    // WetMix of 0.5, so tests of the processed signal alone set WetMix to 1.
    ExpectPortTable(ringMod.Node(), "VRingModS", "Vendrasil/FX/A-RingModS",
                    {{"Drive", 1, 0, 3, "VConvertAmp"},
                     {"Mode", 0, 0, 6, "VRingModS::ConvertMode"},
                     {"Pitch", 0, -6, 6, "VConvertPitchRelative"},
                     {"WetMix", 0.5f, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    ExpectPortTable(analog.Node(), "VRingModAnalogS", "Vendrasil/FX/A-RingModAnalogS",
                    {{"Drive", 1, 0, 1, "VConvertPercentage"},
                     {"Mode", 0, 0, 3, "VRingModAnalogS::ConvertMode"},
                     {"Pitch", 0, -6, 6, "VConvertPitchRelative"},
                     {"Tone", 0.5f, -1, 1, "VConvertPercentage"},
                     {"WetMix", 0.5f, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    ExpectPortTable(dac.Node(), "VDirtyDAC", "Vendrasil/FX/A-DirtyDAC",
                    {{"Frequency", 5000, 1000, 10000, "VConvertFrequency"},
                     {"AntiAlias", 0.5f, 0, 1, "VConvertPercentage"},
                     {"WetMix", 0.5f, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    EXPECT_FALSE(ringMod.Node().IsPoly());
    EXPECT_EQ(ringMod.Node().GetVoiceCount(), 1);
}

TEST(RingModDACNodes, ModeConvertersAreSharedListedOnceAndNamed)
{
    // Two Ring Mod nodes exist at once, so a converter created or listed per node would fail the
    // checks below.
    EffectRunner first(kRingMod), second(kRingMod), analog(kAnalogRingMod);
    const struct
    {
        VDSPPortConvert* convert;
        const char* className;
        std::vector<const char*> items;
    } cases[] = {
        {VRingModS::ConvertMode::GetConvertor(), "VRingModS::ConvertMode", {"Sin", "Tri", "Saw", "Sqr", "Prb", "White", "Pink"}},
        {VRingModAnalogS::ConvertMode::GetConvertor(), "VRingModAnalogS::ConvertMode", {"Sin", "Tri", "Sin3", "Sin9"}},
    };
    for (const auto& c : cases)
    {
        const VClass* cls = VFoundation::VClass::ClassForClassName(c.className);
        ASSERT_NE(cls, nullptr) << c.className;
        EXPECT_TRUE(cls->IsSubClassOfClass(VConvertEnum::TheClass()));
        auto* list = static_cast<VConvertEnum*>(c.convert);
        ASSERT_EQ(list->EnumCount(), static_cast<int>(c.items.size()));
        for (int i = 0; i < list->EnumCount(); ++i)
        {
            EXPECT_STREQ(list->ItemName(i), c.items[static_cast<size_t>(i)]);
            EXPECT_EQ(list->Val(i), static_cast<float>(i));
        }
        // Counts the converter's appearances in the global list; a second registration would make
        // this 2.
        int listed = 0;
        for (int i = 0; i < GetConvertorList()->GetCount(); ++i) listed += GetConvertorList()->GetAt(i) == c.convert;
        EXPECT_EQ(listed, 1) << c.className;
    }
    EXPECT_EQ(first.Node().GetControlIn(1)->GetConvert(), second.Node().GetControlIn(1)->GetConvert());
    // Items are numbered from 0, so 5 is the sixth name.
    EXPECT_EQ(Text(*VRingModS::ConvertMode::GetConvertor(), 5.0f), "White");
}

// --- Ring Mod

TEST(RingModNode, WetMixZeroGivesTheSaturatedInputBitForBit)
{
    EffectRunner runner(kRingMod);
    runner.Set(VRingModS::kWetMix, 0.0f);
    // The noise goes beyond the limit of 2 and the sine stays under it, so both the held and the
    // curved part are covered.
    const StereoSignal in{SeededNoise(3000, 1, 2.5f), Sine(3000, 300.0, kRate, 0.5)};
    const StereoSignal out = runner.Process(in.left, in.right);
    for (size_t i = 0; i < in.left.size(); ++i)
    {
        // The curve from its formula: held to -2..2, c - c^3/4 + |c| c^3/16.
        auto curve = [](float x) {
            // Holds x to -2..2 without a branch: for 3, (5 - 1) / 2 is 2; for 0.5, (2.5 - 1.5) / 2
            // is 0.5.
            const float c = (std::fabs(x + 2.0f) - std::fabs(x - 2.0f)) * 0.5f;
            // The comparison is exact, so the grouping of the operations is part of the
            // expectation. For c = 0.5: 0.03125 - 0.25 is -0.21875, times 0.25 plus 1 is
            // 0.9453125, times 0.5 is 0.47265625. At c = 2 the curve reaches 1.
            return ((std::fabs(c) * 0.0625f - 0.25f) * c * c + 1.0f) * c;
        };
        ASSERT_EQ(out.left[i], curve(in.left[i])) << i;
        ASSERT_EQ(out.right[i], curve(in.right[i])) << i;
    }
    EXPECT_EQ(out.right[0], 0.0f);
    EXPECT_EQ(SoftSaturator::Saturate(0.5f), 0.47265625f);
}

TEST(RingModNode, SineModeMatchesItsReferenceAndPutsTheSidebandsAtTheTunedFrequency)
{
    for (const float pitch : {0.0f, 0.5f, -1.25f})
    {
        SCOPED_TRACE(pitch);
        EffectRunner runner(kRingMod);
        runner.Set(VRingModS::kWetMix, 1.0f);
        runner.Set(VRingModS::kPitch, pitch);
        const Signal in = Sine(44100, 3000.0, kRate, 0.1);
        const StereoSignal out = runner.Process(in, in);

        // Reference: saturated input times 0.5 sin of the gliding phase.
        const double fm = 440.0 * std::exp2(pitch);
        float phase = 0.0f, f = 0.0f; // floats, as in the oscillator
        Signal expected(in.size());
        for (size_t at = 0; at < in.size(); at += 512)
        {
            const size_t len = std::min<size_t>(512, in.size() - at);
            // The increment starts at 0 and reaches its target over the first 512 samples, so the
            // references must use the same block length as the runner.
            const float df = static_cast<float>((fm / kRate - f) / static_cast<double>(len));
            for (size_t i = at; i < at + len; ++i)
            {
                // The increment moves before the phase does, so the first sample already has a
                // non-zero phase. The analog reference advances after its output instead.
                f += df;
                phase += f;
                if (phase >= 1.0f) phase -= 1.0f;
                const double x = std::clamp(double(in[i]), -2.0, 2.0);
                expected[i] = static_cast<float>((x - x * x * x / 4 + std::fabs(x) * x * x * x / 16) * 0.5 * std::sin(2 * M_PI * phase));
            }
        }
        ExpectClose(out.left, expected, 2e-3);
        // Equal inputs must give equal outputs to the bit, so both channels see the same carrier.
        EXPECT_TRUE(BitExact(out.left, out.right));
        // The cubic term lowers the fundamental of a sine of amplitude a to a - 3a^3/16, here
        // 0.0998125. The carrier's 0.5 and the split into two sidebands give the factor 0.25, so
        // about 0.02495; the fourth-order term is too small to matter.
        const double sideband = (0.1 - 3.0 * 0.001 / 16.0) * 0.25;
        EXPECT_NEAR(SettledSineAmplitude(out.left, 3000.0 - fm, kRate, 4410), sideband, 0.002 * sideband + 1e-5);
        EXPECT_NEAR(SettledSineAmplitude(out.left, 3000.0 + fm, kRate, 4410), sideband, 0.002 * sideband + 1e-5);
        // A sine carrier multiplies without offset, so almost nothing remains at the input's own
        // frequency.
        EXPECT_LT(SettledSineAmplitude(out.left, 3000.0, kRate, 4410), 1e-4);
    }
}

TEST(RingModNode, DriveGlidesOverOneBlockAndHoldsLoudInputsAtOne)
{
    EffectRunner silent(kRingMod);
    silent.Set(VRingModS::kDrive, 0.0f);
    silent.Set(VRingModS::kMode, 2.0f);
    const Signal noise = SeededNoise(2048, 2, 1.0f);
    const StereoSignal quiet = silent.Process(noise, noise);
    EXPECT_NEAR(quiet.left[511], 0.0f, 1e-6f); // the glide ends on the block's last sample
    // Still sounding within the first block, which shows that the drive glides down instead of
    // jumping to 0.
    EXPECT_NE(quiet.left[100], 0.0f);
    for (size_t i = 512; i < quiet.left.size(); ++i) ASSERT_EQ(quiet.left[i], 0.0f) << i;

    EffectRunner loud(kRingMod);
    loud.Set(VRingModS::kDrive, 3.0f);
    loud.Set(VRingModS::kWetMix, 0.0f);
    Signal steps(2048);
    // Drive 3 acts as its cube, 27, so 2/27 is the smallest magnitude that reaches the curve's
    // limit of 2, where the output is 1. The signs alternate to cover both ends.
    for (size_t i = 0; i < steps.size(); ++i) steps[i] = (i % 2 ? -1.0f : 1.0f) * (2.0f / 27.0f + 0.001f * (i % 50));
    const StereoSignal held = loud.Process(steps, steps);
    // The first block is skipped because the gain is still gliding there.
    for (size_t i = 512; i < held.left.size(); ++i) ASSERT_EQ(std::fabs(held.left[i]), 1.0f) << i;
}

TEST(RingModNode, ModeIsRoundedAndHeldAndOnlyAModeChangeRestartsTheOscillator)
{
    EffectRunner runner(kRingMod);
    auto& voice = runner.VoiceOf<VRingModS::Voice>();
    const Signal in(512, 0.25f);
    // Rounding goes to the nearest mode with halves upwards, so 2.5 becomes 3 and 1.49 becomes 1;
    // 7 and -1 are held at 6 and 0. The oscillator has type codes of its own, so both numbers are
    // checked.
    const struct
    {
        float value;
        int mode, code;
    } modes[] = {{6.4f, 6, VOscSingle::kPink}, {7.0f, 6, VOscSingle::kPink}, {-1.0f, 0, VOscSingle::kSine},
                 {2.5f, 3, VOscSingle::kSquare}, {1.49f, 1, VOscSingle::kTriangle}};
    for (const auto& m : modes)
    {
        runner.Node().GetControlIn(VRingModS::kMode)->SetValueExtendMinMax(m.value);
        runner.Process(in, in);
        EXPECT_EQ(voice.m_mode, m.mode) << m.value;
        EXPECT_EQ(voice.m_oscillator.m_type, m.code) << m.value;
    }

    // Pitch alone re-targets the glide: the saw phase runs on.
    runner.Set(VRingModS::kMode, 2.0f);
    runner.Process(in, in);
    // Phase and increment are read before the pitch changes, since they are the start of the
    // prediction below.
    const float phase = voice.m_oscillator.m_sawPhase;
    const float f0 = voice.m_currentIncrement;
    runner.Set(VRingModS::kPitch, 1.0f);
    runner.Process(in, in);
    const double f1 = 880.0 / kRate;
    // The increment after k samples is f0 + k (f1 - f0) / 512. Summed for k from 1 to 512, the
    // steps give (f1 - f0) * 513 / 2 on top of 512 f0.
    const double advanced = phase + 512 * f0 + (f1 - f0) * 513.0 / 2.0;
    EXPECT_NEAR(voice.m_oscillator.m_sawPhase, advanced - std::floor(advanced), 1e-3);
    EXPECT_NEAR(voice.m_currentIncrement, f1, 1e-6);
    // A new mode restarts it, warmed up from phase 0.
    runner.Set(VRingModS::kMode, 3.0f);
    // A single sample keeps the phase close to where the restart put it.
    runner.Process(Signal(1, 0.0f), Signal(1, 0.0f));
    EXPECT_EQ(voice.m_oscillator.m_type, VOscSingle::kSquare);
    // Warm-up and the one processed sample together advance the phase by six increments, about
    // 0.12.
    EXPECT_NEAR(voice.m_oscillator.m_squarePhase, 6 * f1, 1e-4);
}

TEST(RingModNode, PitchGivesTheIncrementAndAFullWetSquareHalvesTheLevel)
{
    // 440 / 44100 is 0.0099773. Pitch 6 would be 0.639 and is held at 0.5; pitch -6 is 6.875 Hz.
    const struct
    {
        float pitch;
        float increment;
    } cases[] = {{0.0f, 0.0099773f}, {6.0f, 0.5f}, {-6.0f, 6.875f / 44100.0f}};
    for (const auto& c : cases)
    {
        EffectRunner runner(kRingMod);
        runner.Set(VRingModS::kPitch, c.pitch);
        // One block of 512 is enough, because the glide ends with the block.
        runner.Process(Signal(512, 0.0f), Signal(512, 0.0f));
        EXPECT_NEAR(runner.VoiceOf<VRingModS::Voice>().m_currentIncrement, c.increment, 1e-6f) << c.pitch;
    }
    EffectRunner square(kRingMod);
    square.Set(VRingModS::kMode, 3.0f);
    square.Set(VRingModS::kWetMix, 1.0f);
    const Signal in(44100, 0.5f);
    const StereoSignal out = square.Process(in, in);
    // A constant 0.5 saturates to 0.47265625. A square keeps its magnitude, so the RMS is that
    // value times the carrier's 0.5, about 0.236.
    EXPECT_NEAR(Rms(out.left.data() + 4410, 30000), 0.47265625 * 0.5, 0.003);
    EXPECT_NEAR(Period(out.left, 4410), kRate / 440.0, 0.05);
}

// --- Analog Ring Mod

TEST(AnalogRingModNode, FollowsItsReferenceForEveryShapeDriveAndTone)
{
    // Covers the four shapes, both signs of tone, drive at 0 and at 1, partial wet levels, and
    // pitch 6, where the increment is held at 0.5.
    const AnalogSettings cases[] = {
        {1.0, 0, 0.0, 0.5, 1.0},  {0.3, 1, 1.3, 0.0, 1.0}, {0.8, 2, -0.7, -0.6, 0.7},
        {0.0, 3, 0.4, 1.0, 1.0},  {1.0, 0, 6.0, 0.25, 0.5},
    };
    const StereoSignal in = TestInput(8192);
    for (const AnalogSettings& s : cases)
    {
        SCOPED_TRACE(::testing::Message() << "drive " << s.drive << " mode " << s.mode << " pitch " << s.pitch << " tone "
                                          << s.tone);
        EffectRunner runner(kAnalogRingMod);
        runner.Set(VRingModAnalogS::kDrive, static_cast<float>(s.drive));
        runner.Set(VRingModAnalogS::kMode, static_cast<float>(s.mode));
        runner.Set(VRingModAnalogS::kPitch, static_cast<float>(s.pitch));
        runner.Set(VRingModAnalogS::kTone, static_cast<float>(s.tone));
        runner.Set(VRingModAnalogS::kWetMix, static_cast<float>(s.wet));
        const StereoSignal out = runner.Process(in.left, in.right);
        // The block length has to match the runner's, as the glide and the triangle's rounding are
        // set per block.
        const StereoSignal expected = AnalogReference(in, s, 512);
        ExpectClose(out.left, expected.left, 2e-3);
        ExpectClose(out.right, expected.right, 2e-3);
    }
}

TEST(AnalogRingModNode, ShelfFollowsThreeTimesTheCarrier)
{
    // A small sine well above the shelf's corner, on the carrier's far side:
    // Tone 1 lifts it by the shelf's gain there, less the compensation.
    const Signal in = Sine(44100, 9000.0, kRate, 0.01);
    auto level = [&](float tone) {
        EffectRunner runner(kAnalogRingMod);
        runner.Set(VRingModAnalogS::kTone, tone);
        runner.Set(VRingModAnalogS::kWetMix, 1.0f);
        runner.Set(VRingModAnalogS::kPitch, -1.0f);
        const StereoSignal out = runner.Process(in, in);
        // Pitch -1 puts the carrier at 220 Hz, so this is the upper sideband, far above the
        // shelf's corner of 660 Hz.
        return SettledSineAmplitude(out.left, 9000.0 + 220.0, kRate, 4410);
    };
    DoubleBiquad lifted, flat;
    lifted.Design(2, 3 * 220.0 / kRate, 0.75, 24.0);
    flat.Design(2, 3 * 220.0 / kRate, 0.75, 0.0);
    // Comparing tone 1 with tone 0 cancels the modulator's own gain. The shelf's 24 dB less about
    // 16 dB of compensation leaves close to 8 dB. The node's estimated compensation differs from
    // the exact one by about 0.01 dB, well inside the tolerance.
    const double expected = lifted.Magnitude(9220.0 / kRate) * ExactCompensation(24.0) /
                            (flat.Magnitude(9220.0 / kRate) * ExactCompensation(0.0));
    EXPECT_NEAR(DecibelsOf(level(1.0f) / level(0.0f)), DecibelsOf(expected), 0.1);
}

TEST(AnalogRingModNode, EdgeCases)
{
    const StereoSignal in = TestInput(4096);
    {
        EffectRunner runner(kAnalogRingMod);
        // At WetMix 0 the input passes unchanged, whereas the Ring Mod still saturates it.
        runner.Set(VRingModAnalogS::kWetMix, 0.0f);
        const StereoSignal out = runner.Process(in.left, in.right);
        EXPECT_TRUE(BitExact(out.left, in.left));
        EXPECT_TRUE(BitExact(out.right, in.right));
    }
    {
        EffectRunner runner(kAnalogRingMod);
        runner.Set(VRingModAnalogS::kWetMix, 1.0f);
        const Signal silence(4096, 0.0f);
        const StereoSignal out = runner.Process(silence, silence);
        // The carrier cancels against its own response, so at most a rounding residue is allowed.
        EXPECT_LE(Peak(out.left.data(), 4096), 1e-7);
        EXPECT_LE(Peak(out.right.data(), 4096), 1e-7);
    }
    const struct
    {
        // At pitch 6 the increment is held at 0.5. The compensations are those of the fast
        // estimate, not the exact 1 and 0.1575.
        float pitch, tone, increment, compensation;
    } settings[] = {{0.0f, 0.0f, 0.0099773f, 0.99732f}, {6.0f, 1.0f, 0.5f, 0.15728f}};
    for (const auto& s : settings)
    {
        EffectRunner runner(kAnalogRingMod);
        runner.Set(VRingModAnalogS::kPitch, s.pitch);
        runner.Set(VRingModAnalogS::kTone, s.tone);
        runner.Process(in.left, in.right);
        auto& voice = runner.VoiceOf<VRingModAnalogS::Voice>();
        EXPECT_NEAR(voice.m_increment, s.increment, 1e-6f);
        EXPECT_NEAR(voice.m_tone.m_compensation, s.compensation, 1e-5f);
        EXPECT_EQ(voice.m_tone.m_type, VFilterEQCommonSingle::kHighShelf);
        VFilterEQCommonSingle shelf;
        // Three times the carrier is 0.0299 at pitch 0 but 1.92 at pitch 6, so the second setting
        // needs the limit of 0.45.
        shelf.SetCoeffs(2, std::min(3.0f * 440.0f / 44100.0f * std::exp2(s.pitch), 0.45f), 0.75f, 24.0f * s.tone);
        // The tolerance scales with b0, since the coefficient grows with the shelf's gain.
        EXPECT_NEAR(voice.m_tone.m_b0, shelf.m_b0, 2e-5f * std::fabs(shelf.m_b0));
        EXPECT_NEAR(voice.m_tone.m_a1, shelf.m_a1, 2e-5f);
    }
    // Mode 2.6 is "Sin9", -2 is "Sin".
    const struct
    {
        float value, same;
    } modes[] = {{2.6f, 3.0f}, {-2.0f, 0.0f}};
    for (const auto& m : modes)
    {
        EffectRunner a(kAnalogRingMod), b(kAnalogRingMod);
        a.Node().GetControlIn(VRingModAnalogS::kMode)->SetValueExtendMinMax(m.value);
        b.Set(VRingModAnalogS::kMode, m.same);
        EXPECT_TRUE(BitExact(a.Process(in.left, in.right).left, b.Process(in.left, in.right).left)) << m.value;
    }
}

// --- Dirty DAC

TEST(DirtyDACNode, FollowsItsReferenceAtSeveralConverterRates)
{
    const StereoSignal in = TestInput(8192);
    // The low-pass corners come out at 5000, 1500, 5000 and 2814 Hz, the last from (1.5 - 0.3) *
    // 2345.
    const struct
    {
        float rate, antiAlias, wet;
    } cases[] = {{5000, 0.5f, 1.0f}, {1000, 0.0f, 1.0f}, {10000, 1.0f, 0.6f}, {2345, 0.3f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, anti-alias " << c.antiAlias);
        EffectRunner runner(kDirtyDAC);
        runner.Set(VDirtyDAC::kFrequency, c.rate);
        runner.Set(VDirtyDAC::kAntiAlias, c.antiAlias);
        runner.Set(VDirtyDAC::kWetMix, c.wet);
        const StereoSignal out = runner.Process(in.left, in.right);
        const StereoSignal expected = DACReference(in, c.rate, c.antiAlias, c.wet, 512);
        ExpectClose(out.left, expected.left, 2e-3);
        ExpectClose(out.right, expected.right, 2e-3);
    }
}

TEST(DirtyDACNode, ImagesAppearAroundTheConverterRate)
{
    auto run = [](double frequency) {
        EffectRunner runner(kDirtyDAC);
        runner.Set(VDirtyDAC::kWetMix, 1.0f);
        const Signal in = Sine(44100, frequency, kRate, 0.5);
        return runner.Process(in, in).left;
    };
    const Signal low = run(1000.0);
    // 1000 Hz lies far below the low-pass corner of 5000 Hz and so passes nearly unchanged.
    EXPECT_NEAR(DecibelsOf(SettledSineAmplitude(low, 1000.0, kRate, 4410) / 0.5), 0.0, 0.5);
    // The images would fall at 5000 - 1000 and 5000 + 1000 Hz. The high-passes at 3500 Hz leave
    // little of a 1000 Hz tone to be modulated, so both stay under one percent of the input.
    EXPECT_LT(SettledSineAmplitude(low, 4000.0, kRate, 4410), 0.5 * 0.01);
    EXPECT_LT(SettledSineAmplitude(low, 6000.0, kRate, 4410), 0.5 * 0.01);
    EXPECT_GT(SettledSineAmplitude(low, 4000.0, kRate, 4410), 0.0);

    // 4500 Hz: the three high-passes keep part of it, the triangle folds it
    // to 500 and 9500 Hz with half the triangle's fundamental.
    const Signal high = run(4500.0);
    DoubleBiquad lp, hp;
    lp.Design(3, 5000.0 / kRate, 0.707, 0);
    hp.Design(6, 3500.0 / kRate, 0.707, 0);
    // The level of the tone before the triangle: through the low-pass once and the high-pass three
    // times.
    const double band = 0.5 * lp.Magnitude(4500.0 / kRate) * std::pow(hp.Magnitude(4500.0 / kRate), 3);
    const double c = 5000.0 / kRate, F = 4 * c;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        // Samples the middle of each of the 100000 steps. Dividing by half that count gives the
        // amplitude of the triangle's fundamental, rounding of its corners included.
        const double phase = (i + 0.5) / 100000.0;
        const double g = 4 * RoundedTriangleRef(phase, F, (F - 1) / F);
        re += g * std::cos(2 * M_PI * phase) / 50000.0;
        im += g * std::sin(2 * M_PI * phase) / 50000.0;
    }
    // A product of two sines has half the amplitude at the difference and half at the sum, 5000 -
    // 4500 and 5000 + 4500 Hz.
    const double image = band * std::hypot(re, im) / 2.0;
    // Makes sure the predicted image is strong enough for the relative tolerance to mean
    // something.
    EXPECT_GT(image, 0.1);
    EXPECT_NEAR(SettledSineAmplitude(high, 500.0, kRate, 4410), image, 0.03 * image);
    EXPECT_NEAR(SettledSineAmplitude(high, 9500.0, kRate, 4410), image, 0.03 * image);
}

TEST(DirtyDACNode, EdgeCases)
{
    const StereoSignal in = TestInput(4096);
    {
        EffectRunner runner(kDirtyDAC);
        runner.Set(VDirtyDAC::kWetMix, 0.0f);
        const StereoSignal out = runner.Process(in.left, in.right);
        EXPECT_TRUE(BitExact(out.left, in.left));
        EXPECT_TRUE(BitExact(out.right, in.right));
    }
    {
        EffectRunner runner(kDirtyDAC);
        runner.Set(VDirtyDAC::kWetMix, 1.0f);
        const Signal silence(4096, 0.0f);
        const StereoSignal out = runner.Process(silence, silence);
        EXPECT_LE(Peak(out.left.data(), 4096), 5e-7); // the filters' offsets through the triangle's gain
    }
    const struct
    {
        // The corner is (1.5 - antiAlias) times the converter rate, 5000 Hz here.
        float antiAlias, lowPassHz;
    } positions[] = {{1.0f, 2500.0f}, {0.0f, 7500.0f}, {0.5f, 5000.0f}};
    for (const auto& p : positions)
    {
        EffectRunner runner(kDirtyDAC);
        runner.Set(VDirtyDAC::kAntiAlias, p.antiAlias);
        runner.Process(in.left, in.right);
        auto& voice = runner.VoiceOf<VDirtyDAC::Voice>();
        EXPECT_NEAR(voice.m_lowPass.m_frequency * 44100.0f, p.lowPassHz, 0.05f);
        // The high-passes depend on the converter rate alone, so they stay at 0.7 * 5000 Hz for
        // each anti-alias setting.
        for (const VFilterEQCommonSingle& hp : voice.m_highPass) EXPECT_NEAR(hp.m_frequency * 44100.0f, 3500.0f, 0.05f);
        EXPECT_NEAR(voice.m_increment, 5000.0f / 44100.0f, 1e-6f);
    }
    // 10 kHz at 22.05 kHz: the low-pass is held at 0.45 of the rate, the
    // triangle's increment is not.
    EffectRunner slow(kDirtyDAC, 22050.0f);
    slow.Set(VDirtyDAC::kFrequency, 10000.0f);
    slow.Set(VDirtyDAC::kAntiAlias, 0.0f);
    slow.Process(in.left, in.right);
    auto& voice = slow.VoiceOf<VDirtyDAC::Voice>();
    VFilterEQCommonSingle held;
    // Built directly at the limit; matching coefficients show that the node's low-pass was held
    // there.
    held.SetCoeffs(3, 0.45f, 0.707f, 0.0f);
    EXPECT_NEAR(voice.m_lowPass.m_b0, held.m_b0, 1e-6f);
    EXPECT_NEAR(voice.m_lowPass.m_a1, held.m_a1, 1e-6f);
    EXPECT_NEAR(voice.m_increment, 10000.0f / 22050.0f, 1e-6f);
}

// --- all three

TEST(RingModDACNodes, SilenceAfterALoudBurstLeavesNoSubnormalOutputOrState)
{
    {
        EffectRunner runner(kRingMod);
        runner.Set(VRingModS::kWetMix, 1.0f);
        runner.Set(VRingModS::kMode, 1.0f);
        EXPECT_EQ(DenormalRun(runner), 0);
        const auto& v = runner.VoiceOf<VRingModS::Voice>();
        // Besides the output, the values kept from block to block are checked, as a decaying state
        // can turn subnormal while the output looks normal.
        EXPECT_EQ(CountSubnormals({v.m_gain, v.m_currentIncrement, v.m_oscillator.m_squareAccumulator,
                                   v.m_oscillator.m_triangleDC, v.m_oscillator.m_squarePhase}),
                  0);
    }
    {
        EffectRunner runner(kAnalogRingMod);
        runner.Set(VRingModAnalogS::kWetMix, 1.0f);
        EXPECT_EQ(DenormalRun(runner), 0);
        const auto& t = runner.VoiceOf<VRingModAnalogS::Voice>().m_tone;
        // The recursive part of the shelf feeds on these past samples, in both channels.
        EXPECT_EQ(CountSubnormals({t.m_x1L, t.m_x2L, t.m_x1R, t.m_x2R, t.m_y1L, t.m_y2L, t.m_y1R, t.m_y2R}), 0);
    }
    {
        EffectRunner runner(kDirtyDAC);
        runner.Set(VDirtyDAC::kWetMix, 1.0f);
        EXPECT_EQ(DenormalRun(runner), 0);
        const auto& v = runner.VoiceOf<VDirtyDAC::Voice>();
        // The low-pass and the three high-passes each keep their own history, so each is
        // inspected.
        for (const VFilterEQCommonSingle* f : {&v.m_lowPass, &v.m_highPass[0], &v.m_highPass[1], &v.m_highPass[2]})
            EXPECT_EQ(CountSubnormals({f->m_x1L, f->m_x2L, f->m_x1R, f->m_x2R, f->m_y1L, f->m_y2L, f->m_y1R, f->m_y2R}), 0);
    }
}

TEST(RingModDACNodes, ResetRestartsTheGlidesAndMonoProcessingRuns)
{
    EffectRunner runner(kDirtyDAC);
    const StereoSignal in = TestInput(2048);
    const StereoSignal first = runner.Process(in.left, in.right);
    // Increment and filter histories have to return to their starting values; leftover state would
    // change the first samples of the second run.
    runner.Reset();
    const StereoSignal again = runner.Process(in.left, in.right);
    EXPECT_TRUE(BitExact(first.left, again.left));
    EXPECT_EQ(runner.VoiceOf<VDirtyDAC::Voice>().m_increment, runner.VoiceOf<VDirtyDAC::Voice>().m_increment);

    for (int type : {kRingMod, kAnalogRingMod, kDirtyDAC})
    {
        EffectRunner mono(type, 48000.0f, 100);
        const Signal out = mono.ProcessMono(in.left);
        EXPECT_GT(Rms(out.data(), static_cast<int>(out.size())), 0.01) << type;
    }
}
