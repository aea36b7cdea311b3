// Effective mute and solo with the notices they post, delayed voice starts
// through the step sequencer, the meters the voices raise, and the
// audio-thread entries under the real-time guard and beside a reading editor.
#include "Defines.h"
#include "Engine.h"
#include "EngineState.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "ScopedRealtimeCheck.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "TorvaTestSupport.h"
#include "VoiceManager.h"
#include "VoiceManagerProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using VFoundation::MakeRef;
using VFoundation::VObjectRef;

namespace {

// Keeps the e_updateEngineMuteSoloState notices of one side of the port.
class MuteSoloRecorder : public VMessaging::IMessageHandler
{
public:
    // One notice as the handler reads it: the engine from index 0, the mute mark from value 0 and
    // the solo mark from value 1.
    struct Notice
    {
        int32_t engine;
        bool mute, solo;
    };
    // Reserves room in advance. A recalculation brings eight notices to a side, so the short cases
    // append without the vector growing.
    MuteSoloRecorder() { m_notices.reserve(256); }
    void HandleMessage(VMessaging::Message* message) override
    {
        // Other messages pass through the same handler lists. Dropping them here lets the tests
        // compare exact counts.
        if (message->GetMessageType() != MessageType::e_updateEngineMuteSoloState) return;
        m_notices.push_back({message->GetMessageIndex(0), message->GetMessageValue(0).ValueAsBool(),
                             message->GetMessageValue(1).ValueAsBool()});
    }
    std::vector<Notice> m_notices;
};

// Holds the instrument's editor mutex from set-up to tear-down, so that notices are delivered just
// when a test asks for them. The mutex is recursive, which lets the test's own thread lock it
// again inside a call. The two recorders listen on opposite sides of the port.
class MuteSolo : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = MakeInstrument();
        m_lock = std::unique_lock<std::recursive_mutex>(m_torva->EditorMutex()); // no tick drains meanwhile
        Torva::Port* port = m_torva->GetMessagePort();
        // Drained before the recorders are registered, so what the set-up posted never shows up in
        // their counts.
        Drain(); // the set-up's own notices
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &m_editor, port->EditorHandlers());
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &m_synth, port->SynthHandlers());
        // Every pad gets its 8 layers: the layer marks are part of each case.
        auto* delegate = static_cast<ILayerSerializationDelegate*>(m_torva);
        for (int e = 0; e < Torva::kNumEngines; ++e)
            for (int p = 0; p < 64; ++p)
                for (int l = 0; l < 8; ++l)
                {
                    // SwapLayer takes the new layer and leaves the former one, if there was one,
                    // in outgoing, which releases it at the end of each round. Eight engines of 64
                    // pads with 8 layers make 4,096 layers.
                    VObjectRef<Layer> incoming = MakeRef<Layer>(e, p, l, delegate, m_torva->GetSongInfo());
                    VObjectRef<Layer> outgoing;
                    m_torva->GetPadPtr(e, p)->SwapLayer(static_cast<unsigned>(l), incoming, outgoing);
                }
    }
    // The port keeps plain pointers to the two recorders, so they are taken off its lists while
    // both still exist. The mutex belongs to the instrument and is let go before the base class
    // tears down, because a mutex must not be destroyed while it is held.
    void TearDown() override
    {
        Torva::Port* port = m_torva->GetMessagePort();
        const VFoundation::VClass* cls = VMessaging::TMessage<6, 3>::TheClass();
        if (auto* list = port->EditorHandlers().Find(cls)) std::erase(*list, &m_editor);
        if (auto* list = port->SynthHandlers().Find(cls)) std::erase(*list, &m_synth);
        m_lock.unlock();
        InstrumentTest::TearDown();
    }
    // Delivers both directions in turn: first what waits for the editor handlers, then what waits
    // for the synth handlers. A notice posted to both sides is in both recorders after one call.
    void Drain()
    {
        m_torva->GetMessagePort()->ProcessEditorMessages();
        m_torva->ProcessMessages();
    }

    Torva* m_torva = nullptr;
    std::unique_lock<std::recursive_mutex> m_lock;
    MuteSoloRecorder m_editor;
    MuteSoloRecorder m_synth;
};

enum class Switch
{
    EngineMute,
    EngineSolo,
    PadMute,
    PadSolo,
    LayerMute,
    LayerSolo,
};

// One switch to turn on. The indices that a switch does not need, such as the pad and layer of an
// engine switch, are written as 0 and ignored by Apply.
struct Action
{
    Switch which;
    int engine, pad, layer;
};

// The setters take the innermost index first, layer then pad then engine, the reverse of the order
// in Action. All of them are plain integers, so a swapped pair would compile without complaint.
void Apply(Torva& torva, const Action& a)
{
    switch (a.which)
    {
    case Switch::EngineMute: torva.SetEngineMuteStatus(a.engine, true); break;
    case Switch::EngineSolo: torva.SetEngineSoloStatus(a.engine, true); break;
    case Switch::PadMute: torva.SetPadMuteStatus(a.pad, a.engine, true); break;
    case Switch::PadSolo: torva.SetPadSoloStatus(a.pad, a.engine, true); break;
    case Switch::LayerMute: torva.SetLayerMuteStatus(a.layer, a.pad, a.engine, true); break;
    case Switch::LayerSolo: torva.SetLayerSoloStatus(a.layer, a.pad, a.engine, true); break;
    }
}

// Expected marks: a muted engine mutes its pads and a muted pad its layers;
// besides that, the pads and layers listed.
struct Expected
{
    // Bit e stands for engine e, here and in the two marks below. Pads and layers of an engine or
    // pad muted here need no entry of their own, because the test derives them.
    uint8_t mutedEngines;
    std::vector<std::pair<int, uint64_t>> mutedPads;               // (engine, pads)
    std::vector<std::tuple<int, int, uint8_t>> mutedLayers;        // (engine, pad, layers)
    // The marks sent in the notices, which differ from mutedEngines. An engine that still plays
    // carries a mute mark when one of its pads or layers is switched to mute, but not when its
    // pads are silent merely because another is soloed.
    uint8_t muteMarks, soloMarks;
};

// Checks the effective marks on engines, pads and layers, and then the notices of a single
// recalculation, which must be one for each engine on each side of the port.
TEST_F(MuteSolo, EffectiveMarksAndTheirNoticesForEachCase)
{
    const uint64_t allPads = ~0ull;
    struct Case
    {
        const char* what;
        std::vector<Action> actions;
        Expected expected;
    };
    // A solo anywhere mutes whatever has no solo in it: with engines 2 and 5 soloed, 0xDB has just
    // bits 2 and 5 clear, and 0x24 has just those set. Mute wins over solo, so a muted and soloed
    // engine 6 gives 0xFF. In the last case engine 0 is not muted itself, but all its pads are:
    // pad 1 by its own switch, the others by the solo.
    const std::vector<Case> cases = {
        {"nothing soloed or muted", {}, {0, {}, {}, 0, 0}},
        {"one layer of pad 3 of engine 0 soloed",
         {{Switch::LayerSolo, 0, 3, 2}},
         {0xFE, {{0, allPads & ~(1ull << 3)}}, {{0, 3, uint8_t(~(1u << 2))}}, 0xFE, 0x01}},
        {"engine 2 and a pad of engine 5 soloed",
         {{Switch::EngineSolo, 2, 0, 0}, {Switch::PadSolo, 5, 7, 0}},
         {0xDB, {{5, allPads & ~(1ull << 7)}}, {}, 0xDB, 0x24}},
        {"a muted pad marks its playing engine",
         {{Switch::PadMute, 1, 4, 0}},
         {0, {{1, 1ull << 4}}, {}, 0x02, 0}},
        {"a muted layer marks its engine",
         {{Switch::LayerMute, 3, 10, 1}},
         {0, {}, {{3, 10, 0x02}}, 0x08, 0}},
        {"a muted, soloed engine stays muted and its solo mutes the rest",
         {{Switch::EngineMute, 6, 0, 0}, {Switch::EngineSolo, 6, 0, 0}},
         {0xFF, {}, {}, 0xFF, 0x40}},
        {"a soloed pad and a pad with a soloed layer share engine 4",
         {{Switch::PadSolo, 4, 5, 0}, {Switch::LayerSolo, 4, 9, 0}},
         {0xEF, {{4, allPads & ~((1ull << 5) | (1ull << 9))}}, {{4, 9, 0xFE}}, 0xEF, 0x10}},
        {"a soloed layer in a muted pad",
         {{Switch::PadMute, 0, 1, 0}, {Switch::LayerSolo, 0, 1, 4}},
         {0xFE, {{0, allPads}}, {}, 0xFF, 0x01}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Turns off the switches left by the case before. The recalculation that follows refreshes
        // the effective marks, so a case without actions also starts from a known state.
        for (int e = 0; e < Torva::kNumEngines; ++e)
        {
            m_torva->GetEngine(e)->UnmuteAll();
            m_torva->GetEngine(e)->UnsoloAll();
        }
        m_torva->RecalculateMixerEffectiveMuteStatus();
        for (const Action& a : c.actions) Apply(*m_torva, a);
        // Switches that change recalculate and post notices of their own. These are delivered and
        // thrown away, so that the lists compared below come from the one explicit recalculation
        // that follows.
        Drain();
        m_editor.m_notices.clear();
        m_synth.m_notices.clear();
        m_torva->RecalculateMixerEffectiveMuteStatus();
        Drain();

        for (int e = 0; e < Torva::kNumEngines; ++e)
        {
            const bool engineMuted = (c.expected.mutedEngines >> e) & 1u;
            ASSERT_EQ(m_torva->IsEngineEffectivelyMuted(e), engineMuted) << "engine " << e;
            uint64_t pads = 0;
            for (const auto& [engine, mask] : c.expected.mutedPads)
                if (engine == e) pads = mask;
            for (int p = 0; p < 64; ++p)
            {
                // Mute is passed downwards: a pad is muted with its engine, and a layer with its
                // pad. The listed masks add to this and never take away from it.
                const bool padMuted = engineMuted || ((pads >> p) & 1u);
                ASSERT_EQ(m_torva->GetPadPtr(e, p)->IsEffectivelyMuted(), padMuted) << e << "/" << p;
                // The same answer is asked for in two ways, from the pad itself and from the
                // instrument, which takes the pad before the engine.
                ASSERT_EQ(m_torva->IsPadEffectivelyMuted(p, e), padMuted) << e << "/" << p;
                uint8_t layers = 0;
                for (const auto& [engine, pad, mask] : c.expected.mutedLayers)
                    if (engine == e && pad == p) layers = mask;
                for (int l = 0; l < 8; ++l)
                    ASSERT_EQ(m_torva->GetLayerPtr(e, p, l)->IsEffectivelyMuted(), padMuted || ((layers >> l) & 1u))
                        << e << "/" << p << "/" << l;
            }
        }
        for (const MuteSoloRecorder* side : {&m_editor, &m_synth})
        {
            // Stops the test unless there are exactly eight notices, since the loop reads entries
            // 0 to 7. The order is checked as well: notice e has to be about engine e.
            ASSERT_EQ(side->m_notices.size(), 8u) << (side == &m_editor ? "editor" : "synth");
            for (int e = 0; e < Torva::kNumEngines; ++e)
            {
                EXPECT_EQ(side->m_notices[e].engine, e);
                EXPECT_EQ(side->m_notices[e].mute, bool((c.expected.muteMarks >> e) & 1u)) << "engine " << e;
                EXPECT_EQ(side->m_notices[e].solo, bool((c.expected.soloMarks >> e) & 1u)) << "engine " << e;
            }
        }
    }
}

TEST_F(MuteSolo, UnchangedSwitchesAndMissingObjectsRecalculateNothing)
{
    const VoiceManager& voices = *m_torva->GetVoiceManager();
    // One changed switch recalculates once and so gives eight notices on each side; a second
    // recalculation would show as sixteen.
    m_torva->SetPadSoloStatus(2, 1, true);
    Drain();
    EXPECT_EQ(m_editor.m_notices.size(), 8u);
    EXPECT_EQ(m_synth.m_notices.size(), 8u);
    // The voices' play table follows every recalculation.
    EXPECT_EQ(voices.GetPlayTableEntry(1, 2, -1), 1);
    EXPECT_EQ(voices.GetPlayTableEntry(1, 0, -1), 0) << "an unsoloed pad beside a soloed one";
    // A -1 asks about the level above: (1, 2, -1) is pad 2 of engine 1 as a whole, and (3, -1, -1)
    // is engine 3 itself.
    EXPECT_EQ(voices.GetPlayTableEntry(3, -1, -1), 0) << "an engine without a solo";

    m_editor.m_notices.clear();
    m_synth.m_notices.clear();
    // These six calls repeat the state that already holds. The last reaches the far corner of the
    // range, layer 7 of pad 63 of engine 7, so its silence comes from the unchanged state and not
    // from the index.
    m_torva->SetPadSoloStatus(2, 1, true); // already soloed
    m_torva->SetEngineMuteStatus(0, false);
    m_torva->SetEngineSoloStatus(3, false);
    m_torva->SetPadMuteStatus(0, 0, false);
    m_torva->SetLayerMuteStatus(0, 0, 0, false);
    m_torva->SetLayerSoloStatus(7, 63, 7, false);
    // Indices one past the end and a negative one. Ignoring them must also mean no recalculation,
    // which would show up as notices.
    m_torva->SetEngineMuteStatus(8, true); // no such engine, pad or layer
    m_torva->SetPadMuteStatus(64, 0, true);
    m_torva->SetLayerSoloStatus(8, 0, 0, true);
    m_torva->SetLayerMuteStatus(0, -1, 0, true);
    Drain();
    EXPECT_TRUE(m_editor.m_notices.empty());
    EXPECT_TRUE(m_synth.m_notices.empty());
    EXPECT_FALSE(m_torva->IsPadEffectivelyMuted(0, 8));
    // Engine 0 is muted at this point, by the solo in engine 1. A pad that does not exist still
    // reads as not muted, so the index is judged before the engine's mute.
    EXPECT_FALSE(m_torva->IsPadEffectivelyMuted(64, 0));
}

// Calls StartVoiceDelayed directly and reads back, through the probe, the step and the shift that
// the voice manager received.
TEST_F(MuteSolo, DelayedVoiceStartsCarryStepAndTiming)
{
    m_torva->setSampleRate(48000.0f);
    TimeInfo& time = const_cast<TimeInfo&>(*m_torva->GetTimeInfo()); // the block sets these; none runs here
    time.SetSampleRate(48000.0f);
    time.SetTempo(120.0); // 24,000 samples a quarter note
    Engine* engine = m_torva->GetEngine(2);
    EngineState& state = engine->GetEngineState();
    // Pattern 4 and recording step 5 are not zero, so a voice start that left them at a default
    // would be noticed.
    state.SetCurrentPattern(4);
    state.SetIndexOfRecordingStep(5);
    VoiceManager& voices = *m_torva->GetVoiceManager();
    TorvaTest::VoiceProbe probe;
    voices.SetProbe(&probe);
    // Sixteen steps of 0.25 make the pattern 4 quarter notes long, and the cases before the
    // trigger rest on that length.
    ASSERT_EQ(engine->GetPatternPtr(4)->GetNumberOfSteps(), 16u); // sixteenth steps of 0.25 quarter notes

    struct Case
    {
        const char* what;
        bool playing, power;
        int source;
        double songPosition, trigger, offset;
        int step;
        double timing;
    };
    // The shift is the distance to the nearer step edge divided by 0.5, two steps. At 1.05 it is
    // 0.05 / 0.5 = 0.1; at 1.2 it is -0.05 / 0.5 = -0.1. The middle, 0.125, still counts from the
    // step's start. An offset of 1,200 samples adds 1,200 / 24,000 = 0.05. Position 0.3 with
    // trigger 9.25 is -8.95, and three lengths of 4 bring it to 3.05, again 0.05 into a step.
    const Case cases[] = {
        {"0.05 into a step", true, true, -1, 1.05, 0.0, 0.0, 5, 0.1},
        {"0.2 into a step", true, true, -1, 1.2, 0.0, 0.0, 5, -0.1},
        {"0.125 in: the last early", true, true, -1, 1.125, 0.0, 0.0, 5, 0.25},
        {"0.13 in: late", true, true, -1, 1.13, 0.0, 0.0, 5, 0.26 - 0.5},
        {"0.05 in through the offset", true, true, -1, 1.0, 0.0, 1200.0, 5, 0.1},
        {"before the trigger, one length back", true, true, -1, 1.05, 2.0, 0.0, 5, 0.1},
        {"before the trigger, several lengths back", true, true, -1, 0.3, 9.25, 0.0, 5, 0.1},
        {"stopped", false, true, -1, 1.2, 0.0, 0.0, -1, 0.0},
        {"pattern power off", true, false, -1, 1.2, 0.0, 0.0, -1, 0.0},
        {"a step's note", true, true, 11, 1.2, 0.0, 0.0, 11, 0.0},
    };
    for (const Case& c : cases)
    {
        time.SetPlaying(c.playing);
        time.SetSongPosition(c.songPosition);
        state.SetPatternPower(c.power);
        state.SetPatternTriggerPPQPos(c.trigger);
        // Emptied for each case, so that note start 0 is the one this case caused.
        probe.ClearNoteStarts();
        // A source of -1 is a live note: it takes the recording step and a shift, provided the
        // transport plays and the pattern has power. Otherwise its step stays -1. A source of 0 or
        // more, like 11, is passed on as the step with no shift.
        m_torva->StartVoiceDelayed(c.source, 9, 2, 100, c.offset, 0.25);
        ASSERT_EQ(probe.GetNumberOfNoteStarts(), 1) << c.what;
        const TorvaTest::VoiceProbe::NoteStart& start = probe.GetNoteStart(0);
        EXPECT_EQ(start.step, c.step) << c.what;
        EXPECT_NEAR(start.shift, c.timing, 1e-9) << c.what;
        EXPECT_EQ(start.pad, 9u);
        EXPECT_EQ(start.engine, 2u);
        EXPECT_EQ(start.pattern, 4);
        EXPECT_EQ(start.velocity, 100u) << "a live note keeps its velocity";
        EXPECT_EQ(start.start, c.offset);
        EXPECT_EQ(start.pitch, 0.25);
        EXPECT_TRUE(start.live);
        EXPECT_EQ(start.duration, -1.0) << "a live note has no fixed length";
    }

    time.SetPlaying(false);
    probe.ClearNoteStarts();
    m_torva->StartVoiceDelayed(-1, 0, 2, 1, 0.0, 0.0);
    m_torva->StartVoiceDelayed(-1, 0, 8, 1, 0.0, 0.0); // no engine: no voice
    // The first call counts and the second, for engine 8, does not. A count of 1 shows that the
    // missing engine is what stopped it.
    EXPECT_EQ(probe.GetNumberOfNoteStarts(), 1);
    // The probe is a local object, so the voice manager has to forget it before the test returns.
    voices.SetProbe(nullptr);
}

// The setters take the lowest and highest sample of the left side, then of the right, and the
// meter keeps the larger magnitude: -0.7 and 0.3 give 0.7.
TEST_F(MuteSolo, MetersKeepTheLargestMagnitudePerSide)
{
    IStepSequencerDelegate* voices = m_torva;
    IEditorDelegate* editor = m_torva;
    // No level written here reaches 9, so a result of 0 was really stored by the getter and not
    // left over.
    float left = 9.0f, right = 9.0f;

    // A hard-left signal never shows on the right meter.
    voices->SetEngineOutputLevel(-0.8f, 0.9f, 0.0f, 0.0f, 1);
    editor->GetEngineOutputLevels(1, left, right);
    EXPECT_EQ(left, 0.9f);
    EXPECT_EQ(right, 0.0f);
    // The left side brings a smaller peak than before. Its meter stays at 0.9, which also shows
    // that the read in between did not reset it.
    voices->SetEngineOutputLevel(-0.1f, 0.2f, -0.7f, 0.3f, 1);
    editor->GetEngineOutputLevels(1, left, right);
    EXPECT_EQ(left, 0.9f) << "held";
    EXPECT_EQ(right, 0.7f);

    // Pad meters only for the current engine (0), layer meters only for its
    // current pad (0); the pad asked of a layer meter does not matter.
    voices->SetPadOutputLevel(0.0f, 0.5f, -0.25f, 0.0f, 0, 7);
    // Engine 1 is not the current engine, so this level is dropped, and its meter must read 0
    // further down.
    voices->SetPadOutputLevel(0.0f, 0.5f, -0.25f, 0.0f, 1, 7);
    voices->SetLayerOutputLevel(0.3f, 0.0f, 0.0f, -0.6f, 0, 0, 2);
    voices->SetLayerOutputLevel(1.0f, 1.0f, 1.0f, 1.0f, 0, 1, 3);
    voices->SetLayerOutputLevel(1.0f, 1.0f, 1.0f, 1.0f, 1, 0, 4);
    voices->SetLayerOutputLevel(1.0f, 1.0f, 1.0f, 1.0f, 0, 0, 8); // no layer 8
    editor->GetPadOutputLevels(0, 7, left, right);
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(right, 0.25f);
    editor->GetPadOutputLevels(1, 7, left, right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    editor->GetLayerOutputLevels(0, 55, 2, left, right);
    EXPECT_EQ(left, 0.3f);
    EXPECT_EQ(right, 0.6f);
    // Layers 3 and 4 were written above for another pad and another engine. They must read 0, or a
    // level would appear on the meters of the wrong layer.
    for (int layer : {3, 4})
    {
        editor->GetLayerOutputLevels(0, 0, layer, left, right);
        // Meter levels are magnitudes and never negative, so a sum of 0 means that both sides are
        // 0.
        EXPECT_EQ(left + right, 0.0f) << layer;
    }

    // A missing engine state reads 0, 0; an aux bus outside 0 .. 3 writes nothing.
    left = right = 9.0f;
    editor->GetEngineOutputLevels(8, left, right);
    EXPECT_EQ(left + right, 0.0f);
    left = right = 9.0f;
    editor->GetPadOutputLevels(8, 0, left, right);
    EXPECT_EQ(left + right, 0.0f);
    // A bad bus index behaves unlike a missing engine: the outputs are left as they were. A caller
    // has to give them a value before asking.
    for (int aux : {-1, 4})
    {
        left = right = 9.0f;
        editor->GetGlobalAuxOutputLevels(aux, left, right);
        EXPECT_EQ(left, 9.0f) << aux;
        EXPECT_EQ(right, 9.0f) << aux;
    }
    editor->GetGlobalAuxOutputLevels(3, left, right);
    EXPECT_EQ(left + right, 0.0f);
}

TEST_F(MuteSolo, AudioThreadEntriesNeitherAllocateNorLock)
{
    // The arrays are declared outside the guarded block, so the references they hold are released
    // after the real-time check has ended.
    std::array<VObjectRef<Pad>, 64> pads;
    std::array<VObjectRef<Layer>, 512> layers;
    IStepSequencerDelegate* voices = m_torva;
    TorvaTest::VoiceProbe probe;
    m_torva->GetVoiceManager()->SetProbe(&probe);
    // Playing with the pattern power on sends the live voice start below through the calculation
    // of step and shift, and not just the short way past it.
    const_cast<TimeInfo&>(*m_torva->GetTimeInfo()).SetPlaying(true);
    m_torva->GetEngine(0)->GetEngineState().SetPatternPower(true);
    {
        // The check covers this block up to its closing brace. Whatever is called inside must
        // neither allocate nor lock, and that includes the notices posted by the mute and solo
        // switches.
        TorvaTest::ScopedRealtimeCheck check("editor delegate audio-thread entries");
        m_torva->SetLayerSoloStatus(1, 3, 0, true);
        m_torva->SetLayerMuteStatus(2, 3, 0, true);
        m_torva->SetPadSoloStatus(4, 1, true);
        m_torva->SetPadMuteStatus(5, 1, true);
        m_torva->SetEngineSoloStatus(2, true);
        m_torva->SetEngineMuteStatus(3, true);
        m_torva->RecalculateMixerEffectiveMuteStatus();
        m_torva->StartVoiceDelayed(-1, 4, 0, 90, 17.0, 0.0);
        m_torva->StartVoiceDelayed(3, 4, 1, 90, 17.0, 0.0);
        voices->SetEngineOutputLevel(0.1f, 0.2f, 0.3f, 0.4f, 0);
        voices->SetPadOutputLevel(0.1f, 0.2f, 0.3f, 0.4f, 0, 0);
        voices->SetLayerOutputLevel(0.1f, 0.2f, 0.3f, 0.4f, 0, 0, 0);
        // The lookups run for the current engine and for another one, mostly with the highest pad,
        // layer, pattern and track numbers.
        for (int i = 0; i < 2; ++i)
        {
            (void)voices->GetEnginePtr(i);
            (void)voices->GetEngineStatePtr(i);
            (void)voices->GetPadPtr(i, 63);
            (void)voices->GetLayerPtr(i, 63, 7);
            (void)voices->GetPatternPtr(i, 23);
            (void)voices->GetTrackPtr(i, 23, 63);
            (void)voices->GetPad(i, 1);
            (void)voices->GetLayer(i, 1, 1);
            (void)voices->GetTrack(i, 0, 0);
            (void)m_torva->GetEffectChain(i, 1, 1);
        }
        m_torva->SetModifiers(true, false);
        // The mask 0b1011 has bits 0, 1 and 3 set, so three pads come back.
        EXPECT_EQ(m_torva->GetSelectedPads(0, 0b1011, pads), 3);
        // 64 pads with 8 layers each fill all 512 places of the array. The next call then writes
        // over the first eight while they still hold layers, which must not free anything under
        // the check.
        EXPECT_EQ(m_torva->GetSelectedLayers(0, ~0ul, 0, layers), 512);
        EXPECT_EQ(m_torva->GetSelectedLayers(0, 1, 0, layers), 8) << "overwriting held entries frees nothing";
        m_torva->SetEngineSelections({1, 2});
        m_torva->SetPadSelections(1, {3, 8});
        m_torva->SetLayerSelections(1, 3, {0, 1});
        voices->SuppressStep(1, 3);
        EXPECT_FALSE(voices->IsGlobalAuxSoloed());
        EXPECT_TRUE(voices->IsPadEffectivelyMuted(5, 1));
        (void)voices->IsEngineEffectivelyMuted(3);
        (void)voices->GetCurrentStep(1);
        (void)voices->IsPadTheCurrentPadOfTheCurrentEngine(3, 1);
    }
    // Confirms that the voice starts in the guarded block reached the voice manager, so the check
    // did not merely watch calls that returned early.
    EXPECT_GT(probe.GetNumberOfNoteStarts(), 0);
    m_torva->GetVoiceManager()->SetProbe(nullptr);
}

// The audio side switches, recalculates, raises meters and moves selections
// while an editor thread reads them and drains the notices.
TEST_F(MuteSolo, EditorReadsBesideTheAudioThread)
{
    std::atomic<bool> done{false};
    // This thread plays the editor: it reads marks, meters and selections without pause and
    // delivers the editor's notices. The test thread plays the audio side and holds the fixture's
    // mutex the whole time.
    std::thread editor([&] {
        Torva::Port* port = m_torva->GetMessagePort();
        float left = 0, right = 0;
        unsigned long padMask = 0, layerMask = 0;
        // The acquire here pairs with the release store after the loop, so the thread sees the
        // audio side's work as finished when it leaves.
        while (!done.load(std::memory_order_acquire))
        {
            for (int e = 0; e < Torva::kNumEngines; ++e)
            {
                (void)m_torva->IsEngineEffectivelyMuted(e);
                (void)m_torva->IsPadEffectivelyMuted(3, e);
                m_torva->GetEngineOutputLevels(e, left, right);
            }
            m_torva->GetPadOutputLevels(0, 3, left, right);
            m_torva->GetLayerOutputLevels(0, 3, 1, left, right);
            (void)m_torva->AreMultiplePadsSelected();
            (void)m_torva->AreMultipleLayersSelected();
            m_torva->GetSelectionOptions(0, 3, padMask, layerMask);
            (void)m_torva->GetCurrentPadOfCurrentEngineIndex();
            // During the run m_editor is filled from this thread alone, while m_synth is filled
            // from the test thread. Calling the fixture's Drain on the test thread would run the
            // editor handlers there too and make both threads write to one vector.
            port->ProcessEditorMessages();
        }
    });
    // The switches alternate, so after the first round, which asks for what already holds, each
    // round brings real changes and recalculations.
    for (int i = 0; i < 2000; ++i)
    {
        const bool on = (i & 1) != 0;
        m_torva->SetLayerSoloStatus(1, 3, 0, on);
        m_torva->SetPadMuteStatus(3, 1, on);
        m_torva->SetEngineOutputLevel(0.0f, float(i) / 2000.0f, 0.0f, 0.1f, static_cast<unsigned>(i % 8));
        m_torva->SetPadOutputLevel(0.0f, 0.5f, 0.0f, 0.5f, 0, 3);
        m_torva->SetLayerOutputLevel(0.0f, 0.5f, 0.0f, 0.5f, 0, 0, 1);
        // Selects pad i % 64 and pad 0 together: for i = 5 the mask is 0x21. The selection thus
        // moves between one pad and two while the editor thread asks whether several are selected.
        m_torva->SetPadSelections(0, {i % 64, (1ull << (i % 64)) | 1});
        m_torva->SetModifiers(on, !on);
        m_torva->ProcessMessages(); // the to-synth copies of the notices
    }
    done.store(true, std::memory_order_release);
    // The recorder is read after the join, when nothing can append to it any longer.
    editor.join();
    EXPECT_FALSE(m_editor.m_notices.empty());
}

} // namespace
