// The transport and performance messages: locking the audio side out, the
// whole reset, panic, record, play and stop, tempo and tap tempo, the song
// position, metronome, quantise, pre-roll, the per-engine switches, pad
// audition from the editor or from MIDI, and the preview voice's loop.
#include "Torva.h"

#include "AudioFileMarkers.h"
#include "Convertor.h"
#include "Engine.h"
#include "EngineState.h"
#include "GlobalAux.h"
#include "MasterChannel.h"
#include "MessageType.h"
#include "Modulator.h"
#include "StepPattern.h"
#include "Track.h"
#include "VoiceManager.h"

#include <cmath>

namespace {

using MT = MessageType::EMessageType;
using VMessaging::Message;

// Guards each use of a message's first index as a subscript into m_engines. It says nothing about
// whether that slot holds an engine, so callers test the pointer as well.
bool IsEngineIndex(int engine) noexcept
{
    return engine >= 0 && engine < Torva::kNumEngines;
}

bool IsPadIndex(int pad) noexcept
{
    return pad >= 0 && pad < EngineState::kNumberOfPads;
}

} // namespace

// Runs one message to its end: the case changes the state first and then posts a notice, often
// with the value read back from the state, so the editor shows what was really stored. Some cases
// only pass the work on to the methods below, which post their own notices where they have any.
void Torva::HandleTransportMessage(Message* message) noexcept
{
    const VFoundation::VValue& value0 = message->GetMessageValue(0);
    const VFoundation::VValue& value1 = message->GetMessageValue(1);
    const int engine = message->GetMessageIndex(0);
    // Null for an index out of range and for an empty slot alike. The per-engine cases below test
    // it and drop the message without a notice; the other cases never look at it, so they work
    // whatever the index holds.
    EngineState* state = IsEngineIndex(engine) && m_engines[engine] ? &m_engines[engine]->GetEngineState() : nullptr;
    switch (message->GetMessageType())
    {
    case MT::e_lockSynthThread:
    {
        // A holder that took the token now holds the audio side: in force
        // before the lock shows, since the holder drains once it sees the lock.
        int taken = kHoldTaken;
        // The exchange succeeds only from kHoldTaken. With any other value the token stays as it
        // is and the lock is still set, so a lock without a waiting holder works too.
        m_holdToken.compare_exchange_strong(taken, kHoldInForce, std::memory_order_acq_rel,
                                            std::memory_order_relaxed);
        SetSynthThreadLocked(true);
        break;
    }
    case MT::e_unlockSynthThread: SetSynthThreadLocked(false); break;
    case MT::e_resetTorva: ResetWholeInstrument(); break;
    // Stops the transport by clearing the playing flag directly, not through
    // SetPlaybackChangeRequest as the play messages do. The voices and effects are silenced before
    // that.
    case MT::e_panic:
        if (m_voiceManager) m_voiceManager->DoPanic();
        PanicAllEffects();
        m_timeInfo.SetPlaying(false);
        PostNoticeToEditor(MT::e_updatePlayButtonState, {}, {false});
        PostNoticeToEditor(MT::e_updateRecordButtonState, {}, {false});
        break;
    // The last controller noted for graph recording is cleared in every engine whichever way the
    // switch goes, so a new take does not start with the one left by the take before. The song
    // sequencer is armed or disarmed only while it is active.
    case MT::e_toggleRecord:
    {
        const bool recording = value0.ValueAsBool();
        for (auto& each : m_engines)
            if (each) each->GetEngineState().ClearGraphRecordLastCC(-1);
        m_timeInfo.SetRecording(recording);
        if (m_songSequencer.IsActive())
        {
            if (recording)
                m_songSequencer.ArmRecording();
            else
                m_songSequencer.DisarmRecording();
        }
        PostNoticeToEditor(MT::e_updateRecordButtonState, {}, {m_timeInfo.IsRecording()});
        break;
    }
    // The toggle asks for the opposite of the present state, so two of them cancel out;
    // e_setPlaybackState below names the state wanted and can be repeated without harm to the
    // result.
    case MT::e_togglePlayback: SetPlaybackChangeRequest(!m_timeInfo.IsPlaying()); break;
    case MT::e_setPlaybackState: SetPlaybackChangeRequest(value0.ValueAsBool()); break;
    case MT::e_retriggerPlayback: StartPatternsOnPlaybackStarted(); break;
    // The flag and the mute are opposites and must change together: ResetWholeInstrument derives
    // the mute from the flag in the same way.
    case MT::e_toggleMetronome:
        m_timeInfo.SetMetronomeOn(value0.ValueAsBool());
        m_metronome.SetMuteStatus(!value0.ValueAsBool());
        PostNoticeToEditor(MT::e_updateMetronomeButtonState, {}, {m_timeInfo.IsMetronomeOn()});
        break;
    case MT::e_toggleQuantize:
        m_timeInfo.SetQuantizeOn(value0.ValueAsBool());
        PostNoticeToEditor(MT::e_updateQuantizeButtonState, {}, {value0.ValueAsBool()});
        break;
    case MT::e_setTempo:
        ChangeTempo(value0.ValueAsDouble());
        PostNoticeToEditor(MT::e_updateSetTempo, {}, {static_cast<float>(m_timeInfo.GetTempo())});
        break;
    case MT::e_tapTempo:
    {
        // Only a value above 0.5 counts as a tap, so a button's release at 0 is not taken for a
        // second one. Written as a negation, the test turns a NaN away as well.
        if (!(value0.ValueAsFloat() > 0.5f)) break;
        VCtrl::TapTempo& tap = m_timeInfo.GetTapTempo();
        // A clock set in m_tapClock supplies the time of the tap; without one TapTempo is called
        // without a time. A false result means that this tap gives no tempo, so tempo and editor
        // are left alone.
        if (!(m_tapClock ? tap.TapAt(m_tapClock()) : tap.Tap())) break;
        const float tempo = tap.GetTempo();
        ChangeTempo(tempo);
        PostNoticeToEditor(MT::e_updateSetTempo, {}, {tempo});
        break;
    }
    case MT::e_setCurrentTime: SetCurrentTime(value0.ValueAsDouble()); break;
    case MT::e_returnToZero: ReturnToZero(); break;
    case MT::e_setNoteEraseState:
        if (!state) break;
        state->SetNoteEraseEnabled(value0.ValueAsBool());
        PostNoticeToEditor(MT::e_updateEraseState, {engine}, {value0.ValueAsBool()});
        break;
    case MT::e_setNoteRepeatState:
        if (!state) break;
        state->SetNoteRepeatEnabled(value0.ValueAsBool());
        PostNoticeToEditor(MT::e_updateRepeatState, {engine}, {value0.ValueAsBool()});
        break;
    // The value's type decides its meaning. A float of 0.5 gives 6.5, which lround takes away from
    // zero to rate 7, while an integer 7 is stored as 7. A sender that puts a rate into a float
    // would have it multiplied by 13.
    case MT::e_setNoteRepeatBase:
        if (!state) break;
        // The editor's knob sends a fraction of the 13 rates; MIDI and undo send the rate.
        state->SetNoteRepeatBase(value0.GetValueType() == VFoundation::SValue::kValueFloat
                                     ? static_cast<int32_t>(std::lround(value0.ValueAsFloat() * 13.0f))
                                     : value0.ValueAsInt());
        PostNoticeToEditor(MT::e_updateRepeatCount, {engine}, {static_cast<int>(state->GetNoteRepeatBase())});
        break;
    case MT::e_setFullLevelState:
        if (!state) break;
        state->SetFullLevelEnabled(value0.ValueAsBool());
        PostNoticeToEditor(MT::e_updateFullLevelState, {engine}, {});
        break;
    // The level arrives as a fraction and is kept as a velocity: 0.5 gives 63.5 and rounds to 64,
    // 1.0 gives 127. AuditionPad plays this velocity when full level is on.
    case MT::e_setFullLevelLevel:
        if (!state) break;
        state->SetFullLevelVelocity(static_cast<int32_t>(std::lround(value0.ValueAsFloat() * 127.0f)));
        PostNoticeToEditor(MT::e_updateFullLevelState, {engine}, {});
        break;
    // The editor side takes the retro recording.
    case MT::e_grabRetroRecording: PostNoticeToEditor(MT::e_grabRetroRecording, {}, {}); break;
    case MT::e_setMetronomeLevel:
        m_metronome.SetGain(value0.ValueAsFloat());
        PostNoticeToEditor(MT::e_updateMetronomeLevel, {}, {});
        break;
    case MT::e_setMetronomeOutputLocation:
        m_metronome.SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(value0.ValueAsInt()));
        break;
    // Two separate flags that publish no other data, so relaxed stores are enough; a reader on
    // another thread may for a moment see one of them new and the other old.
    case MT::e_setModifiers:
        m_editAllLayers.store(value0.ValueAsBool(), std::memory_order_relaxed);
        m_editAllPads.store(value1.ValueAsBool(), std::memory_order_relaxed);
        PostNoticeToEditor(MT::e_updateModifiers, {}, {value0.ValueAsBool(), value1.ValueAsBool(), false});
        break;
    case MT::e_setPrerollMode: m_timeInfo.SetPreroll(static_cast<Defines::Preroll>(value0.ValueAsInt())); break;
    case MT::e_setPrerollOnlyOnRec: m_timeInfo.SetPrerollOnlyWhenRecording(value0.ValueAsBool()); break;
    case MT::e_setRecWaitsForMIDI: m_timeInfo.SetRecordingWaitsForMIDI(value0.ValueAsBool()); break;
    case MT::e_setMetroOnlyDuringRec: m_timeInfo.SetMetronomeOnlyWhenRecording(value0.ValueAsBool()); break;
    case MT::e_playSound: AuditionPad(*message, false); break;
    case MT::e_playSoundWithPitch: AuditionPad(*message, true); break;
    case MT::e_stopSound: ReleasePad(*message, false); break;
    case MT::e_stopSoundWithPitch: ReleasePad(*message, true); break;
    case MT::e_stopPreview:
        if (m_voiceManager) m_voiceManager->KillPreviewVoice();
        break;
    // Negative points are raised to 0 before the cast, since -1 would otherwise become 4294967295.
    // Without a voice manager the markers are not touched.
    case MT::e_setPreviewLoopPoints:
        if (m_voiceManager)
        {
            m_previewLoopMarkers.Initialize(static_cast<uint32_t>(std::max(value0.ValueAsInt(), 0)),
                                            static_cast<uint32_t>(std::max(value1.ValueAsInt(), 0)));
            m_voiceManager->SetPreviewLoopPoints(m_previewLoopMarkers);
        }
        break;
    case MT::e_setPreviewLoopMode:
        if (m_voiceManager) m_voiceManager->SetPreviewVoiceLoopMode(value0.ValueAsBool());
        break;
    default: break; // e_setOversampling and the rest of the range: accepted, ignored
    }
}

// Shared by e_setTempo and e_tapTempo. It posts nothing itself: both callers send the tempo
// notice, even when the tempo turns out to be unchanged.
void Torva::ChangeTempo(double tempo) noexcept
{
    // Changes of up to a millionth are dropped, which keeps rounding noise from setting the tempo
    // again. The negated form also rejects a NaN, as no comparison with it is true.
    if (!(std::fabs(tempo - m_timeInfo.GetTempo()) > 0.000001)) return;
    m_timeInfo.SetTempo(tempo);
    if (m_timeInfo.GetNotifiedTempo() != tempo) m_timeInfo.SetNotifiedTempo(tempo);
    m_songInfoSetter.SetBpm(static_cast<float>(tempo));
    // The song's metre counts as unknown again once the tempo has changed. The early return above
    // leaves this flag alone.
    m_songMetreKnown = false;
}

// Moves the song position and the sub-block position together, marks the jump, and has whatever
// plays line up again: the song sequencer if it is active, otherwise each engine on its own. Used
// by e_setCurrentTime, ReturnToZero and the whole reset.
void Torva::SetCurrentTime(double quarterNotes) noexcept
{
    // An exact match returns before the jump flag and the resync. A caller that needs the jump
    // marked even when the position stays the same has to set the flag itself, as ReturnToZero
    // does.
    if (quarterNotes == m_timeInfo.GetSongPosition()) return;
    m_timeInfo.SetSongPosition(quarterNotes);
    m_timeInfo.SetSubBlockPosition(quarterNotes);
    m_timeInfo.SetPositionJumped(true);
    if (m_songSequencer.IsActive())
        m_songSequencer.ResyncSong();
    else
        for (auto& engine : m_engines)
            if (engine) engine->GetEngineState().SetNeedsResync(true);
    // The rest is for a stopped transport. The new position becomes the last stop time, which is
    // where HandlePlaybackChange starts an active song, so a move made while stopped holds for the
    // next start.
    if (m_timeInfo.IsPlaying()) return;
    m_songSequencer.SetLastStopTimeQN(quarterNotes);
    constexpr int kSongRecording = 2;
    if (m_songSequencer.GetRecordState() == kSongRecording) m_songSequencer.StopRecording();
}

// Does nothing unless the song sequencer is active. Without a loop it goes straight to zero; with
// one it goes to the loop start first and to zero from there.
void Torva::ReturnToZero() noexcept
{
    if (!m_songSequencer.IsActive()) return;
    if (!m_songSequencer.IsLoopActive())
    {
        SetCurrentTime(0.0);
        return;
    }
    // Compared with the loop start in quarter notes, and therefore taken with the sequencer's
    // internal loop accounted for; the raw sub-block position need not lie within the loop.
    const double position = m_songSequencer.GetPpqPosAccountingForInternalLoop(m_timeInfo.GetSubBlockPosition());
    const double start = m_songSequencer.GetCurrentLoopStartQN();
    // Half a second is tempo / 120 quarter notes, one at 120 BPM. With the loop start at 8, a
    // press at 9.5 goes back to 8, and a press at 8.5 goes to 0.
    if (m_timeInfo.IsPlaying())
    {
        // Half a second past the loop start goes back to it; sooner, a second
        // press goes on to zero.
        SetCurrentTime(position > start + m_timeInfo.GetTempo() / 120.0 ? start : 0.0);
        // SetCurrentTime returns early if the target equals the song position, so the jump is
        // marked here in any case.
        m_timeInfo.SetPositionJumped(true);
        return;
    }
    // A stopped position does not run on, so no half second is allowed for: from 8.1 with a loop
    // start of 8 it goes to 8, and from exactly 8 to 0.
    SetCurrentTime(position > start ? start : 0.0);
}

// Clears what an earlier start may have left, the pre-roll, its sample count and the wait for
// MIDI, before it looks at the direction. A stop ends there; a start then picks the position and
// whether the transport runs at once, after a pre-roll or on the first note.
void Torva::HandlePlaybackChange(bool start) noexcept
{
    for (auto& engine : m_engines)
        if (engine) engine->GetEngineState().SetIndexOfRecordingStep(0);
    m_timeInfo.SetPrerolling(false);
    // -1 stands while no bars are counted; only a pre-roll with a number of bars replaces it
    // further down.
    m_timeInfo.SetPrerollSamplesRemaining(-1);
    SetWaitingForMIDI(false);
    // Set for a stop as well as a start. The two branches that hold the start back, the wait for
    // MIDI and the pre-roll, have to clear it again.
    m_timeInfo.SetStartRequested(true);
    if (!start)
    {
        m_timeInfo.SetRecording(false);
        PostNoticeToEditor(MT::e_updatePlayButtonState, {}, {false});
        PostNoticeToEditor(MT::e_updateRecordButtonState, {}, {false});
        return;
    }
    // Sets both positions without SetCurrentTime, so neither the jump flag nor the last stop time
    // changes, and no resync is asked for. The last stop time in particular must survive, since it
    // is read for the song's start.
    auto moveTo = [this](double position) noexcept {
        m_timeInfo.SetSongPosition(position);
        m_timeInfo.SetSubBlockPosition(position);
    };
    if (m_songSequencer.IsActive())
    {
        moveTo(m_songSequencer.GetLastStopTimeQN());
    }
    else if (m_timeInfo.DoesRecordingWaitForMIDI())
    {
        // The first incoming note starts the transport.
        moveTo(0.0);
        // Returns before the play notice at the end, so the editor is not told that playback runs
        // while the transport still waits for a note.
        SetWaitingForMIDI(true);
        m_timeInfo.SetStartRequested(false);
        return;
    }
    else
    {
        const Defines::Preroll preroll = m_timeInfo.GetPreroll();
        // With pre-roll limited to recording, an ordinary start goes straight to zero. A start
        // that finds the recording flag set takes the pre-roll, so that flag has to be set before
        // this method runs.
        if (preroll == Defines::PrerollOff || (m_timeInfo.IsPrerollOnlyWhenRecording() && !m_timeInfo.IsRecording()))
        {
            moveTo(0.0);
        }
        else
        {
            // Any other mode gives 0 bars: the pre-roll is then still on, but from position zero
            // and with the sample count left at -1.
            const int bars = preroll == Defines::Preroll1Bar    ? 1
                             : preroll == Defines::Preroll2Bars ? 2
                             : preroll == Defines::Preroll4Bars ? 4
                                                                : 0;
            m_timeInfo.SetPrerolling(true);
            m_timeInfo.SetStartRequested(false);
            // The position starts below zero so that the count-in ends at 0. Two bars of four
            // beats start at -8, with twice SamplesPerBar() samples, rounded, left to run.
            if (bars > 0)
            {
                m_timeInfo.SetPrerollSamplesRemaining(
                    static_cast<int32_t>(std::lround(bars * m_timeInfo.SamplesPerBar())));
                moveTo(static_cast<double>(-(static_cast<float>(bars) * static_cast<float>(m_timeInfo.BeatsPerBar()))));
            }
            else
            {
                moveTo(0.0);
            }
        }
    }
    // Reached by a start at once and by a pre-roll, so the button already shows playing during the
    // count-in.
    PostNoticeToEditor(MT::e_updatePlayButtonState, {}, {true});
}

// The message holds the engine and pad as indices, then velocity and offset as values 0 and 1.
// Value 2 depends on the case: a pitch if withPitch is set, or in x0x mode without it, whether the
// press should also sound. The engine's pad mode decides what the pad number means.
void Torva::AuditionPad(Message& message, bool withPitch) noexcept
{
    const int engineIndex = message.GetMessageIndex(0);
    const int pad = message.GetMessageIndex(1);
    if (!IsEngineIndex(engineIndex) || !IsPadIndex(pad) || !m_engines[engineIndex]) return;
    Engine& engine = *m_engines[engineIndex];
    EngineState& state = engine.GetEngineState();
    const Engine::PadMode mode = engine.GetPadMode();
    const int current = state.GetCurrentPad();
    // A negative velocity becomes 0 here; cast directly to unsigned it would turn into a huge one.
    const unsigned velocity = static_cast<unsigned>(std::max(message.GetMessageValue(0).ValueAsInt(), 0));
    const double offset = message.GetMessageValue(1).ValueAsDouble();
    if (mode == Engine::x0x)
    {
        // The pads are the steps of the current pad's track: each press
        // cycles a step off, on at half volume, on at full volume, off.
        const bool sound = !withPitch && message.GetMessageValue(2).ValueAsBool();
        const int patternIndex = state.GetCurrentPattern();
        const StepPattern* pattern = patternIndex >= 0 && patternIndex < EngineState::kNumberOfPatterns
                                         ? engine.GetPatternPtr(static_cast<unsigned>(patternIndex))
                                         : nullptr;
        // A pad beyond the pattern's length changes no step: in a pattern of 8 steps, pad 8 and up
        // are passed over. The sound below does not depend on this test.
        if (!pattern || static_cast<unsigned>(pad) < pattern->GetNumberOfSteps())
        {
            const Track* track = pattern ? pattern->GetTrackPtr(static_cast<unsigned>(current)) : nullptr;
            const Step* step = track ? track->GetStep(pad) : nullptr;
            const float volume = step && step->IsStepOn() ? step->GetGraphStatus(Step::Volume) : 0.0f;
            // An off step is set to 0.5; the next press finds 0.5, which is not below 0.5 but
            // below 1.0, and sets 1.0; the one after that turns it off. A step that is on at 0.3
            // is first raised to 0.5. Both bounds have exact float values, so the comparisons
            // hold.
            if (!step || !step->IsStepOn() || volume < 0.5f)
                PostMessageToSynthImmediate(MT::e_setStepOn, engineIndex, current, -1, patternIndex, current, pad,
                                            0.5f, 1.0f, false);
            else if (volume < 1.0f)
                PostMessageToSynthImmediate(MT::e_setStepOn, engineIndex, current, -1, patternIndex, current, pad,
                                            1.0f, 1.0f, false);
            else
                PostMessageToSynthImmediate(MT::e_setStepOff, engineIndex, current, -1, patternIndex, current, pad,
                                            false, 0, 0);
        }
        // The pressed pad is a step number here, so it is the current pad that sounds.
        if (sound) DoStartNote(engineIndex, current, velocity, offset, 0.0, false);
        return;
    }
    double pitch = 0.0;
    int played = pad;
    // The pads play the current pad at different pitches, measured from its own number: with pad 4
    // current, pad 7 plays pad 4 at pitch 3 and pad 1 at -3. A pitch sent with the message takes
    // the place of this distance.
    if (mode == Engine::Chromatic)
    {
        pitch = withPitch ? message.GetMessageValue(2).ValueAsDouble() : static_cast<double>(pad - current);
        played = current;
    }
    else if (mode == Engine::Velocity)
    {
        played = current;
    }
    // The fixed velocity replaces the played one in Normal mode only; the other modes keep the
    // velocity of the message even with full level on.
    const unsigned playedVelocity =
        state.IsFullLevelEnabled() && mode == Engine::Normal ? static_cast<unsigned>(state.GetFullLevelVelocity())
                                                             : velocity;
    DoStartNote(engineIndex, played, playedVelocity, offset, pitch, false);
}

// In Chromatic and Velocity mode the pad is turned into the current pad, and in Chromatic the
// pitch is worked out, by the same rules as in AuditionPad. A change to that mapping must be made
// in both, or the note-off no longer names the note that was started. The pitch is value 1 here,
// not value 2.
void Torva::ReleasePad(Message& message, bool withPitch) noexcept
{
    const int engineIndex = message.GetMessageIndex(0);
    const int pad = message.GetMessageIndex(1);
    if (!IsEngineIndex(engineIndex) || !IsPadIndex(pad) || !m_engines[engineIndex]) return;
    Engine& engine = *m_engines[engineIndex];
    EngineState& state = engine.GetEngineState();
    const int current = state.GetCurrentPad();
    double pitch = 0.0;
    int released = pad;
    if (engine.GetPadMode() == Engine::Chromatic)
    {
        pitch = withPitch ? message.GetMessageValue(1).ValueAsDouble() : static_cast<double>(pad - current);
        released = current;
    }
    else if (engine.GetPadMode() == Engine::Velocity)
    {
        released = current;
    }
    // Only the note-off needs the voice manager. The note state and the automation of the note are
    // cleared without it too.
    if (m_voiceManager)
        m_voiceManager->NoteOff(static_cast<unsigned>(engineIndex), static_cast<unsigned>(released),
                                message.GetMessageValue(0).ValueAsDouble(), false, static_cast<float>(pitch));
    state.SetNoteState(false, released);
    // Automation events are kept by MIDI note, so the pad is translated through the map first. It
    // must be the released pad, not the pressed one.
    m_automationManager.ClearEventsOnNote(
        m_midiMap.GetMIDINoteForPadAndEngine(static_cast<unsigned>(engineIndex), static_cast<unsigned>(released)),
        engineIndex);
}

// Resets the parts first, then posts the notices, so an editor that reads the state on a notice
// finds the new values. The needs-save mark is cleared at the very end, so that it also covers
// whatever the steps before it may have set.
void Torva::ResetWholeInstrument() noexcept
{
    for (auto& aux : m_globalAux)
        if (aux) aux->DoReset();
    for (auto& modulator : m_modulators)
        if (modulator) ReturnObjectToPool(modulator);
    for (auto& engine : m_engines)
    {
        if (!engine) continue;
        EngineState& state = engine->GetEngineState();
        state.Initialize();
        // The automation type and visibility of each track are cleared in addition to the state's
        // own Initialize, and after it.
        for (int track = 0; track < EngineState::kNumberOfTracks; ++track)
        {
            state.GetTrackAutoType(track).Clear();
            state.SetTrackAutomationVisible(false, track);
        }
    }
    if (m_masterChannel) m_masterChannel->DoReset();
    if (m_bindingMap) m_bindingMap->RemoveAllBindings();
    m_songSequencer.Reset();
    m_sceneManager.Reset();
    // The audio side's reset: the pre-roll settings stay the user's.
    m_timeInfo.ResetTransport();
    // Reads the flag after ResetTransport, so the mute follows the value the reset left there.
    m_metronome.SetMuteStatus(!m_timeInfo.IsMetronomeOn());
    m_metronome.SetGain(Convertor::kConvertorGainBase);

    PostNoticeToEditor(MT::e_updateMetronomeLevel, {}, {});
    PostNoticeToEditor(MT::e_updatePresetLoaded, {}, {});
    PostNoticeToEditor(MT::e_updateAll, {}, {});
    PostNoticeToEditor(MT::e_updateMetronomeButtonState, {}, {m_timeInfo.IsMetronomeOn()});
    PostNoticeToEditor(MT::e_updateMetronomeLevel, {}, {});
    PostNoticeToEditor(MT::e_updateQuantizeButtonState, {}, {m_timeInfo.IsQuantizeOn()});
    PostNoticeToEditor(MT::e_updateMasterGain, {}, {static_cast<float>(Convertor::kConvertorGainBase)});
    PostNoticeToEditor(MT::e_updatePlayButtonState, {}, {false});
    PostNoticeToEditor(MT::e_updateRecordButtonState, {}, {false});
    PostNoticeToEditor(MT::e_updateSetTempo, {}, {static_cast<float>(m_timeInfo.GetTempo())});
    PostNoticeToEditor(MT::e_updateBindingChanged, {}, {});
    // Comes after ResetTransport and so does nothing if the song position is already 0; otherwise
    // it marks the jump and asks for a resync.
    SetCurrentTime(0.0);
    // A freshly reset instrument has nothing to save.
    SetNeedsSave(false);
}
