// The Child Genius filter node: port table, output against the biased ladder
// computed here from its formulas with the voice's own dither, its silence,
// its even harmonics and its compensation.

#include "EffectTestSupport.h"
#include "VAnalog.h"
#include "VDSPNodeCatalogue.h"
#include "VFilterModes.h"
#include "VFilterMoogProdigy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kChildGenius = 35;
constexpr float kRate = 44100.0f;
// Kept as a float, like the rest of the reference's arithmetic: the output test compares bits, so
// a double or a reordered sum here could change the last bit.
constexpr float kTwoPi = 6.2831855f;

float L(const float* t, float x) { return VAnalog::Lookup(t, x); }
float Limit(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// The defaults equal the port table's. The fields stand in port order, which the brace-initialised
// cases and the loop over seven ports rely on.
struct Settings
{
    float drive = 1, mode = 3, pitch = 0, res = 0.5f, outDrive = 1, pm = 0, fm = 0;
};

// One channel of the ladder. Its state starts at zero, the two gains and the cut-off included, so
// the first block ramps up from nothing.
class ReferenceChildGenius
{
public:
    explicit ReferenceChildGenius(std::uint32_t seed) : m_x(seed) {}

    // The length of in must be a whole multiple of block, as the inner loop runs block samples
    // without a check; the test uses 4096 = 8 * 512.
    Signal Run(const Signal& in, const Settings& s, int block)
    {
        Signal out(in.size());
        // One-pole coefficients for 10 Hz and 65 Hz, about 0.00142 and 0.00922 at 44.1 kHz.
        const float kdc = 1.0f - std::exp(-kTwoPi * 10.0f * (1.0f / kRate));
        const float k65 = 1.0f - std::exp(-kTwoPi * 65.0f * (1.0f / kRate));
        const float* c = ModelledFilter::sc_modeTable24[static_cast<int>(std::round(Limit(s.mode, 0, 23)))];
        const float dp = kTwoPi * s.pm * s.pm, df = (kTwoPi * s.fm) * (kTwoPi * s.fm);
        const float invN = 1.0f / static_cast<float>(block);
        for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block))
        {
            const float k = Limit(4.08f * s.res, 0, 32);
            // Seven draws a block, one per state. The order of this list decides which state gets
            // which draw, so it must stay as it is for the bits to match.
            for (float* st : {&m_s[0], &m_s[1], &m_s[2], &m_s[3], &m_dIn, &m_lp, &m_dOut})
            {
                m_x = 196314163u * m_x + 907633515u;
                *st += 1e-8f * (std::bit_cast<float>((m_x >> 9) | 0x40000000u) - 3.0f);
            }
            // Cubic laws: a drive of 1 gives gains of 2 and 0.5, which cancel, and a drive of 2
            // gives 16 and 4.
            const float gInT = 2 * s.drive * s.drive * s.drive, gOutT = 0.5f * s.outDrive * s.outDrive * s.outDrive;
            // The cut-off in cycles per sample: pitch 0 is 440 / 44100 = 0.00998, and pitch 6
            // would be 0.639 and is held at 0.5.
            const float wT = std::min(440.0f * std::exp2(s.pitch) * (1.0f / kRate), 0.5f);
            const float gInStep = (gInT - m_gIn) * invN, gOutStep = (gOutT - m_gOut) * invN, wStep = (wT - m_w) * invN;
            for (int i = 0; i < block; ++i)
            {
                // The step is added before use, so the last sample of the block is the one that
                // reaches the target.
                const float gIn = m_gIn += gInStep, gOut = m_gOut += gOutStep;
                // The modulation below changes this copy alone, so the ramp in m_w goes on
                // undisturbed.
                float w = m_w += wStep;
                if (std::fabs(dp) + std::fabs(df) >= 1e-6f)
                {
                    const float m = in[at + i], q = m * dp;
                    // FM scales the cut-off by the sample; PM adds the change of the scaled sample
                    // since the last one, which is why m_q is stored.
                    w = w * (1.0f + df * m) + (q - m_q);
                    m_q = q;
                }
                // A cut-off modulated below zero gives E = 0 and then g = 0, which freezes the
                // four stages for that sample.
                const float E = 1.0f - std::exp(-kTwoPi * Limit(w, 0, 0.25f));
                const float g = (((0.393442f * E - 0.131474f) * E + 0.111105f) * E + 0.991549f) * E;
                const float kc = k * (((-0.28608f * E - 0.0808209f) * E - 0.0635353f) * E + 1.00175f);
                const float xi = gIn * in[at + i] - m_dIn;
                m_dIn += kdc * xi;
                const float lpOld = m_lp;
                m_lp = lpOld + k65 * (m_s[3] - lpOld);
                // This is kc * (s3 - lp / 2), with both values from the previous sample. Well
                // below 65 Hz the low-pass equals s3, so the feedback there is halved.
                const float u = xi - 0.5f * kc * (2.0f * m_s[3] - lpOld);
                const float t0Prev = m_t0;
                // The offset of 0.02 moves the working point off the centre of the limiter, which
                // is what makes the even harmonics.
                m_t0 = L(VAnalog::ms_otalim_tab, u + 0.02f);
                // Each stage blends 0.74 of its new input with 0.26 of the previous one, so the
                // old outputs are saved before they are overwritten.
                const float y0 = m_y[0], y1 = m_y[1], y2 = m_y[2];
                m_s[0] += g * (0.74f * m_t0 + 0.26f * t0Prev - m_y[0]);
                m_y[0] = L(VAnalog::ms_mooglim_tab, m_s[0] + 0.02f);
                m_s[1] += g * (0.74f * m_y[0] + 0.26f * y0 - m_y[1]);
                m_y[1] = L(VAnalog::ms_mooglim_tab, m_s[1] + 0.02f);
                m_s[2] += g * (0.74f * m_y[1] + 0.26f * y1 - m_y[2]);
                m_y[2] = L(VAnalog::ms_mooglim_tab, m_s[2] + 0.02f);
                m_s[3] += g * (0.74f * m_y[2] + 0.26f * y2 - m_y[3]);
                m_y[3] = L(VAnalog::ms_otalim_tab, m_s[3] + 0.02f);
                const float mix = c[0] * m_t0 + c[1] * m_y[0] + c[2] * m_y[1] + c[3] * m_y[2] + c[4] * m_y[3];
                const float v = L(VAnalog::ms_otalim_tab, gOut * mix + 0.02f);
                // The slow average is subtracted before it is updated; it takes out the DC that
                // the bias puts into v.
                out[at + i] = v - m_dOut;
                m_dOut += kdc * (v - m_dOut);
            }
            // Setting the targets exactly drops the rounding error of the summed steps before the
            // next block.
            m_gIn = gInT, m_gOut = gOutT, m_w = wT;
        }
        return out;
    }

private:
    std::uint32_t m_x;
    float m_s[4] = {}, m_y[4] = {}, m_t0 = 0, m_dIn = 0, m_dOut = 0, m_lp = 0, m_gIn = 0, m_gOut = 0, m_w = 0, m_q = 0;
};

} // namespace

TEST(ChildGeniusNode, CatalogueEntryAndPortTable)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kChildGenius);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VFilterMoogProdigy::TheClass());
    EXPECT_EQ(entry->nodeCount, 2);
    EffectRunner runner(kChildGenius);
    ExpectPortTable(runner.Node(), "VFilterMoogProdigy", "Vendrasil/Filter/A-Prodigy",
                    {{"Drive", 1, 0.5f, 2, "VConvertAmp"},
                     {"Mode", 3, 0, 23, "VFilterMoogProdigy::ConvertMode"},
                     {"Pitch", 0, -6, 6, "VConvertPitchRelative"},
                     {"Res", 0.5f, 0, 1.2f, "VConvertFloat"},
                     {"OutDrive", 1, 0.5f, 2, "VConvertAmp"},
                     {"PM", 0, 0, 1, "VConvertFloat"},
                     {"FM", 0, 0, 1, "VConvertFloat"}},
                    {"In", "ModIn"}, {"Out"});
    EXPECT_EQ(VFilterMoogProdigy::ConvertMode::s_ConvertMode->EnumCount(), 24);
}

TEST(ChildGeniusNode, OutputMatchesTheBiasedLadderWithTheVoicesOwnDither)
{
    const Settings cases[] = {
        {},
        {2.0f, 1, 2.0f, 1.2f, 2.0f, 0, 0},
        {0.8f, 9, -1.0f, 0.7f, 1.0f, 0.4f, 0.2f},
        {1.2f, 17, 3.0f, 0.2f, 0.6f, 0, 1.0f},
    };
    const Signal left = SeededNoise(4096, 41, 0.6f), right = Sine(4096, 330.0, kRate, 0.8);
    for (const Settings& s : cases)
    {
        SCOPED_TRACE(s.mode);
        EffectRunner runner(kChildGenius, kRate, 512);
        // The seeds are read before Process, which advances them.
        ReferenceChildGenius refL(runner.VoiceOf<VFilterMoogProdigy::Voice>(0).m_random.m_seed);
        ReferenceChildGenius refR(runner.VoiceOf<VFilterMoogProdigy::Voice>(1).m_random.m_seed);
        const float values[] = {s.drive, s.mode, s.pitch, s.res, s.outDrive, s.pm, s.fm};
        for (int port = 0; port < 7; ++port) runner.Set(port, values[port]);
        const StereoSignal out = runner.Process(left, right);
        EXPECT_TRUE(BitExact(out.left, refL.Run(left, s, 512)));
        EXPECT_TRUE(BitExact(out.right, refR.Run(right, s, 512)));
    }
    // Two voices made one after the other dither differently.
    EffectRunner runner(kChildGenius);
    EXPECT_NE(runner.VoiceOf<VFilterMoogProdigy::Voice>(0).m_random.m_seed,
              runner.VoiceOf<VFilterMoogProdigy::Voice>(1).m_random.m_seed);
}

TEST(ChildGeniusNode, SilenceBiasHarmonicsAndCompensation)
{
    // No input: the bias's DC is blocked and the dither stays near 1e-8.
    EffectRunner quiet(kChildGenius, kRate, 512);
    const Signal silent = quiet.ProcessMono(Signal(44100 * 5, 0.0f));
    // The first four seconds let the start-up and the bias's DC die away; the lower bound shows
    // that the dither does reach the output.
    const double tail = Peak(silent.data() + 44100 * 4, 44100);
    EXPECT_LT(tail, 1e-6);
    EXPECT_GT(tail, 0.0);

    // A symmetric sine gains even harmonics from the bias alone.
    EffectRunner runner(kChildGenius, kRate, 512);
    runner.Set(VFilterMoogProdigy::kPitch, 4.0f);
    runner.Set(VFilterMoogProdigy::kRes, 0.0f);
    runner.Set(VFilterMoogProdigy::kDrive, 1.5f);
    // A period of exactly 128 samples, so the 16384 samples analysed hold 128 whole cycles and the
    // harmonics do not leak into each other.
    const double f = 44100.0 / 128.0;
    const Signal out = runner.ProcessMono(Sine(32768, f, kRate, 0.5));
    const Spectrum spectrum(out, 16384, 16384, kRate);
    const double fundamental = spectrum.AmplitudeAt(f);
    EXPECT_GT(spectrum.AmplitudeAt(2 * f), 1e-3 * fundamental);
    EXPECT_LT(std::fabs(Mean(out.data() + 16384, 16384)), 1e-3);

    // At E = 0 only the constant term of the polynomial is left; at E = 1 its terms add up to
    // 0.5713.
    EXPECT_FLOAT_EQ(VFilterMoogProdigy::Compensation(0.0f), 1.00175f);
    EXPECT_NEAR(VFilterMoogProdigy::Compensation(1.0f), 0.571, 1e-3);
}
