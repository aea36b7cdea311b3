// The step sequencer heard through the render host: patterns built on the
// loop's instance and handed back through the host chunk, impulse layers so
// that each note is one sample, and the host's transport running from the
// first frame.
#include "Engine.h"
#include "BindingTestSupport.h"
#include "EngineState.h"
#include "Modulator.h"
#include "Preroll.h"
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

    // The state through the host chunk, for a test that posts to the audio
    // side before it renders.
    void ThroughChunk()
    {
        std::string error;
        EXPECT_TRUE(m_loop->SetState(m_loop->Host().GetChunk(false), &error)) << error;
    }
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VFoundation::VValue> values)
    {
        EXPECT_TRUE(T().GetMessagePort()->PostMessageToSynth(type, indices, values));
    }

    // The host stops and plays the same state again in blocks of `block`,
    // from the song position `start`.
    TorvaRender::RenderResult Replay(int block, int64_t length, int64_t start = 0,
                                     std::vector<MidiEvent> events = {})
    {
        m_loop->SetStopped(true);
        m_loop->SetLength(1);
        Render({}, false);
        m_loop->SetStopped(false);
        m_loop->SetBlockSize(block);
        m_loop->SetLength(length);
        m_loop->SetStart(start);
        return Render(std::move(events), false);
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

// --- swing, shift, repeats and linked pads

TEST_F(SequencerRender, SwingShiftRepeatsAndLinkedPadsMoveTheSoundOffTheGrid)
{
    // 150 BPM, sixteenths: 4800 samples a step.
    Open(At(150.0, 5 * 4800, 77));
    Pattern(0, StepPattern::Sixteenth);
    SwingTemplate swing = T().GetEngine(0)->GetSwingTemplate();
    swing.SetNumberOfSteps(2);
    swing.SetStepValue(0, 0.0);
    swing.SetStepValue(1, 0.5);
    T().GetEngine(0)->SetSwingTemplate(swing);
    T().GetEngine(0)->SetSwingTemplateDepth(1.0f);
    StepOf(0, 0).SetStepOn();
    StepOf(0, 1).SetStepOn();
    StepOf(1, 2).SetStepOn();
    StepOf(1, 2).SetGraphStatus(Step::Shift, 0.75f);
    StepOf(2, 4).SetStepOn();
    StepOf(2, 4).SetGraphStatus(Step::Repeats, 0.5f);
    T().GetPadPtr(0, 2)->SetLink(5, true);
    for (int pad : {0, 1, 2, 5}) ImpulsePad(0, pad, pad == 5 ? 4 : pad + 1);
    const TorvaRender::RenderResult r = Render();
    EXPECT_EQ(OnsetSamples(Onsets(r, Channel(1))), (std::vector<int64_t>{0, 4800 + 2400}))
        << "an odd step swings half a step late";
    EXPECT_EQ(OnsetSamples(Onsets(r, Channel(2))), (std::vector<int64_t>{2 * 4800 + 2400}))
        << "a Shift of 0.75 sits half a step late";
    const std::vector<int64_t> repeats = {4 * 4800, 4 * 4800 + 1200, 4 * 4800 + 2400, 4 * 4800 + 3600};
    EXPECT_EQ(OnsetSamples(Onsets(r, Channel(3))), repeats) << "four equally spaced repeats";
    EXPECT_EQ(OnsetSamples(Onsets(r, Channel(4))), repeats) << "the linked pad plays the same notes";
}

// --- ties

TEST_F(SequencerRender, TiesHoldOnALoopingOrGatedPadForTheChainAndPlayOnAOneShotPad)
{
    // 300 BPM, sixteenths: 2400 samples a step. Step 0 then two tied steps,
    // the last of Duration 0.5: the chain lasts 2.5 steps.
    constexpr int kStep = 2400;
    Open(At(300.0, 5 * kStep, 64));
    Pattern(0, StepPattern::Sixteenth);
    const VFoundation::VObjectRef<AudioFile> held = Wav(48000, 0.5f);
    struct Case
    {
        const char* what;
        int pad;
        int heldMode; // the second layer's playback mode; -1 none
        std::vector<int64_t> onsets;
    };
    const Case cases[] = {
        {"one-shot pad", 0, -1, {0, kStep, 2 * kStep}},
        {"looping pad", 1, Layer::Looping, {0}},
        {"gated pad", 2, Layer::Gated, {0}},
    };
    for (const Case& c : cases)
    {
        StepOf(c.pad, 0).SetStepOn();
        StepOf(c.pad, 0).SetGraphStatus(Step::Duration, 0.25f);
        for (int i : {1, 2})
        {
            StepOf(c.pad, i).SetStepOn();
            StepOf(c.pad, i).SetTied();
        }
        StepOf(c.pad, 2).SetGraphStatus(Step::Duration, 0.5f);
        ImpulsePad(0, c.pad, 2 * c.pad + 1);
        if (c.heldMode >= 0) AddLayer(0, c.pad, 1, held, Sub(2 * c.pad + 2)).SetLayerPlaybackMode(c.heldMode);
    }
    const TorvaRender::RenderResult r = Render();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OnsetSamples(Onsets(r, Channel(2 * c.pad + 1))), c.onsets);
        if (c.heldMode < 0) continue;
        const int64_t end = TorvaTest::LastSounding(r, Channel(2 * c.pad + 2));
        EXPECT_GE(end, 5 * kStep / 2 - 1) << "the first note lasts the chain and the last Duration";
        EXPECT_LT(end, 5 * kStep / 2 + 64) << "then it is released";
    }
}

// --- track lengths

TEST_F(SequencerRender, AShortTrackLoopsOnItsOwnCountedFromThePatternsOrigin)
{
    // 300 BPM, sixteenths: 2400 samples a step. A 12-step track in a
    // 16-step pattern; each track step sounds at a level of its own.
    constexpr int kStep = 2400;
    Open(At(300.0, 32 * kStep, 512));
    Pattern(0, StepPattern::Sixteenth);
    AllOn(0);
    TrackOf(0).SetTrackLength(12);
    for (int k = 0; k < 12; ++k) StepOf(0, k).SetGraphStatus(Step::Volume, 0.3f + 0.05f * static_cast<float>(k));
    ImpulsePad(0, 0, 1);
    auto trackSteps = [](const std::vector<Onset>& onsets, const std::vector<Onset>& reference) {
        std::vector<int> steps;
        for (const Onset& o : onsets)
        {
            int nearest = 0;
            for (int k = 1; k < 12; ++k)
                if (std::fabs(reference[k].level - o.level) < std::fabs(reference[nearest].level - o.level))
                    nearest = k;
            steps.push_back(nearest);
        }
        return steps;
    };
    // From the song's start the first 12 steps are track steps 0 to 11.
    const std::vector<Onset> fromStart = Onsets(Render(), Channel(1));
    ASSERT_EQ(fromStart.size(), 32u);
    for (int k = 1; k < 12; ++k) ASSERT_GT(fromStart[k].level, fromStart[k - 1].level);
    EXPECT_EQ(trackSteps(fromStart, fromStart),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, //
                                4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7}));
    // Started at the second cycle: 0 to 11, then step 28 from the origin.
    const std::vector<Onset> fromSecond = Onsets(Replay(512, 16 * kStep, 16 * kStep), Channel(1));
    EXPECT_EQ(trackSteps(fromSecond, fromStart),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 4, 5, 6, 7}));
}

// --- mute, solo and the notices

TEST_F(SequencerRender, MuteAndSoloSilenceTracksWhileTheirNotesStillRestartTheSlots)
{
    constexpr int kStep = 2400; // 300 BPM, sixteenths
    Open(At(300.0, 8 * kStep, 256));
    Pattern(0, StepPattern::Sixteenth, 8);
    for (int pad = 0; pad < 3; ++pad)
    {
        AllOn(pad);
        ImpulsePad(0, pad, pad + 1);
    }
    VFoundation::VObjectRef<Modulator> slot = Modulator::AllocateModulator(Modulator::kADEnvelope);
    slot->SetSampleRate(TorvaTest::kRenderRate, TorvaTest::kRenderRate, 1);
    slot->SetTriggerPad(0, 0, true);
    T().SetModulator(2, slot);
    TrackOf(0).SetMuteStatus(true);
    TorvaTest::NoticeCounter triggered(MessageType::e_updateModulationSourceTriggered);
    Listen(triggered);
    TorvaRender::RenderResult r = Render();
    StopListening(triggered);
    EXPECT_TRUE(Onsets(r, Channel(1)).empty()) << "the muted track";
    EXPECT_EQ(Onsets(r, Channel(2)).size(), 8u);
    EXPECT_EQ(Onsets(r, Channel(3)).size(), 8u);
    EXPECT_EQ(triggered.count.load(), 8) << "each of the muted track's notes restarts the slot";

    TrackOf(0).SetMuteStatus(false);
    TrackOf(1).SetSoloStatus(true);
    r = Replay(256, 8 * kStep);
    EXPECT_TRUE(Onsets(r, Channel(1)).empty());
    EXPECT_EQ(Onsets(r, Channel(2)).size(), 8u) << "the soloed track";
    EXPECT_TRUE(Onsets(r, Channel(3)).empty());
}

TEST_F(SequencerRender, OnlyTheCurrentEnginePostsThePatternCycledNotice)
{
    constexpr int kStep = 2400; // 300 BPM, sixteenths
    Open(At(300.0, 16 * 2 * kStep + kStep, 256));
    for (int e : {0, 1})
    {
        Pattern(e, StepPattern::Sixteenth);
        AllOn(0, e);
        ImpulsePad(e, 0, e + 1);
    }
    TorvaTest::NoticeCounter cycled(MessageType::e_updatePatternCycled);
    Listen(cycled);
    const TorvaRender::RenderResult r = Render();
    StopListening(cycled);
    EXPECT_EQ(Onsets(r, Channel(2)).size(), 33u) << "engine 1 plays its cycles too";
    EXPECT_EQ(cycled.count.load(), 2) << "two wraps of engine 0";
}

// --- the audio thread

TEST_F(SequencerRender, EightEnginesOf64TracksPlayWithoutAllocatingOrLocking)
{
    Open(At(300.0, 4096, 256));
    for (int e = 0; e < 8; ++e)
    {
        Pattern(e, StepPattern::SixtyFourthTriplet, 64);
        for (int pad = 0; pad < 64; ++pad)
        {
            AllOn(pad, e);
            ImpulsePad(e, pad, 1 + (e * 64 + pad) % 31);
        }
    }
    Render(); // the first render fills every pool once
    TorvaTest::RealtimeGuard guard("eight engines of 64 tracks");
    m_loop->SetBlockGuard(&guard);
    const TorvaRender::RenderResult r = Replay(256, 4096);
    m_loop->SetBlockGuard(nullptr);
    EXPECT_EQ(guard.blocks, 16 + 1);
    EXPECT_FALSE(Onsets(r, Channel(1)).empty());
}

// --- sync modes and phase

TEST_F(SequencerRender, TriggerAndShotRestartSyncAndGateKeepTheSongPositionAndAPhaseNamesTheStep)
{
    constexpr int kStep = 2400; // 300 BPM, sixteenths
    Open(At(300.0, 16 * kStep, 240));
    const StepPattern::SyncMode modes[] = {StepPattern::Sync, StepPattern::Trigger, StepPattern::Gate,
                                           StepPattern::Shot, StepPattern::Sync};
    for (int e = 0; e < 5; ++e)
    {
        Pattern(e, StepPattern::Sixteenth).SetSyncMode(modes[e]);
        AllOn(0, e);
        // Each step sounds at a level of its own.
        for (int k = 0; k < 16; ++k) StepOf(0, k, e).SetGraphStatus(Step::Volume, 0.2f + 0.05f * static_cast<float>(k));
        ImpulsePad(e, 0, e + 1);
    }
    // From the song's start engine 0 plays every step in order: the levels.
    const std::vector<Onset> reference = Onsets(Render(), Channel(1));
    ASSERT_EQ(reference.size(), 16u);
    auto heard = [&](const TorvaRender::RenderResult& r, int e) {
        std::vector<std::pair<int64_t, int>> steps;
        for (const Onset& o : Onsets(r, Channel(e + 1)))
        {
            int nearest = 0;
            for (int k = 1; k < 16; ++k)
                if (std::fabs(reference[k].level - o.level) < std::fabs(reference[nearest].level - o.level))
                    nearest = k;
            steps.emplace_back(o.sample, nearest);
        }
        return steps;
    };
    // Engine 4 is started at one quarter note into its pattern.
    Post(MessageType::e_startPattern, {4, -1, -1, 0, -1, -1}, {false, 1.0});
    // Played from song step 5.5; the pattern notes of engines 2 and 3 come at
    // song step 9.5.
    const std::vector<MidiEvent> triggers = {{4 * kStep, 0x92, 12, 100}, {4 * kStep, 0x93, 12, 100}};
    const TorvaRender::RenderResult r = Replay(240, 6 * kStep, 11 * kStep / 2, triggers);
    using Heard = std::vector<std::pair<int64_t, int>>;
    EXPECT_EQ(heard(r, 0), (Heard{{1200, 6}, {3600, 7}, {6000, 8}, {8400, 9}, {10800, 10}, {13200, 11}}))
        << "Sync plays where the song puts it";
    EXPECT_EQ(heard(r, 1), (Heard{{0, 0}, {2400, 1}, {4800, 2}, {7200, 3}, {9600, 4}, {12000, 5}}))
        << "Trigger restarts at step 0";
    EXPECT_EQ(heard(r, 2), (Heard{{10800, 10}, {13200, 11}})) << "Gate starts locked to the song";
    EXPECT_EQ(heard(r, 3), (Heard{{9600, 0}, {12000, 1}})) << "Shot starts at step 0";
    EXPECT_EQ(heard(r, 4), (Heard{{0, 4}, {2400, 5}, {4800, 6}, {7200, 7}, {9600, 8}, {12000, 9}}))
        << "the phase names the step";
}

// --- jumps, pre-roll and suppression

TEST_F(SequencerRender, AJumpBackPlaysNothingInBetweenAndPreRollPlaysNothing)
{
    constexpr int kStep = 2400; // 300 BPM, sixteenths
    Open(At(300.0, 4 * kStep, 128));
    Pattern(0, StepPattern::Sixteenth);
    AllOn(0);
    ImpulsePad(0, 0, 1);
    EXPECT_EQ(Onsets(Render(), Channel(1)).size(), 4u);
    // The host relocates to step 1.1 while it plays: step 2 is the next.
    m_loop->SetStart(kStep * 11 / 10);
    m_loop->SetLength(2 * kStep);
    EXPECT_EQ(OnsetSamples(Onsets(Render({}, false), Channel(1))), (std::vector<int64_t>{2160, 2160 + kStep}));

    // The instrument's own transport with a count-in of one bar: four
    // quarter notes of 9600 samples, then step 0.
    m_loop->SetStopped(true);
    m_loop->SetStart(0);
    m_loop->SetLength(1);
    Render({}, false);
    // The count-in runs when recording.
    Post(MessageType::e_setPrerollMode, {}, {static_cast<int>(Defines::Preroll1Bar)});
    Post(MessageType::e_toggleRecord, {}, {true});
    Post(MessageType::e_setPlaybackState, {}, {true});
    m_loop->SetLength(4 * 9600 + 2 * kStep);
    EXPECT_EQ(OnsetSamples(Onsets(Render({}, false), Channel(1))), (std::vector<int64_t>{4 * 9600, 4 * 9600 + kStep}))
        << "nothing during the count-in";
}

TEST_F(SequencerRender, ALiveNoteOnASilentPadSuppressesItsNextStepsForTwoSixteenths)
{
    // A pad without layers sends its notes to MIDI out; a live note recorded
    // while the pattern plays holds the pad's steps off until the counter of
    // two sixteenths has run down.
    constexpr int kStep = 2400; // 300 BPM, sixteenths
    Open(At(300.0, 8 * kStep, 240));
    Pattern(0, StepPattern::Sixteenth, 8);
    AllOn(0);
    const int64_t live = 2 * kStep + kStep * 6 / 10; // at step 2.6: its 16th is already the third
    const TorvaRender::RenderResult r = Render({TorvaTest::Note(live, 0, 90), {live + 100, 0x80, 36, 0}});
    std::vector<int64_t> notes;
    for (const MidiEvent& e : r.midiOut)
        if (e.status == 0x90 && e.data1 == 36 && e.data2 > 0) notes.push_back(e.sample);
    EXPECT_EQ(notes, (std::vector<int64_t>{0, kStep, 2 * kStep, live, 5 * kStep, 6 * kStep, 7 * kStep}))
        << "steps 3 and 4 are suppressed";
}

// --- note erase and controller recording

TEST_F(SequencerRender, AHeldNoteInEraseModeTurnsOffTheStepsItPasses)
{
    constexpr int kStep = 2400; // 300 BPM, sixteenths
    Open(At(300.0, 16 * kStep, 240));
    Pattern(0, StepPattern::Sixteenth, 8);
    for (int k : {0, 2, 4, 6}) StepOf(0, k).SetStepOn();
    T().GetEngineState(0)->SetNoteEraseEnabled(true);
    ImpulsePad(0, 0, 1);
    // Held from step 2.5 to step 4.4: the steps around it, 2 to 5, are erased;
    // step 6, more than a step and a half ahead, is not.
    const int64_t press = 5 * kStep / 2;
    const TorvaRender::RenderResult r = Render({TorvaTest::Note(press, 0), {44 * kStep / 10, 0x80, 36, 0}});
    EXPECT_EQ(OnsetSamples(Onsets(r, Channel(1))),
              (std::vector<int64_t>{0, 2 * kStep, press, 6 * kStep, 8 * kStep, 14 * kStep}))
        << "step 4, erased before it came, never sounds; the second cycle plays steps 0 and 6";
    for (int k = 0; k < 8; ++k) EXPECT_EQ(StepOf(0, k).IsStepOn(), k == 0 || k == 6) << "step " << k;
}

TEST_F(SequencerRender, AControllerRecordedDuringPlaybackIsWrittenIntoThePlayedStep)
{
    constexpr int kStep = 2400; // 300 BPM, sixteenths
    Open(At(300.0, 16 * kStep, 240));
    Pattern(0, StepPattern::Sixteenth, 8);
    AllOn(0);
    ImpulsePad(0, 0, 1);
    ThroughChunk();
    // Controller 20 moves pad 0's Volume graph, unsmoothed.
    VFoundation::VObjectRef<Binding> binding = TorvaTest::MakeBinding(
        "Engine | Pattern | Track", "Volume", MessageType::e_setInstoMIDIGraphValue, {0, 0, -1, 0, 0});
    binding->GetMessagePrototype()->SetMessageValue(1, VFoundation::VValue(static_cast<int>(Step::Volume)));
    binding->SetNeedsIterp(false);
    T().GetBindingMap()->AddMIDICCBinding(0, 20, binding);
    Post(MessageType::e_toggleRecord, {}, {true});
    // At step 2.75 the played step is step 3.
    const TorvaRender::RenderResult r = Render({{3 * kStep - 600, 0xB0, 20, 100}}, false);
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(StepOf(0, k).GetGraphStatus(Step::Volume), k == 3 ? 100.0f / 127.0f : 1.0f) << "step " << k;
    const std::vector<Onset> onsets = Onsets(r, Channel(1));
    ASSERT_EQ(onsets.size(), 16u);
    EXPECT_LT(onsets[8 + 3].level, onsets[8 + 2].level) << "the second cycle plays the recorded velocity";
    EXPECT_EQ(onsets[8 + 4].level, onsets[8 + 2].level);
}

// The modulation editor's source buttons flash on this notice: it names the
// slot's own source column, slot + 5, and only slots triggered by the pad.
TEST_F(SequencerRender, ASequencedStepOnATriggeredPadPostsTheTriggeredNoticeWithTheSlotsSource)
{
    constexpr int kStep = 2400; // 300 BPM, sixteenths
    Open(At(300.0, 4 * kStep, 256));
    Pattern(0, StepPattern::Sixteenth, 4);
    AllOn(1);
    ImpulsePad(0, 1, 1);
    for (int slot : {4, 9})
    {
        VFoundation::VObjectRef<Modulator> modulator = Modulator::AllocateModulator(Modulator::kLFO);
        modulator->SetSampleRate(TorvaTest::kRenderRate, TorvaTest::kRenderRate, 1);
        modulator->SetTriggerPad(0, slot == 4 ? 1 : 2, true);
        T().SetModulator(slot, modulator);
    }
    struct Sources : TorvaTest::NoticeCounter
    {
        using NoticeCounter::NoticeCounter;
        void HandleMessage(VMessaging::Message* message) override
        {
            NoticeCounter::HandleMessage(message);
            if (message && message->GetMessageType() == MessageType::e_updateModulationSourceTriggered)
                last.store(message->GetMessageValue(0).ValueAsInt());
        }
        std::atomic<int> last{-1};
    } triggered(MessageType::e_updateModulationSourceTriggered);
    Listen(triggered);
    Render();
    StopListening(triggered);
    EXPECT_EQ(triggered.count.load(), 4) << "one per step of the triggered pad, none for slot 10's pad";
    EXPECT_EQ(triggered.last.load(), 4 + Defines::Slot1);
}

} // namespace
