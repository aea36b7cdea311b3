// The step sequencer heard through the render host: patterns built on the
// loop's instance and handed back through the host chunk, impulse layers so
// that each note is one sample, and the host's transport running from the
// first frame.
#include "Engine.h"
#include "EngineState.h"
#include "RenderTestSupport.h"
#include "Step.h"
#include "StepPattern.h"
#include "SwingTemplate.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using TorvaRender::MidiEvent;
using TorvaTest::Onset;
using TorvaTest::Onsets;
using TorvaTest::OnsetSamples;
using TorvaTest::Sub;

class SequencerRender : public TorvaTest::RenderTest
{
protected:
    // A new instance: files of the last one are not this one's.
    void Open(const TorvaRender::RenderSettings& settings)
    {
        m_impulse.reset();
        RenderTest::Open(settings);
    }
    TorvaRender::RenderSettings At(double bpm, int64_t length, int block = 256, int rate = TorvaTest::kRenderRate)
    {
        TorvaRender::RenderSettings settings = Settings(length, block);
        settings.tempo = bpm;
        settings.sampleRate = rate;
        return settings;
    }

    // Engine e's pattern 0 with n steps on every track.
    StepPattern& Pattern(int e, StepPattern::Resolution resolution, int n = 16)
    {
        StepPattern& pattern = *T().GetPatternPtr(e, 0);
        pattern.AllocateAllTracks(static_cast<unsigned>(n));
        pattern.AllocateSteps(static_cast<unsigned>(n));
        pattern.SetResolution(resolution);
        pattern.SetNumberOfSteps(n, true);
        return pattern;
    }
    Track& TrackOf(int pad, int e = 0) { return *T().GetTrackPtr(e, 0, pad); }
    Step& StepOf(int pad, int step, int e = 0) { return *TrackOf(pad, e).GetStep(step); }
    void AllOn(int pad, int e = 0)
    {
        Track& track = TrackOf(pad, e);
        for (unsigned i = 0; i < track.GetNumberOfSteps(); ++i) track.GetStep(static_cast<int>(i))->SetStepOn();
    }
    // An impulse layer on the pad, heard alone on sub output `sub`.
    Layer& ImpulsePad(int e, int pad, int sub)
    {
        if (!m_impulse) m_impulse = Impulse();
        return AddLayer(e, pad, 0, m_impulse, Sub(sub));
    }
    static int Channel(int sub) { return 2 * sub; }

    // The host stops, rewinds and plays the same state again in blocks of
    // `block`.
    TorvaRender::RenderResult Replay(int block, int64_t length)
    {
        m_loop->SetStopped(true);
        m_loop->SetLength(1);
        Render({}, false);
        m_loop->SetStopped(false);
        m_loop->SetBlockSize(block);
        m_loop->SetLength(length);
        return Render({}, false);
    }

    void TearDown() override
    {
        m_impulse.reset();
        RenderTest::TearDown();
    }

    VFoundation::VObjectRef<AudioFile> m_impulse;
};

// Steps per sixteenth note: a triplet fits three steps where two would go.
double StepsPerSixteenth(StepPattern::Resolution resolution)
{
    const double straight[] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0, 2.0, 4.0};
    const auto r = static_cast<int>(resolution);
    return straight[r / 2] * (r % 2 ? 1.5 : 1.0);
}

// The samples per step of a resolution at a tempo, multiplier and rate.
double SamplesPerStep(StepPattern::Resolution resolution, double bpm, double multiplier, int rate)
{
    return rate * 15.0 / (bpm * multiplier) / StepsPerSixteenth(resolution);
}

// --- onsets

TEST_F(SequencerRender, EveryStepSoundsOnItsOwnSampleAtEveryResolutionTempoAndBlockSize)
{
    struct Engine
    {
        StepPattern::Resolution resolution;
        unsigned numerator, denominator;
    };
    struct Group
    {
        const char* what;
        double bpm;
        int rate;
        std::vector<Engine> engines; // one engine each, at most 8
    };
    using R = StepPattern::Resolution;
    const Group groups[] = {
        {"40 BPM", 40.0, 48000,
         {{R::Sixteenth, 16, 1}, {R::Eighth, 16, 1}, {R::FourthTriplet, 16, 1}, {R::SixteenthTriplet, 4, 1},
          {R::ThirtyTwoth, 3, 1}, {R::ThirtyTwothTriplet, 7, 3}, {R::SixtyFourth, 5, 4}, {R::SixtyFourthTriplet, 1, 1}}},
        {"97 BPM at 44.1 kHz", 97.0, 44100,
         {{R::Two, 16, 1}, {R::TwoTriplet, 16, 1}, {R::Fourth, 16, 1}, {R::EighthTriplet, 4, 1},
          {R::Sixteenth, 11, 3}, {R::ThirtyTwoth, 3, 2}}},
        {"173 BPM", 173.0, 48000,
         {{R::Fourth, 16, 3}, {R::EighthTriplet, 2, 1}, {R::SixteenthTriplet, 3, 2}, {R::SixtyFourth, 2, 3}}},
        {"300 BPM", 300.0, 48000,
         {{R::One, 16, 1}, {R::OneTriplet, 16, 1}, {R::Eighth, 3, 2}, {R::Sixteenth, 2, 3},
          {R::SixtyFourthTriplet, 16, 1}}},
        // 8 samples a step: a sub-block spans four steps.
        {"8 samples a step", 300.0, 15360, {{R::SixtyFourthTriplet, 16, 1}, {R::ThirtyTwoth, 16, 1}}},
    };
    constexpr int64_t kLength = 12000;
    const int blocks[] = {4096, 1, 7, 32, 33, 100, 511};
    for (const Group& g : groups)
    {
        SCOPED_TRACE(g.what);
        Open(At(g.bpm, kLength, 4096, g.rate));
        for (size_t e = 0; e < g.engines.size(); ++e)
        {
            const int engine = static_cast<int>(e);
            Pattern(engine, g.engines[e].resolution);
            AllOn(0, engine);
            T().GetEngine(engine)->SetTempoNumerator(g.engines[e].numerator);
            T().GetEngine(engine)->SetTempoDenominator(g.engines[e].denominator);
            ImpulsePad(engine, 0, engine + 1);
        }
        std::vector<std::vector<Onset>> heard(g.engines.size());
        for (int block : blocks)
        {
            SCOPED_TRACE("blocks of " + std::to_string(block));
            const TorvaRender::RenderResult r = block == 4096 ? Render() : Replay(block, kLength);
            for (size_t e = 0; e < g.engines.size(); ++e)
            {
                const Engine& c = g.engines[e];
                SCOPED_TRACE("engine " + std::to_string(e));
                const double sps = SamplesPerStep(c.resolution, g.bpm,
                                                  static_cast<double>(c.numerator) / c.denominator, g.rate);
                const std::vector<Onset> onsets = Onsets(r, Channel(static_cast<int>(e) + 1));
                const auto expected = static_cast<size_t>(std::ceil(static_cast<double>(kLength) / sps));
                ASSERT_GE(expected, 3u) << "the case needs a few steps";
                ASSERT_EQ(onsets.size(), expected) << sps << " samples a step";
                for (size_t k = 0; k < expected; ++k)
                    EXPECT_EQ(onsets[k].sample, std::llround(static_cast<double>(k) * sps)) << "step " << k;
                if (heard[e].empty())
                    heard[e] = onsets;
                else
                    EXPECT_EQ(OnsetSamples(onsets), OnsetSamples(heard[e])) << "the block size changes nothing";
            }
        }
    }
}

// --- probability and velocity

TEST_F(SequencerRender, SeededRendersRepeatAndProbabilityZeroPlaysAboutOnceInAHundred)
{
    // 25 samples a step: 4000 passes of pad 0's step in 100000 samples.
    constexpr int64_t kLength = 100000;
    auto render = [this](uint32_t seed) {
        TorvaRender::RenderSettings settings = At(300.0, kLength, 4096);
        settings.seed = seed;
        Open(settings);
        Pattern(0, StepPattern::SixtyFourthTriplet, 1);
        T().GetEngine(0)->SetTempoNumerator(16);
        StepOf(0, 0).SetStepOn();
        StepOf(0, 0).SetGraphStatus(Step::Probability, 0.0f);
        ImpulsePad(0, 0, 1);
        // Pad 1 always plays, its velocity drawn downwards by the track.
        StepOf(1, 0).SetStepOn();
        TrackOf(1).SetRandomisationAmount(0.3f, Step::Volume);
        ImpulsePad(0, 1, 2);
        const TorvaRender::RenderResult r = Render();
        return std::make_pair(Onsets(r, Channel(1)), Onsets(r, Channel(2)));
    };
    const auto first = render(7);
    const auto second = render(7);
    const auto other = render(8);
    const size_t hits = first.first.size();
    EXPECT_GT(hits, 20u);
    EXPECT_LT(hits, 70u) << "about 1 % of 4000";
    ASSERT_EQ(first.second.size(), 4000u) << "probability 1 always plays";
    EXPECT_EQ(OnsetSamples(first.first), OnsetSamples(second.first)) << "the same seed, the same hits";
    std::vector<float> levels, again, otherLevels;
    for (const Onset& o : first.second) levels.push_back(o.level);
    for (const Onset& o : second.second) again.push_back(o.level);
    for (const Onset& o : other.second) otherLevels.push_back(o.level);
    EXPECT_EQ(levels, again) << "the same seed, the same velocities";
    EXPECT_NE(levels, otherLevels) << "another seed, other velocities";
    EXPECT_NE(OnsetSamples(first.first), OnsetSamples(other.first)) << "another seed, other hits";
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_LT(*low * 1.5f, *high) << "the track's randomisation moves the velocity";
}

} // namespace
