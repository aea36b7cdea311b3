#pragma once
// Plays the song on the audio thread. At the start of every host block it
// cues the part starts, part stops and loop wraps that fall inside the block,
// each with its sample offset; the main object cuts its sub-blocks there and
// has the due changes carried out at each sub-block start, through its own
// pattern messages. It also keeps song mode, the song's loop, the bypass
// track and the song-recording state, and answers the song editor.

#include "ISongEditorDelegate.h"
#include "SelfSerializableObject.h"
#include "Song.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace VMessaging {
class Message;
template <unsigned I, unsigned V>
class TMessage;
template <class M>
class TMessagePort;
} // namespace VMessaging
class IMemoryManagerDelegate;
class ISongSequencerDelegate;
class Torva;

class SongSequencer : public ISongEditorDelegate, public SelfSerializableObject
{
public:
    V_DECLARE_CLASS(SongSequencer)

    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    static constexpr int kNumberOfTracks = Song::kNumberOfTracks;
    static constexpr unsigned kNoBypassTrack = 8;
    static constexpr int kQueueRoom = 128;
    static constexpr int kHoldingRoom = 8;
    enum RecordState
    {
        kRecordOff = 0,
        kRecordArmed = 1,
        kRecording = 2,
    };

    struct TrackChange
    {
        enum Type : int32_t
        {
            Stop = 0,
            Resync = 1,
            Start = 2,
        };
        Type type = Stop;
        uint32_t track = 0;
        uint32_t pattern = 0;
        double phase = 0.0;
        // Samples from the start of the current host block, never negative.
        int32_t delta = 0;

        // Delta, then track, pattern and phase; the type takes no part.
        static bool CompareDelta(const TrackChange& a, const TrackChange& b) noexcept;
    };

    // Editor thread (makes the song).
    SongSequencer();
    ~SongSequencer() override;
    SongSequencer(const SongSequencer&) = delete;
    SongSequencer& operator=(const SongSequencer&) = delete;

    // The main object as delegate, its port and its pools; before anything
    // else. Editor thread, at set-up.
    void SetTorva(Torva* torva);
    void SetDelegates(ISongSequencerDelegate* delegate, Port* port, IMemoryManagerDelegate* memory) noexcept;

    // --- the block (audio thread)

    // Cues the changes for `samples` samples from `position` (QN), which
    // begin `offset` samples into the host block.
    void ProcessStartOfBlock(double position, unsigned samples, unsigned offset) noexcept;
    // The delta of the first queued change after `from`, or `limit`.
    unsigned ComputeBlockEnd(unsigned from, unsigned limit) const noexcept;
    // Carries out the changes due at `from`.
    void Process(unsigned from, unsigned to) noexcept;
    // Moves what is queued past the block into the next one.
    void ProcessEndOfBlock(unsigned frames) noexcept;
    void ProcessTransportChange(bool started) noexcept;

    // --- song mode, loop, recording (audio thread, in message handling)

    void SetActive(bool active) noexcept;
    // Closes every engine's gate in song mode, so the next cue restarts each
    // part in progress at its phase.
    void ResyncSong() noexcept;
    // Track 0..7, or 8 for none.
    void SetBypassTrack(unsigned track) noexcept;
    unsigned GetBypassTrack() const noexcept { return m_bypassTrack.load(std::memory_order_relaxed); }
    void SetInternalLoopActive(bool on) noexcept;
    void SetInternalLoopRange(double start, double end, bool movePlayhead) noexcept;
    void ArmRecording() noexcept;
    void DisarmRecording() noexcept;
    void StartRecording() noexcept;
    void StopRecording() noexcept;
    void RecordAllPatternStops(double time, bool recording) noexcept;
    // A part of the pattern (25: silence) begins on the track at `time`, QN;
    // one the track was recording ends there first. At time 0 or before the
    // part takes the phase the engine stands at.
    void RecordPatternStart(unsigned track, unsigned pattern, double time, bool recording, double phase) noexcept;
    // The part the track records ends at `time`, whichever pattern it plays;
    // with startEmpty silence begins there.
    void RecordPatternStop(unsigned track, unsigned pattern, double time, bool recording, bool startEmpty) noexcept;
    void SetLastStopTimeQN(double t) noexcept { m_lastStopTime.store(t, std::memory_order_relaxed); }
    double GetLastStopTimeQN() const noexcept { return m_lastStopTime.load(std::memory_order_relaxed); }
    // The playing position of t: folded into the loop that plays.
    double GetPpqPosAccountingForInternalLoop(double t) const noexcept;
    // t wrapped into the current loop while the song plays one and t lies
    // beyond its end.
    double FoldTime(double t) const noexcept;
    // Sixteenths and part phases, for the engine's current pattern.
    double ConvertLastPlayPositionToPartPhase(unsigned track, unsigned pattern, double offset) const noexcept;
    double ConvertPartPhaseToLastPlayPosition(unsigned track, unsigned pattern, double phase) const noexcept;

    // --- messages (audio thread)

    void HandleMessage(VMessaging::Message* message) noexcept;
    void HandleReplaceSongMessage(VMessaging::Message* message) noexcept;
    // Adds the part and posts the track; an empty part only cuts. True
    // without a song.
    bool AddTrackPart(unsigned track, const SongPart& part) noexcept;
    void ClearSong() noexcept;
    void PostTrackToEditor(unsigned track) noexcept;
    // Recording off, song mode off, the song emptied, the editor settings
    // back. At instrument reset.
    void Reset() noexcept;

    // --- the song editor's face (editor thread; lock-free reads)

    int GetRecordState() const noexcept override { return m_recordState.load(std::memory_order_relaxed); }
    const TimeInfo* GetTimeInfo() const noexcept override;
    bool IsErasing(unsigned track) const noexcept override;
    bool IsShuffleModeEnabled() const noexcept override { return m_shuffle.load(std::memory_order_relaxed); }
    bool IsActive() const noexcept override { return m_active.load(std::memory_order_relaxed); }
    bool IsInternalLoopEnabled() const noexcept override { return m_loopEnabled.load(std::memory_order_relaxed); }
    bool IsHostLoopEnabled() const noexcept override;
    double GetEffectivePpqPos() const noexcept override;
    bool IsLoopActive() const noexcept override;
    double GetCurrentLoopStartQN() const noexcept override;
    double GetCurrentLoopEndQN() const noexcept override;
    double GetSongLengthQN() const noexcept override { return m_songLength.load(std::memory_order_relaxed); }
    double GetEditorPixelsPerQN() const noexcept override { return m_editorZoom.load(std::memory_order_relaxed); }
    void SetEditorPixelsPerQN(double pixels) noexcept override { m_editorZoom.store(pixels, std::memory_order_relaxed); }
    double GetEditorStartTimeQN() const noexcept override { return m_editorStart.load(std::memory_order_relaxed); }
    void SetEditorStartTimeQN(double start) noexcept override { m_editorStart.store(start, std::memory_order_relaxed); }
    double GetInternalLoopStartQN() const noexcept override { return m_loopStart.load(std::memory_order_relaxed); }
    double GetInternalLoopEndQN() const noexcept override { return m_loopEnd.load(std::memory_order_relaxed); }

    // The song itself: audio thread, or while the audio side is held.
    Song& GetSong() noexcept { return *m_song; }
    // The queue as it stands. Audio thread (tests).
    int GetNumberOfQueuedChanges() const noexcept { return m_queueSize; }
    const TrackChange& GetQueuedChange(int i) const noexcept { return m_queue[i]; }
    double GetNextCuePosition() const noexcept { return m_nextCue; }
    bool IsLoopWrapped() const noexcept { return m_loopWrapped; }
    bool IsTrackArmed(unsigned track) const noexcept { return track < kNumberOfTracks && m_armed[track]; }
    int GetRecordingPattern(unsigned track) const noexcept
    {
        return track < kNumberOfTracks ? m_recordingPattern[track].load(std::memory_order_relaxed) : -1;
    }
    // Queues one change (the block's cueing does); false when it was dropped
    // or rejected. Audio thread.
    bool AddTrackChange(TrackChange::Type type, unsigned track, unsigned pattern, double phase, int64_t delta,
                        int64_t blockLength) noexcept;

    // The song node "Song", "SongActive", the loop, the editor zoom and
    // start. Editor and job threads, with the audio side held.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    void CueUpTrackChanges(double position, unsigned samples, unsigned offset) noexcept;
    void CueUpTrackChangesInRange(unsigned blockLength, unsigned track, double s, double e, double base, bool forced,
                                  unsigned offset) noexcept;
    void ProcessTrackChanges(unsigned from, unsigned to) noexcept;
    void ActivateTrackChange(const TrackChange& change) noexcept;
    bool IsStartQueued(unsigned track, unsigned pattern) const noexcept;
    void ClearArmedFlags() noexcept;
    void HandleReplaceTrack(VMessaging::Message& message) noexcept;
    // A pattern the player started, stopped or powered on: what the track
    // plays becomes its recorded part.
    void HandleLivePatternNotice(const VMessaging::Message& message) noexcept;
    // While on, the track records silence, which erases where it lands.
    void SetEraseState(unsigned track, bool on) noexcept;
    void PostToEditor(uint32_t type, int32_t track = -1, int32_t pattern = -1) noexcept;
    void PostHeldTracks() noexcept;
    void UpdateSongLength() noexcept;
    int RecordingPattern(unsigned track) const noexcept { return m_recordingPattern[track].load(std::memory_order_relaxed); }
    void SetRecordingPattern(unsigned track, int pattern) noexcept
    {
        m_recordingPattern[track].store(pattern, std::memory_order_relaxed);
    }
    bool IsRecording() const noexcept { return GetRecordState() == kRecording; }
    const TimeInfo* Time() const noexcept;

    ISongSequencerDelegate* m_delegate = nullptr;
    Port* m_port = nullptr;
    IMemoryManagerDelegate* m_memory = nullptr;
    VFoundation::VObjectRef<Song> m_song;

    std::atomic<bool> m_active{false};
    std::atomic<int> m_recordState{kRecordOff};
    std::atomic<bool> m_shuffle{false};
    std::atomic<bool> m_loopEnabled{false};
    std::atomic<double> m_loopStart{0.0};
    std::atomic<double> m_loopEnd{16.0};
    std::atomic<double> m_lastStopTime{0.0};
    std::atomic<unsigned> m_bypassTrack{kNoBypassTrack};
    std::atomic<double> m_editorZoom{16.0};
    std::atomic<double> m_editorStart{0.0};
    std::atomic<double> m_songLength{0.0};
    // -1 none, 25 an empty part; the editor asks whether a track erases.
    std::atomic<int> m_recordingPattern[kNumberOfTracks];

    // Audio thread only.
    double m_nextCue;
    bool m_loopWrapped = false;
    TrackChange m_queue[kQueueRoom];
    int m_queueSize = 0;
    bool m_armed[kNumberOfTracks] = {};
    // Per track, a copy that found no message: posted on a later block, so
    // the audio thread never frees one.
    VFoundation::VObjectRef<SongTrack> m_held[kHoldingRoom];
};
