#pragma once
// The multi-track step editor: one row per pad with its header at the left,
// the lanes opened under a row, the ruler above, the single-graph view in the
// splitter's lower pane, zoom and scroll remembered per pattern, and the
// playing step followed on the tick. Rows and headers are cached for the
// editor's life; lanes are rebuilt by every layout. Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "ICtrlListener.h"
#include "Message.h"
#include "MessagePort.h"
#include "IPatternEditorTrackControlsDelegate.h"
#include "GraphicsRect.h"
#include "IEditorDelegate.h"
#include "ILearnDelegate.h"
#include "IRedoProvider.h"
#include "VObject.h"
#include "VStopWatch.h"

#include <array>
#include <memory>
#include <vector>

namespace VCtrl {
class Ctrl;
class CtrlAutoStackBox;
class CtrlButton;
class CtrlScrollBar;
class CtrlScrollView;
class CtrlSplitterPanel;
} // namespace VCtrl
namespace VFoundation {
class SerializationNode;
}
class PatternEditorBackingPanel;
class PatternEditorGraph;
class PatternEditorGraphControls;
class PatternEditorPanel;
class PatternEditorTimeline;
class PatternEditorToolBar;
class PatternEditorTrack;
class PatternEditorTrackControls;
class MultiMessageUndoObject;
class StepPattern;

class PatternEditor : public VCtrl::CtrlPanel,
                      public VCtrl::ICtrlListener,
                      public EditorDelegateUser,
                      public IPatternEditorTrackControlsDelegate,
                      public VMessaging::IMessageHandler,
                      public VCtrl::CAutoTimerCallback,
                      public IRedoProvider,
                      public ILearnDelegate
{
public:
    V_DECLARE_CLASS(PatternEditor)

    // Sent as the object of a row's custom event (user id 11 start, 12 move,
    // 13 end). Each row owns one and refills it for every notice; the editor
    // reads it only while handling the notice. Not made by class name.
    class PatternEditorDragInfo : public VFoundation::VObject
    {
    public:
        V_DECLARE_CLASS(PatternEditorDragInfo)

        PatternEditorDragInfo();
        ~PatternEditorDragInfo() override;

        VCtrl::Ctrl* source = nullptr; // the row the drag began in; not owned
        int startTrack = 0;
        int startStep = 0;
        int currentStep = 0; // -1 while over no step
        // Set in the start and end notices, clear in moves: while it is set
        // the editor works out no change of track.
        bool started = false;
        // Relative to the source row.
        int pointerX = 0;
        int pointerY = 0;
        int modifiers = 0; // of the last pointer event: 1 shift, 2 control, 4 option, 8 command
        bool copy = false; // option held: the steps are copied, not moved
    };

    // One rectangle per step, shared by everything that shows the steps.
    using StepAreas = std::shared_ptr<std::vector<VCtrl::GraphicsRect>>;

    static constexpr int kTracks = 64;
    static constexpr int kLaneStripHeight = 75; // the single graph and the least lane
    static constexpr int kMaxHorizontalZoom = 20;
    static constexpr int kMaxVerticalZoom = 10;
    static constexpr int kDefaultVerticalZoom = 5;

    // The user ids of the custom events the rows, lanes, menus and toolbar send.
    enum Command : int
    {
        kCopy = 0,
        kCut = 1,
        kPaste = 2,
        kDuplicate = 3,
        kViewModeChanged = 4,
        kInsertTemplate = 5,
        kVelocity = 6,
        kTool = 7,
        kFollow = 8,
        kScrollToStep = 9,
        kDragEditItem = 10,
        kDragStart = 11,
        kDragMove = 12,
        kDragEnd = 13,
    };

    struct Dimensions
    {
        int width = 0;
        int height = 0;
        float trackHeight = 0.0f;
        float laneHeight = 0.0f;
    };

    PatternEditor();
    ~PatternEditor() override;

    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    void SetDelegate(IEditorDelegate* delegate) override;
    void ATC_Tick() override;
    void HandleMessage(VMessaging::Message* message) override;
    void DoChangeVisibleTrackAutomation(VCtrl::Ctrl* sender, unsigned track, unsigned item) override;
    void DoAddTrack(VCtrl::Ctrl* sender, unsigned track, unsigned item) override;
    void DoRemoveTrack(VCtrl::Ctrl* sender, unsigned track, unsigned item) override;
    void SetRect(int x, int y, int width, int height) override;
    // The page ticks on the user-interface timer only while it is in a root.
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;

    void LoadSkin();
    // Keeps the page's toolbar and hears its requests.
    void SetToolBar(PatternEditorToolBar* toolBar);
    PatternEditorToolBar* GetToolBar() const { return m_toolBar; }
    void UpdateLayout(bool animated);
    void SetControlAreas(bool keepHorizontal, bool keepVertical);
    Dimensions ComputeTrackDimensions(int trackCount) const;
    static int GetStepAreas(std::vector<VCtrl::GraphicsRect>& areas, float width, float height, unsigned steps);
    void AllocateTrack(unsigned track);
    void UpdateScrollPositionForTrack(unsigned track);
    bool DoScrollToMakeStepVisible(int step);
    void DoZoomInVertical();
    void DoZoomOutVertical();
    void DoZoomHorizontal(int delta);
    void GetEngineZoomScaling();
    void UpdateEngineZoomScaling();

    // ---- Step editor commands (PatternEditorCommands.cpp). Each records
    // its undo entry first and reaches the model only through the port;
    // none does anything without a delegate or a current pattern.
    void Nudge(bool forward, bool trackOnly);
    void DoDuplicate();
    void DoCopy(bool cut);
    void DoPaste(int step);
    void DoStartDrag(const PatternEditorDragInfo* info);
    void DoDrag(const PatternEditorDragInfo* info);
    void DoDragMerge();
    // A step recorded live (a StepRecordMessage) or erased live (the
    // e_updateStepErased notice) joins the open "Recorded steps" or "Erased
    // steps" entry; each goes to the undo history half a second after its
    // last step.
    void AddToUndoStack(VMessaging::Message& message);
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    static constexpr double kUndoBurstSeconds = 0.5;

    bool HasDragPatterns() const { return static_cast<bool>(m_dragResult); }
    const StepPattern* GetDragSelection() const { return m_dragSelection.get(); }
    const StepPattern* GetDragBackground() const { return m_dragBackground.get(); }
    const MultiMessageUndoObject* GetPendingRecordedSteps() const { return m_recordedSteps.get(); }
    const MultiMessageUndoObject* GetPendingErasedSteps() const { return m_erasedSteps.get(); }

    // Shown tracks from the bottom: the first and how many (16 or 64).
    static void ShownTracks(uint32_t visiblePads, int& first, int& count);

    int GetHorizontalZoom() const { return m_horizontalZoom; }
    int GetVerticalZoom() const { return m_verticalZoom; }
    int GetViewMode() const { return m_viewMode; }
    bool GetFollow() const { return m_follow; }
    float GetLastVelocity() const { return m_lastVelocity; }
    int GetLastCurrentTrack() const { return m_lastCurrentTrack; }
    bool IsAutomationOpen(unsigned track) const { return track < kTracks && m_automationOpen[track]; }
    // How many full rebuilds and how many kept-lane relayouts ran.
    int GetRebuildCount() const { return m_rebuilds; }
    int GetRelayoutCount() const { return m_relayouts; }
    size_t GetPendingLaneRemovals() const { return m_pendingRemovals.size(); }
    // The next layout rebuilds everything, whatever changed (tests, benchmarks).
    void ForgetLayout() { m_lastInputs = LayoutInputs(); }

    PatternEditorTrack* GetTrackView(unsigned track) const;
    PatternEditorTrackControls* GetTrackHeader(unsigned track) const;
    const std::vector<VFoundation::VObjectRef<PatternEditorGraph>>& GetLanes(unsigned track) const;
    const std::vector<VFoundation::VObjectRef<PatternEditorGraphControls>>& GetLaneControls(unsigned track) const;
    PatternEditorPanel* GetStepContainer() const { return m_stepContainer.get(); }
    VCtrl::CtrlAutoStackBox* GetControlsStack() const { return m_controlsStack.get(); }
    PatternEditorTimeline* GetTimeline() const { return m_timeline.get(); }
    PatternEditorBackingPanel* GetSingleBacking() const { return m_singleBacking.get(); }
    PatternEditorGraph* GetSingleGraph() const { return m_singleGraph.get(); }
    const StepAreas& GetTrackStepAreas() const { return m_trackAreas; }
    const StepAreas& GetLaneStepAreas() const { return m_laneAreas; }
    VCtrl::CtrlSplitterPanel* GetSplitter() const { return m_splitter; }
    VCtrl::CtrlScrollView* GetPatternScrollView() const { return m_patternView; }
    VCtrl::CtrlScrollView* GetControlsScrollView() const { return m_controlsView; }
    VCtrl::CtrlScrollView* GetTimelineView() const { return m_timelineView; }
    VCtrl::CtrlScrollView* GetSingleScrollView() const { return m_singleView; }
    VCtrl::CtrlScrollBar* GetHorizontalScrollBar() const { return m_hBar; }
    VCtrl::CtrlScrollBar* GetVerticalScrollBar() const { return m_vBar; }
    PatternEditorGraphControls* GetSingleAutoControl() const { return m_singleControls; }

private:
    struct LaneRemoval
    {
        unsigned track;
        unsigned item;
    };
    struct LayoutInputs
    {
        int first = -1, count = 0;
        unsigned steps = 0;
        int hZoom = 0, vZoom = 0, mode = -1, width = 0, height = 0, pad = -1, engine = -1, slot = -1;
        const StepPattern* pattern = nullptr;
        std::array<bool, kTracks> open{};
        std::array<std::vector<unsigned>, kTracks> lanes;
        bool operator==(const LayoutInputs&) const = default;
    };

    void ConnectControls();
    void UpdateZoomButtons();
    int CurrentEngine() const;
    int CurrentPattern() const;
    StepPattern* CurrentPatternPtr() const;
    std::vector<unsigned> LaneItems(unsigned track) const;
    void ToggleLanesFromHeader(const PatternEditorTrackControls& header, bool open, int modifiers);
    void LayOutStepContainer();
    void ScrollViews(int x, int y, bool horizontal, bool vertical);
    int ScrollOffsetX() const;
    int ScrollOffsetY() const;
    void RegisterHeader(PatternEditorTrackControls& header);
    void OnSplitterRectChanged();
    bool HasModalDescendant() const;
    void UpdatePadSelection();
    void ReloadLanesOpen();
    void ApplyPendingRemovals();
    // Every row's and lane's playing step; follows while the transport runs.
    void ShowPlayingSteps();
    // Step editor commands (PatternEditorCommands.cpp).
    void ConnectNudges();
    bool RunCommand(int code, const VFoundation::SValue& value);
    void DropDragPatterns();
    // While a drag holds the rows the layout only redraws: the rows take the
    // pattern each move posted, not the one it replaced.
    void RefreshRowsDuringDrag();
    // Posts e_setPattern with the new pattern, the undo entry (when named)
    // recorded once the message is had.
    bool PostPattern(const VFoundation::VObjectRef<StepPattern>& pattern, const char* undoName);
    void RecordPatternUndo(const char* name);
    void HandOverPendingUndo(VFoundation::VObjectRef<MultiMessageUndoObject>& entry, VFoundation::VStopWatch& watch);
    void HandOverRecordedSteps() { HandOverPendingUndo(m_recordedSteps, m_recordedWatch); }
    // The tick's half: entries whose last step is half a second old.
    void HandOverExpiredUndo();
    void ReleasePendingUndo();
    void RegisterLearnables();
    void RebindTrackButtons();

    int m_horizontalZoom = 1;
    int m_verticalZoom = kDefaultVerticalZoom;
    int m_viewMode = 0;
    bool m_follow = false;
    int m_lastCurrentTrack = -1;
    float m_lastVelocity = 1.0f;
    int m_rebuilds = 0;
    int m_relayouts = 0;
    bool m_inLayout = false;
    std::array<bool, kTracks> m_automationOpen{};
    std::array<VFoundation::VObjectRef<PatternEditorTrackControls>, kTracks> m_headers;
    std::array<VFoundation::VObjectRef<PatternEditorTrack>, kTracks> m_tracks;
    std::array<std::vector<VFoundation::VObjectRef<PatternEditorGraph>>, kTracks> m_lanes;
    std::array<std::vector<VFoundation::VObjectRef<PatternEditorGraphControls>>, kTracks> m_laneControls;
    std::vector<LaneRemoval> m_pendingRemovals;
    StepAreas m_trackAreas;
    StepAreas m_laneAreas;
    LayoutInputs m_lastInputs;
    Dimensions m_dimensions;

    VFoundation::VObjectRef<PatternEditorPanel> m_stepContainer;
    VFoundation::VObjectRef<VCtrl::CtrlAutoStackBox> m_controlsStack;
    VFoundation::VObjectRef<PatternEditorTimeline> m_timeline;
    VFoundation::VObjectRef<PatternEditorBackingPanel> m_singleBacking;
    VFoundation::VObjectRef<PatternEditorGraph> m_singleGraph;

    // Skin controls: owned by the tree.
    VCtrl::CtrlSplitterPanel* m_splitter = nullptr;
    VCtrl::CtrlScrollView* m_patternView = nullptr;
    VCtrl::CtrlScrollView* m_controlsView = nullptr;
    VCtrl::CtrlScrollView* m_timelineView = nullptr;
    VCtrl::CtrlScrollView* m_singleView = nullptr;
    VCtrl::CtrlScrollBar* m_hBar = nullptr;
    VCtrl::CtrlScrollBar* m_vBar = nullptr;
    VCtrl::CtrlButton* m_zoomInH = nullptr;
    VCtrl::CtrlButton* m_zoomOutH = nullptr;
    VCtrl::CtrlButton* m_zoomInV = nullptr;
    VCtrl::CtrlButton* m_zoomOutV = nullptr;
    VCtrl::CtrlButton* m_nextTrack = nullptr;
    VCtrl::CtrlButton* m_previousTrack = nullptr;
    std::array<VCtrl::CtrlButton*, 4> m_nudges{};
    PatternEditorGraphControls* m_singleControls = nullptr;
    PatternEditorToolBar* m_toolBar = nullptr; // the page's; owned by the tree

    IEditorDelegate::Port* m_registeredWith = nullptr;
    std::vector<PatternEditorTrackControls*> m_registeredHeaders;

    // The drag of selected steps: the pattern without them, only them, and
    // the merge of both that is posted (kept and refilled move by move).
    VFoundation::VObjectRef<StepPattern> m_dragBackground;
    VFoundation::VObjectRef<StepPattern> m_dragSelection;
    VFoundation::VObjectRef<StepPattern> m_dragResult;
    int m_lastDragStep = -1;
    int m_lastDragTrack = -1;
    bool m_copyDone = false;
    VFoundation::VObjectRef<MultiMessageUndoObject> m_recordedSteps;
    VFoundation::VObjectRef<MultiMessageUndoObject> m_erasedSteps;
    VFoundation::VStopWatch m_recordedWatch{false};
    VFoundation::VStopWatch m_erasedWatch{false};
    ILearningController* m_learnedWith = nullptr;
};
