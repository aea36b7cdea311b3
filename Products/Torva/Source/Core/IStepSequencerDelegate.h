#pragma once
// What the step sequencer and the voices ask of the main object while they
// run inside a block: the model by index, the scratch buffers, mute, levels,
// the current objects and the global modulation rows. Everything here is
// called on the audio thread (the lookups also by the editor) and allocates
// nothing; the `...Ptr` forms and the buffers touch no reference count.

#include "IVoiceDelegate.h"
#include "Message.h"
#include "MessagePort.h"
#include "VObject.h"

#include <cstdint>

namespace VDSP {
class SongInfo;
}
class BindingMap;
class Engine;
class EngineState;
class IQuellixHost;
class Layer;
class Metronome;
class Pad;
class StepPattern;
class TorvaVoice;
class Track;
class VoiceManager;

class IStepSequencerDelegate : public IVoiceDelegate
{
public:
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    ~IStepSequencerDelegate() override = default;

    // Audio thread.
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
    virtual Engine* GetEnginePtr(int engine) const noexcept = 0;
    virtual EngineState* GetEngineStatePtr(int engine) const noexcept = 0;
    virtual Pad* GetPadPtr(int engine, int pad) const noexcept = 0;
    virtual StepPattern* GetPatternPtr(int engine, int pattern) const noexcept = 0;
    virtual Track* GetTrackPtr(int engine, int pattern, int track) const noexcept = 0;
    // Empty for a missing pattern or track. Audio thread.
    virtual VFoundation::VObjectRef<Track> GetTrack(int engine, int pattern, int track) const noexcept = 0;
    // Scratch buffer 0 to 20 (unchecked), as long as twice the block; null
    // before the first block size. Audio thread.
    virtual float* GetTemporaryAudioBuffer(int index) const noexcept = 0;
    // The address of bus 0 to 3's pair (unchecked). Audio thread.
    virtual float** GetGlobalAuxBuffer(int aux) noexcept = 0;
    // Bus 0 to 3, unchecked. Audio thread.
    virtual bool IsGlobalAuxPreFade(int aux) const noexcept = 0;
    // Some bus is soloed. Audio thread.
    virtual bool IsGlobalAuxSoloed() const noexcept = 0;
    // Beats per minute. Audio thread.
    virtual double GetTempo() const noexcept = 0;
    // 0 to 1, 0.5 leaves the pitch. Audio thread.
    virtual float GetMasterPitch() const noexcept = 0;
    // Existing engines only. Audio thread.
    virtual bool IsEngineEffectivelyMuted(int engine) const noexcept = 0;
    // False for a missing engine or pad. Audio thread.
    virtual bool IsPadEffectivelyMuted(int pad, int engine) const noexcept = 0;
    // MIDI out at the offset in the block; false when the event was dropped.
    // Audio thread.
    virtual bool SendVoiceMIDINote(double offset, unsigned engine, unsigned pad, unsigned velocity, unsigned unused,
                                   bool noteOn) noexcept = 0;
    virtual bool SendVoiceMIDICC(double offset, unsigned channel, unsigned controller, unsigned value) noexcept = 0;
    // (GetTimeInfo: IVoiceDelegate.) The stream record chains take. Any thread.
    virtual VDSP::SongInfo* GetSongInfo() noexcept = 0;
    // Current-object tests. Any thread.
    virtual bool IsEngineTheCurrentEngine(int engine) const noexcept = 0;
    virtual bool IsPadTheCurrentPadOfTheCurrentEngine(int pad, int engine) const noexcept = 0;
    virtual bool IsPatternTheCurrentPattern(int engine, int pattern) const noexcept = 0;
    // The pad's next two steps are skipped. Audio thread.
    virtual void SuppressStep(int engine, int pad) noexcept = 0;
    // The engine's current limited step; 0 for a missing engine. Any thread.
    virtual unsigned GetCurrentStep(int engine) const noexcept = 0;
    // Any thread.
    virtual Port* GetMessagePort() const noexcept = 0;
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
    // The browser preview's output location and gain. Any thread.
    virtual int32_t GetPreviewOutputLocation() const noexcept = 0;
    virtual float GetPreviewOutputVolume() const noexcept = 0;
    // Bookkeeping after a voice started. Audio thread.
    virtual void VoiceDidStart(TorvaVoice* voice) noexcept = 0;
    // The engine state's gate; false for a missing engine. Audio thread.
    virtual bool IsEngineGateEnabled(int engine) const noexcept = 0;
    // (DeleteLayer: IVoiceDelegate.) Any thread.
    virtual IQuellixHost* GetTorvaAsQuellixHost() noexcept = 0;
    // The 29-column modulation rows. Audio thread.
    virtual const float* GetModCompute() const noexcept = 0;
    virtual const float* GetModValues() const noexcept = 0;
    virtual const float* GetModGain() const noexcept = 0;
    virtual const float* GetModSubtractor() const noexcept = 0;
    // Any thread.
    virtual VoiceManager* GetVoiceManager() const noexcept = 0;
    virtual int GetCurrentEngineIndex() const noexcept = 0;
    virtual bool IsInPreroll() const noexcept = 0;
};
