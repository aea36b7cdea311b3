#pragma once
// What the step sequencer asks of the main object beyond what voices ask
// (IVoiceDelegate): the modulation slots. Allocates nothing.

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
class Modulator;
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

    // Slot 0 to 15, unchecked; empty when the slot holds nothing. Any thread.
    virtual const VFoundation::VObjectRef<Modulator>& GetGlobalModulator(int slot) const noexcept = 0;
};
