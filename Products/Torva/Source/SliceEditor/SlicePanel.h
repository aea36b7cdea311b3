#pragma once
// The slicer page: slides over the editors while a loop that is being loaded
// onto the current engine is cut into slices. It keeps the slicing settings
// in the allocation manager, recomputes the file's user slice analysis from
// its master analysis on every change and hands the result to its loading
// job on "Slice server", which puts the slices on the pads and the extracted
// pattern into the current pattern. A copy of the engine from before the
// load lets Cancel (and turning auto-allocate off) put everything back.
//
// Editor thread, but for the job notices: the job server calls them on its
// worker, and they only store the job for the next tick to act on.

#include "AudioFile.h"
#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "IEditorDelegate.h"
#include "ICtrlToolTipProvider.h"
#include "Message.h"
#include "SString.h"
#include "SliceAnalysis.h"
#include "VJob.h"

#include <atomic>
#include <functional>

namespace VCtrl {
class Animation;
class CtrlButton;
class CtrlButtonGroup;
class CtrlSlider;
class CtrlTextBox;
class CtrlValueStepper;
} // namespace VCtrl
class BrowserController;
class Engine;
class IAllocationManager;
class SlicePanelPatternDisplay;
class SliceWaveEditor;
class Torva;
class WaveDisplayZoomSlider;

class SlicePanel : public VCtrl::CtrlPanel,
                   public EditorDelegateUser,
                   public VMessaging::IMessageHandler,
                   public VCtrl::CAutoTimerCallback,
                   public VFoundation::IVJobDelegate
{
public:
    V_DECLARE_CLASS(SlicePanel)

    static constexpr const char kSkinFolder[] = "Slicer";
    static constexpr const char kSkinName[] = "SlicePanel.skin";
    static constexpr const char kServerName[] = "Slice server";
    static constexpr int kServerQueue = 20;
    static constexpr int kPatternViewHeight = 240;
    static constexpr const char kNoEngineText[] =
        "No original engine to reload! We recommend you save your work and restart Torva";
    static constexpr const char kSaveFailedText[] =
        "Saving the slice analysis failed: please check the permissions of the loop's folder";
    static constexpr float kMinTempo = 20.0f, kMaxTempo = 1000.0f;
    static constexpr float kMaxBars = 1000.0f, kMaxBeats = 100.0f;
    // The range of the equal slices.
    static constexpr float kMinChops = 2.0f, kMaxChops = 128.0f;

    class SliceModeTooltipProvider : public VCtrl::ICtrlToolTipProvider
    {
    public:
        void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                            VCtrl::TRect<int>& rect) override;
    };

    // The slice loading job's data: made on the editor thread, moved into
    // the job. The job reads only what it holds: its own reference to the
    // file, the frozen slices and the settings as they were at queue time.
    struct LoopLoadData
    {
        using Progress = std::function<void(LoopLoadData&, float)>;
        using Finished = std::function<void(LoopLoadData&)>;

        LoopLoadData() = default;
        LoopLoadData(LoopLoadData&& other) noexcept { *this = std::move(other); }
        // Every field moves, the functions too (they are not copied).
        LoopLoadData& operator=(LoopLoadData&& other) noexcept
        {
            name = std::move(other.name);
            lastProgress = other.lastProgress;
            loadingStarted.store(other.loadingStarted.load());
            extractionStarted.store(other.extractionStarted.load());
            force = other.force;
            engineIndex = other.engineIndex;
            patternIndex = other.patternIndex;
            analysis = std::move(other.analysis);
            file = std::move(other.file);
            torva = other.torva;
            allocation = other.allocation;
            multipleLayers = other.multipleLayers;
            autoAllocate = other.autoAllocate;
            extractionMode = other.extractionMode;
            progressFunction = std::move(other.progressFunction);
            completionFunction = std::move(other.completionFunction);
            failureFunction = std::move(other.failureFunction);
            return *this;
        }

        VFoundation::SString name;
        float lastProgress = 0.0f;
        // Raised and lowered across threads: the body raises, the tick lowers.
        std::atomic<bool> loadingStarted{false};
        std::atomic<bool> extractionStarted{false};
        bool force = false;
        int engineIndex = 0;
        int patternIndex = 0;
        VFoundation::VObjectRef<SliceAnalysis> analysis;
        VFoundation::VObjectRef<AudioFile> file;
        Torva* torva = nullptr;
        IAllocationManager* allocation = nullptr;
        bool multipleLayers = false;
        bool autoAllocate = false;
        int extractionMode = 0;
        Progress progressFunction;
        Finished completionFunction;
        Finished failureFunction;
    };
    using LoopLoadJob = VFoundation::VLambdaJob<LoopLoadData>;

    explicit SlicePanel(VFoundation::VClass* cls = nullptr);
    ~SlicePanel() override;

    // --- The editor shell's set-up.
    void SetRect(int x, int y, int width, int height) override;
    using VCtrl::Ctrl::SetRect;
    // Registers for the main messages and the playback messages.
    void SetDelegate(IEditorDelegate* delegate) override;
    // Kept for the shell; the page asks nothing of the browser.
    void SetBrowserDelegate(BrowserController* browser) { m_browser = browser; }
    BrowserController* GetBrowserDelegate() const { return m_browser; }
    void SetAllocationManager(IAllocationManager* allocation);
    IAllocationManager* GetAllocationManager() const { return m_allocation; }
    // The slide-out has ended: the page goes above its parent and leaves it.
    void AnimateOutFinished(VCtrl::Animation const* animation = nullptr);

    // --- Messages and the editor's tick.
    void HandleMessage(VMessaging::Message* message) override;
    // Called by the editor after its messages; acts only while shown.
    void ATC_Tick() override;

    // --- Job server's worker.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    // --- The page's operations.
    void HandleSlicingStarted(const VFoundation::VObjectRef<AudioFile>& file, bool again);
    void SliceAudioFile();
    // Queues the loading job, killing the ones before it.
    void AllocateAudioFile(bool force);
    void DoUpdateControlsBasedOnSlicingMode();
    void DoHandleSlicingModeChange();
    void DoUpdateMetaDataFromAudioFile();
    void DoHandleMetaDataChange(VCtrl::Ctrl* changed);
    void DoEnableControls(bool enabled);
    void DoDone();
    void DoRevertChanges();
    void DoCancelSlicing();
    void SetPatternStepAreas();

    // A REX file other than a truncated copy: its slicing is the file's own.
    bool IsFixedREXLoop() const;

    // --- The tests' view.
    const VFoundation::VObjectRef<AudioFile>& GetAudioFile() const { return m_audioFile; }
    const VFoundation::VObjectRef<Engine>& GetEngineCopy() const { return m_engineCopy; }
    SliceWaveEditor* GetSliceEditor() const { return m_sliceEditor.get(); }
    SlicePanelPatternDisplay* GetPatternView() const { return m_patternView; }
    VFoundation::VJobServer* GetJobServer() const { return m_jobServer.get(); }
    VCtrl::Ctrl* GetControl(const char* name) const;

private:
    void LoadSkin();
    void WireEditor();
    // The e_loadEngine message of the engine (a pooled main message).
    VFoundation::VObjectRef<VMessaging::Message> MakeLoadEngineMessage(const VFoundation::VObjectRef<Engine>& engine);
    bool PostToSynth(uint32_t type, std::initializer_list<VFoundation::VValue> values);
    bool PostToEditor(uint32_t type);
    void StopPreviewButton();
    void ShowNoEngineAlert();
    bool IsShownInHierarchy() const;
    bool CanActOnModeChange() const;
    void HandlePlaybackMessage(VMessaging::Message* message);
    void RegisterWith(IEditorDelegate* delegate);
    void Unregister();

    // The job notices' slots: each store and take is one exchange.
    VFoundation::VObjectRef<LoopLoadJob> TakeRunningJob();
    VFoundation::VObjectRef<LoopLoadJob> TakeFinishedJob();
    void PutBackRunningJob(VFoundation::VObjectRef<LoopLoadJob> job);
    void OnJobProgress(LoopLoadData& data, float progress);
    void OnJobCompleted(LoopLoadData& data);
    static bool RunJob(LoopLoadData& data, std::atomic<float>& progress, std::atomic<bool>& abort);

    VFoundation::VObjectRef<AudioFile> m_audioFile;
    IAllocationManager* m_allocation = nullptr;
    VFoundation::VObjectRef<SliceWaveEditor> m_sliceEditor;
    VCtrl::CtrlButton* m_zoomIn = nullptr;
    VCtrl::CtrlButton* m_zoomOut = nullptr;
    WaveDisplayZoomSlider* m_zoomSlider = nullptr;
    VCtrl::CtrlButtonGroup* m_tools = nullptr;
    VCtrl::CtrlSlider* m_sensitivity = nullptr;
    VCtrl::CtrlValueStepper* m_chopDivisions = nullptr;
    VCtrl::CtrlButton* m_sliceMode = nullptr;
    VCtrl::CtrlTextBox* m_tempoBox = nullptr;
    VCtrl::CtrlTextBox* m_barsBox = nullptr;
    VCtrl::CtrlTextBox* m_beatsBox = nullptr;
    VCtrl::CtrlButton* m_autoDetect = nullptr;
    VCtrl::CtrlButton* m_multiLayers = nullptr;
    VCtrl::CtrlButton* m_done = nullptr;
    VCtrl::CtrlButton* m_cancel = nullptr;
    SlicePanelPatternDisplay* m_patternView = nullptr;
    VCtrl::CtrlButton* m_both = nullptr;
    VCtrl::CtrlButton* m_audioOnly = nullptr;
    VCtrl::CtrlButton* m_patternOnly = nullptr;
    VCtrl::CtrlButton* m_preview = nullptr;
    VCtrl::CtrlButton* m_loopPreview = nullptr;
    VFoundation::VObjectRef<Engine> m_engineCopy;
    SliceModeTooltipProvider m_sliceModeTooltip;
    // Stored by the job thread, taken by the tick.
    std::atomic<LoopLoadJob*> m_finishedJob{nullptr};
    std::atomic<LoopLoadJob*> m_runningJob{nullptr};
    VFoundation::VObjectRef<VFoundation::VJobServer> m_jobServer;
    BrowserController* m_browser = nullptr;
    IEditorDelegate::Port* m_registeredWith = nullptr;
};
