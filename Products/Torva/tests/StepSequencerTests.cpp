// The step sequencer driven sub-block by sub-block as the audio block calls
// it, watched at the voice manager's door: every note it starts, with its
// sample offset, and the notices and state it leaves.
#include "Convertor.h"
#include "Engine.h"
#include "EngineState.h"
#include "MessageType.h"
#include "Modulator.h"
#include "Pad.h"
#include "PadState.h"
#include "SerializationNode.h"
#include "ScopedRealtimeCheck.h"
#include "Step.h"
#include "StepPattern.h"
#include "StepSequencer.h"
#include "SwingTemplate.h"
#include "TimeInfo.h"
#include "TorvaAudioBlockFixture.h"
#include "Track.h"
#include "VRandom.h"
#include "VoiceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace TorvaTest {
namespace {

struct Onset
{
    double sample;  // from the start of the run
    unsigned pad;
    unsigned engine;
    int step;
    unsigned velocity;
    double duration;
};

class StepSequencerTest : public BlockTest
{
protected:
    void SetUp() override
    {
        VFoundation::VSeedSource::FixBaseSeed(42);
        BlockTest::SetUp();
        m_sequencer = std::make_unique<StepSequencer>(m_torva);
        m_time = const_cast<TimeInfo*>(m_torva->GetTimeInfo());
        for (int e = 0; e < 8; ++e) State(e).SetPatternPower(false);
        SetUpEngine(0, StepPattern::Sixteenth, 16);
        Tempo(120.0, 48000.0f);
    }
    void TearDown() override
    {
        m_sequencer.reset();
        BlockTest::TearDown();
        VFoundation::VSeedSource::UseClock();
    }

    // Engine e plays pattern 0 of n steps from the song's start, no swing.
    StepPattern& SetUpEngine(int e, StepPattern::Resolution resolution, int n)
    {
        EngineState& state = State(e);
        state.SetCurrentPattern(0);
        state.SetPatternPower(true);
        state.SetGateEnabled(true);
        state.SetLastPlayPosition(-1.0);
        state.SetProcessOffset(0.0);
        m_torva->GetEngine(e)->SetSwingTemplateDepth(0.0f);
        return SetUpPattern(e, 0, resolution, n);
    }
    // Pattern p of engine e: n steps on every track, synced to the song.
    StepPattern& SetUpPattern(int e, int p, StepPattern::Resolution resolution, int n)
    {
        StepPattern& pattern = *m_torva->GetPatternPtr(e, p);
        pattern.AllocateAllTracks(static_cast<unsigned>(n));
        pattern.AllocateSteps(static_cast<unsigned>(n));
        pattern.SetResolution(resolution);
        pattern.SetNumberOfSteps(n, true);
        pattern.SetSyncMode(StepPattern::Sync);
        return pattern;
    }
    Track& TrackOf(int pad, int e = 0) { return *m_torva->GetTrackPtr(e, 0, pad); }
    Step& StepOf(int pad, int step, int e = 0) { return *TrackOf(pad, e).GetStep(step); }
    void AllOn(int pad, int e = 0)
    {
        Track& track = TrackOf(pad, e);
        for (unsigned i = 0; i < track.GetNumberOfSteps(); ++i) track.GetStep(static_cast<int>(i))->SetStepOn();
    }
    void Tempo(double bpm, float rate)
    {
        m_time->SetTempo(bpm);
        m_time->SetSampleRate(rate);
        m_time->SetPlaying(true);
    }
    double SamplesPerQuarter() const
    {
        return static_cast<double>(m_time->GetSampleRate()) * 60.0 / m_time->GetTempo();
    }

    // Host blocks of `block` samples cut into sub-blocks of at most 32, as
    // the audio block does; returns the notes started, placed on the run's
    // timeline. `from` is the song position of the first sample.
    std::vector<Onset> Run(long samples, long block, double from = 0.0)
    {
        std::vector<Onset> onsets;
        VoiceProbe& voices = m_probe;
        for (long host = 0; host < samples; host += block)
        {
            const long frames = std::min(block, samples - host);
            for (long start = 0; start < frames; start += 32)
            {
                const long length = std::min(32L, frames - start);
                m_time->SetSubBlockPosition(from + static_cast<double>(host + start) / SamplesPerQuarter());
                voices.ClearNoteStarts();
                m_sequencer->Process(static_cast<double>(start), static_cast<double>(length), static_cast<int>(start),
                                     static_cast<int>(start + length));
                for (int i = 0; i < voices.GetNumberOfNoteStarts(); ++i)
                {
                    const VoiceProbe::NoteStart& n = voices.GetNoteStart(i);
                    onsets.push_back({static_cast<double>(host + start) + n.start, n.pad, n.engine, n.step,
                                      n.velocity, n.duration});
                }
            }
        }
        return onsets;
    }

    std::unique_ptr<StepSequencer> m_sequencer;
    TimeInfo* m_time = nullptr;
};

// --- onsets

TEST_F(StepSequencerTest, EveryStepStartsOnTheSampleItsPositionGivesWhateverTheBlockSize)
{
    struct Case
    {
        const char* what;
        StepPattern::Resolution resolution;
        double stepsPerSixteenth;
        unsigned numerator, denominator;
        double bpm;
        float rate;
    };
    const Case cases[] = {
        {"sixteenths at 120", StepPattern::Sixteenth, 1.0, 1, 1, 120.0, 48000.0f},
        {"sixteenth triplets at 97", StepPattern::SixteenthTriplet, 1.5, 1, 1, 97.0, 44100.0f},
        {"quarter-note triplets at 40", StepPattern::FourthTriplet, 0.375, 1, 1, 40.0, 44100.0f},
        {"whole notes at 300", StepPattern::One, 0.0625, 1, 1, 300.0, 8000.0f},
        {"32nds, multiplier 3/2, 133", StepPattern::ThirtyTwoth, 2.0, 3, 2, 133.0, 44100.0f},
        {"64th triplets, multiplier 4, 300", StepPattern::SixtyFourthTriplet, 6.0, 4, 1, 300.0, 96000.0f},
        {"eighths, multiplier 2/3, 71", StepPattern::Eighth, 0.5, 2, 3, 71.0, 44100.0f},
        {"eight samples a step", StepPattern::SixtyFourthTriplet, 6.0, 1, 1, 300.0, 960.0f},
    };
    const long blocks[] = {1, 7, 32, 33, 100, 511, 4096};
    for (const Case& c : cases)
    {
        StepPattern& pattern = SetUpEngine(0, c.resolution, 16);
        Engine& engine = *m_torva->GetEngine(0);
        engine.SetTempoNumerator(c.numerator);
        engine.SetTempoDenominator(c.denominator);
        AllOn(0);
        Tempo(c.bpm, c.rate);
        const double sps = c.rate * 15.0 / (c.bpm * c.numerator / c.denominator) / c.stepsPerSixteenth;
        ASSERT_DOUBLE_EQ(pattern.GetPatternResolutionFloatingPoint(), c.stepsPerSixteenth) << c.what;
        const long samples = std::min(20000L, static_cast<long>(std::ceil(sps * 40.0)));
        const long expected = static_cast<long>(std::ceil(static_cast<double>(samples) / sps));
        for (long block : blocks)
        {
            State(0).SetLastPlayPosition(-1.0);
            State(0).SetCurrentLimitedStep(0);
            const std::vector<Onset> onsets = Run(samples, block);
            const std::string what = std::string(c.what) + ", blocks of " + std::to_string(block);
            ASSERT_EQ(static_cast<long>(onsets.size()), expected) << what;
            for (long k = 0; k < expected; ++k)
            {
                EXPECT_NEAR(onsets[k].sample, static_cast<double>(k) * sps, 1e-6 * sps) << what << ", step " << k;
                EXPECT_EQ(onsets[k].step, k % 16) << what;
            }
        }
        engine.SetTempoNumerator(1);
        engine.SetTempoDenominator(1);
    }
}

TEST_F(StepSequencerTest, SwingShiftAndRepeatsMoveNotesOffTheGrid)
{
    // 48 kHz at 120: 6000 samples a sixteenth step.
    SwingTemplate swing = m_torva->GetEngine(0)->GetSwingTemplate();
    swing.SetNumberOfSteps(2);
    swing.SetStepValue(0, 0.0);
    swing.SetStepValue(1, 0.5);
    m_torva->GetEngine(0)->SetSwingTemplate(swing);
    m_torva->GetEngine(0)->SetSwingTemplateDepth(1.0f);
    StepOf(0, 0).SetStepOn();
    StepOf(0, 1).SetStepOn();
    StepOf(1, 2).SetStepOn();
    StepOf(1, 2).SetGraphStatus(Step::Shift, 0.75f); // half a step late
    StepOf(2, 4).SetStepOn();
    StepOf(2, 4).SetGraphStatus(Step::Repeats, 0.5f); // four notes
    StepOf(2, 4).SetGraphStatus(Step::Duration, 0.5f);
    m_torva->GetPadPtr(0, 2)->SetLink(5, true);

    const std::vector<Onset> onsets = Run(16 * 6000, 77);
    std::vector<std::pair<unsigned, double>> seen;
    for (const Onset& o : onsets) seen.emplace_back(o.pad, o.sample);
    // Pad 1's step 2 is even: no swing, Shift alone.
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_NEAR(seen[0].second, 0.0, 1e-6);
    EXPECT_NEAR(seen[1].second, 9000.0, 1e-6) << "an odd step swings half a step late";
    EXPECT_EQ(seen[2].first, 1u);
    EXPECT_NEAR(seen[2].second, 15000.0, 1e-6) << "a Shift of 0.75 sits half a step late";
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ(seen[3 + 2 * j].first, 2u);
        EXPECT_EQ(seen[4 + 2 * j].first, 5u) << "the linked pad gets the same note";
        EXPECT_NEAR(seen[3 + 2 * j].second, 24000.0 + 1500.0 * j, 1e-6) << "equally spaced repeats";
        EXPECT_EQ(seen[4 + 2 * j].second, seen[3 + 2 * j].second);
        EXPECT_NEAR(onsets[3 + 2 * j].duration, 0.5 * 1500.0, 1e-6) << "a repeat lasts Duration x interval";
    }
}

// The swing template and the pattern wrap on their own counts: a template
// whose length does not divide the pattern's starts again at the pattern's
// first step, whatever window the wrap falls in.
TEST_F(StepSequencerTest, SwingStartsAgainAtEveryPatternWrap)
{
    struct Case
    {
        int steps;
        std::vector<double> swing; // in steps at full depth
        long block;
    };
    const Case cases[] = {
        {6, {0.0, 0.5, 0.25, 0.75}, 77},
        {16, {0.125, 0.0, 0.625}, 512},
        {5, {0.0, 0.375}, 32},
    };
    for (const Case& c : cases)
    {
        m_sequencer = std::make_unique<StepSequencer>(m_torva);
        SetUpEngine(0, StepPattern::Sixteenth, c.steps);
        SwingTemplate swing = m_torva->GetEngine(0)->GetSwingTemplate();
        swing.SetNumberOfSteps(static_cast<unsigned>(c.swing.size()));
        for (size_t k = 0; k < c.swing.size(); ++k) swing.SetStepValue(static_cast<unsigned>(k), c.swing[k]);
        m_torva->GetEngine(0)->SetSwingTemplate(swing);
        m_torva->GetEngine(0)->SetSwingTemplateDepth(1.0f);
        AllOn(0);
        const int passes = 3;
        const std::vector<Onset> onsets = Run(static_cast<long>(passes * c.steps) * 6000, c.block);
        ASSERT_EQ(onsets.size(), static_cast<size_t>(passes * c.steps)) << c.steps;
        for (int k = 0; k < passes * c.steps; ++k)
        {
            const double late = c.swing[static_cast<size_t>(k % c.steps) % c.swing.size()];
            EXPECT_EQ(onsets[static_cast<size_t>(k)].step, k % c.steps) << c.steps << " note " << k;
            EXPECT_NEAR(onsets[static_cast<size_t>(k)].sample, 6000.0 * (k + late), 1e-6) << c.steps << " note " << k;
        }
    }
}

// --- probability, velocity

// The sequencer reads a pad's links as one word and a track's steps from a
// table it takes once per sub-block: the links still come in pad order
// without the pad itself, and a track holding fewer steps than the pattern
// plays only the ones it holds, shifted ones included.
TEST_F(StepSequencerTest, LinksComeInPadOrderAndATrackPlaysOnlyTheStepsItHolds)
{
    StepOf(3, 0).SetStepOn();
    Pad& pad = *m_torva->GetPadPtr(0, 3);
    for (unsigned other : {60u, 9u, 1u, 3u, 63u}) pad.SetLink(other, true);
    pad.SetLink(9, false);
    TrackOf(4).AllocateSteps(8);
    AllOn(4);
    StepOf(4, 5).SetGraphStatus(Step::Shift, 0.25f); // half a step early
    StepOf(4, 6).SetStepOff();

    const std::vector<Onset> onsets = Run(16 * 6000, 96);
    std::vector<std::pair<unsigned, double>> seen;
    for (const Onset& o : onsets) seen.emplace_back(o.pad, o.sample);
    const std::vector<std::pair<unsigned, double>> expected = {
        {3, 0.0},     {1, 0.0},     {60, 0.0},    {63, 0.0},    {4, 0.0},     {4, 6000.0},
        {4, 12000.0}, {4, 18000.0}, {4, 24000.0}, {4, 27000.0}, {4, 42000.0},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(seen[i].first, expected[i].first) << "note " << i;
        EXPECT_NEAR(seen[i].second, expected[i].second, 1e-6) << "note " << i;
    }
}

// The sequencer skips windows that no step's Shift can reach, from the
// extent it last found: a Shift written while the pattern plays, by any road
// that writes one, is heard at its place from then on.
TEST_F(StepSequencerTest, AShiftWrittenWhilePlayingIsHeardByEveryRoad)
{
    enum class Road
    {
        kSet,
        kCopy,
        kSwap,
    };
    for (Road road : {Road::kSet, Road::kCopy, Road::kSwap})
    {
        // A fresh sequencer, whose extent the first run finds on the grid.
        m_sequencer = std::make_unique<StepSequencer>(m_torva);
        SetUpEngine(0, StepPattern::Sixteenth, 16);
        StepOf(0, 0).SetStepOn();
        StepOf(1, 3).RevertGraphsToDefault();
        StepOf(1, 3).SetStepOn();
        // Made before playing: its own writes are not what the sequencer must see.
        Step early;
        early.SetStepOn();
        early.SetGraphStatus(Step::Shift, 0.25f); // half a step early
        std::vector<Onset> onsets = Run(12000, 96);
        switch (road)
        {
        case Road::kSet: StepOf(1, 3).SetGraphStatus(Step::Shift, 0.25f); break;
        case Road::kCopy: StepOf(1, 3) = early; break;
        case Road::kSwap: StepOf(1, 3).SwapWith(early, false); break;
        }
        for (const Onset& o : Run(8000, 96, 12000.0 / SamplesPerQuarter()))
            onsets.push_back({o.sample + 12000.0, o.pad, o.engine, o.step, o.velocity, o.duration});
        ASSERT_EQ(onsets.size(), 2u) << "road " << static_cast<int>(road);
        EXPECT_EQ(onsets[1].pad, 1u);
        EXPECT_NEAR(onsets[1].sample, 15000.0, 1e-6) << "road " << static_cast<int>(road);
    }
}

// The walk passes over tracks with no step on: a step that comes on while
// an empty pattern plays, by any road, is heard from the next window on.
TEST_F(StepSequencerTest, AStepTurnedOnWhileAnEmptyPatternPlaysIsHeardByEveryRoad)
{
    enum class Road
    {
        kSet,
        kCopy,
        kSwap,
        kLoad,
    };
    for (Road road : {Road::kSet, Road::kCopy, Road::kSwap, Road::kLoad})
    {
        m_sequencer = std::make_unique<StepSequencer>(m_torva);
        SetUpEngine(0, StepPattern::Sixteenth, 16);
        Step on;
        on.SetStepOn();
        VFoundation::SerializationNode saved("Step", "S3", 1);
        on.Serialize(saved, VFoundation::ISerializable::kSerializeStore);
        std::vector<Onset> onsets = Run(12000, 96);
        ASSERT_TRUE(onsets.empty());
        switch (road)
        {
        case Road::kSet: StepOf(1, 3).SetStepOn(); break;
        case Road::kCopy: StepOf(1, 3) = on; break;
        case Road::kSwap: StepOf(1, 3).SwapWith(on, false); break;
        case Road::kLoad: StepOf(1, 3).Serialize(saved, VFoundation::ISerializable::kSerializeRestore); break;
        }
        onsets = Run(12000, 96, 12000.0 / SamplesPerQuarter());
        ASSERT_EQ(onsets.size(), 1u) << "road " << static_cast<int>(road);
        EXPECT_EQ(onsets[0].pad, 1u);
        EXPECT_NEAR(onsets[0].sample + 12000.0, 18000.0, 1e-6) << "road " << static_cast<int>(road);
    }
}

// The sixteenth's length is divided again only when the tempo, rate or
// sub-block length moves: a sequencer that played on through a change starts
// every later note on the same sample as one made after it.
TEST_F(StepSequencerTest, ATempoOrRateChangeWhilePlayingStartsNotesAsAFreshSequencer)
{
    struct Case
    {
        const char* name;
        double bpm;
        float rate;
        long block; // 100: sub-blocks of 32 and 4 samples
    };
    const Case cases[] = {
        {"tempo", 97.3, 48000.0f, 96}, {"rate", 120.0, 44100.0f, 96}, {"sub-block lengths", 120.0, 48000.0f, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Onset> heard[2];
        for (int fresh = 0; fresh < 2; ++fresh)
        {
            m_sequencer = std::make_unique<StepSequencer>(m_torva);
            SetUpEngine(0, StepPattern::Sixteenth, 16);
            Tempo(120.0, 48000.0f);
            AllOn(2);
            Run(12000, 96);
            const double from = 12000.0 / SamplesPerQuarter();
            Tempo(c.bpm, c.rate);
            if (fresh) m_sequencer = std::make_unique<StepSequencer>(m_torva);
            heard[fresh] = Run(30000, c.block, from);
        }
        ASSERT_GT(heard[0].size(), 3u);
        ASSERT_EQ(heard[0].size(), heard[1].size());
        for (size_t i = 0; i < heard[0].size(); ++i)
        {
            EXPECT_EQ(heard[0][i].sample, heard[1][i].sample) << i;
            EXPECT_EQ(heard[0][i].step, heard[1][i].step) << i;
        }
    }
}

// The sequencer keeps what it read of the tracks while none changed: a
// track replaced, reallocated, shortened, swapped or copied over while the
// pattern plays is heard as it now is from the next window on.
TEST_F(StepSequencerTest, ATrackChangedWhilePlayingIsHeardAsItNowIs)
{
    enum class Road
    {
        kReplace,
        kSwap,
        kCopy,
        kAllocate,
        kLength,
    };
    struct Case
    {
        Road road;
        // The step heard after the change, or -1 for none.
        int step;
    };
    const Case cases[] = {
        {Road::kReplace, 5}, {Road::kSwap, 5}, {Road::kCopy, 5}, {Road::kAllocate, -1}, {Road::kLength, -1},
    };
    for (const Case& c : cases)
    {
        m_sequencer = std::make_unique<StepSequencer>(m_torva);
        SetUpEngine(0, StepPattern::Sixteenth, 16);
        StepOf(2, 6).SetStepOn();
        // The track the roads bring in: step 5 on, step 6 off.
        VFoundation::VObjectRef<Track> other = VFoundation::MakeRef<Track>(16);
        other->GetStep(5)->SetStepOn();
        std::vector<Onset> onsets = Run(12000, 96);
        ASSERT_TRUE(onsets.empty());
        VFoundation::VObjectRef<Track> outgoing;
        switch (c.road)
        {
        case Road::kReplace: m_torva->GetPatternPtr(0, 0)->SetTrack(other, 2, outgoing); break;
        case Road::kSwap: TrackOf(2).SwapWith(*other, false); break;
        case Road::kCopy: TrackOf(2).CopyFrom(*other, true); break;
        case Road::kAllocate: TrackOf(2).AllocateSteps(4); break;
        case Road::kLength: TrackOf(2).SetTrackLength(6); break;
        }
        onsets = Run(36000, 96, 12000.0 / SamplesPerQuarter());
        const int road = static_cast<int>(c.road);
        if (c.step < 0)
        {
            EXPECT_TRUE(onsets.empty()) << "road " << road;
            continue;
        }
        ASSERT_EQ(onsets.size(), 1u) << "road " << road;
        EXPECT_EQ(onsets[0].pad, 2u);
        EXPECT_EQ(onsets[0].step, c.step) << "road " << road;
        EXPECT_NEAR(onsets[0].sample + 12000.0, 6000.0 * c.step, 1e-6) << "road " << road;
    }
}

// The sequencer compares a pattern's track slots only when one may have
// changed: a slot written, emptied or filled by any road, or another pattern
// taking over, is heard as it now is from the next window on. Track 2 holds
// step 6 before the change (or is empty where the road fills it); the track
// a road brings in holds step 5.
TEST_F(StepSequencerTest, ATrackSlotChangedWhilePlayingIsHeardAsItNowIs)
{
    enum class Road
    {
        kWritten,
        kEmptied,
        kCopied,
        kAllocated,
        kRestored,
        kOtherPattern,
    };
    struct Case
    {
        Road road;
        // The step heard after the change, or -1 for none.
        int step;
    };
    const Case cases[] = {
        {Road::kWritten, 5},   {Road::kEmptied, -1},  {Road::kCopied, 5},
        {Road::kAllocated, 5}, {Road::kRestored, 5}, {Road::kOtherPattern, 5},
    };
    for (const Case& c : cases)
    {
        const int road = static_cast<int>(c.road);
        m_sequencer = std::make_unique<StepSequencer>(m_torva);
        StepPattern& pattern = SetUpEngine(0, StepPattern::Sixteenth, 16);
        StepOf(2, 6).SetStepOn();
        // What the roads bring in: a track, and a pattern holding it.
        VFoundation::VObjectRef<Track> other = VFoundation::MakeRef<Track>(16);
        other->GetStep(5)->SetStepOn();
        StepPattern source;
        source.AllocateAllTracks(16);
        source.AllocateSteps(16);
        source.SetNumberOfSteps(16, true);
        source.GetTrackPtr(2)->GetStep(5)->SetStepOn();
        VFoundation::SerializationNode saved("StepPattern", "P", 1);
        source.Serialize(saved, VFoundation::ISerializable::kSerializeStore);
        StepPattern& next = *m_torva->GetPatternPtr(0, 1);
        next.CopyFrom(source, true);
        next.SetResolution(StepPattern::Sixteenth);
        next.SetSyncMode(StepPattern::Sync);
        const bool fills = c.road == Road::kCopied || c.road == Road::kAllocated || c.road == Road::kRestored;
        if (fills) pattern.GetTrack(2) = nullptr;
        std::vector<Onset> onsets = Run(12000, 96);
        ASSERT_TRUE(onsets.empty()) << "road " << road;
        switch (c.road)
        {
        case Road::kWritten: pattern.GetTrack(2) = other; break;
        case Road::kEmptied: pattern.GetTrack(2) = nullptr; break;
        case Road::kCopied: pattern.CopyFrom(source, true); break;
        case Road::kAllocated:
            pattern.AllocateAllTracks(16);
            StepOf(2, 5).SetStepOn();
            break;
        case Road::kRestored: pattern.Serialize(saved, VFoundation::ISerializable::kSerializeRestore); break;
        case Road::kOtherPattern: State(0).SetCurrentPattern(1); break;
        }
        onsets = Run(36000, 96, 12000.0 / SamplesPerQuarter());
        State(0).SetCurrentPattern(0);
        if (c.step < 0)
        {
            EXPECT_TRUE(onsets.empty()) << "road " << road;
            continue;
        }
        ASSERT_EQ(onsets.size(), 1u) << "road " << road;
        EXPECT_EQ(onsets[0].pad, 2u) << "road " << road;
        EXPECT_EQ(onsets[0].step, c.step) << "road " << road;
        EXPECT_NEAR(onsets[0].sample + 12000.0, 6000.0 * c.step, 1e-6) << "road " << road;
    }
}

TEST_F(StepSequencerTest, ProbabilityZeroPlaysAboutOnceInAHundredAndSeededRunsRepeat)
{
    SetUpEngine(0, StepPattern::SixtyFourthTriplet, 16); // 1000 samples a step
    AllOn(0);
    AllOn(1);
    for (int i = 0; i < 16; ++i) StepOf(0, i).SetGraphStatus(Step::Probability, 0.0f);
    TrackOf(1).SetRandomisationAmount(0.0f, Step::Volume); // downwards
    const long samples = 16L * 1000 * 250; // 4000 passes of pad 0's steps
    auto run = [&] {
        VFoundation::VSeedSource::FixBaseSeed(9);
        m_sequencer = std::make_unique<StepSequencer>(m_torva);
        Convertor::SeedRandomSource();
        State(0).SetLastPlayPosition(-1.0);
        return Run(samples, 4096);
    };
    const std::vector<Onset> first = run();
    const std::vector<Onset> second = run();
    int hits = 0, sure = 0;
    std::vector<unsigned> velocities;
    for (const Onset& o : first)
    {
        (o.pad == 0 ? hits : sure) += 1;
        if (o.pad == 1) velocities.push_back(o.velocity);
    }
    EXPECT_EQ(sure, 4000) << "probability 1 always plays";
    EXPECT_GT(hits, 20);
    EXPECT_LT(hits, 70) << "about 1 % of 4000";
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(first[i].sample, second[i].sample);
        EXPECT_EQ(first[i].velocity, second[i].velocity);
    }
    std::sort(velocities.begin(), velocities.end());
    EXPECT_LT(velocities.front() + 10, velocities.back()) << "the track's randomisation moves the velocity";
}

// --- ties and track lengths

TEST_F(StepSequencerTest, ATieChainsFirstNoteLastsTheChainAndTheLastDurationOnAOneShotPad)
{
    StepOf(0, 0).SetStepOn();
    StepOf(0, 0).SetGraphStatus(Step::Duration, 0.25f);
    for (int i : {1, 2})
    {
        StepOf(0, i).SetStepOn();
        StepOf(0, i).SetTied();
    }
    StepOf(0, 2).SetGraphStatus(Step::Duration, 0.5f);
    StepOf(0, 15).SetStepOn(); // the chain never wraps onto step 0
    StepOf(0, 15).SetGraphStatus(Step::Duration, 0.75f);
    ASSERT_TRUE(m_torva->GetPadPtr(0, 0)->IsOneShotPad());
    const std::vector<Onset> onsets = Run(16 * 6000, 256);
    ASSERT_EQ(onsets.size(), 4u) << "a one-shot pad plays its tied steps";
    EXPECT_NEAR(onsets[0].duration, 2.5 * 6000.0, 1e-6);
    EXPECT_NEAR(onsets[3].duration, 0.75 * 6000.0, 1e-6);
    EXPECT_EQ(onsets[3].step, 15);
}

TEST_F(StepSequencerTest, AShortTrackLoopsOnItsOwnCountedFromThePatternsOrigin)
{
    AllOn(0);
    TrackOf(0).SetTrackLength(12);
    struct Case
    {
        const char* what;
        double from; // in quarter notes
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"from the song's start", 0.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"from the second cycle", 4.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 4, 5, 6, 7}},
    };
    for (const Case& c : cases)
    {
        State(0).SetLastPlayPosition(-1.0);
        for (int t = 0; t < 64; ++t) State(0).SetTrackLooping(false, t);
        const std::vector<Onset> onsets = Run(static_cast<long>(c.steps.size()) * 6000, 512, c.from);
        std::vector<int> steps;
        for (const Onset& o : onsets) steps.push_back(o.step);
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_TRUE(State(0).IsTrackLooping(0)) << c.what;
    }
}

// --- resync, jumps, pre-roll, suppression

TEST_F(StepSequencerTest, TriggerAndShotRestartOnAResyncSyncAndGateStayOnTheSong)
{
    AllOn(0);
    const StepPattern::SyncMode modes[] = {StepPattern::Sync, StepPattern::Trigger, StepPattern::Gate,
                                           StepPattern::Shot};
    for (StepPattern::SyncMode mode : modes)
    {
        m_torva->GetPatternPtr(0, 0)->SetSyncMode(mode);
        State(0).SetLastPlayPosition(-1.0);
        State(0).SetProcessOffset(0.0);
        State(0).SetNeedsResync(true);
        // From song step 5 plus half a step.
        const std::vector<Onset> onsets = Run(3 * 6000, 64, 5.5 / 4.0);
        ASSERT_EQ(onsets.size(), 3u) << mode;
        const bool restarts = mode == StepPattern::Trigger || mode == StepPattern::Shot;
        EXPECT_EQ(onsets[0].step, restarts ? 0 : 6) << mode;
        EXPECT_NEAR(onsets[0].sample, restarts ? 0.0 : 3000.0, 1e-6) << mode;
        EXPECT_FALSE(State(0).NeedsResync());
    }
    // A phase resync lands the pattern at the phase it names.
    m_torva->GetPatternPtr(0, 0)->SetSyncMode(StepPattern::Sync);
    State(0).SetLastPlayPosition(-1.0);
    State(0).SetPhaseResync(8.0);
    State(0).SetNeedsResync(true);
    const std::vector<Onset> onsets = Run(6000, 64, 1.0);
    ASSERT_EQ(onsets.size(), 1u);
    EXPECT_EQ(onsets[0].step, 8);
    EXPECT_FALSE(State(0).NeedsPhaseResync());
}

TEST_F(StepSequencerTest, JumpsBackPreRollAndSuppressionPlayNothingInBetween)
{
    AllOn(0);
    EXPECT_EQ(Run(4 * 6000, 128).size(), 4u);
    // Back to step 1 plus a little: step 1 is behind, step 2 the next.
    std::vector<Onset> onsets = Run(2 * 6000, 128, 1.1 / 4.0);
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_EQ(onsets[0].step, 2);
    EXPECT_NEAR(onsets[0].sample, 0.9 * 6000.0, 1e-6);

    // Pre-roll: the metronome runs, no step plays, the last play position stays.
    const double last = State(0).GetLastPlaybackPosition();
    m_time->SetPlaying(false);
    m_time->SetPrerolling(true);
    EXPECT_TRUE(Run(4 * 6000, 128, -1.0).empty());
    EXPECT_EQ(State(0).GetLastPlaybackPosition(), last);
    m_time->SetPrerolling(false);
    EXPECT_TRUE(Run(4 * 6000, 128, 2.0).empty()) << "stopped: nothing";

    // Suppression: two sixteenths.
    m_time->SetPlaying(true);
    State(0).SetLastPlayPosition(-1.0);
    Run(10, 10, 0.9 / 4.0);
    State(0).SetPadSuppressed(2, 0);
    onsets = Run(4 * 6000, 128, 1.0 / 4.0);
    ASSERT_FALSE(onsets.empty());
    EXPECT_EQ(onsets[0].step, 3) << "steps 1 and 2 are skipped";
}

// Suppression edited while a pattern plays: set on the first, a middle and
// the last pad, released early, pushed below zero, carried into the state by
// a copy and a swap (with a pad already counting down). After every
// sub-block each pad's count is what a count down over all 64 pads at every
// new sixteenth gives, the mask holds exactly the pads above 0, and a step
// plays only on a pad no longer suppressed.
TEST_F(StepSequencerTest, SuppressedPadsCountDownEverySixteenthThroughEveryEdit)
{
    enum class Road
    {
        kSet,
        kReleased,
        kBelowZero,
        kCopiedAndSwapped,
    };
    const int played[] = {0, 31, 63};
    for (const int pad : played) AllOn(pad);
    constexpr long kSamples = 10 * 6000;
    constexpr long kEditAt = 300 * 32;
    constexpr long kReleaseAt = 625 * 32;
    for (const Road road : {Road::kSet, Road::kReleased, Road::kBelowZero, Road::kCopiedAndSwapped})
    {
        SCOPED_TRACE(static_cast<int>(road));
        State(0).Initialize();
        State(0).SetGateEnabled(true);
        State(0).SetLastPlayPosition(-1.0);
        m_sequencer = std::make_unique<StepSequencer>(m_torva);
        int expected[64] = {};
        std::vector<std::pair<unsigned, int>> due, heard;
        for (long start = 0; start < kSamples; start += 32)
        {
            if (road == Road::kCopiedAndSwapped && start == 0)
            {
                // Already counting down when the copy is taken.
                State(0).SetPadSuppressed(5, 31);
                expected[31] = 5;
            }
            if (start == kEditAt)
            {
                switch (road)
                {
                case Road::kSet:
                case Road::kReleased:
                    for (const int pad : played) State(0).SetPadSuppressed(3, pad);
                    break;
                case Road::kBelowZero: State(0).DecrementPadSupression(31); break;
                case Road::kCopiedAndSwapped:
                {
                    auto other = std::make_unique<EngineState>();
                    other->CopyFrom(State(0));
                    other->SetPadSuppressed(2, 63);
                    other->SetPadSuppressed(4, 0);
                    State(0).SwapWith(*other);
                    break;
                }
                }
                for (int pad = 0; pad < 64; ++pad) expected[pad] = State(0).GetPadSupression(pad);
            }
            if (road == Road::kReleased && start == kReleaseAt)
            {
                State(0).SetPadSuppressed(0, 31);
                expected[31] = 0;
            }
            const int32_t before = State(0).GetLastNumberOf16ths();
            m_time->SetSubBlockPosition(static_cast<double>(start) / SamplesPerQuarter());
            m_probe.ClearNoteStarts();
            m_sequencer->Process(0.0, 32.0, 0, 32);
            if (State(0).GetLastNumberOf16ths() != before)
                for (int& count : expected)
                    if (count > 0) --count;
            for (int i = 0; i < m_probe.GetNumberOfNoteStarts(); ++i)
                heard.emplace_back(m_probe.GetNoteStart(i).pad, m_probe.GetNoteStart(i).step);
            const long step = (start + 31) / 6000;
            if (step * 6000 >= start && step * 6000 < start + 32)
                for (const int pad : played)
                    if (expected[pad] <= 0) due.emplace_back(static_cast<unsigned>(pad), static_cast<int>(step));
            const uint64_t mask = State(0).GetSuppressedPads();
            for (int pad = 0; pad < 64; ++pad)
            {
                ASSERT_EQ(State(0).GetPadSupression(pad), expected[pad]) << "pad " << pad << " at " << start;
                ASSERT_EQ((mask >> pad) & 1u, expected[pad] > 0 ? 1u : 0u) << "pad " << pad << " at " << start;
            }
        }
        std::sort(due.begin(), due.end());
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, due);
        EXPECT_EQ(due.size() < 30u, road != Road::kBelowZero) << "the steps suppressed";
    }
}

// --- erase, controller recording, mute and solo, notices

TEST_F(StepSequencerTest, NoteEraseOnlyInNormalModePostsTheStepOffAndTheErasedNotice)
{
    StepOf(3, 1).SetStepOn();
    State(0).SetNoteEraseEnabled(true);
    State(0).SetNoteState(true, 3);
    m_torva->GetEngine(0)->SetPadMode(Engine::Chromatic);
    Run(2 * 6000, 512);
    m_torva->ProcessMessages();
    EXPECT_EQ(m_torva->handled.CountOf(MessageType::e_setStepOff), 0);
    EXPECT_EQ(TakeNotices().CountOf(MessageType::e_updateStepErased), 0);

    m_torva->GetEngine(0)->SetPadMode(Engine::Normal);
    State(0).SetLastPlayPosition(-1.0);
    Run(2 * 6000, 512);
    m_torva->handled.Clear();
    m_torva->ProcessMessages();
    const SeenMessage* off = m_torva->handled.Find(MessageType::e_setStepOff);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->index[1], 3);
    EXPECT_EQ(off->index[5], 1);
    const SeenMessage* erased = TakeNotices().Find(MessageType::e_updateStepErased);
    ASSERT_NE(erased, nullptr);
    EXPECT_EQ(erased->index[5], 1);
}

TEST_F(StepSequencerTest, RecordedControllersAreWrittenIntoThePlayedStep)
{
    StepOf(0, 2).SetStepOn();
    m_time->SetRecording(true);
    Run(9600, 64); // past the middle of step 1: step 2 is the current one
    State(0).GetPadState(0).SetGraphRecordLastCC(Step::FilterCutoff, 100);
    Run(6000, 64, 9600.0 / 24000.0);
    EXPECT_NEAR(StepOf(0, 2).GetGraphStatus(Step::FilterCutoff), 100.0f / 127.0f, 1e-6f);
    EXPECT_FALSE(State(0).GetPadState(0).IsGraphRecordLastCCDirty());
}

// Recording writes into the current step even when no step of the pattern
// is on, so the walk does not pass over the tracks then.
TEST_F(StepSequencerTest, RecordedControllersReachAnOffStepOfAnEmptyPattern)
{
    m_time->SetRecording(true);
    Run(9600, 64);
    State(0).GetPadState(5).SetGraphRecordLastCC(Step::Pan, 127);
    Run(6000, 64, 9600.0 / 24000.0);
    EXPECT_FALSE(StepOf(5, 2).IsStepOn());
    EXPECT_EQ(StepOf(5, 2).GetGraphStatus(Step::Pan), 1.0f);
}

TEST_F(StepSequencerTest, MuteAndSoloSilenceTracksButModulatorsHearEveryNote)
{
    AllOn(0);
    AllOn(1);
    VFoundation::VObjectRef<Modulator> slot = Modulator::AllocateModulator(Modulator::kADEnvelope);
    slot->SetTriggerPad(0, 0, true);
    slot->SetTriggerPad(0, 1, true);
    m_torva->SetModulator(3, slot);
    TrackOf(0).SetMuteStatus(true);
    std::vector<Onset> onsets = Run(2 * 6000, 512);
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_EQ(onsets[0].pad, 1u);
    const MessageRecord& notices = TakeNotices();
    EXPECT_EQ(notices.CountOf(MessageType::e_updateModulationSourceTriggered), 4)
        << "a muted track's notes reach the slots too";
    EXPECT_EQ(notices.Find(MessageType::e_updateModulationSourceTriggered)->value[0], 8.0);

    TrackOf(0).SetMuteStatus(false);
    TrackOf(0).SetSoloStatus(true);
    onsets = Run(2 * 6000, 512, 0.5);
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_EQ(onsets[0].pad, 0u) << "a solo silences the other tracks";
    EXPECT_FALSE(m_sequencer->GetTrackPlaybackStatusFromMuteSolo(0, 0, 1));
    EXPECT_FALSE(m_sequencer->GetTrackPlaybackStatusFromMuteSolo(0, 99, 0)) << "no pattern";
}

TEST_F(StepSequencerTest, TheWrapPostsThePatternCycledNoticeForTheCurrentEngineOnly)
{
    SetUpEngine(1, StepPattern::Sixteenth, 16);
    State(0).GetPadState(4).SetGraphRecordLastCC(Step::Pan, 3);
    Run(16 * 6000 + 1000, 1024);
    const MessageRecord& notices = TakeNotices();
    ASSERT_EQ(notices.CountOf(MessageType::e_updatePatternCycled), 1);
    const SeenMessage* cycled = notices.Find(MessageType::e_updatePatternCycled);
    EXPECT_EQ(cycled->index[0], 0);
    EXPECT_EQ(cycled->index[5], 15);
    EXPECT_FALSE(State(0).GetPadState(4).IsGraphRecordLastCCDirty()) << "the wrap forgets recorded controllers";
    EXPECT_EQ(State(0).GetCurrentLimitedStep(), 0);
}

// --- the real-time path

TEST_F(StepSequencerTest, EightFullEnginesPlayWithoutAllocatingOrLocking)
{
    for (int e = 0; e < 8; ++e)
    {
        SetUpEngine(e, StepPattern::SixtyFourthTriplet, 64);
        for (int pad = 0; pad < 64; ++pad) AllOn(pad, e);
    }
    Run(64, 64); // warm the pools
    {
        ScopedRealtimeCheck check("eight engines of 64 tracks");
        VoiceProbe& voices = m_probe;
        for (int i = 0; i < 200; ++i)
        {
            m_time->SetSubBlockPosition(static_cast<double>(i * 32) / SamplesPerQuarter());
            m_sequencer->Process(0.0, 32.0, 0, 32);
            m_sequencer->StartVoice(-1, 3, 1, 100.0, 5.0, 90, 0.0, true, 0.0);
        }
        EXPECT_GT(voices.GetNumberOfNoteStarts(), 0);
    }
}

// An empty pattern plays on the audio thread while a loading thread turns
// steps of its own tracks on: every one moves the on count the walk keeps,
// so the walk reads the tracks again, without allocating, and still plays
// the one step the audio thread turns on.
TEST_F(StepSequencerTest, AnEmptyPatternPlaysCleanWhileALoadingThreadTurnsStepsOn)
{
    Run(64, 64); // warm the pools
    VFoundation::VObjectRef<Track> loading = VFoundation::MakeRef<Track>(64);
    std::atomic<bool> done{false};
    long turned = 0;
    std::thread loader([&] {
        do
        {
            for (unsigned i = 0; i < loading->GetNumberOfAllocatedSteps(); ++i)
            {
                Step& step = *loading->GetStep(static_cast<int>(i));
                step.SetStepOn();
                step.SetStepOff();
            }
            ++turned;
        } while (!done.load(std::memory_order_acquire));
    });
    int notes = 0;
    unsigned pad = 99;
    {
        ScopedRealtimeCheck check("an empty pattern beside a loading thread");
        for (long sample = 0; sample < 24000; sample += 32)
        {
            if (sample == 12000) StepOf(4, 3).SetStepOn();
            m_time->SetSubBlockPosition(static_cast<double>(sample) / SamplesPerQuarter());
            m_probe.ClearNoteStarts();
            m_sequencer->Process(0.0, 32.0, 0, 32);
            for (int i = 0; i < m_probe.GetNumberOfNoteStarts(); ++i, ++notes) pad = m_probe.GetNoteStart(i).pad;
        }
    }
    done.store(true, std::memory_order_release);
    loader.join();
    EXPECT_GT(turned, 0);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(pad, 4u);
}

// The editor's timer reads the display state while the audio thread writes it.
// The step each track shows follows its length as it now is: a length set
// mid-pattern, a shorter track put in the slot mid-pattern, and another
// pattern taken at the wrap show what a sequencer made anew every sub-block
// shows. Track 3 is the one changed; track 0 keeps the pattern's length.
TEST_F(StepSequencerTest, TheShownStepsFollowATrackLengthChangedWhilePlaying)
{
    enum class Road
    {
        kLength,
        kSlot,
        kPatternAtTheWrap,
    };
    const Road roads[] = {Road::kLength, Road::kSlot, Road::kPatternAtTheWrap};
    constexpr long kSamples = 3 * 16 * 6000;
    const auto play = [&](Road road, bool fresh) {
        StepPattern& pattern = SetUpEngine(0, StepPattern::Sixteenth, 16);
        State(0).SetCurrentLimitedStep(0);
        for (int t = 0; t < 64; ++t)
        {
            TrackOf(t).SetTrackLength(16);
            State(0).SetTrackLooping(false, t);
            State(0).SetCurrentStep(0, t);
        }
        StepPattern& next = SetUpPattern(0, 1, StepPattern::Sixteenth, 16);
        next.GetTrackPtr(3)->SetTrackLength(5);
        VFoundation::VObjectRef<Track> shorter = VFoundation::MakeRef<Track>(16);
        shorter->SetTrackLength(5);
        const long changeAt = road == Road::kPatternAtTheWrap ? 16 * 6000 : 45000;
        m_sequencer = std::make_unique<StepSequencer>(m_torva);
        std::vector<int> shown;
        bool changed = false;
        for (long start = 0; start < kSamples; start += 32)
        {
            if (!changed && start >= changeAt)
            {
                changed = true;
                switch (road)
                {
                case Road::kLength: TrackOf(3).SetTrackLength(5); break;
                case Road::kSlot: pattern.GetTrack(3) = shorter; break;
                case Road::kPatternAtTheWrap: State(0).SetCurrentPattern(1); break;
                }
            }
            if (fresh) m_sequencer = std::make_unique<StepSequencer>(m_torva);
            m_time->SetSubBlockPosition(static_cast<double>(start) / SamplesPerQuarter());
            m_sequencer->Process(0.0, 32.0, 0, 32);
            shown.push_back(State(0).GetCurrentStep(3));
            shown.push_back(State(0).GetCurrentStep(0));
            shown.push_back(State(0).GetCurrentLimitedStep());
        }
        State(0).SetCurrentPattern(0);
        return shown;
    };
    for (const Road road : roads)
    {
        const std::vector<int> kept = play(road, false);
        const std::vector<int> anew = play(road, true);
        EXPECT_EQ(kept, anew) << "road " << static_cast<int>(road);
        bool shorterShown = false;
        for (size_t i = 0; i + 2 < kept.size(); i += 3) shorterShown |= kept[i] != kept[i + 2];
        EXPECT_TRUE(shorterShown) << "road " << static_cast<int>(road) << ": the change shows";
    }
}

// What the sequencer keeps from call to call (the step time, the pattern's
// settings, the tracks' rows, the Shift range and on tracks at each place,
// the first candidate's place, the engine's view: its state, pattern,
// multiplier and swing depth, and whether its pads' graphs are clear)
// against a sequencer made anew every sub-block, through the edits that must
// change it while a pattern plays: the notes, their offsets, the shown steps
// and pad 0's recorded graph match sub-block by sub-block, and the kept
// sequencer's calls stay real-time safe. Track 5's step 3 starts a quarter
// step early, so a place's range is off the grid before the edits.
TEST_F(StepSequencerTest, EditsWhilePlayingAreHeardAndShownAsByAFreshSequencer)
{
    enum class Road
    {
        kPatternSwitched,
        kStepCount,
        kStepEdited,
        kPowerOffAndOn,
        kTempoMoved,
        kResync,
        kRecording,
        kSuppressedAndReleased,
        kResolution,
        kPatternsSwapped,
        kShiftMoved,
        kShiftBackOnTheGrid,
        kSwing,
        kTransportJumped,
        kMultiplierMoved,
        kPatternSlotsSwapped,
        kStateHandedOver,
        kGraphRecordedAfterAWrap,
        kGraphCopiedInAfterAWrap,
    };
    const Road roads[] = {Road::kPatternSwitched, Road::kStepCount,          Road::kTempoMoved,
                          Road::kStepEdited,      Road::kPowerOffAndOn,      Road::kResync,
                          Road::kRecording,       Road::kSuppressedAndReleased, Road::kResolution,
                          Road::kPatternsSwapped, Road::kShiftMoved,         Road::kShiftBackOnTheGrid,
                          Road::kSwing,           Road::kTransportJumped,    Road::kMultiplierMoved,
                          Road::kPatternSlotsSwapped, Road::kStateHandedOver, Road::kGraphRecordedAfterAWrap,
                          Road::kGraphCopiedInAfterAWrap};
    constexpr long kSamples = 3 * 16 * 6000;
    constexpr long kChangeAt = 2550 * 32;
    constexpr long kBackAt = 3400 * 32;
    // The jump lands ten and a bit steps back.
    constexpr long kJump = 10 * 6000 + 1000;
    struct Seen
    {
        long start;
        unsigned pad;
        int step;
        double offset;
        bool operator==(const Seen&) const = default;
    };
    SwingTemplate swing = m_torva->GetEngine(0)->GetSwingTemplate();
    swing.SetNumberOfSteps(2);
    swing.SetStepValue(0, 0.0);
    swing.SetStepValue(1, 0.5);
    m_torva->GetEngine(0)->SetSwingTemplate(swing);
    Engine& engine = *m_torva->GetEngine(0);
    Engine& neighbour = *m_torva->GetEngine(1);
    // A pad state holding a recorded Pan, copied over pad 0's.
    VFoundation::VObjectRef<PadState> recorded = VFoundation::MakeRef<PadState>();
    recorded->SetGraphRecordLastCC(Step::Pan, 100);
    const auto play = [&](Road road, bool fresh, std::vector<int>& shown) {
        StepPattern& pattern = SetUpEngine(0, StepPattern::Sixteenth, 16);
        m_time->SetRecording(false);
        Tempo(120.0, 48000.0f);
        State(0).SetCurrentLimitedStep(0);
        State(0).SetIndexOfRecordingStep(0);
        State(0).SetLastNumberOf16ths(-1);
        State(0).SetPadSuppressed(0, 0);
        for (int t = 0; t < 64; ++t)
        {
            TrackOf(t).SetTrackLength(16);
            State(0).SetTrackLooping(false, t);
            State(0).SetCurrentStep(0, t);
        }
        for (int s = 0; s < 16; ++s)
        {
            StepOf(0, s).SetStepOff();
            StepOf(0, s).RevertGraphsToDefault();
            StepOf(5, s).SetStepOff();
            StepOf(5, s).RevertGraphsToDefault();
        }
        for (int s = 0; s < 16; s += 4) StepOf(0, s).SetStepOn();
        StepOf(5, 3).SetStepOn();
        StepOf(5, 3).SetGraphStatus(Step::Shift, 0.25f);
        StepPattern& other = SetUpPattern(0, 1, StepPattern::Sixteenth, 12);
        for (int t : {0, 5})
            for (int s = 0; s < 12; ++s)
            {
                other.GetTrackPtr(t)->GetStep(s)->SetStepOff();
                other.GetTrackPtr(t)->GetStep(s)->RevertGraphsToDefault();
            }
        for (int s = 0; s < 12; s += 3) other.GetTrackPtr(0)->GetStep(s)->SetStepOn();
        // The state engine 0 takes over plays pattern 1 from its start.
        State(1).SetCurrentPattern(1);
        State(1).SetPatternPower(false);
        State(1).SetGateEnabled(true);
        State(1).SetLastPlayPosition(-1.0);
        State(1).SetProcessOffset(0.0);
        State(0).ClearGraphRecordLastCC(-1);
        m_sequencer = std::make_unique<StepSequencer>(m_torva);
        std::vector<Seen> seen;
        seen.reserve(4096);
        for (long start = 0; start < kSamples; start += 32)
        {
            if (start == kChangeAt) switch (road)
                {
                case Road::kPatternSwitched: State(0).SetCurrentPattern(1); break;
                case Road::kStepCount: pattern.SetNumberOfSteps(12, true); break;
                case Road::kStepEdited: StepOf(5, 9).SetStepOn(); break;
                case Road::kPowerOffAndOn: State(0).SetPatternPower(false); break;
                case Road::kTempoMoved: Tempo(97.0, 48000.0f); break;
                case Road::kResync:
                    pattern.SetSyncMode(StepPattern::Trigger);
                    State(0).SetNeedsResync(true);
                    break;
                case Road::kRecording: m_time->SetRecording(true); break;
                case Road::kSuppressedAndReleased: State(0).SetPadSuppressed(3, 0); break;
                case Road::kResolution: pattern.SetResolution(StepPattern::Eighth); break;
                case Road::kPatternsSwapped: pattern.SwapWith(other, false); break;
                case Road::kShiftMoved: StepOf(0, 8).SetGraphStatus(Step::Shift, 0.9f); break;
                case Road::kShiftBackOnTheGrid: StepOf(5, 3).SetGraphStatus(Step::Shift, 0.5f); break;
                case Road::kSwing: m_torva->GetEngine(0)->SetSwingTemplateDepth(1.0f); break;
                case Road::kTransportJumped: break;
                case Road::kMultiplierMoved:
                    m_torva->GetEngine(0)->SetTempoNumerator(3);
                    m_torva->GetEngine(0)->SetTempoDenominator(2);
                    break;
                case Road::kPatternSlotsSwapped: engine.SwapPatterns(0, 1); break;
                case Road::kStateHandedOver:
                    State(1).SetPatternPower(true);
                    engine.ExchangeEngineState(neighbour);
                    neighbour.ShowOwnState();
                    break;
                case Road::kGraphRecordedAfterAWrap:
                case Road::kGraphCopiedInAfterAWrap: break;
                }
            if (start == kBackAt)
            {
                if (road == Road::kPowerOffAndOn) State(0).SetPatternPower(true);
                if (road == Road::kSuppressedAndReleased) State(0).SetPadSuppressed(0, 0);
                // Past the first wrap: the next must clear it again.
                if (road == Road::kGraphRecordedAfterAWrap) State(0).SetGraphRecordLastCC(0, Step::Pan, 90);
                if (road == Road::kGraphCopiedInAfterAWrap) State(0).GetPadState(0).CopyFrom(*recorded);
            }
            if (fresh) m_sequencer = std::make_unique<StepSequencer>(m_torva);
            // The tempo moves the song position on from where it was.
            double position = static_cast<double>(start) / 24000.0;
            if (start >= kChangeAt && road == Road::kTempoMoved)
                position = kChangeAt / 24000.0 + static_cast<double>(start - kChangeAt) / SamplesPerQuarter();
            if (start >= kChangeAt && road == Road::kTransportJumped)
                position = static_cast<double>(start - kJump) / 24000.0;
            m_time->SetSubBlockPosition(position);
            m_probe.ClearNoteStarts();
            {
                std::optional<ScopedRealtimeCheck> check;
                if (!fresh) check.emplace("the kept sequencer through an edit");
                m_sequencer->Process(0.0, 32.0, 0, 32);
            }
            for (int i = 0; i < m_probe.GetNumberOfNoteStarts(); ++i)
            {
                const VoiceProbe::NoteStart& n = m_probe.GetNoteStart(i);
                seen.push_back({start, n.pad, n.step, n.start});
            }
            shown.push_back(State(0).GetCurrentLimitedStep());
            shown.push_back(State(0).GetCurrentStep(0));
            shown.push_back(State(0).GetIndexOfRecordingStep());
            int32_t graphs[Step::kNumberOfGraphItems];
            State(0).GetPadState(0).GetGraphRecordLastCC(graphs);
            shown.push_back(graphs[Step::Pan]);
            shown.push_back(State(0).GetPadState(0).IsGraphRecordLastCCDirty() ? 1 : 0);
        }
        if (road == Road::kPatternSlotsSwapped) engine.SwapPatterns(0, 1);
        if (road == Road::kStateHandedOver)
        {
            engine.ExchangeEngineState(neighbour);
            neighbour.ShowOwnState();
        }
        State(1).SetPatternPower(false);
        State(1).SetCurrentPattern(0);
        State(0).SetCurrentPattern(0);
        m_torva->GetEngine(0)->SetSwingTemplateDepth(0.0f);
        m_torva->GetEngine(0)->SetTempoNumerator(1);
        m_torva->GetEngine(0)->SetTempoDenominator(1);
        return seen;
    };
    for (const Road road : roads)
    {
        SCOPED_TRACE(static_cast<int>(road));
        std::vector<int> keptShown, anewShown;
        const std::vector<Seen> kept = play(road, false, keptShown);
        const std::vector<Seen> anew = play(road, true, anewShown);
        EXPECT_EQ(kept, anew);
        EXPECT_EQ(keptShown, anewShown);
        EXPECT_GT(kept.size(), 6u);
    }
}

TEST_F(StepSequencerTest, TheEditorReadsTheCurrentStepsBesideTheAudioThread)
{
    AllOn(0);
    TrackOf(0).SetTrackLength(5);
    std::atomic<bool> done{false};
    long seen = 0;
    std::thread editor([&] {
        do
        {
            const EngineState& state = State(0);
            seen += 1 + state.GetCurrentLimitedStep() + state.GetCurrentStep(0) + state.GetIndexOfRecordingStep() +
                    (state.IsTrackLooping(0) ? 1 : 0) + (StepOf(0, 3).IsStepOn() ? 1 : 0);
        } while (!done.load(std::memory_order_acquire));
    });
    const std::vector<Onset> onsets = Run(40 * 6000, 512);
    done.store(true, std::memory_order_release);
    editor.join();
    EXPECT_EQ(onsets.size(), 40u);
    EXPECT_GT(seen, 0);
}

// What the sequencer keeps under counts that any thread moves: a loader
// thread builds, edits and drops engines, pads and pad states elsewhere,
// moving the engine, round robin and graph counts throughout, while the
// audio thread plays; a step starts every step, on its sample.
TEST_F(StepSequencerTest, CountsMovedOnAnotherThreadLeaveWhatPlaysAlone)
{
    AllOn(0);
    TrackOf(0).SetTrackLength(5);
    auto spare = std::make_unique<Engine>(7, nullptr, nullptr);
    std::atomic<bool> done{false};
    long rounds = 0;
    std::thread loader([&] {
        do
        {
            const auto k = static_cast<unsigned>(rounds);
            spare->SetTempoNumerator(k % 16 + 1);
            spare->SetSwingTemplateDepth(static_cast<float>(k % 4) * 0.25f);
            spare->SetPadMode(k % 2 ? Engine::Chromatic : Engine::Normal);
            Pad pad(7, 0, nullptr, nullptr);
            pad.SetLayerMode(Pad::kRoundRobinReset);
            VFoundation::VObjectRef<PadState> state = VFoundation::MakeRef<PadState>();
            state->SetGraphRecordLastCC(Step::Pan, static_cast<int32_t>(k % 128));
            ++rounds;
        } while (!done.load(std::memory_order_acquire));
    });
    const std::vector<Onset> onsets = Run(40 * 6000, 512);
    done.store(true, std::memory_order_release);
    loader.join();
    ASSERT_EQ(onsets.size(), 40u);
    for (size_t i = 0; i < onsets.size(); ++i) EXPECT_NEAR(onsets[i].sample, static_cast<double>(i) * 6000.0, 1e-6) << i;
    EXPECT_GT(rounds, 0);
}

} // namespace
} // namespace TorvaTest
