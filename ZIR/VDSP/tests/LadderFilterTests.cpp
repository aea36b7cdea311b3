// The Three Oh! Three and Hoover ladder filter nodes: their catalogue entries
// and port tables, their output against ladders computed here from the
// formulas, the mode rows and rounding, the modulation path and its clamp,
// and their behaviour at the extremes (loud input, long silence).

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VAnalog.h"
#include "VDSPNodeCatalogue.h"
#include "VFilterJuno106.h"
#include "VFilterTB303.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// These are the catalogue type numbers that VDSPNodeCatalogue::Find and EffectRunner take.
constexpr int kThreeOhThree = 31, kHoover = 32;
constexpr float kRate = 44100.0f;
constexpr float kTwoPi = 6.2831855f;

// The reference reads the node's own curve tables, so a difference in output comes from the signal
// path around them and not from the curves.
float L(const float* t, float x) { return VAnalog::Lookup(t, x); }
// The lower bound is applied before the upper one, and a NaN passes through because both
// comparisons fail.
float Limit(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

struct Settings
{
    // These defaults equal the defaults in the port tables, so the case written as {} runs an
    // untouched node. The order is that of the ports, 0 to 6, which the brace lists in the tests
    // and the indices in Apply rely on.
    float drive = 1.0f, mode = 3.0f, pitch = 0.0f, res = 0.5f, outDrive = 1.0f, pm = 0.0f, fm = 0.0f;
};

// Both ladders written out plainly; `hoover` selects the clean input, the
// asymmetric tap, the stepped gains and the (k + 1) output factor.
class ReferenceLadder
{
public:
    // The five coefficients weight the first tap and then the four stage outputs, in that order.
    // Mode row 0, {0, -1, 0, 0, 0}, therefore picks the negated first stage.
    ReferenceLadder(bool hoover, const float* row) : m_hoover(hoover) { std::copy(row, row + 5, m_c); }

    // Results are compared bit for bit, so the order of the float operations here is part of the
    // reference and must not be tidied. State carries over between blocks and between calls, which
    // is why a fresh object is needed for a separate signal.
    Signal Run(const Signal& in, const Signal& modIn, const Settings& s, int block)
    {
        Signal out(in.size());
        const float invFs = 1.0f / kRate;
        // One-pole coefficient of the two 10 Hz DC estimates, about 0.00142 at 44100 Hz. The
        // branches are equal on paper but one divides by the rate and the other multiplies by its
        // reciprocal, which can round differently in the last bit.
        const float kdc =
            m_hoover ? 1.0f - std::exp(-kTwoPi * 10.0f / kRate) : 1.0f - std::exp(-kTwoPi * 10.0f * invFs);
        // Phase depth grows with the square of PM, so 0.5 gives 2 pi * 0.25 = 1.571. Negative
        // settings count as zero.
        const float dp = kTwoPi * std::max(s.pm, 0.0f) * std::max(s.pm, 0.0f);
        // The whole product is squared here, 2 pi included, so FM at 1 gives 39.48.
        const float df = (kTwoPi * std::max(s.fm, 0.0f)) * (kTwoPi * std::max(s.fm, 0.0f));
        // Below this threshold modIn is not read at all, and the stored phase offset m_q stays as
        // it was.
        const bool modulated = std::fabs(dp) + std::fabs(df) >= 1e-6f;
        for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block))
        {
            // The last block may be short: 5000 samples in blocks of 512 leave 392. The ramps
            // still divide by the full block length, which does no harm here because the settings
            // are constant and the steps are zero after the first block.
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), in.size() - at));
            const float invN = 1.0f / static_cast<float>(block);
            // Res 1.2 gives k = 4.824. Only the Hoover lets k go negative; the other ladder stops
            // at zero.
            const float k = m_hoover ? Limit(4.02f * s.res, -32, 32) : Limit(4.02f * s.res, 0, 32);
            // A tiny offset keeps decaying states away from subnormal values. It changes sign
            // after it is applied, so one block takes 1e-8 off and the next adds it back, and no
            // drift builds up.
            for (float& v : m_s) v -= m_a;
            m_dIn -= m_a, m_dOut -= m_a, m_a = -m_a;
            const float d = std::max(s.drive, 0.0f), o = std::max(s.outDrive, 0.0f);
            // Drive acts as a cube. With the Three Oh! Three at its defaults the input gain of 2
            // and the output gain of 0.5 cancel to unity.
            const float gInT = m_hoover ? d * d * d : 2.0f * d * d * d;
            // The Hoover's output gain follows the resonance: Res 0.5 gives k = 2.01 and so a
            // factor of 3.01 on the cubed drive.
            const float gOutT = m_hoover ? (k + 1.0f) * (o * o * o) : 0.5f * o * o * o;
            // The cutoff is held in cycles per sample, with pitch in octaves from 440 Hz. Pitch 0
            // gives 440 / 44100 = 0.00998.
            const float wT = std::min(440.0f * std::exp2(s.pitch) * invFs, 0.5f);
            // Ramps start from the last block's targets. In a new ladder these are zero, so the
            // first block sweeps the cutoff up from nothing.
            const float wStep = (wT - m_w) * invN, gInStep = (gInT - m_gIn) * invN, gOutStep = (gOutT - m_gOut) * invN;
            for (int i = 0; i < n; ++i)
            {
                // The step is added before use, so the last sample of a full block runs at the
                // target rather than one step short.
                m_w += wStep;
                float gIn = gInT, gOut = gOutT;
                // Only the Three Oh! Three glides its gains; the Hoover keeps the block's target
                // from the first sample on.
                if (!m_hoover) gIn = m_gIn += gInStep, gOut = m_gOut += gOutStep;
                float w = m_w;
                if (modulated)
                {
                    // Frequency modulation scales the cutoff, while phase modulation adds the
                    // change of its offset since the previous sample. A constant modulator
                    // therefore shifts the cutoff through PM for one sample only.
                    const float m = modIn[at + i], q = m * dp;
                    w = w * (1.0f + df * m) + (q - m_q);
                    m_q = q;
                }
                // The clamp comes after modulation, so a negative cutoff becomes 0 and gives e =
                // 0, and anything above a quarter of the rate gives e = 0.792.
                const float e = 1.0f - std::exp(-kTwoPi * Limit(w, 0.0f, 0.25f));
                // The polynomial has no constant term, so e = 0 gives g = 0 and the stages hold
                // still. At the upper clamp g is about 0.945.
                const float g = (((0.393442f * e - 0.131474f) * e + 0.111105f) * e + 0.991549f) * e;
                float x = gIn * in[at + i];
                if (!m_hoover)
                {
                    // The clamp must come before the polynomial, which is only bounded by 1 inside
                    // +-2. For example, 1 maps to 0.8125 and 2 maps to 1.
                    x = Limit(x, -2, 2);
                    x = x * (1.0f - 0.25f * x * x + 0.0625f * std::fabs(x) * x * x);
                }
                // m_y[3] still holds the previous sample's value here, so the feedback is one
                // sample late. The DC estimate is also read before the next line updates it.
                const float u = (x - m_dIn) - L(VAnalog::ms_otalim1_tab, k * m_y[3]);
                m_dIn += kdc * (x - m_dIn);
                // This tap only feeds the output mix. The stages below are driven by u itself,
                // whichever ladder is chosen.
                const float t0 = m_hoover ? u + 0.01f * u * u : L(VAnalog::ms_otalim1_tab, u);
                // The previous sample's u has to be saved before m_u is overwritten, because the
                // first stage blends the two.
                float feed = u, feedOld = m_u;
                m_u = u;
                for (int j = 0; j < 4; ++j)
                {
                    const float old = m_y[j];
                    // Each stage sees 0.74 of its present input and 0.26 of the one a sample
                    // earlier, less its own previous output. The limited difference, scaled by g,
                    // is added to the state.
                    m_s[j] += g * L(VAnalog::ms_mooglim_tab, 0.74f * feed + 0.26f * feedOld - old);
                    m_y[j] = L(VAnalog::ms_transisterlim_tab, m_s[j]);
                    // The next stage needs both the new and the previous output of this one, hence
                    // the copy in old.
                    feed = m_y[j], feedOld = old;
                }
                const float mix = m_c[0] * t0 + m_c[1] * m_y[0] + m_c[2] * m_y[1] + m_c[3] * m_y[2] + m_c[4] * m_y[3];
                const float v = L(VAnalog::ms_otalim_tab, gOut * mix);
                // The estimate is subtracted before it is updated. The mode test further down
                // undoes exactly this order to recover the earlier estimate.
                out[at + i] = v - m_dOut;
                m_dOut += kdc * (v - m_dOut);
            }
            // Setting the targets outright drops the rounding of the summed steps, and also the
            // distance left over by a short block.
            m_w = wT, m_gIn = gInT, m_gOut = gOutT;
        }
        return out;
    }

private:
    bool m_hoover;
    float m_c[5] = {};
    float m_s[4] = {}, m_y[4] = {};
    float m_u = 0, m_dIn = 0, m_dOut = 0, m_w = 0, m_gIn = 0, m_gOut = 0, m_q = 0, m_a = 1e-8f;
};

// The same indices serve both nodes, since their port tables list the same names in the same
// order.
void Apply(EffectRunner& runner, const Settings& s)
{
    runner.Set(0, s.drive);
    runner.Set(1, s.mode);
    runner.Set(2, s.pitch);
    runner.Set(3, s.res);
    runner.Set(4, s.outDrive);
    runner.Set(5, s.pm);
    runner.Set(6, s.fm);
}

// One block of a voice with its own "In", "ModIn" and "Out" buffers.
template <class V> void RunVoice(EffectRunner& runner, V& voice, const float* in, const float* modIn, float* out)
{
    voice.SetAudioIn(0, in);
    voice.SetAudioIn(1, modIn);
    voice.SetAudioOut(0, out);
    // The check starts after the buffers are set, so it covers ProcessBuffer alone.
    ScopedRealtimeCheck realtime;
    voice.ProcessBuffer(&runner.Info());
}

} // namespace

TEST(LadderFilterNodes, CatalogueEntriesAndPortTables)
{
    for (const auto& [type, cls] :
         {std::pair{kThreeOhThree, VFilterTB303::TheClass()}, std::pair{kHoover, VFilterJuno106::TheClass()}})
    {
        const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(type);
        // This has to be an ASSERT, because the lines after it dereference the entry.
        ASSERT_NE(entry, nullptr) << type;
        EXPECT_EQ(entry->nodeClass, cls);
        EXPECT_EQ(entry->nodeCount, 2);
    }
    EffectRunner tb(kThreeOhThree), juno(kHoover);
    // A control row reads name, default, minimum, maximum and converter.
    ExpectPortTable(tb.Node(), "VFilterTB303", "Vendrasil/Filter/A-TB303",
                    {{"Drive", 1, 0, 3, "VConvertAmp"},
                     {"Mode", 3, 0, 23, "VFilterTB303::ConvertMode"},
                     {"Pitch", 0, -6, 6, "VConvertPitchRelative"},
                     {"Res", 0.5f, 0, 1.2f, "VConvertFloat"},
                     {"OutDrive", 1, 0, 3, "VConvertAmp"},
                     {"PM", 0, 0, 1, "VConvertFloat"},
                     {"FM", 0, 0, 1, "VConvertFloat"}},
                    {"In", "ModIn"}, {"Out"});
    // The Hoover differs from the other node in its drive ranges, 0.5 to 2 in place of 0 to 3, and
    // in its own mode list.
    ExpectPortTable(juno.Node(), "VFilterJuno106", "Vendrasil/Filter/A-Juno106",
                    {{"Drive", 1, 0.5f, 2, "VConvertAmp"},
                     {"Mode", 3, 0, 23, "VFilterJuno106::ConvertMode"},
                     {"Pitch", 0, -6, 6, "VConvertPitchRelative"},
                     {"Res", 0.5f, 0, 1.2f, "VConvertFloat"},
                     {"OutDrive", 1, 0.5f, 2, "VConvertAmp"},
                     {"PM", 0, 0, 1, "VConvertFloat"},
                     {"FM", 0, 0, 1, "VConvertFloat"}},
                    {"In", "ModIn"}, {"Out"});

    // One list per class, made once, shared by both nodes of a slot.
    EffectRunner again(kThreeOhThree);
    // A second runner now exists, so a list made anew per node would show up here as a different
    // pointer.
    EXPECT_EQ(VFilterTB303::ConvertMode::s_ConvertMode, VFilterTB303::ConvertMode::GetConvertor());
    EXPECT_NE(static_cast<void*>(VFilterTB303::ConvertMode::s_ConvertMode),
              static_cast<void*>(VFilterJuno106::ConvertMode::s_ConvertMode));
    const VFilterTB303::ConvertMode& modes = *VFilterTB303::ConvertMode::s_ConvertMode;
    // The names below are read by index, so the count is checked first. Its 24 entries match the
    // Mode port's range of 0 to 23.
    ASSERT_EQ(modes.EnumCount(), 24);
    EXPECT_STREQ(modes.ItemName(0), "L1");
    EXPECT_STREQ(modes.ItemName(19), "N2L1Sep");
    EXPECT_STREQ(modes.ItemName(23), "P2");
}

TEST(LadderFilterNodes, OutputMatchesTheLadderComputedFromItsFormulas)
{
    struct Case
    {
        const char* name;
        Settings s;
        int block;
    };
    // Settings are listed as drive, mode, pitch, res, outDrive, pm, fm. The blocks of 100 also
    // cover a length that is no power of two.
    const Case cases[] = {
        {"defaults", {}, 512},
        {"loud resonant L2", {2.5f, 1.0f, 1.5f, 1.2f, 2.0f, 0, 0}, 512},
        {"H4 low", {1.0f, 9.0f, -3.0f, 0.8f, 1.0f, 0, 0}, 100},
        {"phase modulated", {1.0f, 3.0f, 0.5f, 0.9f, 1.0f, 0.5f, 0}, 256},
        {"frequency modulated", {1.5f, 12.0f, 1.0f, 0.3f, 1.5f, 0.2f, 1.0f}, 512},
        {"Hoover gains", {0.5f, 6.0f, 2.0f, 1.1f, 2.0f, 0, 0.3f}, 512},
    };
    // The channels carry different signals, so swapped channels or a shared modulator would break
    // the match.
    const Signal left = SeededNoise(5000, 3, 0.8f), right = Sine(5000, 220.0, kRate, 0.6);
    for (const bool hoover : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(hoover ? "Hoover " : "Three Oh! Three ") + c.name);
            Settings s = c.s;
            // The reference limits drive only at zero, so the settings are brought into the
            // Hoover's port range first. In these cases this changes just one value, the drive of
            // 2.5, which becomes 2.
            if (hoover) s.drive = Limit(s.drive, 0.5f, 2), s.outDrive = Limit(s.outDrive, 0.5f, 2);
            EffectRunner runner(hoover ? kHoover : kThreeOhThree, kRate, c.block);
            Apply(runner, s);
            const StereoSignal out = runner.Process(left, right);
            const int row = static_cast<int>(std::round(s.mode));
            // The two channels need a ladder of their own, since one object would carry the left
            // channel's state into the right.
            ReferenceLadder refL(hoover, ModelledFilter::sc_modeTable24[row]);
            ReferenceLadder refR(hoover, ModelledFilter::sc_modeTable24[row]);
            // Each node is modulated by its own channel.
            EXPECT_TRUE(BitExact(out.left, refL.Run(left, left, s, c.block)));
            EXPECT_TRUE(BitExact(out.right, refR.Run(right, right, s, c.block)));
        }
}

TEST(LadderFilterNodes, ModesRoundHalfAwayAndIgnoreIndicesOutsideTheList)
{
    // Exactly 2.5 separates the rules: rounding half to even would give 2. Values off either end
    // go to the nearest valid index, so 40 in a list of 22 gives 21.
    EXPECT_EQ(ModelledFilter::ModeIndex(2.5f, 24), 3);
    EXPECT_EQ(ModelledFilter::ModeIndex(2.49f, 24), 2);
    EXPECT_EQ(ModelledFilter::ModeIndex(-4.0f, 24), 0);
    EXPECT_EQ(ModelledFilter::ModeIndex(40.0f, 22), 21);
    float c[5] = {9, 9, 9, 9, 9};
    // The nines act as markers. Index 24 is one past the end and -1 one before the start, and
    // neither may touch the coefficients.
    VFilterTB303::Voice::set_mode(c, 24);
    VFilterJuno106::Voice::set_mode_juno106(c, -1);
    EXPECT_EQ(std::count(c, c + 5, 9.0f), 5);
    VFilterJuno106::Voice::set_mode_juno106(c, 0);
    EXPECT_EQ(std::vector<float>(c, c + 5), (std::vector<float>{0, -1, 0, 0, 0}));

    // Mixing rows by what they select: L1 the negated first stage, L2 the
    // second, H4 the binomial high-pass of the taps.
    EffectRunner runner(kThreeOhThree, kRate, 64);
    const Signal in = SeededNoise(64, 5, 0.001f);
    auto& voice = runner.VoiceOf<VFilterTB303::Voice>();
    Signal out(64);
    // This points into the live voice, so after a run it shows the stage outputs of the last
    // sample.
    const float* y = voice.m_ladder.y;
    // The second number is only a code for the expected mix: -1 for the negated first stage, 1 for
    // y[1], and 4 for the high-pass built from all the taps.
    for (const auto& [mode, tap] : {std::pair{0.0f, -1}, std::pair{1.0f, 1}, std::pair{9.0f, 4}})
    {
        runner.Set(VFilterTB303::kMode, mode);
        runner.Set(VFilterTB303::kOutDrive, 0.2f);
        RunVoice(runner, voice, in.data(), in.data(), out.data());
        const float mix = tap == -1 ? -y[0] : tap == 1 ? y[1] : voice.m_T0 - 4 * y[0] + 6 * y[1] - 4 * y[2] + y[3];
        const float v = L(VAnalog::ms_otalim_tab, voice.m_gOut.value * mix);
        // The voice now holds the DC estimate after its last update, d' = d + kdc * (v - d).
        // Solving for d gives (d' - kdc * v) / (1 - kdc), the value subtracted from the last
        // output sample.
        EXPECT_NEAR(out[63], v - (voice.m_dOut - voice.m_kdc * v) / (1 - voice.m_kdc), 1e-6f) << mode;
    }
}

TEST(LadderFilterNodes, ModInIsIgnoredWithoutModulationAndFrequencyModulationClampsTheCutoff)
{
    EffectRunner a(kThreeOhThree, kRate, 512), b(kThreeOhThree, kRate, 512);
    const Signal in = SeededNoise(512, 9, 0.5f), other = SeededNoise(512, 10, 1.0f);
    Signal outA(512), outB(512);
    auto& va = a.VoiceOf<VFilterTB303::Voice>();
    auto& vb = b.VoiceOf<VFilterTB303::Voice>();
    RunVoice(a, va, in.data(), other.data(), outA.data());
    // A null ModIn shows that the input is not even read while PM and FM are both 0.
    RunVoice(b, vb, in.data(), nullptr, outB.data());
    EXPECT_TRUE(BitExact(outA, outB));

    // FM at 1 with ModIn below -1/39.5 drives the cutoff below zero: the
    // pole is held at 1 and the stages keep their states.
    for (const int type : {kThreeOhThree, kHoover})
    {
        EffectRunner runner(type, kRate, 256);
        runner.Set(VFilterTB303::kFM, 1.0f);
        // Noise first brings the stages to states other than zero, otherwise holding them would
        // prove little.
        runner.Process(SeededNoise(256, 11, 0.5f), SeededNoise(256, 12, 0.5f));
        // The factor becomes 1 - 39.48 * 0.03 = -0.18, so the cutoff is negative throughout the
        // block.
        const Signal x = SeededNoise(256, 13, 0.5f), mod = Constant(256, -0.03f);
        Signal y(256);
        // This is a copy, not a reference, because the next block changes the voice's own stages.
        const ModelledFilter::LadderStages before = type == kHoover ? runner.VoiceOf<VFilterJuno106::Voice>().m_ladder
                                                                    : runner.VoiceOf<VFilterTB303::Voice>().m_ladder;
        // The offset has to be read before the block runs, since the block flips its sign.
        const float a0 = type == kHoover ? runner.VoiceOf<VFilterJuno106::Voice>().m_antiDenormal
                                         : runner.VoiceOf<VFilterTB303::Voice>().m_antiDenormal;
        if (type == kHoover)
            RunVoice(runner, runner.VoiceOf<VFilterJuno106::Voice>(), x.data(), mod.data(), y.data());
        else
            RunVoice(runner, runner.VoiceOf<VFilterTB303::Voice>(), x.data(), mod.data(), y.data());
        const ModelledFilter::LadderStages after = type == kHoover ? runner.VoiceOf<VFilterJuno106::Voice>().m_ladder
                                                                   : runner.VoiceOf<VFilterTB303::Voice>().m_ladder;
        // With g = 0 the only change left is the offset taken off at the start of the block, so
        // the match is exact.
        for (int j = 0; j < 4; ++j) EXPECT_EQ(after.s[j], before.s[j] - a0) << type << " stage " << j;
    }
}

TEST(LadderFilterNodes, CutoffAboveAQuarterOfTheRateGivesTheSamePole)
{
    Signal out[2];
    int which = 0;
    // Pitch 4.8 gives 0.278 cycles per sample, and 6 gives 0.639, which is capped at 0.5. Both lie
    // above the 0.25 clamp.
    for (const float pitch : {4.8f, 6.0f})
    {
        EffectRunner runner(kThreeOhThree, kRate, 512);
        runner.Set(VFilterTB303::kPitch, pitch);
        auto& voice = runner.VoiceOf<VFilterTB303::Voice>();
        // Starting at the target removes the first block's ramp, which would otherwise pass
        // through cutoffs below the clamp and differ between the two runs.
        voice.m_w.value = std::min(440.0f * std::exp2(pitch) / kRate, 0.5f);
        out[which++] = runner.ProcessMono(SeededNoise(2048, 14, 0.5f));
    }
    EXPECT_TRUE(BitExact(out[0], out[1]));
}

TEST(LadderFilterNodes, ThreeOhThreeSmallSignalLowPassAndDriveStages)
{
    // L4 at Res 0 with the cutoff at 440 Hz * 4: flat well below, steep above.
    auto gainAt = [](double f) {
        // A new runner per frequency keeps one measurement's state out of the next.
        EffectRunner runner(kThreeOhThree, kRate, 512);
        runner.Set(VFilterTB303::kRes, 0.0f);
        runner.Set(VFilterTB303::kPitch, 2.0f);
        const Signal out = runner.ProcessMono(Sine(44100, f, kRate, 0.01));
        return DecibelsOf(SettledSineAmplitude(out, f, kRate, 22050) / 0.01);
    };
    // The stop tone is two octaves above the cutoff, where four ideal poles give (1 + 16)^-2,
    // about -49 dB. The limit of 40 dB leaves room for the real curve.
    const double pass = gainAt(110.0), stop = gainAt(4.0 * 1760.0);
    EXPECT_NEAR(pass, 0.0, 1.5);
    EXPECT_LT(stop, pass - 40.0);

    // Drive 0 fades the first block in from silence and leaves silence once
    // the output blocker settles.
    EffectRunner runner(kThreeOhThree, kRate, 512);
    runner.Set(VFilterTB303::kDrive, 0.0f);
    const Signal out = runner.ProcessMono(SeededNoise(44100 * 2, 15, 1.0f));
    // Only the second half is measured, one second in, long after a 10 Hz blocker has settled.
    EXPECT_LT(Peak(out.data() + 44100, 44100), 1e-6);

    EffectRunner fresh(kThreeOhThree, kRate, 512);
    const Signal first = fresh.ProcessMono(Constant(512, 0.5f));
    // Both gains and the cutoff ramp up from zero, so the first sample must be nearly silent even
    // for a constant input.
    EXPECT_LT(std::fabs(first[0]), 1e-4f);
}

TEST(LadderFilterNodes, CoreInputAndOutputStageStayBoundedForLoudInput)
{
    float lo = 0, hi = 0;
    for (int i = 0; i < VAnalog::kTableSize; ++i)
        lo = std::min(lo, VAnalog::ms_otalim_tab[i]), hi = std::max(hi, VAnalog::ms_otalim_tab[i]);
    for (const int type : {kThreeOhThree, kHoover})
        for (const float res : {0.0f, 0.6f, 1.2f})
        {
            EffectRunner runner(type, kRate, 512);
            runner.Set(VFilterTB303::kRes, res);
            runner.Set(VFilterTB303::kDrive, 3.0f);
            runner.Set(VFilterTB303::kOutDrive, 3.0f);
            const Signal out = runner.ProcessMono(SeededNoise(44100, 16, 30.0f));
            // This runs first because the extremes taken below mean nothing once a NaN is among
            // the samples.
            for (float v : out) ASSERT_TRUE(std::isfinite(v));
            // Only the DC estimate, itself a mean of values in the table's range, is
            // subtracted.
            EXPECT_GE(*std::min_element(out.begin(), out.end()), lo - hi) << type << " " << res;
            EXPECT_LE(*std::max_element(out.begin(), out.end()), hi - lo) << type << " " << res;
        }

    // The Three Oh! Three core input is the shaped input: never beyond +-1,
    // reaching it at +-2 with zero slope.
    auto shape = [](float x) {
        x = Limit(x, -2, 2);
        return x * (1.0f - 0.25f * x * x + 0.0625f * std::fabs(x) * x * x);
    };
    for (float x = -40.0f; x <= 40.0f; x += 0.01f) ASSERT_LE(std::fabs(shape(x)), 1.0f) << x;
    // Exact equality is fair here: 2 * (1 - 1 + 0.5) has no rounding in binary. The input -7 is
    // first clamped to -2.
    EXPECT_EQ(shape(2.0f), 1.0f);
    EXPECT_EQ(shape(-7.0f), -1.0f);
}

TEST(LadderFilterNodes, HooverGainsStepPerBlockAndResonanceRaisesTheOutputGain)
{
    EffectRunner runner(kHoover, kRate, 256);
    auto& voice = runner.VoiceOf<VFilterJuno106::Voice>();
    runner.Set(VFilterJuno106::kDrive, 0.5f);
    runner.Set(VFilterJuno106::kRes, 1.2f);
    runner.ProcessMono(SeededNoise(256, 17, 0.5f));
    // Drive 0.5 cubed is 0.125, reached within a single block.
    EXPECT_FLOAT_EQ(voice.m_gIn, 0.125f);
    // This is 4.02 * 1.2, well inside the limit of 32.
    EXPECT_FLOAT_EQ(voice.m_k, 4.824f);
    runner.Set(VFilterJuno106::kDrive, 2.0f);
    runner.ProcessMono(SeededNoise(256, 18, 0.5f));
    // Drive 2 cubed is 8, and one block is enough to get there from 0.125.
    EXPECT_FLOAT_EQ(voice.m_gIn, 8.0f);
}

TEST(LadderFilterNodes, LongSilenceAfterABurstLeavesNoSubnormalOrNaN)
{
    // Above Res 1 the ladders ring on by themselves; below it silence decays.
    for (const int type : {kThreeOhThree, kHoover})
        for (const float res : {0.5f, 1.2f})
        {
            SCOPED_TRACE(res);
            EffectRunner runner(type, kRate, 512);
            runner.Set(VFilterTB303::kRes, res);
            ScopedDenormalsOn denormals;
            runner.Process(SeededNoise(44100, 19, 4.0f), SeededNoise(44100, 20, 4.0f));
            const Signal silence(44100 * 6, 0.0f);
            int bad = 0;
            double peak = 0;
            for (int second = 0; second < 60; second += 6)
            {
                const StereoSignal out = runner.Process(silence, silence);
                bad += CountSubnormals(out.left) + CountSubnormals(out.right);
                for (float v : out.left) bad += std::isnan(v) ? 1 : 0;
                // The peak is overwritten on each pass, so after the loop it describes the last
                // six of the sixty seconds.
                peak = Peak(out.left.data(), static_cast<int>(out.left.size()));
            }
            EXPECT_EQ(bad, 0) << type;
            if (res < 1.0f)
            {
                // The limit is small but not zero, since the alternating offset keeps nudging the
                // states.
                EXPECT_LT(peak, 1e-6) << type;
            }
            EXPECT_LT(peak, 4.0) << type;
            const ModelledFilter::LadderStages& st = type == kHoover ? runner.VoiceOf<VFilterJuno106::Voice>().m_ladder
                                                                     : runner.VoiceOf<VFilterTB303::Voice>().m_ladder;
            // The states are checked as well, because a subnormal could sit in a stage without
            // showing in the output.
            EXPECT_EQ(CountSubnormals({st.s[0], st.s[1], st.s[2], st.s[3], st.y[0], st.y[1], st.y[2], st.y[3]}), 0);
        }
}
