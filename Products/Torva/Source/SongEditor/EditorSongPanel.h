#pragma once
// The song page: eight song tracks (track i plays engine i) of pattern
// parts on a timeline, with the ruler, the grid, the loop and the playing
// position. It keeps a working copy of the song's tracks, taken only from
// the sequencer's e_songTrackChanged echoes, builds the selection lists the
// bodies draw, converts between pixels and quarter notes, keeps the zoom and
// left edge in the sequencer (per song), follows the song position and
// records whole-song undo entries before an edit is sent. The shell makes
// it in code, hands it the editor delegate, the song sequencer and the
// memory-manager delegate, calls PostMessagingInitialized once and
// ATC_Tick_After_Messages on each tick. Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "ICtrlListener.h"
#include "IRedoProvider.h"
#include "MessagePort.h"
#include "SongPart.h"
#include "SongTrack.h"
#include "TRect.h"
#include "VStopWatch.h"
#include "VString.h"

#include <array>
#include <vector>

class EditorSongTrackBodyPanel;
class EditorSongTrackHeaderPanel;
class EditorSongTrackScrollPanel;
class EditorSongTrackTimelinePanel;
class FlashingButton;
class IMemoryManagerDelegate;
class ISongEditorDelegate;
class SongSequencer;
namespace VCtrl {
class CtrlButton;
class CtrlScrollBar;
class CtrlScrollView;
class ICtrlDragSource;
class VMouseCursor;
} // namespace VCtrl

// A part a recording was started with: the part and whether the song was
// active as it began.
class SongRetroPart : public SongPart
{
public:
    bool m_songWasActive = false;
};

// One entry of a track's part lists: the part in the working track (null
// for a new part), the copy an edit changes, and what the copy does.
struct SongPartSelection
{
    enum State : int
    {
        kReplaces = 0,
        kRemoved = 1,
        kAdded = 2
    };
    SongPart* source = nullptr;
    SongPart copy;
    int state = kReplaces;
};
using SongPartList = std::vector<SongPartSelection>;

class EditorSongPanel : public VCtrl::CtrlPanel,
                        public EditorDelegateUser,
                        public VCtrl::ICtrlListener,
                        public VMessaging::IMessageHandler,
                        public IRedoProvider
{
public:
    V_DECLARE_CLASS(EditorSongPanel)

    static constexpr unsigned kNumTracks = 8;
    static constexpr unsigned kNoTrack = 8;
    static constexpr int kTimelineHeight = 20;
    static constexpr unsigned kMinTrackHeight = 5;
    static constexpr int kNoScrollTarget = -99999;
    static constexpr double kMaxPixelsPerQN = 511.9;
    static constexpr double kMinPixelsPerQN = 0.251;
    static constexpr const char kSongFullText[] = "Maximum size of song exceeded.";
    static constexpr const char kEditedText[] = "Edited song parts";

    enum Tool : int
    {
        kToolMulti = 3
    };
    enum Operation : int
    {
        kOperationNone = 0,
        kOperationRulerFirst = 13,
        kOperationRulerLast = 15
    };
    enum QuantizeMode : int
    {
        kQuantizeAuto = 0,
        kQuantizeMaintainStartPhase = 1,
        kQuantizeMaintainSync = 2
    };

    EditorSongPanel();
    ~EditorSongPanel() override;

    // --- the shell's calls
    void SetDelegate(IEditorDelegate* delegate) override;
    void SetSongEditorDelegate(SongSequencer* song);
    void SetSongEditorDelegate(ISongEditorDelegate* song);
    void PostMessagingInitialized();
    void ATC_Tick_After_Messages();
    ISongEditorDelegate* GetSongEditorDelegate() const { return m_song; }
    // Set directly by the editor.
    IMemoryManagerDelegate* m_memoryManagerDelegate = nullptr;

    bool Init(int id, const VCtrl::TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener = nullptr) override;
    void Draw(VCtrl::GraphicsContext& context) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnKeyDown(int key, int modifiers) override;
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    void HandleMessage(VMessaging::Message* message) override;

    // --- conversions and the zoom
    double ConvertXToQN(double x) const;
    double ConvertQNToX(double qn) const;
    unsigned ConvertTrackIDToY(unsigned track) const { return track * m_trackHeight + kTimelineHeight; }
    unsigned GetTrackHeight() const { return m_trackHeight; }
    double GetPixelsPerQN() const;
    int GetZoomLevel() const;
    double GetDenomQN() const;
    double GetBarLengthQN() const;
    // The time signature's numerator, 4 for none or 0.
    unsigned GetBeatsPerBar() const;
    int GetZoomBarLineSpacing() const;
    int GetZoomBarTextSpacing() const;
    double GetSnapQN() const;
    double GetSnapFloor() const { return m_snapFloor; }
    void SetZoomAndStartTime(double pixelsPerQN, double start, bool force);
    void ZoomIn();
    void ZoomOut();
    void UpdateSongLength();
    double GetSongLength() const { return m_songLength; }
    void SetTrackPanelWidth(int width);
    void ResizeTracks();
    void ScrollToRange(int x1, int x2);
    int GetScrollTarget() const { return m_scrollTarget; }
    // The visible area's width in pixels (the scroll view's).
    int GetViewWidth() const;
    // The scroll panel's x: 0 or less.
    int GetScrollOrigin() const;

    // --- state
    void LoadOptions();
    void UpdateState();
    void UpdateTrackSelection();
    void UpdatePatternButtons();
    void UpdateTrack(unsigned track, SongTrack* songTrack);
    void ForceRecalcPartLabels(unsigned track, unsigned pattern);
    void UpdateSelectedFromTracks(bool updateButtons);
    void InvalidatePart(unsigned track, SongPart& part, bool clearLabel);
    bool IsPartTooNarrowForPhaseChange(const SongPart* part, unsigned track) const;
    bool IsFollowing() const { return m_follow; }

    // --- what the part editing, the ruler and the commands will use
    int GetOperation() const { return m_operation; }
    void SetOperation(int operation) { m_operation = operation; }
    void SetLastMouse(const VCtrl::TPoint<int>& point, unsigned track)
    {
        m_lastMouse = point;
        m_currentTrack = track;
    }
    const VCtrl::TPoint<int>& GetLastMouse() const { return m_lastMouse; }
    VFoundation::VStopWatch& GetAutoScrollStopWatch() { return m_autoScroll; }
    void TrackControlEvent(unsigned track, const VCtrl::CtrlEvent& event);
    void TrackMouseMove(unsigned track, const VCtrl::CtrlEvent& event);
    void TimelineControlEvent(const VCtrl::CtrlEvent& event);
    void OnClearAll();
    void OnDuplicate();
    void ChangePatternIDsByDelta(int delta);
    void ShowPatternPopup(bool hovered, unsigned track, const VCtrl::TPoint<int>& at);
    int GetReplayedMoveCount() const { return m_replayedMoves; }

    // --- drag and drop from the bodies: the page takes no drops
    bool TrackCanAcceptDraggedObject(unsigned track, VCtrl::ICtrlDragSource* source, VFoundation::VObject* object);
    VCtrl::VMouseCursor* TrackGetDragCursor(unsigned track, VCtrl::ICtrlDragSource* source,
                                            VFoundation::VObject* object);
    bool TrackOnDroppedObject(unsigned track, const VCtrl::TPoint<int>& point, int modifiers,
                              VFoundation::VObject* object, VCtrl::ICtrlDragSource* source);
    bool TrackDragMove(unsigned track, VCtrl::ICtrlDragSource* source, VFoundation::VObject* object,
                       const VCtrl::TPoint<int>& point, int modifiers);
    bool TrackDragEnter(unsigned, VCtrl::ICtrlDragSource*, VFoundation::VObject*) { return false; }
    bool TrackDragExit(unsigned, VCtrl::ICtrlDragSource*, VFoundation::VObject*) { return false; }
    void TrackDragEnded(unsigned, VCtrl::ICtrlDragSource*, VFoundation::VObject*) {}
    void TrackDragAborted(unsigned, VCtrl::ICtrlDragSource*, VFoundation::VObject*) {}

    // --- undo
    VFoundation::VObjectRef<UndoObject> GetSongStateAsUndoMessage();
    VFoundation::VObjectRef<UndoObject> GetTrackStateAsUndoMessage(unsigned track);
    // False only when the undo manager refused the entry (it alerted then);
    // an entry that could not be built records nothing and answers true.
    bool SendSongToUndoManager(const VFoundation::VString& description);
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;

    // --- the parts of the page
    SongTrack& GetWorkingTrack(unsigned track) { return m_tracks[track]; }
    const SongTrack& GetWorkingTrack(unsigned track) const { return m_tracks[track]; }
    SongPartList& GetSelectedParts(unsigned track) { return m_selectedParts[track]; }
    SongPartList& GetUnselectedParts(unsigned track) { return m_unselectedParts[track]; }
    SongPartList& GetNewParts(unsigned track) { return m_newParts[track]; }
    SongRetroPart& GetRecordingPart(unsigned track) { return m_recording[track]; }
    EditorSongTrackHeaderPanel* GetHeader(unsigned track) const;
    EditorSongTrackBodyPanel* GetBody(unsigned track) const;
    EditorSongTrackScrollPanel* GetScrollPanel() const { return m_scrollPanel.get(); }
    EditorSongTrackTimelinePanel* GetTimelinePanel() const { return m_timelinePanel.get(); }
    VCtrl::CtrlScrollView* GetScrollView() const { return m_scrollView; }
    VCtrl::CtrlPanel* GetBlackoutPanel() const { return m_blackout; }
    FlashingButton* GetZoomInButton() const { return m_zoomIn; }
    FlashingButton* GetZoomOutButton() const { return m_zoomOut; }
    VCtrl::CtrlButton* GetEraseButton() const { return m_erase; }
    using VCtrl::Ctrl::GetDragCursor;
    VCtrl::VMouseCursor* GetDragCursor() const { return m_dragCursor; }

private:
    void LoadSkin();
    void LoadDragCursor();
    void Send(uint32_t type, int32_t index0, const VFoundation::SValue& value0);
    void ClearCachedLabels();
    void ReplayMouseMove();
    void ShiftScrollPanel(int dx);
    void FollowPosition(double position);
    void PartButtonPressed(const VCtrl::CtrlEvent& event, int delta, bool popup);
    VFoundation::VObjectRef<SongTrack> PullSongTrack();

    ISongEditorDelegate* m_song = nullptr;
    VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>* m_registeredWith = nullptr;
    VCtrl::VMouseCursor* m_dragCursor = nullptr;
    VCtrl::CtrlScrollView* m_scrollView = nullptr;
    VCtrl::CtrlScrollBar* m_horizontalBar = nullptr;
    VCtrl::CtrlPanel* m_blackout = nullptr;
    VCtrl::Ctrl* m_headerColumn = nullptr;
    std::array<VFoundation::VObjectRef<EditorSongTrackHeaderPanel>, kNumTracks> m_headers;
    VFoundation::VObjectRef<EditorSongTrackScrollPanel> m_scrollPanel;
    VFoundation::VObjectRef<EditorSongTrackTimelinePanel> m_timelinePanel;
    std::array<VFoundation::VObjectRef<EditorSongTrackBodyPanel>, kNumTracks> m_bodies;
    VCtrl::CtrlButton* m_partPrev = nullptr;
    VCtrl::CtrlButton* m_partNext = nullptr;
    VCtrl::CtrlButton* m_partSelect = nullptr;
    VCtrl::CtrlButton* m_prev = nullptr;
    VCtrl::CtrlButton* m_next = nullptr;
    VCtrl::CtrlButton* m_select = nullptr;
    VCtrl::CtrlButton* m_erase = nullptr;
    VCtrl::CtrlButton* m_clearAll = nullptr;
    VCtrl::CtrlButton* m_duplicate = nullptr;
    FlashingButton* m_zoomIn = nullptr;
    FlashingButton* m_zoomOut = nullptr;
    bool m_follow = false;
    std::array<SongTrack, kNumTracks> m_tracks;
    std::array<SongRetroPart, kNumTracks> m_recording{};
    std::array<SongPartList, kNumTracks> m_selectedParts{};
    std::array<SongPartList, kNumTracks> m_unselectedParts{};
    std::array<SongPartList, kNumTracks> m_newParts{};
    std::array<SongPartList, kNumTracks> m_clipboard{};
    std::array<std::vector<SongRetroPart>, kNumTracks> m_retroParts{};
    std::array<std::vector<SongPart*>, kNumTracks> m_bandSaved{};
    double m_snapFloor = 0.5;
    double m_lastSongPosition = -1.0;
    double m_songLength = 0.0;
    double m_insertPosition = 0.0;
    double m_drawMarker = 0.0;
    unsigned m_drawMarkerTrack = 0;
    int m_tool = kToolMulti;
    int m_operation = kOperationNone;
    VCtrl::TPoint<int> m_dragOrigin{0, 0};
    unsigned m_anchorTrack = kNoTrack;
    double m_dragOriginTime = 0.0;
    SongPart* m_anchorPart = nullptr;
    VCtrl::TPoint<int> m_lastMouse{0, 0};
    unsigned m_currentTrack = kNoTrack;
    SongPart* m_hoveredPart = nullptr;
    VFoundation::VStopWatch m_autoScroll{false};
    int m_scrollTarget = kNoScrollTarget;
    unsigned m_defaultPattern = 0;
    unsigned m_trackHeight = 50;
    int m_replayedMoves = 0;
};
