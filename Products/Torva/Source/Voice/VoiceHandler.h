#pragma once
// One pool of voices: the free list, the playing list (in the order the
// voices were handed out) and the kill list (voices to free at the next
// termination pass). The voices themselves belong to the manager; a pool
// only moves pointers, so nothing here allocates once built. Everything but
// construction runs on the audio thread.

#include "VoiceList.h"

#include <cstdint>

class AudioFile;
class Engine;
class IVoiceHandlerDelegate;
class Layer;
class TorvaVoice;

class VoiceHandler
{
public:
    // Lists reserved to capacity. Set-up only.
    VoiceHandler(unsigned capacity, IVoiceHandlerDelegate* delegate);
    virtual ~VoiceHandler();
    VoiceHandler(const VoiceHandler&) = delete;
    VoiceHandler& operator=(const VoiceHandler&) = delete;

    // A voice made for this pool goes onto its free list. Set-up only.
    void AddFreeVoice(TorvaVoice* voice) noexcept { m_free.PushVoiceToIdentifierSlot(voice); }

    // Null when no voice is free. Audio thread.
    TorvaVoice* PopFreeVoice() noexcept { return m_free.PopVoice(); }
    // A voice handed out for a note. Audio thread.
    void AddPlayingVoice(TorvaVoice* voice) noexcept { m_playing.PushVoiceToIdentifierSlot(voice); }
    // Marked for the next termination pass. Audio thread.
    void AddVoiceToKillList(TorvaVoice* voice) noexcept { m_kill.PushVoiceToIdentifierSlot(voice); }

    // Releases the pad's matching voices at `time` (samples from the
    // sub-block start; -1 now). Chromatic pads match by live pitch. Audio thread.
    void NoteOff(const Engine* engine, unsigned engineIndex, unsigned pad, double time, bool live,
                 float pitch) noexcept;
    // The delegate's KillVoice for each matching playing voice. Audio thread.
    void KillAllVoices() noexcept;
    void KillVoicesOnEngine(unsigned engine) noexcept;
    void KillVoicesWithSample(const AudioFile* file) noexcept;
    // Frees every voice of the kill list: it reports that it stopped, drops
    // its file and leaves the playing and sorted lists. Audio thread.
    void TerminateVoices() noexcept;
    // The cut groups of a voice that just started, over this pool's voices.
    // Audio thread.
    void CutSamples(TorvaVoice* newVoice, const Layer* layer) noexcept;
    // The first of the kill list, else the first killed playing voice, else
    // the oldest by serial (never one started at `serial`); null when none.
    // The victim is free and on no list. Audio thread.
    TorvaVoice* StealVoice(uint32_t serial) noexcept;

    // Audio thread and tests.
    const VoiceList& GetFreeList() const noexcept { return m_free; }
    const VoiceList& GetPlayingList() const noexcept { return m_playing; }
    const VoiceList& GetKillList() const noexcept { return m_kill; }

private:
    // Free, off every list, the editor told, the file dropped.
    void ReleaseVoice(TorvaVoice* voice) noexcept;

    IVoiceHandlerDelegate* m_delegate;
    VoiceList m_free;
    VoiceList m_playing;
    VoiceList m_kill;
    // The playing list as it was when a kill pass started, so that kills
    // that change the list do not skip voices.
    VoiceList m_scratch;
};
