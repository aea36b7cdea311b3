#pragma once
// The sampler page the pad panel hosts in its splitter's first pane: the
// audio-input sampler's settings (source, start mode, thresholds, length,
// channel mode, gain, monitoring, follow action), its state (armed,
// recording), its two input meters and the editor's copy of every take.
// Every setting goes to the sampler as a message and is stored in the
// preferences on each change; the state shown is read back from the sampler.
//
// Editor thread, but for the job notices (the save jobs' worker).

#include "CtrlPanel.h"
#include "CtrlEvent.h"
#include "EditorDelegateUser.h"
#include "ICtrlListener.h"
#include "ILearnDelegate.h"
#include "IWaveDisplayListener.h"
#include "CDragMapper.h"
#include "Message.h"
#include "MessagePort.h"
#include "ToolTipProviders.h"
#include "VJob.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ISamplerEditorDelegate.h"
#include "VAudioBuffer.h"
#include "VRange.h"
#include <vector>

class AllocationManager;
class AudioFileManager;
class SampleBlock;
class AudioFile;
class Binding;
class FlashingButton;
class IEditorDelegate;
class IMemoryManagerDelegate;
class ISamplerEditorDelegate;
class WaveDisplay;
namespace VCtrl {
class CtrlButton;
class CtrlButtonGroup;
class CtrlKnob;
class CtrlMultiChannelDBMeter;
class CtrlPopupButton;
class CtrlSlider;
class CtrlTextBox;
} // namespace VCtrl

class EditorSamplerPanel : public VCtrl::CtrlPanel,
                           public EditorDelegateUser,
                           public VCtrl::ICtrlListener,
                           public VMessaging::IMessageHandler,
                           public IWaveDisplayListener,
                           public VCtrl::ICtrlDragSource,
                           public ILearnDelegate,
                           public VFoundation::IVJobDelegate
{
public:
    V_DECLARE_CLASS(EditorSamplerPanel)

    static constexpr const char kSkinFolder[] = "Sampler";
    static constexpr const char kSkinName[] = "SimpleSamplerPanel.skin";
    // Custom events of the takes menu and the preview-output menu.
    enum UserID : int
    {
        kSaveAllTakes = 1,
        kSendAllTakesToFreePads = 3,
        kSendAllTakesToFreeLayersOnCurrentPad = 4,
        kSendAllTakesToFreeLayersOnFreePads = 5,
        kToggleAutoCrop = 6,
        kPreviewOutputItem = 1000,
    };
    static constexpr int kControlID = 999;
    // Source list items: "External", the 33 output locations, then producers.
    static constexpr int kFirstProducerItem = 34;
    static constexpr int kExternalSource = 38;
    static constexpr int kFirstProducerSource = 39;
    static constexpr int kSourceListLines = 100;
    static constexpr float kMaxRecordSeconds = 3600.0f;
    static constexpr float kInputGainMax = 4.0f;
    static constexpr float kDefaultPreviewVolume = 0.7937005f;
    static constexpr float kDefaultStartThreshold = 0.1f;
    static constexpr float kDefaultStopThreshold = 0.00562f;
    static constexpr float kSilentMeter = -100.0f;
    static constexpr const char kFailedToConnectText[] = "Failed to connect to source";
    static constexpr const char kSamplerFullText[] = "Maximum number of takes exceeded.  Sampling has been stopped.";

    EditorSamplerPanel();
    ~EditorSamplerPanel() override;

    // --- the host's calls, in this order (the pad panel)
    void SetAllocationManager(AllocationManager* manager)
    {
        m_allocation = manager;
        Counted(kSetAllocationManager);
    }
    // Registers with the message port, adds the learnable controls, then sends
    // every stored setting to the sampler.
    virtual void SetEditorDelegate(IEditorDelegate* delegate);
    void SetMemoryManagerDelegate(IMemoryManagerDelegate* memory)
    {
        m_memory = memory;
        Counted(kSetMemoryManagerDelegate);
    }
    void SetSamplerDelegate(ISamplerEditorDelegate* sampler);
    // After the message port runs: the source list, then the remembered
    // producer (by its exact name) or a resync.
    void PostMessagingInitialized();
    // The shared waveform display the current take shows in; a control that
    // is no waveform display is not kept.
    void SetWaveDisplay(VCtrl::Ctrl* display);
    // Every editor tick after the messages: the meters.
    void ATC_Tick_After_Messages();

    bool Init(int id, const VCtrl::TRect<int>& rect, VCtrl::Ctrl* parent, VCtrl::ICtrlListener* listener = nullptr) override;
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;

    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    void HandleMessage(VMessaging::Message* message) override;

    // Job server's worker: a finished job is only stored, for the tick.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    bool OnDraggableElementChanged(WaveDisplay::EDraggableElements, unsigned int) override { return true; }
    void OnZoneMouseButtonLeftUp(const VCtrl::TPoint<int>&, WaveDisplay::EZone, unsigned int, int) override {}
    void OnZoneDragStarted(unsigned int, int) override {}

    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;

    VCtrl::Ctrl* GetCtrl() const override { return const_cast<EditorSamplerPanel*>(this); }
    VCtrl::VMouseCursor* GetDragCursor(const VCtrl::ICtrlDragSource*, const VFoundation::VObject*) const override
    {
        return nullptr;
    }
    void DragEnded(const VFoundation::VObject*) override {}
    void DragAborted(const VFoundation::VObject*) override {}

    void LoadOptions();
    void UpdateState();
    void UpdateSourceList(bool rebuild);
    void SetStartThreshold02(float threshold);
    void SetStopThreshold02(float threshold);
    void DoChangeThruMode(bool on);
    void ShowPreviewOutputMenu(const VCtrl::CtrlEvent& event);
    // The takes menu of the skin's "TakesButton".
    void ShowTakesMenu(const VCtrl::CtrlEvent& event);

    // --- takes
    struct EditorTake
    {
        VFoundation::VObjectRef<VAudio::VAudioBuffer> buffer;
        VFoundation::VRange region;
        // Save jobs still reading this buffer's frames in place: the editor
        // writes none of them until the last one's completion.
        unsigned readers = 0;
    };
    // What one save job works on, fixed when it is queued: the job never
    // touches the take list, which the editor keeps appending to.
    struct AutoSaveData
    {
        AutoSaveData() = default;
        int takeIndex = -1;
        VFoundation::SString error;
        // The saved file's region (the whole file when cropped).
        VFoundation::VRange region;
        VFoundation::VObjectRef<AudioFile> file;
        std::function<void(AutoSaveData&)> onCompleted;
        std::function<void(AutoSaveData&)> onFailed;
        // The copy to write (cropped or whole), the range of the take it holds.
        // A long take is copied on the job's thread from `from` (the take's
        // channel runs, read in place); `source` keeps that buffer alive and
        // is let go on the editor thread.
        VFoundation::VObjectRef<VAudio::VAudioBuffer> samples;
        VFoundation::VObjectRef<VAudio::VAudioBuffer> source;
        std::vector<const float*> from;
        float rate = 0.0f;
        VFoundation::VRange savedRange;
        ISamplerEditorDelegate::Target target;
        bool crop = true;
        std::string name;   // the file's name without extension, made safe
        std::string folder; // the date folder
        VFoundation::SString path;
        double scale = 1.0; // the peak scaling the job applied
        // Reads the written file back on the job's thread, so that the
        // completion only hands `read` over to it; null: no reload.
        AudioFileManager* reader = nullptr;
        VFoundation::VObjectRef<AudioFile> read;
    };
    using SaveJob = VFoundation::VLambdaJob<AutoSaveData>;

    static constexpr unsigned kGrowthFrames = 10000;
    // A take that has recorded this many frames grows on a thread of its own:
    // copying minutes of audio into a larger room would stall the tick.
    static constexpr unsigned kBackgroundGrowthFrames = 1u << 19;
    static constexpr int64_t kRefreshMs = 200;
    static constexpr double kMaxTakeSeconds = 3600.0;
    static constexpr int kLayersPerPad = 8;
    static constexpr int kPads = 64;
    static constexpr unsigned kServerQueue = 20;
    static constexpr const char kServerName[] = "Sampler server";
    static constexpr const char kCapturesFolder[] = "Sampler Captures";
    static constexpr const char kEmptyPathText[] = "Program error: empty path";
    static constexpr const char kEmptyTakeText[] = "Empty take - not saved";
    static constexpr const char kTakeTooLongText[] = "Maximum take length reached.  Sampling has been stopped.";
    static constexpr const char kBulkUndoText[] = "Assign multiple takes from sampler";
    static constexpr const char kExportFolderTitle[] = "Please choose an export folder";
    static constexpr const char kExportFolderMessage[] = "Please select the location to export the audio to";
    static constexpr const char kExportReloadFailedText[] = "Failed to reload sample after export";
    static constexpr const char kExportFailedText[] = "Failed to export take %d\nThe reason for the failure was:\n%s";
    static constexpr const char kTooFewPadsText[] =
        "There are not enough free pads to allocate all takes.  All takes will be exported but only the first %d "
        "takes will be assigned to pads.  Do you wish to continue?";
    static constexpr const char kTooFewLayersText[] =
        "There are not enough free layers on the current pad to allocate all takes.  All takes will be exported but "
        "only the first %d takes will be assigned.  Do you wish to continue?";
    static constexpr const char kTooFewLayersOrPadsText[] =
        "There are not enough free layers or pads to allocate all takes.  All takes will be exported but only the "
        "first %d takes will be assigned.  Do you wish to continue?";

    void StartTake(unsigned index);
    void RecordStartMarkerForCurrentTake();
    void RecordDataToCurrentTake(const SampleBlock* block);
    void StopTake(unsigned index, unsigned endFrame);
    void ShowSelectedTake();
    void UpdateWaveDisplay(bool buildZeroCrossings, bool);
    bool CreateCopyOfTake(VFoundation::VObjectRef<VAudio::VAudioBuffer>& out, unsigned index,
                          const VFoundation::VRange& range, bool interleaved) const;
    bool SaveTakeToRecordPath(unsigned index, bool crop, const VFoundation::SString& path, bool reload,
                              VFoundation::VObjectRef<AudioFile>& file, VFoundation::SString* errorText, bool showAlerts);
    VFoundation::SString GetRecordPath();
    void UpdateRecordPath(const VFoundation::SString& path);
    void StartServer();
    // Queues the take's save; its completion runs the follow action.
    void DoSendTakeToPadAutoExport(int index);
    // The bulk operations of the takes menu: the question when there are too
    // few free places, the folder, then every take exported into it as
    // "Take <n>" and, but for the first, assigned in the current engine under
    // one engine undo entry. The dialogs answer later; nothing happens until
    // the folder is chosen.
    void DoSaveAllTakes();
    void DoSendAllTakesToFreePads();
    void DoSendAllTakesToFreeLayersOnCurrentPad();
    void DoSendAllTakesToFreeLayersOnFreePads();
    // Takes from nextTake on into the pad's free (or missing) layers; false
    // when the pad or a manager is missing or an export or load failed.
    bool AllocateTakesToFreeLayersOnPad(unsigned& nextTake, unsigned pad, const VFoundation::SString& folder);
    // How an exported take is loaded for its assignment (the audio-file
    // manager's LoadSample when none is set).
    using ExportLoader = std::function<VFoundation::VObjectRef<AudioFile>(const VFoundation::SString& path)>;
    void SetExportLoader(ExportLoader loader) { m_exportLoader = std::move(loader); }
    // The start marker: walking back from the last recorded frame to the
    // first zero crossing on either of the first two channels.
    static unsigned FindStartCrossing(const VAudio::VAudioBuffer& buffer, unsigned recorded);
    // The job's body: the date folder, a free name inside it, the peak rule
    // on its own copy, the 24-bit file and the file read back. Job thread.
    static bool SaveBody(AutoSaveData& data, std::atomic<float>& progress, std::atomic<bool>& abort);

    const std::vector<EditorTake>& GetTakes() const { return m_takes; }
    int GetCurrentTake() const { return m_currentTake; }
    unsigned GetFramesRecorded() const { return m_framesRecorded; }
    int GetDisplayRefreshes() const { return m_displayRefreshes; }
    AudioFile* GetDisplayFile() const { return m_displayFile.get(); }
    VFoundation::VJobServer* GetJobServer() const { return m_jobServer.get(); }
    // Test seam: the recorded length from which takes grow off the editor thread.
    void SetBackgroundGrowthFrames(unsigned frames) { m_backgroundGrowthFrames = frames; }
    int GetBackgroundGrowths() const { return m_backgroundGrowths; }

    // "Start threshold: -20.00dB" for a slider value v (threshold 2 v^3).
    static VFoundation::SString ThresholdToolTip(const char* prefix, float value);

    AllocationManager* GetAllocationManager() const { return m_allocation; }
    IEditorDelegate* GetEditorDelegate() const { return m_delegate; }
    IMemoryManagerDelegate* GetMemoryManagerDelegate() const { return m_memory; }
    ISamplerEditorDelegate* GetSamplerDelegate() const { return m_sampler; }
    WaveDisplay* GetWaveDisplay() const { return m_waveDisplay.get(); }
    bool GetManualStop() const { return m_manualStop; }
    // The host's calls by name ("SetEditorDelegate", "ATC_Tick_After_Messages"
    // and the rest), counted, and the order of the first ones: what the shell
    // and the pad panel are held to.
    enum HostCall : int
    {
        kSetAllocationManager = 0,
        kSetEditorDelegate,
        kSetMemoryManagerDelegate,
        kSetSamplerDelegate,
        kSetWaveDisplay,
        kPostMessagingInitialized,
        kTickAfterMessages,
        kNumHostCalls,
    };
    int GetCallCount(const char* operation) const;
    const std::vector<HostCall>& GetHostCallOrder() const { return m_hostCallOrder; }
    // Named controls, null when the skin lacks one.
    VCtrl::Ctrl* GetControl(const char* name) const;
    VCtrl::CtrlMultiChannelDBMeter* GetVUMeter() const { return m_vuMeter; }
    VCtrl::CtrlMultiChannelDBMeter* GetThresholdVU() const { return m_thresholdVU; }
    VCtrl::CtrlPopupButton* GetSourceList() const { return m_sourceList; }

private:
    void Counted(HostCall call)
    {
        ++m_hostCalls[call];
        if (m_hostCallOrder.size() < kMaxRecordedCalls) m_hostCallOrder.push_back(call);
    }
    void LoadSkin();
    // Every value not given is an integer 0; all indices -1.
    void Send(uint32_t type, const VFoundation::SValue& value0 = VFoundation::SValue(0),
              const VFoundation::SValue& value1 = VFoundation::SValue(0),
              const VFoundation::SValue& value2 = VFoundation::SValue(0));
    void SelectSource(int item);
    void SetRecordTimeSeconds();
    void SetRecordTimeBarsBeats();
    void ShowChannelModeMenu(const VCtrl::CtrlEvent& event);
    bool IsInMIDILearnMode() const;
    // The recorded block copied into the take, then back to the pool at once.
    void TakeRecordedBlock(VMessaging::Message& message);
    void RefreshGrowingTake();
    // One growth of the current take into a larger room. The worker owns
    // `target` and `stage` until `done`; of the take's buffer it reads only
    // the first `frames` frames through `from`, which the editor leaves alone
    // (it appends after them) until the growth is settled.
    struct Growth
    {
        VFoundation::VObjectRef<VAudio::VAudioBuffer> source;
        std::vector<const float*> from;
        unsigned frames = 0;
        unsigned capacity = 0;
        VFoundation::VObjectRef<VAudio::VAudioBuffer> target;
        VFoundation::VObjectRef<AudioFile> stage; // holds target, swapped into the display file
        bool ok = false;
        std::atomic<bool> done{false};
        std::thread worker;
    };
    // Worker (or the editor for a short take): the room cleared, the frames copied.
    static bool FillGrowth(Growth& growth);
    // Room for `frames` frames in the current take: waits for a growth under
    // way, or grows at once.
    bool EnsureTakeRoom(EditorTake& take, unsigned frames);
    void StartGrowth(EditorTake& take, unsigned capacity, bool background);
    // Waits for the growth under way; its buffer becomes the take's when the
    // take is still the one it grew.
    void SettleGrowth();
    // The take gets a buffer of its own before the editor writes frames a
    // save job may still be reading.
    void DetachSavedTake(EditorTake& take);
    // Job thread: the job's copy of the frames it reads in place.
    static bool CopyReadFrames(AutoSaveData& data);
    unsigned NextCapacity(unsigned frames, float rate) const;
    void StoreFinishedJob(VFoundation::VJob* job);
    void HandleFinishedJobs();
    void FollowAction(AutoSaveData& data);
    void PostToSynth(uint32_t type);
    enum class Bulk
    {
        kSave,
        kFreePads,
        kFreeLayersOnCurrentPad,
        kFreeLayersOnFreePads,
    };
    void StartBulk(Bulk operation);
    void ChooseBulkFolder(Bulk operation);
    void RunBulk(Bulk operation, const VFoundation::SString& folder);
    int CountFreePlaces(Bulk operation) const;
    bool IsUsablePad(int engine, int pad) const;
    // Exported as "Take <index + 1>" at a free name in the folder; an alert
    // says why not.
    bool ExportTake(unsigned index, const VFoundation::SString& folder, bool crop, VFoundation::SString& path);
    bool AssignExportedTake(unsigned index, const VFoundation::SString& path, bool crop, int pad, int layer);
    static bool WriteTakeFile(const VFoundation::VObjectRef<VAudio::VAudioBuffer>& samples,
                              const VFoundation::SString& path, VFoundation::SString& error);

    ISamplerEditorDelegate* m_sampler = nullptr;
    IMemoryManagerDelegate* m_memory = nullptr;
    AllocationManager* m_allocation = nullptr;
    VCtrl::CtrlPopupButton* m_follow = nullptr;
    VCtrl::Ctrl* m_thresholdPanel = nullptr;
    VCtrl::Ctrl* m_syncPanel = nullptr;
    VCtrl::Ctrl* m_beatsPanel = nullptr;
    VCtrl::Ctrl* m_secondsPanel = nullptr;
    FlashingButton* m_armButton = nullptr;
    FlashingButton* m_recButton = nullptr;
    VCtrl::CtrlPopupButton* m_triggerMode = nullptr;
    VCtrl::CtrlSlider* m_inputGain = nullptr;
    VCtrl::CtrlKnob* m_previewVolume = nullptr;
    FlashingButton* m_monoButton = nullptr;
    FlashingButton* m_thruButton = nullptr;
    VCtrl::CtrlSlider* m_startThresholdSlider = nullptr;
    VCtrl::CtrlSlider* m_stopThresholdSlider = nullptr;
    VCtrl::CtrlButtonGroup* m_syncButtonGroup = nullptr;
    VCtrl::CtrlTextBox* m_secsTextBox = nullptr;
    VCtrl::CtrlTextBox* m_barsTextBox = nullptr;
    VCtrl::CtrlTextBox* m_beatsTextBox = nullptr;
    VCtrl::CtrlMultiChannelDBMeter* m_thresholdVU = nullptr;
    VCtrl::CtrlMultiChannelDBMeter* m_vuMeter = nullptr;
    VCtrl::CtrlPopupButton* m_sourceList = nullptr;
    VCtrl::CtrlButton* m_takesButton = nullptr;
    VFoundation::VObjectRef<WaveDisplay> m_waveDisplay;
    VFoundation::VObjectRef<AudioFile> m_displayFile;
    std::vector<EditorTake> m_takes;
    unsigned m_framesRecorded = 0;
    bool m_refreshPending = false;
    int64_t m_refreshSince = 0;
    int m_displayRefreshes = 0;
    int m_currentTake = -1;
    bool m_lengthCapped = false;
    std::unique_ptr<Growth> m_growth;
    unsigned m_capacity = 0; // frames the current take's buffer holds without a copy
    unsigned m_backgroundGrowthFrames = kBackgroundGrowthFrames;
    int m_backgroundGrowths = 0;
    VFoundation::VString m_recordPath;
    // Stored by the job thread, taken by the tick.
    std::mutex m_jobLock;
    std::vector<VFoundation::VObjectRef<SaveJob>> m_finishedJobs; // under m_jobLock
    VFoundation::VObjectRef<VFoundation::VJobServer> m_jobServer;
    bool m_manualStop = false;
    ExportLoader m_exportLoader;
    VCtrl::ToolTipCustomLinearGainToDBProvider m_gainToolTip{0.0f, kInputGainMax};
    VCtrl::ToolTipDB15Provider m_volumeToolTip;
    static constexpr size_t kMaxRecordedCalls = 16;
    int m_hostCalls[kNumHostCalls] = {};
    std::vector<HostCall> m_hostCallOrder;
    // The port the page registered with; unregistered on destruction.
    VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>* m_registeredWith = nullptr;
};
