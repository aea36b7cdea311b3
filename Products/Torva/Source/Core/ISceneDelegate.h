#pragma once
// What the scene manager asks of the main object when it applies a scene.

#include "VValue.h"

#include <cstdint>

class Engine;
class EngineState;
class GlobalAux;
class SongSequencer;
class StepPattern;
class TimeInfo;

class ISceneDelegate
{
public:
    virtual ~ISceneDelegate() = default;
    // Audio thread.
    virtual const TimeInfo* GetTimeInfo() const noexcept = 0;
    // Null outside 0 to 7. Any thread.
    virtual Engine* GetEngine(int index) const = 0;
    // Null for a missing engine or pattern. Any thread.
    virtual StepPattern* GetPattern(int engine, int pattern) const noexcept = 0;
    // Null outside 0 to 7. Audio thread.
    virtual EngineState* GetEngineState(int index) const noexcept = 0;
    // 0 outside 0 to 7. Audio thread.
    virtual unsigned GetCurrentPatternForEngine(unsigned engine) const noexcept = 0;
    // Bus 0 to 3, unchecked. Audio thread.
    virtual GlobalAux* GetMutableGlobalAux(int index) const noexcept = 0;
    // Audio thread.
    virtual void RecalculateMixerEffectiveMuteStatus() noexcept = 0;
    // Builds the message on the caller's stack and hands it to the synth-side
    // handler before returning. Audio thread.
    virtual void PostMessageToSynthImmediate(uint32_t type, int32_t index0, int32_t index1, int32_t index2,
                                             int32_t index3, int32_t index4, int32_t index5,
                                             const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                                             const VFoundation::SValue& value2) noexcept = 0;
    // The song sequencer's editor side. Any thread.
    virtual SongSequencer* GetSongEditorDelegate() noexcept = 0;
};
