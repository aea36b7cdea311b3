// The modulated filter: port table and modes, bypass and the meter's start,
// the cutoff at zero depth against sines on either side, the envelope's
// offset on silence and on a constant, the wet share, the diode solve
// against a reference solved here, bounded resonance and denormals.

#include "EffectTestSupport.h"
#include "VDSPNodeCatalogue.h"
#include "VFilterAutoS.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kModulated = 29;
constexpr double kRate = 44100.0;

// Gives the port value whose time is the given number of seconds: log2 plus one, so 0.5 s is 0, 1
// s is 1 and 0.001 s is about -8.97.
float TimePort(double seconds) { return static_cast<float>(std::log2(seconds) + 1.0); }
// The port holds the cube root of the linear gain, so 0 dB is 1, and 30 dB is a gain of 31.6 and a
// port value of 3.162.
float AmpPort(double dB) { return static_cast<float>(std::cbrt(std::pow(10.0, dB / 20.0))); }
float EnvOut(EffectRunner& runner) { return *runner.VoiceOf<VFilterAutoS::Voice>().GetControlOutPtr(0); }

} // namespace

TEST(ModulatedFilter, PortTableModesAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kModulated);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->nodeClass->Name(), "VFilterAutoS");
    EXPECT_EQ(entry->nodeCount, 1);
    EffectRunner runner(kModulated);
    ExpectPortTable(runner.Node(), "VFilterAutoS", "Vendrasil/FXAnalog/A-FilterAutoS",
                    {
                        {"Drive", AmpPort(0), 0.0f, AmpPort(30), "VConvertAmp"},
                        {"Mode", 0, 0, 4, "VFilterAutoS::ConvertMode"},
                        {"Pitch", 0, -6, 6, "VConvertPitchRelative"},
                        {"Res", 0.5f, 0, 1.2f, "VConvertFloat"},
                        {"OutDrive", AmpPort(0), AmpPort(0), AmpPort(30), "VConvertAmp"},
                        {"WetMix", 1, 0, 1, "VConvertPercentage"},
                        {"In", 1, 0, 1, "VConvertSwitch"},
                        {"ExtSidechain", 0, 0, 1, "VConvertSwitch"},
                        {"Attack", TimePort(0.001), TimePort(0.0001), TimePort(1), "VConvertTimeLog"},
                        {"Release", TimePort(0.1), TimePort(0.001), TimePort(10), "VConvertTimeLog"},
                        {"EnvDepth", 0.5f, -1, 1, "VConvertPercentage"},
                        {"FMDepth", 0, 0, 1, "VConvertPercentage"},
                    },
                    {"In1", "In2", "SideIn1", "SideIn2"}, {"Out1", "Out2"});
    ASSERT_EQ(runner.Node().GetControlOutCount(), 1);
    EXPECT_STREQ(runner.Node().GetControlOut(0)->Name(), "EnvOut");
    auto* modes = static_cast<VConvertEnum*>(VFilterAutoS::ConvertMode::GetConvertor());
    const char* items[] = {"Low", "Band", "High", "Peak", "Notch"};
    ASSERT_EQ(modes->EnumCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(modes->ItemName(i), items[i]);
    // The comparison adds 0 or 1, so the sum counts how often this converter stands in the list: 0
    // would mean it was never registered, 2 that it was registered twice.
    int listed = 0;
    for (int i = 0; i < GetConvertorList()->GetCount(); ++i) listed += GetConvertorList()->GetAt(i) == modes;
    EXPECT_EQ(listed, 1);
}

TEST(ModulatedFilter, InOffGivesTheInputExactlyAndEnvOutStartsAtMinusFour)
{
    EffectRunner runner(kModulated);
    // Must be read before the first Process, since even a run with In off rewrites the port, to 0
    // below.
    EXPECT_EQ(EnvOut(runner), -4.0f);
    runner.Set(VFilterAutoS::kIn, 0.0f);
    const Signal l = SeededNoise(3000, 1, 0.8f), r = SeededNoise(3000, 2, 0.8f);
    const StereoSignal out = runner.Process(l, r);
    EXPECT_TRUE(BitExact(out.left, l));
    EXPECT_TRUE(BitExact(out.right, r));
    EXPECT_EQ(EnvOut(runner), 0.0f);
}

TEST(ModulatedFilter, ZeroDepthPutsTheCutoffAtTheTunedPitchForTheLowMode)
{
    // Pitch 2: 1760 Hz. Three octaves below passes at unity (the drive and
    // output gains cancel); three octaves above is well down.
    struct Case
    {
        double frequency, lowDB, highDB;
    } cases[] = {{220.0, -0.5, 0.5}, {14080.0, -200, -30}};
    for (const Case& c : cases)
    {
        EffectRunner runner(kModulated);
        runner.Set(VFilterAutoS::kEnvDepth, 0.0f);
        runner.Set(VFilterAutoS::kPitch, 2.0f);
        const Signal in = Sine(44100, c.frequency, kRate, 0.01);
        const Signal out = runner.Process(in, in).left;
        // Dividing by the input's 0.01 makes unity gain read as 0 dB; the -200 in the second case
        // leaves only its upper limit of -30 dB to matter.
        const double db = DecibelsOf(SettledSineAmplitude(out, c.frequency, kRate, 22050) / 0.01);
        EXPECT_GT(db, c.lowDB) << c.frequency;
        EXPECT_LT(db, c.highDB) << c.frequency;
        EXPECT_EQ(EnvOut(runner), 0.0f);
    }
}

TEST(ModulatedFilter, EnvelopeOffsetOnSilenceAndOnAConstantDetector)
{
    {
        // EnvDepth stays at its default 0.5, half of the ten octaves found at full depth below,
        // and 440 Hz / 32 is the 13.75 Hz.
        EffectRunner runner(kModulated);
        runner.Process(Constant(2048, 0), Constant(2048, 0));
        EXPECT_NEAR(EnvOut(runner), -5.0f, 1e-5f); // 50 %: 13.75 Hz at Pitch 0
    }
    {
        // Full depth on a constant: once the detector's DC blocker has
        // settled the envelope is gone and the offset is -10 octaves.
        EffectRunner runner(kModulated);
        runner.Set(VFilterAutoS::kEnvDepth, 1.0f);
        // The runner keeps its state between calls, so this long constant both settles the
        // detector and sets the start for the burst that follows.
        const Signal in = Constant(44100 * 6, 0.5f);
        runner.Process(in, in);
        EXPECT_NEAR(EnvOut(runner), -10.0f, 1e-3f);
        // A burst on top of it opens the filter.
        runner.Process(Sine(4410, 1000, kRate, 0.5), Sine(4410, 1000, kRate, 0.5));
        EXPECT_GT(EnvOut(runner), -8.0f);
    }
}

TEST(ModulatedFilter, ZeroWetMixGivesTheInputAfterItsRamp)
{
    EffectRunner runner(kModulated);
    runner.Set(VFilterAutoS::kWetMix, 0.0f);
    const Signal in = SeededNoise(4096, 4, 0.5f);
    const Signal out = runner.Process(in, in).right;
    // The mix starts at its default of 1 and needs one block to reach 0. This first check proves
    // that the ramp is there; the next asks for the exact input from sample 512 on.
    EXPECT_FALSE(BitExact(out.data(), in.data(), 512));
    EXPECT_TRUE(BitExact(out.data() + 512, in.data() + 512, 4096 - 512));
}

TEST(ModulatedFilter, DiodeSolveMatchesAReferenceSolvedToConvergence)
{
    // Full two-dimensional Newton in double to 1e-9, against the node's
    // three diagonal steps from the previous solution, along a rising and
    // falling source as a frame sequence gives.
    auto reference = [](double uL, double uR, double& a, double& b) {
        for (int k = 0; k < 200; ++k)
        {
            const double fa = 0.0475 * std::log((a + 5.9e-9) / 5.9e-9) + 820 * (a + b) - uL;
            const double fb = 0.0475 * std::log((b + 5.9e-9) / 5.9e-9) + 820 * (a + b) - uR;
            // The shared 820 term gives the off-diagonal derivatives; the diagonal ones are larger
            // than 820 for currents from zero up, so the determinant stays positive and the
            // division below is defined.
            const double ja = 0.0475 / (a + 5.9e-9) + 820, jb = 0.0475 / (b + 5.9e-9) + 820;
            const double det = ja * jb - 820.0 * 820.0;
            const double da = (fa * jb - 820 * fb) / det, db = (ja * fb - 820 * fa) / det;
            a = std::max(0.0, a - da), b = std::max(0.0, b - db);
            // The floor of 1e-12 keeps the limit above zero when a current is 0. A current pressed
            // against zero may keep a finite step, and then the cap of 200 rounds ends the loop.
            if (std::fabs(da) < 1e-9 * std::max(a, 1e-12) && std::fabs(db) < 1e-9 * std::max(b, 1e-12)) break;
        }
    };
    // Both solvers carry their currents from one point to the next, as SolveDiodes takes its start
    // from iL and iR and leaves the result there.
    float iL = 1e-12f, iR = 1e-12f;
    double a = 1e-6, b = 1e-6;
    int checked = 0;
    for (int i = 0; i < 400; ++i)
    {
        const double t = i / 400.0;
        const double uL = 2.0 * std::sin(M_PI * t), uR = 1.2 * std::sin(M_PI * t) + 0.05;
        VFilterAutoS::SolveDiodes(static_cast<float>(uL), static_cast<float>(uR), iL, iR);
        // The reference gets the sources rounded to float as well, so the difference measured is
        // the solver's and not that of the input.
        reference(static_cast<float>(uL), static_cast<float>(uR), a, b);
        if (a + b > 1e-4)
        {
            EXPECT_NEAR(iL + iR, a + b, 2e-3 * (a + b)) << i;
            ++checked;
        }
    }
    // Guards against a pass by skipping: points with a sum of 1e-4 or less are left out above, and
    // more than 300 of the 400 must remain.
    EXPECT_GT(checked, 300);
    // The currents still hold the last point's solution here, so this asks the solver to come down
    // to exactly 0 when neither source is positive.
    VFilterAutoS::SolveDiodes(-0.1f, 0.0f, iL, iR);
    EXPECT_EQ(iL, 0.0f);
    EXPECT_EQ(iR, 0.0f);
}

TEST(ModulatedFilter, HighestResonanceWithLoudInputStaysBoundedInEveryMode)
{
    const Signal in = Concatenate(SeededNoise(22050, 6, 4.0f), Constant(22050, 0.0f));
    for (int mode = 0; mode < 5; ++mode)
    {
        EffectRunner runner(kModulated);
        runner.Set(VFilterAutoS::kRes, 1.2f);
        runner.Set(VFilterAutoS::kMode, static_cast<float>(mode));
        runner.Set(VFilterAutoS::kDrive, AmpPort(30));
        runner.Set(VFilterAutoS::kOutDrive, AmpPort(30));
        runner.Set(VFilterAutoS::kFMDepth, 1.0f);
        const StereoSignal out = runner.Process(in, in);
        for (float v : out.left) ASSERT_TRUE(std::isfinite(v)) << mode;
        // Every tap is held to 3.33 before the output gain of 9.49.
        EXPECT_LT(Peak(out.left.data(), static_cast<int>(out.left.size())), 2 * 3.34 * 9.49 + 4) << mode;
    }
}

TEST(ModulatedFilter, SilenceAfterALoudBurstLeavesNoSubnormalOutputOrState)
{
    for (float res : {0.0f, 1.2f})
    {
        EffectRunner runner(kModulated);
        runner.Set(VFilterAutoS::kRes, res);
        EXPECT_EQ(DenormalRun(runner), 0) << res;
        // The state is checked apart from the output, since a subnormal kept in a filter or the
        // envelope need not show in the output samples.
        const VFilterAutoS::Voice& v = runner.VoiceOf<VFilterAutoS::Voice>();
        EXPECT_EQ(CountSubnormals({v.m_low[0], v.m_low[1], v.m_band[0], v.m_band[1], v.m_high[0], v.m_high[1],
                                   v.m_outDC[0], v.m_outDC[1], v.m_detDC[0], v.m_detDC[1], v.m_capacitor,
                                   v.m_envelope, v.m_current[0], v.m_current[1]}),
                  0);
    }
}
