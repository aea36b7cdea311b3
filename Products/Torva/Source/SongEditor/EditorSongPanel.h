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

class EditorSongPatternPopupPanel;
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

    // By the copies: parts with a pattern first, then by start.
    static bool PartSort(const SongPartSelection& a, const SongPartSelection& b)
    {
        return SongPart::PartSort(a.copy, b.copy);
    }
    static bool PartReverseSort(const SongPartSelection& a, const SongPartSelection& b)
    {
        return SongPart::PartSort(b.copy, a.copy);
    }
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
    static constexpr const char kNoReplaceMessageText[] = "Failed to get song replace message";
    static constexpr const char kTrackFullText[] =
        "The last operation exceeded the maximum number of pattern events on a track.\nSome changes may not have been recorded properly.";

    enum Tool : int
    {
        kToolMulti = 3
    };
    enum Operation : int
    {
        kOperationNone = 0,
        kOperationPressedOnPart = 1,
        kOperationSelect = 2,
        kOperationRubberBand = 3,
        kOperationMove = 4,
        kOperationChangeEnds = 5,
        kOperationChangeStarts = 6,
        kOperationChangePhases = 7,
        kOperationDeleteByDrag = 8,
        kOperationCopy = 9,
        kOperationDraw = 10,
        kOperationDrawSize = 11,
        kOperationErase = 12,
        kOperationRulerFirst = 13,
        kOperationRulerLast = 15,
        kOperationDragLoopStart = 13,
        kOperationDragLoopEnd = 14,
        kOperationMoveLoop = 15,
        kOperationScrub = 16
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
    // Every event of a track body; its point is the body's.
    void TrackControlEvent(unsigned track, const VCtrl::CtrlEvent& event);
    // A move at the event's point in the body of that track.
    void TrackMouseMove(unsigned track, const VCtrl::CtrlEvent& event);

    // --- part editing with the mouse (points are the scroll panel's)
    void TrackMouseMove(unsigned track, SongTrack* songTrack, const VCtrl::TPoint<int>& point, double time,
                        const VCtrl::CtrlEvent& event);
    void TrackMouseLeftDown(unsigned track, SongTrack* songTrack, const VCtrl::TPoint<int>& point, double time,
                            const VCtrl::CtrlEvent& event);
    void TrackMouseRightDown(unsigned track, SongTrack* songTrack, const VCtrl::TPoint<int>& point, double time,
                             const VCtrl::CtrlEvent& event);
    void TrackMouseLeftDblClick(unsigned track, SongTrack* songTrack, const VCtrl::TPoint<int>& point, double time,
                                const VCtrl::CtrlEvent& event);
    int GetLeftButtonOperationForTool(int tool, unsigned track, SongTrack* songTrack, const VCtrl::TPoint<int>& point,
                                      double time, const VCtrl::CtrlEvent& event);
    VCtrl::VMouseCursor* GetCursorForOperation(int operation) const;
    void TrackStartOperation(int operation, unsigned track, const VCtrl::TPoint<int>& point,
                             const VCtrl::CtrlEvent& event);
    void TrackMouseMoveForCurrentOperation(unsigned track, const VCtrl::TPoint<int>& point,
                                           const VCtrl::CtrlEvent& event);
    void TrackCompleteOperation(const VCtrl::TPoint<int>& point, const VCtrl::CtrlEvent& event);
    // Commits the lists as one undo step and one replace message; nothing
    // when nothing changed.
    void CompleteSongOperation(const VFoundation::VString& description, bool deselect);
    void SetAllPartsSelected(bool selected);
    void SelectAllEmptyParts();
    void SelectPartsByRect(const VCtrl::TPoint<int>& a, const VCtrl::TPoint<int>& b, bool selected);
    void SaveSelectedPartsForRubberBand();
    void RestoreSelectedPartsForRubberBand();
    void SortSelection();
    void ReverseSortSelection();
    void ShowPartButtons(unsigned track, SongPart* part);
    void MoveSelectedParts(double delta, int rowOffset, bool copy);
    void ResizeSelectedParts(double delta);
    void ChangeSelectedPartStarts(double delta);
    void ChangeSelectedPartPhases(double delta);
    void InsertNewDefaultPart(unsigned track, unsigned pattern, double time);
    void DeleteSelectedParts(bool shuffle);
    void ShuffleAffectedParts();
    double GetShuffleModeTrackDragTime(unsigned track, double start, double length, bool& notSnapped);
    void ClearNewParts();
    void InvalidateNewParts(bool clearLabels);
    void InvalidateSelectedParts(bool clearLabels);
    void ForceRecalcPartLabels(std::vector<SongPartSelection>* lists);
    // The part menu and the pattern opening; called here, built with the
    // part menu.
    void ShowPartContextMenu(unsigned track, SongPart* part, const VCtrl::TPoint<int>& point);
    void ShowPatternEditPanel(unsigned track, unsigned pattern);
    SongPart* GetAnchorPart() const { return m_anchorPart; }
    SongPart* GetHoveredPart() const { return m_hoveredPart; }
    double GetDrawMarkerTime() const { return m_drawMarker; }
    unsigned GetDrawMarkerTrack() const { return m_drawMarkerTrack; }
    unsigned GetDefaultPattern() const { return m_defaultPattern; }
    // The track of a y of the scroll panel (0 above the tracks, 7 below).
    unsigned TrackOfY(int y) const;
    double GetInsertPosition() const { return m_insertPosition; }
    // How often the part menu was opened.
    int GetPartMenuRequests() const { return m_partMenuRequests; }

    // --- the commands on parts
    static constexpr const char kQuantizeModeTitle[] = "Quantize Mode";
    void SetPatternIDs(unsigned pattern);
    void OnCutToClipboard();
    void OnCopyToClipboard();
    void OnPasteFromClipboard();
    void QuantizeSelectedParts(bool quantizeStart, bool quantizeEnd, int mode);
    bool IsClipboardEmpty() const;
    static constexpr int kRenameWidth = 150;
    static constexpr int kRenameHeight = 20;
    void ShowPatternRename(unsigned track, SongPart* part);
    void RenameAnchorPart(const VFoundation::VString& name);
    // Where the rename field last opened, in root coordinates.
    const VCtrl::TRect<int>& GetRenameRect() const { return m_renameRect; }
    const SongPartList& GetClipboard(unsigned track) const { return m_clipboard[track]; }
    // --- the ruler (points are the scroll panel's): the song position and
    // the internal loop. Loop edits are sent, never recorded as undo steps.
    static constexpr int kRulerTopBand = 10;
    static constexpr int kLoopReach = 4;
    static constexpr int kLoopHandleReach = 3;
    enum LoopHit : int
    {
        kLoopMissed,
        kLoopStartHandle,
        kLoopBody,
        kLoopEndHandle
    };
    // Every event of the ruler strip; its point is the strip's.
    void TimelineControlEvent(const VCtrl::CtrlEvent& event);
    LoopHit HitTestLoop(int x) const;
    void TimelineMouseLeftDown(const VCtrl::TPoint<int>& point, double qn, const VCtrl::CtrlEvent& event);
    void TimelineMouseMove(const VCtrl::TPoint<int>& point, double qn, const VCtrl::CtrlEvent& event);
    // Only with the song active and the instrument not slaved to the host.
    void ResetCurrentTime(double qn);
    void ChangeLoopStart(double qn);
    void ChangeLoopEnd(double qn);
    void MoveLoop(double delta);

    // --- song recording: the per-track slots and the retro lists
    // e_songPatternStarted: opens the track's slot.
    void PatternStarted(unsigned track, unsigned pattern, double start, double phase);
    void PatternStopped(unsigned track, unsigned pattern, double time, bool recording);
    // "Record Song Parts" first; the slots are freed only when it was taken.
    void StartRecording();
    void SendAddTrackPartMessageToSynth(unsigned track, double start, double length, unsigned pattern, double phase);
    void AddRetroRecordPart(unsigned track, const SongRetroPart& part);
    void ClearRetroRecordParts();
    // The retro lists into the song as one undo step, then the view on them.
    void ApplyRetroRecordToTracks();
    void OnRecord(bool on);
    const std::vector<SongRetroPart>& GetRetroParts(unsigned track) const { return m_retroParts[track]; }
    void OnClearAll();
    void OnDuplicate();
    void ChangePatternIDsByDelta(int delta);
    // The pattern chooser at a point of the page (its top left), kept
    // inside the track view; made on first use. The track is not used: the
    // keys show the selection's engine, or the current one.
    void ShowPatternPopup(bool global, unsigned track, const VCtrl::TPoint<int>& at);
    void HidePatternPopup();
    void PopupPatternSelected(bool global, unsigned pattern);
    static constexpr int16_t kPatternPopupZOrder = 999;
    // Null before the first opening.
    EditorSongPatternPopupPanel* GetPatternPopup() const { return m_patternPopup.get(); }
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
    void SelectAnchorPart(unsigned track);
    bool IsShuffling() const;
    // Pattern length in QN over the engine's tempo multiplier; 0 when the
    // engine or pattern is missing or the multiplier is 0.
    double PatternCycleQN(unsigned track, uint32_t pattern) const;
    void SetCursorNamed(const char* name) const;
    void HidePartButtons();
    bool AnyPartSelected() const;
    // The insert position, the marker and the scroll target after copies
    // landed, at the latest end of the new parts.
    void MoveInsertPositionAfter(double end);
    // x / pixels per quarter note on the snap.
    double SnappedQN(int x) const;
    void SendLoopRange(double start, double end);
    void GrowRecordingParts(double position);
    void InvalidateRecordingPart(unsigned track);
    // A retro part's cycle: its pattern with the tempo multiplier, 1 for the
    // empty pattern or a cycle under 0.001.
    double RetroCycleQN(unsigned track, uint32_t pattern) const;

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
    int m_lastModifiers = 0;
    int m_partMenuRequests = 0;
    double m_clipboardEarliest = SongPart::kMaxPositiveTime;
    VCtrl::TRect<int> m_renameRect;
    VFoundation::VObjectRef<EditorSongPatternPopupPanel> m_patternPopup;
    VCtrl::TPoint<int> m_rulerPress{0, 0};
    double m_loopStartAtPress = 0.0;
    double m_loopEndAtPress = 0.0;
};
