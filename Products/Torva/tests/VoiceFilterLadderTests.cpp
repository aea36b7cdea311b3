// The ladder voice filter: the response of its four-pole and mixed modes, the
// choice of mode, the cutoff and feedback ramps, the P2 tap and the denormal
// guard it adds to its stages.

#include "ScopedRealtimeCheck.h"
#include "VoiceFilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VoiceFilterTest;
using Ladder = SH101Filter;

namespace {

constexpr double kCutoff = 1760.0;
constexpr double kProbe = 0.05;

float TypeOf(int mode) { return static_cast<float>(mode) / 21.0f; }

} // namespace

// Expected points from the small-signal ladder at resonance 0 and 1760 Hz:
// four equal stages y += G (0.74 u + 0.26 u' - y), the 10 Hz input high-pass,
// each mode's weights. Edges and maxima within 3 %, notches within 2 %.
TEST(VoiceFilterLadder, EveryModeHasItsShape)
{
    const ShapeCase cases[] = {
        {Ladder::L2, Feature::LowPassEdge, 100.0, 1148.0, 0.03, 0.0},
        {Ladder::L4, Feature::LowPassEdge, 100.0, 781.0, 0.03, 0.0},
        {Ladder::B2, Feature::Peak, 100.0, 1773.0, 0.03, 15.0},
        {Ladder::B4, Feature::Peak, 100.0, 1773.0, 0.03, 30.0},
        {Ladder::H2, Feature::HighPassEdge, 12000.0, 2675.0, 0.03, 0.0},
        {Ladder::H4, Feature::HighPassEdge, 12000.0, 3844.0, 0.03, 0.0},
        {Ladder::N2, Feature::Notch, 100.0, 1868.0, 0.02, 20.0},
        {Ladder::N4, Feature::Notch, 100.0, 1868.0, 0.02, 40.0},
        {Ladder::NP2, Feature::Notch, 100.0, 1836.0, 0.02, 9.0},
        {Ladder::N2L2, Feature::LowPassEdge, 100.0, 630.0, 0.03, 0.0},
        {Ladder::H2N2, Feature::HighPassEdge, 12000.0, 4836.0, 0.03, 0.0},
    };
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(Ladder::ToString(static_cast<Ladder::FilterMode>(c.mode)));
        Rig rig(Model::Ladder);
        rig.Set(CutoffFor(kCutoff), 0.0f, TypeOf(c.mode));
        const Sweep s = SweepResponse(rig, kProbe);
        double depth = 0.0;
        const double hz = Measure(rig, c, s, kProbe, depth);
        EXPECT_NEAR(hz, c.expected, c.expected * c.tolerance);
        EXPECT_GE(depth, c.minimumDepth);
        EXPECT_LT(s.mismatch, 0.01) << "both lanes filter alike";
    }
}

TEST(VoiceFilterLadder, TypeChoosesTheModeAndAChangeSilences)
{
    struct Case
    {
        float type;
        int mode;
    };
    for (const Case& c : {Case{0.0238f, Ladder::L2}, Case{0.0239f, Ladder::L4}, Case{7.0f / 21.0f, Ladder::NP2},
                          Case{1.0f, Ladder::N2N2BT}})
    {
        Rig rig(Model::Ladder);
        rig.Set(0.6f, 0.5f, c.type);
        rig.Run(TorvaTest::SeededNoise(256, 1), TorvaTest::SeededNoise(256, 2));
        EXPECT_EQ(rig.m_ladder.GetMode(), c.mode) << c.type;
    }

    Rig rig(Model::Ladder);
    rig.Set(0.6f, 0.5f, 0.0f);
    rig.Run(TorvaTest::SeededNoise(256, 1), TorvaTest::SeededNoise(256, 2));
    Ladder& ladder = rig.m_ladder;
    ASSERT_NE(ladder.GetFeedback(), 0.0f);
    ladder.Initialize(0.6f, 0.5f, TypeOf(Ladder::H4));
    for (int i = 0; i < 4 * Ladder::kNumberOfStateVectors; ++i) EXPECT_EQ(ladder.GetStateBlock()[i], 0.0f) << i;
    EXPECT_EQ(ladder.GetFeedback(), 0.0f);
    EXPECT_EQ(ladder.GetCutoff(), 0.0f);
    float l[32] = {}, r[32] = {};
    ladder.Process(l, r, l, r, 32, 1.0f / 32.0f);
    const float h4[5] = {1, -4, 6, -4, 1};
    for (int j = 0; j < 5; ++j) EXPECT_EQ(ladder.GetWeights()[j], h4[j]) << j;
}

// One block of step 1/n brings cutoff and feedback to their targets.
TEST(VoiceFilterLadder, CutoffAndFeedbackReachTheirTargets)
{
    TorvaTest::InitializeDSPLibraryOnce();
    struct Case
    {
        float cutoff, resonance, rate;
        int factor;
        float f, k, limit;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 44100.0f, 1, 28160.0f / 44100.0f, 4.03f * 1.01f, 1.0f},
        {0.5f, 0.0f, 48000.0f, 1, 440.0f / 48000.0f, 0.0f, 1.0f},
        {1.0f, 0.5f, 22050.0f, 1, 1.0f, 4.03f * 0.505f, 1.0f},
        {0.5f, 0.25f, 44100.0f, 2, 440.0f / 44100.0f, 4.03f * 0.2525f, 0.25f},
    };
    for (const Case& c : cases)
    {
        Ladder ladder;
        ladder.SetSampleRate(c.rate, c.rate, c.factor);
        ladder.Initialize(c.cutoff, c.resonance, 0.0f);
        float l[32] = {}, r[32] = {};
        ladder.Process(l, r, l, r, 32, 1.0f / 32.0f);
        EXPECT_NEAR(ladder.GetCutoff(), c.f, 1e-5f);
        EXPECT_NEAR(ladder.GetFeedback(), c.k, 1e-5f);
        EXPECT_EQ(ladder.GetCutoffLimit(), c.limit);
    }
}

// P2 is the input after the resonance feedback, y0 / 32.
TEST(VoiceFilterLadder, PeakTwoIsTheFedBackInput)
{
    Rig rig(Model::Ladder);
    rig.Set(0.6f, 0.8f, TypeOf(Ladder::P2));
    const StereoSignal y = rig.Run(TorvaTest::SeededNoise(1024, 5), TorvaTest::SeededNoise(1024, 6));
    EXPECT_FLOAT_EQ(y.left.back(), rig.m_ladder.GetState(0, 0) / 32.0f);
    EXPECT_FLOAT_EQ(y.right.back(), rig.m_ladder.GetState(0, 1) / 32.0f);
}

// In silence the stages take -1e-8 and +1e-8 in turn: with the stages nearly
// still (cutoff 0) each block's offset shows in every stage.
TEST(VoiceFilterLadder, SilenceAlternatesTheGuardOnTheStages)
{
    Rig rig(Model::Ladder);
    rig.Set(0.0f, 0.0f, 0.0f);
    float l[32] = {}, r[32] = {};
    for (const double expected : {-1e-8, 0.0, -1e-8, 0.0})
    {
        {
            TorvaTest::ScopedRealtimeCheck check("SH101Filter::Process (silence)");
            rig.Block(l, r, 32);
        }
        for (int stage = 1; stage <= 4; ++stage)
            for (int lane = 0; lane < 2; ++lane)
                EXPECT_NEAR(rig.m_ladder.GetState(stage, lane), expected, 1e-9) << stage;
    }
}
