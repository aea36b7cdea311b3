#pragma once
// What the voice manager, the voices and the metronome ask of the main
// object: its model objects, its scratch buffers and aux bus inputs, tempo
// and master pitch, mute state, meters, MIDI out, its message port and the
// global modulation rows. Nothing here allocates; the `...Ptr` forms and the
// buffers touch no reference count.

#include "Defines.h"
#include "Message.h"
#include "MessagePort.h"
#include "VObject.h"

#include <algorithm>
#include <cstdint>

namespace VDSP {
class SongInfo;
}
class BindingMap;
class Engine;
class EngineState;
class IQuellixHost;
class Metronome;
class VoiceManager;
class Layer;
class Pad;
class StepPattern;
class TimeInfo;
class TorvaVoice;
class Track;

class IVoiceDelegate
{
public:
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    virtual ~IVoiceDelegate() = default;
    // The instance's transport state. Audio thread.
    virtual const TimeInfo* GetTimeInfo() const noexcept = 0;
    // Hands a layer a stolen voice still held to the editor thread; `layer` is
    // empty afterwards. Audio thread.
    virtual void DeleteLayer(VFoundation::VObjectRef<Layer>& layer) noexcept = 0;

    // The model, null where there is none (indices are checked). Audio thread.
    virtual Engine* GetEnginePtr(int engine) const noexcept = 0;
    virtual EngineState* GetEngineStatePtr(int engine) const noexcept = 0;
    virtual Pad* GetPadPtr(int engine, int pad) const noexcept = 0;
    virtual StepPattern* GetPatternPtr(int engine, int pattern) const noexcept = 0;
    virtual Track* GetTrackPtr(int engine, int pattern, int pad) const noexcept = 0;

    // Scratch buffer 0 .. 20, each as long as the time info's block size; no
    // bound check. Audio thread.
    virtual float* GetTemporaryAudioBuffer(int index) const noexcept = 0;
    // Host tempo in beats per minute; the master channel's pitch 0 .. 1 (0.5
    // unchanged). Audio thread.
    virtual double GetTempo() const noexcept = 0;
    virtual float GetMasterPitch() const noexcept = 0;

    // What the editor shows. Audio thread.
    virtual bool IsEngineTheCurrentEngine(int engine) const noexcept = 0;
    virtual bool IsPadTheCurrentPadOfTheCurrentEngine(int pad, int engine) const noexcept = 0;
    virtual Port* GetMessagePort() const noexcept = 0;
    // The browser's and sampler's preview settings. Audio thread.
    virtual int32_t GetPreviewOutputLocation() const noexcept = 0;
    virtual float GetPreviewOutputVolume() const noexcept = 0;

    // A layer voice has started (the manager counts it and cuts). Audio thread.
    virtual void VoiceDidStart(TorvaVoice* voice) noexcept = 0;
    // Queues a note for the host's MIDI out; false when the queue is full.
    // Audio thread.
    virtual bool SendVoiceMIDINote(double time, unsigned engine, unsigned pad, unsigned velocity, unsigned unused,
                                   bool noteOn) noexcept = 0;


    // The global modulation rows in source-column order: 29 raw values
    // followed by their 29 running maxima (a voice writes its Velocity and
    // Random there), the 29 gains and the 29 subtractors. Audio thread.
    virtual float* GetModValues() noexcept = 0;
    virtual const float* GetModGain() const noexcept = 0;
    virtual const float* GetModSubtractor() const noexcept = 0;
    // Moves on with every write to the 29 values, gains or subtractors, so a
    // voice that saw this count knows them unchanged without comparing them;
    // 0 from a delegate that does not count: the voice compares them then.
    // Audio thread.
    virtual uint32_t GetModGeneration() const noexcept { return 0; }
    // Where that count is kept, for a reader that loads it relaxed without a
    // call; null from a delegate that works it out on each call. Audio thread.
    virtual const uint32_t* GetModGenerationCell() const noexcept { return nullptr; }
    // What a voice asks each chunk, in one call where it would make five:
    // its engine, that engine's state, its pad (null where there is none),
    // master pitch and the rows' write count. Audio thread.
    struct ChunkModel
    {
        Engine* engine = nullptr;
        EngineState* engineState = nullptr;
        Pad* pad = nullptr;
        float masterPitch = 0.5f;
        uint32_t modGeneration = 0;
    };
    virtual void GetChunkModel(int engine, int pad, ChunkModel& model) const noexcept
    {
        model.engine = GetEnginePtr(engine);
        model.engineState = GetEngineStatePtr(engine);
        model.pad = GetPadPtr(engine, pad);
        model.masterPitch = GetMasterPitch();
        model.modGeneration = GetModGeneration();
    }
    // A starting note's velocity and random draw into the raw values and
    // their running maxima. Audio thread.
    virtual void SetNoteSources(float velocity, float random) noexcept
    {
        float* values = GetModValues();
        float* maxima = values + Defines::kNumberOfQuellixSources;
        values[Defines::Velocity] = velocity;
        values[Defines::Random] = random;
        maxima[Defines::Velocity] = std::max(maxima[Defines::Velocity], velocity);
        maxima[Defines::Random] = std::max(maxima[Defines::Random], random);
    }

    // What the voice manager asks besides. Audio thread.
    virtual Metronome& GetMetronome() noexcept = 0;
    // Counted references: empty for a missing pad, or a layer slot outside
    // 0 to 7 (the pad is not looked at then). Audio thread.
    virtual VFoundation::VObjectRef<Layer> GetLayer(int engine, int pad, int layer) const noexcept = 0;
    // Null outside 0 to 7. Any thread.
    virtual Engine* GetEngine(int engine) const noexcept = 0;
    virtual EngineState* GetEngineState(int engine) const noexcept = 0;
    // Empty for a missing engine or pad. Audio thread.
    virtual VFoundation::VObjectRef<Pad> GetPad(int engine, int pad) const noexcept = 0;
    // Null for a missing engine or pattern. Any thread.
    virtual StepPattern* GetPattern(int engine, int pattern) const noexcept = 0;
    // Plain pointers, null where there is nothing. Audio thread.
    virtual Layer* GetLayerPtr(int engine, int pad, int layer) const noexcept = 0;
    // Empty for a missing pattern or track. Audio thread.
    virtual VFoundation::VObjectRef<Track> GetTrack(int engine, int pattern, int track) const noexcept = 0;
    // The address of bus 0 to 3's pair (unchecked). Audio thread.
    virtual float** GetGlobalAuxBuffer(int aux) noexcept = 0;
    // Something adds into bus 0 to 3's pair in this sub-block (any other
    // value: it may reach every bus). Audio thread.
    virtual void MarkGlobalAuxWritten(int) noexcept {}
    // Bus 0 to 3, unchecked. Audio thread.
    virtual bool IsGlobalAuxPreFade(int aux) const noexcept = 0;
    // Some bus is soloed. Audio thread.
    virtual bool IsGlobalAuxSoloed() const noexcept = 0;
    // Existing engines only. Audio thread.
    virtual bool IsEngineEffectivelyMuted(int engine) const noexcept = 0;
    // False for a missing engine or pad. Audio thread.
    virtual bool IsPadEffectivelyMuted(int pad, int engine) const noexcept = 0;
    // MIDI out at the offset in the block; false when the event was dropped.
    // Audio thread.
    virtual bool SendVoiceMIDICC(double offset, unsigned channel, unsigned controller, unsigned value) noexcept = 0;
    // The stream record chains take. Any thread.
    virtual VDSP::SongInfo* GetSongInfo() noexcept = 0;
    // Current-object tests. Any thread.
    virtual bool IsPatternTheCurrentPattern(int engine, int pattern) const noexcept = 0;
    // The pad's next two steps are skipped. Audio thread.
    virtual void SuppressStep(int engine, int pad) noexcept = 0;
    // The engine's current limited step; 0 for a missing engine. Any thread.
    virtual unsigned GetCurrentStep(int engine) const noexcept = 0;
    // Any thread.
    virtual BindingMap* GetBindingMap() const noexcept = 0;
    // Meters from a voice's (min left, max left, min right, max right) of a
    // sub-block. Pads only for the current engine, layers only for its
    // current pad. Audio thread.
    virtual void SetEngineOutputLevel(float minLeft, float maxLeft, float minRight, float maxRight,
                                      unsigned engine) noexcept = 0;
    virtual void SetPadOutputLevel(float minLeft, float maxLeft, float minRight, float maxRight, unsigned engine,
                                   unsigned pad) noexcept = 0;
    virtual void SetLayerOutputLevel(float minLeft, float maxLeft, float minRight, float maxRight, unsigned engine,
                                     unsigned pad, unsigned layer) noexcept = 0;
    // Whether the setters above keep a pad's or a layer's meter: the manager
    // measures only those. Audio thread.
    virtual bool IsPadMetered(unsigned engine) const noexcept = 0;
    virtual bool IsLayerMetered(unsigned engine, unsigned pad) const noexcept = 0;
    // Whether anyone read the engine, pad or layer meters since the last
    // call (and forgets the reads): the manager measures none while nobody
    // reads them. Audio thread.
    virtual bool TakeMeterReads() noexcept { return true; }
    // The engine, pad and layer meters back to 0, once nobody reads them:
    // a reader that comes back sees no peak held from before. Audio thread.
    virtual void ClearVoiceMeters() noexcept {}
    // The engine state's gate; false for a missing engine. Audio thread.
    virtual bool IsEngineGateEnabled(int engine) const noexcept = 0;
    // Any thread.
    virtual IQuellixHost* GetTorvaAsQuellixHost() noexcept = 0;
    // The 29-column modulation rows. Audio thread.
    virtual const float* GetModCompute() const noexcept = 0;
    virtual const float* GetModValues() const noexcept = 0;
    // Any thread.
    virtual VoiceManager* GetVoiceManager() const noexcept = 0;
    virtual int GetCurrentEngineIndex() const noexcept = 0;
    virtual bool IsInPreroll() const noexcept = 0;
};
