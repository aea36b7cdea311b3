// The "Distortion" shaper node: its four curves with the table end rule, the
// whole chain against a per-sample model of band split, curve, tone
// low-pass, clean rest, 2 Hz DC tracker and wet mix with gliding gains, the
// dry path, the band's edges, a constant input, the reset gains, and silence
// after a burst.

#include "EffectTestSupport.h"
#include "VAnalog.h"
#include "VAudioShaperS.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kShaper = 19;
constexpr float kRate = 44100.0f;

// Inverse of the corner lambda in Model::Block, which takes a control value v to 2^(v + 1) Hz: 20
// Hz gives about 3.32, and 2^4.32 is 20 again.
float FrequencyV(double hz) { return float(std::log2(hz) - 1.0); }

// Odd-symmetric soft clip that meets its limit without a kink. At c = 2 it gives 2 - 2 + 1 = 1 and
// its slope is 1 - 3 + 2 = 0, so the clamp to +-2 holds the output at +-1 beyond that.
float Sat(float x)
{
    const float c = std::clamp(x, -2.0f, 2.0f);
    return c - c * c * c / 4.0f + std::fabs(c) * c * c * c / 16.0f;
}

// Nearest entry of 32 u (ties to even), held to the table, the fraction
// following 32 u.
float Table(const float* t, float u)
{
    const float s = 32.0f * u;
    // The fraction s - j lies in -0.5 to 0.5, and a negative one still uses the slope towards the
    // next entry: u = 0.02 gives s = 0.64, j = 1 and t[1025] - 0.36 * (t[1026] - t[1025]).
    const float j = std::nearbyint(s);
    // The inner clamp keeps the cast to int defined for huge u; the outer one holds the index to
    // 0..2047. Reading t[i + 1] therefore needs a table of at least 2049 entries.
    const int i = std::clamp(static_cast<int>(std::clamp(j, -1e6f, 1e6f)) + 1024, 0, 2047);
    return t[i] + (t[i + 1] - t[i]) * (s - j);
}

float Curve(int mode, float u)
{
    // Modes 2 and 3 work on p and divide by 20.1 again. Up to the knee they return u itself, so no
    // rounding from the scaling gets in; past it Sat adds at most 1. Mode 3 has its negative knee
    // at p = -1 instead of -19.
    const float p = 20.1f * u;
    switch (mode)
    {
    case 0: return Table(VAnalog::ms_diodelim_tab, u);
    case 1: return Table(VAnalog::ms_otalim1_tab, u);
    case 2: return p > 19.0f ? (19.0f + Sat(p - 19.0f)) / 20.1f : (p < -19.0f ? (Sat(p + 19.0f) - 19.0f) / 20.1f : u);
    default: return p > 19.0f ? (19.0f + Sat(p - 19.0f)) / 20.1f : (p < -1.0f ? (Sat(p + 1.0f) - 1.0f) / 20.1f : u);
    }
}

struct Settings
{
    // The tests fill this by position, so the order mode, drive, lp, hp, dirty, clean, tone, wet
    // has to stay. Frequencies are control values from FrequencyV, not Hz.
    float mode = 0, drive = 1, lp = FrequencyV(18000), hp = FrequencyV(20), dirty = 1, clean = 1, tone = FrequencyV(18000),
          wet = 1;
};

// The chain, sample by sample, with the gains gliding over each block.
struct Model
{
    struct Channel
    {
        float lp = 0, hs = 0, tn = 0, dc = 0;
    } ch[2];
    // The gains start where the node stands after a reset: drive at 0, the other three at 1. They
    // and the channel states carry over from block to block, so one Model has to see the blocks in
    // order.
    float g = 1e-8f, drive = 0, dirty = 1, clean = 1, wet = 1;

    void Block(const Settings& s, const float* in[2], float* out[2], int n)
    {
        // One-pole coefficient 1 - exp(-2 pi f / rate) for the corner f = 2^(v + 1) Hz.
        const auto corner = [](float v) { return 1.0f - std::exp(-6.2831855f * std::exp2(v + 1.0f) / kRate); };
        const float k2 = 1.0f - std::exp(-12.566371f * (1.0f / kRate));
        // Rounds to the nearest mode rather than cutting off, so 2.6 selects mode 3.
        const int mode = int(std::nearbyint(std::clamp(s.mode, 0.0f, 3.0f)));
        const float cLP = corner(s.lp), cHP = corner(s.hp), cT = corner(s.tone);
        // Drive, dirty and clean aim at the cube of their control, wet at the plain value.
        // Dividing the remaining distance by n makes the glide end on the target at the last
        // sample: drive 2 aims at 8, so from 0 over 512 samples each step is 0.015625.
        const float dDrive = (s.drive * s.drive * s.drive - drive) / n, dDirty = (s.dirty * s.dirty * s.dirty - dirty) / n;
        const float dClean = (s.clean * s.clean * s.clean - clean) / n, dWet = (s.wet - wet) / n;
        for (int i = 0; i < n; ++i)
        {
            for (auto& c : ch)
            {
                c.lp -= g;
                c.hs -= g;
                c.tn -= g;
                c.dc -= g;
            }
            // The sign flips each sample, so the tiny offset leaves no steady shift in the states
            // yet keeps them from decaying into subnormals during silence.
            g = -g;
            drive += dDrive;
            dirty += dDirty;
            clean += dClean;
            wet += dWet;
            for (int c = 0; c < 2; ++c)
            {
                Channel& st = ch[c];
                const float x = in[c][i];
                const float lp = st.lp + cLP * (x - st.lp);
                const float b = lp - st.hs;
                const float hs = st.hs + cHP * b;
                // b * (1 - cHP) equals lp minus the new hs, which is the band between the two
                // corners. Only this band is driven and shaped.
                st.tn = st.tn + cT * (Curve(mode, b * (1.0f - cHP) * drive) - st.tn);
                // (x - st.lp) * (1 - cLP) equals x minus the new lp, so the clean part is x - (lp
                // - hs), the input without the band. It needs the old st.lp, which is why lp and
                // hs are stored only at the end of the loop.
                const float m = clean * ((x - st.lp) * (1.0f - cLP) + hs) + dirty * st.tn;
                // The difference uses the tracker's value from before this sample's update;
                // swapping the two lines would scale the wet output by 1 - k2.
                const float d = m - st.dc;
                st.dc = st.dc + k2 * d;
                out[c][i] = (1.0f - wet) * x + wet * d;
                st.lp = lp;
                st.hs = hs;
            }
        }
    }
};

void Apply(EffectRunner& runner, const Settings& s)
{
    runner.Set(VAudioShaperS::kMode, s.mode);
    runner.Set(VAudioShaperS::kDrive, s.drive);
    runner.Set(VAudioShaperS::kLPFreq, s.lp);
    runner.Set(VAudioShaperS::kHPFreq, s.hp);
    runner.Set(VAudioShaperS::kDirty, s.dirty);
    runner.Set(VAudioShaperS::kClean, s.clean);
    runner.Set(VAudioShaperS::kTone, s.tone);
    runner.Set(VAudioShaperS::kWetMix, s.wet);
}

} // namespace

TEST(DistortionShaper, FourCurvesAndTheTableEndRule)
{
    for (int mode = 0; mode < 4; ++mode)
        for (float u = -40.0f; u <= 40.0f; u += 0.0137f)
        {
            const float want = Curve(mode, u), got = VAudioShaperS::Shape(mode, u);
            // The tolerance is relative, with a small floor for results near zero.
            ASSERT_NEAR(got, want, 3e-7 * std::fabs(want) + 1e-9) << mode << " at " << u;
        }
    // Beyond +-32 the read stays on the end entries, its fraction following u.
    for (const float* t : {VAnalog::ms_diodelim_tab, VAnalog::ms_otalim1_tab})
    {
        const int mode = t == VAnalog::ms_diodelim_tab ? 0 : 1;
        // 32 * 40 = 1280 is a whole number, so the fraction is 0 and the end entry comes back
        // exactly. At 40.01 the fraction 0.32 moves towards entry 2048.
        EXPECT_EQ(VAudioShaperS::Shape(mode, 40.0f), t[2047]);
        EXPECT_FLOAT_EQ(VAudioShaperS::Shape(mode, 40.01f), t[2047] + (t[2048] - t[2047]) * (1280.32f - 1280.0f));
        EXPECT_EQ(VAudioShaperS::Shape(mode, -1e9f), t[0]);
    }
    // The op-amp clip passes 0.5; the half-rectifier holds negative values
    // between -1/20.1 and -2/20.1.
    EXPECT_EQ(VAudioShaperS::Shape(VAudioShaperS::kOpAmp, 0.5f), 0.5f);
    EXPECT_NEAR(VAudioShaperS::Shape(VAudioShaperS::kOpAmp, 10.0f), 20.0 / 20.1, 1e-6);
    EXPECT_EQ(VAudioShaperS::Shape(VAudioShaperS::kHalfRect, 0.9f), 0.9f);
    EXPECT_NEAR(VAudioShaperS::Shape(VAudioShaperS::kHalfRect, -0.04f), -0.04f, 1e-7);
    // p = -100.5 lies far past the knee at -1, where Sat gives -1, so the result is (-1 - 1) /
    // 20.1.
    EXPECT_NEAR(VAudioShaperS::Shape(VAudioShaperS::kHalfRect, -5.0f), -2.0 / 20.1, 1e-6);
}

TEST(DistortionShaper, ChainFollowsTheModelWithMovingControls)
{
    // Each block changes the controls at once, so gains glide while coefficients and mode jump.
    // The last block also rounds its mode and puts the low cut above the high cut.
    const Settings blocks[] = {
        {0, 2.0f, FrequencyV(6000), FrequencyV(200), 1.0f, 0.8f, FrequencyV(3000), 1.0f},
        {1, 4.0f, FrequencyV(9000), FrequencyV(100), 0.7f, 0.5f, FrequencyV(12000), 0.8f},
        {2, 6.8f, FrequencyV(18000), FrequencyV(20), 0.9f, 0.0f, FrequencyV(800), 0.6f},
        {3, 3.0f, FrequencyV(2000), FrequencyV(300), 1.0f, 1.0f, FrequencyV(18000), 1.0f},
        {2.6f, 5.0f, FrequencyV(500), FrequencyV(4000), 0.4f, 1.0f, FrequencyV(5000), 0.3f},
    };
    const int n = 512;
    EffectRunner runner(kShaper);
    Model model;
    // Noise on the left and a sine on the right show up any mix-up of the channel states.
    const Signal l = SeededNoise(n * 5, 1, 0.9f), r = Sine(n * 5, 700.0, kRate, 0.8);
    for (int b = 0; b < 5; ++b)
    {
        Apply(runner, blocks[b]);
        const size_t at = size_t(b) * n;
        const Signal bl(l.begin() + at, l.begin() + at + n), br(r.begin() + at, r.begin() + at + n);
        const StereoSignal got = runner.Process(bl, br);
        Signal wl(n), wr(n);
        const float* in[2] = {bl.data(), br.data()};
        float* out[2] = {wl.data(), wr.data()};
        model.Block(blocks[b], in, out, n);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR(got.left[size_t(i)], wl[size_t(i)], 2e-5) << "block " << b << " sample " << i;
            ASSERT_NEAR(got.right[size_t(i)], wr[size_t(i)], 2e-5) << "block " << b << " sample " << i;
        }
    }
}

TEST(DistortionShaper, WetMixZeroReturnsTheInputBitForBit)
{
    EffectRunner runner(kShaper);
    // The last value is the wet mix. Its step of -1/512 is exact in binary, so 512 steps from 1
    // land on exactly 0 and no trace of the wet signal remains.
    Apply(runner, {3, 6.0f, FrequencyV(5000), FrequencyV(100), 1, 0.3f, FrequencyV(900), 0.0f});
    const Signal l = SeededNoise(4096, 2, 1.3f), r = Sine(4096, 300.0, kRate, 0.6);
    const StereoSignal out = runner.Process(l, r);
    // The first block glides the mix down from 1.
    EXPECT_TRUE(BitExact(out.left.data() + 512, l.data() + 512, 4096 - 512));
    EXPECT_TRUE(BitExact(out.right.data() + 512, r.data() + 512, 4096 - 512));
}

TEST(DistortionShaper, CleanRestIsTheInputLessTheBand)
{
    const Signal tone = Sine(44100, 1000.0, kRate, 0.5);
    {
        // The default band covers a mid-range tone: almost nothing is left.
        EffectRunner runner(kShaper);
        runner.Set(VAudioShaperS::kDirty, 0.0f);
        const Signal out = runner.ProcessMono(tone);
        EXPECT_LT(SettledSineAmplitude(out, 1000.0, kRate, 22050), 0.5 * 0.1);
    }
    {
        // A low cut above the high cut: the band shrinks to nothing.
        EffectRunner runner(kShaper);
        // With the dirty gain at 0 the output is just the clean rest, so a vanished band should
        // give back the whole tone, within 5 percent.
        runner.Set(VAudioShaperS::kDirty, 0.0f);
        runner.Set(VAudioShaperS::kLPFreq, FrequencyV(20));
        runner.Set(VAudioShaperS::kHPFreq, FrequencyV(18000));
        const Signal out = runner.ProcessMono(tone);
        EXPECT_NEAR(SettledSineAmplitude(out, 1000.0, kRate, 22050), 0.5, 0.5 * 0.05);
    }
}

TEST(DistortionShaper, ConstantInputLeavesNoWetOutputOnceTracked)
{
    EffectRunner runner(kShaper);
    runner.Set(VAudioShaperS::kMode, 2.0f);
    // The 2 Hz tracker has a time constant of about 0.08 s, so four seconds leave nothing
    // measurable of the step.
    const Signal out = runner.ProcessMono(Constant(44100 * 4, 0.5f));
    EXPECT_LT(std::fabs(out.back()), 1e-3);
}

TEST(DistortionShaper, ResetFadesTheDriveInAndSilenceStaysClean)
{
    EffectRunner runner(kShaper);
    auto& v = runner.VoiceOf<VAudioShaperS::Voice>();
    runner.Process(SeededNoise(512, 3), SeededNoise(512, 4));
    runner.Reset();
    EXPECT_EQ(v.m_drive, 0.0f);
    EXPECT_EQ(v.m_dirty, 1.0f);
    EXPECT_EQ(v.m_clean, 1.0f);
    EXPECT_EQ(v.m_wet, 1.0f);
    // Takes one state of each kind, two from each channel.
    EXPECT_EQ(v.m_channel[0].m_lp + v.m_channel[1].m_dc + v.m_channel[0].m_tn + v.m_channel[1].m_hs, 0.0f);

    EffectRunner loud(kShaper);
    loud.Set(VAudioShaperS::kDrive, 6.8f);
    EXPECT_EQ(DenormalRun(loud), 0);
    const auto& s = loud.VoiceOf<VAudioShaperS::Voice>();
    // The output can be free of subnormals while the filter states are not, so the states are
    // checked separately.
    for (const auto& c : s.m_channel) EXPECT_EQ(CountSubnormals({c.m_lp, c.m_hs, c.m_tn, c.m_dc}), 0);
}
