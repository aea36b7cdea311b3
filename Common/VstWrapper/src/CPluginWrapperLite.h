#pragma once
// A small in-process VST 2 host for the standalone shell: it calls the
// instrument's entry with a host callback of its own, keeps the effect, and
// answers the instrument's host calls itself or through the shell's
// CPluginWrapperCallback. It owns the two event lists that carry MIDI into
// the instrument (one filled by DoMidi while the other is processed) and a
// default time record for a shell without one.
//
// The wrapper finds itself in the host callback through the effect's first
// reserved field; calls made before LoadPlugin has set it (the instrument
// asks for the host version while it is being made) get the answers of a
// host without wrapper.

#include "CPluginWrapperInterface.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Vst2Standalone {

class CPluginWrapperLite : public CPluginWrapperInterface
{
public:
    // The instrument's VST 2 entry: the bundle's own VSTPluginMain in the
    // shell, the entry of a loaded library in the tests.
    using PluginEntry = AEffect* (*)(audioMasterCallback audioMaster);

    static constexpr int kMaxEvents = 1024;
    // Every pre-made event record is large enough for either kind written.
    static constexpr size_t kEventRecordSize =
        sizeof(VstMidiSysexEvent) > sizeof(VstMidiEvent) ? sizeof(VstMidiSysexEvent) : sizeof(VstMidiEvent);
    static constexpr int32_t kDefaultSampleRate = 44100;
    static constexpr int32_t kDefaultBlockSize = 1024;
    static constexpr int32_t kProgramNameSize = 128;

    // Main thread.
    explicit CPluginWrapperLite(PluginEntry entry);
    // Closes an open editor; sends no effClose (UnloadPlugin does).
    ~CPluginWrapperLite() override;
    CPluginWrapperLite(const CPluginWrapperLite&) = delete;
    CPluginWrapperLite& operator=(const CPluginWrapperLite&) = delete;

    void Initialize(void* context, CPluginWrapperCallback* callback) override;
    void Release() override;
    bool LoadPlugin(const char* name) override;
    bool UnloadPlugin() override;
    bool GetEditorSize(int32_t* width, int32_t* height) override;
    bool OpenEditor(void* parent, int32_t xOffset, int32_t yOffset) override;
    bool CloseEditor() override;
    int32_t GetBufferWidth(int32_t* width) override;
    void SetSampleRate(float rate) override;
    void SetBlockSize(int32_t size) override;
    int32_t GetBlockSize() override { return m_blockSize.load(std::memory_order_relaxed); }
    int32_t GetNumParameters() override;
    float GetParameter(int32_t index) override;
    void SetParameter(int32_t index, float value) override;
    void GetParameterName(int32_t index, char* text) override;
    void GetParameterUnits(int32_t index, char* text) override;
    void GetParameterString(int32_t index, char* text) override;
    bool ParameterIsSwitch(int32_t index) override;
    bool StartStreaming() override;
    bool StopStreaming() override;
    // Audio thread.
    void DoMidi(unsigned char status, unsigned char data1, unsigned char data2, unsigned char data3,
                int64_t deltaFrames) noexcept override;
    // Audio thread.
    void DoMidiSysEx(const unsigned char* bytes, int32_t length) noexcept override;
    // Audio thread.
    void ProcessData(float** channels, int32_t frames, const MusicalTime* time) noexcept override;
    bool GetStateSize(int32_t* size) override;
    int32_t SaveState(void** buffer, int32_t capacity) override;
    bool RestoreState(const void* data, int32_t size) override;
    void Idle() override {}
    void Mouse(int32_t, int32_t) override {}
    void Draw() override {}
    bool IsSynth() override;
    int32_t GetInitialDelay() override;
    int32_t GetNumInputs() override { return m_numInputs; }
    int32_t GetNumOutputs() override { return m_numOutputs; }
    intptr_t CallPluginDispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
    bool UsesChunks() override;
    int32_t GetVstID() override;
    void UpdateParamName(int32_t) override {}
    void UpdateAllParamNames() override {}
    float CallGetParamFP(int32_t index) override;
    void CallSetParamFP(int32_t index, float value) override;
    // Audio thread.
    void CallProcReplaceFP(float** channels, int32_t frames) noexcept override;
    intptr_t CallDispatcherFP(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                              float opt) noexcept override;
    intptr_t CallDispatcherFP_NoContext(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                        float opt) noexcept override;
    // Audio thread.
    VstTimeInfo* GetTimeInfo() noexcept override;
    void AllocateDummyBuffers() override;
    void FreeDummyBuffers() override;
    void RebuildProgramsTable() override {}

    // The effect's name (at most kVstMaxEffectNameLen bytes with the
    // terminator), or an empty text without effect.
    void GetPluginName(char* text);
    // The effect's vendor version, 0 without effect.
    int32_t GetPluginVersion();

    // 1 for the host capabilities the wrapper offers, 0 for anything else.
    static intptr_t CanCPluginWrapperDo(const char* text);
    // The host callback handed to the entry. Any of the instrument's threads;
    // the opcodes the audio thread uses (time, events, process level) neither
    // allocate nor lock.
    static intptr_t CPluginWrapperEffectMaster(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                               void* ptr, float opt) noexcept;

    // Live wrappers in the process.
    static int InstanceCount() { return m_nInstanceCount.load(std::memory_order_relaxed); }

    // What the shell and the tests read back.
    AEffect* Effect() const { return m_effect; }
    const std::string& PluginName() const { return m_pluginName; }
    bool IsEditorOpen() const { return m_editorOpen; }
    int32_t EditorWidth() const { return m_editorWidth; }
    int32_t EditorHeight() const { return m_editorHeight; }
    const ERect& EditorRect() const { return m_editorRect; }
    int32_t SampleRate() const { return m_sampleRate.load(std::memory_order_relaxed); }
    int32_t LastFrameCount() const { return m_lastFrameCount; }
    const MusicalTime& LastMusicalTime() const { return m_lastMusicalTime; }
    const VstTimeInfo& OwnTimeInfo() const { return m_timeInfo; }
    // Main thread: true when the instrument's automation refused index.
    bool IsParameterRefused(int32_t index) const;
    // The spare channel buffers: GetBufferWidth arrays of block-size floats.
    float* const* DummyBuffers() const { return m_dummyBuffers.data(); }

private:
    intptr_t Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) noexcept;
    intptr_t AnswerOrThrow(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    bool ValidParameter(int32_t index) const;
    void* NextEventRecord() noexcept;
    void ForgetEffect();

    static std::atomic<int> m_nInstanceCount;
    // One process-wide guard, as hosts keep one for their idle.
    static std::atomic<bool> ms_insideIdle;

    PluginEntry m_entry;
    AEffect* m_effect = nullptr;
    AEffectDispatcherProc m_dispatcher = nullptr;
    AEffectProcessProc m_processReplacing = nullptr;
    AEffectSetParameterProc m_setParameter = nullptr;
    AEffectGetParameterProc m_getParameter = nullptr;
    CPluginWrapperCallback* m_callback = nullptr;
    std::string m_pluginName;

    int32_t m_numInputs = 2;
    int32_t m_numOutputs = 2;
    int32_t m_numParameters = 0;
    int32_t m_bufferWidth = 2;
    int32_t m_uniqueID = 0;
    // Written by the host callback on whichever thread automates, read by
    // SetParameter on the main thread.
    std::unique_ptr<std::atomic<int32_t>[]> m_parameterRefused;
    std::vector<char> m_programNames;

    // Two lists, each with its own kMaxEvents records; DoMidi fills
    // m_writeList, ProcessData swaps the two and delivers the full one.
    std::unique_ptr<unsigned char[]> m_eventRecords;
    std::unique_ptr<unsigned char[]> m_eventListStorage[2];
    VstEvents* m_eventLists[2] = {};
    void* m_listRecords[2] = {};
    int m_writeList = 0;

    VstTimeInfo m_timeInfo {};
    MusicalTime m_lastMusicalTime {};
    int32_t m_lastFrameCount = 0;

    ERect m_editorRect {};
    int32_t m_editorWidth = 0;
    int32_t m_editorHeight = 0;
    bool m_editorOpen = false;

    // The instrument may ask for them from any of its threads.
    std::atomic<int32_t> m_blockSize {0};
    std::atomic<int32_t> m_sampleRate {0};
    std::vector<std::vector<float>> m_dummyStorage;
    std::vector<float*> m_dummyBuffers;
};

} // namespace Vst2Standalone
