// The comb filter nodes: port table, modes and catalogue entry, the tuned
// delay and its harmonics in both polarities, the tap gains at Res 0 against
// the bit-trick evaluated here, bounded feedback, the modulator's reach, the
// DC blocker's corner, the Lagrange read, and the line's size and zeroing.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "SongInfo.h"
#include "VDSPNodeCatalogue.h"
#include "VFilterComb.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kComb = 30;

// Reaches into the runner for a voice's internal state. The reference is good only while that
// runner lives.
VFilterComb::Voice& CombVoice(EffectRunner& runner, int which = 0)
{
    return runner.VoiceOf<VFilterComb::Voice>(which);
}

} // namespace

TEST(CombFilter, PortTableModesAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kComb);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->nodeClass->Name(), "VFilterComb");
    EXPECT_EQ(entry->nodeCount, 2);
    EffectRunner runner(kComb);
    for (int which : {0, 1})
        ExpectPortTable(runner.Node(which), "VFilterComb", "Vendrasil/Filter/A-Comb",
                        {{"Drive", 1, 0, 3, "VConvertAmp"},
                         {"Mode", 0, 0, 1, "VFilterComb::ConvertMode"},
                         {"Pitch", 0, -4, 6, "VConvertPitchRelative"},
                         {"Res", 0.5f, 0, 1.01f, "VConvertFloat"},
                         {"PM", 0, 0, 1, "VConvertFloat"},
                         {"FM", 0, 0, 1, "VConvertFloat"}},
                        {"In", "ModIn"}, {"Out"});
    auto* modes = static_cast<VConvertEnum*>(VFilterComb::ConvertMode::GetConvertor());
    ASSERT_EQ(modes->EnumCount(), 2);
    EXPECT_STREQ(modes->ItemName(0), "+ve");
    EXPECT_STREQ(modes->ItemName(1), "-ve");
    // Both nodes exist and the convertor has been fetched by now, so a count of 1 shows that
    // repeated use does not list it again.
    int listed = 0;
    for (int i = 0; i < GetConvertorList()->GetCount(); ++i) listed += GetConvertorList()->GetAt(i) == modes;
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(runner.Node(1).GetControlIn(VFilterComb::kMode)->GetConvert(), modes);
}

TEST(CombFilter, DelaySettlesAtOnePeriodOrHalfOfItAtEitherRate)
{
    struct Case
    {
        float rate, mode, pitch;
        double delay;
    } cases[] = {
        {44100, 0, 0, 44100.0 / 440}, {44100, 1, 0, 44100.0 / 880}, {48000, 0, 0, 48000.0 / 440},
        {48000, 1, 0, 48000.0 / 880}, {44100, 0, 1, 44100.0 / 880}, {48000, 0, -2, 48000.0 / 110},
        {44100, 0.5f, 0, 44100.0 / 880}, {44100, 0.49f, 0, 44100.0 / 440},
    };
    for (const Case& c : cases)
    {
        EffectRunner runner(kComb, c.rate);
        runner.Set(VFilterComb::kMode, c.mode);
        runner.Set(VFilterComb::kPitch, c.pitch);
        // One second of silence lets the smoothed delay reach its target; the audio itself plays
        // no part in the check.
        const Signal in = Constant(static_cast<int>(c.rate), 0.0f);
        runner.Process(in, in);
        for (int which : {0, 1})
            EXPECT_NEAR(CombVoice(runner, which).m_smoothedDelay, c.delay, 1e-3 * c.delay) << c.rate << " " << c.mode;
    }
    EXPECT_NEAR(44100.0 / 440, 100.227, 1e-3);
}

TEST(CombFilter, MagnitudeResponsePeaksAtTheHarmonicsOddOnlyForNegative)
{
    const double rate = 44100;
    auto gain = [&](float mode, double f) {
        EffectRunner runner(kComb, static_cast<float>(rate));
        runner.Set(VFilterComb::kMode, mode);
        runner.Set(VFilterComb::kRes, 0.9f);
        const Signal in = Sine(22050, f, rate, 0.01);
        const Signal out = runner.Process(in, in).left;
        return SettledSineAmplitude(out, f, rate, 11025) / 0.01;
    };
    // Positive mode peaks at each multiple of 440 Hz, with troughs 220 Hz away. Negative mode
    // peaks at the odd multiples, 440 and 1320, with troughs at 880 and 1760, so an even harmonic
    // is compared with the peak below it.
    for (int h = 1; h <= 4; ++h)
    {
        const double f = 440.0 * h;
        EXPECT_GT(gain(0, f), 4 * gain(0, f + 220)) << h;
        if (h % 2)
            EXPECT_GT(gain(1, f), 4 * gain(1, f + 440)) << h;
        else
            EXPECT_LT(4 * gain(1, f), gain(1, f - 440)) << h;
    }
}

TEST(CombFilter, ResZeroTapGainsFollowTheBitTrickAndTheOutputIsTheHalfSum)
{
    const float x = 1.0f;
    // For x = 1 the subtraction and shift give the bits 0x3F751800, or 0.957397, a first guess at
    // 1 / sqrt(x). The Newton step below brings it to 0.997316, and squaring gives G = 0.99464,
    // slightly under the true reciprocal. That shortfall is part of the expected gains, so a plain
    // division here would fail the exact comparisons.
    float y = std::bit_cast<float>((0xBE6A3000u - std::bit_cast<std::uint32_t>(x)) >> 1);
    y = y * (1.5f - 0.5f * x * y * y);
    const float G = y * y;
    EXPECT_NEAR(G, 0.99464f, 1e-5f);
    for (float mode : {0.0f, 1.0f})
    {
        EffectRunner runner(kComb);
        runner.Set(VFilterComb::kRes, 0.0f);
        runner.Set(VFilterComb::kMode, mode);
        const int n = 8192;
        const Signal in = Sine(n, 300.0, 44100.0, 0.01);
        const Signal out = runner.Process(in, in).left;
        const VFilterComb::Voice& v = CombVoice(runner);
        EXPECT_EQ(v.m_rampDirect, G * G * 0.5f);
        EXPECT_EQ(v.m_rampDelayed, mode == 0 ? 0.5f * G : -0.5f * G);
        EXPECT_EQ(v.m_rampFeedback, 0.0f);
        EXPECT_NEAR(v.m_rampDirect, 0.49465f, 1e-5f);
        EXPECT_NEAR(std::fabs(v.m_rampDelayed), 0.49732f, 1e-5f);
        // Settled: half the input two frames back plus or minus half the delayed read.
        const double d = 44100.0 / 440 / (mode == 0 ? 1 : 2);
        double worst = 0;
        for (int i = n - 2000; i < n; ++i)
        {
            // The delayed read lies d frames behind the direct tap, itself two frames late. In
            // positive mode at i = 8000, p is 7897.77, so i0 = 7897 and t = 0.773. Linear
            // interpolation is enough at 300 Hz: its error after the tap gain is at most about
            // 1.1e-6, within the 2e-6 limit.
            const double p = i - d - 2;
            const int i0 = static_cast<int>(std::floor(p));
            const double t = p - i0;
            const double delayed = in[i0] + t * (in[i0 + 1] - in[i0]);
            const double expect = 0.49465 * in[i - 2] + (mode == 0 ? 0.49732 : -0.49732) * delayed;
            worst = std::max(worst, std::fabs(out[i] - expect));
        }
        EXPECT_LT(worst, 2e-6) << mode;
    }
}

TEST(CombFilter, MaximumResWithLoudInputStaysBounded)
{
    // The silent half second after the noise shows whether the loop keeps growing by itself once
    // the input has gone.
    const Signal in = Concatenate(SeededNoise(44100, 9, 8.0f), Constant(22050, 0.0f));
    for (float mode : {0.0f, 1.0f})
        for (float pm : {0.0f, 1.0f})
        {
            EffectRunner runner(kComb);
            runner.Set(VFilterComb::kRes, 1.01f);
            runner.Set(VFilterComb::kDrive, 3.0f);
            runner.Set(VFilterComb::kMode, mode);
            runner.Set(VFilterComb::kPM, pm);
            runner.Set(VFilterComb::kFM, pm);
            const StereoSignal out = runner.Process(in, in);
            for (float v : out.left) ASSERT_TRUE(std::isfinite(v));
            EXPECT_LT(Peak(out.left.data(), static_cast<int>(out.left.size())), 2.5) << mode << " " << pm;
        }
}

// The first half drives the voices directly, in eight blocks of 512 with state carried between
// them. PM and FM stay at their default 0, so different ModIn signals must give identical bits.
TEST(CombFilter, ModInIsIgnoredWithoutModulationAndIsTheOwnChannelWithIt)
{
    EffectRunner a(kComb), b(kComb);
    const int n = 512;
    const Signal in = SeededNoise(n * 8, 1, 0.5f), modA = SeededNoise(n * 8, 2, 1.0f), modB = Constant(n * 8, 0.7f);
    Signal outA(in.size()), outB(in.size());
    for (int k = 0; k < 8; ++k)
    {
        ScopedRealtimeCheck check("VFilterComb::Voice::Run");
        const size_t o = static_cast<size_t>(k * n);
        CombVoice(a).Run(&in[o], &modA[o], &outA[o], n, a.Info());
        CombVoice(b).Run(&in[o], &modB[o], &outB[o], n, b.Info());
    }
    EXPECT_TRUE(BitExact(outA, outB));

    // Through the adaptor each node is modulated by its own channel.
    EffectRunner stereo(kComb), left(kComb), right(kComb);
    for (EffectRunner* r : {&stereo, &left, &right}) r->Set(VFilterComb::kFM, 0.3f), r->Set(VFilterComb::kPM, 0.2f);
    const Signal l = SeededNoise(4096, 3, 0.3f), r = SeededNoise(4096, 4, 0.3f);
    const StereoSignal both = stereo.Process(l, r);
    // Feeding l to both inputs makes the modulator l whichever channel it is taken from. Equality
    // with the stereo run therefore means the left node used l there too, not r; the right node is
    // tested likewise.
    EXPECT_TRUE(BitExact(both.left, left.Process(l, l).left));
    EXPECT_TRUE(BitExact(both.right, right.Process(r, r).right));
    EXPECT_FALSE(BitExact(both.left, a.Process(l, l).left));
}

// In positive mode with PM at 0 the coefficient is a quarter of the comb frequency over the rate:
// 440 Hz gives 110 / 44100. At pitch 6 and 22050 that would be 7040 / 22050 = 0.319, so it is held
// at 0.25. Negative mode, or a non-zero PM, uses 125.66371 / rate whatever the pitch.
TEST(CombFilter, DCBlockerCornerFollowsThePitchOnlyForPositiveWithoutModulation)
{
    struct Case
    {
        float rate, mode, pitch, pm;
        float c;
    } cases[] = {
        {44100, 0, 0, 0, 110.0f / 44100},       {44100, 0, 2, 0, 440.0f / 44100}, {22050, 0, 6, 0, 0.25f},
        {44100, 1, 0, 0, 125.66371f / 44100},   {44100, 0, 0, 0.5f, 125.66371f / 44100},
    };
    for (const Case& c : cases)
    {
        EffectRunner runner(kComb, c.rate);
        runner.Set(VFilterComb::kMode, c.mode);
        runner.Set(VFilterComb::kPitch, c.pitch);
        runner.Set(VFilterComb::kPM, c.pm);
        runner.Process(Constant(64, 0), Constant(64, 0));
        EXPECT_NEAR(CombVoice(runner).m_dcCoeff, c.c, 1e-6f) << c.mode << " " << c.pitch << " " << c.pm;
    }
}

TEST(CombFilter, LagrangeReadReproducesACubicAtFractionalDelaysAcrossTheWrap)
{
    // The 4-point third-order read is exact for a cubic: any slip of a
    // weight or an index shows.
    constexpr std::uint32_t size = 64, mask = size - 1;
    float line[size];
    auto cubic = [](double u) { return 0.02 * u * u * u - 0.3 * u * u + 0.5 * u - 1.0; };
    const int base = 50; // indices 50..69 wrap past 63
    // Only the 19 slots for u = -3 to 15 are filled, which leaves neighbours on both sides of each
    // read. A centred four-point read at u = 12.5 takes indices 61 to 64, and 64 wraps to 0.
    for (int u = -3; u < 16; ++u) line[static_cast<std::uint32_t>(base + u) & mask] = static_cast<float>(cubic(u));
    for (double u : {0.0, 0.25, 0.5, 0.999, 3.3, 9.75, 12.5})
    {
        const float got = VFilterComb::Lagrange(line, mask, static_cast<float>(base + u));
        EXPECT_NEAR(got, cubic(u), 2e-4 * (1 + std::fabs(cubic(u)))) << u;
    }
}

TEST(CombFilter, LineIsAPowerOfTwoFromTheMaximumRateAndZeroedOnEveryPrepare)
{
    EffectRunner runner(kComb);
    VFilterComb::Voice& v = CombVoice(runner);
    EXPECT_EQ(v.m_line.Size(), 32768u); // 384000 / 20 rounded up to a power of two
    EXPECT_EQ(v.m_maxDelay, 32766.0f);
    // Noise must dirty the line first, or the zero check would prove nothing. The unchanged data
    // pointer shows that the second prepare keeps the buffer in place.
    runner.Process(SeededNoise(4096, 8, 1.0f), SeededNoise(4096, 8, 1.0f));
    const float* before = v.m_line.Data();
    v.PrepareStream(&runner.Info());
    EXPECT_EQ(v.m_line.Data(), before);
    for (std::uint32_t i = 0; i < v.m_line.Size(); ++i) ASSERT_EQ(v.m_line.Data()[i], 0.0f) << i;
}

TEST(CombFilter, SilenceAfterALoudBurstLeavesNoSubnormalOutputOrState)
{
    for (float mode : {0.0f, 1.0f})
    {
        EffectRunner runner(kComb);
        runner.Set(VFilterComb::kMode, mode);
        runner.Set(VFilterComb::kRes, 1.01f);
        // This run has to come first, because it leaves behind the decayed state that the next
        // checks scan.
        EXPECT_EQ(DenormalRun(runner), 0) << mode;
        const VFilterComb::Voice& v = CombVoice(runner);
        EXPECT_EQ(CountSubnormals(v.m_line.Data(), static_cast<int>(v.m_line.Size())), 0);
        EXPECT_EQ(CountSubnormals({v.m_dcState, v.m_smoothedDelay}), 0);
    }
}
