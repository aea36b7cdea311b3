#pragma once
// What the song sequencer asks of the main object while it runs inside a block.

#include "VValue.h"

#include <cstdint>

class Engine;
class EngineState;
class TimeInfo;

class ISongSequencerDelegate
{
public:
    virtual ~ISongSequencerDelegate() = default;
    // Audio thread.
    virtual const TimeInfo* GetTimeInfo() const noexcept = 0;
    // Null outside 0 to 7. Any thread.
    virtual Engine* GetEngine(int index) const = 0;
    // The engine's runtime state; null outside 0 to 7. Audio thread.
    virtual EngineState* GetEngineState(int index) const noexcept = 0;
    // Whether the instance follows the host's transport. Audio thread.
    virtual bool IsSlavedToHost() const noexcept = 0;
    // Drains the to-synth queue now. Audio thread.
    virtual void ProcessMessages() noexcept = 0;
    // Builds the message on the caller's stack and hands it to the synth-side
    // handler before returning. Audio thread.
    virtual void PostMessageToSynthImmediate(uint32_t type, int32_t index0, int32_t index1, int32_t index2,
                                             int32_t index3, int32_t index4, int32_t index5,
                                             const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                                             const VFoundation::SValue& value2) noexcept = 0;
};
