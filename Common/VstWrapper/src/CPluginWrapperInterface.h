#pragma once
// The standalone shell's handle on the instrument it hosts: every request of
// the shell goes through these operations, which the wrapper turns into VST 2
// dispatcher calls. An operation that needs a loaded effect does nothing and
// answers 0, false or an empty text without one.
//
// Threads: DoMidi, DoMidiSysEx, ProcessData, CallProcReplaceFP and
// GetTimeInfo belong to the audio thread; everything else to the main
// thread. The shell stops the audio thread before it loads, unloads or
// changes the sample rate or block size.

#include "CPluginWrapperCallback.h"
#include "MusicalTime.h"
#include "VST2Interface.h"

#include <cstdint>

namespace Vst2Standalone {

class CPluginWrapperInterface
{
public:
    virtual ~CPluginWrapperInterface() = default;

    // The context is not used.
    virtual void Initialize(void* context, CPluginWrapperCallback* callback) = 0;
    // Destroys the wrapper.
    virtual void Release() = 0;
    // False when the entry gives no usable effect; nothing is kept then.
    virtual bool LoadPlugin(const char* name) = 0;
    // Closes an open editor, closes the effect and forgets it.
    virtual bool UnloadPlugin() = 0;
    virtual bool GetEditorSize(int32_t* width, int32_t* height) = 0;
    // parent: the window the editor opens in (an X window id on Linux).
    virtual bool OpenEditor(void* parent, int32_t xOffset, int32_t yOffset) = 0;
    virtual bool CloseEditor() = 0;
    // The larger of the input and output counts, at least 2.
    virtual int32_t GetBufferWidth(int32_t* width) = 0;
    // Both stop streaming, change the setting and start streaming again.
    virtual void SetSampleRate(float rate) = 0;
    virtual void SetBlockSize(int32_t size) = 0;
    virtual int32_t GetBlockSize() = 0;
    virtual int32_t GetNumParameters() = 0;
    virtual float GetParameter(int32_t index) = 0;
    // Skips a value equal to the current one and a parameter the instrument
    // automated out of range.
    virtual void SetParameter(int32_t index, float value) = 0;
    // text: at least 64 bytes.
    virtual void GetParameterName(int32_t index, char* text) = 0;
    virtual void GetParameterUnits(int32_t index, char* text) = 0;
    virtual void GetParameterString(int32_t index, char* text) = 0;
    virtual bool ParameterIsSwitch(int32_t index) = 0;
    virtual bool StartStreaming() = 0;
    virtual bool StopStreaming() = 0;
    // Audio thread: queue an event for the next ProcessData; beyond 1024 in
    // one block the event is dropped.
    virtual void DoMidi(unsigned char status, unsigned char data1, unsigned char data2, unsigned char data3,
                        int64_t deltaFrames) noexcept = 0;
    // Audio thread: the bytes are not copied and must stay valid until the
    // block has been processed.
    virtual void DoMidiSysEx(const unsigned char* bytes, int32_t length) noexcept = 0;
    // Audio thread: channels holds the output channels first, then the
    // inputs; time may be null.
    virtual void ProcessData(float** channels, int32_t frames, const MusicalTime* time) noexcept = 0;
    virtual bool GetStateSize(int32_t* size) = 0;
    // With *buffer null a buffer of the state's size is made with malloc and
    // handed over (the caller frees it); otherwise the state is copied into
    // *buffer, which holds capacity bytes, only when it fits. The state's
    // size, or 0 when nothing was copied.
    virtual int32_t SaveState(void** buffer, int32_t capacity) = 0;
    // True when the effect took the state.
    virtual bool RestoreState(const void* data, int32_t size) = 0;
    virtual void Idle() = 0;
    virtual void Mouse(int32_t x, int32_t y) = 0;
    virtual void Draw() = 0;
    virtual bool IsSynth() = 0;
    virtual int32_t GetInitialDelay() = 0;
    virtual int32_t GetNumInputs() = 0;
    virtual int32_t GetNumOutputs() = 0;
    virtual intptr_t CallPluginDispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) = 0;
    virtual bool UsesChunks() = 0;
    virtual int32_t GetVstID() = 0;
    virtual void UpdateParamName(int32_t index) = 0;
    virtual void UpdateAllParamNames() = 0;
    virtual float CallGetParamFP(int32_t index) = 0;
    virtual void CallSetParamFP(int32_t index, float value) = 0;
    // Audio thread.
    virtual void CallProcReplaceFP(float** channels, int32_t frames) noexcept = 0;
    // Any thread the effect allows for the opcode (the audio thread sends
    // effProcessEvents through it).
    virtual intptr_t CallDispatcherFP(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                      float opt) noexcept = 0;
    virtual intptr_t CallDispatcherFP_NoContext(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                                float opt) noexcept = 0;
    // Audio thread: the callback's record, else the wrapper's own.
    virtual VstTimeInfo* GetTimeInfo() noexcept = 0;
    virtual void AllocateDummyBuffers() = 0;
    virtual void FreeDummyBuffers() = 0;
    virtual void RebuildProgramsTable() = 0;
};

} // namespace Vst2Standalone
