#pragma once
// What the wrapper hands to the standalone shell: the instrument's requests
// that only the shell can answer (its window, its MIDI output, its menus and
// the private calls). The shell implements it; the wrapper never owns it.
//
// Threads: the instrument calls its host from the main thread, from its
// editor's housekeeping thread and from the audio thread. Operations marked
// "audio thread" below may come from there and must not allocate, lock or
// block; the others come from the instrument's own non-real-time threads.

#include "VST2Interface.h"

#include <cstdint>

namespace Vst2Standalone {

class CPluginWrapperCallback
{
public:
    virtual ~CPluginWrapperCallback() = default;

    // After the wrapper handled an idle or an edit bracket: the shell may let
    // a waiting thread run.
    virtual void DaeYieldCriticalSection() = 0;
    // An in-range automation value of the instrument.
    virtual void NotifyAutomate(int32_t index, float value) = 0;
    virtual void InitialDelayChanged(int32_t delay) = 0;
    // locked: 1 when an edit begins, 0 when it ends.
    virtual void LockControlForEditing(int32_t index, int32_t locked) = 0;
    // Audio thread: the instrument's MIDI output of this block.
    virtual void ReceiveMidiEvents(VstEvents* events) noexcept = 0;
    // Any of the instrument's threads but the audio thread.
    virtual int32_t HostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) = 0;
    virtual void ResizeWindow(int32_t width, int32_t height) = 0;
    virtual void IdleTimerCallback() {}
    // Audio thread: the shell's own time record, or null to use the wrapper's.
    virtual VstTimeInfo* DirectGetTimeInfo() noexcept = 0;
    // Audio thread.
    virtual bool IsOfflineRender() noexcept = 0;
    virtual void UpdateParamName(int32_t) {}
    virtual void UpdateAllParamNames() {}
};

} // namespace Vst2Standalone
