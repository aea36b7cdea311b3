#pragma once
// What voices and the metronome ask of the main object. Stand-in: the time
// info and the hand-back of a stolen voice's layer.

#include "VObject.h"

class Layer;
class TimeInfo;

class IVoiceDelegate
{
public:
    virtual ~IVoiceDelegate() = default;
    // The instance's transport state. Audio thread.
    virtual const TimeInfo* GetTimeInfo() const noexcept = 0;
    // Hands a layer a stolen voice still held to the editor thread; `layer` is
    // empty afterwards. Audio thread.
    virtual void DeleteLayer(VFoundation::VObjectRef<Layer>& layer) noexcept = 0;
};
