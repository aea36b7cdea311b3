#pragma once
// The 96 scenes and the queued scene change. Stand-in: keeps the main object
// and records the block's calls.

#include "StandInCalls.h"

namespace VMessaging {
class Message;
}
class Torva;

class SceneManager
{
public:
    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void SetTorva(Torva* torva) { m_torva = torva; }
    Torva* GetTorva() const { return m_torva; }

    enum Call
    {
        kStartOfBlock,
        kSceneChanges,
        kEndOfBlock,
        kAddSceneChange,
        kMessage, // a = type
        kReset,
        kBypassTrack, // a = track
    };
    // Audio thread.
    void ProcessStartOfBlock() noexcept { m_calls.Add(kStartOfBlock); }
    // The stand-in queues nothing, so it never cuts a sub-block.
    unsigned ComputeBlockEnd(unsigned, unsigned end) const noexcept { return end; }
    void ProcessSceneChanges(unsigned start, unsigned end) noexcept { m_calls.Add(kSceneChanges, start, end); }
    void ProcessEndOfBlock(unsigned frames) noexcept { m_calls.Add(kEndOfBlock, frames); }
    void AddSceneChange(int scene, double offset, bool on) noexcept { m_calls.Add(kAddSceneChange, scene, offset, on); }
    // Messages of the scenes' range. Audio thread.
    void HandleMessage(VMessaging::Message* message) noexcept;
    void Reset() noexcept { m_calls.Add(kReset); }
    void SetBypassTrack(int track) noexcept { m_calls.Add(kBypassTrack, track); }
    StandInCalls<256>& Calls() noexcept { return m_calls; }

private:
    Torva* m_torva = nullptr;
    StandInCalls<256> m_calls;
};
