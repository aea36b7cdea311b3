#pragma once
// The instrument: one per plug-in instance. It owns every manager and model
// object of the instance, builds them in a fixed order and tears them down in
// another, answers the host, and keeps edits flowing on the editor side while
// the host does not process.

#include "AudioFileManager.h"
#include "AudioFileMarkers.h"
#include "AutomationManager.h"
#include "Binding.h"
#include "BindingMap.h"
#include "EngineState.h"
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
class StepPattern;
class Track;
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
    bool Serialize(const VFoundation::SString& path, bool restore, bool isChunk);

    // Drains the to-synth queue on the calling thread: the thread that plays
    // the audio side (the audio thread, or the editor's watchdog while the host
    // does not process), with the port's synth-side mark raised meanwhile.
    // Audio thread.
    void ProcessMessages() noexcept override;
    // The edit applied now, through HandleMessage. Audio thread.
    void PostMessageToSynthImmediate(uint32_t type, int32_t index0, int32_t index1, int32_t index2, int32_t index3,
                                     int32_t index4, int32_t index5, const VFoundation::SValue& value0,
                                     const VFoundation::SValue& value1,
                                     const VFoundation::SValue& value2) noexcept override;
    // Filled with message logging; false: no text.
    bool ConvertMessageToTextMessageForLogging(VMessaging::Message*, VFoundation::SString&) override { return false; }
    // The modulation sources' names. Editor thread.
    VFoundation::SString GetQuellixSourceDisplayName(int source) const override;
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
    // ILayerSerializationDelegate (Core/TorvaLayerSerialization.cpp). Loader
    // and saving threads.
    VDSP::SongInfo* GetSongInfo() override { return &m_songInfo; }
    AudioFileManager* GetAudioFileManager() const override { return m_audioFileManager; }
    // Stored texts are the absolute paths for now; a text that is not one
    // resolves to no path.
    VFoundation::SString ConvertSamplePath(const VFoundation::SString& path, bool toStored) override;
    // Samples are not copied beside saved files yet.
    void SaveAudioFile(AudioFile& file) override;

    // --- the audio block (TorvaAudioBlock.cpp)
    static constexpr int kSubBlockLength = 32;
    static constexpr int kNumChannels = kNumOutputs + 2 * kNumGlobalAux;
    // Audio thread.
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    // The guarded block body. hostCall false is the export's render, which
    // ignores the bypass and synth-thread-locked flags. Audio thread, or the
    // export's thread with the audio side locked out.
    void Process(float** inputs, float** outputs, unsigned frames, bool hostCall) noexcept;
    // Main thread; the host calls them while it does not process.
    void suspend() override;
    void resume() override;
    bool setBypass(bool bypass) override;
    void setBlockSize(int32_t blockSize) override;
    void setSampleRate(float sampleRate) override;
    // Hands the stream record to the engines, aux buses and master. Main thread.
    void UpdateSongInfo() noexcept;
    // Every held peak to 0. Editor thread, after each tick.
    void ClearAllMeters() noexcept;
    // Every effect chain drops its tail. Audio thread.
    void PanicAllEffects() noexcept;
    // True while the position and playing state follow the host's. Audio thread.
    bool IsSlavedToHost() const noexcept override;
    // Buffer n of the table, no bound check; bus k's pair. Audio thread.
    float* GetTemporaryAudioBuffer(int n) const noexcept { return m_buffers[n]; }
    float** GetGlobalAuxBuffer(int k) noexcept { return &m_buffers[21 + 2 * k]; }
    // Restart engine e's sequencing as at a transport start, or all eight's.
    // Audio thread.
    void StartPatternsOnPlaybackStarted(int engine) noexcept;
    void StartPatternsOnPlaybackStarted() noexcept;
    // Around an offline export. The export's thread, with the audio side
    // locked out.
    void PreExportSaveState(bool songMode, int engine) override;
    void PostExportRestoreState() override;
    // The synth lock: one byte, 0 free. The block tries it once; a host-chunk
    // restore spins on it. Any thread.
    bool TryLockSynth() noexcept;
    void UnlockSynth() noexcept;
    // Raised while a restore or e_lockSynthThread keeps the audio side off the
    // model. Any thread.
    void SetSynthThreadLocked(bool locked) noexcept { m_synthThreadLocked.exchange(locked); }
    bool IsBypassed() const noexcept { return m_bypassed.load(std::memory_order_relaxed); }
    // Set by e_togglePlayback and e_setPlaybackState; the block applies it.
    // Audio thread.
    void SetPlaybackChangeRequest(bool requestedState) noexcept
    {
        m_requestedPlaybackState = requestedState;
        m_playbackChangePending = true;
    }
    bool IsWaitingForMIDI() const noexcept { return m_waitingForMIDI; }
    void SetWaitingForMIDI(bool waiting) noexcept { m_waitingForMIDI = waiting; }
    // The transport state the block writes. Audio side.
    TimeInfo& GetTransportTimeInfo() noexcept { return m_timeInfo; }
    // The host's record of this block, or the fallback; null before the first
    // block. Audio thread.
    const VstTimeInfo* GetCurrentHostTimeInfo() const noexcept { return m_currentTimeRecord; }
    void GetAuxOutputLevels(int bus, float& left, float& right) const noexcept;
    // The slot's source; an empty reference when the slot is empty. Set on
    // the audio side (tests: before blocks run).
    const VFoundation::VObjectRef<Modulator>& GetModulator(int slot) const noexcept { return m_modulators[slot]; }
    void SetModulator(int slot, VFoundation::VObjectRef<Modulator> modulator) noexcept;
    AutomationManager& GetAutomationManager() noexcept { return m_automationManager; }
    StepSequencer& GetStepSequencer() noexcept { return m_stepSequencer; }
    // Unipolar (true) or bipolar; set by the modulation-source messages.
    // Audio side.
    void SetModulationPolarity(int column, bool unipolar) noexcept { m_modPolarity[column] = unipolar; }

    // Built with the pattern messages; empty until then. Audio thread.
    virtual void PostPatternStartedMessageToSynth(unsigned engine, unsigned pattern, double position,
                                                  bool songTriggered) noexcept;
    virtual void PostPatternStoppedMessageToSynth(unsigned engine, unsigned pattern, double position,
                                                  bool songTriggered) noexcept;

    // --- the message road (TorvaMessages.cpp and the handler groups)
    // Queues one edit for the audio side: false when no message could be had
    // or the queue refused it, and the edit is lost. Editor and job threads.
    bool SendMessageToSynth(uint32_t type, int32_t index0, int32_t index1, int32_t index2, int32_t index3,
                            int32_t index4, int32_t index5, const VFoundation::SValue& value0,
                            const VFoundation::SValue& value1, const VFoundation::SValue& value2);
    // The sampler (null before the managers exist) and the scene manager,
    // as they are. Any thread.
    Sampler* GetSamplerDelegate() const noexcept { return m_sampler; }
    SceneManager* GetSceneEditorDelegate() noexcept { return &m_sceneManager; }
    // The song may switch every engine's patterns. Any thread.
    bool CanSongChangePatternsOnEngine(unsigned) const noexcept { return true; }
    // The hold token: one holder of the audio side at a time (export, preset
    // load, allocation manager). A holder takes it on its own thread before
    // it posts e_lockSynthThread and gives it back after its final
    // ProcessMessages on that thread; while the lock it asked for is in
    // force, only that thread drains (the editor's fallback drain and the
    // audio thread skip). False: another holder has it (the caller polls
    // within its own budget). Any thread.
    bool TryTakeHoldToken() noexcept;
    void GiveBackHoldToken() noexcept;
    bool IsAudioSideHeld() const noexcept { return m_holdToken.load(std::memory_order_acquire) == kHoldInForce; }
    // The editor's slicer page is showing: engine and pattern selection by
    // message wait. Editor thread writes, audio thread reads.
    void SetSlicerOpen(bool open) noexcept { m_slicerOpen.store(open, std::memory_order_relaxed); }
    bool IsSlicerOpen() const noexcept { return m_slicerOpen.load(std::memory_order_relaxed); }
    // The clock of tap tempo, in seconds; tests put their own. Set-up only.
    using TapClock = double (*)() noexcept;
    void SetTapTempoClock(TapClock clock) noexcept { m_tapClock = clock; }
    bool GetEditAllLayers() const noexcept { return m_editAllLayers.load(std::memory_order_relaxed); }
    bool GetEditAllPads() const noexcept { return m_editAllPads.load(std::memory_order_relaxed); }
    int32_t GetMetronomeOutputLocation() const noexcept { return m_metronomeOutputLocation; }
    // Options the dispatcher keeps. Any thread reads.
    bool GetSendActiveSensing() const noexcept { return m_sendActiveSensing; }
    void GetMIDISelectionFollowing(bool& pads, bool& engines) const noexcept;
    const VFoundation::VObjectRef<Binding>& GetPendingLearnBinding() const noexcept { return m_pendingLearnBinding; }
    // The handler groups the dispatcher routes to. Audio thread (or the
    // thread that plays the audio side at the time).
    virtual void HandleTransportMessage(VMessaging::Message* message) noexcept;
    virtual void HandleModulationMessage(VMessaging::Message* message) noexcept;
    virtual void HandleBindingMessage(VMessaging::Message* message) noexcept;
    virtual void HandleSelectionMessage(VMessaging::Message* message) noexcept;
    virtual void HandleRecordingMessage(VMessaging::Message* message) noexcept;
    virtual void HandlePreviewMessage(VMessaging::Message* message) noexcept;
    virtual void HandleHostAutomationMessage(VMessaging::Message* message) noexcept;
    // Built with the edit handlers; empty until then (TorvaHandlerStandIns.cpp).
    // Audio thread.
    virtual void HandlePadMessage(VMessaging::Message* message) noexcept;
    virtual void HandleEngineMessage(VMessaging::Message* message) noexcept;
    virtual void HandleEffectChangeMessage(VMessaging::Message* message) noexcept;
    virtual void HandleLayerMessage(VMessaging::Message* message) noexcept;
    virtual void HandleGlobalAuxMessage(VMessaging::Message* message) noexcept;
    virtual void HandleMasterMessage(VMessaging::Message* message) noexcept;
    virtual void HandlePatternMessage(VMessaging::Message* message) noexcept;
    virtual void HandleDeallocationMessage(VMessaging::Message* message) noexcept;
    virtual void HandleAudioFileAllocationMessage(VMessaging::Message* message) noexcept;
    virtual void SelectPatternForEngine(unsigned engine, unsigned pattern, bool songTriggered) noexcept;
    // The pattern's track; the stand-in creates none. Audio thread.
    virtual VFoundation::VObjectRef<Track>& AllocateTrack(StepPattern& pattern, unsigned engine,
                                                         unsigned patternIndex, unsigned track) noexcept;
    // e_updatePattern for the current engine, at most once per block. Audio thread.
    void PostPatternChangedMessage() noexcept;
    // Moves the song position. Audio thread.
    void SetCurrentTime(double quarterNotes) noexcept;
    // Carries out a requested start or stop. Audio thread, once per block.
    virtual void HandlePlaybackChange(bool start) noexcept;
    // The selection setters: store, then post the selection's notice. Audio
    // thread.
    void SetEngineSelections(std::pair<int, uint64_t> selection) noexcept;
    void SetPadSelections(unsigned engine, std::pair<int, uint64_t> selection) noexcept;
    void SetLayerSelections(unsigned engine, unsigned pad, std::pair<int, uint64_t> selection) noexcept;
    // Make an engine, or a pad of an engine, current. Audio thread.
    virtual void SelectEngine(unsigned engine) noexcept;
    virtual void SelectPad(unsigned engine, unsigned pad) noexcept;

    // --- MIDI in and out (TorvaMIDI.cpp)
    static constexpr int kMaxStoredMidiEvents = kMidiEventRecords - 1;
    static constexpr int kMaxSentEventsPerList = 32;
    // Stores and sorts the block's events; answers 1. Audio thread.
    int32_t processEvents(VstEvents* events) noexcept override;
    // Every stored event whose offset lies in first .. last, in store order.
    // Audio thread.
    void ProcessVSTMIDIEvents(unsigned first, unsigned last) noexcept;
    // The first pass over one event. Audio thread.
    virtual bool ProcessMIDIEvent(const VstMidiEvent* event) noexcept;
    // False: the event is queued instead. Audio thread.
    bool ProcessMIDINoteOn(unsigned channel, unsigned note, unsigned velocity, int offset) noexcept;
    bool ProcessMIDINoteOff(unsigned channel, unsigned note, unsigned velocity, int offset) noexcept;
    // A queued event at its sample. Audio thread.
    void HandleMIDIEventImmediate(const VstMidiEvent& event) noexcept override;
    void ProcessMIDINoteOnImmediate(unsigned channel, unsigned note, unsigned velocity, int pitch) noexcept;
    void ProcessMIDINoteOffImmediate(unsigned channel, unsigned note, unsigned velocity) noexcept;
    void ProcessMIDICC(unsigned channel, unsigned controller, unsigned value) noexcept;
    // Starts a pad note at its offset, with note repeat. Audio thread.
    virtual void DoStartNote(int engine, int pad, unsigned velocity, double offset, double pitch, bool repeat) noexcept;
    // Queue MIDI out; false when the send queue is full. Audio thread.
    bool SendVoiceMIDINote(double offset, unsigned engine, unsigned pad, unsigned velocity, unsigned,
                           bool noteOn) noexcept;
    bool SendVoiceMIDICC(double offset, unsigned channel, unsigned controller, unsigned value) noexcept;
    // What is due goes to the host, in lists of at most 32. Audio thread.
    void ProcessVSTMIDIEventsSend(int32_t frames) noexcept;
    // The bindings' interpolation, once per sub-block. Audio thread.
    void UpdateInterpolatedParameters() noexcept override;
    // Options and editor-side reads; no lock.
    void GetMIDISendOptions(bool& notes, bool& controllers) const noexcept;
    void SetMIDISendOptions(bool notes, bool controllers) noexcept;
    void SetSendActiveSensing(bool send) noexcept { m_sendActiveSensing = send; }
    void SetMIDISelectionFollowing(bool pads, bool engines) noexcept;
    bool WasMidiMessageRecieved() noexcept;
    // The controller (channel 20: a host parameter); both become -1.
    int GetLastMIDICCDetails(int& channel) noexcept;
    // The editor's MIDI monitor. Any thread.
    void SetMIDIMonitorRequest(bool on) noexcept { m_midiMonitorRequest.store(on, std::memory_order_relaxed); }
    // The binding the next controller is learnt into. Audio thread.
    void SetPendingLearnBinding(VFoundation::VObjectRef<Binding> binding) noexcept;
    bool HasPendingLearnBinding() const noexcept { return static_cast<bool>(m_pendingLearnBinding); }
    // Audio side, or tests once it stopped.
    int GetStoredMIDIEventCount() const noexcept { return m_midiEventCount; }
    int GetMIDISendQueueCount() const noexcept { return m_sendQueueCount; }
    // The note-repeat rate of an index, in quarter notes.
    static double NoteRepeatRate(int32_t base) noexcept;
    // The editor delegate's: a pad note at its sample offset. Audio thread.
    void StartVoiceDelayed(int source, unsigned pad, unsigned engine, unsigned velocity, double offset,
                           double pitch) noexcept;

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
    // Audio side too.
    void SetNeedsSave(bool needsSave) noexcept;
    bool NeedsSave() const noexcept { return m_modified.load(std::memory_order_relaxed); }
    void DidSave();
    void SendSaveNotification();

    // --- private calls to the host (0 without a callback)
    intptr_t SendHostQuit();
    intptr_t SendHostTitle(const VFoundation::SString& title);
    intptr_t SendMinWindowSizeChangedNotification(int32_t width, int32_t height);

    // --- accessors
    Port* GetMessagePort() const { return m_messagePort; }
    MemoryManager* GetMemoryManager() const override { return m_memoryManager; }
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
    double GetLastProcessTime() const { return m_lastProcessTime.load(std::memory_order_relaxed); }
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
    const float* GetModValues() const noexcept { return m_modValues; }
    const float* GetModGain() const noexcept { return m_modGains; }
    const float* GetModSubtractor() const noexcept { return m_modSubtractors; }
    const float* GetModCompute() const noexcept { return m_modPrecomputed; }
    void GetMasterOutputLevels(float& left, float& right) const noexcept;
    void GetMasterInputLevels(float& left, float& right) const noexcept;
    // The output locations that hold sound, each once, ascending. Main thread.
    void GetUsedAudioOutputs(std::vector<int32_t>& list) const;
    // Every engine's samples, then the clipboard's. Main thread.
    void ForceClearAllSamples();
    // Job observer of the usage-log upload.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobAborted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    // The REX library is looked for once per process. Main thread.
    static bool ms_hasLoadedREXDLL;

private:
    // The steps of the block (TorvaAudioBlock.cpp). Audio thread.
    void PreProcess(float** inputs, float** channels, unsigned frames) noexcept;
    void ProcessTimeInfo(unsigned frames) noexcept;
    void ProcessTransport() noexcept;
    void ProcessTransportStarted() noexcept;
    void ProcessTransportStopped() noexcept;
    void ProcessVoices(float** inputs, float** channels, unsigned frames) noexcept;
    void ProcessQuellix(unsigned start, unsigned end) noexcept;
    void ProcessGlobalAux(float** channels, unsigned start, unsigned length) noexcept;
    void ProcessMasterChannel(float** channels, unsigned start, unsigned length) noexcept;
    void PostProcess(float** inputs, float** channels, unsigned frames) noexcept;
    void RunBlock(float** inputs, float** outputs, unsigned frames) noexcept;
    void ResumeBlock() noexcept;
    void ComputeBarStart(const VstTimeInfo* record) noexcept;
    void SetSourceValue(int column, float value) noexcept;
    void RaisePeak(std::atomic<float>& peak, const float* samples, unsigned n) noexcept;
    VstMidiEvent* StoredMIDIEvents() const noexcept;
    VstMidiEvent* SendQueue() const noexcept;
    void PostNoticeToEditor(uint32_t type, std::initializer_list<int32_t> indices,
                            std::initializer_list<VFoundation::VValue> values) noexcept;
    intptr_t CallHostVendorSpecific(int32_t value, void* ptr);
    intptr_t HandleVendorCall(int32_t value, void* ptr, float opt);
    // The record's dispatcher: every call under the editor mutex, but for the
    // audio thread's events and the close (which must not wait holding it).
    static intptr_t LockedDispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                     float opt);

    // The message road's own helpers and state.
    // True when the message's class decided its handler.
    bool RoutedByClass(VMessaging::Message* message) noexcept;
    void ChangeTempo(double tempo) noexcept;
    void ResetWholeInstrument() noexcept;
    void AuditionPad(VMessaging::Message& message, bool withPitch) noexcept;
    void ReleasePad(VMessaging::Message& message, bool withPitch) noexcept;
    void ReturnToZero() noexcept;
    // The sampler's automatic take follows the current engine and pad.
    void RetargetSampler() noexcept;
    // Every object the message still carries goes back to the editor side.
    void HandBackObjects(VMessaging::Message& message) noexcept;
    static constexpr int kHoldFree = 0;
    static constexpr int kHoldTaken = 1;
    static constexpr int kHoldInForce = 2;
    std::atomic<int> m_holdToken{kHoldFree};
    std::atomic<void*> m_holderThread{nullptr};
    std::atomic<bool> m_slicerOpen{false};
    std::atomic<bool> m_editAllLayers{false};
    std::atomic<bool> m_editAllPads{false};
    int32_t m_metronomeOutputLocation = 0;
    TapClock m_tapClock = nullptr;
    // Made with the instance: the audio side only sets it.
    AudioFileMarkers m_previewLoopMarkers;

    // Global modulation.
    VFoundation::VObjectRef<Modulator> m_modulators[kNumModulators];
    bool m_modPolarity[kNumQuellixSources] = {};
    float m_modGains[kNumQuellixSources] = {};
    float m_modSubtractors[kNumQuellixSources] = {};
    float m_modValues[kNumQuellixSources] = {};
    float m_modHeldValues[kNumQuellixSources] = {};
    float m_modPrecomputed[kNumQuellixSources] = {};
    std::atomic<double> m_lastProcessTime{0.0};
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
    VFoundation::VObjectRef<EngineState> m_exportSaved[kNumEngines];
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
    // The audio block's state.
    std::atomic<uint8_t> m_synthLock{0};
    VstTimeInfo m_fallbackTimeRecord{};
    const VstTimeInfo* m_currentTimeRecord = nullptr;
    bool m_playbackChangePending = false;
    bool m_requestedPlaybackState = false;
    bool m_waitingForMIDI = false;
    bool m_patternChangedNoticeSent = false;
    // The sample of this block at which a count-in's end set the position.
    unsigned m_positionSetAt = 0;
    std::atomic<float> m_auxLevels[kNumGlobalAux][2];
    float* m_channelTable[kNumChannels] = {};
    AutomationManager m_automationManager{this};
    bool m_exportMutes[kNumEngines] = {};
    bool m_exportSolos[kNumEngines] = {};
    bool m_exportSongActive = false;
    // MIDI state.
    std::atomic<bool> m_midiReceived{false};
    std::atomic<int> m_lastController[2] = {-1, -1};
    std::atomic<bool> m_midiMonitorRequest{false};
    int m_lastListSize = 0;
    int m_midiEventCount = 0;
    int m_sendQueueCount = 0;
    bool m_sendActiveSensing = true;
    int m_activeSensingCountdown = 44100;
    int m_activeSensingInterval = 44100;
    VFoundation::VObjectRef<Binding> m_pendingLearnBinding;
    std::unique_ptr<VstMidiEvent[]> m_midiSortScratch;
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
    static constexpr int kImmediateLevels = 4;
    VMessaging::TMessage<6, 3> m_immediateMessages[kImmediateLevels];
    int m_immediateDepth = 0;
    VFoundation::VObjectRef<VFoundation::VJobServer> m_usageLogServer;
    std::pair<int, uint64_t> m_engineSelection{0, 1};
    float m_macroValues[kNumMacros] = {};
    VFoundation::SString m_macroNames[kNumMacros];
    std::atomic<bool> m_modified{false};
    std::atomic<bool> m_saveNoticePending{false};
    std::recursive_mutex m_editorMutex;
    AEffectDispatcherProc m_baseDispatcher = nullptr;
};
