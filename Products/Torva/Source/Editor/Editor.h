#pragma once
// The instrument's editor object: the window built from the root skin on the
// first open and kept until the editor goes, its size, scale and sizer.
//
// Its editor-side tick is one client of the process-wide user-interface timer
// (CStaticTimer), which the editors pump together: the host's idle calls while
// any window is open, the editors' housekeeping threads (30 Hz) while none is,
// so pools refill, loads finish and the watchdog runs with no window.

#include "Message.h"
#include "SString.h"
#include "CAutoTimerCallback.h"
#include "ILearnDelegate.h"
#include "ILearningController.h"
#include "SynthEditorBase.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class AudioFileManager;
class Browser;
class BrowserController;
class EditorPads;
class EditorScenePanel;
class EditorSongPanel;
class LayerMixerPanel;
class MIDIMapPanel;
class MixerPanel;
class PadInspector;
class PadMixerPanel;
class PatternPanel;
class QuellixPanel;
class SlicePanel;
namespace VCtrl {
class CtrlButtonGroup;
class CtrlPanel;
class CtrlTabPanel;
} // namespace VCtrl
class Binding;
class HeaderBar;
class MemoryManager;
class RootControl;
class Torva;

class Editor : public SynthEditorBase,
               public VCtrl::CAutoTimerCallback,
               public VMessaging::IMessageHandler,
               public ILearnDelegate
{
public:
    V_DECLARE_CLASS(Editor)

    // Unscaled window pixels.
    static constexpr int kDefaultWidth = 1400;
    static constexpr int kDefaultHeight = 850;
    static constexpr int kMinimumWidth = 1150;
    static constexpr int kMinimumHeight = 650;
    // A stored size beyond this on an axis is bounded to it.
    static constexpr int kMaximumStoredSide = 8192;
    // Scales outside [25, 400] percent count as 100.
    static constexpr int kMinimumScalePercent = 25;
    static constexpr int kMaximumScalePercent = 400;
    // The tooltip's show delay in this window, in ticks.
    static constexpr int kEditorToolTipDelay = 5;
    // The utility column (browser and modulation pages) keeps its share of
    // the default window as the window grows, from its width at the default
    // up to a bound, so that the pads and pages gain most of a large window.
    static constexpr int kUtilityColumnWidth = 360;
    static constexpr int kUtilityColumnMaximumWidth = 560;
    static int UtilityColumnWidth(int windowWidth);

    // Attaches itself to the instrument as its editor. Main thread.
    explicit Editor(Torva* torva);
    ~Editor() override;

    void SetMemoryManager(MemoryManager* memory) { m_memory = memory; }
    void SetAudioFileManager(AudioFileManager* audioFiles) { m_audioFiles = audioFiles; }
    MemoryManager* GetMemoryManager() const { return m_memory.load(); }
    AudioFileManager* GetAudioFileManager() const { return m_audioFiles.load(); }

    // Stops every road into the tick and waits for a running tick to end;
    // afterwards no tick reaches the instrument. Main thread, never with the
    // instrument's editor mutex held.
    void ShutdownEditor();
    bool IsShutDown() const { return m_shutDown; }
    // The sizes times the scaling factor, truncated.
    VCtrl::TSize<int> GetMinimumWindowSize() const;
    VCtrl::TSize<int> GetDefaultWindowSize() const;
    // The start-up size in window pixels: the stored "w,h" text (one that does
    // not parse counts as none; ignored when ignoreStored), each axis bounded
    // to [minimum, kMaximumStoredSide], then kept 100 pixels inside a screen
    // other than the stored resolution; the default without a stored size.
    // A screen of 0 x 0 (no display) clamps nothing.
    static VCtrl::TSize<int> StartupSize(const VFoundation::SString& stored, const VFoundation::SString& resolution,
                                         const VCtrl::TSize<int>& screen, bool ignoreStored);
    // Window pixels until the first open, the root's unscaled size after it.
    const VCtrl::TSize<int>& GetSize() const { return m_size; }
    // The scale of "LastEditorScaleFactor".
    static float ReadScalingFactor();
    // True: the host sizes the window, which has no sizer of ours.
    void SetHasResizableWindow(bool resizable);
    bool HasResizableWindow() const { return m_resizableWindow; }
    void HostWindowWasResized(int32_t width, int32_t height);
    RootControl* GetRoot() const;
    // The root control's registry of learnable controls; null without a root.
    ILearningController* GetLearningController() const;
    // The tab buttons' bindings. Editor thread.
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;

    // The folder proposed to save dialogs: the setting "LastSavePath", or
    // the user's documents folder of the product (made when missing) while
    // that is empty or names nothing. With folderOnly a file path gives its
    // folder. Editor thread.
    VFoundation::SString GetLastSaveLocation(bool folderOnly);
    // Remembers the path and stores it as "LastSavePath". Editor thread.
    void UpdateLastSaveLocation(const VFoundation::SString& path);
    // "LastLoadPath", else the same default folder (not made).
    VFoundation::SString GetLastLoadLocation();

    bool getRect(ERect** rect) override;
    bool open(void* systemWindow) override;
    // Detaches the root from the window; the controls stay for the next open.
    void close() override;
    // Every option menu in the tree disappears.
    void RemovePopupMenus();
    void ScalingFactorChanged() override;
    // Ticks run so far, by every road. Any thread.
    uint64_t GetTickCount() const { return m_ticks.load(std::memory_order_relaxed); }
    // Rounds of the housekeeping thread, whether it pumped or rested: two
    // after a window opened, it pumps no more. Any thread.
    uint64_t GetHousekeepingRounds() const { return m_housekeepingRounds.load(std::memory_order_acquire); }

    // The user-interface tick, on every pass until ShutdownEditor: frees the
    // memory the audio side handed back, drops the audio files nothing holds,
    // drains the to-editor queue, then the follow-up.
    void ATC_Tick() override;
    // After the editor queue: the panels' ticks, the pools refilled, the
    // disposed messages released, the watchdog, and a file-change scan once
    // more than kScanPeriodSeconds have passed on the scan stopwatch, which
    // stands still while the scan and its questions run. Inside a host the
    // scan's questions are overlays in the window: the tick returns with one
    // open, starts no second scan meanwhile, and starts none while the
    // window is closed. Both take the instrument's editor mutex. Editor side.
    void ATC_Tick_After_Messages();
    // Once after every pass: the meters start afresh.
    void ATC_Complete() override;
    // Hears each step of the tick by name, under the editor mutex; empty:
    // none. For the tests.
    void SetStepObserver(std::function<void(const char*)> observer);
    static constexpr double kScanPeriodSeconds = 10.0;
    // The scan stopwatch's clock in seconds; tests put their own. Restarts it.
    using Clock = double (*)() noexcept;
    void SetScanClock(Clock clock);

    // From the first open on: the dialog overlay's removal, the slicer page
    // in and out (with the instrument's slicer-open flag), and the rest to
    // the header bar. Editor thread.
    void HandleMessage(VMessaging::Message* message) override;
    // The tree's one header bar; null with none or more than one.
    HeaderBar* GetHeaderBar() const;

    // The window's pages and tabs, built from the root skin on the first
    // open and kept until the editor goes; each may be missing from the skin.
    struct Controls
    {
        VFoundation::VObjectRef<BrowserController> browserController;
        VFoundation::VObjectRef<Browser> browser;
        VFoundation::VObjectRef<VCtrl::CtrlPanel> utilityPanel;
        VFoundation::VObjectRef<VCtrl::CtrlTabPanel> utilityTabPanel;
        VFoundation::VObjectRef<VCtrl::CtrlButtonGroup> utilityTabButtons;
        VFoundation::VObjectRef<QuellixPanel> quellixPanel;
        VFoundation::VObjectRef<MixerPanel> mixerPanel;
        VFoundation::VObjectRef<PadMixerPanel> padMixerPanel;
        VFoundation::VObjectRef<LayerMixerPanel> layerMixerPanel;
        VFoundation::VObjectRef<PadInspector> padInspector;
        VFoundation::VObjectRef<VCtrl::CtrlPanel> editorPanel;
        VFoundation::VObjectRef<VCtrl::CtrlTabPanel> editorTabPanel;
        VFoundation::VObjectRef<VCtrl::CtrlButtonGroup> editorTabButtons;
        VFoundation::VObjectRef<EditorPads> padsPanel;
        VFoundation::VObjectRef<PatternPanel> patternPanel;
        VFoundation::VObjectRef<EditorScenePanel> scenePanel;
        VFoundation::VObjectRef<EditorSongPanel> songPanel;
        VFoundation::VObjectRef<MIDIMapPanel> mappingPanel;
        VFoundation::VObjectRef<VCtrl::CtrlPanel> mainPanel;
        VFoundation::VObjectRef<SlicePanel> slicePanel;
    };
    const Controls& GetControls() const { return *m_controls; }
    bool AreControlsCreated() const { return m_controlsCreated; }
    // The slice page is in the main panel (sliding in, in, or sliding out).
    bool IsSlicerPanelShown() const;
    static constexpr float kSlideMilliseconds = 350.0f;

private:
    void HousekeepingLoop();
    // The controls of the window, and the editor's place among the
    // editor-side handlers and as the loading hub's path delegate.
    void BuildControls();
    // The pages, from the root skin; false when the skin did not load.
    bool CreateControls(RootControl& root);
    void ShowEditorPage(int index);
    void ShowUtilityPage(int index);
    // The seven editor pages in tab order.
    std::array<VCtrl::Ctrl*, 7> EditorPages() const;
    // A switch message's page: shown, its tab button's value follows.
    void SwitchEditorPage(int index);
    // Sets the column's width for the main panel's and moves the pads and
    // pages beside it. Editor thread, on every size of the main panel.
    void LayOutUtilityColumn();
    void SwitchUtilityPage(int index);
    // The editor tab buttons take the index of the visible page.
    void FollowVisibleEditorPage();
    std::array<VCtrl::Ctrl*, 6> CoveredPages() const;
    void SlideSlicePageIn();
    void SlideSlicePageOut();
    VCtrl::Ctrl* m_rememberedEditorPage = nullptr;

    Torva* m_torva;
    std::atomic<uint64_t> m_ticks{0};
    std::function<void(const char*)> m_stepObserver;
    void Note(const char* step)
    {
        if (m_stepObserver) m_stepObserver(step);
    }
    std::mutex m_housekeepingMutex;
    std::condition_variable m_housekeepingWake;
    bool m_housekeepingStop = false;
    std::atomic<uint64_t> m_housekeepingRounds{0};
    std::thread m_housekeeping;
    // Set by the instrument after the tick has started: atomic.
    std::atomic<MemoryManager*> m_memory{nullptr};
    std::atomic<AudioFileManager*> m_audioFiles{nullptr};
    Clock m_scanClock;
    double m_scanStarted; // the stopwatch's start on m_scanClock
    // A scan has started and not ended (its question may be open in the
    // window). Under the instrument's editor mutex.
    bool m_scanInProgress = false;
    // The thread of the last open: the host's, which drives the window.
    std::atomic<std::thread::id> m_windowThread{};
    // The scan's end: the unload, and the stopwatch started again.
    void ScanEnded();
    std::atomic<bool> m_shutDown{false};
    bool m_resizableWindow = false;
    VCtrl::TSize<int> m_size;
    void ComputeStartupSize();
    // The window sizer's and the root's handlers, set anew at every open.
    void ConnectSizing(RootControl& root);
    void AnnounceParameters();
    // The pack's cursors, the arrow shown, the modulation knobs' three.
    void LoadCursors();
    bool IsQuirkHost();
    void RefreshAfterReset();
    void ResetScaleToDefault();
    VFoundation::VObjectRef<HeaderBar> m_headerBar;
    std::unique_ptr<Controls> m_controls;
    bool m_controlsCreated = false;
    bool m_registered = false;
    VFoundation::SString m_lastSaveLocation;
    VFoundation::SString m_lastLoadLocation;
};
