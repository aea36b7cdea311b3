// The state-variable voice filter: the response of its ten modes, its
// parameter mapping and per-block coefficients, the clearing on a mode change,
// the independence of its two lanes and its bounded self-oscillation.

#include "ScopedRealtimeCheck.h"
#include "VoiceFilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VoiceFilterTest;
using SVF = StateVariableFilter;

namespace {

constexpr double kCutoff = 1760.0;
constexpr double kProbe = 0.05;

} // namespace

// Expected points from the small-signal form of the two cores (limiters
// taken as their slopes at 0) with the tap smoothing and the DC blocker, at
// resonance 0 and a cutoff of 1760 Hz: the band-pass and peak maxima sit at
// the cores' natural frequency, which their heavy damping lifts above the
// notch. Edges and maxima within 3 %, notches within 2 %.
TEST(VoiceFilterStateVariable, EveryModeHasItsShape)
{
    const ShapeCase cases[] = {
        {SVF::L2, Feature::LowPassEdge, 100.0, 1781.0, 0.03, 0.0},
        {SVF::L4, Feature::LowPassEdge, 100.0, 1307.0, 0.03, 0.0},
        {SVF::H2, Feature::HighPassEdge, 12000.0, 1818.0, 0.03, 0.0},
        {SVF::H4, Feature::HighPassEdge, 12000.0, 2368.0, 0.03, 0.0},
        {SVF::B2, Feature::Peak, 100.0, 1845.0, 0.03, 20.0},
        {SVF::B4, Feature::Peak, 100.0, 1850.0, 0.03, 40.0},
        {SVF::N2, Feature::Notch, 100.0, 1691.0, 0.02, 30.0},
        {SVF::N4, Feature::Notch, 100.0, 1691.0, 0.02, 30.0},
        {SVF::P2, Feature::Peak, 100.0, 2045.0, 0.03, 3.0},
        {SVF::P4, Feature::Peak, 100.0, 2100.0, 0.03, 5.5},
    };
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(SVF::ToString(static_cast<SVF::FilterMode>(c.mode)));
        Rig rig(Model::StateVariable);
        rig.Set(CutoffFor(kCutoff), 0.0f, static_cast<float>(c.mode) / 9.0f);
        const Sweep s = SweepResponse(rig, kProbe);
        double depth = 0.0;
        const double hz = Measure(rig, c, s, kProbe, depth);
        EXPECT_NEAR(hz, c.expected, c.expected * c.tolerance);
        EXPECT_GE(depth, c.minimumDepth);
        EXPECT_LT(s.mismatch, 0.01) << "both lanes filter alike";
    }
    // The slopes: two and four poles an octave and a half above the cutoff.
    Rig two(Model::StateVariable), four(Model::StateVariable);
    two.Set(CutoffFor(kCutoff), 0.0f, 0.0f);
    four.Set(CutoffFor(kCutoff), 0.0f, 1.0f / 9.0f);
    const double far = kCutoff * 8.0;
    EXPECT_LT(ProbeDb(two, far, kProbe), -30.0);
    EXPECT_LT(ProbeDb(four, far, kProbe), ProbeDb(two, far, kProbe) - 25.0);
}

TEST(VoiceFilterStateVariable, ParametersMapToFrequencyQAndMode)
{
    TorvaTest::InitializeDSPLibraryOnce();
    struct Case
    {
        float cutoff, resonance, type;
        float hz, q;
        int mode;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 6.875f, 0.101f, SVF::L2},   {0.5f, 1.0f, 0.05f, 440.0f, 1.01f, SVF::L2},
        {1.0f, 0.5f, 0.06f, 28160.0f, 0.5555f, SVF::L4}, {2.0f, 0.0f, 1.0f, 1802240.0f, 0.101f, SVF::P4},
        {-1.0f, 0.0f, 0.5f, 0.107421875f, 0.101f, SVF::B4},  {0.75f, 0.0f, 7.5f / 9.0f, 3520.0f, 0.101f, SVF::P2},
    };
    for (const Case& c : cases)
    {
        SVF svf;
        svf.SetSampleRate(44100.0f, 44100.0f, 1);
        svf.Initialize(c.cutoff, c.resonance, c.type);
        EXPECT_NEAR(svf.GetCutoffFrequency(), c.hz, c.hz * 1e-5f) << c.cutoff;
        EXPECT_NEAR(svf.GetQ(), c.q, 1e-5f) << c.resonance;
        EXPECT_EQ(svf.GetMode(), c.mode) << c.type;
    }
}

// The per-block coefficients: the frequency term stops at a quarter of the
// rate, the damping vectors follow even for an empty block, and the frequency
// coefficients reach their targets at the end of a block of step 1/n.
TEST(VoiceFilterStateVariable, CoefficientsPerBlock)
{
    TorvaTest::InitializeDSPLibraryOnce();
    struct Case
    {
        float cutoff, resonance, rate;
        double f; // the normalised frequency after the clamp
    };
    for (const Case& c : {Case{1.0f, 0.0f, 44100.0f, 0.25}, Case{1.0f, 1.0f, 44100.0f, 0.25},
                          Case{0.5f, 0.3f, 48000.0f, 440.0 / 48000.0}})
    {
        SVF svf;
        svf.SetSampleRate(c.rate, c.rate, 1);
        svf.Initialize(c.cutoff, c.resonance, 0.0f);
        const double P = std::sqrt(0.909 * c.resonance + 0.101);
        const double V = 2.0 * std::sin(M_PI * c.f);
        const double shrink = 1.0 - V * V / 8.0;
        float l[32] = {}, r[32] = {};
        {
            TorvaTest::ScopedRealtimeCheck check("StateVariableFilter::Process (empty block)");
            svf.Process(l, r, l, r, 0, 0.0f);
        }
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_NEAR(svf.GetState(SVF::kDamping1, lane), 2.0 * (1.0 - P) * shrink, 2e-3);
            EXPECT_NEAR(svf.GetState(SVF::kDamping2, lane), (1.0 + (1.0 - P) * (1.0 - P)) * shrink, 2e-3);
        }
        EXPECT_EQ(svf.GetState(SVF::kG1, 0), 0.0f) << "no samples, no ramp";
        svf.Process(l, r, l, r, 32, 1.0f / 32.0f);
        EXPECT_NEAR(svf.GetState(SVF::kG1, 1), V * (1.0 - V * 2.0 * (1.0 - P) / 8.0), 2e-3);
        EXPECT_NEAR(svf.GetState(SVF::kG2, 1), V * (1.0 - V * (1.0 + (1.0 - P) * (1.0 - P)) / 8.0), 2e-3);
    }
    SVF svf;
    svf.SetSampleRate(44100.0f, 44100.0f, 1);
    EXPECT_NEAR(svf.GetState(SVF::kDCCoefficient, 2), 1.0 - std::exp(-2.0 * M_PI * 10.0 / 44100.0), 1e-7);
}

TEST(VoiceFilterStateVariable, ModeChangeClearsTheSignalStateOnly)
{
    Rig rig(Model::StateVariable);
    rig.Set(0.6f, 0.7f, 0.0f);
    rig.Run(TorvaTest::SeededNoise(512, 3), TorvaTest::SeededNoise(512, 4));
    SVF& svf = rig.m_svf;
    ASSERT_NE(svf.GetState(SVF::kLow1, 0), 0.0f);
    const float coefficient = svf.GetState(SVF::kDCCoefficient, 0);

    svf.Initialize(0.6f, 0.7f, 0.0f); // same mode: nothing cleared
    EXPECT_NE(svf.GetState(SVF::kLow1, 0), 0.0f);
    svf.Initialize(0.6f, 0.7f, 1.0f / 9.0f);
    for (int v = SVF::kG1; v <= SVF::kDC; ++v)
        for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(svf.GetState(v, lane), 0.0f) << v;
    EXPECT_EQ(svf.GetState(SVF::kDCCoefficient, 0), coefficient);
    EXPECT_EQ(svf.GetState(SVF::kTableScale, 3), 32.0f);
    EXPECT_EQ(svf.GetState(SVF::kTapWeight, 1), 0.25f);
}

// Left and right never mix: a tone on the left leaves a silent right silent,
// for every mode.
TEST(VoiceFilterStateVariable, LanesAreIndependent)
{
    for (int mode = 0; mode < SVF::kNumberOfFilterModes; ++mode)
    {
        Rig rig(Model::StateVariable);
        rig.Set(0.6f, 0.9f, static_cast<float>(mode) / 9.0f);
        const StereoSignal y = rig.Run(TorvaTest::Sine(4800, 500.0, 48000.0, 0.5), TorvaTest::Constant(4800, 0.0f));
        EXPECT_EQ(TorvaTest::Peak(y.right.data(), 4800), 0.0) << mode;
        EXPECT_GT(TorvaTest::Rms(y.left.data(), 4800), 1e-3) << mode;
    }
}

// At full resonance the first core's damping crosses zero: a kick rings on,
// held by the soft limiter.
TEST(VoiceFilterStateVariable, SelfOscillatesBoundedAtFullResonance)
{
    for (const float resonance : {0.0f, 1.0f})
    {
        Rig rig(Model::StateVariable);
        rig.Set(0.6f, resonance, 0.0f);
        const StereoSignal y = rig.Run(TorvaTest::Impulse(48000, 1.0f), TorvaTest::Impulse(48000, 1.0f));
        const double tail = TorvaTest::Rms(y.left.data() + 43200, 4800);
        if (resonance == 0.0f)
            EXPECT_LT(tail, 1e-6);
        else
        {
            EXPECT_GT(tail, 0.1) << "still ringing a second later";
            EXPECT_LE(TorvaTest::Peak(y.left.data(), 48000), 3.31 * 2.0);
        }
    }
}
