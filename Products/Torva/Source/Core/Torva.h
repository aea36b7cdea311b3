#pragma once
// The instrument: one per plug-in instance. It owns every manager and model
// object of the instance, builds them in a fixed order and tears them down in
// another, answers the host, and keeps edits flowing on the editor side while
// the host does not process.

#include "AudioFileManager.h"
#include "Binding.h"
#include "BindingMap.h"
#include "IAutomationDelegate.h"
#include "IExportJobDelegate.h"
#include "ILayerSerializationDelegate.h"
#include "IMemoryManagerDelegate.h"
#include "IProcessInterpolator.h"
#include "IQuellixHost.h"
#include "ISceneDelegate.h"
#include "ISongSequencerDelegate.h"
#include "IUndoManagerDelegate.h"
#include "IVoiceDelegate.h"
#include "MessageLogger.h"
#include "KeyboardAccelerator.h"
#include "Layer.h"
#include "MIDIMap.h"
#include "Message.h"
#include "MessagePort.h"
#include "Metronome.h"
#include "RetroRecorder.h"
#include "SceneManager.h"
#include "SongInfo.h"
#include "SongSequencer.h"
#include "StepSequencer.h"
#include "SynthBase.h"
#include "TimeInfo.h"
#include "VJob.h"
#include "VStopWatch.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class AllocationManager;
class Clipboard;
class Editor;
class Engine;
class GlobalAux;
class MasterChannel;
class MemoryManager;
class Modulator;
class Sampler;
class UndoAllocator;
class UndoManager;
class VoiceManager;

class Torva : public SynthBase,
              public IAutomationDelegate,
              public IVoiceDelegate,
              public ISceneDelegate,
              public VMessaging::IMessageHandler,
              public IMemoryManagerDelegate,
              public IUndoManagerDelegate,
              public ISongSequencerDelegate,
              public IBindingMapDelegate,
              public ILayerSerializationDelegate,
              public IAudioFileManagerDelegate,
              public IProcessInterpolator,
              public IExportJobDelegate,
              public VMessaging::IMessageLogTextConvertor,
              public IQuellixHost,
              public VFoundation::IVJobDelegate
{
public:
    V_DECLARE_CLASS(Torva)
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    static constexpr int32_t kNumInputs = 2;
    static constexpr int32_t kNumOutputs = 64;
    static constexpr int32_t kNumParameters = 128;
    static constexpr int kNumEngines = 8;
    static constexpr int kNumGlobalAux = 4;
    static constexpr int kNumModulators = 16;
    static constexpr int kNumQuellixSources = 29;
    static constexpr int kNumBuffers = 31;
    static constexpr int kNumTemporaryBuffers = 21;
    static constexpr int kNumMacros = 4;
    static constexpr int kMidiEventRecords = 512;
    static constexpr int kMidiEventRecordSize = 32;
    // The watchdog drains the to-synth queue once this many ticks passed
    // without an audio block.
    static constexpr int kWatchdogTicks = 20;
    // "QvT2" in memory order: the first character in the least significant
    // byte. Hosts keep it in their projects; it never changes.
    static constexpr int32_t kUniqueID = static_cast<int32_t>(
        static_cast<uint32_t>('Q') | (static_cast<uint32_t>('v') << 8) | (static_cast<uint32_t>('T') << 16) |
        (static_cast<uint32_t>('2') << 24));
    static constexpr int32_t kVendorIndex = SynthBase::FourCC("VNDR");
    static constexpr int32_t kRetardationIndex = 999857;

    struct SerializeDataState
    {
        VFoundation::SString path;
        VFoundation::SString name;
        VFoundation::SString type;
    };

    // Main thread.
    explicit Torva(audioMasterCallback audioMaster);
    ~Torva() override;

    // --- set-up and shut-down (main thread)
    void PerformInitialSetup();
    void SetupVSTAttributes();
    void SetupManagers();
    void SetupEngineState();
    void SetupMetronome();
    // The stream record for the current block size (128 when 0) and sample
    // rate (44100 when 0).
    void SetupStreamSetter();
    // (Re)allocates the buffer table for the current block size.
    void InitializeTemporaryBuffers();
    void DeleteScratchBuffers();
    void LoadDefaultPresets();
    void StartEditor();
    void StopEditor();
    void StartupAnalytics();
    static void StartupJobServerIfNeeded(VFoundation::VObjectRef<VFoundation::VJobServer>& server, const char* name,
                                         unsigned queueSize, int32_t priority);
    void SetupLogging();
    void ShutdownLogging();
    void PerformShutdown();
    // Called by the editor on every user-interface tick.
    void RunWatchdogTimer();
    // The editor-side tick: releases, the to-editor queue, pool refills, the
    // watchdog, the save notice, disposed messages, the file cache, meters.
    // Takes the editor mutex. Editor side (the host's GUI thread or the
    // editor's housekeeping thread).
    void RunEditorTick();
    // Held by the tick and by every dispatcher call but the audio thread's.
    std::recursive_mutex& EditorMutex() { return m_editorMutex; }

    // Filled by later work; empty or false until then.
    // Audio thread.
    void RecalculateMixerEffectiveMuteStatus() noexcept override {}
    void UpdateSongInfo() {}
    void ClearAllMeters() {}
    bool Serialize(const VFoundation::SString& path, bool restore, bool isChunk);

    // Drains the to-synth queue on the calling thread: the thread that plays
    // the audio side (the audio thread, or the editor's watchdog while the host
    // does not process), with the port's synth-side mark raised meanwhile.
    // Audio thread.
    void ProcessMessages() noexcept override;
    // The edit applied now, through HandleMessage. Audio thread.
    void PostMessageToSynthImmediate(uint32_t type, int32_t index0, int32_t index1, int32_t index2, int32_t index3,
                                     int32_t index4, int32_t index5, const VFoundation::VValue& value0,
                                     const VFoundation::VValue& value1,
                                     const VFoundation::VValue& value2) noexcept override;
    // Queued MIDI at its sample; filled with the MIDI input. Audio thread.
    void HandleMIDIEventImmediate(const VstMidiEvent&) noexcept override {}
    // The bindings interpolate nothing yet. Audio thread.
    void UpdateInterpolatedParameters() noexcept override {}
    // Filled with the audio block's export support.
    void PreExportSaveState(bool, int) override {}
    void PostExportRestoreState() override {}
    // Filled with message logging; false: no text.
    bool ConvertMessageToTextMessageForLogging(VMessaging::Message*, VFoundation::SString&) override { return false; }
    // The modulation sources' names. Editor thread.
    VFoundation::SString GetQuellixSourceDisplayName(int source) const override;
    // Not slaved while there is no host time record (the audio block brings
    // it). Audio thread.
    bool IsSlavedToHost() const noexcept override { return false; }
    EngineState* GetEngineState(int index) const noexcept override;
    StepPattern* GetPattern(int engine, int pattern) const noexcept override;
    unsigned GetCurrentPatternForEngine(unsigned engine) const noexcept override;
    GlobalAux* GetMutableGlobalAux(int index) const noexcept override { return m_globalAux[index].get(); }
    SongSequencer* GetSongEditorDelegate() noexcept override { return &m_songSequencer; }
    // Synth-side handler of every message class. Audio thread.
    void HandleMessage(VMessaging::Message* message) noexcept override;
    // The hand-back road through the memory manager. Audio thread.
    bool ReturnVObjectToPool(VFoundation::VObjectRef<VFoundation::VObject>& object) noexcept override;

    // IVoiceDelegate. Audio thread.
    const TimeInfo* GetTimeInfo() const noexcept override { return &m_timeInfo; }
    void DeleteLayer(VFoundation::VObjectRef<Layer>& layer) noexcept override;
    // ILayerSerializationDelegate.
    VDSP::SongInfo* GetSongInfo() override { return &m_songInfo; }

    // --- audio (the block itself comes later: it zeroes the outputs and
    // resets the watchdog)
    // Audio thread.
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    int32_t processEvents(VstEvents* events) noexcept override;
    void setBlockSize(int32_t blockSize) override;
    void setSampleRate(float sampleRate) override;

    // --- host answers (main thread unless said)
    VstPlugCategory getPlugCategory() override { return kPlugCategSynth; }
    bool getEffectName(char* text) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    intptr_t canDo(char* text) override;
    int32_t getNumMidiInputChannels() override { return 16; }
    int32_t getNumMidiOutputChannels() override { return 16; }
    bool getInputProperties(int32_t index, VstPinProperties* properties) override;
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
    bool canParameterBeAutomated(int32_t index) override;
    bool getParameterProperties(int32_t index, VstParameterProperties* properties) override;
    void getParameterLabel(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    // Host automation: no lock. Any thread.
    float getParameter(int32_t index) noexcept override;
    void setParameter(int32_t index, float value) noexcept override;
    bool getMidiKeyName(int32_t channel, MidiKeyName* keyName) override;
    // Asks the host first, then sizes the root control.
    bool sizeWindow(int32_t width, int32_t height);
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    // --- the modified state
    void SetNeedsSave(bool needsSave);
    bool NeedsSave() const { return m_modified; }
    void DidSave();
    void SendSaveNotification();

    // --- private calls to the host (0 without a callback)
    intptr_t SendHostQuit();
    intptr_t SendHostTitle(const VFoundation::SString& title);
    intptr_t SendMinWindowSizeChangedNotification(int32_t width, int32_t height);

    // --- accessors
    Port* GetMessagePort() const { return m_messagePort; }
    MemoryManager* GetMemoryManager() const override { return m_memoryManager; }
    AudioFileManager* GetAudioFileManager() const { return m_audioFileManager; }
    VoiceManager* GetVoiceManager() const { return m_voiceManager; }
    AllocationManager* GetAllocationManager() const { return m_allocationManager; }
    Clipboard* GetClipboard() const { return m_clipboard; }
    UndoManager* GetUndoManager() const { return m_undoManager; }
    UndoAllocator* GetUndoAllocator() const { return m_undoAllocator; }
    BindingMap* GetBindingMap() const { return m_bindingMap; }
    Sampler* GetSampler() const { return m_sampler; }
    MIDIMap& GetMIDIMap() { return m_midiMap; }
    KeyboardAccelerator& GetKeyboardAccelerator() { return m_keyboardAccelerator; }
    Metronome& GetMetronome() { return m_metronome; }
    SceneManager& GetSceneManager() { return m_sceneManager; }
    Engine* GetEngine(int index) const override;
    GlobalAux* GetGlobalAux(int index) const;
    MasterChannel* GetMasterChannel() const;
    Editor* GetEditor() const;
    int GetCurrentEngine() const { return m_engineSelection.first; }
    std::pair<int, uint64_t> GetEngineSelection() const { return m_engineSelection; }
    // Null before the first block size and outside the table.
    float* GetBuffer(int index) const;
    int32_t GetBufferLength() const { return m_bufferLength; }
    const VFoundation::SString& GetMacroName(int index) const;
    double GetLastProcessTime() const { return m_lastProcessTime; }
    int GetWatchdogTickCount() const { return m_watchdogTickCount.load(std::memory_order_relaxed); }
    bool GetModulationPolarity(int column) const { return m_modPolarity[column]; }
    float GetModulationGain(int column) const { return m_modGains[column]; }
    float GetModulationSubtractor(int column) const { return m_modSubtractors[column]; }
    float GetModulationValue(int column) const { return m_modValues[column]; }
    float GetModulationHeldValue(int column) const { return m_modHeldValues[column]; }
    // The audio thread's copy of a host parameter and whether it changed
    // since the last block. Any thread.
    bool IsHostParameterChanged(int index) const noexcept;
    float GetHostParameterValue(int index) const noexcept;
    VFoundation::VJobServer* GetUsageLogServer() const { return m_usageLogServer.get(); }
    int32_t GetSampleRateInt() const { return m_sampleRate; }
    

    // --- small accessors (no lock, on the calling thread)
    Torva* GetTorva() { return this; }
    SynthEditorBase* GetSynthEditorBase() const { return GetSynthEditor(); }
    bool IsSynthThreadLocked() const noexcept { return m_synthThreadLocked.load(std::memory_order_acquire); }
    bool IsInPreroll() const noexcept { return m_timeInfo.IsPrerolling(); }
    int GetCurrentEngineIndex() const noexcept override { return m_engineSelection.first; }
    int GetCurrentPadOfCurrentEngineIndex() const noexcept override;
    int GetCurrentLayerOfCurrentPadOfCurrentEngineIndex() const noexcept override;
    int GetCurrentPatternOfCurrentEngineIndex() const noexcept override;
    int32_t GetPreviewOutputLocation() const noexcept { return m_previewOutputLocation; }
    float GetPreviewOutputVolume() const noexcept { return m_previewOutputVolume; }
    float GetMacroValue(int macro) const noexcept;
    void SetMacroName(int macro, const VFoundation::SString& name);
    const float* GetModValues() const noexcept override { return m_modValues; }
    const float* GetModGain() const noexcept override { return m_modGains; }
    const float* GetModSubtractor() const noexcept override { return m_modSubtractors; }
    const float* GetModCompute() const noexcept { return m_modPrecomputed; }
    void GetMasterOutputLevels(float& left, float& right) const noexcept;
    void GetMasterInputLevels(float& left, float& right) const noexcept;
    // The output locations that hold sound, each once, ascending. Main thread.
    void GetUsedAudioOutputs(std::vector<int32_t>& list) const;
    // Every engine's samples, then the clipboard's. Main thread.
    void ForceClearAllSamples();
    void UpdateSendActiveSensingFromOption() {}
    // Job observer of the usage-log upload.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobAborted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    // The REX library is looked for once per process. Main thread.
    static bool ms_hasLoadedREXDLL;

private:
    void ZeroOutputs(float** outputs, int32_t sampleFrames) noexcept;
    void BlockStart() noexcept;
    intptr_t CallHostVendorSpecific(int32_t value, void* ptr);
    intptr_t HandleVendorCall(int32_t value, void* ptr, float opt);
    // The record's dispatcher: every call under the editor mutex, but for the
    // audio thread's events and the close (which must not wait holding it).
    static intptr_t LockedDispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                     float opt);

    // Global modulation.
    VFoundation::VObjectRef<Modulator> m_modulators[kNumModulators];
    bool m_modPolarity[kNumQuellixSources] = {};
    float m_modGains[kNumQuellixSources] = {};
    float m_modSubtractors[kNumQuellixSources] = {};
    float m_modValues[kNumQuellixSources] = {};
    float m_modHeldValues[kNumQuellixSources] = {};
    float m_modPrecomputed[kNumQuellixSources] = {};
    double m_lastProcessTime = 0.0;
    SerializeDataState m_serializeDataState;
    KeyboardAccelerator m_keyboardAccelerator;
    double m_processingLoad = 0.0;
    float m_inverseSampleRate = 1.0f / 44100.0f;
    VFoundation::VStopWatch m_blockStopwatch;
    bool m_padSelectionFollowsMIDI = true;
    bool m_engineSelectionFollowsMIDI = false;
    std::atomic<bool> m_synthThreadLocked{false};
    std::atomic<bool> m_bypassed{false};
    // The export save area.
    VFoundation::VObjectRef<Engine> m_exportSaved[kNumEngines];
    TimeInfo m_exportTimeInfo;
    VFoundation::VObjectRef<Engine> m_engines[kNumEngines];
    VFoundation::VObjectRef<GlobalAux> m_globalAux[kNumGlobalAux];
    VFoundation::VObjectRef<MasterChannel> m_masterChannel;
    StepSequencer m_stepSequencer;
    Metronome m_metronome;
    RetroRecorder m_retroRecorder;
    // Managers, built by SetupManagers and deleted by PerformShutdown.
    MemoryManager* m_memoryManager = nullptr;
    AudioFileManager* m_audioFileManager = nullptr;
    VoiceManager* m_voiceManager = nullptr;
    AllocationManager* m_allocationManager = nullptr;
    Clipboard* m_clipboard = nullptr;
    UndoManager* m_undoManager = nullptr;
    UndoAllocator* m_undoAllocator = nullptr;
    Port* m_messagePort = nullptr;
    Binding m_scratchBinding;
    BindingMap* m_bindingMap = nullptr;
    MIDIMap m_midiMap;
    // MIDI state.
    bool m_midiReceived = false;
    int m_lastController[2] = {-1, -1};
    std::atomic<bool> m_hostParameterChanged[kNumParameters];
    std::atomic<float> m_hostParameterValues[kNumParameters];
    std::unique_ptr<uint8_t[]> m_midiEventStore;
    std::unique_ptr<uint8_t[]> m_midiOutputRecords;
    std::unique_ptr<uint8_t[]> m_midiOutputList;
    std::unique_ptr<uint8_t[]> m_midiSendQueue;
    TimeInfo m_timeInfo;
    VDSP::SongInfo m_songInfo;
    VDSP::SongInfoSetter m_songInfoSetter;
    std::atomic<float> m_masterOutputLevels[2] = {0.0f, 0.0f};
    std::atomic<float> m_masterInputLevels[2] = {0.0f, 0.0f};
    std::atomic<int> m_watchdogTickCount{0};
    float* m_buffers[kNumBuffers] = {};
    int32_t m_bufferLength = 0;
    int32_t m_previewOutputLocation = 1;
    float m_previewOutputVolume;
    Sampler* m_sampler = nullptr;
    SceneManager m_sceneManager;
    SongSequencer m_songSequencer;
    int32_t m_sampleRate = 44100;
    int32_t m_exportSampleRate = 44100;
    bool m_sendMIDINotes = true;
    bool m_sendMIDICCs = true;
    VMessaging::TMessage<6, 3> m_scratchMessage;
    VFoundation::VObjectRef<VFoundation::VJobServer> m_usageLogServer;
    std::pair<int, uint64_t> m_engineSelection{0, 1};
    float m_macroValues[kNumMacros] = {};
    VFoundation::SString m_macroNames[kNumMacros];
    bool m_modified = false;
    bool m_saveNoticePending = false;
    std::recursive_mutex m_editorMutex;
    AEffectDispatcherProc m_baseDispatcher = nullptr;
};
