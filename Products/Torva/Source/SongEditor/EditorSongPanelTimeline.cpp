// The song ruler: a press and drag scrubs the song position, and while the
// internal loop is active its two ends and its body are dragged. Every move
// re-sends the whole result computed from the press, so the loop follows
// the sequencer's answers; loop changes record no undo step.
#include "EditorSongPanel.h"

#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "CursorNames.h"
#include "EditorSongTrackScrollPanel.h"
#include "EditorSongTrackTimelinePanel.h"
#include "IEditorDelegate.h"
#include "ISongEditorDelegate.h"
#include "MessageType.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <algorithm>
#include <cmath>

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;

namespace {

constexpr const char kCursorNotAllowed[] = "NotAllowed";
constexpr const char kCursorDrag[] = "Drag";

} // namespace

// Converts a pixel to a time on the snap grid. At 20 pixels per quarter note, x = 44 is 2.2 and
// becomes 2 with a snap of 1. A scale of 0 yields 0 instead of a division by zero.
double EditorSongPanel::SnappedQN(int x) const
{
    const double ppq = GetPixelsPerQN();
    return ppq > 0.0 ? SongPart::QuantizeTimeToStepRound(x / ppq, GetSnapQN()) : 0.0;
}

// Decides in pixels, so the handles keep their size at any zoom.
EditorSongPanel::LoopHit EditorSongPanel::HitTestLoop(int x) const
{
    if (!m_song) return kLoopMissed;
    const double ppq = GetPixelsPerQN();
    const int xs = static_cast<int>(ppq * m_song->GetCurrentLoopStartQN());
    const int xe = static_cast<int>(ppq * m_song->GetCurrentLoopEndQN());
    // Both limits are exclusive: a point exactly kLoopReach pixels outside an end already misses.
    if (!(xs - kLoopReach < x && x < xe + kLoopReach)) return kLoopMissed;
    const int ds = std::abs(x - xs);
    const int de = std::abs(x - xe);
    // The nearer end wins if it is within kLoopHandleReach, and a tie goes to the end handle. With
    // ends at 100 and 104 and a reach of at least 2, x = 102 takes the end handle, so a very short
    // loop can still be pulled longer.
    if (ds <= kLoopHandleReach && ds < de) return kLoopStartHandle;
    if (ds < de || de > kLoopHandleReach) return kLoopBody;
    return kLoopEndHandle;
}

void EditorSongPanel::TimelineControlEvent(const CtrlEvent& event)
{
    if (!m_timelinePanel || event.GetSender() != m_timelinePanel.get()) return;
    const VCtrl::TRect<int>& strip = m_timelinePanel->GetRect();
    // The event's point is relative to the strip; adding the strip's origin gives the point that
    // the press and move handlers work with.
    const TPoint<int> p(event.GetPoint().x + strip.x, event.GetPoint().y + strip.y);
    const double ppq = GetPixelsPerQN();
    const double qn = ppq > 0.0 ? event.GetPoint().x / ppq : 0.0;
    switch (event.GetEventID())
    {
    case CtrlEvent::eMouseMove: TimelineMouseMove(p, qn, event); break;
    case CtrlEvent::eMouseLButtonDown:
        TimelineMouseLeftDown(p, qn, event);
        // The strip keeps the mouse until the release.
        if (VCtrl::CtrlRoot* root = GetRoot()) root->SetModalCtrl(m_timelinePanel.get());
        break;
    case CtrlEvent::eMouseLButtonUp:
        // The modal state is given up only if the strip still holds it, so another control that
        // took it meanwhile keeps it. The drag itself ends in either case.
        if (VCtrl::CtrlRoot* root = GetRoot(); root && root->GetModalCtrl() == m_timelinePanel.get())
            root->SetModalCtrl(nullptr);
        m_operation = kOperationNone;
        m_scrollTarget = kNoScrollTarget;
        break;
    case CtrlEvent::eMouseExited: SetCursorNamed(nullptr); break;
    default: break;
    }
    m_lastMouse = p;
}

void EditorSongPanel::TimelineMouseLeftDown(const TPoint<int>& p, double, const CtrlEvent&)
{
    if (!m_song) return;
    m_rulerPress = p;
    // MoveLoop adds the whole drag distance to these two values. Taking the current loop instead
    // would add the distance again on each move, as the loop follows the answers.
    m_loopStartAtPress = m_song->GetCurrentLoopStartQN();
    m_loopEndAtPress = m_song->GetCurrentLoopEndQN();
    // The loop can be grabbed only below the top band and only while it is active and the host's
    // loop is not in charge. Any other press falls through to scrubbing, also one in the top band
    // right above the loop.
    if (p.y >= kRulerTopBand && m_song->IsLoopActive() && !m_song->IsHostLoopEnabled())
    {
        switch (HitTestLoop(p.x))
        {
        case kLoopStartHandle: m_operation = kOperationDragLoopStart; return;
        case kLoopBody: m_operation = kOperationMoveLoop; return;
        case kLoopEndHandle: m_operation = kOperationDragLoopEnd; return;
        case kLoopMissed: break;
        }
    }
    ResetCurrentTime(SnappedQN(p.x));
    m_operation = kOperationScrub;
}

void EditorSongPanel::TimelineMouseMove(const TPoint<int>& p, double, const CtrlEvent&)
{
    if (!m_song) return;
    switch (m_operation)
    {
    case kOperationNone:
    {
        // The press's top band does not apply to hovering.
        const LoopHit hit = m_song->IsLoopActive() ? HitTestLoop(p.x) : kLoopMissed;
        if (hit == kLoopMissed)
            SetCursorNamed(nullptr);
        else if (m_song->IsHostLoopEnabled())
            SetCursorNamed(kCursorNotAllowed);
        else
            SetCursorNamed(hit == kLoopStartHandle ? Defines::kCursorTypeResizeLeft
                           : hit == kLoopBody      ? kCursorDrag
                                                   : Defines::kCursorTypeResizeRight);
        return;
    }
    // The ends follow the pointer's absolute time, while the body needs the distance from the
    // press: pressed at 100 and now at 140, with 20 pixels per quarter note, the loop moves by 2.
    case kOperationDragLoopStart: ChangeLoopStart(SnappedQN(p.x)); break;
    case kOperationDragLoopEnd: ChangeLoopEnd(SnappedQN(p.x)); break;
    case kOperationMoveLoop: MoveLoop(SnappedQN(p.x - m_rulerPress.x)); break;
    case kOperationScrub:
    {
        const double t = SnappedQN(p.x);
        // Only a drag moves the insert marker; the press alone sets just the song position. The
        // marker moves even when ResetCurrentTime declines to act.
        m_insertPosition = SongPart::QuantizeTimeRound(t);
        if (m_scrollPanel) m_scrollPanel->SetInsertMarkerPosition(m_insertPosition);
        ResetCurrentTime(t);
        break;
    }
    default: return;
    }
    // Reached only by the ruler's own drags, since the other cases return. The inner maximum keeps
    // the upper bound at 0 or more, because std::clamp requires it not to be below the lower one.
    if (m_scrollPanel) m_scrollTarget = std::clamp(p.x, 0, std::max(m_scrollPanel->Width() - 1, 0));
}

void EditorSongPanel::ResetCurrentTime(double qn)
{
    // A host-slaved or inactive song keeps the host's position.
    if (!m_song || !m_delegate || !m_song->IsActive() || m_delegate->IsSlavedToHost()) return;
    m_delegate->SendMessageToSynth(MT::e_setCurrentTime, -1, -1, -1, -1, -1, -1, SValue(qn), SValue(0), SValue(0));
    // The panel is told at once instead of waiting for the sequencer to report the new position.
    if (m_scrollPanel) m_scrollPanel->SetSongPosition(qn);
}

// Only sends the request. The song's own loop values are not written here, so a read right after
// it may still give the old range.
void EditorSongPanel::SendLoopRange(double start, double end)
{
    if (m_delegate)
        m_delegate->SendMessageToSynth(MT::e_songSetInternalLoopRange, -1, -1, -1, -1, -1, -1, SValue(start),
                                       SValue(end), SValue(0));
}

void EditorSongPanel::ChangeLoopStart(double qn)
{
    if (!m_song) return;
    const double end = m_song->GetCurrentLoopEndQN();
    // The start stays at least one quarter note before the end: with an end of 4, a pointer at 3.5
    // gives 3, and a pointer at -2 gives 0.
    SendLoopRange(SongPart::QuantizeTimeRound(std::min(std::max(qn, 0.0), end - 1.0)), end);
}

void EditorSongPanel::ChangeLoopEnd(double qn)
{
    if (!m_song) return;
    const double start = m_song->GetCurrentLoopStartQN();
    // The counterpart for the end, with no upper limit: with a start of 4, a pointer at 4.5 gives
    // 5.
    SendLoopRange(start, SongPart::QuantizeTimeRound(std::max(qn, start + 1.0)));
}

void EditorSongPanel::MoveLoop(double delta)
{
    // From the loop as it was at the press: its length does not change and
    // it never starts before 0.
    delta = std::max(delta, -m_loopStartAtPress);
    // A loop from 2 to 6 dragged by -3 has its distance cut to -2 and becomes 0 to 4.
    SendLoopRange(m_loopStartAtPress + delta, m_loopEndAtPress + delta);
}
