// The Japan filter node: port table, output against the scaled OTA ladder
// computed here (with and without the stream's noise), the dry path, the
// cutoff modulation scale, and the response curve it draws.

#include "EffectTestSupport.h"
#include "VAnalog.h"
#include "VArray2.h"
#include "VDSPNodeCatalogue.h"
#include "VFilterModes.h"
#include "VFilterSH101.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// Checks node type 36 against a second implementation of its ladder, written in single precision
// so that outputs can be compared bit for bit. A Settings value goes to the node through Apply and
// to ReferenceJapan::Run, whose generators start from seeds copied out of the node's voices before
// processing. The display test instead evaluates a linear complex response in double and compares
// with a tolerance. Changing the order of float operations in the reference can break the exact
// match.
constexpr int kJapan = 36;
constexpr float kRate = 44100.0f;
constexpr float kTwoPi = 6.2831855f;
constexpr double kOffset = 0.016367754;

float Limit(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }
// The offset keeps the logarithm finite at zero gain, where it gives about -5.933. For -6 dB the
// gain 0.5012 plus the offset gives about -0.950.
float AmpValue(double dB) { return static_cast<float>(std::log2(std::pow(10.0, dB / 20.0) + kOffset)); }
// Ladder signals run at 32 times the input scale, so they are divided by 32 before the table
// lookup.
float L32(const float* t, float z) { return VAnalog::Lookup(t, z / 32.0f); }

// These are raw port values: drive is a log2 gain with offset, pitch is in octaves from 440 Hz.
// The field order must match the brace lists in the tests.
struct Settings
{
    float drive, mode, pitch, res, fmDepth, wet;
};

float Uniform(std::uint32_t& x)
{
    // The state wraps modulo 2^32 and advances in place. Its top 23 bits become the mantissa of a
    // float in [2, 4), so the result lies in [-1, 1). From state 0 the next state is 907633515 and
    // the result about -0.577.
    x = 196314163u * x + 907633515u;
    return std::bit_cast<float>((x >> 9) | 0x40000000u) - 3.0f;
}

// Holds one channel's ladder. State carries over between blocks and between Run calls, so each
// channel needs its own object, and a comparison with a fresh voice needs a fresh one.
class ReferenceJapan
{
public:
    ReferenceJapan(std::uint32_t seedA, std::uint32_t seedB) : m_xA(seedA), m_xB(seedB) {}

    // noise: the stream's per-sample signal (nullptr: none) and this voice's amount.
    Signal Run(const Signal& in, const Settings& s, int block, const float* noise, float amount)
    {
        Signal out(in.size());
        // kdc is the coefficient of the two 10 Hz trackers that remove DC before and after the
        // ladder.
        const float kdc = 1.0f - std::exp(-kTwoPi * 10.0f / kRate), invN = 1.0f / static_cast<float>(block);
        const float* c = ModelledFilter::sc_modeTable22[static_cast<int>(std::round(Limit(s.mode, 0, 21)))];
        // Undoes AmpValue: exp2 and the subtraction turn the port value for -6 dB back into
        // 0.5012. The maximum keeps the gain from going negative.
        const float G = std::max(0.0f, std::exp2(Limit(s.drive, -10, 10)) - 0.016367754f);
        // Depth 0 gives exactly 0 because 2^-8 cancels 1/256; depth 1 gives 255/256 * 48000 /
        // 44100, about 1.084.
        const float fsm = (std::exp2(8 * std::max(s.fmDepth, 0.0f) - 8) - 1.0f / 256) * 48000.0f / kRate;
        // The cube makes an amount of 0.5 give 32 * 0.125 = 4.
        const float An = 32.0f * amount * amount * amount;
        // The inner loop always runs a full block, so the input length must be a multiple of it.
        // Here 4096 samples make eight blocks of 512.
        for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block))
        {
            // The old offset is subtracted before its sign flips, so the states shift by 1e-8 down
            // and up in alternate blocks. This keeps decaying states out of the subnormal range.
            for (float& v : m_s) v -= m_a;
            m_dIn -= m_a, m_dOut -= m_a, m_a = -m_a;
            const float kT = Limit(4.03f * s.res, 0, 32);
            const float wT = Limit(440.0f * std::exp2(Limit(s.pitch, -12, 12)) / kRate, 0, 1);
            // Feedback and cutoff ramp linearly to the block's targets, starting from 0 in the
            // first block.
            const float kStep = (kT - m_k) * invN, wStep = (wT - m_w) * invN;
            for (int i = 0; i < block; ++i)
            {
                const float k = m_k += kStep;
                // The ramp is stepped before use, so the last sample reaches the target.
                // Modulation is added to the local copy and never enters m_w.
                const float w = (m_w += wStep) + in[at + i] * fsm;
                float D0 = 0, D1 = 0;
                if (noise)
                {
                    float a = 0, b = 0;
                    // Both generators advance by four draws per sample even when the amount is 0,
                    // so their states follow the sample count.
                    for (int j = 0; j < 4; ++j) a += Uniform(m_xA);
                    for (int j = 0; j < 4; ++j) b += Uniform(m_xB);
                    D0 = (noise[i] + a * 0.25f) * An, D1 = (noise[i] + b * 0.25f) * An;
                }
                // Modulation can push w below 0; the limit then gives E = 0 and g = 0, and the
                // stages hold their values. At the upper limit E is about 0.792.
                const float E = 1.0f - std::exp(-kTwoPi * Limit(w, 0, 0.25f));
                const float g = (((0.393442f * E - 0.131474f) * E + 0.111105f) * E + 0.991549f) * E;
                const float comp = ((-0.22f * E - 0.0408209f) * E - 0.0635353f) * E + 1.00175f;
                const float h = 32.0f * G * in[at + i] - m_dIn + D0;
                m_dIn += kdc * h;
                // Feedback takes the fourth stage from the previous sample, since this sample's
                // value is not known yet.
                const float u = h - L32(VAnalog::ms_diodelim_s_tab, k * comp * m_s[3]);
                // Each later stage mixes 0.74 of the new value before it with 0.26 of the old one,
                // so the old values must be saved before the updates.
                const float o1 = m_s[0], o2 = m_s[1], o3 = m_s[2];
                m_s[0] += g * L32(VAnalog::ms_otalim_s_tab, 0.74f * u + 0.26f * m_u - m_s[0] + D1);
                // Stored after stage one has used the previous u; moving it up would lose the 0.26
                // share of the past sample.
                m_u = u;
                m_s[1] += g * L32(VAnalog::ms_otalim_s_tab, 0.74f * m_s[0] + 0.26f * o1 - m_s[1] + D0);
                m_s[2] += g * L32(VAnalog::ms_otalim_s_tab, 0.74f * m_s[1] + 0.26f * o2 - m_s[2] + D1);
                m_s[3] += g * L32(VAnalog::ms_otalim_s_tab, 0.74f * m_s[2] + 0.26f * o3 - m_s[3] + D0);
                const float y = c[0] * u + c[1] * m_s[0] + c[2] * m_s[1] + c[3] * m_s[2] + c[4] * m_s[3] - m_dOut;
                m_dOut += kdc * y;
                out[at + i] = y * 0.03125f * s.wet + in[at + i] * (1.0f - s.wet);
            }
            // Storing the exact targets stops rounding in the summed steps from carrying into the
            // next block.
            m_k = kT, m_w = wT;
        }
        return out;
    }

private:
    std::uint32_t m_xA, m_xB;
    float m_s[4] = {}, m_u = 0, m_dIn = 0, m_dOut = 0, m_k = 0, m_w = 0, m_a = 1e-8f;
};

void Apply(EffectRunner& runner, const Settings& s)
{
    // The array index is the port number, so this order must follow the port table from Drive to
    // WetMix.
    const float values[] = {s.drive, s.mode, s.pitch, s.res, s.fmDepth, s.wet};
    for (int port = 0; port < 6; ++port) runner.Set(port, values[port]);
}

} // namespace

TEST(JapanFilterNode, CatalogueEntryAndPortTable)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kJapan);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VFilterSH101::TheClass());
    EXPECT_EQ(entry->nodeCount, 2);
    EffectRunner runner(kJapan);
    ExpectPortTable(runner.Node(), "VFilterSH101", "Vendrasil/Filter/A-SH101",
                    {{"Drive", AmpValue(-6), static_cast<float>(std::log2(kOffset)), AmpValue(24), "VConvertAmpLog"},
                     {"Mode", 1, 0, 21, "VFilterSH101::ConvertMode"},
                     {"Pitch", 0, -6, 6, "VConvertPitchRelative"},
                     {"Res", 0.5f, 0, 1.3f, "VConvertPercentage"},
                     {"FmDepth", 0, 0, 1, "VConvertPercentage"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                    {"In", "ModIn"}, {"Out"});
    EXPECT_TRUE(runner.Node().HasDisplayVisualisation());
    EXPECT_EQ(VFilterSH101::ConvertMode::s_ConvertMode->EnumCount(), 22);
}

TEST(JapanFilterNode, OutputMatchesTheScaledLadderWithAndWithoutNoise)
{
    // The pitches span 155.6 Hz to 7040 Hz, with modulation off, partial and full, and two cases
    // that mix in dry signal.
    const Settings cases[] = {
        {AmpValue(-6), 1, 0, 0.5f, 0, 1},
        {AmpValue(18), 0, 2.0f, 1.3f, 0.3f, 0.7f},
        {AmpValue(0), 16, -1.5f, 0.9f, 1.0f, 1},
        {AmpValue(6), 20, 4.0f, 0.2f, 0.6f, 0.4f},
    };
    const Signal left = SeededNoise(4096, 51, 0.5f), right = Sine(4096, 150.0, kRate, 0.7);
    for (const bool noisy : {false, true})
        for (const Settings& s : cases)
        {
            SCOPED_TRACE(std::to_string(noisy) + " mode " + std::to_string(s.mode));
            EffectRunner runner(kJapan, kRate, 512);
            Apply(runner, s);
            SongInfo& info = runner.Info();
            ASSERT_NE(info.auxBuffer, nullptr);
            ASSERT_NE(info.voiceValues[VFilterSH101::kNoiseAmountArray], nullptr);
            if (noisy)
            {
                info.voiceValues[VFilterSH101::kNoiseAmountArray][0] = 0.5f;
                std::fill(info.auxBuffer, info.auxBuffer + 512, 0.01f);
            }
            auto& vl = runner.VoiceOf<VFilterSH101::Voice>(0);
            auto& vr = runner.VoiceOf<VFilterSH101::Voice>(1);
            // Seeds must be copied before Process, which advances the generators.
            ReferenceJapan refL(vl.m_randomA.m_seed, vl.m_randomB.m_seed);
            ReferenceJapan refR(vr.m_randomA.m_seed, vr.m_randomB.m_seed);
            const StereoSignal out = runner.Process(left, right);
            // In the quiet case the noise buffer is still passed on, so the reference draws
            // numbers but scales them by 0.
            const float amount = noisy ? 0.5f : 0.0f;
            EXPECT_TRUE(BitExact(out.left, refL.Run(left, s, 512, info.auxBuffer, amount)));
            EXPECT_TRUE(BitExact(out.right, refR.Run(right, s, 512, info.auxBuffer, amount)));
        }
}

TEST(JapanFilterNode, DryPathFmScaleAndDeterminismWithoutNoise)
{
    EffectRunner runner(kJapan, kRate, 512);
    runner.Set(VFilterSH101::kWetMix, 0.0f);
    runner.Set(VFilterSH101::kRes, 1.3f);
    runner.Set(VFilterSH101::kFmDepth, 1.0f);
    const Signal in = SeededNoise(4096, 52, 3.0f);
    // With wet at 0 the ladder's share is multiplied by 0 and the input by 1, so an exact match is
    // expected even at high resonance, full modulation and a loud input.
    EXPECT_TRUE(BitExact(runner.ProcessMono(in), in));

    EXPECT_FLOAT_EQ(VFilterSH101::FmScale(0.0f, 1.0f / kRate), 0.0f);
    EXPECT_FLOAT_EQ(VFilterSH101::FmScale(1.0f, 1.0f / kRate), 47812.5f / kRate);

    // With a zero noise signal the generators still step but inject nothing:
    // two runs from different seeds give the same output.
    Signal outs[2];
    for (int which = 0; which < 2; ++which)
    {
        EffectRunner r(kJapan, kRate, 512);
        // Seeds 1 and 2 give different random sequences, so injected noise would separate the two
        // outputs.
        r.VoiceOf<VFilterSH101::Voice>().m_randomA.m_seed = 1u + static_cast<std::uint32_t>(which);
        outs[which] = r.ProcessMono(in);
    }
    EXPECT_TRUE(BitExact(outs[0], outs[1]));

    // Without the noise signal in the stream the generators keep their state.
    EffectRunner bare(kJapan, kRate, 512);
    float* saved = bare.Info().auxBuffer;
    bare.Info().auxBuffer = nullptr;
    auto& voice = bare.VoiceOf<VFilterSH101::Voice>();
    const std::uint32_t a = voice.m_randomA.m_seed, b = voice.m_randomB.m_seed;
    bare.ProcessMono(in);
    EXPECT_EQ(voice.m_randomA.m_seed, a);
    EXPECT_EQ(voice.m_randomB.m_seed, b);
    // The pointer goes back so that the runner ends with the buffer it started with.
    bare.Info().auxBuffer = saved;
}

TEST(JapanFilterNode, DisplayCurveIsTheDoubledDecibelLevelOfTheModeResponse)
{
    EffectRunner runner(kJapan);
    VArray2<float> curve(2, 300);
    for (const auto& [mode, res, pitch] : {std::tuple{0.0f, 0.0f, 0.0f}, std::tuple{1.0f, 1.0f, 1.5f},
                                           std::tuple{5.0f, 1.3f, -2.0f}, std::tuple{16.0f, 0.4f, 3.0f}})
    {
        runner.Set(VFilterSH101::kMode, mode);
        runner.Set(VFilterSH101::kRes, res);
        runner.Set(VFilterSH101::kPitch, pitch);
        ASSERT_TRUE(runner.Node().GetDisplayVisualisation(curve));
        const float* row = ModelledFilter::sc_modeTable22[static_cast<int>(mode)];
        const double c[5] = {row[0], row[1], row[2], row[3], row[4]};
        for (const int t : {0, 50, 150, 299})
        {
            // The axis covers three decades from 20 Hz; t = 150 gives x = 0.5 and about 632 Hz.
            const double x = t / 300.0, f = 20.0 * std::pow(10.0, 3.0 * x);
            // P is one linear low-pass stage. At its corner P^4 is -1/4, so with res 1 the
            // denominator below reaches 0 there.
            const std::complex<double> P = 1.0 / (1.0 + std::complex<double>(0, f / (440.0 * std::exp2(pitch))));
            const std::complex<double> H =
                (c[0] + c[1] * P + c[2] * std::pow(P, 2) + c[3] * std::pow(P, 3) + c[4] * std::pow(P, 4)) /
                (1.0 + 4.0 * res * std::pow(P, 4));
            // The factor 40 doubles the decibels, and the clamp bounds the peak. The plotted value
            // runs from -0.167 to 1.167, so it can leave the 0 to 1 range.
            const double level = std::clamp(40.0 * std::log10(std::abs(H)), -100.0, 60.0);
            EXPECT_FLOAT_EQ(curve(0, t), static_cast<float>(x));
            EXPECT_NEAR(curve(1, t), (level + 80.0) / 120.0, 1e-5) << mode << " " << t;
        }
    }
    // L2 at Res 0 far below the corner: 0 dB shows at 80 / 120.
    runner.Set(VFilterSH101::kMode, 0.0f);
    runner.Set(VFilterSH101::kRes, 0.0f);
    // Six octaves up puts the corner at 28160 Hz, 1408 times the first point at 20 Hz, so P is
    // practically 1 there.
    runner.Set(VFilterSH101::kPitch, 6.0f);
    ASSERT_TRUE(runner.Node().GetDisplayVisualisation(curve));
    EXPECT_NEAR(curve(1, 0), 80.0 / 120.0, 1e-4);
}
