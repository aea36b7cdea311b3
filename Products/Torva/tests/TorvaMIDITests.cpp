// MIDI in through the test host: the event store and its order, the first
// pass by pad mode and note-map entry, the queued handlers at their sample,
// the MIDI monitor, learning a controller, the start that waits for a note,
// and note repeat across blocks.
#include "TorvaAudioBlockFixture.h"

#include "Binding.h"
#include "BindingMap.h"
#include "Convertor.h"
#include "SceneManager.h"

namespace {

using namespace TorvaTest;

class MIDIIn : public BlockTest
{
protected:
    void SetUp() override
    {
        BlockTest::SetUp();
        m_host.Dispatch(effSetBlockSize, 0, 64); // the declared size limits the offsets
    }
    // One block of 64 with these events: {offset, status, data1, data2}.
    void BlockWith(std::initializer_list<std::array<int, 4>> events)
    {
        SendMidi(events);
        ScopedRealtimeCheck check("a block with MIDI");
        Block(64);
    }
    void SetCurrentPad(int engine, int pad)
    {
        State(engine).SetPadSelection({pad, uint64_t{1} << pad});
    }
    // The messages the MIDI input handed on, without what their handlers
    // then told the song recorder.
    std::vector<SeenMessage> HandedOn() const
    {
        std::vector<SeenMessage> on;
        for (int i = 0; i < m_torva->handled.Count(); ++i)
        {
            const SeenMessage& seen = m_torva->handled.At(i);
            if (seen.type != MT::e_songArmRecord && seen.type != MT::e_updateEngineMuteSoloState &&
                (seen.type < MT::e_updatePatternStarted || seen.type > MT::e_updatePatternStopped) &&
                seen.type != MT::e_updatePatternPower)
                on.push_back(seen);
        }
        return on;
    }
};

TEST_F(MIDIIn, TheStoreKeeps511EventsInOffsetOrderWithControllersFirstAtEqualOffsets)
{
    m_host.ClearEvents();
    for (int i = 0; i < 512; ++i) m_host.AddMidiEvent(60, 0xB0, 20, 1);
    {
        ScopedRealtimeCheck check("processEvents");
        m_host.SendEvents();
    }
    EXPECT_EQ(m_torva->GetStoredMIDIEventCount(), 511) << "the 512th is dropped";
    Block(64);
    EXPECT_EQ(m_torva->GetStoredMIDIEventCount(), 0);

    // The sampler hears the sorted events too: armed for a note, it starts
    // at the first note-on's offset.
    Sampler* sampler = m_torva->GetSampler();
    sampler->SetRecordSource(Sampler::kRecordSourceExternal);
    sampler->SetStartMode(ISamplerEditorDelegate::kStartMIDI);
    sampler->ArmRecord();
    m_torva->firstPass.clear();
    BlockWith({{5, 0x90, 40, 100}, {5, 0xB0, 7, 1}, {3, 0x90, 41, 100}, {5, 0xE0, 0, 64}, {5, 0xB0, 8, 1}});
    const auto& order = m_torva->firstPass;
    EXPECT_EQ(sampler->GetState(), Sampler::kRecording);
    EXPECT_EQ(sampler->GetRecorded(), 61u) << "from frame 3 of 64";
    EXPECT_EQ(order, (std::vector<std::pair<unsigned, int>>{{0x90, 41}, {0xB0, 7}, {0xB0, 8}, {0x90, 40}, {0xE0, 0}}));
}

TEST_F(MIDIIn, PadNotesPlayByPadModeAtTheirOffsetLimitedToTheBlockSize)
{
    SetCurrentPad(0, 4);
    State(0).SetNumVisiblePads(1);
    struct Case
    {
        const char* name;
        Engine::PadMode mode;
        std::array<int, 4> event;
        uint32_t type; // 0: nothing
        int32_t engine, pad;
        double value0, value1, value2;
    };
    const double velocityFor9 = Convertor::ConvertPadToVelocity(9, 1);
    const Case cases[] = {
        {"normal", Engine::Normal, {12, 0x90, 40, 100}, MT::e_playSound, 0, 4, 100, 12, 1},
        {"offset limited", Engine::Normal, {64, 0x90, 41, 90}, MT::e_playSound, 0, 5, 90, 63, 1},
        {"offset beyond", Engine::Normal, {65, 0x90, 41, 90}, 0, 0, 0, 0, 0, 0},
        {"negative offset", Engine::Normal, {-1, 0x90, 41, 90}, 0, 0, 0, 0, 0, 0},
        {"velocity 0 stops", Engine::Normal, {3, 0x90, 42, 0}, MT::e_stopSound, 0, 6, 3, 0, 0},
        {"note-off", Engine::Normal, {3, 0x80, 42, 64}, MT::e_stopSound, 0, 6, 3, 0, 0},
        {"chromatic", Engine::Chromatic, {0, 0x90, 50, 80}, MT::e_playSoundWithPitch, 0, 4, 80, 0, 10},
        {"chromatic off", Engine::Chromatic, {0, 0x80, 50, 80}, MT::e_stopSoundWithPitch, 0, 4, 0, 10, 0},
        {"velocity", Engine::Velocity, {7, 0x90, 45, 20}, MT::e_playSound, 0, 4, velocityFor9, 7, 1},
        {"solo engine 1", Engine::MuteAndSolo, {0, 0x90, 45, 20}, MT::e_soloEngine, 1, -1, 1, 0, 0},
        {"mute engine 3", Engine::MuteAndSolo, {0, 0x90, 39, 20}, MT::e_muteEngine, 3, -1, 1, 0, 0},
        {"pad 16 does nothing", Engine::MuteAndSolo, {0, 0x90, 52, 20}, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_torva->GetEngine(0)->SetPadMode(c.mode);
        m_torva->handled.Clear();
        BlockWith({c.event});
        const std::vector<SeenMessage> on = HandedOn();
        if (c.type == 0)
        {
            EXPECT_TRUE(on.empty());
            continue;
        }
        ASSERT_EQ(on.size(), 1u);
        const SeenMessage& seen = on[0];
        EXPECT_EQ(seen.type, c.type);
        EXPECT_EQ(seen.index[0], c.engine);
        EXPECT_EQ(seen.index[1], c.pad);
        EXPECT_EQ(seen.value[0], c.value0);
        EXPECT_EQ(seen.value[1], c.value1);
        EXPECT_EQ(seen.value[2], c.value2);
    }
    m_torva->GetEngine(0)->SetPadMode(Engine::Normal);
    TakeNotices();
    BlockWith({{0, 0x90, 40, 100}});
    const SeenMessage* started = TakeNotices().Find(MT::e_voiceStarted);
    ASSERT_NE(started, nullptr) << "the editor hears of a note on the current engine";
    EXPECT_EQ(started->index[1], 4);
}

// The note map's layout is fixed: channel 11 holds scenes 0 .. 95 on notes
// 0 .. 95, and its higher notes do nothing.
TEST_F(MIDIIn, SceneNotesQueueASceneChangeOnAndOff)
{
    TakeNotices();
    BlockWith({{9, 0x9A, 95, 100}, {9, 0x9A, 96, 100}, {11, 0x8A, 95, 0}});
    // Scene 95 switched on at sample 9, then off at that same sample.
    EXPECT_EQ(m_torva->GetSceneManager().GetStoredCurrentSceneID(), 95);
    EXPECT_EQ(m_torva->GetSceneManager().GetNumberOfPendingChanges(), 0u);
    const MessageRecord& notices = TakeNotices();
    EXPECT_EQ(notices.CountOf(MT::e_sceneChangeCued), 1);
    ASSERT_EQ(notices.CountOf(MT::e_sceneChangeActivated), 1) << "note 96 is no scene";
    EXPECT_EQ(notices.Find(MT::e_sceneChangeActivated)->value[0], 95.0);
}

TEST_F(MIDIIn, QueuedEventsActAtTheirSample)
{
    // Engine 3's channel plays its pattern 7 on note 19; the current-engine
    // channel's note 102 is the repeat command.
    SetCurrentPad(0, 2);
    BlockWith({{4, 0xE0, 0x00, 0x40},
               {4, 0xD0, 127, 0},
               {8, 0xB1, 1, 64},
               {8, 0xB1, 123, 0},
               {10, 0x93, 19, 100},
               {12, 0x98, 102, 100},
               {20, 0x83, 19, 0},
               {22, 0x88, 102, 0}});
    EXPECT_NEAR(m_torva->GetModulationValue(26), 0.5, 1e-3) << "pitch bend centre";
    EXPECT_FLOAT_EQ(m_torva->GetModulationValue(27), 1.0f);
    EXPECT_EQ(State(0).GetLastVelocity(2), 127u) << "pressure sets the current pad's velocity";
    EXPECT_FLOAT_EQ(m_torva->GetModulationValue(25), 64.0f * 0.007874016f);
    // Controller 123 is not a controller change: the last one is controller 1.
    int channel = 0;
    EXPECT_EQ(m_torva->GetLastMIDICCDetails(channel), 1);
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(m_torva->GetLastMIDICCDetails(channel), -1) << "read once";

    const uint32_t expected[] = {MT::e_selectPattern, MT::e_startPattern, MT::e_setNoteRepeatState,
                                 MT::e_stopPattern, MT::e_setNoteRepeatState};
    const std::vector<SeenMessage> on = HandedOn();
    ASSERT_EQ(on.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(on[static_cast<size_t>(i)].type, expected[i]) << i;
    EXPECT_EQ(on[1].index[0], 3);
    EXPECT_EQ(on[1].index[3], 7);
    EXPECT_EQ(on[1].value[1], -999.0);
    EXPECT_EQ(on[2].index[0], 0) << "the current engine";
    EXPECT_EQ(on[2].value[0], 1.0);
    EXPECT_EQ(on[4].value[0], 0.0) << "the command holds only while its note is held";
    EXPECT_EQ(TakeSubBlocks(), (std::vector<std::pair<unsigned, unsigned>>{
                                   {0, 4}, {4, 8}, {8, 10}, {10, 12}, {12, 20}, {20, 22}, {22, 54}, {54, 64}}));
}

// The default map places only repeat and erase; the other commands come
// from stored maps, so the test writes their entries as a loaded map would.
TEST_F(MIDIIn, NoteMapCommandsFiveToEightActOnTheirNoteAndOnlyTheSongEraseHoldsWhileHeld)
{
    struct Case
    {
        const char* name;
        int32_t command;
        uint32_t onType;      // handed on at the note-on, 0: none
        bool noticeToEditor;  // e_grabRetroRecording goes to the editor instead
        int32_t engine;
        bool offReleases;     // the note-off hands on the same type with false
    };
    const Case cases[] = {
        {"grab retro recording", MIDIMapItem::kRetro, 0, true, 0, false},
        {"play toggle", MIDIMapItem::kPlay, MT::e_setPlaybackState, false, -1, false},
        {"record toggle", MIDIMapItem::kRecord, MT::e_toggleRecord, false, -1, false},
        {"song erase", MIDIMapItem::kSongErase, MT::e_songSetEraseState, false, 2, true},
    };
    const unsigned note = 120; // free in every channel of the default map
    auto* item = const_cast<MIDIMapItem*>(m_torva->GetMIDIMap().GetMidiMapItem(2, note));
    ASSERT_EQ(item->Type, MIDIMapItem::kNone);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        item->Type = MIDIMapItem::kCommand;
        item->Command = c.command;
        item->Engine = 2;
        const bool playing = m_torva->GetTimeInfo()->IsPlaying();
        const bool recording = m_torva->GetTimeInfo()->IsRecording();
        m_torva->handled.Clear();
        TakeNotices();
        BlockWith({{3, 0x92, static_cast<int>(note), 100}});
        std::vector<SeenMessage> on = HandedOn();
        const MessageRecord& notices = TakeNotices();
        EXPECT_EQ(notices.CountOf(MT::e_grabRetroRecording), c.noticeToEditor ? 1 : 0);
        if (c.onType == 0)
        {
            EXPECT_TRUE(on.empty());
        }
        else
        {
            ASSERT_EQ(on.size(), 1u);
            EXPECT_EQ(on[0].type, c.onType);
            EXPECT_EQ(on[0].index[0], c.engine);
            const bool expected = c.command == MIDIMapItem::kPlay     ? !playing
                                  : c.command == MIDIMapItem::kRecord ? !recording
                                                                      : true;
            EXPECT_EQ(on[0].value[0], expected ? 1.0 : 0.0);
        }
        m_torva->handled.Clear();
        BlockWith({{3, 0x82, static_cast<int>(note), 0}});
        on = HandedOn();
        if (!c.offReleases)
        {
            EXPECT_TRUE(on.empty()) << "a toggle or a grab does nothing at its note-off";
            continue;
        }
        ASSERT_EQ(on.size(), 1u);
        EXPECT_EQ(on[0].type, c.onType);
        EXPECT_EQ(on[0].index[0], c.engine);
        EXPECT_EQ(on[0].value[0], 0.0);
    }
    item->Type = MIDIMapItem::kNone;
}

TEST_F(MIDIIn, TheMonitorReportsEveryEventWhileTheEditorAsks)
{
    TakeNotices();
    m_torva->SetMIDIMonitorRequest(true);
    BlockWith({{0, 0x93, 40, 100}, {1, 0xB0, 7, 127}});
    m_torva->SetMIDIMonitorRequest(false);
    BlockWith({{0, 0x93, 40, 100}});
    const MessageRecord& notices = TakeNotices();
    ASSERT_EQ(notices.CountOf(MT::e_updateMIDIMessageReceieved), 2);
    const SeenMessage* first = notices.Find(MT::e_updateMIDIMessageReceieved);
    EXPECT_EQ(first->value[0], static_cast<double>(static_cast<signed char>(0x93))) << "as signed chars";
    EXPECT_EQ(first->value[1], 40.0);
    EXPECT_EQ(first->value[2], 100.0);
    EXPECT_TRUE(m_torva->WasMidiMessageRecieved());
    EXPECT_FALSE(m_torva->WasMidiMessageRecieved());
}

TEST_F(MIDIIn, ALearnBindingTakesTheNextControllerWhichActsOnlyForAContinuousBinding)
{
    for (Binding::BindingType type : {Binding::kContinuous, Binding::kMomentary})
    {
        SCOPED_TRACE(type);
        auto binding = VFoundation::MakeRef<Binding>();
        binding->SetBindingType(type);
        binding->SetPath(type == Binding::kContinuous ? "continuous" : "switch"); // each its own binding
        binding->SetStuffer(&Binding::StuffToValue0);
        binding->SetGetter(&Binding::GetValueFromValue0);
        binding->GetMessagePrototype()->SetMessageType(MT::e_setMacroValue);
        binding->GetMessagePrototype()->SetMessageIndicies({2});
        binding->SetNeedsIterp(false); // one post per change, no smoothing
        m_torva->GetBindingMap()->RemoveAllBindings();
        m_torva->RunEditorTick();
        TakeNotices();
        m_torva->SetPendingLearnBinding(binding);
        binding.reset();
        m_torva->handled.Clear();
        BlockWith({{2, 0xB4, 21, 100}});
        EXPECT_FALSE(m_torva->HasPendingLearnBinding());
        EXPECT_EQ(m_torva->GetBindingMap()->GetAllCCBindingsFor(4, 21).size(), 1u) << "bound to channel 4, CC 21";
        EXPECT_TRUE(m_torva->GetBindingMap()->GetAllCCBindingsFor(4, 22).empty());
        EXPECT_EQ(TakeNotices().CountOf(MT::e_updateBindingChanged), 1);
        Block(64); // what the binding posted is handled at the next block
        EXPECT_EQ(m_torva->handled.CountOf(MT::e_setMacroValue), type == Binding::kContinuous ? 1 : 0)
            << "the change that taught a switch binding does not also throw it";
        m_torva->RunEditorTick(); // the handed-back binding is released on the editor side
    }
}

TEST_F(MIDIIn, AStartWaitingForMIDIBeginsAtZeroWithTheFirstPadNote)
{
    m_host.SetTimeInfoAvailable(false);
    m_torva->GetTransportTimeInfo().SetSongPosition(3.0);
    m_torva->SetWaitingForMIDI(true);
    BlockWith({{0, 0xB0, 7, 1}});
    EXPECT_FALSE(m_torva->GetTimeInfo()->IsPlaying()) << "a controller is no pad note";
    TakeNotices();
    BlockWith({{0, 0x90, 40, 100}});
    EXPECT_FALSE(m_torva->IsWaitingForMIDI());
    EXPECT_TRUE(m_torva->GetTimeInfo()->IsPlaying());
    EXPECT_NEAR(m_torva->GetTimeInfo()->GetSongPosition(), 64.0 * 2.0 / 44100.0, 1e-9);
    EXPECT_GE(TakeNotices().CountOf(MT::e_updatePlayButtonState), 1);
}

TEST_F(MIDIIn, NoteRepeatQueuesRepetitionsOnItsGridAcrossBlocksUntilThePadIsReleased)
{
    EngineState& state = State(0);
    state.SetNoteRepeatEnabled(true);
    state.SetNoteRepeatBase(8); // a sixteenth: 5512.5 samples at 120 BPM
    AutomationManager& queue = m_torva->GetAutomationManager();
    struct Case
    {
        bool synced;
        double offset;
        int32_t firstRepeat;
    };
    // Synced, 10 samples after a grid point: the note waits for the next
    // point (5512.5) and repeats a sixteenth later. Free: from the note.
    for (const Case c : {Case{true, 5522.5 - 5512.5, 5513 + 5512}, Case{false, 10.0, 5513 + 10}})
    {
        SCOPED_TRACE(c.synced);
        queue.Clear();
        state.SetNoteRepeatSyncEnabled(c.synced);
        m_torva->GetTransportTimeInfo().SetSongPosition(0.25 * (c.synced ? 0.0 : 3.0));
        {
            ScopedRealtimeCheck check("a played note with repeat");
            m_torva->DoStartNote(0, 7, 100, c.offset, 0.0, false);
        }
        EXPECT_TRUE(state.IsNoteOn(7));
        ASSERT_EQ(queue.GetCount(), 1);
        const VstMidiEvent& next = queue.GetEvent(0);
        EXPECT_EQ(next.deltaFrames, c.firstRepeat);
        EXPECT_EQ(MIDIEvent::Data(next, 0), 0x90u);
        EXPECT_EQ(MIDIEvent::Data(next, 1), 43u) << "pad 7's note";
        EXPECT_EQ(MIDIEvent::Data(next, 2), 100u);
    }
    // Blocks carry the repetition to its sample, where the held pad plays
    // again and queues the next one a sixteenth on.
    int blocks = 0;
    while (queue.GetCount() == 1 && queue.GetEvent(0).deltaFrames >= 64 && blocks < 200)
    {
        Block(64);
        ++blocks;
    }
    const int32_t due = queue.GetEvent(0).deltaFrames;
    Block(64);
    ASSERT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue.GetEvent(0).deltaFrames, due + 5513 - 64);
    // Another pad's repetition stays when pad 7 is released.
    VstMidiEvent other{};
    other.deltaFrames = 900;
    other.midiData[0] = static_cast<char>(0x90);
    other.midiData[1] = 44;
    queue.ProcessEvent(&other);
    queue.ClearEventsOnNote(43, 0);
    ASSERT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(MIDIEvent::Data(queue.GetEvent(0), 1), 44u);
    // A pad no longer held does not repeat.
    queue.Clear();
    state.SetNoteState(false, 7);
    SendMidi({});
    VstMidiEvent repeat{};
    repeat.midiData[0] = static_cast<char>(0x90);
    repeat.midiData[1] = 43;
    repeat.midiData[2] = 100;
    m_torva->HandleMIDIEventImmediate(repeat);
    EXPECT_EQ(queue.GetCount(), 0);
}

} // namespace
