// The transport and performance messages through the road: lock, tempo, tap
// tempo, the switches per engine and per instance, pad audition and release,
// the song position, return to zero, starting and stopping, and the reset.
#include "Binding.h"
#include "BindingMap.h"
#include "Convertor.h"
#include "StepPattern.h"
#include "Track.h"
#include "TorvaMessageRoad.h"
#include "TorvaVoice.h"
#include "VoiceManager.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;

// Adds a hand-set clock and a shorthand lookup to the message road. Clock is a static function so
// that its address can be given to SetTapTempoClock, and so the time it returns is static too. A
// test that uses the clock sets s_now before its first tap, because the value outlives a single
// test.
class TransportMessages : public MessageRoadTest
{
protected:
    static double s_now;
    static double Clock() noexcept { return s_now; }
    // Returns null when no notice of that type was taken, so the tests assert the pointer before
    // they read value[0] through it.
    const SeenMessage* Find(const RoadRecorder& taken, uint32_t type) { return taken.notices.Find(type); }
};
double TransportMessages::s_now = 0.0;

// Send leaves its message in the queue, while Apply is followed at once by checks on its effect.
// The test uses that difference to see what a locked block does with a waiting message.
TEST_F(TransportMessages, LockSilencesTheNextBlocksAndUnlockLetsTheQueueThrough)
{
    Apply(MT::e_lockSynthThread, {});
    ASSERT_TRUE(m_torva->IsSynthThreadLocked());
    // A constant signal on the probe makes the silence meaningful: an idle instrument would be
    // silent with or without the lock. The same signal must be heard again once the lock is gone.
    m_probe.SetTestOutput(5, 0.25f); // an output of its own
    ASSERT_TRUE(Send(MT::e_setTempo, {}, 90.0));
    m_host.ProcessReplacing(512);
    EXPECT_TRUE(m_host.OutputsAreSilent(64, 512));
    EXPECT_EQ(Time().GetTempo(), 120.0) << "a locked block drains nothing";
    Drain(); // the tempo, still queued, as a holder would drain it
    Apply(MT::e_unlockSynthThread, {});
    EXPECT_FALSE(m_torva->IsSynthThreadLocked());
    EXPECT_EQ(Time().GetTempo(), 90.0);
    m_host.ProcessReplacing(512);
    EXPECT_FALSE(m_host.OutputsAreSilent(64, 512));
    m_probe.SetTestOutput(-1, 0.0f);
}

TEST_F(TransportMessages, TempoMovesOnlyBeyondItsThresholdAndAlwaysAnswers)
{
    // The rows share one instance and run in order. The first differs from the standing 120 by
    // 0.0000005 and is ignored; the second differs by 0.00001 and is taken; so the threshold lies
    // between the two. The third is a plain change.
    const struct
    {
        double sent;
        double after;
    } rows[] = {{120.0000005, 120.0}, {120.00001, 120.00001}, {87.5, 87.5}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.sent);
        const RoadRecorder& taken = Apply(MT::e_setTempo, {}, row.sent);
        EXPECT_EQ(Time().GetTempo(), row.after);
        EXPECT_EQ(Time().GetNotifiedTempo(), row.after);
        // The inverse is stored beside the tempo and must move with it. The tolerance is tight
        // enough to notice a wrongly taken first row: 1 / 120 and 1 / 120.0000005 are about
        // 3.5e-11 apart.
        EXPECT_NEAR(Time().GetInverseTempo(), 1.0 / row.after, 1e-12);
        // The notice is required for the ignored row as well, and it carries the tempo in force,
        // not the one sent. The value is compared as a float, where 120 and 120.00001 count as
        // equal; the double comparisons above tell those apart.
        ASSERT_NE(Find(taken, MT::e_updateSetTempo), nullptr);
        EXPECT_FLOAT_EQ(static_cast<float>(Find(taken, MT::e_updateSetTempo)->value[0]), static_cast<float>(row.after));
    }
    EXPECT_FALSE(m_torva->NeedsSave()) << "transport is no edit";
}

// Firm taps at 100.0, 100.4, 100.8 and 101.2 seconds give three intervals of 0.4 seconds, and 60 /
// 0.4 is 150. Until the third interval is complete a tap changes no tempo and posts no notice.
TEST_F(TransportMessages, TapTempoNeedsThreeIntervalsAndAFirmTap)
{
    // The clock has to be in place before the first tap, or that tap would be timed by another
    // clock than the ones after it.
    m_torva->SetTapTempoClock(&Clock);
    s_now = 100.0;
    EXPECT_EQ(Apply(MT::e_tapTempo, {}, 1.0f).notices.Count(), 0);
    for (double t : {100.4, 100.8})
    {
        s_now = t;
        EXPECT_EQ(Apply(MT::e_tapTempo, {}, 1.0f).notices.Count(), 0) << "fewer than three intervals";
    }
    // The weak tap and the firm one after it share this time. Were the weak tap counted, it would
    // complete the third interval itself and the firm tap would add an interval of zero.
    s_now = 101.2;
    EXPECT_EQ(Apply(MT::e_tapTempo, {}, 0.5f).notices.Count(), 0) << "a tap of 0.5 is no tap";
    EXPECT_EQ(Time().GetTempo(), 120.0);
    const RoadRecorder& taken = Apply(MT::e_tapTempo, {}, 1.0f);
    EXPECT_NEAR(Time().GetTempo(), 150.0, 1e-3);
    ASSERT_NE(Find(taken, MT::e_updateSetTempo), nullptr);
    EXPECT_NEAR(Find(taken, MT::e_updateSetTempo)->value[0], 150.0, 1e-3);
}

// Each row goes to engine 5 and must change that engine's state, post exactly one notice and name
// the engine in its first index.
TEST_F(TransportMessages, EngineSwitchesSetTheirEngineAndNoticeIt)
{
    // The repeat base treats its value by type: the float 0.5 is converted and gives 7, while the
    // integer 3 stays 3. The full level is scaled by 127 and rounded to the nearest: 0.999 gives
    // 126.87 and so 127, where cutting off would give 126.
    const struct
    {
        uint32_t type;
        VFoundation::SValue value;
        // The full level switch and the full level's velocity are answered by the same notice
        // type, so the type alone does not tell which of the two changed.
        uint32_t notice;
        // Reads flags and numbers alike as a double, so that one column of expected values serves
        // them all; a flag that is set reads as 1.
        std::function<double(EngineState&)> read;
        double expected;
    } rows[] = {
        {MT::e_setNoteEraseState, true, MT::e_updateEraseState, [](EngineState& s) { return s.IsNoteEraseEnabled(); }, 1},
        {MT::e_setNoteRepeatState, true, MT::e_updateRepeatState, [](EngineState& s) { return s.IsNoteRepeatEnabled(); }, 1},
        {MT::e_setNoteRepeatBase, 0.5f, MT::e_updateRepeatCount, [](EngineState& s) { return s.GetNoteRepeatBase(); }, 7},
        {MT::e_setNoteRepeatBase, 3, MT::e_updateRepeatCount, [](EngineState& s) { return s.GetNoteRepeatBase(); }, 3},
        {MT::e_setFullLevelState, true, MT::e_updateFullLevelState, [](EngineState& s) { return s.IsFullLevelEnabled(); }, 1},
        {MT::e_setFullLevelLevel, 1.0f, MT::e_updateFullLevelState, [](EngineState& s) { return s.GetFullLevelVelocity(); }, 127},
        {MT::e_setFullLevelLevel, 0.999f, MT::e_updateFullLevelState, [](EngineState& s) { return s.GetFullLevelVelocity(); }, 127},
        {MT::e_setFullLevelLevel, 100.0f / 127.0f, MT::e_updateFullLevelState, [](EngineState& s) { return s.GetFullLevelVelocity(); }, 100},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(MessageType::kMessageTypeStrings[row.type]);
        const RoadRecorder& taken = Apply(row.type, {5}, row.value);
        EXPECT_EQ(row.read(State(5)), row.expected);
        ASSERT_EQ(taken.notices.Count(), 1);
        EXPECT_EQ(taken.notices.At(0).type, row.notice);
        EXPECT_EQ(taken.notices.At(0).index[0], 5);
        if (row.type == MT::e_setNoteRepeatBase) { EXPECT_EQ(taken.notices.At(0).value[0], row.expected); }
        // The neighbours on both sides of engine 5 are compared with each other, so the test needs
        // no table of default values.
        EXPECT_EQ(row.read(State(4)), row.read(State(6))) << "the other engines keep theirs";
        // The engines run from 0 to 7. An index one past the end must be dropped without a notice,
        // for a notice would report a change that never happened.
        EXPECT_EQ(Apply(row.type, {8}, row.value).notices.Count(), 0) << "engine 8 does not exist";
    }
}

// These messages carry no index, since they concern the whole instance. Turning the metronome on
// has two effects that must stay together: the flag in the time info is set and the metronome
// itself is unmuted.
TEST_F(TransportMessages, InstanceSwitchesSetTheTransportAndTheMetronome)
{
    EXPECT_EQ(Types(Apply(MT::e_toggleMetronome, {}, true)), std::vector<uint32_t>{MT::e_updateMetronomeButtonState});
    EXPECT_TRUE(Time().IsMetronomeOn());
    EXPECT_FALSE(m_torva->GetMetronome().IsMuted());
    EXPECT_EQ(Types(Apply(MT::e_toggleQuantize, {}, true)), std::vector<uint32_t>{MT::e_updateQuantizeButtonState});
    EXPECT_TRUE(Time().IsQuantizeOn());
    EXPECT_EQ(Types(Apply(MT::e_setMetronomeLevel, {}, 0.25f)), std::vector<uint32_t>{MT::e_updateMetronomeLevel});
    EXPECT_FLOAT_EQ(m_torva->GetMetronome().GetGain(), 0.25f);
    Apply(MT::e_setMetronomeOutputLocation, {}, 3);
    EXPECT_EQ(m_torva->GetMetronome().GetOutputLocation(), 3);

    // One message carries two flags, first all layers and then all pads. Sending different values
    // for them shows up a swap, which two equal flags would hide.
    const RoadRecorder& modifiers = Apply(MT::e_setModifiers, {}, true, false);
    ASSERT_EQ(modifiers.notices.Count(), 1);
    EXPECT_EQ(modifiers.notices.At(0).type, MT::e_updateModifiers);
    // Index -1 keeps this notice apart from one about engine 0.
    EXPECT_EQ(modifiers.notices.At(0).index[0], -1);
    EXPECT_EQ(modifiers.notices.At(0).value[0], 1.0);
    EXPECT_EQ(modifiers.notices.At(0).value[1], 0.0);
    EXPECT_TRUE(m_torva->GetEditAllLayers());
    EXPECT_FALSE(m_torva->GetEditAllPads());

    // Running both values shows that each setter follows its argument, whatever the flag was at
    // the start; a single pass with true could pass on a flag that was already set.
    for (const bool on : {true, false})
    {
        SCOPED_TRACE(on);
        EXPECT_EQ(Apply(MT::e_setPrerollOnlyOnRec, {}, on).notices.Count(), 0);
        Apply(MT::e_setRecWaitsForMIDI, {}, on);
        Apply(MT::e_setMetroOnlyDuringRec, {}, on);
        EXPECT_EQ(Time().IsPrerollOnlyWhenRecording(), on);
        EXPECT_EQ(Time().DoesRecordingWaitForMIDI(), on);
        EXPECT_EQ(Time().IsMetronomeOnlyWhenRecording(), on);
    }
    // The message carries a plain integer that is read as a Defines::Preroll, so the numbering of
    // that enumeration is part of what the editor relies on.
    Apply(MT::e_setPrerollMode, {}, 2);
    EXPECT_EQ(Time().GetPreroll(), Defines::Preroll2Bars);
    EXPECT_FALSE(m_torva->NeedsSave());
}

// Playback and recording differ in timing: record takes effect as soon as its message is handled,
// while play is a request that the next block carries out.
TEST_F(TransportMessages, PlayStopRecordAndPanicAsTheEditorAsks)
{
    Apply(MT::e_togglePlayback, {});
    Apply(MT::e_toggleRecord, {}, true);
    EXPECT_TRUE(Time().IsRecording());
    m_host.ProcessReplacing(512); // the block carries the start out
    EXPECT_TRUE(Time().IsPlaying());
    // Empties the recorder, so that the list compared after the panic holds the panic's own
    // notices and not those of the start.
    Take();
    VoiceManager& voices = *m_torva->GetVoiceManager();
    // Gives the panic a voice to silence. The pending state is asserted first, because a voice
    // that never left kFree would pass the later check for nothing.
    voices.StartMetronomeVoice(true, 0.0);
    ASSERT_EQ(voices.GetClickVoice(true).GetVoiceState(), TorvaVoice::kPendingStart);
    const RoadRecorder& panic = Apply(MT::e_panic, {});
    EXPECT_FALSE(Time().IsPlaying());
    EXPECT_EQ(voices.GetClickVoice(true).GetVoiceState(), TorvaVoice::kFree) << "panic silences every voice";
    // The transport was playing and recording, so the panic posts both button notices, play before
    // record.
    EXPECT_EQ(Types(panic), (std::vector<uint32_t>{MT::e_updatePlayButtonState, MT::e_updateRecordButtonState}));

    // With the song active, record arms and disarms it.
    SongSequencer& song = *m_torva->GetSongEditorDelegate();
    // Recording is switched off while the song is still inactive. From SetActive on, the same
    // message is directed at the song's record state instead of the time info.
    Apply(MT::e_toggleRecord, {}, false);
    song.SetActive(true);
    Apply(MT::e_toggleRecord, {}, true);
    EXPECT_EQ(song.GetRecordState(), SongSequencer::kRecordArmed) << "armed while the transport stands";
    Apply(MT::e_toggleRecord, {}, false);
    EXPECT_EQ(song.GetRecordState(), SongSequencer::kRecordOff);
}

// In x0x mode a pad stands for a step of the current track: pressing pad 3 edits step 3. A press
// sends a pattern message instead of writing to the step itself.
TEST_F(TransportMessages, X0xPadsCycleTheCurrentTracksStepsWithinTheStepCount)
{
    Engine& engine = *m_torva->GetEngine(0);
    engine.SetPadMode(Engine::x0x);
    StepPattern& pattern = *engine.GetPatternPtr(0);
    // The tracks are allocated before the step is fetched, because the reference to it is kept
    // through the whole loop and a later allocation could replace the step beneath it.
    pattern.AllocateAllTracks(pattern.GetNumberOfSteps());
    Step& step = *pattern.GetTrackPtr(0)->GetStep(3);
    // The double records the pattern messages that a press sends on; ReachedCount and ReachedAt
    // read that record.
    m_torva->UseDoubleFor(Group::kPattern);

    // A press moves a step from off to half volume, from there to full, and then to off. A volume
    // between these goes up to the next stage: 0.4 becomes 0.5, and 0.5 becomes 1.0. The loop
    // writes the state before each press, so a row does not depend on the one before it.
    const struct
    {
        bool on;
        float volume;
        uint32_t sent;
        double value;
    } cycle[] = {{false, 0.0f, MT::e_setStepOn, 0.5}, {true, 0.4f, MT::e_setStepOn, 0.5},
                 {true, 0.5f, MT::e_setStepOn, 1.0}, {true, 1.0f, MT::e_setStepOff, 0.0}};
    for (const auto& row : cycle)
    {
        SCOPED_TRACE(row.volume);
        if (row.on)
            step.SetStepOn();
        else
            step.SetStepOff();
        step.SetGraphStatus(Step::Volume, row.volume);
        m_torva->ClearReached();
        // The last value is false, so the step changes and no note sounds. In the other pad modes,
        // as the audition test shows, a press with the same false still plays.
        Apply(MT::e_playSound, {0, 3}, 100, 0.0f, false);
        ASSERT_EQ(m_torva->ReachedCount(), 1);
        EXPECT_EQ(m_torva->ReachedAt(0).type, row.sent);
        EXPECT_EQ(m_torva->ReachedAt(0).value[0], row.value);
    }
    EXPECT_TRUE(m_torva->notes.empty()) << "a silent press plays nothing";

    m_torva->ClearReached();
    // Steps count from 0, so the pad whose number equals the step count is the first one without a
    // step. It edits nothing, yet the last value, true, still makes the press sound.
    Apply(MT::e_playSound, {0, static_cast<int>(pattern.GetNumberOfSteps())}, 100, 0.0f, true);
    EXPECT_EQ(m_torva->ReachedCount(), 0) << "no step beyond the step count";
    ASSERT_EQ(m_torva->notes.size(), 1u) << "the sounding press plays the current pad";
    // The note is for the current pad, 0, and not for the pressed one: in this mode the pressed
    // pad selects a step, not a sound.
    EXPECT_EQ(m_torva->notes[0].pad, 0);
}

// Pad 10 is selected and pad 12 is pressed throughout. The mode decides which of the two sounds
// and at which pitch, and the release must arrive at the same answer as the press.
TEST_F(TransportMessages, AuditionAndReleaseFollowThePadMode)
{
    Engine& engine = *m_torva->GetEngine(1);
    m_torva->SelectPad(1, 10);
    // Chromatic plays the selected pad and takes the pitch from the distance, 12 - 10 = 2, unless
    // the message brings its own, here -5. Velocity also plays the selected pad, but unshifted.
    // Normal plays the pressed pad.
    const struct
    {
        Engine::PadMode mode;
        uint32_t type;
        VFoundation::SValue pitch;
        int played;
        double offset;
    } rows[] = {
        {Engine::Chromatic, MT::e_playSound, false, 10, 2.0},
        {Engine::Chromatic, MT::e_playSoundWithPitch, -5.0, 10, -5.0},
        {Engine::Velocity, MT::e_playSound, false, 10, 0.0},
        {Engine::Normal, MT::e_playSound, false, 12, 0.0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.mode);
        engine.SetPadMode(row.mode);
        m_torva->notes.clear();
        Apply(row.type, {1, 12}, 90, 16.0f, row.pitch);
        ASSERT_EQ(m_torva->notes.size(), 1u);
        EXPECT_EQ(m_torva->notes[0].pad, row.played);
        EXPECT_EQ(m_torva->notes[0].velocity, 90u);
        EXPECT_EQ(m_torva->notes[0].offset, 16.0);
        EXPECT_EQ(m_torva->notes[0].pitch, row.offset);

        // The release has to match the kind of press. It is sent for pad 12, but the note off must
        // name the pad that sounded and its pitch, or the note held on pad 10 would never end.
        const uint32_t release = row.type == MT::e_playSound ? MT::e_stopSound : MT::e_stopSoundWithPitch;
        Apply(release, {1, 12}, 8.0, row.pitch);
        const VoiceProbe::NoteOffCall& off = m_probe.GetLastNoteOff();
        EXPECT_EQ(off.pad, row.played);
        EXPECT_EQ(off.offset, 8.0);
        EXPECT_FLOAT_EQ(off.pitch, static_cast<float>(row.offset));
        EXPECT_FALSE(State(1).IsNoteOn(row.played));
    }
    // Full level replaces the velocity in the normal mode only.
    Apply(MT::e_setFullLevelState, {1}, true);
    // The engine is still in the normal mode from the last row. The level of 0.5 gives 0.5 * 127 =
    // 63.5, rounded to 64, and takes the place of the 90 that the press sends.
    Apply(MT::e_setFullLevelLevel, {1}, 0.5f);
    m_torva->notes.clear();
    Apply(MT::e_playSound, {1, 12}, 90, 0.0f, false);
    ASSERT_EQ(m_torva->notes.size(), 1u);
    EXPECT_EQ(m_torva->notes[0].velocity, 64u) << "63.5 to the nearest";
}

// A jump has consequences beyond the position, such as the resync of the engines and the moved
// stop time, so a request for the position already held must not trigger one.
TEST_F(TransportMessages, SetCurrentTimeJumpsOnlyWhenThePositionChanges)
{
    Apply(MT::e_setCurrentTime, {}, 0.0);
    EXPECT_FALSE(Time().HasPositionJumped()) << "already there";
    Apply(MT::e_setCurrentTime, {}, 12.5);
    EXPECT_EQ(Time().GetSongPosition(), 12.5);
    EXPECT_EQ(Time().GetSubBlockPosition(), 12.5);
    EXPECT_TRUE(Time().HasPositionJumped());
    EXPECT_TRUE(State(7).NeedsResync());
    // The last stop time moves along, because a start with the song active begins from there; the
    // playback test below relies on that.
    EXPECT_EQ(m_torva->GetSongEditorDelegate()->GetLastStopTimeQN(), 12.5);

    // With the song active and recording while stopped: the song resyncs and stops recording.
    SongSequencer& song = *m_torva->GetSongEditorDelegate();
    song.SetActive(true);
    // Recording is started by a direct call, since a record message while the transport stands
    // would merely arm the song.
    song.StartRecording();
    ASSERT_EQ(song.GetRecordState(), SongSequencer::kRecording);
    // Opens all the gates first, so that finding them closed afterwards is proof of the resync.
    for (int e = 0; e < 8; ++e) State(e).SetGateEnabled(true);
    Apply(MT::e_setCurrentTime, {}, 4.0);
    for (int e = 0; e < 8; ++e) EXPECT_FALSE(State(e).IsGateEnabled()) << "resynced: every gate closed";
    EXPECT_EQ(song.GetRecordState(), SongSequencer::kRecordOff);
}

TEST_F(TransportMessages, ReturnToZeroGoesToTheLoopStartFirst)
{
    SongSequencer& song = *m_torva->GetSongEditorDelegate();
    Time().SetSubBlockPosition(20.0);
    Time().SetSongPosition(20.0);
    Apply(MT::e_returnToZero, {});
    EXPECT_EQ(Time().GetSongPosition(), 20.0) << "nothing while the song is inactive";

    song.SetActive(true);
    // The loop starts at 8. While playing, a position shortly after it counts as being at the
    // start: 8.6 goes on to 0, but 9.2 returns to 8. This lets a second press reach 0 although the
    // playhead has moved on. While stopped there is no such margin: 8.2 goes to 8, and just 8.0
    // itself goes to 0.
    const struct
    {
        bool loop;
        bool playing;
        double position;
        double expected;
    } rows[] = {
        {false, false, 20.0, 0.0}, {true, true, 8.6, 0.0},   {true, true, 9.2, 8.0},
        {true, false, 8.2, 8.0},   {true, false, 8.0, 0.0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.position);
        // The order matters: the loop is set and the queue drained first, then the stop time and
        // both positions are written. Written earlier, they could be moved by the loop's own
        // messages.
        song.SetInternalLoopRange(8.0, 16.0, false);
        song.SetInternalLoopActive(row.loop);
        Drain(); // switching the loop off may move the playhead
        song.SetLastStopTimeQN(row.position); // where a stop would have left it
        Time().SetPlaying(row.playing);
        Time().SetSongPosition(row.position);
        Time().SetSubBlockPosition(row.position);
        // Clears the flag after the positions are set, so that a jump seen below comes from the
        // message.
        Time().SetPositionJumped(false);
        Apply(MT::e_returnToZero, {});
        EXPECT_EQ(Time().GetSongPosition(), row.expected);
        if (row.playing) { EXPECT_TRUE(Time().HasPositionJumped()); }
    }
    Time().SetPlaying(false);
}

TEST_F(TransportMessages, APlaybackChangeStartsWithPrerollOrWaitsOrStops)
{
    // At 120 beats a minute and 44,100 samples a second a bar of four quarter notes lasts 88,200
    // samples, and a preroll of n bars starts at -4 * n. Without a preroll the remaining length
    // reads -1. Waiting for MIDI holds the start back. An active song skips both preroll and
    // waiting and starts from the last stop time, 6.
    const struct
    {
        Defines::Preroll preroll;
        bool onlyOnRecord;
        bool recording;
        bool waits;
        bool song;
        bool prerolling;
        int32_t length;
        double position;
        bool startRequested;
        // A preroll already lights the play button although the start itself is not requested yet;
        // waiting for MIDI does not light it.
        bool playNotice;
    } rows[] = {
        {Defines::PrerollOff, false, false, false, false, false, -1, 0.0, true, true},
        {Defines::Preroll1Bar, false, false, false, false, true, 88200, -4.0, false, true},
        {Defines::Preroll2Bars, false, false, false, false, true, 176400, -8.0, false, true},
        {Defines::Preroll4Bars, false, false, false, false, true, 352800, -16.0, false, true},
        {Defines::Preroll2Bars, true, false, false, false, false, -1, 0.0, true, true},
        {Defines::Preroll2Bars, true, true, false, false, true, 176400, -8.0, false, true},
        {Defines::PrerollOff, false, false, true, false, false, -1, 0.0, false, false},
        {Defines::Preroll2Bars, false, false, true, true, false, -1, 6.0, true, true},
    };
    int row = 0;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(row++);
        Time().SetPreroll(r.preroll);
        Time().SetPrerollOnlyWhenRecording(r.onlyOnRecord);
        Time().SetRecording(r.recording);
        Time().SetRecordingWaitsForMIDI(r.waits);
        m_torva->GetSongEditorDelegate()->SetActive(r.song);
        m_torva->GetSongEditorDelegate()->SetLastStopTimeQN(6.0);
        Take(); // song mode's own notices
        State(3).SetIndexOfRecordingStep(9);
        // Position 2 and recording step 9 are values that no row expects, so both must be
        // rewritten by the start. No block runs between the rows, so the start request left by the
        // first one must also be gone when the second is checked.
        Time().SetSongPosition(2.0);
        m_torva->HandlePlaybackChange(true);
        EXPECT_EQ(Time().IsPrerolling(), r.prerolling);
        EXPECT_EQ(Time().GetPrerollSamplesRemaining(), r.length);
        EXPECT_EQ(Time().GetSongPosition(), r.position);
        EXPECT_EQ(Time().GetSubBlockPosition(), r.position);
        EXPECT_EQ(Time().IsStartRequested(), r.startRequested);
        EXPECT_EQ(m_torva->IsWaitingForMIDI(), r.waits && !r.song);
        EXPECT_EQ(State(3).GetIndexOfRecordingStep(), 0);
        const RoadRecorder& taken = Take();
        EXPECT_EQ(Types(taken), r.playNotice ? std::vector<uint32_t>{MT::e_updatePlayButtonState}
                                             : std::vector<uint32_t>{});
    }
    // Stopping uses the same request flag as starting, and it ends a recording as well, hence the
    // second notice.
    Time().SetRecording(true);
    m_torva->HandlePlaybackChange(false);
    EXPECT_FALSE(Time().IsRecording());
    EXPECT_TRUE(Time().IsStartRequested()) << "the block sees the request and stops";
    EXPECT_EQ(Types(Take()), (std::vector<uint32_t>{MT::e_updatePlayButtonState, MT::e_updateRecordButtonState}));
}

// The first half moves a wide range of state away from its defaults, so that each check after the
// reset compares with something that had really changed.
TEST_F(TransportMessages, TheWholeResetClearsTheInstanceAndLeavesNothingToSave)
{
    // The test keeps its own references to the modulator and the binding. Both stay alive after
    // the instance gives them up, and their addresses can be compared at the end.
    auto modulator = VFoundation::MakeRef<Modulator>();
    m_torva->SetModulator(4, modulator);
    Apply(MT::e_setTempo, {}, 100.0);
    Apply(MT::e_toggleQuantize, {}, true);
    Apply(MT::e_setMetronomeLevel, {}, 0.1f);
    Apply(MT::e_setNoteEraseState, {2}, true);
    State(2).SetTrackAutomationVisible(true, 5);
    Scene used;
    used.SetUsed(true);
    m_torva->GetSceneManager().UpdateScene(5, used);
    Apply(MT::e_setCurrentTime, {}, 33.0);
    auto binding = VFoundation::MakeRef<Binding>();
    binding->GetMessagePrototype()->SetMessageType(MT::e_setEngineParameter);
    Apply(MT::e_bindToMIDICC, {}, 1, 20, binding.get());
    ASSERT_EQ(m_torva->GetBindingMap()->GetAllCCBindingsFor(1, 20).size(), 1u);
    // Set by hand, so that the cleared flag below is the work of the reset and not just a flag
    // that was never raised.
    m_torva->SetNeedsSave(true);
    m_torva->GetSongEditorDelegate()->SetEditorPixelsPerQN(40.0);

    const RoadRecorder& taken = Apply(MT::e_resetTorva, {});
    // The song's reset comes first: its state and its eight emptied tracks; then the scenes'.
    std::vector<uint32_t> types = Types(taken);
    // Stops here when there are too few notices, because the next lines count and erase up to
    // begin() + 9.
    ASSERT_GE(types.size(), 9u);
    EXPECT_EQ(types[0], MT::e_songStateChanged);
    EXPECT_EQ(std::count(types.begin(), types.begin() + 9, MT::e_songTrackChanged), 8);
    EXPECT_EQ(m_torva->GetSongEditorDelegate()->GetEditorPixelsPerQN(), 16.0);
    // Removes the song's share, one state notice and eight track notices, from this copy; the
    // remainder is then compared in full, order included. The recorder itself keeps the complete
    // list.
    types.erase(types.begin(), types.begin() + 9);
    EXPECT_EQ(types,
              (std::vector<uint32_t>{MT::e_sceneStatesChanged, MT::e_scenesLoaded, MT::e_updateMetronomeLevel,
                                     MT::e_updatePresetLoaded, MT::e_updateAll, MT::e_updateMetronomeButtonState,
                                     MT::e_updateMetronomeLevel,
                                     MT::e_updateQuantizeButtonState, MT::e_updateMasterGain,
                                     MT::e_updatePlayButtonState, MT::e_updateRecordButtonState,
                                     MT::e_updateSetTempo, MT::e_updateBindingChanged}));
    EXPECT_FALSE(m_torva->NeedsSave());
    EXPECT_FALSE(m_torva->GetModulator(4));
    // The slot's modulator and the map's binding reach the editor side.
    EXPECT_EQ(taken.handedBack, (std::vector<const VFoundation::VObject*>{modulator.get(), binding.get()}));
    EXPECT_EQ(Time().GetTempo(), 120.0);
    EXPECT_FALSE(Time().IsQuantizeOn());
    EXPECT_EQ(Time().GetSongPosition(), 0.0);
    EXPECT_FALSE(State(2).IsNoteEraseEnabled());
    EXPECT_FALSE(State(2).IsTrackAutomationVisible(5));
    EXPECT_FLOAT_EQ(m_torva->GetMetronome().GetGain(), Convertor::kConvertorGainBase);
    EXPECT_TRUE(m_torva->GetMetronome().IsMuted());
    EXPECT_FALSE(m_torva->GetSceneManager().GetScene(5).IsUsed());
    EXPECT_TRUE(m_torva->GetBindingMap()->GetAllCCBindingsFor(1, 20).empty()) << "the bindings are cleared";
    // The song's nine notices come before the list above, whose entry 8 is e_updateMasterGain. So
    // this is notice 17, and it carries the base gain.
    EXPECT_FLOAT_EQ(taken.notices.At(9 + 8).value[0], Convertor::kConvertorGainBase);
}

} // namespace
