#pragma once
// What voices and the metronome ask of the main object: its model objects,
// its scratch buffers, tempo and master pitch, its message port, the global
// modulation rows and the voice's notices. Every operation runs on the audio
// thread.

#include "Message.h"
#include "MessagePort.h"
#include "VObject.h"

#include <cstdint>

class BindingMap;
class Engine;
class EngineState;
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

    // A controller for the host's MIDI out; false when the queue is full.
    // Audio thread.
    virtual bool SendVoiceMIDICC(double offset, unsigned channel, unsigned controller, unsigned value) noexcept = 0;
    // Where graph values are bound to controllers; null when there is none.
    // Audio thread.
    virtual BindingMap* GetBindingMap() const noexcept = 0;
    // What live recording asks: the engine's record gate (false for a missing
    // engine) and the step its pattern plays now (0 then). Audio thread.
    virtual bool IsEngineGateEnabled(int engine) const noexcept = 0;
    virtual unsigned GetCurrentStep(int engine) const noexcept = 0;

    // The global modulation rows in source-column order: 29 raw values
    // followed by their 29 running maxima (a voice writes its Velocity and
    // Random there), the 29 gains and the 29 subtractors. Audio thread.
    virtual float* GetModValues() noexcept = 0;
    virtual const float* GetModGain() const noexcept = 0;
    virtual const float* GetModSubtractor() const noexcept = 0;
};
