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
#include "IEditorDelegate.h"
#include "IExportJobDelegate.h"
#include "ILayerSerializationDelegate.h"
#include "IMemoryManagerDelegate.h"
#include "IProcessInterpolator.h"
#include "IQuellixHost.h"
#include "ISceneDelegate.h"
#include "ISongSequencerDelegate.h"
#include "IStepSequencerDelegate.h"
#include "IUndoManagerDelegate.h"
#include "MessageLogger.h"
#include "KeyboardAccelerator.h"
#include "Layer.h"
#include "MIDIMap.h"
#include "Message.h"
#include "MessagePort.h"
#include "Metronome.h"
#include "RelaxedCell.h"
#include "RetroRecorder.h"
#include "SceneManager.h"
#include "SongInfo.h"
#include "SongSequencer.h"
#include "Step.h"
#include "StepSequencer.h"
#include "SynthBase.h"
#include "TimeInfo.h"
#include "VJob.h"
#include "VRange.h"
#include "VStopWatch.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class AllocationManager;
namespace VDSP {
class ScopedAudioFloatingPoint;
}
class AudioFile;
class AudioFileMarkers;
class Clipboard;
class Editor;
class Effect;
class EffectChain;
class EffectChainUser;
class Engine;
class GlobalAux;
class ILearningController;
class MasterChannel;
class MemoryManager;
class Modulator;
class Pad;
class Sampler;
class StepPattern;
class Track;
class TorvaVoice;
class UndoAllocator;
class UndoManager;
class VoiceManager;
namespace VInternet {
class MultiFileUploadJob;
}

class Torva : public SynthBase,
              public IAutomationDelegate,
              public IStepSequencerDelegate,
              public ISceneDelegate,
              public VMessaging::IMessageHandler,
              public IEditorDelegate,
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

    // The settings of the current whole-state or content-file operation,
    // which the sample paths read.
    struct SerializeDataState
    {
        bool isChunk = false;
        bool saveSamples = false;
        bool absolutePaths = true;
        bool relativePaths = false;
        bool restoreOutputs = true;
        VFoundation::SString fileName;
        VFoundation::SString path;
        VFoundation::SString samplesFolder;
        void Initialize(const VFoundation::SString& path, bool isSaving, bool isChunk);
    };

    // Main thread.
    explicit Torva(audioMasterCallback audioMaster);
    ~Torva() override;
    // The host's close: the editor (whose pages run jobs of their own that
    // read the instrument) and the loading jobs end before any destructor of
    // the instrument starts.
    void dispose() override;

    // --- set-up and shut-down (main thread)
    void PerformInitialSetup();
    void SetupVSTAttributes();
    void SetupManagers();
    void SetupEngineState();
    void SetupMetronome();
    // The stream record for the current block size (128 when 0) and sample
    // rate (44100 when 0).
    void SetupStreamSetter();
    // Backs the memory manager's first sample blocks when a restored binding
    // can arm the sampler. Off the audio thread, after a restore of the map.
    void BackSampleBlocksForRestoredBindings();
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
    // The drain that stands in for blocks while the host does not process:
    // under the synth lock (none while a block has it), by the hold-token
    // rules. The watchdog's, and a loader's that waits for the audio side.
    // Any thread but the audio thread.
    void RunFallbackDrain() noexcept;
    // The editor-side tick: releases, the to-editor queue, pool refills, the
    // watchdog, the save notice, disposed messages, meters (the editor's own
    // ticks follow: the file cache and its scan).
    // Takes the editor mutex. Editor side (the host's GUI thread or the
    // editor's housekeeping thread).
    void RunEditorTick();
    // The editor's tick in its parts: the to-editor queue and the save
    // notice; then, after the pools are refilled, the disposed messages, the
    // watchdog and the pending warnings. Each takes the editor mutex.
    void ProcessEditorSide();
    void RunEditorAfterMessages();
    // Held by the tick and by every dispatcher call but the audio thread's.
    std::recursive_mutex& EditorMutex() { return m_editorMutex; }
    // Held by a content load's body for as long as it reads the live model,
    // and by every whole-state restore, which replaces the engines: neither
    // sees the other half done.
    std::recursive_mutex& ModelMutex() { return m_serializeMutex; }

    // Filled by later work; empty or false until then.
    // Audio thread.
    void RecalculateMixerEffectiveMuteStatus() noexcept override;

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
    // The message logger's convertor (Core/TorvaUsageLogs.cpp): counts the
    // message for the summary and runtime levels, then gives the text of its
    // detail line; false: no line. Never the audio thread (whose posts are
    // not logged); the threads that post to the synth and the editor's drain,
    // several at once.
    bool ConvertMessageToTextMessageForLogging(VMessaging::Message* message, VFoundation::SString& text) override;
    // The modulation sources' names. Editor thread.
    VFoundation::SString GetQuellixSourceDisplayName(int source, bool shortForm, bool withPolarity) const override;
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
    // The raw values with their running maxima, which voices raise. Audio thread.
    float* GetModValues() noexcept override { return m_modValues; }
    uint32_t GetModGeneration() const noexcept override { return LoadRelaxed(m_modGeneration); }
    const uint32_t* GetModGenerationCell() const noexcept override { return &m_modGeneration; }
    void GetChunkModel(int engine, int pad, ChunkModel& model) const noexcept override;
    void SetNoteSources(float velocity, float random) noexcept override
    {
        IVoiceDelegate::SetNoteSources(velocity, random);
        ModulationRowsWritten();
    }
    // ILayerSerializationDelegate (Core/TorvaLayerSerialization.cpp). Loader
    // and saving threads.
    VDSP::SongInfo* GetSongInfo() noexcept override { return &m_songInfo; }
    // By the settings of the current operation (Core/TorvaLayerSerialization.cpp).
    VFoundation::SString ConvertSamplePath(const VFoundation::SString& path, bool toStored) override;
    void SaveAudioFile(AudioFile& file) override;
    // Copies the file into the samples folder when the operation saves
    // samples; false for an empty reference or a failed copy.
    bool SaveAudioFile(const VFoundation::VObjectRef<AudioFile>& file);
    bool IsSavingAudioFiles() const { return m_serializeDataState.saveSamples; }
    bool IsAudioFileBeingUsedByEngines(const VFoundation::VObjectRef<AudioFile>& file) const override;
    const SerializeDataState& GetSerializeDataState() const { return m_serializeDataState; }

    // --- the audio block (TorvaAudioBlock.cpp)
    static constexpr int kSubBlockLength = 32;
    static constexpr int kNumChannels = kNumOutputs + 2 * kNumGlobalAux;
    // Audio thread.
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    // The guarded block body. hostCall false is the export's render, which
    // ignores the bypass and synth-thread-locked flags. outputsKept: the
    // caller hands the table of its own last non-host block, and nothing
    // wrote into those buffers since; the block then looks only at the
    // outputs that block wrote. Audio thread, or the export's thread with the
    // audio side locked out.
    void Process(float** inputs, float** outputs, unsigned frames, bool hostCall, bool outputsKept = false) noexcept;
    // Main thread; the host calls them while it does not process.
    void suspend() override;
    void resume() override;
    bool setBypass(bool bypass) override;
    void setBlockSize(int32_t blockSize) override;
    void setSampleRate(float sampleRate) override;
    // Hands the stream record to the engines, aux buses and master. Main thread.
    void UpdateSongInfo() noexcept;
    // Every held peak to 0. The engines' peaks are cleared by the next block
    // (the audio side swaps engines in), or by the fallback drain while no
    // block runs. Editor thread, after each tick.
    void ClearAllMeters() noexcept;
    // Every effect chain drops its tail. Audio thread.
    void PanicAllEffects() noexcept;
    // True while the position and playing state follow the host's. Audio thread.
    bool IsSlavedToHost() const noexcept override;
    // Restart engine e's sequencing as at a transport start, or all eight's.
    // Audio thread.
    void StartPatternsOnPlaybackStarted(int engine) noexcept;
    void StartPatternsOnPlaybackStarted() noexcept;
    // Around an offline export. The export's thread, with the audio side
    // locked out.
    void PreExportSaveState(bool songMode, int engine) override;
    void PostExportRestoreState() override;
    // Whether an export's copy of the engine states is held: only from the
    // save to the restore. The export's thread, or once it has ended.
    bool HoldsExportSavedState() const noexcept;
    // The synth lock: one byte, 0 free. The block and the editor's fallback
    // drain try it once; a host-chunk restore and the export's render spin on
    // it. Any thread.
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
    // Nothing plays, nothing is queued or ramps, every chain is empty: the
    // sub-blocks from here on would change nothing but the time and ramps.
    // Audio thread (tests: between blocks).
    bool IsIdleFromHere() const noexcept;
    // Blocks in which nothing plays run as one sub-block unless this is off
    // (tests: the sub-block path to compare with). Before blocks run.
    void SetIdleRunsAllowed(bool allowed) noexcept { m_idleRunsAllowed = allowed; }

    // The song recorder hears at once, on this thread, that a pattern
    // started, stopped or was powered; starts and stops only while the
    // engine's pattern power is on. Audio thread.
    virtual void PostPatternStartedMessageToSynth(unsigned engine, unsigned pattern, double position,
                                                  bool songTriggered) noexcept;
    virtual void PostPatternStoppedMessageToSynth(unsigned engine, unsigned pattern, double position,
                                                  bool songTriggered) noexcept;
    void PostPatternPowerMessageToSynth(unsigned engine, bool power, double position, bool songTriggered) noexcept;

    // --- the message road (TorvaMessages.cpp and the handler groups)
    // The sampler (null before the managers exist) and the scene manager,
    // as they are. Any thread.
    Sampler* GetSamplerDelegate() const noexcept { return m_sampler; }
    SceneManager* GetSceneEditorDelegate() noexcept { return &m_sceneManager; }
    const SceneManager* GetSceneEditorDelegate() const noexcept { return &m_sceneManager; }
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
    virtual void HandlePatternEditingMessage(VMessaging::Message* message) noexcept;
    // The song's range, its notices and the song replacement, to the song sequencer.
    virtual void HandleSongMessage(VMessaging::Message* message) noexcept;
    virtual void HandleDeallocationMessage(VMessaging::Message* message) noexcept;
    virtual void HandleAudioFileAllocationMessage(VMessaging::Message* message) noexcept;
    virtual void SelectPatternForEngine(unsigned engine, unsigned pattern, bool songTriggered) noexcept;
    // Layer l of pad p of engine e drops its sample, unless a lock or a
    // missing object says no. Audio thread.
    void DeallocateSample(int engine, int pad, int layer) noexcept;
    // The pattern's track, taken from the pool when missing; an empty
    // reference when the pool is empty, and callers then skip the track.
    // Audio thread.
    virtual VFoundation::VObjectRef<Track>& AllocateTrack(StepPattern& pattern, unsigned engine,
                                                         unsigned patternIndex, unsigned track) noexcept;
    // e_updatePattern for the current engine, at most once per block. Audio thread.
    void PostPatternChangedMessage() noexcept;
    // e_updateTrack, only for the pattern on view; range {first, length},
    // or null for the whole track. Audio thread.
    void PostTrackChangeMessage(int engine, int pattern, int track, int graph, const VFoundation::VRange* range) noexcept;
    // The tie rules over the message's engine, pattern, track and step:
    // turning a step off takes its whole chain with it; a graph value
    // spreads along it. Audio thread.
    void TurnStepOffIncludingLinkage(VMessaging::Message* message, int& first, int& end) noexcept;
    void SetStepGraphStatusIncludingLinkage(Step::StepGraphItems graph, float value, int engine, int pattern,
                                            int track, int step, VFoundation::VRange* range) noexcept;
    void SetStepGraphStatusIncludingLinkage(VMessaging::Message* message, bool volumeOnly, float value,
                                            VFoundation::VRange* range) noexcept;
    // Moves the song position. Audio thread.
    void SetCurrentTime(double quarterNotes) noexcept;
    // Carries out a requested start or stop. Audio thread, once per block.
    virtual void HandlePlaybackChange(bool start) noexcept;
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
                           bool noteOn) noexcept override;
    bool SendVoiceMIDICC(double offset, unsigned channel, unsigned controller, unsigned value) noexcept override;
    // One warning line per kind whose dropped count moved since the last
    // call. Editor side (the tick).
    void ReportDroppedMIDIOut();
    // What is due goes to the host, in lists of at most 32. Audio thread.
    void ProcessVSTMIDIEventsSend(int32_t frames) noexcept;
    // The bindings' interpolation, once per sub-block. Audio thread.
    void UpdateInterpolatedParameters() noexcept override;
    // Options and editor-side reads; no lock.
    void SetMIDISendOptions(bool notes, bool controllers) noexcept;
    void SetSendActiveSensing(bool send) noexcept { m_sendActiveSensing = send; }
    void SetMIDISelectionFollowing(bool pads, bool engines) noexcept;
    bool WasMidiMessageRecieved() noexcept override;
    // The controller (channel 20: a host parameter); both become -1.
    int GetLastMIDICCDetails(int& channel) noexcept override;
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
    Port* GetMessagePort() const noexcept override { return m_messagePort; }
    MemoryManager* GetMemoryManager() const override { return m_memoryManager; }
    AudioFileManager* GetAudioFileManager() const noexcept override { return m_audioFileManager; }
    VoiceManager* GetVoiceManager() const noexcept override { return m_voiceManager; }
    AllocationManager* GetAllocationManager() const noexcept override { return m_allocationManager; }
    Clipboard* GetClipboard() const noexcept override { return m_clipboard; }
    UndoManager* GetUndoManager() const noexcept override { return m_undoManager; }
    UndoAllocator* GetUndoAllocator() const noexcept override { return m_undoAllocator; }
    BindingMap* GetBindingMap() const noexcept override { return m_bindingMap; }
    Sampler* GetSampler() const { return m_sampler; }
    MIDIMap& GetMIDIMap() noexcept override { return m_midiMap; }
    KeyboardAccelerator& GetKeyboardAccelerator() { return m_keyboardAccelerator; }
    Metronome& GetMetronome() noexcept override { return m_metronome; }
    SceneManager& GetSceneManager() { return m_sceneManager; }
    Engine* GetEngine(int index) const noexcept override;
    GlobalAux* GetGlobalAux(int index) const noexcept override;
    MasterChannel* GetMasterChannel() const noexcept override;
    Editor* GetEditor() const;
    int GetCurrentEngine() const { return m_engineSelection.Load().anchor; }
    // Null before the first block size and outside the table.
    float* GetBuffer(int index) const;
    int32_t GetBufferLength() const { return m_bufferLength; }
    // The host outputs the last block may have left other than +0, bit c for
    // output c: it cleared, or found +0, every other one. All of them after
    // a block it did not run (bypassed, locked out). Read by the host that
    // drives the blocks, between them (an export's own blocks set it too).
    // Any thread.
    uint64_t OutputsWritten() const noexcept { return m_outputsWritten.load(std::memory_order_relaxed); }
    const VFoundation::SString& GetMacroName(int index) const override;
    double GetLastProcessTime() const noexcept override { return m_lastProcessTime.load(std::memory_order_relaxed); }
    // The clock of GetLastProcessTime, in seconds. Any thread, the audio thread too.
    // The coarse clock: its tick of a few milliseconds is far below the
    // watchdog's fifth of a second, and every block reads it.
    static double WallClockSeconds() noexcept
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    int GetWatchdogTickCount() const { return m_watchdogTickCount.load(std::memory_order_relaxed); }
    // Between the host's resume and its suspend. Any thread.
    bool IsResumed() const noexcept { return m_resumed.load(std::memory_order_relaxed); }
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
    Torva* GetTorva() noexcept override { return this; }
    SynthEditorBase* GetSynthEditorBase() const noexcept override { return GetSynthEditor(); }
    bool IsSynthThreadLocked() const noexcept override { return m_synthThreadLocked.load(std::memory_order_acquire); }
    bool IsInPreroll() const noexcept override { return m_timeInfo.IsPrerolling(); }
    int GetCurrentEngineIndex() const noexcept override { return m_engineSelection.Load().anchor; }
    int GetCurrentPadOfCurrentEngineIndex() const noexcept override;
    int GetCurrentLayerOfCurrentPadOfCurrentEngineIndex() const noexcept override;
    int GetCurrentPatternOfCurrentEngineIndex() const noexcept override;
    int32_t GetPreviewOutputLocation() const noexcept override { return m_previewOutputLocation; }
    float GetPreviewOutputVolume() const noexcept override { return m_previewOutputVolume; }
    float GetMacroValue(int macro) const noexcept override;
    void SetMacroName(int macro, const VFoundation::SString& name) override;
    const float* GetModValues() const noexcept override { return m_modValues; }
    const float* GetModGain() const noexcept override { return m_modGains; }
    const float* GetModSubtractor() const noexcept override { return m_modSubtractors; }
    const float* GetModCompute() const noexcept override { return m_modPrecomputed; }
    void GetMasterOutputLevels(float& left, float& right) const noexcept override;
    void GetMasterInputLevels(float& left, float& right) const noexcept override;
    // The output locations that hold sound, each once, ascending. Main thread.
    void GetUsedAudioOutputs(std::vector<int32_t>& list) const override;
    // Every engine's samples, then the clipboard's. Main thread.
    void ForceClearAllSamples();
    // Job observer of the usage-log upload (Core/TorvaUsageLogs.cpp): the
    // upload's outcome and its log are traced. The upload server's worker
    // thread (the main thread for a job that never ran).
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    // Traces the job's log, taking it: each line cut to maximum bytes ("..."
    // after a cut), control and non-ASCII bytes shown as "|".
    static void TraceUploadJobOutput(VInternet::MultiFileUploadJob& job, unsigned maximum);
    // This run's message-log file; empty when none was chosen.
    const VFoundation::SString& GetMessageLogPath() const { return m_messageLogPath; }

    // --- the editor delegate and the step sequencer's view: lookups,
    // selections, mute and solo, delayed voice starts and meters
    // (TorvaEditorDelegate.cpp, TorvaMuteSolo.cpp)

    // Lookups: null or empty outside the index ranges. The counted forms
    // retain for the caller; the `...Ptr` forms touch no count. Any thread,
    // the audio thread included.
    VFoundation::VObjectRef<Pad> GetPad(int engine, int pad) const noexcept override;
    VFoundation::VObjectRef<Layer> GetLayer(int engine, int pad, int layer) const noexcept override;
    VFoundation::VObjectRef<Track> GetTrack(int engine, int pattern, int track) const noexcept override;
    VFoundation::VObjectRef<EffectChain> GetEffectChain(int engine, int pad, int layer) const noexcept override;
    VFoundation::VObjectRef<Effect> GetEffect(int engine, int pad, int layer, int slot) const noexcept override;
    Engine* GetEnginePtr(int engine) const noexcept override { return GetEngine(engine); }
    EngineState* GetEngineStatePtr(int engine) const noexcept override { return GetEngineState(engine); }
    Pad* GetPadPtr(int engine, int pad) const noexcept override;
    Layer* GetLayerPtr(int engine, int pad, int layer) const noexcept override;
    StepPattern* GetPatternPtr(int engine, int pattern) const noexcept override { return GetPattern(engine, pattern); }
    Track* GetTrackPtr(int engine, int pattern, int track) const noexcept override;
    const VFoundation::VObjectRef<AudioFile>& GetAudioFileForLayer(int engine, int pad, int layer) noexcept override;
    bool FindLocationOfAudioFile(int& engine, int& pad, int& layer, const VFoundation::VObjectRef<AudioFile>& file,
                                 const AudioFileMarkers& markers) const noexcept override;
    double GetLengthOfPatternIncludingMultiplierInQN(int pattern, int engine) const noexcept override;
    RetroRecorder& GetRetroRecorder() noexcept override { return m_retroRecorder; }
    VFoundation::VObjectRef<Modulator>& GetGlobalModulator(int slot) noexcept override;
    const VFoundation::VObjectRef<Modulator>& GetGlobalModulator(int slot) const noexcept override;
    IQuellixHost* GetTorvaAsQuellixHost() noexcept override { return this; }
    // A source's polarity: unipolar shows "->", bipolar "<->". Audio thread.
    void SetModulationPolarity(int column, bool unipolar) noexcept
    {
        if (column >= 0 && column < kNumQuellixSources) m_modPolarity[column].store(unipolar, std::memory_order_relaxed);
    }

    // Selections and the edit-all modifiers. The setters store first and
    // post their notice after. Audio thread (the getters: any thread).
    virtual void SetEngineSelections(SelectionPair selection) noexcept;
    virtual void SetPadSelections(int engine, SelectionPair selection) noexcept;
    virtual void SetLayerSelections(int engine, int pad, SelectionPair selection) noexcept;
    void SetModifiers(bool editAllLayers, bool editAllPads) noexcept;
    void GetModifiers(bool& editAllLayers, bool& editAllPads) const noexcept override;
    bool AreMultipleLayersSelected() const noexcept override;
    bool AreMultiplePadsSelected() const noexcept override;
    void GetLayerSelections(int engine, int pad, SelectionPair& pair) const noexcept override;
    SelectionPair GetLayerSelections(int engine, int pad) const noexcept override;
    void GetPadSelections(int engine, SelectionPair& pair) const noexcept override;
    SelectionPair GetPadSelections(int engine) const noexcept override;
    void GetEngineSelections(SelectionPair& pair) const noexcept override { pair = m_engineSelection.Load(); }
    SelectionPair GetEngineSelections() const noexcept override { return m_engineSelection.Load(); }
    virtual int GetCurrentPatternIndexOfCurrentEngine() const noexcept { return GetCurrentPatternOfCurrentEngineIndex(); }
    // The masks an edit of (engine, pad) applies to. Audio thread.
    void GetSelectionOptions(int engine, int pad, unsigned long& padMask, unsigned long& layerMask) const noexcept;
    void GetSelectionOptions(int engine, unsigned long& padMask) const noexcept;
    // From entry 0 on, in pad and layer order; later entries keep what they
    // held. Return the number written. Audio thread.
    int GetSelectedPads(int engine, unsigned long padMask,
                        std::array<VFoundation::VObjectRef<Pad>, 64>& out) const noexcept;
    int GetSelectedLayers(int engine, unsigned long padMask, unsigned long layerMask,
                          std::array<VFoundation::VObjectRef<Layer>, 512>& out) const noexcept;
    // Stop at the first unlocked pad or pattern. Editor thread.
    bool AreAllPadsOfCurrentEngineLocked() const noexcept;
    bool AreAllPatternsOfCurrentEngineLocked() const noexcept;

    // Mute and solo: nothing for a missing object or an unchanged switch,
    // else the switch and a recalculation. Audio thread.
    void SetEngineMuteStatus(int engine, bool mute) noexcept;
    void SetEngineSoloStatus(int engine, bool solo) noexcept;
    void SetPadMuteStatus(int pad, int engine, bool mute) noexcept;
    void SetPadSoloStatus(int pad, int engine, bool solo) noexcept;
    void SetLayerMuteStatus(int layer, int pad, int engine, bool mute) noexcept;
    void SetLayerSoloStatus(int layer, int pad, int engine, bool solo) noexcept;
    // Existing engines only (unchecked). Any thread.
    bool IsEngineEffectivelyMuted(int engine) const noexcept override;
    bool IsPadEffectivelyMuted(int pad, int engine) const noexcept override;

    // A pad note at the sample offset in the block, through the step
    // sequencer, with the engine's recording step and the note's timing in
    // its step while a pattern plays. Source -1: played live. Audio thread.
    void StartVoiceDelayed(int source, unsigned pad, unsigned engine, unsigned velocity, double offset,
                           double pitch) noexcept;
    StepSequencer& GetStepSequencer() noexcept { return m_stepSequencer; }
    // Forwarded to the voice manager once it has voices. Audio thread.
    void VoiceDidStart(TorvaVoice* voice) noexcept override;

    // Meters. Setters: audio thread; queries: editor timers, no lock.
    void SetEngineOutputLevel(float minLeft, float maxLeft, float minRight, float maxRight,
                              unsigned engine) noexcept override;
    void SetPadOutputLevel(float minLeft, float maxLeft, float minRight, float maxRight, unsigned engine,
                           unsigned pad) noexcept override;
    void SetLayerOutputLevel(float minLeft, float maxLeft, float minRight, float maxRight, unsigned engine,
                             unsigned pad, unsigned layer) noexcept override;
    // Audio thread.
    bool IsPadMetered(unsigned engine) const noexcept override;
    bool IsLayerMetered(unsigned engine, unsigned pad) const noexcept override;
    bool TakeMeterReads() noexcept override { return m_voiceMetersRead.exchange(false, std::memory_order_relaxed); }
    void ClearVoiceMeters() noexcept override { ClearEngineLevels(); }
    void GetMasterChannelOutputLevels(float& left, float& right) const noexcept override;
    void GetGlobalAuxOutputLevels(int aux, float& left, float& right) const noexcept override;
    void GetEngineOutputLevels(int engine, float& left, float& right) const noexcept override;
    void GetPadOutputLevels(int engine, int pad, float& left, float& right) const noexcept override;
    void GetLayerOutputLevels(int engine, int pad, int layer, float& left, float& right) const noexcept override;
    // A reader's mark; stored only when it changes, so timers reading many
    // meters do not keep taking the line from the audio thread.
    void NoteVoiceMeterRead() const noexcept
    {
        if (!m_voiceMetersRead.load(std::memory_order_relaxed)) m_voiceMetersRead.store(true, std::memory_order_relaxed);
    }

    // Queries of the voices, sequencers and panels. Any thread, the audio
    // thread included.
    float* GetTemporaryAudioBuffer(int index) const noexcept override { return m_buffers[index]; }
    float** GetGlobalAuxBuffer(int aux) noexcept override { return &m_buffers[kNumTemporaryBuffers + 2 * aux]; }
    // Audio thread.
    void MarkGlobalAuxWritten(int aux) noexcept override
    {
        const bool one = aux >= 0 && aux < kNumGlobalAux;
        m_auxWritten |= one ? 1u << aux : kAllAuxWritten;
        // Out of range: a probe that may have written anything.
        m_buffersWritten |= one ? kAuxPairBuffers << (kNumTemporaryBuffers + 2 * aux) : kAllBlockBuffers;
    }
    bool IsGlobalAuxPreFade(int aux) const noexcept override;
    bool IsGlobalAuxSoloed() const noexcept override;
    double GetTempo() const noexcept override { return m_timeInfo.GetTempo(); }
    float GetMasterPitch() const noexcept override;
    bool IsEngineTheCurrentEngine(int engine) const noexcept override { return engine == GetCurrentEngineIndex(); }
    bool IsPadTheCurrentPadOfTheCurrentEngine(int pad, int engine) const noexcept override;
    bool IsPadCurrentPadOfCurrentEngine(int pad) const noexcept override;
    bool IsPatternTheCurrentPattern(int engine, int pattern) const noexcept override;
    bool IsEngineGateEnabled(int engine) const noexcept override;
    bool IsEnginesPatternPowerEnabled(int engine) const noexcept override;
    void SuppressStep(int engine, int pad) noexcept override;
    unsigned GetCurrentStep(int engine) const noexcept override;
    bool IsTransportRunning() const noexcept override { return m_timeInfo.IsPlaying(); }
    bool CanSongChangePatternsOnEngine(int) const noexcept override { return true; }
    void GetFullLevelDetailsForEngine(int engine, bool& enabled, int& velocity) const noexcept override;
    void GetMIDISendOptions(bool& notes, bool& controllers) const noexcept override;
    // The pad's track automation lanes; nothing for a missing engine or pad.
    // Editor thread.
    void SetEditorAutomationExpansionState(int engine, int pad, bool visible) noexcept override;
    bool GetEditorAutomationExpansionState(int engine, int pad) const noexcept override;
    void SetEditorAutomationIndex(int engine, int pad, const std::vector<unsigned>& types) noexcept override;
    std::vector<unsigned> GetEditorAutomationIndex(int engine, int pad) const override;
    // Posts an edit; false when no pooled message was free. Editor thread.
    // Queues one edit for the audio side: false when no message could be had
    // or the queue refused it, and the edit is lost. Editor and job threads.
    bool SendMessageToSynth(uint32_t type, int32_t index0, int32_t index1, int32_t index2, int32_t index3,
                            int32_t index4, int32_t index5, const VFoundation::SValue& value0,
                            const VFoundation::SValue& value1, const VFoundation::SValue& value2) override;

    // Answered by work still to come: the editor's learn mode and the content files.
    ILearningController* GetLearningController() noexcept override;
    // The voice manager's, read by editor timers. Editor thread.
    double GetCurrentEngineAndPadVoicePlaybackPosition(int pad, int layer, void*& buffer) const noexcept override;
    double GetPreviewVoicePlaybackPosition(void*& buffer) const noexcept override;
    int GetNumberOfVoicesPlayingLayer(int engine, int pad, int layer) const noexcept override;
    VFoundation::VObjectRef<AudioFile> GetPreviewAudioFile() const noexcept override;
    void SaveCurrentStateAsDefaults() override {}
    void RevertToSystemDefaults() override {}

    // --- the whole state and the host chunk (Core/TorvaWholeState.cpp).
    // Main thread or the loading job, never the audio thread; one operation
    // of an instance at a time (they share the settings record).
    static constexpr unsigned kWholeStateVersion = 3000;
    // The chunk stays valid until the next get-chunk or close. A state the
    // reader's caps refuse never reaches the host as an empty chunk: the host
    // gets the last whole chunk, or failing that the state without its step
    // patterns, and the editor tells the musician (kStateTooLargeError).
    int32_t getChunk(void** data, bool isPreset) override;
    static constexpr int kStateTooLargeError = 7;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
    // The whole state to (restore false) or from a preset file. A restore
    // keeps nothing of the old state; callers other than setChunk keep the
    // audio side off the model first.
    // The object form (node and mode) stays beside the file form.
    using VFoundation::VObject::Serialize;
    bool Serialize(const VFoundation::SString& path, bool restore, bool isChunk) override;
    bool SerializeCurrentState(const VFoundation::SString& path) override;
    void SerializeToData(VFoundation::SerializationNode& node) override;
    void SerializeFromData(VFoundation::SerializationNode& node) override;
    void SerializeQuellixHost(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);
    // False, and nothing changes, for a tree of version 2999 or below whose
    // "StateVersion" is below 2.0.
    static bool IsRestorableWholeState(const VFoundation::SerializationNode& node);

    // --- content files (Core/TorvaContentFiles.cpp); same threads and rule
    bool SerializeCurrentEngine(const VFoundation::SString& path) override;
    bool SerializeCurrentKit(const VFoundation::SString& path) override;
    bool SerializeCurrentPad(const VFoundation::SString& path) override;
    bool SerializeCurrentPatternBank(const VFoundation::SString& path) override;
    bool SerializeCurrentPattern(const VFoundation::SString& path) override;
    bool SerializePatternAsMIDI(const VFoundation::SString& path, int engine, int pattern) override;
    bool SerializeBindingMap(const VFoundation::SString& path, bool load) override;
    // Into copies the loading job owns; true when the XML loads.
    bool SerializeEngineFiletoEngine(const VFoundation::SString& path, Engine& engine);
    bool SerializeKitFileToEngine(const VFoundation::SString& path, Engine& engine, std::atomic<float>& progress,
                                  const std::atomic<bool>& abort);
    bool SerializePadFileToPad(const VFoundation::SString& path, Pad& pad);

    // The REX library is looked for once per process. Main thread.
    static bool ms_hasLoadedREXDLL;

private:
    // The steps of the block (TorvaAudioBlock.cpp). Audio thread.
    // A block that does not take the host's input leaves its MIDI store and
    // parameter changes for the next one that does; one that does not own the
    // block (another thread holds the synth lock) only clears the host's
    // outputs and raises the input peaks, writing nothing the owner reads.
    // An owner's block looks only at the outputs of `look`.
    void PreProcess(float** inputs, float** channels, unsigned frames, bool takesHostInput, bool ownsBlock,
                    uint64_t look = ~uint64_t{0}) noexcept;
    // The MIDI-received flag and the host's parameter changes into the bindings.
    void TakeHostInput() noexcept;
    // The input meters raised from the inputs' first frames; whether they all
    // hold +0. Touches only the meters' atomics. backward: the look's order
    // (AllPositiveZero). Audio thread.
    bool RaiseInputPeaks(const float* const* inputs, unsigned frames, bool backward = false) noexcept;
    // The engines' peaks to 0 and the request taken. Audio thread, or a
    // thread holding the synth lock.
    void ClearEngineLevels() noexcept;
    // control: the SSE control word the block runs under. Audio thread.
    void ProcessTimeInfo(unsigned frames, unsigned control) noexcept;
    void ProcessTransport() noexcept;
    void ProcessTransportStarted() noexcept;
    void ProcessTransportStopped() noexcept;
    void ProcessVoices(float** inputs, float** channels, unsigned frames) noexcept;
    void ProcessQuellix(unsigned start, unsigned end) noexcept;
    bool AnyAuxSoloed() const noexcept;
    // As the public one, also naming the heard buses, one bit each, for the
    // idle run to settle. Audio thread.
    bool IsIdleFromHere(unsigned& heardBuses) const noexcept;
    struct IdleEdits;
    // What only edits change of the idle check and the buses' passes, made
    // again when the edit count moved. Audio thread.
    const IdleEdits& IdleEditsNow() const noexcept;
    void ProcessGlobalAux(float** channels, unsigned start, unsigned length) noexcept;
    void ProcessMasterChannel(float** channels, unsigned start, unsigned length) noexcept;
    // One sub-block's end, whether it ends at the cycle end (the next then
    // starts at cycleStart), and the cycle start it was planned with.
    struct SubBlockPlan
    {
        unsigned end = 0;
        bool wrap = false;
        double cycleStart = 0.0;
    };
    // False when the position was set back to the cycle start: plan again.
    bool PlanSubBlock(unsigned start, unsigned frames, SubBlockPlan& plan) noexcept;
    void AdvanceSubBlockPosition(unsigned length, const SubBlockPlan& plan) noexcept;
    // `silent`: the sub-block is an idle run, in which no stage wrote a channel.
    void ProcessSampler(float** inputs, float** channels, unsigned start, unsigned length,
                        bool silent = false) noexcept;
    // The idle run's sub-blocks from `start`, the first planned, for their
    // time alone: the position and cycle wraps come out as the sub-blocks
    // would make them, bit for bit. The run's end. Audio thread.
    unsigned CutIdleRun(unsigned start, unsigned limit, unsigned frames, SubBlockPlan plan) noexcept;
    // Runs the sub-blocks from `start` as one while they stay idle; the end.
    unsigned RunIdle(float** inputs, float** channels, unsigned start, SubBlockPlan plan, unsigned frames,
                     unsigned heardBuses) noexcept;
    void PostProcess(float** inputs, float** channels, unsigned frames) noexcept;
    // Under the block's floating-point scope, which it turns to downward
    // rounding at the transport step.
    void RunBlock(float** inputs, float** outputs, unsigned frames, bool hostCall, bool outputsKept,
                  VDSP::ScopedAudioFloatingPoint& floatingPoint) noexcept;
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
    // The kit edit handlers' steps (TorvaPadLayerMessages.cpp,
    // TorvaEffectMessages.cpp, TorvaSampleMessages.cpp). Audio thread.
    int GetPadTargets(const VMessaging::Message& message, int engine, int pad,
                      std::array<VFoundation::VObjectRef<Pad>, 64>& out) const noexcept;
    int GetLayerTargets(const VMessaging::Message& message, int engine, int pad, int layer,
                        std::array<VFoundation::VObjectRef<Layer>, 512>& out) const noexcept;
    void ReplacePad(VMessaging::Message& message, int engine, int pad) noexcept;
    void ReplaceLayer(VMessaging::Message& message, int engine, int pad, int layer) noexcept;
    void SetLayerPlayPoint(const VMessaging::Message& message, int engine, int pad, Layer& layer) noexcept;
    EffectChainUser* GetEffectChainOwner(int engine, int pad, int layer) const noexcept;
    void MoveEffectSlot(int engine, int pad, int layer, EffectChain& chain, int from, int to) noexcept;
    bool ClearPadSamples(int engine, int pad) noexcept;
    void AttachSample(VMessaging::Message& message) noexcept;
    void RefreshReplacedSample(VMessaging::Message& message) noexcept;
    static constexpr int kHoldFree = 0;
    static constexpr int kHoldTaken = 1;
    static constexpr int kHoldInForce = 2;
    std::atomic<int> m_holdToken{kHoldFree};
    std::atomic<void*> m_holderThread{nullptr};
    std::atomic<bool> m_slicerOpen{false};
    int32_t m_metronomeOutputLocation = 0;
    TapClock m_tapClock = nullptr;
    // Made with the instance: the audio side only sets it.
    AudioFileMarkers m_previewLoopMarkers;

    // Global modulation.
    VFoundation::VObjectRef<Modulator> m_modulators[kNumModulators];
    std::atomic<bool> m_modPolarity[kNumQuellixSources] = {};
    float m_modGains[kNumQuellixSources] = {};
    float m_modSubtractors[kNumQuellixSources] = {};
    // The raw values, then their running maxima (voices raise two of them).
    float m_modValues[2 * kNumQuellixSources] = {};
    float* const m_modHeldValues = m_modValues + kNumQuellixSources;
    float m_modPrecomputed[kNumQuellixSources] = {};
    // Moved on by every writer of the values, gains and subtractors above
    // (never to 0, which says "not counted"); the voices skip their compare
    // while it stands.
    uint32_t m_modGeneration = 1;
    void ModulationRowsWritten() noexcept
    {
        const uint32_t next = LoadRelaxed(m_modGeneration) + 1;
        StoreRelaxed(m_modGeneration, next == 0 ? 1u : next);
    }
    // The values, gains and subtractors m_modPrecomputed was made from: a
    // sub-block that changed none of them keeps it. Audio thread.
    float m_modPrecomputedFrom[3][kNumQuellixSources] = {};
    bool m_modPrecomputedValid = false;
    bool m_modPrecomputedDownward = false;
    // m_modGeneration when the rows were last found unchanged or copied; 0
    // matches no count.
    uint32_t m_modPrecomputedGeneration = 0;
    std::atomic<double> m_lastProcessTime{0.0};
    // The editor asked for the engines' peaks to be cleared.
    std::atomic<bool> m_engineLevelsClearRequested{false};
    // Set by the engine, pad and layer meter queries, taken by the voice manager.
    mutable std::atomic<bool> m_voiceMetersRead{false};
    SerializeDataState m_serializeDataState;
    // Serialises the users of the settings record.
    std::recursive_mutex m_serializeMutex;
    // The last chunk handed to or taken from the host, and whether it holds
    // a whole state (one made here, or one a restore took).
    std::string m_chunk;
    bool m_chunkHoldsState = false;
    // The whole-state steps (Core/TorvaWholeState.cpp).
    bool RestoreWholeState(VFoundation::SerializationNode& root, bool isChunk, bool clearBindingsLock);
    bool SaveTree(VFoundation::SerializationNode& root, const VFoundation::SString& path);
    VFoundation::SString ResolveStoredSamplePath(const VFoundation::SString& stored) const;
    VFoundation::SString StoredSamplePath(const VFoundation::SString& path) const;
    bool CopySampleIntoSamplesFolder(const AudioFile* file);
    KeyboardAccelerator m_keyboardAccelerator;
    double m_processingLoad = 0.0;
    // Double: positions summed block by block must stay on their samples.
    double m_inverseSampleRate = 1.0 / 44100.0;
    VFoundation::VStopWatch m_blockStopwatch;
    bool m_padSelectionFollowsMIDI = true;
    bool m_engineSelectionFollowsMIDI = false;
    std::atomic<bool> m_synthThreadLocked{false};
    std::atomic<bool> m_bypassed{false};
    // The export save area: what a render changes of each engine's state,
    // held only from PreExportSaveState until the state is restored.
    std::unique_ptr<EngineState::Saved> m_exportSaved[kNumEngines];
    TimeInfo m_exportTimeInfo;
    VFoundation::VObjectRef<Engine> m_engines[kNumEngines];
    // What GetEngine answers: the editor asks while the audio side swaps an
    // engine in, and sees the old one or the new one, never none. The old
    // stays alive until its pool hands it back on the editor's thread; a
    // whole-state restore, which holds the audio side and the editor mutex,
    // lets it go at once.
    std::atomic<Engine*> m_shownEngines[kNumEngines] = {};
    // Publishes the slot's engine. Audio thread (an engine swap), and the
    // construction and whole-state restore, which hold the audio side.
    void ShowEngine(int index) noexcept;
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
    // Whether the running block is the host's: set and read by the holder of
    // the synth lock.
    bool m_blockTakesHostInput = true;
    int m_sendQueueCount = 0;
    // Events the full send queue dropped: counted by the audio thread,
    // reported by the editor's tick, which alone keeps the reported counts.
    std::atomic<uint32_t> m_droppedMIDIOutNotes{0};
    std::atomic<uint32_t> m_droppedMIDIOutCCs{0};
    uint32_t m_reportedMIDIOutNotes = 0;
    uint32_t m_reportedMIDIOutCCs = 0;
    // The MIDI-out switches: set by messages on the audio side, read by the
    // editor and the whole state.
    std::atomic<bool> m_sendActiveSensing{true};
    int m_activeSensingCountdown = 44100;
    int m_activeSensingInterval = 44100;
    VFoundation::VObjectRef<Binding> m_pendingLearnBinding;
    std::unique_ptr<VstMidiEvent[]> m_midiSortScratch;
    // Bit i % 64 of word i / 64: host parameter i changed since the audio
    // thread last took it. An idle block reads two words, not 128 flags.
    static constexpr int kChangedWords = (kNumParameters + 63) / 64;
    std::atomic<uint64_t> m_hostParameterChanged[kChangedWords];
    std::atomic<float> m_hostParameterValues[kNumParameters];
    std::unique_ptr<uint8_t[]> m_midiEventStore;
    std::unique_ptr<uint8_t[]> m_midiOutputRecords;
    std::unique_ptr<VstEventList<kMidiEventRecords>> m_midiOutputList;
    std::unique_ptr<uint8_t[]> m_midiSendQueue;
    TimeInfo m_timeInfo;
    VDSP::SongInfo m_songInfo;
    VDSP::SongInfoSetter m_songInfoSetter;
    // What the block last gave the song info's tempo and metre, and under
    // which rounding: the same again would write the same bits. Any other
    // writer of them clears m_songMetreKnown.
    struct SongMetre
    {
        float bpm = 0.0f;
        uint32_t numerator = 0;
        uint32_t denominator = 0;
        unsigned control = 0;
    };
    SongMetre m_songMetre;
    bool m_songMetreKnown = false;
    std::atomic<float> m_masterOutputLevels[2] = {0.0f, 0.0f};
    std::atomic<float> m_masterInputLevels[2] = {0.0f, 0.0f};
    std::atomic<int> m_watchdogTickCount{0};
    std::atomic<bool> m_resumed{false};
    float* m_buffers[kNumBuffers] = {};
    int32_t m_bufferLength = 0;
    // The leading frames of the block buffers (0 .. 28) known to hold +0,
    // but for those of m_buffersDirty: a block clears only what the block
    // before it wrote. Set-up resets it with the buffers; the block keeps it.
    unsigned m_buffersZeroFrames = 0;
    // Bit i: block buffer i may hold signal (the last block wrote it).
    static constexpr uint32_t kAllBlockBuffers = (1u << (kNumTemporaryBuffers + 2 * kNumGlobalAux)) - 1;
    static constexpr uint32_t kAuxPairBuffers = 3;
    uint32_t m_buffersDirty = 0;
    // In the running block: signal may have reached the buses or channels
    // (voices, an aux bus or the master ran); and the block buffers written.
    bool m_busesWritten = false;
    // The host's outputs in the channel table share cache sets
    // (ShareCacheSets), so the block start looks at them in the order
    // m_lookBackward gives, which turns round each block.
    bool m_outputsShareSets = false;
    bool m_lookBackward = false;
    uint32_t m_buffersWritten = 0;
    // The host outputs the running block wrote into, and those the last
    // block did (OutputsWritten).
    uint64_t m_outputsMarked = 0;
    std::atomic<uint64_t> m_outputsWritten{~uint64_t{0}};
    // The leading frames of the master's work buffers (15 .. 20) known +0.
    unsigned m_masterWorkZeroFrames = 0;
    // The running block's rounding is downward (as every normal block's is).
    bool m_roundsDownward = false;
    // Off only in tests that compare the idle run with the sub-block path.
    bool m_idleRunsAllowed = true;
    // The idle block's notices. Audio thread.
    // What the idle check and the buses' passes take from edits alone, good
    // while the edit count it was made under stays (EditNotice.h): the
    // master's chain quiet (empty, nothing to process), that and every
    // modulator slot empty, and bit k for each bus whose chain is quiet.
    struct IdleEdits
    {
        uint32_t count = 0;
        bool valid = false;
        bool quietMaster = false;
        bool quiet = false;
        unsigned quietBuses = 0;
        // As IsHeard tells: the unmuted buses, only the soloed if any is.
        unsigned heardBuses = 0;
    };
    mutable IdleEdits m_idleEdits;
    // Bit k: something added into bus k's pair since the bus last ran; a bus
    // without it holds +0 over the sub-block, as the block start left it.
    static constexpr unsigned kAllAuxWritten = (1u << kNumGlobalAux) - 1;
    unsigned m_auxWritten = 0;
    // The block's inputs (their copies in place) hold +0, or are missing.
    bool m_inputsSilent = true;
    int32_t m_previewOutputLocation = 1;
    float m_previewOutputVolume;
    Sampler* m_sampler = nullptr;
    SceneManager m_sceneManager;
    SongSequencer m_songSequencer;
    int32_t m_sampleRate = 44100;
    int32_t m_exportSampleRate = 44100;
    std::atomic<bool> m_sendMIDINotes{true};
    std::atomic<bool> m_sendMIDICCs{true};
    VMessaging::TMessage<6, 3> m_scratchMessage;
    static constexpr int kImmediateLevels = 4;
    VMessaging::TMessage<6, 3> m_immediateMessages[kImmediateLevels];
    int m_immediateDepth = 0;
    VFoundation::VObjectRef<VFoundation::VJobServer> m_usageLogServer;
    // Message logging (Core/TorvaUsageLogs.cpp): the levels, set on the main
    // thread before the port's switches go on and read by the convertor.
    std::atomic<bool> m_usageSummary{false};
    std::atomic<bool> m_usageDetail{false};
    std::atomic<bool> m_usageRuntime{false};
    bool m_messageLoggerStarted = false;
    VFoundation::SString m_messageLogPath;
    // The queued upload, aborted at shut-down; and the paths this instance
    // claimed for the process (its live log; the files its job sends).
    VFoundation::VObjectRef<VFoundation::VJob> m_usageUploadJob;
    std::vector<std::string> m_messageLogClaims;
    std::vector<std::string> m_usageUploadClaims;
    // The type and first index of the last message that got a detail line.
    std::atomic<uint64_t> m_lastLoggedMessage{UINT64_MAX};
    AtomicSelection m_engineSelection{SelectionPair{0, 1}};
    float m_macroValues[kNumMacros] = {};
    VFoundation::SString m_macroNames[kNumMacros];
    std::atomic<bool> m_modified{false};
    std::atomic<bool> m_saveNoticePending{false};
    std::recursive_mutex m_editorMutex;
    AEffectDispatcherProc m_baseDispatcher = nullptr;
    // Edit-all modifiers: set by the audio thread, read by the editor.
    std::atomic<bool> m_editAllLayers{false};
    std::atomic<bool> m_editAllPads{false};
    // What an out-of-range modulator slot hands out: always empty.
    mutable VFoundation::VObjectRef<Modulator> m_noModulator;
    // What a missing layer's audio-file slot hands out: always empty.
    VFoundation::VObjectRef<AudioFile> m_noAudioFile;
    // What the mute and solo recalculation read of each pad and layer (its
    // switches and its mark), so that it visits each object once. Audio thread.
    struct MixerSurvey
    {
        template <class T>
        struct Entry
        {
            T* object = nullptr;
            uint8_t flags = 0;
            int status = 0;
        };
        Entry<Pad> pads[kNumEngines][64];
        Entry<Layer> layers[kNumEngines][64][8];
        bool layerSolo[kNumEngines][64] = {};
    };
    MixerSurvey m_mixerSurvey;
    // Last, away from the block's hot members, which keep their places.
    // The table of the last block when it was a non-host one, and its
    // frames: but for those of m_outputsMarked its outputs held +0 over them
    // at its end. 0 frames after any other block.
    float* m_keptTable[kNumOutputs] = {};
    unsigned m_keptFrames = 0;
};
