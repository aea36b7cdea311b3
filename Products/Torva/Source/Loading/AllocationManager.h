#pragma once
// The instance's loading hub: every file the editor or the browser asks for
// becomes a job on the "Alloc server" worker, whose body builds the new
// model objects off the audio thread and hands them over in messages; the
// editor tick then reports each job's progress, completion or failure.
//
// Threads: the editor thread calls the interface and runs the tick and every
// callback; the one worker runs the bodies and the job-delegate calls; the
// audio thread never calls in. What passes between the worker and the tick
// (the running job, the finished jobs, the wait dialog and its removal) goes
// under one small mutex the audio thread never sees. The model passes only
// through messages: a body reads it once the audio side has applied every
// message posted before (WaitForSynthSide), and posts after its reads.

#include "CAutoTimerCallback.h"
#include "IAllocationManager.h"
#include "ImportPanel.h"
#include "Message.h"
#include "MessagePort.h"
#include "RecentItemList.h"
#include "StandInCalls.h"
#include "VJob.h"
#include "VObject.h"
#include "VValue.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

class AudioFileManager;
class IPathDelegate;
class Layer;
class MemoryManager;
class MIDIMap;
class Torva;

class AllocationManager : public IAllocationManager,
                          public VMessaging::IMessageHandler,
                          public VCtrl::CAutoTimerCallback,
                          public VFoundation::IVJobDelegate
{
public:
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    // The record every load job carries. The body writes it on the worker;
    // the callbacks read it on the editor tick once the job has finished,
    // the progress callback also while it runs (it reads only the fields set
    // before queueing, the two marks and the progress observer).
    class LoadingData
    {
    public:
        using ProgressCallback = std::function<void(LoadingData&, float)>;
        using Callback = std::function<void(LoadingData&)>;

        LoadingData();
        explicit LoadingData(const VFoundation::SString& path);
        LoadingData(const VFoundation::SString& path, int engine, int pad, int layer, int pattern,
                    bool previewAfterLoad);
        LoadingData(const VFoundation::SString& path, bool loopPreview, const AudioFileMarkers& previewMarkers);
        LoadingData(const LoadingData& other);
        LoadingData& operator=(const LoadingData& other);
        virtual ~LoadingData();
        // Releases the loaded object.
        virtual void Reset();

        // Set on the editor thread, run on the editor tick; each hand-over
        // is one step under the record's own lock.
        void SetProgressObserver(Callback observer);
        void RunProgressObserver();
        bool HasProgressObserver() const;

        VFoundation::SString path;
        VFoundation::SString errorText;
        // The shown progress: the tick writes it, the content bodies read it.
        std::atomic<float> progress{0.0f};
        int engineIndex = 0;
        int padIndex = 0;
        int layerIndex = 0;
        int patternIndex = 0;
        // The body sets it, the tick reads it.
        std::atomic<bool> simulatedProgress{false};
        VFoundation::VObjectRef<VFoundation::VObject> loadedObject;
        bool previewAfterLoad = false;
        // Raised by a loop body, read and cleared in one step by the tick.
        std::atomic<bool> loadingStarted{false};
        std::atomic<bool> fileLoaded{false};
        bool loopPreview = false;
        AudioFileMarkers previewMarkers;
        ProgressCallback progressCallback;
        Callback completedCallback;
        Callback failedCallback;

    private:
        mutable std::mutex m_observerLock;
        Callback m_progressObserver;
    };

    // The multiple-file job's record.
    class MultipleFileLoadingData : public LoadingData
    {
    public:
        MultipleFileLoadingData() = default;
        MultipleFileLoadingData(const MultipleFileLoadingData& other) = default;
        MultipleFileLoadingData& operator=(const MultipleFileLoadingData& other) = default;
        // Also empties the loaded list.
        void Reset() override;

        std::vector<FileTarget> files;
        std::vector<VFoundation::VObjectRef<AudioFile>> loadedFiles;
    };

    using LoadJob = VFoundation::VLambdaJob<LoadingData>;
    using MultipleFileJob = VFoundation::VLambdaJob<MultipleFileLoadingData>;

    // The tick runs at most this many finished jobs; the rest wait for the
    // next ticks, none is dropped.
    static constexpr int kFinishedJobsPerTick = 8;
    // A file above this many bytes shows the wait dialog while it loads.
    static constexpr uint64_t kLargeFileBytes = 10000000;
    // How long a body waits for the audio side to handle what was posted
    // before it; past it (no block and no fallback drain runs, or another
    // holder has the audio side) the body goes on.
    static constexpr std::chrono::milliseconds kSynthWaitLimit{1500};
    static constexpr const char kRecentPresetsKey[] = "RecentDoc";
    static constexpr const char kFileMissingText[] = "File specified does not exist\n";
    static constexpr const char kFailureFormat[] = "Failed to load %s\nThe reason for the failure was:\n%s";
    static constexpr const char kLargeFileText[] = "Loading large file... please wait...";
    static constexpr const char kMultipleFilesText[] = "Loading multiple file... please wait...";
    static constexpr const char kSaveQuestionText[] =
        "You have unsaved changes. Would you like to save before you load a new preset?";

    // Editor thread, inside the instrument's set-up.
    AllocationManager(Port* port, AudioFileManager* audioFiles, MemoryManager* memory, MIDIMap* midiMap,
                      Torva* torva);
    ~AllocationManager() override;
    AllocationManager(const AllocationManager&) = delete;
    AllocationManager& operator=(const AllocationManager&) = delete;

    // Null clears the link (at shut-down, after StopServer). Main thread.
    void SetMessagePort(Port* port) { m_port.store(port, std::memory_order_release); }
    Port* GetMessagePort() const { return m_port.load(std::memory_order_acquire); }
    // Told about finished loads; null clears it. Editor thread.
    void SetPathDelegate(IPathDelegate* delegate) { m_pathDelegate = delegate; }
    IPathDelegate* GetPathDelegate() const { return m_pathDelegate; }

    // --- IAllocationManager
    void SetPreviewPlaybackState(bool play) override;
    bool GetPreviewPlaybackState() const override { return m_playPreview.load(); }
    void SetAutoAllocateState(bool inPlace) override;
    bool GetAutoAllocateState() const override { return m_previewInPlace.load(); }
    void SetAutoSliceMode(bool autoSlice) override;
    bool GetAutoSliceMode() const override { return m_autoSlice.load(); }
    void SetSliceSensitivity(float sensitivity) override { m_sliceSensitivity = sensitivity; }
    float GetSliceSensitivity() const override { return m_sliceSensitivity; }
    void SetChopCount(float chops) override { m_chopCount = chops; }
    float GetChopCount() const override { return m_chopCount; }
    void SetSliceMode(ISliceAnalyzerController::ESliceMode mode) override { m_sliceMode = mode; }
    ISliceAnalyzerController::ESliceMode GetSliceMode() const override { return m_sliceMode; }
    void SetExtractionMode(ISliceAnalyzerController::EExtractionMode mode) override { m_extractionMode.store(mode); }
    ISliceAnalyzerController::EExtractionMode GetExtractionMode() const override { return m_extractionMode.load(); }
    void SetUseMultipleLayers(bool multiple) override { m_useMultipleLayers = multiple; }
    bool GetUseMultipleLayers() const override { return m_useMultipleLayers; }
    void DoForceUndo() override { m_forceUndo = true; }
    void DoPreviewFile(const VFoundation::VString& path, bool loop, const AudioFileMarkers& loopRegion) override;
    void DoPreviewAudioFile(VFoundation::VObjectRef<AudioFile> file, bool loop,
                            const AudioFileMarkers& loopRegion) override;
    void DoPreviewAudioFile(VFoundation::VObjectRef<AudioFile> file, const AudioFileMarkers& region, bool loop,
                            const AudioFileMarkers& loopRegion, bool flag) override;
    void DoLoadFile(const VFoundation::VString& path, int engine, int pad, int layer, int pattern, bool preview,
                    bool killRunningJobs, bool asOneSample, bool slice) override;
    void DoLoadAudioFiles(const std::vector<FileTarget>& files, bool killRunningJobs) override;
    void DoAllocateAudioFile(VFoundation::VObjectRef<AudioFile> file, const AudioFileMarkers& region, int engine,
                             int pad, int layer, bool makeUndo, bool forcePadName, bool keepOldLayerSettings,
                             bool namePad) override;
    void DoAllocateLoop(VFoundation::VObjectRef<AudioFile> file, VFoundation::VObjectRef<StepPattern>& pattern,
                        const SPadLayout& layout, VFoundation::VObjectRef<SliceAnalysis> analysis, int engine,
                        int patternSlot) override;
    VFoundation::VObjectRef<StepPattern> DoAllocatePattern(unsigned steps, unsigned engine,
                                                           unsigned patternSlot) override;
    const VCtrl::RecentItemList<VFoundation::SString, 5>& GetRecentPresetList() const override { return m_recentPresets; }
    VCtrl::RecentItemList<VFoundation::SString, 5>& GetRecentPresetList() override { return m_recentPresets; }

    // --- the job delegate (the thread that changes the job's state)
    void JobQueued(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobStarted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer* server, VFoundation::VJob* job) override;

    // The editor tick: the wait dialog in and out, the running job's
    // progress, then up to eight finished jobs' callbacks in finishing order.
    // Editor thread; takes the instrument's editor mutex.
    void ATC_Tick() override;
    // e_registryOptionsChanged re-reads "AllocatorClearLayersOnLoad". Editor thread.
    void HandleMessage(VMessaging::Message* message) override;

    // "Alloc server", made once. Editor thread.
    void StartServer();
    // Kills every job and ends the worker; no body runs afterwards.
    void StopServer();
    // Joins the user-interface tick. The instrument calls it once it is
    // whole: a tick on another thread must not find it half built. Main thread.
    void StartTicking() { StartTimerCallbacks(); }
    // Leaves the tick, then stops the server: from here on neither a tick
    // nor a body reaches the instrument. Main thread, at shut-down before the
    // port and the other managers go; harmless twice.
    void Shutdown();
    VFoundation::VJobServer* GetJobServer() const { return m_jobServer.get(); }
    void WriteButtonStatesToRegistry();
    // The standard callbacks onto the record.
    void SetupJobCallbacks(LoadingData& data);
    // e_notifyFileLoadProgress with the path and the progress, when the pool
    // has a message. Editor thread.
    void SendNotificationMessage(const VFoundation::SString& path, float progress);
    // Asks to save unsaved changes before a new preset, in the editor's
    // window; goOn runs once the load may go on (at once with nothing to
    // save), never after a cancel. Editor thread.
    void SavePresetBeforeLoadingNew(std::function<void()> goOn);
    // The preset loads, once the question allows them.
    void QueuePresetLoad(const VFoundation::VString& path);
    void QueueVexoPresetLoad(const VFoundation::VString& path);
    bool GetClearLayersOnLoad() const { return m_clearLayersOnLoad.load(); }

    // --- loaders (editor thread)
    // The content loaders: presets in AllocationPresets.cpp, engines, kits
    // and pads in AllocationKits.cpp, patterns, MIDI files and banks in
    // AllocationPatterns.cpp; the older product's in the file of its kind.
    void DoLoadPresetOnPath(const VFoundation::VString& path);
    void DoLoadEngineOnPath(const VFoundation::VString& path, int engine);
    void DoLoadKitOnPath(const VFoundation::VString& path, int engine);
    void DoLoadPadOnPath(const VFoundation::VString& path, int engine, int pad);
    void DoLoadPatternFileOnPath(const VFoundation::VString& path, int engine, int pattern);
    void DoLoadPatternBankFileOnPath(const VFoundation::VString& path, int engine);
    void DoLoadMIDIFileOnPath(const VFoundation::VString& path, int engine, int pattern);
    void DoLoadVexoPresetOnPath(const VFoundation::VString& path);
    void DoLoadVexoKitOnPath(const VFoundation::VString& path, int engine);
    void DoLoadVexoPatternOnPath(const VFoundation::VString& path, int engine, int pattern);
    void DoLoadVexoPatternBankOnPath(const VFoundation::VString& path, int engine);
    // Kind (the loader type), engine, pad, pattern of each content-loader
    // call, in order: the dispatch by file kind shows in it.
    const StandInCalls<64>& GetContentLoaderCalls() const { return m_contentLoaderCalls; }
    // Loop road or single load.
    void DoLoadAudioFileOnPath(const VFoundation::VString& path, int engine, int pad, int layer, int pattern,
                               bool preview, bool killRunningJobs, bool asOneSample, bool slice);
    // The single load.
    void DoLoadAudioFileOnPath(const VFoundation::VString& path, int engine, int pad, int layer, bool preview,
                               bool killRunningJobs);
    // Opens a slicing run when none is open and queues the loop's load.
    void DoLoadLoopOnPath(const VFoundation::VString& path, int engine, int pad, int layer, int pattern,
                          bool previewAfterLoad, bool killRunningJobs);
    // e_deallocateSample unless the pad or the layer is locked or empty.
    // Editor thread or a job's worker.
    void DoClearLayer(int engine, int pad, int layer);
    // Waits until the audio side has handled every message posted to it so
    // far, so that what the caller reads of the model next is what those
    // messages made of it. While no block runs it drains them itself, as the
    // editor's fallback drain would; it returns at the limit (another holder
    // has the audio side) or on abort. Every body starts with it. Worker or
    // editor thread.
    void WaitForSynthSide(const std::atomic<bool>* abort = nullptr) const;
    // Raises the abort of the content load whose body runs now, if any: a
    // whole-state restore is about to replace what it reads. Any thread.
    void StopRunningContentLoad();
    void DoPostPatternAllocation(VFoundation::VObjectRef<StepPattern>& pattern, unsigned engine, unsigned patternSlot);

private:
    using Handover = std::lock_guard<std::mutex>;

    // Whether the file is on disk: a truncated REX copy is looked for as its loop.
    static bool FileExists(const VFoundation::SString& path);
    // Records of the jobs this hub makes; null for any other job.
    static LoadingData* RecordOf(VFoundation::VJob* job);
    template <class Data>
    VFoundation::VObjectRef<VFoundation::VLambdaJob<Data>> MakeJob(
        typename VFoundation::VLambdaJob<Data>::Function body, const Data& record);
    void QueueJob(const VFoundation::VObjectRef<VFoundation::VJob>& job, bool killRunningJobs);
    void RecordContentLoad(int kind, int engine, int pad, int pattern);
    using ContentBody = bool (AllocationManager::*)(LoadingData&, std::atomic<float>&, std::atomic<bool>&);
    // A content load's whole start: recorded, its job made on the record
    // (path, engine, pad, -1, pattern, no preview) and queued after every
    // other load is killed. Editor thread.
    void QueueContentLoad(int kind, ContentBody body, const VFoundation::VString& path, int engine, int pad,
                          int pattern);
    // A content body on the worker, holding the instrument's model for its
    // whole run (a host restore waits for it, and stops it first).
    bool RunContentBody(ContentBody body, LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);

    // The content bodies' progress steps. "Add": grows by step, at most 1.
    static void AddProgress(std::atomic<float>& progress, float step);
    // From the record: what the editor has shown so far plus 0.1, at most 1.
    static void ProgressFromRecord(const LoadingData& data, std::atomic<float>& progress);
    // The undo names' file name: the last path component without its extension.
    static VFoundation::SString FileStem(const VFoundation::SString& path);

    // --- presets (AllocationPresets.cpp)
    // The "Loading preset" panel, unless a dialog already shows. Editor thread.
    void ShowPresetPanel();
    // The shown dialog's progress bar follows the record. Editor tick.
    void PresetProgressObserver(LoadingData& data);
    void ShowPresetProgress(float progress);
    // A preset that landed: the shown bar full, then the panel's removal,
    // the editor's refresh and, when asked, the search for missing files,
    // by the next editor tick. Any thread.
    void EndPresetPanel(bool findMissingFiles);
    // Set once the bar shows a preset's end, until the next preset load. Editor thread.
    bool m_presetPanelEnded = false;
    // Puts the path in front of the recent presets and stores the list. Editor thread.
    void NoteRecentPreset(const VFoundation::SString& path);
    void VexoPresetCompletion(LoadingData& data);
    bool PresetBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool VexoPresetBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    // Takes the hold token and the audio side within the poll budget; false
    // when the audio side did not answer in time. Worker thread.
    bool HoldAudioSide();
    // Lowers the flag through this thread's own drain and gives the audio
    // side back. Worker thread, after HoldAudioSide.
    void ReleaseAudioSide();
    // Hands a call to the next editor tick, which runs it once. Any thread.
    void DeferToEditor(std::function<void()> call);
    // Under the hand-over lock.
    std::vector<std::function<void()>> m_deferredCalls;

    // --- engines, kits and pads (AllocationKits.cpp)
    bool EngineLoadBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool KitLoadBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool PadLoadBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool VexoKitLoadBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);

    // --- patterns, MIDI files and pattern banks (AllocationPatterns.cpp)
    // Bodies (worker thread).
    bool PatternFileBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool MIDIFileBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool PatternBankBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool VexoPatternBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool VexoPatternBankBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    // e_songSetActive (false, forced). Worker thread.
    void PostSongModeOff();
    // e_setPattern with the pattern as value 0; the reference is emptied.
    // Worker thread.
    void HandOverPattern(VFoundation::VObjectRef<StepPattern>& pattern, int engine, int slot);
    // The end of a pattern-file load, native or older: song mode off, the
    // slot's undo entry, the hand-over, the usage hit. Worker thread.
    void FinishPatternFileLoad(LoadingData& d, std::atomic<float>& p, VFoundation::VObjectRef<StepPattern>& fresh,
                               const char* usageLabel);

    // Standard callbacks.
    void StandardCompletion(LoadingData& data);
    void StandardFailure(LoadingData& data);
    void StandardProgress(LoadingData& data, float jobProgress);
    // Loop callbacks.
    void LoopProgress(LoadingData& data, float jobProgress);
    void LoopCompletion(LoadingData& data);
    bool PostSlicerFileNotice(LoadingData& data);
    void PreviewCompletion(LoadingData& data);

    // Bodies (worker thread).
    bool SingleLoadBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool MultipleLoadBody(MultipleFileLoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool LoopLoadBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    bool PreviewBody(LoadingData& data, std::atomic<float>& progress, std::atomic<bool>& abort);
    // The wait dialog for a file above the size limit: made here, shown by
    // the next tick. True when it was made.
    bool OfferWaitDialog(LoadingData& data, uint64_t bytes, const char* text);
    // The wait panel with the text, its Cancel stopping the running job.
    // Editor thread.
    VFoundation::VObjectRef<ImportPanel> MakeWaitDialog(const VFoundation::SString& text);
    void RequestDialogRemoval() { m_removeDialogRequested.store(true); }

    // Makes the time-stretch engines of these options (what the object
    // about to be posted needs) before the audio thread can play it. Worker
    // thread.
    void PrepareTimeStretch(unsigned options);
    // Posts to the audio thread; with allocate a message is made when the
    // pool is empty. A message the queue refuses leaves a trace line.
    bool PostToSynth(uint32_t type, std::initializer_list<int32_t> indices,
                     std::initializer_list<VFoundation::VValue> values, bool allocate);
    // Pooled, or with allocate a made message when the pool is empty.
    bool PostToEditor(uint32_t type, std::initializer_list<VFoundation::VValue> values = {}, bool allocate = false);
    // DoAllocateAudioFile's work: true when the layer was posted.
    bool AllocateLayer(const VFoundation::VObjectRef<AudioFile>& file, const AudioFileMarkers& region, int engine,
                       int pad, int layer, bool makeUndo, bool forcePadName, bool keepOldLayerSettings, bool namePad);
    // A new layer ready to post, and the pad's new name when it takes one.
    struct LayerPost
    {
        VFoundation::VObjectRef<AudioFile> file;
        VFoundation::VObjectRef<Layer> fresh;
        int engine = 0;
        int pad = 0;
        int layer = 0;
        bool namePad = false;
    };
    // AllocateLayer's reads of the model: false when nothing goes (a locked
    // pad or layer). Posts nothing, so a caller that posts several layers
    // reads all before the audio side changes any.
    bool PrepareLayer(const VFoundation::VObjectRef<AudioFile>& file, const AudioFileMarkers& region, int engine,
                      int pad, int layer, bool forcePadName, bool keepOldLayerSettings, bool namePad,
                      LayerPost& post);
    // Its posts: the undo snapshot, the name, the layer. True when the layer went.
    bool PostLayer(const LayerPost& post, bool makeUndo);
    // DoClearLayer's read: the layer holds something and nothing is locked.
    bool MayClearLayer(int engine, int pad, int layer) const;

    std::atomic<Port*> m_port;
    AudioFileManager* m_audioFiles;
    MemoryManager* m_memory;
    MIDIMap* m_midiMap;
    Torva* m_torva;
    IPathDelegate* m_pathDelegate = nullptr;
    std::atomic<bool> m_playPreview{true};
    std::atomic<bool> m_previewInPlace{false};
    std::atomic<bool> m_autoSlice{true};
    float m_sliceSensitivity;
    float m_chopCount;
    ISliceAnalyzerController::ESliceMode m_sliceMode = ISliceAnalyzerController::kSliceModeTransients;
    std::atomic<ISliceAnalyzerController::EExtractionMode> m_extractionMode{
        ISliceAnalyzerController::kExtractSlicesAndPattern};
    bool m_useMultipleLayers = false;
    bool m_forceUndo = true;
    std::atomic<bool> m_clearLayersOnLoad{false};

    // The hand-over between the worker and the tick.
    std::mutex m_handoverLock;
    std::deque<VFoundation::VObjectRef<VFoundation::VJob>> m_finishedJobs;
    VFoundation::VObjectRef<VFoundation::VJob> m_currentJob;
    // The abort flag of the content body that runs now, under the same lock.
    std::atomic<bool>* m_runningContentAbort = nullptr;
    // The text of the wait panel a worker asked for; the tick builds the
    // panel on the editor thread, as its skin is read into the toolkit.
    std::optional<VFoundation::SString> m_pendingDialogText;
    std::atomic<bool> m_removeDialogRequested{false};

    VFoundation::VObjectRef<VFoundation::VJobServer> m_jobServer;
    // Previews still queued or running, so a new one stops only them. Editor thread.
    std::vector<VFoundation::VObjectRef<VFoundation::VJob>> m_previewJobs;
    VCtrl::RecentItemList<VFoundation::SString, 5> m_recentPresets;
    StandInCalls<64> m_contentLoaderCalls;
};
