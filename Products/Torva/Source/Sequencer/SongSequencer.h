#pragma once
// Plays the song's parts. Stand-in: keeps the main object and its active
// mark and records the block's calls.

#include "StandInCalls.h"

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
    };
    // Audio thread.
    void ProcessStartOfBlock(double position, unsigned frames, unsigned start) noexcept;
    // The stand-in queues nothing, so it never cuts a sub-block.
    unsigned ComputeBlockEnd(unsigned, unsigned end) const noexcept { return end; }
    void Process(unsigned start, unsigned end) noexcept { m_calls.Add(kProcess, start, end); }
    void ProcessEndOfBlock(unsigned frames) noexcept { m_calls.Add(kEndOfBlock, frames); }
    void ProcessTransportChange(bool playing) noexcept { m_calls.Add(kTransportChange, playing); }
    // Audio side.
    bool IsActive() const noexcept { return m_active; }
    void SetActive(bool active, bool notify) noexcept
    {
        m_active = active;
        m_calls.Add(kSetActive, active, notify);
    }
    // 0: not recording.
    int GetRecordState() const noexcept { return 0; }
    StandInCalls<256>& Calls() noexcept { return m_calls; }

private:
    Torva* m_torva = nullptr;
    bool m_active = false;
    StandInCalls<256> m_calls;
};
