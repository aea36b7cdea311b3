// The song heard through the render host: impulse layers on patterns whose
// steps each sound once, song parts that start and stop those patterns, and
// the samples the impulses land on, at every host block size, in the song's
// own loop and in a host's cycle.
#include "Engine.h"
#include "RenderTestSupport.h"
#include "SongPart.h"
#include "SongSequencer.h"
#include "StepPattern.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using TorvaTest::OnsetSamples;
using TorvaTest::Onsets;
using TorvaTest::Sub;

// 120 BPM: a quarter note of 24000 samples at 48 kHz, a sixteenth of 6000.
constexpr double kTempo = 120.0;

class SongRender : public TorvaTest::RenderTest
{
protected:
    void Open(int64_t length, int block, int rate = TorvaTest::kRenderRate, double cycleStart = 0.0,
              double cycleEnd = 0.0, bool positionValid = true)
    {
        TorvaRender::RenderSettings settings = Settings(length, block);
        settings.sampleRate = rate;
        settings.tempo = kTempo;
        settings.cycleStart = cycleStart;
        settings.cycleEnd = cycleEnd;
        settings.positionValid = positionValid;
        RenderTest::Open(settings);
    }
    double SamplesPerQN() const { return m_rate * 60.0 / kTempo; }

    // Pattern `p` of engine `e`: 16 sixteenths, no swing; the pad plays an
    // impulse on the listed steps, heard on sub output `sub`.
    void Pattern(int e, int p, int pad, std::initializer_list<int> steps, int sub)
    {
        StepPattern& pattern = *T().GetPatternPtr(e, p);
        pattern.AllocateAllTracks(16);
        pattern.AllocateSteps(16);
        pattern.SetResolution(StepPattern::Sixteenth);
        pattern.SetNumberOfSteps(16, true);
        pattern.SetSyncMode(StepPattern::Sync);
        T().GetEngine(e)->SetSwingTemplateDepth(0.0f);
        for (int step : steps) T().GetTrackPtr(e, p, pad)->GetStep(step)->SetStepOn();
        if (T().GetPadPtr(e, pad)->GetLayer(0u) == nullptr) AddLayer(e, pad, 0, Impulse(), Sub(sub));
    }
    void Part(unsigned track, uint32_t pattern, double start, double length, double phase)
    {
        SongPart part;
        part.Init(pattern, start, length, phase);
        ASSERT_TRUE(Song().AddTrackPart(track, part));
    }
    SongSequencer& Song() { return *T().GetSongEditorDelegate(); }
    // Where song time t sounds: the first sample at or after it.
    int64_t At(double qn) const { return static_cast<int64_t>(std::ceil(qn * SamplesPerQN() - 1e-9)); }
    static std::vector<int64_t> Heard(const TorvaRender::RenderResult& r, int sub)
    {
        return OnsetSamples(Onsets(r, 2 * sub));
    }
};

} // namespace

TEST_F(SongRender, PartsStartTheirPatternsOnTheirSampleAtTheirPhaseAndStopAtTheirEnd)
{
    struct Case
    {
        int rate;
        int block;
    };
    // At 44.1 kHz the grid's ticks fall between samples: a start sounds on
    // the sample after it.
    const Case cases[] = {{48000, 1}, {48000, 7}, {48000, 32}, {48000, 333}, {48000, 4096}, {44100, 100}, {44100, 4096}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, blocks of " + std::to_string(c.block));
        Open(40000, c.block, c.rate);
        // Track 0: pattern 1 from 0.5 QN for 0.75 QN at phase 0.25 (step 1),
        // then pattern 2 from its end. Steps 1 and 3 fall in the first part;
        // step 4 would fall on its end, where pattern 2 takes over.
        Pattern(0, 1, 0, {1, 3, 4}, 1);
        Pattern(0, 2, 1, {0}, 2);
        Part(0, 1, 0.5, 0.75, 0.25);
        Part(0, 2, 1.25, 0.25, 0.0);
        // Track 1 the same, but its next part starts a 32nd after the end:
        // in one host block of 4096 both fall.
        Pattern(1, 1, 0, {1, 3, 4}, 4);
        Pattern(1, 2, 1, {0}, 5);
        Part(1, 1, 0.5, 0.75, 0.25);
        Part(1, 2, 1.3125, 0.1875, 0.0);
        // Track 3 starts one grid tick after a sixteenth, phase 0: the
        // pattern starts on the first sample at or after that, and its steps
        // follow from there (every second one, so none falls half-way
        // between two samples).
        Pattern(3, 0, 0, {0, 2, 4}, 3);
        Part(3, 0, 0.25 + 1.0 / 960.0, 1.0, 0.0);
        Song().SetActive(true);
        const TorvaRender::RenderResult r = Render();

        EXPECT_EQ(Heard(r, 1), (std::vector<int64_t>{At(0.5), At(1.0)})) << "its phase, and nothing at its end";
        EXPECT_EQ(Heard(r, 2), (std::vector<int64_t>{At(1.25)})) << "the next part on its first sample";
        EXPECT_EQ(Heard(r, 4), (std::vector<int64_t>{At(0.5), At(1.0)})) << "stopped before the gap";
        EXPECT_EQ(Heard(r, 5), (std::vector<int64_t>{At(1.3125)}));
        const int64_t start3 = At(0.25 + 1.0 / 960.0);
        const auto eighth = static_cast<int64_t>(SamplesPerQN() / 2.0);
        EXPECT_EQ(Heard(r, 3), (std::vector<int64_t>{start3, start3 + eighth}))
            << "from a start between samples";
    }
}

TEST_F(SongRender, EveryPassOfALoopRestartsItsPartsAtTheLoopStart)
{
    struct Case
    {
        const char* name;
        bool internal;     // the song's own loop over [0, 2)
        bool hostCycle;    // the host's cycle over [0, 2)
        bool hostPosition; // the host reports where it is: the instrument follows it
    };
    const Case cases[] = {
        {"the song's loop", true, false, true},
        {"a host cycle, followed", false, true, true},
        {"a host cycle, on the instrument's own clock", false, true, false},
    };
    constexpr int64_t kPass = 48000; // 2 QN
    for (const Case& c : cases)
        for (int block : {64, 333, 4096})
        {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
            Open(3 * kPass, block, TorvaTest::kRenderRate, 0.0, c.hostCycle ? 2.0 : 0.0, c.hostPosition);
            // Track 0 from the loop start; track 1 runs over the loop end
            // (its step on the end is never reached); track 2 starts at the
            // loop start half-way into its pattern, on step 2.
            Pattern(0, 1, 0, {0, 2}, 1);
            Part(0, 1, 0.0, 1.0, 0.0);
            Pattern(1, 0, 0, {0, 2}, 2);
            Part(1, 0, 1.5, 1.0, 0.0);
            Pattern(2, 0, 0, {2}, 3);
            Part(2, 0, 0.0, 2.0, 0.5);
            if (c.internal)
            {
                Song().SetInternalLoopRange(0.0, 2.0, false);
                Song().SetInternalLoopActive(true);
            }
            Song().SetActive(true);
            const TorvaRender::RenderResult r = Render();

            std::vector<int64_t> track0, track1, track2;
            for (int64_t pass = 0; pass < 3; ++pass)
            {
                track0.insert(track0.end(), {pass * kPass, pass * kPass + 12000});
                track1.push_back(pass * kPass + 36000);
                track2.push_back(pass * kPass);
            }
            EXPECT_EQ(Heard(r, 1), track0);
            EXPECT_EQ(Heard(r, 2), track1);
            EXPECT_EQ(Heard(r, 3), track2) << "each pass at the part's phase";
        }
}
