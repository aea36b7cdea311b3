#pragma once
// Plays the song's parts. Stand-in: keeps the main object and its active
// mark and records the block's calls.

#include "StandInCalls.h"

#include <atomic>

namespace VMessaging {
class Message;
}
class Torva;

class SongSequencer
{
public:
    SongSequencer();
    ~SongSequencer();
    SongSequencer(const SongSequencer&) = delete;
    SongSequencer& operator=(const SongSequencer&) = delete;

    void SetTorva(Torva* torva) { m_torva = torva; }
    Torva* GetTorva() const { return m_torva; }

    enum Call
    {
        kStartOfBlock, // kStartOfBlockAfterJump when the time info says the position jumped
        kStartOfBlockAfterJump,
        kProcess,
        kEndOfBlock,
        kTransportChange,
        kSetActive,
        kMessage, // a = type, b and c = values 0 and 1
        kReplaceSong,
        kArmRecording,
        kDisarmRecording,
        kResync,
        kStopRecording,
        kReset,
        kBypassTrack, // a = track
    };
    // Audio thread.
    void ProcessStartOfBlock(double position, unsigned frames, unsigned start) noexcept;
    // The stand-in queues nothing, so it never cuts a sub-block.
    unsigned ComputeBlockEnd(unsigned, unsigned end) const noexcept { return end; }
    void Process(unsigned start, unsigned end) noexcept { m_calls.Add(kProcess, start, end); }
    void ProcessEndOfBlock(unsigned frames) noexcept { m_calls.Add(kEndOfBlock, frames); }
    void ProcessTransportChange(bool playing) noexcept { m_calls.Add(kTransportChange, playing); }
    // Written on the audio side; the editor's key commands read it too.
    bool IsActive() const noexcept { return m_active.load(std::memory_order_relaxed); }
    void SetActive(bool active, bool notify) noexcept
    {
        m_active.store(active, std::memory_order_relaxed);
        m_calls.Add(kSetActive, active, notify);
    }
    // 0: not recording, 2 recording.
    int GetRecordState() const noexcept { return m_recordState; }
    // Messages of the song's range and the new song. Audio thread.
    void HandleMessage(VMessaging::Message* message) noexcept;
    void HandleReplaceSongMessage(VMessaging::Message*) noexcept { m_calls.Add(kReplaceSong); }
    void ArmRecording() noexcept { m_calls.Add(kArmRecording); }
    void DisarmRecording() noexcept { m_calls.Add(kDisarmRecording); }
    void StopRecording() noexcept
    {
        m_recordState = 0;
        m_calls.Add(kStopRecording);
    }
    void ResyncSong() noexcept { m_calls.Add(kResync); }
    void Reset() noexcept { m_calls.Add(kReset); }
    void SetBypassTrack(int track) noexcept { m_calls.Add(kBypassTrack, track); }
    // Between song positions and the phase within a song part: the stand-in
    // has no parts, so no position lies inside one. Audio thread.
    double ConvertLastPlayPositionToPartPhase(int, int, double) const noexcept { return 0.0; }
    double ConvertPartPhaseToLastPlayPosition(int, int, double phase) const noexcept { return phase; }
    // The stand-in's loop is the one a test sets; without a loop the position
    // is the one given.
    bool IsLoopActive() const noexcept { return m_loopActive; }
    double GetPpqPosAccountingForInternalLoop(double position) const noexcept { return position; }
    double GetCurrentLoopStartQN() const noexcept { return m_loopStart; }
    void SetLastStopTimeQN(double position) noexcept { m_lastStop = position; }
    double GetLastStopTimeQN() const noexcept { return m_lastStop; }
    // The song's length in quarter notes: the one a test sets. Any thread.
    double GetSongLengthQN() const noexcept { return m_songLength; }
    // Tests.
    void SetStandInLoop(bool active, double start) noexcept
    {
        m_loopActive = active;
        m_loopStart = start;
    }
    void SetStandInRecordState(int state) noexcept { m_recordState = state; }
    void SetStandInSongLengthQN(double length) noexcept { m_songLength = length; }
    StandInCalls<256>& Calls() noexcept { return m_calls; }

private:
    Torva* m_torva = nullptr;
    std::atomic<bool> m_active{false};
    bool m_loopActive = false;
    double m_loopStart = 0.0;
    double m_lastStop = 0.0;
    double m_songLength = 0.0;
    int m_recordState = 0;
    StandInCalls<256> m_calls;
};
