#pragma once
// What a voice asks of the manager that owns it: its end, and the few
// manager facts a voice reads while it renders (whether it may sound,
// whether it is its layer's newest, the stored play positions, the empty
// file of voices that lost theirs). Every operation runs on the audio thread.

#include "VObject.h"

#include <cstdint>

class AudioFile;
class Engine;
class EngineState;
class Pad;
class PadState;
class TorvaVoice;

class IVoiceHandlerDelegate
{
public:
    virtual ~IVoiceHandlerDelegate() = default;

    // What the manager knows of a sub-block for every voice of one engine
    // and pad, handed to each voice it renders: the voice's chunks ask the
    // main object and the manager nothing of it then.
    struct ChunkFacts
    {
        int engine = -1;
        int pad = -1;
        Engine* engineObject = nullptr;
        EngineState* engineState = nullptr;
        Pad* padObject = nullptr;
        PadState* padState = nullptr;
        // The rows' write count where it is kept; null: asked of the delegate.
        const uint32_t* modGeneration = nullptr;
        float masterPitch = 0.5f;
        // The mute and solo verdict for the voice's layer.
        bool plays = false;
        // TorvaVoice::ChunkRounding, taken once for all the sub-block's voices
        // (nothing between them leaves the rounding changed); -1: each voice
        // takes its own.
        int rounding = -1;
    };

    // The voice stops sounding (its tails still do). Audio thread.
    virtual void KillVoice(TorvaVoice* voice) noexcept = 0;
    virtual void RemoveVoiceFromPlayingList(TorvaVoice* voice) noexcept = 0;
    // Marked for termination at the next pass. Audio thread.
    virtual void KillVoiceWithPrejudice(TorvaVoice* voice) noexcept = 0;

    // Not muted away by mute and solo. Audio thread.
    virtual bool IsVoiceComputedToPlay(const TorvaVoice* voice) const noexcept = 0;
    // The last started voice of its (engine, pad, layer). Audio thread.
    virtual bool IsTheNewestVoiceForPadAndLayer(const TorvaVoice* voice) const noexcept = 0;
    // The play positions the editor draws; buffer null clears. Audio thread.
    virtual void SetCurrentEngineAndPadPlaybackPosition(int pad, int layer, double position,
                                                        void* buffer) noexcept = 0;
    virtual void SetPreviewVoicePlaybackPosition(double position, void* buffer) noexcept = 0;
    // A file without samples that a voice plays when its own went away. Audio thread.
    virtual const VFoundation::VObjectRef<AudioFile>& GetEmptyAudioFile() const noexcept = 0;
};
