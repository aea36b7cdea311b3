// The song page's mouse editing: selecting, moving, copying, resizing,
// phase-shifting, drawing and erasing parts. Every gesture edits the copies
// in the part lists only; the working tracks and the song change when it
// ends, by one undo entry and one replace message.
#include "EditorSongPanel.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlScrollView.h"
#include "CursorNames.h"
#include "Defines.h"
#include "EditorSongTrackBodyPanel.h"
#include "EditorSongTrackHeaderPanel.h"
#include "EditorSongTrackScrollPanel.h"
#include "Engine.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "ISongEditorDelegate.h"
#include "MessageType.h"
#include "ReplaceSongMessage.h"
#include "StepPattern.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VLog.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VString;

namespace {

// Fixed sizes of the gestures, in pixels.
constexpr int kEdgeGrab = 4;
// A part narrower than this many pixels has no grabbable edges, so a press near its side counts as
// a press on its body. From 16 pixels up, the two edge zones of under 4 pixels each still leave a
// stretch in the middle. Double clicks on narrower parts are ignored too.
constexpr int kMinGrabbableWidth = 16;
// Height of the strip along the bottom of a track where a press shifts the phase instead of moving
// the part.
constexpr int kPhaseBand = 8;
// The comparison is strict, so the pointer has to travel 4 pixels along either axis before a press
// turns into a move.
constexpr int kMoveThreshold = 3;
// A band that spans 0 or 1 pixel both ways still counts as a click.
constexpr int kBandClick = 2;

// The copies' stored times are compared with == and !=, so a freshly computed time goes through
// this rounding first. Without it, floating point noise would look like a change and cause
// needless redraws.
double Round960(double t)
{
    return SongPart::QuantizeTimeRound(t);
}

bool Held(const CtrlEvent& event, int bit)
{
    return (event.GetModifiers() & bit) != 0;
}

// The part edge closest to a time. The part may lie beside that time instead of around it, so
// callers that need a hit test inside as well as part.
struct Edge
{
    SongPart* part = nullptr;
    bool isEnd = false;
    double time = 0.0;
    bool inside = false;
};

// Gathers the track's out-parameters into one value. The part is handed out non-const because the
// gestures set selection flags through it.
Edge NearestEdge(SongTrack& track, double t)
{
    const SongPart* part = nullptr;
    Edge edge;
    track.GetPartStartOrEndClosestToTime(t, part, edge.isEnd, edge.time, edge.inside);
    // The track is the page's own working copy.
    edge.part = const_cast<SongPart*>(part);
    return edge;
}

} // namespace

// Maps a y position to a track and clamps at both ends: the timeline gives track 0, anything below
// the last track gives the last one. With 40 pixel tracks, 95 pixels below the timeline gives 95 /
// 40 = 2. The early return matters because a negative difference cast to unsigned would become
// huge and land on the last track. The inner max prevents a division by zero while the track
// height is 0.
unsigned EditorSongPanel::TrackOfY(int y) const
{
    if (y < kTimelineHeight) return 0;
    return std::min(static_cast<unsigned>(y - kTimelineHeight) / std::max(m_trackHeight, 1u), kNumTracks - 1);
}

bool EditorSongPanel::IsShuffling() const
{
    return m_song && m_song->IsShuffleModeEnabled();
}

// How long one pass of a pattern lasts on the song's time axis: a pattern of 4 quarter notes on an
// engine with a multiplier of 2 repeats every 2. A result of 0.0 means that there is no usable
// cycle. Callers test for it before they use the value as a divisor in fmod or PhaseMod.
double EditorSongPanel::PatternCycleQN(unsigned track, uint32_t pattern) const
{
    if (!m_delegate || track >= kNumTracks || pattern >= SongPart::kNumberOfPatterns) return 0.0;
    const Engine* engine = m_delegate->GetEngine(static_cast<int>(track));
    const StepPattern* steps = m_delegate->GetPattern(static_cast<int>(track), static_cast<int>(pattern));
    if (!engine || !steps) return 0.0;
    const double multiplier = engine->GetTempoMultiplierFloat();
    return multiplier == 0.0 ? 0.0 : steps->GetPatternLengthInQN() / multiplier;
}

// A null name, or a name for which no cursor is found, gives the system arrow.
void EditorSongPanel::SetCursorNamed(const char* name) const
{
    VCtrl::VMouseCursor* cursor = name ? VCtrl::VMouseCursor::GetMouseCursor(SString(name)) : nullptr;
    VCtrl::VMouse::SetCursor(cursor ? cursor : VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
}

// Operations without a case of their own, such as a plain move or a press on a part, end up with
// the arrow.
VCtrl::VMouseCursor* EditorSongPanel::GetCursorForOperation(int operation) const
{
    const char* name = nullptr;
    switch (operation)
    {
    case kOperationSelect:
    case kOperationRubberBand: name = Defines::kCursorTypeCrosshairs; break;
    case kOperationChangeEnds:
    case 14: name = Defines::kCursorTypeResizeRight; break;
    case kOperationChangeStarts:
    case 13: name = Defines::kCursorTypeResizeLeft; break;
    case kOperationChangePhases:
    case 15: name = Defines::kCursorTypeResizeBidir; break;
    case kOperationDeleteByDrag:
    case kOperationErase: name = Defines::kCursorTypeDelete; break;
    case kOperationCopy: name = Defines::kCursorTypeDragCopy; break;
    case kOperationDraw:
    case kOperationDrawSize: name = Defines::kCursorTypePen; break;
    default: break;
    }
    VCtrl::VMouseCursor* cursor = name ? VCtrl::VMouseCursor::GetMouseCursor(SString(name)) : nullptr;
    return cursor ? cursor : VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor);
}

// --- routing

void EditorSongPanel::TrackControlEvent(unsigned track, const CtrlEvent& event)
{
    if (track >= kNumTracks || !m_bodies[track]) return;
    EditorSongTrackBodyPanel& body = *m_bodies[track];
    const TPoint<int> local = event.GetPoint();
    // The event is relative to the track's body; p is relative to the area that holds all bodies.
    // Gestures use p because a drag can leave the track it began on.
    const TPoint<int> p(local.x + body.GetRect().x, local.y + body.GetRect().y);
    const double time = ConvertXToQN(local.x);
    SongTrack* songTrack = &m_tracks[track];
    m_lastModifiers = event.GetModifiers();
    switch (event.GetEventID())
    {
    case CtrlEvent::eMouseMove:
        TrackMouseMove(track, songTrack, p, time, event);
        // Set only after the move was handled. The erase gesture sweeps from the old m_lastMouse
        // to p; with the new value already in place each sweep would shrink to a point and a fast
        // drag would skip parts.
        m_lastMouse = p;
        break;
    case CtrlEvent::eMouseLButtonDown:
        TrackMouseLeftDown(track, songTrack, p, time, event);
        body.BecomeModal();
        m_lastMouse = p;
        break;
    case CtrlEvent::eMouseLButtonUp:
    case CtrlEvent::eMouseRButtonUp:
    {
        // Erasing is started by the right button and the other gestures by the left. A right
        // release during a move, or a left release during an erase, therefore leaves before any
        // gesture state is touched.
        const bool left = event.GetEventID() == CtrlEvent::eMouseLButtonUp;
        // Only the button that started a gesture ends it.
        if (m_operation != kOperationNone && (m_operation == kOperationErase) == left) break;
        // The right button's click opened the part menu: its anchor stays
        // for the menu's commands.
        if (!left && m_operation == kOperationNone)
        {
            m_lastMouse = p;
            break;
        }
        // The modal state taken on the press is given up before the completion, which can put up
        // an alert box.
        if (left) body.ResignModal();
        // Completion reads m_operation, m_anchorPart and m_dragOrigin, so the resets have to come
        // after it.
        TrackCompleteOperation(p, event);
        if (left) ShowPartButtons(track, m_hoveredPart);
        if (m_scrollPanel) m_scrollPanel->ClearRubberBandRect();
        m_operation = kOperationNone;
        m_scrollTarget = kNoScrollTarget;
        m_anchorPart = nullptr;
        m_autoScroll.StopTimer();
        m_lastMouse = p;
        // The release can happen over another track than the one that reports it. With the
        // operation now cleared, this call does the hover work again for the track under the
        // pointer: cursor, draw marker and m_hoveredPart, which a commit has set to null.
        const unsigned under = TrackOfY(p.y);
        TrackMouseMove(under, &m_tracks[under], p, time, event);
        break;
    }
    case CtrlEvent::eMouseLButtonDblClick:
        TrackMouseLeftDblClick(track, songTrack, p, time, event);
        m_lastMouse = p;
        break;
    case CtrlEvent::eMouseRButtonDown:
        TrackMouseRightDown(track, songTrack, p, time, event);
        m_lastMouse = p;
        break;
    case CtrlEvent::eMouseExited:
        // A marker track of kNoTrack means that no marker is shown. The hovered part is dropped
        // together with the buttons that belong to it.
        m_drawMarker = 0.0;
        m_drawMarkerTrack = kNoTrack;
        if (m_scrollPanel) m_scrollPanel->SetDrawMarkerPosition(0.0, kNoTrack);
        HidePartButtons();
        m_hoveredPart = nullptr;
        break;
    default: break;
    }
    m_currentTrack = track;
}

// Makes the same change of coordinates as TrackControlEvent but leaves m_lastMouse and
// m_lastModifiers as they are.
void EditorSongPanel::TrackMouseMove(unsigned track, const CtrlEvent& event)
{
    if (track >= kNumTracks || !m_bodies[track]) return;
    const TRect<int>& body = m_bodies[track]->GetRect();
    const TPoint<int> p(event.GetPoint().x + body.x, event.GetPoint().y + body.y);
    TrackMouseMove(track, &m_tracks[track], p, ConvertXToQN(event.GetPoint().x), event);
    m_currentTrack = track;
}

// --- hover

void EditorSongPanel::TrackMouseMove(unsigned track, SongTrack* songTrack, const TPoint<int>& p, double time,
                                     const CtrlEvent& event)
{
    if (track >= kNumTracks || !songTrack) return;
    const Edge edge = NearestEdge(*songTrack, time);
    // The nearest edge can belong to a neighbour of an empty spot, so the part only counts as
    // hovered when the time lies inside it.
    SongPart* hovered = edge.part && edge.inside ? edge.part : nullptr;
    if (m_operation != kOperationNone)
        HidePartButtons();
    else if (hovered != m_hoveredPart)
        ShowPartButtons(track, hovered);
    m_hoveredPart = hovered;
    if (m_operation == kOperationNone)
    {
        // While idle, the hit test is asked what a press here would start, so that the cursor
        // announces the same operation that TrackMouseLeftDown will choose.
        const int operation = GetLeftButtonOperationForTool(m_tool, track, songTrack, p, time, event);
        if (operation == kOperationDraw)
        {
            SetCursorNamed(Defines::kCursorTypeMultitool);
            // Rounded down, so the marker sits at the start of the step under the pointer: with a
            // snap of 1, a pointer at 2.7 gives 2.0, where rounding to nearest would give 3.0, to
            // the right of the pointer. The value is more than display: TrackStartOperation passes
            // m_drawMarker on as the start of a drawn part.
            m_drawMarker = Round960(SongPart::QuantizeTimeToStepFloor(time, GetSnapQN()));
            m_drawMarkerTrack = track;
        }
        else
        {
            VCtrl::VMouse::SetCursor(GetCursorForOperation(operation));
            m_drawMarker = 0.0;
            m_drawMarkerTrack = kNoTrack;
        }
        if (m_scrollPanel) m_scrollPanel->SetDrawMarkerPosition(m_drawMarker, m_drawMarkerTrack);
        return;
    }
    TrackMouseMoveForCurrentOperation(track, p, event);
    // The scroll origin goes negative as the page scrolls to the right. An origin of -300 in a
    // view of 800 pixels makes 300 to 1099 the visible range, and a drag outside it starts the
    // timer.
    const int left = -GetScrollOrigin();
    const int right = GetViewWidth() - GetScrollOrigin();
    if (!m_autoScroll.IsRunning() && (p.x < left || p.x >= right)) m_autoScroll.StartTimer();
    // The inner max keeps the upper bound from falling below 0, because std::clamp is undefined
    // when its bounds are reversed.
    if (m_scrollPanel) m_scrollTarget = std::clamp(p.x, 0, std::max(m_scrollPanel->Width() - 1, 0));
}

void EditorSongPanel::HidePartButtons()
{
    for (VCtrl::CtrlButton* button : {m_partPrev, m_partNext, m_partSelect})
        if (button) button->SetVisible(false);
}

void EditorSongPanel::ShowPartButtons(unsigned track, SongPart* part)
{
    // Hiding comes first, so each early return below leaves the buttons hidden instead of at the
    // previous part's place.
    HidePartButtons();
    if (!part || track >= kNumTracks || !m_bodies[track] || !m_partPrev || !m_partNext || !m_partSelect) return;
    const TRect<int> r = m_bodies[track]->GetPartRect(part);
    const int widths = m_partPrev->Width() + m_partNext->Width() + m_partSelect->Width();
    // The 8 pixels are the 2 at the right, the two gaps of 2 between the buttons, and 2 left over
    // at the left side.
    if (r.width < widths + 8) return;
    // From the body's place on screen to the buttons' parent.
    const TPoint<int> body = m_bodies[track]->AbsoluteOffset();
    // Takes the right edge in absolute coordinates and returns the button's absolute left edge,
    // from which the next one is placed. The parent's offset is subtracted because the rectangle
    // is set relative to the parent.
    const auto place = [&](VCtrl::CtrlButton* button, int absRight) {
        const VCtrl::Ctrl* parent = button->GetParent();
        const TPoint<int> origin = parent ? parent->AbsoluteOffset() : TPoint<int>(0, 0);
        button->SetRect(absRight - button->Width() - origin.x, body.y + r.y + 2 - origin.y, button->Width(),
                        button->Height());
        button->SetVisible(true);
        return absRight - button->Width();
    };
    // Laid out from right to left. For a part that ends at 400 and buttons 20 wide, select starts
    // at 378, next at 356 and previous at 334.
    int right = body.x + r.x + r.width - 2;
    right = place(m_partSelect, right) - 2;
    right = place(m_partNext, right) - 2;
    place(m_partPrev, right);
}

// --- the hit test

int EditorSongPanel::GetLeftButtonOperationForTool(int, unsigned track, SongTrack* songTrack, const TPoint<int>& p,
                                                   double time, const CtrlEvent& event)
{
    // Modifiers win over whatever lies under the pointer: Shift, with or without Command, starts a
    // rubber band even on a part, and Command alone draws even on a part. Only without them does
    // the position decide.
    if (Held(event, CtrlEvent::kCommand)) return Held(event, CtrlEvent::kShift) ? kOperationRubberBand : kOperationDraw;
    if (Held(event, CtrlEvent::kShift)) return kOperationRubberBand;
    if (!songTrack) return kOperationNone;
    const Edge edge = NearestEdge(*songTrack, time);
    // Empty space draws. This also means that an edge can be grabbed from inside its part only.
    if (!edge.part || !edge.inside) return kOperationDraw;
    const double ppq = GetPixelsPerQN();
    // Both ends are scaled to pixels, as on screen, so the width limit and the grab distance
    // follow the zoom.
    const int width = static_cast<int>(ppq * edge.part->GetEndTime() - ppq * edge.part->GetStartTime());
    // At 20 pixels per quarter note a part that ends at 8 has its edge at 160: a press at 157
    // grabs it, a press at 156 is exactly 4 away and does not.
    if (width >= kMinGrabbableWidth && std::fabs(ppq * edge.time - p.x) < kEdgeGrab)
        return edge.isEnd ? kOperationChangeEnds : kOperationChangeStarts;
    const int bodyY = track < kNumTracks && m_bodies[track] ? m_bodies[track]->GetRect().y : 0;
    // In a track 40 pixels high, local y up to 32 presses on the part, and from 33 on it shifts
    // the phase. Parts too narrow for a phase change treat the strip as body.
    if (p.y - bodyY <= static_cast<int>(m_trackHeight) - kPhaseBand) return kOperationPressedOnPart;
    return IsPartTooNarrowForPhaseChange(edge.part, track) ? kOperationPressedOnPart : kOperationChangePhases;
}

// --- presses

void EditorSongPanel::TrackMouseLeftDown(unsigned track, SongTrack* songTrack, const TPoint<int>& p, double time,
                                         const CtrlEvent& event)
{
    // One gesture at a time: a press during another gesture must not replace its origin or anchor.
    if (m_operation != kOperationNone || track >= kNumTracks || !songTrack) return;
    HidePatternPopup();
    m_anchorPart = nullptr;
    // Shift keeps the origin track and time of the earlier click, unless there is no valid anchor
    // track yet.
    if (!Held(event, CtrlEvent::kShift) || m_anchorTrack >= kNumTracks)
    {
        m_dragOrigin = p;
        m_anchorTrack = track;
        m_dragOriginTime = ConvertXToQN(p.x);
        // The engine is switched only when the press lands on another track, which avoids a
        // message for each click.
        if (m_delegate && m_delegate->GetCurrentEngineIndex() != static_cast<int>(track))
        {
            Send(MT::e_selectEngine, static_cast<int32_t>(track), SValue(0));
            UpdateTrackSelection();
        }
    }
    m_anchorPart = NearestEdge(*songTrack, time).part;
    const int operation = GetLeftButtonOperationForTool(m_tool, track, songTrack, p, time, event);
    // A band starts at this press even when Shift kept the other anchors; otherwise it would
    // stretch from the earlier click.
    if (operation == kOperationSelect || operation == kOperationRubberBand) m_dragOrigin = p;
    TrackStartOperation(operation, track, p, event);
}

void EditorSongPanel::TrackMouseRightDown(unsigned track, SongTrack* songTrack, const TPoint<int>& p, double time,
                                          const CtrlEvent& event)
{
    if (m_operation != kOperationNone || track >= kNumTracks || !songTrack) return;
    if (!Held(event, CtrlEvent::kShift) || m_anchorTrack >= kNumTracks)
    {
        m_dragOrigin = p;
        m_anchorTrack = track;
        m_dragOriginTime = ConvertXToQN(p.x);
    }
    HidePatternPopup();
    // Option with the right button opens the menu instead of erasing. m_operation stays at none,
    // which is how the release recognises this case.
    if (Held(event, CtrlEvent::kOption))
    {
        SongPart* part = const_cast<SongPart*>(songTrack->GetPartContainingTime(time));
        // A click on a part that is already selected keeps the whole selection for the menu's
        // commands. On any other part, or on empty space, the old selection is dropped first.
        if (!part || !part->IsSelectedInEditor())
            for (SongTrack& each : m_tracks)
                for (SongPart& other : each.GetAllParts()) other.SetSelectedInEditor(false);
        if (part) part->SetSelectedInEditor(true);
        // The flags on the working parts carry the selection; the lists have to be brought in line
        // after the flags change, before anything reads the lists.
        UpdateSelectedFromTracks(true);
        ShowPartContextMenu(track, part, p);
        return;
    }
    m_anchorPart = NearestEdge(*songTrack, time).part;
    TrackStartOperation(kOperationErase, track, p, event);
    SetCursorNamed(Defines::kCursorTypeDelete);
}

void EditorSongPanel::TrackMouseLeftDblClick(unsigned track, SongTrack* songTrack, const TPoint<int>& p, double time,
                                             const CtrlEvent&)
{
    if (track >= kNumTracks || !songTrack) return;
    m_dragOrigin = p;
    m_anchorTrack = track;
    m_dragOriginTime = ConvertXToQN(p.x);
    const Edge edge = NearestEdge(*songTrack, time);
    if (!edge.part) return;
    const double ppq = GetPixelsPerQN();
    // A double click on a grabbable end edge is left to resizing. A start edge gets no such
    // exception here.
    if (edge.isEnd && std::fabs(ppq * edge.time - p.x) < kEdgeGrab) return;
    if (ppq * edge.part->GetLength() < kMinGrabbableWidth) return;
    // The nearest part may lie beside the pointer, so the time is checked against its real extent.
    if (time < edge.part->GetStartTime() || time > edge.part->GetEndTime()) return;
    // A finished left gesture clears m_anchorPart, in which case this call does nothing and the
    // block below makes the selection.
    SelectAnchorPart(track);
    if (!edge.part->IsSelectedInEditor())
    {
        for (SongTrack& each : m_tracks)
            for (SongPart& other : each.GetAllParts()) other.SetSelectedInEditor(false);
        edge.part->SetSelectedInEditor(true);
        UpdateSelectedFromTracks(true);
    }
    ShowPatternEditPanel(track, edge.part->GetPattern());
}

// Pressing on an unselected part makes it the only selected one. Pressing on a selected part
// leaves the others selected, so the drag that may follow takes them all along. The track is used
// only to redraw its header.
void EditorSongPanel::SelectAnchorPart(unsigned track)
{
    if (!m_anchorPart) return;
    if (!m_anchorPart->IsSelectedInEditor())
        for (SongTrack& each : m_tracks)
            for (SongPart& other : each.GetAllParts()) other.SetSelectedInEditor(false);
    m_anchorPart->SetSelectedInEditor(true);
    UpdateSelectedFromTracks(true);
    if (track < kNumTracks && m_headers[track]) m_headers[track]->Invalidate();
}

void EditorSongPanel::TrackStartOperation(int operation, unsigned track, const TPoint<int>& p, const CtrlEvent&)
{
    if (operation == kOperationNone || track >= kNumTracks) return;
    HidePartButtons();
    const double t = ConvertXToQN(p.x);
    m_anchorPart = NearestEdge(m_tracks[track], t).part;
    // Asked separately, because the anchor is merely the nearest part and exists even when the
    // press fell into a gap.
    const bool inside = m_tracks[track].GetPartContainingTime(t) != nullptr;
    switch (operation)
    {
    case kOperationPressedOnPart:
    case kOperationChangeEnds:
    case kOperationChangeStarts: SelectAnchorPart(track); break;
    case kOperationChangePhases:
        SelectAnchorPart(track);
        if (m_bodies[track]) m_bodies[track]->ShowGhostPart(m_anchorPart);
        break;
    // A band begun in empty space replaces the selection, one begun on a part adds to it. The null
    // anchor is remembered until the release, where it lets a mere click in empty space deselect
    // everything.
    case kOperationRubberBand:
        if (!inside)
        {
            SetAllPartsSelected(false);
            m_anchorPart = nullptr;
        }
        // Saved before the band selects anything. If the parts it touches were in the saved set,
        // restoring could never drop them again when the band shrinks.
        SaveSelectedPartsForRubberBand();
        SelectPartsByRect(p, p, true);
        break;
    case kOperationDraw: InsertNewDefaultPart(track, m_defaultPattern, m_drawMarker); break;
    case kOperationErase:
        // An erase that starts on a selected part deletes the whole selection; elsewhere only what
        // the pointer touches goes.
        if (!m_anchorPart || !m_anchorPart->IsSelectedInEditor() || !inside) SetAllPartsSelected(false);
        SelectPartsByRect(p, p, true);
        // Gives the first drag step a sweep that begins at the press.
        m_lastMouse = p;
        DeleteSelectedParts(false);
        break;
    default: return;
    }
    // Set last: an operation without a case returns above and leaves the page idle.
    m_operation = operation;
}

// --- dragging

void EditorSongPanel::TrackMouseMoveForCurrentOperation(unsigned track, const TPoint<int>& p, const CtrlEvent& event)
{
    // Measured from the press, not from the previous event. The edits apply it to the untouched
    // sources, so rounding errors do not build up over a long drag.
    const double delta = Round960(ConvertXToQN(p.x) - ConvertXToQN(m_dragOrigin.x));
    const double snap = GetSnapQN();
    // The delta is snapped with respect to the anchor's own time. One delta then serves the whole
    // selection, so parts that sit off the grid keep their distances.
    const auto snapped = [snap](double at, double d) { return SongPart::QuantizeDeltaToStepRound(at, d, snap); };
    switch (m_operation)
    {
    case kOperationPressedOnPart:
        // Only the operation changes here; the parts begin to follow with the next mouse move.
        if (std::abs(p.x - m_dragOrigin.x) > kMoveThreshold || std::abs(p.y - m_dragOrigin.y) > kMoveThreshold)
            m_operation = kOperationMove;
        break;
    case kOperationRubberBand:
        // The band is evaluated afresh on each move: back to the saved selection, then add what it
        // covers now. Parts it no longer covers lose their selection that way.
        RestoreSelectedPartsForRubberBand();
        SelectPartsByRect(m_dragOrigin, p, true);
        if (m_scrollPanel) m_scrollPanel->SetRubberBandRect(m_dragOrigin, p);
        break;
    case kOperationMove:
    case kOperationDeleteByDrag:
    case kOperationCopy:
        // Dragging above or below the tracks marks the selection as removed. Nothing is lost yet:
        // when the pointer comes back, MoveSelectedParts writes the states anew and the parts
        // reappear.
        if (p.y < 0 || (m_scrollPanel && p.y > m_scrollPanel->Height()))
        {
            DeleteSelectedParts(IsShuffling());
            m_operation = kOperationDeleteByDrag;
        }
        else
        {
            // Read on each move, so pressing or releasing Option in mid-drag switches between
            // moving and copying. The last move before the release decides.
            const bool copy = Held(event, CtrlEvent::kOption);
            MoveSelectedParts(snapped(m_anchorPart ? m_anchorPart->GetStartTime() : 0.0, delta), 0, copy);
            UpdateSongLength();
            m_operation = copy ? kOperationCopy : kOperationMove;
        }
        VCtrl::VMouse::SetCursor(GetCursorForOperation(m_operation));
        break;
    case kOperationChangeEnds:
        if (!m_anchorPart) break;
        // The anchor is a working part and keeps its original end during the drag, since only the
        // copies are resized.
        ResizeSelectedParts(snapped(m_anchorPart->GetEndTime(), delta));
        UpdateSongLength();
        break;
    case kOperationChangeStarts:
        if (m_anchorPart) ChangeSelectedPartStarts(snapped(m_anchorPart->GetStartTime(), delta));
        break;
    case kOperationChangePhases:
        // The sign is reversed: dragging to the right makes the content sound later, which means a
        // smaller phase.
        if (m_anchorPart)
            ChangeSelectedPartPhases(snapped(m_anchorPart->GetPhase() + m_anchorPart->GetStartTime(), -delta));
        break;
    case kOperationDraw:
        // Drawing turns into sizing once the rounded pointer time is two snaps past the start.
        // With a snap of 1 and a start at 4 that takes a rounded time of 6; up to then the part
        // keeps its default length.
        if (track < kNumTracks && m_newParts[track].size() == 1 &&
            SongPart::QuantizeTimeToStepRound(ConvertXToQN(p.x), snap) >=
                m_newParts[track].front().copy.GetStartTime() + 2.0 * snap)
        {
            m_operation = kOperationDrawSize;
            SetCursorNamed(Defines::kCursorTypeResizeRight);
        }
        break;
    case kOperationDrawSize:
        if (track < kNumTracks && m_newParts[track].size() == 1)
        {
            SongPart& part = m_newParts[track].front().copy;
            // The end follows the snapped pointer and the part keeps at least one snap. With a
            // start at 4 and a snap of 1, a pointer at 6.6 rounds to 7 and gives a length of 3; a
            // pointer left of the start gives 1.
            const double length =
                std::max(Round960(SongPart::QuantizeTimeToStepRound(ConvertXToQN(p.x), snap) - part.GetStartTime()), snap);
            if (length != part.GetLength())
            {
                // Invalidated at the old length and again at the new one, so that shortening also
                // clears the strip it frees.
                InvalidatePart(track, part, false);
                part.SetLength(length);
                InvalidatePart(track, part, false);
                // The parts behind make room for the longer part too.
                if (IsShuffling()) ShuffleAffectedParts();
            }
            UpdateSongLength();
        }
        break;
    case kOperationErase:
        // Covers the stretch since the last event, because a fast drag can jump over narrow parts.
        SelectPartsByRect(m_lastMouse, p, true);
        DeleteSelectedParts(false);
        SetCursorNamed(Defines::kCursorTypeDelete);
        break;
    default: break;
    }
}

// --- completing

void EditorSongPanel::TrackCompleteOperation(const TPoint<int>& p, const CtrlEvent& event)
{
    switch (m_operation)
    {
    case kOperationPressedOnPart:
        // A press that never became a drag. The press had kept a multiple selection in case a move
        // followed; now that none did, the selection is narrowed to the part under the pointer.
        // With Shift or Command it stays.
        if (!Held(event, CtrlEvent::kShift) && !Held(event, CtrlEvent::kCommand))
        {
            for (SongTrack& each : m_tracks)
                for (SongPart& part : each.GetAllParts()) part.SetSelectedInEditor(false);
            SelectPartsByRect(p, p, true);
        }
        break;
    case kOperationSelect:
    case kOperationRubberBand:
        // A band of at most 1 pixel that began in empty space is a click and deselects. One that
        // began on a part keeps what it hit.
        if (!m_anchorPart && std::abs(p.x - m_dragOrigin.x) < kBandClick && std::abs(p.y - m_dragOrigin.y) < kBandClick)
            SetAllPartsSelected(false);
        else
        {
            RestoreSelectedPartsForRubberBand();
            SelectPartsByRect(m_dragOrigin, p, true);
        }
        break;
    case kOperationMove: CompleteSongOperation(VString("Move parts"), false); break;
    case kOperationDeleteByDrag: CompleteSongOperation(VString("Delete parts"), false); break;
    case kOperationCopy: CompleteSongOperation(VString("Copy parts"), false); break;
    case kOperationDraw:
    case kOperationDrawSize: CompleteSongOperation(VString("Draw parts"), false); break;
    case kOperationChangeEnds:
        // CompleteSongOperation adds the parts back in list order, so this sort sets the order in
        // which lengthened parts meet their neighbours. Changed starts are sorted the other way
        // round.
        ReverseSortSelection();
        CompleteSongOperation(VString("Change part lengths"), false);
        break;
    case kOperationChangeStarts:
        SortSelection();
        CompleteSongOperation(VString("Change part starts"), false);
        break;
    case kOperationChangePhases:
        CompleteSongOperation(VString("Change part phases"), false);
        for (const auto& body : m_bodies)
            if (body) body->ShowGhostPart(nullptr);
        break;
    case kOperationErase:
        // The sweeps erase without closing gaps, which keeps the other parts still under the
        // pointer. The gaps are closed once, here, when the song is in shuffle mode.
        DeleteSelectedParts(IsShuffling());
        CompleteSongOperation(VString("Erase parts"), false);
        break;
    default: break;
    }
    UpdateSongLength();
}

// Turns the edited copies into the song: undo entry first, then the working tracks, then the
// message. Until the track loop the parts' contents are untouched, so a failure on the way only
// has to rebuild the lists. With deselect set, the committed parts come back unselected.
void EditorSongPanel::CompleteSongOperation(const VString& description, bool deselect)
{
    bool anyNew = false;
    bool changed = false;
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        anyNew = anyNew || !m_newParts[t].empty();
        for (const SongPartList* list : {&m_selectedParts[t], &m_unselectedParts[t]})
            for (const SongPartSelection& entry : *list)
                changed = changed || entry.state != SongPartSelection::kReplaces || !entry.source ||
                          !entry.copy.AreParamsIdenticalTo(*entry.source);
    }
    // Returning here also skips the rebuild below, so the selection stays as it is.
    if (!anyNew && !changed) return;
    // Without its undo step the gesture is not sent: the builder and the
    // manager each alert once.
    VFoundation::VObjectRef<UndoObject> undo = GetSongStateAsUndoMessage();
    if (!undo) return;
    undo->SetDescription(description);
    UndoManager* manager = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!manager || !manager->AddUndoObject(undo))
    {
        undo->ClearMessage();
        VFoundation::VLog::Trace("Error: failure to add undo object\n");
        VCtrl::FileDialog::AlertBox(Defines::kUndoFailureText);
        // Drops the edited copies, so the page shows the working tracks again.
        UpdateSelectedFromTracks(true);
        return;
    }

    if (anyNew)
    {
        if (IsShuffling())
        {
            // The places the shuffle rule gave the other parts are what the
            // page showed: they are committed as they are, deselected.
            for (unsigned t = 0; t < kNumTracks; ++t)
            {
                SongPartList kept;
                // Replacing entries go over to the unselected list with their shifted places;
                // copies and removals stay where they are. The new parts join afterwards, which
                // leaves them selected once the commit is done.
                for (SongPartSelection& entry : m_selectedParts[t])
                {
                    if (entry.state == SongPartSelection::kReplaces && entry.source)
                        m_unselectedParts[t].push_back(std::move(entry));
                    else
                        kept.push_back(std::move(entry));
                }
                m_selectedParts[t] = std::move(kept);
                for (const SongPartSelection& entry : m_newParts[t]) m_selectedParts[t].push_back(entry);
            }
        }
        else
        {
            // Clears the flags and rebuilds the lists before the new parts take the place of the
            // selected ones.
            SetAllPartsSelected(false);
            for (unsigned t = 0; t < kNumTracks; ++t) m_selectedParts[t] = m_newParts[t];
        }
        // Only after the entries were copied over, since it empties m_newParts.
        ClearNewParts();
    }

    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // Pooled only: a drag must not grow the pool on the editor's side.
    VFoundation::VObjectRef<ReplaceSongMessage> message =
        port ? VFoundation::VObjectRefCast<ReplaceSongMessage>(port->GetMessage(ReplaceSongMessage::TheClass()))
             : VFoundation::VObjectRef<ReplaceSongMessage>();
    if (!message)
    {
        VFoundation::VLog::Trace("%s", kNoReplaceMessageText);
        VCtrl::FileDialog::AlertBox(kNoReplaceMessageText);
        // The page shows the song as it still is.
        UpdateSelectedFromTracks(true);
        return;
    }
    // A pooled message can still hold the tracks of an earlier use.
    message->Clear();
    
    bool incomplete = false;
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        SongTrack& track = m_tracks[t];
        bool trackChanged = !m_selectedParts[t].empty();
        for (SongPartSelection& entry : m_selectedParts[t])
        {
            if (!entry.source) continue;
            // An added entry is a copy of a part that stays where it is, so its source is only
            // deselected. Sources of moved, resized or removed parts are marked with kNoPattern
            // for the deletion below.
            if (entry.state == SongPartSelection::kAdded)
                entry.source->SetSelectedInEditor(false);
            else
                entry.source->SetPattern(SongPart::kNoPattern);
        }
        for (SongPartSelection& entry : m_unselectedParts[t])
            if (entry.source)
            {
                // Unselected sources go as well and come back from their copies, because shuffling
                // may have moved them.
                entry.source->SetPattern(SongPart::kNoPattern);
                trackChanged = true;
            }
        if (!trackChanged) continue;
        // Must run after all sources of the track are marked and before the first AddPart, so that
        // old and edited versions of a part are not in the track together.
        track.DeleteInvalidParts();
        // The sources are gone: nothing may point at them any more.
        for (SongPartList* list : {&m_selectedParts[t], &m_unselectedParts[t]})
            for (SongPartSelection& entry : *list) entry.source = nullptr;
        const Engine* engine = m_delegate ? m_delegate->GetEngine(static_cast<int>(t)) : nullptr;
        // Unselected parts go in first, so the edited ones are added on top of a track that
        // already holds its other parts.
        for (const SongPartSelection& entry : m_unselectedParts[t])
        {
            SongPart part(entry.copy);
            part.SetSelectedInEditor(false);
            if (!track.AddPart(part, engine, false))
            {
                // The loop stops at the first part that does not fit. The track keeps what was
                // added so far, and the alert waits until the message has gone.
                incomplete = true;
                break;
            }
        }
        for (const SongPartSelection& entry : m_selectedParts[t])
        {
            // A removed part is deleted simply by not being added back.
            if (entry.state == SongPartSelection::kRemoved) continue;
            SongPart part(entry.copy);
            part.SetSelectedInEditor(!deselect);
            if (!track.AddPart(part, engine, false))
            {
                incomplete = true;
                break;
            }
        }
        track.DeleteEmptyParts();
        track.SortParts();
        // Only changed tracks are put into the message.
        message->CopyTrackPartsFrom(t, track);
    }
    // Both pointed at parts that the loop above may have deleted or moved in memory.
    m_anchorPart = nullptr;
    m_hoveredPart = nullptr;
    UpdateSelectedFromTracks(true);
    // The port cannot be null here, because the message was obtained from it.
    port->PostMessageToSynthDerived(message);
    if (incomplete) VCtrl::FileDialog::AlertBox(kTrackFullText);
}

// --- the lists

void EditorSongPanel::SetAllPartsSelected(bool selected)
{
    for (SongTrack& track : m_tracks)
        for (SongPart& part : track.GetAllParts()) part.SetSelectedInEditor(selected);
    UpdateSelectedFromTracks(true);
}

// A part without a valid pattern counts as empty, just like one whose pattern has no content.
void EditorSongPanel::SelectAllEmptyParts()
{
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (SongPart& part : m_tracks[t].GetAllParts())
        {
            const StepPattern* pattern =
                m_delegate && part.GetPattern() < SongPart::kNumberOfPatterns
                    ? m_delegate->GetPattern(static_cast<int>(t), static_cast<int>(part.GetPattern()))
                    : nullptr;
            part.SetSelectedInEditor(!pattern || pattern->IsEmpty(false));
        }
    UpdateSelectedFromTracks(true);
}

// Sets the flag of the parts it touches and leaves the rest alone, so callers clear or restore the
// selection first if they want it replaced. The corners may come in any order.
void EditorSongPanel::SelectPartsByRect(const TPoint<int>& a, const TPoint<int>& b, bool selected)
{
    const unsigned top = TrackOfY(std::min(a.y, b.y));
    const unsigned bottom = TrackOfY(std::max(a.y, b.y));
    const int x = std::min(a.x, b.x);
    const double from = ConvertXToQN(x);
    // The extra pixel gives a plain click some width: at x 100 the range is 100 to 101. An empty
    // time range could miss the part under the pointer.
    const double to = ConvertXToQN(x + std::abs(b.x - a.x) + 1);
    std::vector<const SongPart*> found;
    for (unsigned t = top; t <= bottom; ++t)
    {
        found.clear();
        m_tracks[t].GetPartsOverlappingTimeRangeExclusive(found, from, to);
        for (const SongPart* part : found) const_cast<SongPart*>(part)->SetSelectedInEditor(selected);
    }
    UpdateSelectedFromTracks(true);
}

// The saved pointers lead into the working tracks, so they hold only as long as no part is added
// or deleted there. The band gesture changes nothing but flags.
void EditorSongPanel::SaveSelectedPartsForRubberBand()
{
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        m_bandSaved[t].clear();
        for (SongPart& part : m_tracks[t].GetAllParts())
            if (part.IsSelectedInEditor()) m_bandSaved[t].push_back(&part);
    }
}

void EditorSongPanel::RestoreSelectedPartsForRubberBand()
{
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        for (SongPart& part : m_tracks[t].GetAllParts()) part.SetSelectedInEditor(false);
        for (SongPart* part : m_bandSaved[t]) part->SetSelectedInEditor(true);
    }
    UpdateSelectedFromTracks(false);
}

// The sort is stable, so entries that compare equal keep their relative order from one call to the
// next.
void EditorSongPanel::SortSelection()
{
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (SongPartList* list : {&m_selectedParts[t], &m_unselectedParts[t], &m_newParts[t]})
            std::stable_sort(list->begin(), list->end(), SongPartSelection::PartSort);
}

void EditorSongPanel::ReverseSortSelection()
{
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (SongPartList* list : {&m_selectedParts[t], &m_unselectedParts[t], &m_newParts[t]})
            std::stable_sort(list->begin(), list->end(), SongPartSelection::PartReverseSort);
}

// --- edits of the copies

void EditorSongPanel::MoveSelectedParts(double delta, int, bool copy)
{
    double earliest = std::numeric_limits<double>::max();
    for (const SongPartList& list : m_selectedParts)
        for (const SongPartSelection& entry : list)
        {
            if (!entry.source)
            {
                VFoundation::VLog::Trace("Error: Attempt to move a part with a NULL original version\n");
                continue;
            }
            // Taken from the sources, not the copies: the delta counts from where the drag began,
            // and copies already moved would shift the limit.
            earliest = std::min(earliest, entry.source->GetStartTime());
        }
    // Nothing that can be moved was found.
    if (earliest == std::numeric_limits<double>::max()) return;
    // The limit applies to the selection as a whole. If the earliest part starts at 2 and the
    // delta is -5, all parts move by -2, which puts the first at 0 and keeps the spacing.
    const double d = std::max(-earliest, delta);
    const int state = copy ? SongPartSelection::kAdded : SongPartSelection::kReplaces;
    const bool shuffle = IsShuffling();
    // Already there: nothing to redraw. A part dragged off the tracks and
    // back is not there yet, whatever its copy's start.
    bool there = !shuffle;
    for (const SongPartList& list : m_selectedParts)
        for (const SongPartSelection& entry : list)
            if (entry.source &&
                (entry.state != state || entry.copy.GetStartTime() != Round960(entry.source->GetStartTime() + d)))
                there = false;
    if (there) return;
    // Once before and once after the change, so both the old and the new place are redrawn.
    InvalidateSelectedParts(false);
    if (!shuffle)
    {
        for (SongPartList& list : m_selectedParts)
            for (SongPartSelection& entry : list)
                if (entry.source)
                {
                    entry.state = state;
                    entry.copy.SetStartTime(entry.source->GetStartTime() + d);
                }
        for (unsigned t = 0; t < kNumTracks; ++t)
            for (SongPartSelection& entry : m_unselectedParts[t])
            {
                if (!entry.source)
                {
                    VFoundation::VLog::Trace("Error: Attempt to move a non-selected part with a NULL original version\n");
                    continue;
                }
                // Only parts displaced earlier, for instance by a shuffle, need to go back to
                // their source's start.
                if (entry.copy.GetStartTime() == entry.source->GetStartTime()) continue;
                InvalidatePart(t, entry.copy, false);
                entry.copy.SetStartTime(entry.source->GetStartTime());
                InvalidatePart(t, entry.copy, false);
            }
    }
    else
    {
        for (unsigned t = 0; t < kNumTracks; ++t)
        {
            SongPartList& list = m_selectedParts[t];
            if (list.empty() || !list.front().source) continue;
            // In shuffle mode parts land on the nearest existing edge rather than at a free time,
            // and each track's selection is laid end to end from there. Lengths 4 and 2 dropped at
            // an edge at 8 start at 8 and 12.
            const Edge edge = NearestEdge(m_tracks[t], list.front().source->GetStartTime() + d);
            double at = edge.part ? edge.time : list.front().source->GetStartTime() + d;
            for (SongPartSelection& entry : list)
            {
                if (!entry.source) continue;
                entry.state = state;
                entry.copy.SetStartTime(at);
                at = entry.copy.GetEndTime();
            }
        }
        // Runs after the selected copies have their places, since the gaps to open follow from
        // them.
        ShuffleAffectedParts();
    }
    InvalidateSelectedParts(false);
}

void EditorSongPanel::ResizeSelectedParts(double delta)
{
    double shortest = std::numeric_limits<double>::max();
    for (const SongPartList& list : m_selectedParts)
        for (const SongPartSelection& entry : list)
        {
            if (!entry.source)
            {
                VFoundation::VLog::Trace("Error: Attempt to resizing a part with a NULL original version\n");
                continue;
            }
            shortest = std::min(shortest, entry.source->GetLength());
        }
    if (shortest == std::numeric_limits<double>::max()) return;
    // The shortest part keeps one snap: with a length of 4, a snap of 1 and a delta of -6, all
    // parts shrink by 3. If it is already shorter than a snap the limit is 0, so the selection can
    // only grow.
    const double d = std::max(delta, -std::max(0.0, shortest - GetSnapQN()));
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (SongPartSelection& entry : m_selectedParts[t])
        {
            if (!entry.source) continue;
            const double length = Round960(entry.source->GetLength() + d);
            // Skips parts whose rounded length is the same, which avoids redrawing on each small
            // mouse move.
            if (length == entry.copy.GetLength()) continue;
            InvalidatePart(t, entry.copy, false);
            entry.copy.SetLength(length);
            InvalidatePart(t, entry.copy, true);
        }
}

void EditorSongPanel::ChangeSelectedPartStarts(double delta)
{
    double shortest = std::numeric_limits<double>::max();
    double earliest = std::numeric_limits<double>::max();
    for (const SongPartList& list : m_selectedParts)
        for (const SongPartSelection& entry : list)
        {
            if (!entry.source)
            {
                VFoundation::VLog::Trace("Error: Attempt to resizing a part with a NULL original version\n");
                continue;
            }
            shortest = std::min(shortest, entry.source->GetLength());
            earliest = std::min(earliest, entry.source->GetStartTime());
        }
    if (shortest == std::numeric_limits<double>::max()) return;
    // The shortest part keeps one snap; one already shorter only grows.
    const double upper = std::max(shortest - GetSnapQN(), 0.0);
    // With a shortest length of 4, a snap of 1 and an earliest start at 2, the delta stays between
    // -2 and 3. The lower limit keeps starts from going negative.
    const double d = std::max(-earliest, std::min(upper, delta));
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (SongPartSelection& entry : m_selectedParts[t])
        {
            if (!entry.source) continue;
            InvalidatePart(t, entry.copy, false);
            // Start and length change by opposite amounts, so the end stays put. The phase then
            // moves by the same amount: a phase of 1 in a cycle of 4, with the start 3.5 later,
            // becomes 4.5 and wraps to 0.5.
            entry.copy.SetStartTime(entry.source->GetStartTime() + d);
            entry.copy.SetLength(entry.source->GetLength() - d);
            // The content stays where it was in time.
            if (const double cycle = PatternCycleQN(t, entry.copy.GetPattern()); cycle > 0.0)
                entry.copy.SetPhase(SongPart::PhaseMod(entry.source->GetPhase() + d, cycle));
            InvalidatePart(t, entry.copy, true);
        }
}

void EditorSongPanel::ChangeSelectedPartPhases(double delta)
{
    if (!m_anchorPart || m_anchorTrack >= kNumTracks || !m_delegate) return;
    const double cycle = PatternCycleQN(m_anchorTrack, m_anchorPart->GetPattern());
    // Without a cycle there is nothing to wrap the phase against.
    if (cycle <= 0.0) return;
    const Engine* engine = m_delegate->GetEngine(static_cast<int>(m_anchorTrack));
    const double m = engine ? engine->GetTempoMultiplierFloat() : 1.0;
    const double phase = m_anchorPart->GetPhase();
    // The time from the anchor's start to the first new pass of its pattern: a phase of 1 in a
    // cycle of 4 leaves 3, and a phase of 0 leaves 0.
    const double k = phase > 0.0 ? cycle - phase : 0.0;
    // The anchor limits the delta for the whole selection. With a cycle of 4, phase 1, length 6
    // and a multiplier of 1, the upper limit is 3 + 4 - 2 = 5 and the lower one below is 3 - 4 =
    // -1.
    double d = std::min(delta, (k + cycle - std::fmod(m_anchorPart->GetLength(), cycle)) / m);
    d = std::max(d, (k - cycle) / m);
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (SongPartSelection& entry : m_selectedParts[t])
        {
            if (!entry.source)
            {
                VFoundation::VLog::Trace("Error: Attempt to resizing a part with a NULL original version\n");
                continue;
            }
            // Each part wraps at its own pattern's cycle, which may differ from the anchor's.
            const double own = PatternCycleQN(t, entry.copy.GetPattern());
            if (own <= 0.0) continue;
            double value = entry.source->GetPhase() + d;
            // fmod keeps the sign, so a negative phase is lifted by one cycle: -1 in a cycle of 4
            // becomes 3.
            if (value < 0.0) value = std::fmod(value, own) + own;
            const double wrapped = SongPart::PhaseMod(value, own);
            if (Round960(wrapped) == entry.copy.GetPhase()) continue;
            entry.copy.SetPhase(wrapped);
            InvalidatePart(t, entry.copy, true);
        }
}

void EditorSongPanel::InsertNewDefaultPart(unsigned track, unsigned pattern, double time)
{
    if (track >= kNumTracks) return;
    // A missing engine or pattern gives a cycle of 0 and nothing is drawn. The drag code therefore
    // checks that there is exactly one new part before it uses it.
    const double cycle = PatternCycleQN(track, pattern);
    if (cycle <= 0.0) return;
    const double snap = GetSnapQN();
    double start = SongPart::QuantizeTimeToStepRound(time, snap);
    double length = Round960(cycle);
    bool notSnapped = true;
    const bool shuffle = IsShuffling();
    if (shuffle)
        start = GetShuffleModeTrackDragTime(track, start, length, notSnapped);
    else
    {
        // Up to the next part: a drawn part never covers another's start.
        double next = std::numeric_limits<double>::max();
        // Parts that begin at the start itself, within one tick, do not shorten the new one. With
        // a start at 4 and a cycle of 4, a part at 6 cuts the length to 2.
        for (const SongPart& part : m_tracks[track].GetAllPartsConst())
            if (part.GetPattern() != SongPart::kNoPattern && part.GetStartTime() > start + SongPart::kInvPPQN &&
                part.GetStartTime() < start + length)
                next = std::min(next, part.GetStartTime());
        if (next != std::numeric_limits<double>::max()) length = Round960(next - start);
    }
    ClearNewParts();
    SongPartSelection entry;
    // notSnapped is false only if the start was taken from a nearby part edge, where the new part
    // is inserted between others.
    entry.state = shuffle && notSnapped ? SongPartSelection::kReplaces : SongPartSelection::kAdded;
    entry.copy.Init(pattern, start, length, 0.0);
    entry.copy.SetSelectedInEditor(true);
    m_newParts[track].push_back(entry);
    InvalidatePart(track, m_newParts[track].back().copy, false);
    if (shuffle) ShuffleAffectedParts();
    m_operation = kOperationDraw;
}

// Finds a start for a new part in shuffle mode by trying, in turn, the wanted time, the place just
// before the first part in the way, the place just after the last one, the nearest edge and
// finally the end of the track. The first three are accepted only if the whole length is free
// there.
double EditorSongPanel::GetShuffleModeTrackDragTime(unsigned track, double start, double length, bool& notSnapped)
{
    if (track >= kNumTracks) return 0.0;
    notSnapped = true;
    const SongTrack& songTrack = m_tracks[track];
    std::vector<const SongPart*> found;
    songTrack.GetPartsOverlappingTimeRangeExclusive(found, start, start + length);
    if (found.empty()) return start;
    if (found.front()->GetStartTime() > start)
    {
        // With a length of 4, a wanted start at 6 and a part at 8, the new part goes to 4 if 4 to
        // 8 is free.
        const double before = Round960(found.front()->GetStartTime() - length);
        if (before >= 0.0)
        {
            found.clear();
            songTrack.GetPartsOverlappingTimeRangeExclusive(found, before, before + length);
            if (found.empty()) return before;
        }
    }
    // The list may by now hold the parts in the way of the place before, not those around the
    // wanted start.
    if (!found.empty() && found.back()->GetEndTime() < start + length)
    {
        const double after = found.back()->GetEndTime();
        found.clear();
        songTrack.GetPartsOverlappingTimeRangeExclusive(found, after, after + length);
        if (found.empty()) return after;
    }
    const Edge edge = NearestEdge(m_tracks[track], start);
    // Close enough on screen, the edge wins although the place is taken; the parts behind it are
    // then pushed back by ShuffleAffectedParts.
    if (edge.part && std::fabs(ConvertQNToX(edge.time) - ConvertQNToX(start)) <= kEdgeGrab)
    {
        notSnapped = false;
        return edge.time;
    }
    return songTrack.GetLength();
}

// Only marks the entries. The working tracks lose the parts when the gesture is committed, and a
// move that brings them back just overwrites the state.
void EditorSongPanel::DeleteSelectedParts(bool shuffle)
{
    InvalidateSelectedParts(false);
    SortSelection();
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        for (SongPartSelection& entry : m_selectedParts[t])
        {
            if (!entry.source)
            {
                VFoundation::VLog::Trace("Error: Attempt to delete a selected part with a NULL original version\n");
                return;
            }
            entry.state = SongPartSelection::kRemoved;
        }
        if (!m_selectedParts[t].empty() && m_bodies[t]) m_bodies[t]->UpdateState();
        // Each pass covers all tracks and puts the unselected parts back to their sources' starts
        // first, so repeated passes do not add up. The last one sees every track marked.
        if (shuffle) ShuffleAffectedParts();
    }
}

// Works out afresh where the parts go when others leave, land or are drawn. The order of the steps
// matters: back to the sources' starts, close the gaps, then open new ones. It relies on the sort
// at the top, since both loops over the selection depend on time order.
void EditorSongPanel::ShuffleAffectedParts()
{
    SortSelection();
    const auto shift = [this](unsigned t, SongPartSelection& entry, double to) {
        if (entry.copy.GetStartTime() == Round960(to)) return;
        InvalidatePart(t, entry.copy, false);
        entry.copy.SetStartTime(to);
        InvalidatePart(t, entry.copy, false);
    };
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        SongPartList& selected = m_selectedParts[t];
        SongPartList& unselected = m_unselectedParts[t];
        for (SongPartSelection& entry : unselected)
        {
            if (!entry.source)
            {
                VFoundation::VLog::Trace("Error: Attempt to access a non-selected part with a NULL original version\n");
                return;
            }
            // Undoes the shifts of the previous call; otherwise each mouse move would push the
            // parts further.
            shift(t, entry, entry.source->GetStartTime());
        }
        // Close the gaps the parts leave...
        for (auto entry = selected.rbegin(); entry != selected.rend(); ++entry)
        {
            // A copied part leaves its original in place and so leaves no gap.
            if (entry->state == SongPartSelection::kAdded) continue;
            // Gaps are closed from the last to the first, because they are compared at their
            // original starts. With parts at 0 to 8 and 8 to 10 gone, one at 10 moves to 8 and
            // then to 0. In the other order it would move to 2 first and no longer count as behind
            // 8.
            const double initial = entry->source ? entry->source->GetStartTime() : entry->copy.GetStartTime();
            for (SongPartSelection& other : unselected)
                if (other.copy.GetStartTime() >= initial)
                    shift(t, other, other.copy.GetStartTime() - entry->copy.GetLength());
        }
        // ...and open them where they land.
        for (const SongPartSelection& entry : selected)
        {
            // A removed part lands nowhere. For the others, a part of length 2 that lands at 4
            // sends an unselected part at 4 to 6.
            if (entry.state == SongPartSelection::kRemoved) continue;
            for (SongPartSelection& other : unselected)
                if (other.copy.GetStartTime() >= entry.copy.GetStartTime())
                    shift(t, other, other.copy.GetStartTime() + entry.copy.GetLength());
        }
        for (const SongPartSelection& added : m_newParts[t])
        {
            if (added.state == SongPartSelection::kRemoved) continue;
            // A drawn part pushes selected and unselected parts alike, as it belongs to neither
            // list yet.
            for (SongPartList* list : {&unselected, &selected})
                for (SongPartSelection& other : *list)
                    if (other.copy.GetStartTime() >= added.copy.GetStartTime())
                        shift(t, other, other.copy.GetStartTime() + added.copy.GetLength());
        }
    }
}

// --- redraw

void EditorSongPanel::ClearNewParts()
{
    // Redrawn before the lists are emptied, as the entries' places are needed for it.
    InvalidateNewParts(false);
    for (SongPartList& list : m_newParts) list.clear();
}

void EditorSongPanel::InvalidateNewParts(bool clearLabels)
{
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (SongPartSelection& entry : m_newParts[t]) InvalidatePart(t, entry.copy, clearLabels);
}

// Invalidates one rectangle around the whole selection, from the first to the last track and from
// the earliest start to the latest end, including anything unselected in between.
void EditorSongPanel::InvalidateSelectedParts(bool clearLabels)
{
    double from = std::numeric_limits<double>::max();
    double to = 0.0;
    unsigned top = kNumTracks;
    unsigned bottom = 0;
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (SongPartSelection& entry : m_selectedParts[t])
        {
            if (clearLabels) entry.copy.ForceRecalcLabel();
            from = std::min(from, entry.copy.GetStartTime());
            to = std::max(to, entry.copy.GetEndTime());
            top = std::min(top, t);
            bottom = std::max(bottom, t);
        }
    // top still has its start value when no track has a selected part.
    if (top >= kNumTracks || !m_scrollPanel) return;
    const double ppq = GetPixelsPerQN();
    const int x = static_cast<int>(std::floor(ppq * from)) - 1;
    // Rounded outwards with a pixel to spare on each side. At 20.5 pixels per quarter note, 1 to 3
    // spans 20.5 to 61.5, which gives x 19 and a width of 44.
    const int width = static_cast<int>(std::ceil(ppq * to)) - static_cast<int>(std::floor(ppq * from)) + 2;
    const int h = static_cast<int>(m_trackHeight);
    m_scrollPanel->Invalidate(x, static_cast<int>(top) * h + kTimelineHeight - 1, width,
                              h * static_cast<int>(bottom - top + 1) + 2, m_scrollPanel.get());
}

// Expects the first of kNumTracks lists, not a single one; null is ignored. Sources are refreshed
// too, since later copies are made from them.
void EditorSongPanel::ForceRecalcPartLabels(std::vector<SongPartSelection>* lists)
{
    if (!lists) return;
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (SongPartSelection& entry : lists[t])
        {
            entry.copy.ForceRecalcLabel();
            if (entry.source) entry.source->ForceRecalcLabel();
        }
}

// --- what the part menu builds on

void EditorSongPanel::ShowPatternEditPanel(unsigned track, unsigned pattern)
{
    if (track >= kNumTracks || pattern >= SongPart::kNumberOfPatterns) return;
    // The engine goes first, then its pattern, and the switch of the page last, so the page opens
    // on the pattern that was asked for.
    Send(MT::e_selectEngine, static_cast<int32_t>(track), SValue(0));
    if (m_delegate)
        m_delegate->SendMessageToSynth(MT::e_selectPattern, static_cast<int32_t>(track), -1, -1,
                                       static_cast<int32_t>(pattern), -1, -1, SValue(false), SValue(0), SValue(0));
    // The editor shows the pattern page once both have gone.
    if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
        port->PostGlobalMessageToEditor(MT::e_switchToPatternPanel, {});
}
