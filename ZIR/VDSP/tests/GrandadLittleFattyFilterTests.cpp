// The Grandad and Little Fatty filter nodes: port tables, output against the
// filters computed here from their formulas across setting changes, and the
// cases where a stage or path must stay out of the signal.

#include "EffectTestSupport.h"
#include "VAnalog.h"
#include "VDSPNodeCatalogue.h"
#include "VFilterMS20.h"
#include "VFilterModes.h"
#include "VFilterMoog4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kGrandad = 33, kLittleFatty = 34;
constexpr float kRate = 44100.0f;
constexpr float kTwoPi = 6.2831855f;
// The log level controls hold log2(gain + this offset), so a gain of zero has a finite control
// value, log2(0.016367754), about -5.933, instead of minus infinity.
constexpr double kOffset = 0.016367754;

float L(const float* t, float x) { return VAnalog::Lookup(t, x); }
float Limit(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }
// The inverse of DecibelGain, used to write settings in decibels: 0 dB gives log2(1.016367754),
// about 0.0234, and 24 dB gives about 3.988.
float AmpValue(double dB) { return static_cast<float>(std::log2(std::pow(10.0, dB / 20.0) + kOffset)); }
float DecibelGain(float v)
{
    const float g = std::exp2(Limit(v, -10, 10)) - 0.016367754f;
    // Controls below about -5.933 would give a negative gain and flip the signal's sign; they read
    // as zero instead.
    return g > 0 ? g : 0;
}

// The units differ by node. For Grandad the drives are log levels and pitch is log2 of the cutoff
// in Hz, less one; for Little Fatty the drives are plain factors, cubed later, and pitch is
// octaves from 440 Hz.
struct Settings
{
    float drive, mode, pitch, res, outDrive;
};

// Both nodes keep these five controls at ports 0 to 4 in the same order, as the port tables below
// check, so one function serves both.
void Apply(EffectRunner& runner, const Settings& s)
{
    runner.Set(0, s.drive);
    runner.Set(1, s.mode);
    runner.Set(2, s.pitch);
    runner.Set(3, s.res);
    runner.Set(4, s.outDrive);
}

// A per-block linear ramp as the filters run it.
struct Glide
{
    float value = 0, step = 0, target = 0;
    void To(float t, float invN) { target = t, step = (t - value) * invN; }
    // The step is added before the value is returned, so a block's first sample has already moved:
    // from 0 to 1 over 4 samples it gives 0.25, 0.5, 0.75, 1.
    float Next() { return value += step; }
    // Setting the target outright removes the rounding error the added steps gather, so the next
    // block's step starts from the exact value.
    void End() { value = target; }
};

// A four-stage ladder with delayed feedback and a limiter in every stage. It is compared bit for
// bit, so the grouping and order of the float operations matter: a rearranged but algebraically
// equal formula can change the last bit and fail the test.
class ReferenceGrandad
{
public:
    // One segment of whole blocks at one setting; the state carries on.
    Signal Run(const Signal& in, const Settings& s, int block)
    {
        Signal out(in.size());
        const float kdc = 1.0f - std::exp(-kTwoPi * 10.0f / kRate), invN = 1.0f / static_cast<float>(block);
        const float* c = ModelledFilter::sc_modeTable22[static_cast<int>(std::round(Limit(s.mode, 0, 21)))];
        // The inner loop doesn't check the end of the input, so its length must be a multiple of
        // the block: 2048 samples make 4 blocks of 512 or 16 of 128.
        for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block))
        {
            const float w = Limit(std::exp2(s.pitch + 1.0f) / kRate, 0, 1);
            // The pole stops at a quarter of the rate, 11025 Hz here. A cutoff of 16000 Hz gives w
            // = 0.363, is held at 0.25, and leaves 1 - p at about 0.792.
            const float p = std::exp(-kTwoPi * Limit(w, 0, 0.25f));
            // A tiny offset enters the states once per block to keep them from decaying into
            // subnormals. Its sign flips after each use, -1e-8 then +1e-8, so it doesn't build up.
            for (float& v : m_s) v -= m_a;
            m_dIn -= m_a, m_dOut -= m_a, m_a = -m_a;
            const float kt = Limit(4.02f * s.res, 0, 32);
            // The input gain rises with the feedback to make up for the level a ladder loses to
            // it: Res 0.5 gives kt = 2.01 and a factor of 3.01.
            m_k.To(kt, invN), m_H.To(1 - p, invN), m_gIn.To((kt + 1) * DecibelGain(s.drive), invN);
            m_gOut.To(DecibelGain(s.outDrive), invN);
            for (int i = 0; i < block; ++i)
            {
                const float k = m_k.Next(), H = m_H.Next(), gIn = m_gIn.Next(), gOut = m_gOut.Next();
                // Both polynomials follow the gliding H, so they are worked out per sample. O is 0
                // at H = 0, where the stages stand still, and about 1.365 at H = 1.
                const float O = (((0.393442f * H - 0.131474f) * H + 0.111105f) * H + 0.991549f) * H;
                const float comp = ((-0.22f * H - 0.0408209f) * H - 0.0635353f) * H + 1.00175f;
                const float x = gIn * in[at + i] - m_dIn;
                m_dIn += kdc * x;
                const float uPrev = m_t0;
                // m_y[3] still holds the previous sample's value here, so the feedback is one
                // sample late.
                m_t0 = L(VAnalog::ms_otalim_tab, x - comp * k * m_y[3]);
                float feed = m_t0, feedOld = uPrev;
                for (int j = 0; j < 4; ++j)
                {
                    const float old = m_y[j];
                    // The two weights add up to 1, so a stage comes to rest when its limited
                    // output equals a steady feed. The old output is saved first because the next
                    // stage needs it after m_y[j] is overwritten.
                    m_s[j] += O * (0.74f * feed + 0.26f * feedOld - old);
                    m_y[j] = L(VAnalog::ms_otalim_tab, m_s[j]);
                    feed = m_y[j], feedOld = old;
                }
                // The mode changes only these five weights on the ladder's input and its four
                // stage outputs; the ladder itself runs the same in all modes.
                const float mix = c[0] * m_t0 + c[1] * m_y[0] + c[2] * m_y[1] + c[3] * m_y[2] + c[4] * m_y[3];
                const float v = L(VAnalog::ms_otalim_tab, gOut * mix);
                out[at + i] = v - m_dOut;
                m_dOut += kdc * (v - m_dOut);
            }
            m_k.End(), m_H.End(), m_gIn.End(), m_gOut.End();
        }
        return out;
    }

private:
    Glide m_k, m_H, m_gIn, m_gOut;
    // m_s holds the stages before limiting, m_y after it. All of this carries over between calls,
    // so a reference must start with a fresh runner and see the same segments.
    float m_s[4] = {}, m_y[4] = {}, m_t0 = 0, m_dIn = 0, m_dOut = 0, m_a = 1e-8f;
};

// Two integrators in a row with limited feedback into both. The mode decides where the input
// enters: the first integrator, the second, the output, or several of them.
class ReferenceLittleFatty
{
public:
    Signal Run(const Signal& in, const Settings& s, int block)
    {
        Signal out(in.size());
        // Multiplying by the reciprocal of the rate can round differently from the division used
        // in the Grandad reference, so the two forms aren't interchangeable in a bit-exact
        // compare.
        const float kdc = 1.0f - std::exp(-kTwoPi * 10.0f * (1.0f / kRate)), invN = 1.0f / static_cast<float>(block);
        const int mode = static_cast<int>(std::round(Limit(s.mode, 0, 3)));
        // Mode 0 feeds the first integrator only, 1 the second and the output, 2 both integrators,
        // and 3 all three places.
        const bool a1 = mode != 1, a2 = mode != 0, a3 = mode == 1 || mode == 3;
        for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block))
        {
            const float w = 440.0f * std::exp2(s.pitch) * (1.0f / kRate);
            const float B = 1.0f - std::exp(-kTwoPi * Limit(w, 0, 1));
            // The first four terms of the series for -ln(1 - B), which bring back nearly 2 pi w,
            // capped at 1. B = 0.64 gives about 0.974, while B = 0.66 gives 1.021 and is cut to 1.
            const float gt = std::min(B + B * B * 0.5f + B * B * B * (1.0f / 3.0f) + B * B * B * B * 0.25f, 1.0f);
            // Res 0.5 gives d = 1.414 and e = 0.354; Res 0 turns the feedback off. Unlike the
            // gains and g, these two jump at the block's start without a glide.
            const float d = std::min(2.0f * std::sqrt(std::max(s.res, 0.0f)), 16.0f), e = std::min(d * 0.25f, 1.0f);
            m_u -= m_a, m_v -= m_a, m_dOut -= m_a, m_a = -m_a;
            const float dr = std::max(s.drive, 0.0f), od = std::max(s.outDrive, 0.0f);
            // At the default drives of 1 the two gains are 0.5 and 2, which cancel; a drive of 2
            // raises the input gain to 4.
            m_gIn.To(0.5f * dr * dr * dr, invN), m_gOut.To(2.0f * od * od * od, invN), m_g.To(gt, invN);
            for (int i = 0; i < block; ++i)
            {
                const float gIn = m_gIn.Next(), gOut = m_gOut.Next(), g = m_g.Next();
                const float x = gIn * in[at + i];
                // Read before m_v moves, so both the feedback and the output below use the second
                // integrator's value from the previous sample.
                const float fb = L(VAnalog::ms_diodelim_tab, m_v);
                const float fm = d * (e * fb + (1.0f - e) * m_fbPrev);
                m_fbPrev = fb;
                m_u += g * L(VAnalog::ms_tanhlim_tab, (a1 ? x : 0.0f) - fm - m_u);
                // This must follow the update of m_u, since it takes the new value.
                m_v += g * L(VAnalog::ms_tanhlim_tab, m_u + d * fb - (a2 ? x : 0.0f) - m_v);
                const float o = L(VAnalog::ms_otalim_tab, gOut * (fb + (a3 ? x : 0.0f)));
                out[at + i] = o - m_dOut;
                m_dOut += kdc * (o - m_dOut);
            }
            m_gIn.End(), m_gOut.End(), m_g.End();
        }
        return out;
    }

private:
    Glide m_gIn, m_gOut, m_g;
    float m_u = 0, m_v = 0, m_fbPrev = 0, m_dOut = 0, m_a = 1e-8f;
};

} // namespace

TEST(GrandadLittleFattyNodes, CatalogueEntriesAndPortTables)
{
    for (const auto& [type, cls] :
         {std::pair{kGrandad, VFilterMoog4::TheClass()}, std::pair{kLittleFatty, VFilterMS20::TheClass()}})
    {
        const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(type);
        ASSERT_NE(entry, nullptr) << type;
        EXPECT_EQ(entry->nodeClass, cls);
        EXPECT_EQ(entry->nodeCount, 2);
    }
    EffectRunner grandad(kGrandad), fatty(kLittleFatty);
    const float silence = static_cast<float>(std::log2(kOffset));
    ExpectPortTable(grandad.Node(), "VFilterMoog4", "Vendrasil/Filter/A-MGFX4",
                    {{"Drive", AmpValue(-6), silence, AmpValue(24), "VConvertAmpLog"},
                     {"Mode", 1, 0, 21, "VFilterMoog4::ConvertMode"},
                     {"Freq", static_cast<float>(std::log2(40.0) - 1), static_cast<float>(std::log2(40.0) - 1),
                      static_cast<float>(std::log2(16000.0) - 1), "VConvertFrequencyLog"},
                     {"Res", 0.5f, 0, 1.2f, "VConvertFloat"},
                     {"OutDrive", AmpValue(-6), silence, AmpValue(24), "VConvertAmpLog"},
                     {"PM", 0, 0, 1, "VConvertFloat"},
                     {"FM", 0, 0, 1, "VConvertFloat"}},
                    {"In", "ModIn"}, {"Out"});
    ExpectPortTable(fatty.Node(), "VFilterMS20", "Vendrasil/Filter/A-MS20",
                    {{"Drive", 1, 0.5f, 2, "VConvertAmp"},
                     {"Mode", 0, 0, 3, "VFilterMS20::ConvertMode"},
                     {"Pitch", 0, -6, 6, "VConvertPitchRelative"},
                     {"Res", 0.5f, 0, 1.2f, "VConvertFloat"},
                     {"OutDrive", 1, 0.5f, 2, "VConvertAmp"},
                     {"PM", 0, 0, 1, "VConvertFloat"},
                     {"FM", 0, 0, 1, "VConvertFloat"}},
                    {"In", "ModIn"}, {"Out"});
    const VFilterMoog4::ConvertMode& modes = *VFilterMoog4::ConvertMode::s_ConvertMode;
    ASSERT_EQ(modes.EnumCount(), 22);
    EXPECT_STREQ(modes.ItemName(8), "N2P2 T");
    EXPECT_STREQ(modes.ItemName(21), "N2N2B T");
    ASSERT_EQ(VFilterMS20::ConvertMode::s_ConvertMode->EnumCount(), 4);
    EXPECT_STREQ(VFilterMS20::ConvertMode::s_ConvertMode->ItemName(3), "N2");
}

TEST(GrandadLittleFattyNodes, OutputMatchesTheFiltersComputedFromTheirFormulas)
{
    // Each case runs three segments with changing settings, so the glides of
    // H, k and the gains between blocks are part of the comparison.
    struct Case
    {
        const char* name;
        Settings a, b, c;
    };
    // 4.3219 is 40 Hz, 10 is 2048 Hz and 12.9658 is 16 kHz, so the last segment also covers the
    // held pole.
    const Case grandad[] = {
        {"defaults to loud resonant",
         {AmpValue(-6), 1, 4.3219f, 0.5f, AmpValue(-6)},
         {AmpValue(12), 1, 10.0f, 1.2f, AmpValue(6)},
         {AmpValue(24), 6, 12.9658f, 0.9f, AmpValue(0)}},
        {"modes",
         {AmpValue(0), 9, 8.0f, 0.3f, AmpValue(0)},
         {AmpValue(0), 14, 9.0f, 0.7f, AmpValue(0)},
         {AmpValue(0), 21, 7.0f, 1.0f, AmpValue(3)}},
    };
    const Case fatty[] = {
        {"L2 to H2", {1, 0, 0, 0.5f, 1}, {2, 1, 2.0f, 1.2f, 0.5f}, {1, 1, -2.0f, 0.0f, 1}},
        {"B2 and N2", {1, 2, 1.0f, 0.8f, 1}, {1.5f, 3, 3.0f, 1.0f, 1.2f}, {0.5f, 2, 5.0f, 0.2f, 2}},
    };
    const Signal in = SeededNoise(3 * 2048, 21, 0.7f);
    auto segment = [&](int k) { return Signal(in.begin() + k * 2048, in.begin() + (k + 1) * 2048); };
    // Glides last one block, so the two lengths give different outputs, and the reference must be
    // run with the runner's own length.
    for (const int block : {512, 128})
    {
        for (const Case& c : grandad)
        {
            SCOPED_TRACE(std::string("Grandad ") + c.name + " " + std::to_string(block));
            EffectRunner runner(kGrandad, kRate, block);
            ReferenceGrandad ref;
            int k = 0;
            for (const Settings& s : {c.a, c.b, c.c})
            {
                Apply(runner, s);
                const Signal x = segment(k++);
                EXPECT_TRUE(BitExact(runner.ProcessMono(x), ref.Run(x, s, block)));
            }
        }
        for (const Case& c : fatty)
        {
            SCOPED_TRACE(std::string("Little Fatty ") + c.name + " " + std::to_string(block));
            EffectRunner runner(kLittleFatty, kRate, block);
            ReferenceLittleFatty ref;
            int k = 0;
            for (const Settings& s : {c.a, c.b, c.c})
            {
                Apply(runner, s);
                const Signal x = segment(k++);
                EXPECT_TRUE(BitExact(runner.ProcessMono(x), ref.Run(x, s, block)));
            }
        }
    }
}

TEST(GrandadLittleFattyNodes, GrandadSilentAtTheBottomOfItsLevelsAndGlidingItsPole)
{
    for (const int port : {VFilterMoog4::kDrive, VFilterMoog4::kOutDrive})
    {
        EffectRunner runner(kGrandad, kRate, 512);
        runner.Set(port, static_cast<float>(runner.Node().GetControlIn(port)->GetMin()));
        // The peak covers the first block too, so a gain that glided down from some other level
        // would fail here.
        const Signal out = runner.ProcessMono(SeededNoise(8192, 22, 1.0f));
        // What is left is the alternating anti-denormal offset (at Res 0.5;
        // above Res 1 the ladder would ring up from it).
        EXPECT_LT(Peak(out.data(), 8192), 1e-7) << port;
        if (port == VFilterMoog4::kDrive)
        {
            EXPECT_EQ(runner.VoiceOf<VFilterMoog4::Voice>().m_gIn.value, 0.0f);
        }
    }

    EXPECT_FLOAT_EQ(VFilterMoog4::Compensation(0.0f), 1.00175f);
    EXPECT_NEAR(VFilterMoog4::Compensation(1.0f), 1.00175f - 0.0635353f - 0.0408209f - 0.22f, 1e-6f);

    // A cutoff change glides H over one block, to the new 1 - p exactly.
    EffectRunner runner(kGrandad, kRate, 256);
    auto& voice = runner.VoiceOf<VFilterMoog4::Voice>();
    runner.ProcessMono(SeededNoise(256, 23, 0.3f));
    const float before = voice.m_H.value;
    runner.Set(VFilterMoog4::kFreq, 10.0f);
    runner.ProcessMono(SeededNoise(256, 24, 0.3f));
    const float after = 1.0f - std::exp(-kTwoPi * std::exp2(11.0f) / kRate);
    EXPECT_FLOAT_EQ(voice.m_H.value, after);
    // The step is read after the block has ended, so it must keep its last value: about (0.2531 -
    // 0.0057) / 256, or 0.00097.
    EXPECT_FLOAT_EQ(voice.m_H.step, (after - before) / 256.0f);

    // "16kHz" is above a quarter of the rate: the pole of fs / 4.
    runner.Set(VFilterMoog4::kFreq, 12.9658f);
    runner.ProcessMono(SeededNoise(256, 25, 0.3f));
    EXPECT_FLOAT_EQ(voice.m_H.value, 1.0f - std::exp(-kTwoPi * 0.25f));
}

TEST(GrandadLittleFattyNodes, LittleFattyInjectionsFeedbackAndIntegratorCap)
{
    // At Res 0 no feedback reaches the first integrator: in H2 the input never
    // reaches it either, so it holds only the anti-denormal offsets.
    EffectRunner h2(kLittleFatty, kRate, 512);
    h2.Set(VFilterMS20::kRes, 0.0f);
    h2.Set(VFilterMS20::kMode, VFilterMS20::kH2);
    const Signal loud = SeededNoise(8192, 26, 2.0f);
    const Signal outH2 = h2.ProcessMono(loud);
    EXPECT_LE(std::fabs(h2.VoiceOf<VFilterMS20::Voice>().m_u), 1e-7f);
    EXPECT_GT(Rms(outH2.data(), 8192), 0.1);

    // In L2 it does: the first integrator follows the input.
    EffectRunner l2(kLittleFatty, kRate, 512);
    l2.Set(VFilterMS20::kRes, 0.0f);
    l2.ProcessMono(Constant(8192, 0.5f));
    // Default drive gives a gain of 0.5, so the constant 0.5 should settle near 0.25, well above
    // the bound.
    EXPECT_GT(l2.VoiceOf<VFilterMS20::Voice>().m_u, 0.1f);

    // Above about 7.4 kHz the integrator gain is capped at 1: two cutoffs
    // there are the same filter.
    Signal outs[2];
    int which = 0;
    // These are about 9956 Hz and 28160 Hz, both past the cap.
    for (const float pitch : {4.5f, 6.0f})
    {
        EffectRunner runner(kLittleFatty, kRate, 512);
        runner.Set(VFilterMS20::kPitch, pitch);
        runner.Set(VFilterMS20::kRes, 1.2f);
        outs[which++] = runner.ProcessMono(loud);
    }
    EXPECT_TRUE(BitExact(outs[0], outs[1]));
    EXPECT_EQ(VFilterMS20::IntegratorGainMS20(0.66f), 1.0f);
    EXPECT_LT(VFilterMS20::IntegratorGainMS20(0.64f), 1.0f);
}
