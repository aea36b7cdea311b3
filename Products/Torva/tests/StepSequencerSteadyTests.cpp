// Steady blocks in the step sequencer: an engine with nothing due only
// moves its last play position between the sub-blocks where its sixteenth
// or its centre step moves or a step could fall due. Two instances built alike hear the same blocks,
// one of them told which blocks are steady: after every sub-block both must
// hold the same engine states and click, and have started and posted the
// same notes, clicks and notices.
#include "Engine.h"
#include "EngineState.h"
#include "Metronome.h"
#include "PadState.h"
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
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace TorvaTest {
namespace {

// Counts what the sequencer asks for each engine: an engine that coasts is
// not asked.
class CountingTorva : public RecordingTorva
{
public:
    using RecordingTorva::RecordingTorva;
    Engine* GetEnginePtr(int engine) const noexcept override
    {
        if (engine >= 0 && engine < 8) ++asked[engine];
        return RecordingTorva::GetEnginePtr(engine);
    }
    mutable long asked[8] = {};
};

// One instance with its host, its own sequencer and what it started and posted.
struct Twin
{
    VST2TestHost host;
    CountingTorva* torva = nullptr;
    VoiceProbe probe;
    NoticeRecorder notices;
    std::unique_ptr<StepSequencer> sequencer;
    TimeInfo* time = nullptr;

    void Open()
    {
        torva = new CountingTorva(VST2TestHost::Callback());
        torva->Retain();
        host.Adopt(torva->getAeffect());
        int window = 0;
        host.Dispatch(effEditOpen, 0, 0, &window);
        host.Start(44100.0f, 4096);
        probe.SetTimeInfo(&torva->GetTransportTimeInfo());
        torva->GetVoiceManager()->SetProbe(&probe);
        Torva::Port* port = torva->GetMessagePort();
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &notices, port->EditorHandlers());
        torva->ProcessMessages();
        sequencer = std::make_unique<StepSequencer>(torva);
        time = const_cast<TimeInfo*>(torva->GetTimeInfo());
    }
    void Close()
    {
        sequencer.reset();
        Torva::Port* port = torva->GetMessagePort();
        if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&notices));
        host.Stop();
        torva->GetVoiceManager()->SetProbe(nullptr);
        host.Close();
    }
    EngineState& State(int e) { return torva->GetEngine(e)->GetEngineState(); }
    StepPattern& Pattern(int e, int p = 0) { return *torva->GetPatternPtr(e, p); }

    // Everything a sub-block may write, engine by engine, then the click.
    std::vector<double> Snapshot()
    {
        std::vector<double> seen;
        for (int e = 0; e < 8; ++e)
        {
            const EngineState& s = State(e);
            seen.insert(seen.end(), {s.GetLastPlaybackPosition(), static_cast<double>(s.GetLastNumberOf16ths()),
                                     static_cast<double>(s.GetCurrentLimitedStep()),
                                     static_cast<double>(s.GetIndexOfRecordingStep()), s.GetProcessOffset(),
                                     s.GetPhaseResync(), s.NeedsResync() ? 1.0 : 0.0,
                                     static_cast<double>(s.GetCurrentPattern()),
                                     static_cast<double>(s.GetSuppressedPads())});
            for (int t = 0; t < 64; ++t)
                seen.insert(seen.end(), {static_cast<double>(s.GetCurrentStep(t)), s.IsTrackLooping(t) ? 1.0 : 0.0,
                                         static_cast<double>(s.GetPadSupression(t))});
        }
        seen.push_back(torva->GetMetronome().GetClickState());
        seen.push_back(torva->GetMetronome().GetClickCountdown());
        return seen;
    }
    // The notes and clicks started and the notices posted since the last call.
    std::vector<double> Take()
    {
        std::vector<double> seen;
        for (int i = 0; i < probe.GetNumberOfNoteStarts(); ++i)
        {
            const VoiceProbe::NoteStart& n = probe.GetNoteStart(i);
            seen.insert(seen.end(), {static_cast<double>(n.pad), static_cast<double>(n.engine),
                                     static_cast<double>(n.step), static_cast<double>(n.pattern),
                                     static_cast<double>(n.velocity), n.start, n.duration});
        }
        for (int i = 0; i < probe.GetNumberOfClickStarts(); ++i)
            seen.insert(seen.end(), {-1.0, probe.GetClickStart(i).bar ? 1.0 : 0.0, probe.GetClickStart(i).offset});
        probe.ClearNoteStarts();
        probe.ClearClickStarts();
        notices.notices.Clear();
        torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(&notices);
        for (int i = 0; i < notices.notices.Count(); ++i)
        {
            const SeenMessage& m = notices.notices.At(i);
            seen.push_back(-2.0 - m.type);
            seen.insert(seen.end(), std::begin(m.index), std::end(m.index));
            seen.insert(seen.end(), std::begin(m.value), std::end(m.value));
        }
        return seen;
    }
};

// Eight engines, each a kind of engine the sequencer meets: 0 walks its
// steps, 1 and 7 play empty patterns, 2 is off, 3 is an empty triplet
// pattern at a 3/2 multiplier, 4 a Trigger pattern resynced at the start,
// 5 has no pattern, 6 counts a suppressed pad down over a short pattern.
void Build(Twin& twin)
{
    Torva& torva = *twin.torva;
    for (int e = 0; e < 8; ++e)
    {
        EngineState& state = twin.State(e);
        state.Initialize();
        state.SetCurrentPattern(0);
        state.SetPatternPower(e != 2);
        state.SetGateEnabled(true);
        state.SetLastPlayPosition(-1.0);
        state.SetLastNumberOf16ths(-1);
        state.SetProcessOffset(0.0);
        state.SetCurrentLimitedStep(0);
        torva.GetEngine(e)->SetSwingTemplateDepth(0.0f);
        const int steps = e == 3 ? 24 : e == 6 ? 5 : e == 7 ? 64 : 16;
        StepPattern& pattern = twin.Pattern(e);
        pattern.AllocateAllTracks(64);
        pattern.AllocateSteps(64);
        pattern.SetResolution(e == 3 ? StepPattern::SixteenthTriplet
                                     : e == 6 ? StepPattern::ThirtyTwoth : StepPattern::Sixteenth);
        pattern.SetNumberOfSteps(steps, true);
        pattern.SetSyncMode(e == 4 ? StepPattern::Trigger : StepPattern::Sync);
        for (int t = 0; t < 64; ++t)
            for (int s = 0; s < 64; ++s) pattern.GetTrackPtr(t)->GetStep(s)->SetStepOff();
    }
    for (int s = 0; s < 16; s += 4) twin.Pattern(0).GetTrackPtr(0)->GetStep(s)->SetStepOn();
    twin.Pattern(0).GetTrackPtr(1)->GetStep(6)->SetStepOn();
    twin.Pattern(2).GetTrackPtr(0)->GetStep(0)->SetStepOn();
    torva.GetEngine(3)->SetTempoNumerator(3);
    torva.GetEngine(3)->SetTempoDenominator(2);
    twin.State(4).SetNeedsResync(true);
    twin.State(5).SetCurrentPattern(-1);
    twin.State(6).SetPadSuppressed(5, 9);
    torva.GetMetronome().SetMuteStatus(false);
    torva.SetEngineSelections({1, uint64_t{1} << 1});
    twin.time->SetTempo(120.0);
    twin.time->SetSampleRate(44100.0f);
    twin.time->SetPlaying(true);
    twin.time->SetRecording(false);
}

// How a block is told to the steady instance.
enum class Told
{
    kNot,        // a block that is not steady
    kFromStart,  // steady from its first sub-block
    kAfterFirst, // its first sub-block started voices: steady from the second
};

struct Scene
{
    const char* name;
    long seconds;
    // Before block b (its first song position given), for both instances.
    std::function<void(int b, double position, Twin&)> before = nullptr;
    // Between the sub-blocks of block b, as another thread might.
    std::function<void(int b, long start, Twin&)> within = nullptr;
    // The song position after block b; negative: played on.
    std::function<double(int b, double position)> jump = nullptr;
};

// What one scene in one block size started, and what each instance asked of each engine.
struct Played
{
    size_t events = 0;
    long subBlocks = 0;
    long plain[8] = {};
    long steady[8] = {};
};

class SteadySequencer : public InstrumentTest
{
protected:
    void SetUp() override
    {
        VFoundation::VSeedSource::FixBaseSeed(42);
        InstrumentTest::SetUp();
        m_plain.Open();
        m_steady.Open();
    }
    void TearDown() override
    {
        m_plain.Close();
        m_steady.Close();
        InstrumentTest::TearDown();
        VFoundation::VSeedSource::UseClock();
    }

    // Builds both instances alike and plays the scene in blocks of `block`
    // frames, comparing them after every sub-block.
    Played Play(const Scene& scene, long block, void (*build)(Twin&))
    {
        Played played;
        for (Twin* twin : {&m_plain, &m_steady})
        {
            build(*twin);
            // Both sequencers draw the same numbers.
            VFoundation::VSeedSource::FixBaseSeed(42);
            twin->sequencer = std::make_unique<StepSequencer>(twin->torva);
            twin->Take();
            std::fill(std::begin(twin->torva->asked), std::end(twin->torva->asked), 0L);
        }
        const long samples = scene.seconds * 44100;
        double position = 0.0;
        bool same = true;
        for (int b = 0; same && static_cast<long>(b) * block < samples; ++b)
        {
            const long frames = std::min(block, samples - static_cast<long>(b) * block);
            const Told told = b % 5 == 4 ? Told::kNot : b % 3 == 2 ? Told::kAfterFirst : Told::kFromStart;
            for (Twin* twin : {&m_plain, &m_steady})
                if (scene.before) scene.before(b, position, *twin);
            for (long start = 0; same && start < frames; start += 32)
            {
                const long length = std::min(32L, frames - start);
                for (Twin* twin : {&m_plain, &m_steady})
                {
                    if (scene.within) scene.within(b, start, *twin);
                    twin->time->SetSubBlockPosition(position);
                }
                m_plain.sequencer->Process(static_cast<double>(start), static_cast<double>(length),
                                           static_cast<int>(start), static_cast<int>(start + length));
                {
                    ScopedRealtimeCheck check("a steady block's sub-block");
                    StepSequencer& sequencer = *m_steady.sequencer;
                    if (start == 0 && told == Told::kFromStart) sequencer.BeginSteadyBlock();
                    sequencer.Process(static_cast<double>(start), static_cast<double>(length),
                                      static_cast<int>(start), static_cast<int>(start + length));
                    if (start == 0 && told == Told::kAfterFirst) sequencer.BeginSteadyBlock();
                    if (start + length == frames && told != Told::kNot) sequencer.EndSteadyBlock();
                }
                for (Twin* twin : {&m_plain, &m_steady})
                    twin->torva->GetMetronome().Process(static_cast<int32_t>(frames));
                const std::vector<double> plain = m_plain.Snapshot(), steady = m_steady.Snapshot();
                const std::vector<double> heard = m_plain.Take(), heardSteady = m_steady.Take();
                same = plain == steady && heard == heardSteady;
                EXPECT_EQ(plain, steady) << "block " << b << ", sub-block at " << start;
                EXPECT_EQ(heard, heardSteady) << "block " << b << ", sub-block at " << start;
                played.events += heard.size();
                position += static_cast<double>(length) * (1.0 / 44100.0) * m_plain.time->GetTempo() / 60.0;
                ++played.subBlocks;
            }
            if (const double to = scene.jump ? scene.jump(b, position) : -1.0; to >= 0.0) position = to;
        }
        std::copy(std::begin(m_plain.torva->asked), std::end(m_plain.torva->asked), played.plain);
        std::copy(std::begin(m_steady.torva->asked), std::end(m_steady.torva->asked), played.steady);
        return played;
    }

    Twin m_plain;
    Twin m_steady;
};

const long kBlocks[] = {32, 300, 512, 4096};

TEST_F(SteadySequencer, EnginesWithNothingToPlayCoastAndEverySubBlockEndsAsTheFullWalkLeavesIt)
{
    const Scene scenes[] = {
        {"plain", 8},
        {"tempo changes", 8,
         [](int b, double, Twin& twin) {
             const double tempi[] = {120.0, 97.0, 173.25, 61.0};
             twin.time->SetTempo(tempi[b / 23 % 4]);
         }},
        {"loop wraps", 8, nullptr, nullptr,
         [](int, double position) { return position >= 9.5 ? position - 8.25 : -1.0; }},
        {"pattern lengths change", 8,
         [](int b, double, Twin& twin) {
             if (b == 31) twin.Pattern(1).SetNumberOfSteps(12, true);
             if (b == 47) twin.Pattern(7).SetNumberOfSteps(7, true);
             if (b == 53) twin.Pattern(3).SetNumberOfSteps(9, true);
             if (b == 61) twin.Pattern(1).SetNumberOfSteps(16, true);
         }},
        {"a first step gained", 8,
         [](int b, double, Twin& twin) {
             if (b == 29) twin.Pattern(1).GetTrackPtr(2)->GetStep(5)->SetStepOn();
             if (b == 43) twin.Pattern(6).GetTrackPtr(9)->GetStep(3)->SetStepOn();
         },
         [](int b, long start, Twin& twin) {
             // A loading thread's edit of a live pattern moves the on count.
             if (b == 37 && start == 128) twin.Pattern(3).GetTrackPtr(4)->GetStep(10)->SetStepOn();
         }},
        {"power, resync and the shown engine moved", 8,
         [](int b, double, Twin& twin) {
             if (b == 19) twin.State(2).SetPatternPower(true);
             if (b == 33) twin.State(4).SetNeedsResync(true);
             if (b == 41) twin.State(7).SetPatternPower(false);
         },
         [](int b, long start, Twin& twin) {
             // The editor moves the shown engine while a block plays.
             if (start == 96 && b % 13 == 5) twin.torva->SetEngineSelections({b % 8, uint64_t{1} << (b % 8)});
         }},
    };
    for (const Scene& scene : scenes)
        for (const long block : kBlocks)
        {
            SCOPED_TRACE(std::string(scene.name) + ", blocks of " + std::to_string(block));
            const Played played = Play(scene, block, Build);
            // Each run starts notes and clicks; the empty engine coasts
            // through most sub-blocks (a fifth of the blocks are not steady).
            EXPECT_GT(played.events, 0u);
            EXPECT_EQ(played.plain[7], played.subBlocks);
            if (block >= 300)
            {
                EXPECT_LT(played.steady[7] * 2, played.subBlocks) << "the empty engine does not coast";
            }
        }
}

// Eight engines that walk steps, each a way a step falls due between or on
// the sub-blocks' bounds: 0 on the grid, shifted early and late (across the
// pattern's wrap too), repeated and short; 1 swung; 2 drawing its
// probabilities at 32nd steps; 3 a triplet pattern at a 3/2 multiplier;
// 4 a long Trigger pattern resynced at the start; 5 a tie chain and a
// suppressed pad; 6 a track shorter than its pattern; 7 erasing held notes.
void BuildStepped(Twin& twin)
{
    Build(twin);
    Torva& torva = *twin.torva;
    const auto on = [&](int e, int t, int s, float shift = 0.5f) {
        Step& step = *twin.Pattern(e).GetTrackPtr(t)->GetStep(s);
        step.SetStepOn();
        step.SetGraphStatus(Step::Shift, shift);
        return &step;
    };
    for (int s = 0; s < 16; s += 4) on(0, 0, s);
    on(0, 1, 6, 0.2f);
    on(0, 2, 10, 0.95f);
    on(0, 3, 2)->SetGraphStatus(Step::Repeats, 0.5f);
    twin.Pattern(0).GetTrackPtr(3)->GetStep(2)->SetGraphStatus(Step::Duration, 0.3f);
    on(0, 4, 15, 0.9f);
    on(0, 5, 0, 0.1f);
    SwingTemplate swing;
    swing.SetNumberOfSteps(4);
    const double offsets[] = {0.0, 0.8, -0.5, 0.3};
    for (unsigned k = 0; k < 4; ++k) swing.SetStepValue(k, offsets[k]);
    torva.GetEngine(1)->SetSwingTemplate(swing);
    torva.GetEngine(1)->SetSwingTemplateDepth(0.75f);
    for (int s = 1; s < 16; s += 2) on(1, 0, s);
    on(1, 6, 9, 0.3f);
    twin.Pattern(2).GetTrackPtr(0)->GetStep(0)->SetStepOff();
    twin.Pattern(2).SetResolution(StepPattern::ThirtyTwoth);
    twin.State(2).SetPatternPower(true);
    for (int s = 1; s < 16; s += 2) on(2, 1, s)->SetGraphStatus(Step::Probability, 0.5f);
    on(3, 0, 0);
    on(3, 1, 5, 0.8f);
    on(3, 2, 11, 0.35f);
    twin.Pattern(4).SetNumberOfSteps(64, true);
    on(4, 0, 0);
    on(4, 3, 7, 0.7f);
    on(4, 3, 40, 0.05f);
    twin.State(5).SetCurrentPattern(0);
    on(5, 0, 4);
    on(5, 0, 5)->SetTied();
    on(5, 0, 6)->SetTied();
    on(5, 1, 9);
    twin.State(5).SetPadSuppressed(3, 1);
    twin.Pattern(6).SetNumberOfSteps(16, true);
    twin.Pattern(6).GetTrackPtr(2)->SetTrackLength(3);
    on(6, 2, 1);
    on(6, 0, 8, 0.6f);
    on(7, 0, 3);
    torva.GetEngine(7)->SetPadMode(Engine::Normal);
    twin.State(7).SetNoteEraseEnabled(true);
    // Held: the walk posts each step it passes to be erased (the synth's
    // queue is never drained here, so the step stays on).
    twin.State(7).DoNoteOn(0, 100, 0.0);
}

// Where engine 0's song position in sixteenths stands in its 16-step pattern.
double PlaceOfEngine0(Twin& twin)
{
    const double t = twin.State(0).GetLastPlaybackPosition();
    return t < 0.0 ? -1.0 : std::fmod(t, 16.0);
}

TEST_F(SteadySequencer, EnginesWithStepsCoastBetweenThemAndStartEveryNoteOnItsSubBlock)
{
    const Scene scenes[] = {
        {"plain", 8},
        {"tempo changes", 8,
         [](int b, double, Twin& twin) {
             const double tempi[] = {120.0, 97.0, 173.25, 61.0};
             twin.time->SetTempo(tempi[b / 23 % 4]);
         }},
        {"loop wraps", 8, nullptr, nullptr,
         [](int, double position) { return position >= 9.5 ? position - 8.25 : -1.0; }},
        {"shifts edited", 8,
         [](int b, double, Twin& twin) {
             if (b == 17) twin.Pattern(0).GetTrackPtr(1)->GetStep(6)->SetGraphStatus(Step::Shift, 0.8f);
             if (b == 41) twin.Pattern(1).GetTrackPtr(6)->GetStep(9)->SetGraphStatus(Step::Shift, 0.05f);
         },
         [](int, long, Twin& twin) {
             // Just before its grid time the late step is put back on the
             // grid, which moves no count; later in the cycle it is moved
             // late again.
             Step& late = *twin.Pattern(0).GetTrackPtr(2)->GetStep(10);
             const double place = PlaceOfEngine0(twin);
             if (place >= 9.97 && place < 9.99 && late.GetGraphStatus(Step::Shift) != 0.5f)
                 late.SetGraphStatus(Step::Shift, 0.5f);
             if (place >= 2.0 && place < 3.0 && late.GetGraphStatus(Step::Shift) == 0.5f)
                 late.SetGraphStatus(Step::Shift, 0.95f);
             // An early step pushed late while its window nears.
             Step& early = *twin.Pattern(0).GetTrackPtr(1)->GetStep(6);
             if (place >= 4.9 && place < 5.0) early.SetGraphStatus(Step::Shift, 0.7f);
             if (place >= 12.0 && place < 12.1) early.SetGraphStatus(Step::Shift, 0.2f);
             // A late step pulled earlier, into the stretch before its old time.
             Step& last = *twin.Pattern(0).GetTrackPtr(4)->GetStep(15);
             if (place >= 15.25 && place < 15.3 && last.GetGraphStatus(Step::Shift) != 0.7f)
                 last.SetGraphStatus(Step::Shift, 0.7f);
             if (place >= 3.0 && place < 4.0 && last.GetGraphStatus(Step::Shift) != 0.9f)
                 last.SetGraphStatus(Step::Shift, 0.9f);
         }},
        {"steps and ties switched", 8,
         [](int b, double, Twin& twin) {
             Step& tied = *twin.Pattern(5).GetTrackPtr(0)->GetStep(6);
             if (b % 7 == 3) tied.IsTiedToPrevious() ? tied.SetUnTied() : tied.SetTied();
         },
         [](int, long, Twin& twin) {
             // A step comes on just ahead of the window, in a coasting stretch.
             Step& step = *twin.Pattern(0).GetTrackPtr(6)->GetStep(13);
             const double place = PlaceOfEngine0(twin);
             if (place >= 12.6 && place < 12.9 && !step.IsStepOn()) step.SetStepOn();
             if (place >= 5.0 && place < 6.0 && step.IsStepOn()) step.SetStepOff();
         }},
        {"swing edited", 8, [](int b, double, Twin& twin) {
             if (b == 29) twin.torva->GetEngine(1)->SetSwingTemplateDepth(0.3f);
             if (b == 61) twin.torva->GetEngine(1)->SetSwingTemplateDepth(1.0f);
             if (b == 45)
             {
                 SwingTemplate swing;
                 swing.SetNumberOfSteps(3);
                 swing.SetStepValue(1, -0.9);
                 swing.SetStepValue(2, 0.6);
                 twin.torva->GetEngine(1)->SetSwingTemplate(swing);
             }
         }},
        {"power, resync and the shown engine moved", 8,
         [](int b, double, Twin& twin) {
             if (b == 19) twin.State(4).SetNeedsResync(true);
             if (b == 37) twin.State(0).SetPatternPower(false);
             if (b == 53) twin.State(0).SetPatternPower(true);
         },
         [](int b, long start, Twin& twin) {
             if (start == 96 && b % 13 == 5) twin.torva->SetEngineSelections({b % 8, uint64_t{1} << (b % 8)});
         }},
    };
    for (const Scene& scene : scenes)
        for (const long block : kBlocks)
        {
            SCOPED_TRACE(std::string(scene.name) + ", blocks of " + std::to_string(block));
            const Played played = Play(scene, block, BuildStepped);
            EXPECT_GT(played.events, 0u);
            if (block < 300) continue;
            // Blocks of a few sub-blocks take the full path on their first;
            // between steps the walking engines coast through most others.
            for (const int e : {0, 1, 2, 3, 4, 5})
                EXPECT_LT(played.steady[e] * 2, played.plain[e]) << "engine " << e << " does not coast";
        }
}

} // namespace
} // namespace TorvaTest
