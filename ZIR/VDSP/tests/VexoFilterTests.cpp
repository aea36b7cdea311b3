// The classic Vexo filter: its port table and catalogue entry, the
// coefficients at the top of the range against the formulas worked here,
// the mode weights, passband and stopband, bounded resonance, coefficient
// work only on a changed control, and silence after a burst.

#include "EffectTestSupport.h"
#include "SongInfo.h"
#include "VDSPNodeCatalogue.h"
#include "VFilterVexo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// The number under which the catalogue knows the filter. Each EffectRunner here is built from it,
// so all tests but the direct core calls go through the node.
constexpr int kVexo = 37;
constexpr double kRate = 44100.0;

// Freq of a cutoff in Hz with tune 440.
float FreqFor(double hertz) { return static_cast<float>((std::log2(hertz / 440.0) + 4.0) / 10.0); }

} // namespace

TEST(VexoFilter, PortTableAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kVexo);
    // A fatal check, because the next lines dereference the entry.
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->nodeClass->Name(), "VFilterVexo");
    EXPECT_EQ(entry->nodeCount, 1);
    EffectRunner runner(kVexo);
    ExpectPortTable(runner.Node(), "VFilterVexo", "Vendrasil/Filter/A-Vexo",
                    {{"Mode", 0, 0, 1, "VConvertFloat"}, {"Freq", 1, 0, 1, "VConvertFloat"}, {"Res", 0, 0, 1, "VConvertFloat"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
}

TEST(VexoFilter, CoefficientsAtTheTopOfFreqMatchTheFormulasWithTheQuarterRateClamp)
{
    for (double res : {0.0, 0.3, 1.0})
    {
        EffectRunner runner(kVexo, static_cast<float>(kRate));
        runner.Set(VFilterVexo::kFreq, 1.0f);
        runner.Set(VFilterVexo::kRes, static_cast<float>(res));
        // A block has to run before the coefficients can be read: setting the ports alone does not
        // design. Silence is enough, as the design depends only on the controls and the rate.
        runner.Process(Constant(16, 0.0f), Constant(16, 0.0f));
        const SVF12MixVexo& c = runner.VoiceOf<VFilterVexo::Voice>().m_core;

        const double theta = M_PI / 4; // 0.5 x 28160 / 44100 lies above the clamp
        // The polynomial approximates 2 * sin(theta). At the clamp it gives 1.41445 where the true
        // value is 1.41421, so the check below holds the polynomial, not the sine.
        const double g = 2 * theta * (1 + theta * theta * (-0.16605 + 0.00761 * theta * theta));
        // Res passes through a float on its way to the filter. Without the same rounding here, 0.3
        // would differ in the ninth digit and the near-exact comparisons would fail.
        const double rho = 1.01 * static_cast<double>(static_cast<float>(res));
        // The second term caps the damping. With g = 1.41445 the cap is 0.4995, which decides for
        // res 0 (2.0) and 0.3 (0.516). At res 1 the first term wins and k is slightly negative,
        // about -0.005.
        const double k = std::min(2 - 2 * std::pow(rho, 0.25), 2 - 0.75 * g * g);
        // The added 0.001 keeps beta above zero at res 0, where it is about 0.00118. The
        // reciprocal root taken from it below would otherwise have no finite value.
        const double beta = (rho + 0.001) * (0.5 * g * g + 0.125 * g);
        const float v = static_cast<float>(std::sqrt(3 * beta));
        // A first guess at 1 / sqrt(v) from the float's bits, refined by two Newton steps. The
        // square h is then about 1 / v, or 1 / sqrt(3 * beta): roughly 16.8 at res 0. The steps
        // must stay in single precision, as the result is compared almost bit for bit.
        float y = std::bit_cast<float>((0xBE6A3000u - std::bit_cast<std::uint32_t>(v)) >> 1);
        for (int i = 0; i < 2; ++i) y = y * (1.5f - 0.5f * v * y * y);
        const double h = static_cast<double>(y) * y;

        EXPECT_NEAR(c.m_g, 1.41445, 5e-6) << res;
        EXPECT_DOUBLE_EQ(c.m_g, g) << res;
        EXPECT_DOUBLE_EQ(c.m_k, k) << res;
        EXPECT_LE(c.m_k, 0.49950 + 1e-5) << res;
        EXPECT_DOUBLE_EQ(c.m_beta, beta) << res;
        EXPECT_DOUBLE_EQ(c.m_h, h) << res;
        EXPECT_NEAR(h, 1.0 / std::sqrt(3 * beta), 1e-4 / std::sqrt(3 * beta)) << res;
    }
}

TEST(VexoFilter, ModesGiveLowBandAndNegatedHighSumsAndBlendLinearly)
{
    // The state does not depend on Mode, so any blend is the weighted sum of
    // the three pure outputs: 2 x low (0.5), band (1), -2 x high (-0.5).
    const Signal in = SeededNoise(4096, 7, 0.3f);
    // A new runner and the same seeded noise each time, so the runs differ in Mode alone and can
    // be added sample by sample.
    auto run = [&](float mode) {
        EffectRunner runner(kVexo);
        runner.Set(VFilterVexo::kFreq, FreqFor(1500));
        runner.Set(VFilterVexo::kRes, 0.4f);
        runner.Set(VFilterVexo::kMode, mode);
        return runner.Process(in, in).left;
    };
    const Signal low = run(0.0f), band = run(0.5f), high = run(1.0f);
    for (double mode : {0.2, 0.5, 0.8})
    {
        const double m = 2 * mode;
        // For mode 0.2, m is 0.4, giving wl = 0.3, wh = 0 and wb = sqrt(0.4) = 0.632. For 0.8 the
        // low weight is 0 and wh is -0.3. The pure runs already carry weights of 0.5 and -0.5,
        // hence the factors 2 and -2 in the sum.
        const double wl = (1 - std::min(m, 1.0)) / 2, wh = (1 - std::max(m, 1.0)) / 2;
        const double wb = std::sqrt(1 - std::fabs(1 - m));
        const Signal out = run(static_cast<float>(mode));
        double worst = 0;
        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max(worst, std::fabs(out[i] - (2 * wl * low[i] + wb * band[i] - 2 * wh * high[i])));
        EXPECT_LT(worst, 1e-5) << mode;
    }
    // Without this, a filter that gave out only zeros would satisfy the blend above.
    EXPECT_GT(Rms(low.data(), 4096), 0.01);
    EXPECT_GT(Rms(high.data(), 4096), 0.01);
}

TEST(VexoFilter, LowAndHighModesPassTheirBandAtUnityAndRejectTheOther)
{
    const int n = 44100;
    struct Case
    {
        float mode;
        double cutoff, frequency;
        // Both limits are exclusive. In the stopband rows -200 only leaves the lower side open;
        // the real demand is to stay below -30 dB.
        double lowDB, highDB;
    } cases[] = {
        {0.0f, 8000.0, 100.0, -0.1, 0.1},   // far below the cutoff: the input itself
        {0.0f, 400.0, 12000.0, -200, -30},  // far above it
        {1.0f, 1000.0, 100.0, -200, -30},   // below the high-pass
        {1.0f, 500.0, 6000.0, -0.5, 0.5},   // its passband
    };
    for (const Case& c : cases)
    {
        EffectRunner runner(kVexo);
        runner.Set(VFilterVexo::kFreq, FreqFor(c.cutoff));
        runner.Set(VFilterVexo::kMode, c.mode);
        const Signal in = Sine(n, c.frequency, kRate, 0.05);
        // Takes the right channel, where the blend test takes the left, so both paths are
        // measured.
        const Signal out = runner.Process(in, in).right;
        // Dividing by the input amplitude of 0.05 turns the measured level into a gain. The value
        // 8192 leaves out the start of the run, where the transient still sounds.
        const double db = DecibelsOf(SettledSineAmplitude(out, c.frequency, kRate, 8192) / 0.05);
        EXPECT_GT(db, c.lowDB) << c.mode << " " << c.frequency;
        EXPECT_LT(db, c.highDB) << c.mode << " " << c.frequency;
    }
}

TEST(VexoFilter, FullResonanceWithLoudInputStaysBoundedInEveryMode)
{
    // The second of silence after the noise matters as much as the noise: with full resonance a
    // loop that feeds itself would go on growing there with no input to hide it.
    const Signal in = Concatenate(SeededNoise(44100, 3, 4.0f), Constant(44100, 0.0f));
    for (float mode : {0.0f, 0.5f, 1.0f})
        for (float freq : {0.0f, 0.4f, 1.0f})
        {
            EffectRunner runner(kVexo);
            runner.Set(VFilterVexo::kRes, 1.0f);
            runner.Set(VFilterVexo::kMode, mode);
            runner.Set(VFilterVexo::kFreq, freq);
            const StereoSignal out = runner.Process(in, in);
            for (const Signal* s : {&out.left, &out.right})
            {
                // A fatal check: it ends the test at the first bad sample instead of reporting
                // each of the 88200.
                for (float v : *s) ASSERT_TRUE(std::isfinite(v)) << mode << " " << freq;
                EXPECT_LT(Peak(s->data(), static_cast<int>(s->size())), 50.0) << mode << " " << freq;
            }
        }
}

TEST(VexoFilter, AnUnchangedBlockDoesNoCoefficientWorkAndNaNAlwaysRedesigns)
{
    EffectRunner runner(kVexo);
    // The reference is taken before the first block and read throughout, also after Reset, so it
    // relies on the voice staying in place.
    const SVF12MixVexo& c = runner.VoiceOf<VFilterVexo::Voice>().m_core;
    const Signal block = Constant(512, 0.1f);
    runner.Process(block, block);
    const unsigned first = c.m_designCount;
    EXPECT_GE(first, 1u);
    // Two blocks' worth of samples with untouched controls must leave the counter where it was,
    // while the change of Res after it must add exactly one design.
    runner.Process(Concatenate(block, block), Concatenate(block, block));
    EXPECT_EQ(c.m_designCount, first);
    runner.Set(VFilterVexo::kRes, 0.5f);
    runner.Process(block, block);
    EXPECT_EQ(c.m_designCount, first + 1);

    SVF12MixVexo core;
    const SongInfo& info = runner.Info();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    core.Set(0.5, nan, 0.0, info);
    core.Set(0.5, nan, 0.0, info);
    // NaN is unequal to itself, so the remembered control never matches and both calls design. The
    // first 0.0 after it also differs from the remembered NaN and designs once; its repeat does
    // not, which gives 3.
    EXPECT_EQ(core.m_designCount, 2u);
    core.Set(0.5, 0.0, 0.0, info);
    core.Set(0.5, 0.0, 0.0, info);
    EXPECT_EQ(core.m_designCount, 3u);

    // Reset clears everything and the next block designs again.
    runner.Reset();
    EXPECT_EQ(c.m_g, 0.0);
    runner.Process(block, block);
    EXPECT_GT(c.m_g, 0.0);
}

TEST(VexoFilter, SilenceAfterALoudBurstLeavesNoSubnormalOutputOrState)
{
    for (float res : {0.0f, 1.0f})
        for (float freq : {0.0f, 0.3f, 1.0f})
    {
        EffectRunner runner(kVexo);
        runner.Set(VFilterVexo::kRes, res);
        runner.Set(VFilterVexo::kFreq, freq);
        EXPECT_EQ(DenormalRun(runner), 0) << res << " " << freq;
        const SVF12MixVexo& c = runner.VoiceOf<VFilterVexo::Voice>().m_core;
        // Zero is accepted, as are small normal numbers. The state is checked apart from the
        // output because a tiny value left in the loop could slow each later sample without
        // appearing in what is heard.
        for (double v : {c.m_low[0], c.m_low[1], c.m_band[0], c.m_band[1], c.m_high[0], c.m_high[1]})
            EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL);
    }
}
