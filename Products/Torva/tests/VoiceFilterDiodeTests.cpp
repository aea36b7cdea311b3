// The diode-feedback voice filter: the response of its four modes, the choice
// of mode, the resonance feedback, the integrator gain with its clamp at the
// sample rate, and a state that mode changes leave alone.

#include "ScopedRealtimeCheck.h"
#include "VoiceFilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VoiceFilterTest;

namespace {

constexpr double kCutoff = 1760.0;
constexpr double kProbe = 0.05;

} // namespace

// Expected points from the small-signal filter at resonance 0 (no
// feedback): the integrators are one-poles of gain -ln(1 - g); the tap lags
// the second by a sample. Within 3 %; the notch is shallow without resonance.
TEST(VoiceFilterDiode, EveryModeHasItsShape)
{
    const ShapeCase cases[] = {
        {MS20Filter::LPF, Feature::LowPassEdge, 100.0, 1295.0, 0.03, 0.0},
        {MS20Filter::BPF, Feature::Peak, 100.0, 2012.0, 0.03, 15.0},
        {MS20Filter::HPF, Feature::HighPassEdge, 12000.0, 1947.0, 0.03, 0.0},
        {MS20Filter::Notch, Feature::Notch, 100.0, 1836.0, 0.03, 4.0},
    };
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(MS20Filter::ToString(static_cast<MS20Filter::FilterMode>(c.mode)));
        Rig rig(Model::Diode);
        rig.Set(CutoffFor(kCutoff), 0.0f, static_cast<float>(c.mode) / 3.0f);
        const Sweep s = SweepResponse(rig, kProbe);
        double depth = 0.0;
        const double hz = Measure(rig, c, s, kProbe, depth);
        EXPECT_NEAR(hz, c.expected, c.expected * c.tolerance);
        EXPECT_GE(depth, c.minimumDepth);
        EXPECT_LT(s.mismatch, 0.01) << "both channels filter alike";
    }
}

TEST(VoiceFilterDiode, ParametersSetModeFeedbackAndIntegratorGain)
{
    TorvaTest::InitializeDSPLibraryOnce();
    struct Case
    {
        float cutoff, resonance, type, rate;
        int mode;
        float mix;        // o = min(sqrt(1.01 r) / 2, 1)
        double w;         // the integrator gain after one block
    };
    const double f440 = 440.0 / 44100.0;
    const Case cases[] = {
        {0.5f, 0.0f, 0.0f, 44100.0f, MS20Filter::LPF, 0.0f, 2.0 * M_PI * f440},
        {0.5f, 1.0f, 0.49f, 44100.0f, MS20Filter::BPF, 0.50249f, 2.0 * M_PI * f440},
        {0.5f, 0.25f, 0.5f, 44100.0f, MS20Filter::HPF, 0.25125f, 2.0 * M_PI * f440},
        {0.5f, 0.0f, 1.0f / 6.0f, 44100.0f, MS20Filter::BPF, 0.0f, 2.0 * M_PI * f440}, // 0.5 goes up
        {1.0f, 0.0f, 1.0f, 22050.0f, MS20Filter::Notch, 0.0f, 1.0}, // 28160 Hz is above the rate: f = 1
        {1.0f, 0.0f, 0.0f, 28160.0f, MS20Filter::LPF, 0.0f, 1.0},
    };
    for (const Case& c : cases)
    {
        MS20Filter filter;
        filter.SetSampleRate(c.rate, c.rate, 1);
        filter.Initialize(c.cutoff, c.resonance, c.type);
        float x[32] = {};
        filter.Process(x, x, 32, 1.0f / 32.0f);
        EXPECT_EQ(filter.GetMode(), c.mode) << c.type;
        EXPECT_NEAR(filter.GetFeedbackMix(), c.mix, 1e-5f) << c.resonance;
        EXPECT_NEAR(filter.GetIntegratorGain(), c.w, c.w * 2e-4) << c.cutoff;
    }
}

// Resonance 0 feeds nothing back: the low-pass is two one-poles and never
// rings; resonance 1 rings on after a kick.
TEST(VoiceFilterDiode, ResonanceFeedsTheDiodeBack)
{
    for (const float resonance : {0.0f, 1.0f})
    {
        Rig rig(Model::Diode);
        rig.Set(0.6f, resonance, 0.0f);
        const StereoSignal y = rig.Run(TorvaTest::Impulse(9600, 1.0f), TorvaTest::Impulse(9600, 1.0f));
        const double late = TorvaTest::Rms(y.left.data() + 2400, 2400);
        if (resonance == 0.0f)
            EXPECT_LT(late, 1e-6);
        else
            EXPECT_GT(late, 1e-3);
    }
}

TEST(VoiceFilterDiode, ModeChangeKeepsTheState)
{
    Rig rig(Model::Diode);
    rig.Set(0.6f, 0.7f, 0.0f);
    rig.Run(TorvaTest::SeededNoise(512, 7), TorvaTest::SeededNoise(512, 8));
    float before[5], after[5];
    rig.m_diode[0].GetSignalState(before);
    rig.m_diode[0].Initialize(0.6f, 0.7f, 1.0f);
    rig.m_diode[0].GetSignalState(after);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(rig.m_diode[0].GetMode(), MS20Filter::Notch);
}

// The one-pass pair runs each channel exactly as its own Process does, also
// when the two channels' modes differ.
TEST(VoiceFilterDiode, PairRunsEachChannelAsAlone)
{
    TorvaTest::InitializeDSPLibraryOnce();
    for (const float rightType : {0.0f, 1.0f})
    {
        MS20Filter pair[2], alone[2];
        for (MS20Filter* f : {&pair[0], &pair[1], &alone[0], &alone[1]}) f->SetSampleRate(48000.0f, 48000.0f, 1);
        Signal l = TorvaTest::SeededNoise(3200, 50, 2.0f), r = TorvaTest::SeededNoise(3200, 51, 2.0f);
        Signal l2 = l, r2 = r;
        for (int at = 0; at < 3200; at += 32)
        {
            for (MS20Filter* f : {&pair[0], &alone[0]}) f->Initialize(0.6f, 0.9f, 0.0f);
            for (MS20Filter* f : {&pair[1], &alone[1]}) f->Initialize(0.6f, 0.9f, rightType);
            {
                TorvaTest::ScopedRealtimeCheck check("pair and single Process");
                MS20Filter::ProcessPair(pair[0], pair[1], l.data() + at, r.data() + at, l.data() + at, r.data() + at, 32,
                                        1.0f / 32.0f);
                alone[0].Process(l2.data() + at, l2.data() + at, 32, 1.0f / 32.0f);
                alone[1].Process(r2.data() + at, r2.data() + at, 32, 1.0f / 32.0f);
            }
        }
        EXPECT_TRUE(TorvaTest::BitExact(l, l2));
        EXPECT_TRUE(TorvaTest::BitExact(r, r2));
    }
}
