// The row's mouse editing: the four tools, strokes, tied notes, value drags
// and fades, selection drags, deleting, templates during a stroke, the
// cursors and the wheel. Every change goes out through the row's edits.
#include "PatternEditorTrack.h"

#include "CtrlRoot.h"
#include "CtrlScrollView.h"
#include "CtrlToolTip.h"
#include "IEditorDelegate.h"
#include "InsertablePatterns.h"
#include "MessageType.h"
#include "Pad.h"
#include "PatternEditMessages.h"
#include "StepPattern.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <algorithm>

using VCtrl::CtrlEvent;
using VCtrl::GraphicsRect;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;

namespace {

constexpr const char* kChangedPattern = "Changed pattern";

void ShowCursor(const char* name)
{
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::GetMouseCursor(SString(name)));
}

void ShowArrow() { VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor)); }

// True when at least one of the given bits is set, so a combined mask asks for either key, not for
// both.
bool Held(int modifiers, int bit) { return (modifiers & bit) != 0; }

} // namespace

// --- Helpers ---------------------------------------------------------------------------

int PatternEditorTrack::TrackUnderPoint(const TPoint<int>& point) const
{
    const VCtrl::Ctrl* parent = GetParent();
    if (!parent) return -1;
    // The point is relative to this row, while the parent looks up children in its own
    // coordinates. For a row at y 40, a point at y 50 becomes 90, which may lie on the row below.
    // A control that is not a track row gives -1.
    const VCtrl::Ctrl* under = parent->ChildAtRelativePoint(TPoint<int>(point.x + X(), point.y + Y()));
    const auto* row = dynamic_cast<const PatternEditorTrack*>(under);
    return row ? static_cast<int>(row->GetTrackIndex()) : -1;
}

// Deselects in the whole current pattern, not only on this row: the track and step indices are -1.
void PatternEditorTrack::PostClearSelections()
{
    if (!m_delegate) return;
    PatternEditMessages::Send(m_delegate, MessageType::e_clearPatternSelections,
                              {m_delegate->GetCurrentEngineIndex(), -1, -1,
                               m_delegate->GetCurrentPatternOfCurrentEngineIndex(), -1, -1},
                              SValue(0), SValue(0), SValue(0));
}

// Reports a selection drag to the listeners, which do the actual moving or copying. One info
// object and one event are reused for the whole drag: the fields are filled first, then the event
// goes out with the notice as its ID, so a listener must read them during the call. The copy flag
// follows the Option key afresh each time.
void PatternEditorTrack::NotifyDrag(int notice, const TPoint<int>& point, int modifiers, bool started)
{
    if (!m_dragInfo) return;
    m_dragInfo->modifiers = modifiers;
    m_dragInfo->pointerX = point.x;
    m_dragInfo->pointerY = point.y;
    m_dragInfo->currentStep = GetIndexOfStepFromPoint(point);
    m_dragInfo->startStep = m_editStep;
    m_dragInfo->started = started;
    m_dragInfo->copy = Held(modifiers, CtrlEvent::kOption);
    m_dragEvent.SetUserID(SValue(notice));
    NotifyListeners(m_dragEvent);
}

// Forgets the left press and its stroke. It leaves m_selectionDrag alone on purpose of its
// callers: OnMouseLButtonUp still has to test it afterwards, and CancelDragInProgress clears it
// itself.
void PatternEditorTrack::ResetPressState()
{
    m_leftButtonDown = false;
    m_patternInserted = false;
    m_editStep = -1;
    m_previousDragStep = -1;
    m_brushStart = -1;
    m_brushEnd = -1;
    m_pressPoint = TPoint<int>(-1, -1);
    m_lastSent = {};
    m_stroke.clear();
    m_deleteStarted = false;
}

// Posts a note only where it differs from what this stroke already posted for the step, as a drag
// passes over the same steps again and again. Painting step 5 twice with duration 1 and no tie
// sends one message; a change to 0.5 sends another. A duration of 0 means off. Velocity is not
// compared: changes to it go out through DoSetVelocity.
void PatternEditorTrack::StrokeNoteOn(int step, float duration, bool tie)
{
    // Steps beyond the stroke's record have nothing to compare with, so each call sends.
    if (step < 0 || step >= static_cast<int>(m_stroke.size()))
    {
        DoSendNoteOnMessage(static_cast<unsigned>(step), m_velocity, duration, tie, -1);
        return;
    }
    StrokeStep& posted = m_stroke[static_cast<size_t>(step)];
    const StrokeStep want{duration == 0.0f ? StrokeStep::kOff : StrokeStep::kOn, duration, tie};
    // Two offs are equal whatever their tie flag says; for notes that are on, duration and tie
    // must match too.
    if (posted.state == want.state && (want.state == StrokeStep::kOff || (posted.duration == duration && posted.tie == tie)))
        return;
    // The first touch of a step in a stroke goes through DoSendNoteOnMessage, later changes
    // through the two more specific calls.
    if (posted.state == StrokeStep::kUnknown)
        DoSendNoteOnMessage(static_cast<unsigned>(step), m_velocity, duration, tie, -1);
    else if (want.state == StrokeStep::kOff)
        DoSendNoteOffMessage(static_cast<unsigned>(step), false, -1);
    else
        PostNoteOn(static_cast<unsigned>(step), m_velocity, duration, tie, -1);
    posted = want;
}

void PatternEditorTrack::StrokeNoteOff(int step)
{
    if (step >= 0 && step < static_cast<int>(m_stroke.size()))
    {
        StrokeStep& posted = m_stroke[static_cast<size_t>(step)];
        // Only a step this stroke has turned off itself is skipped. One it has not touched yet may
        // hold an older note, so its off message must go out.
        if (posted.state == StrokeStep::kOff) return;
        posted = StrokeStep{StrokeStep::kOff, 0.0f, false};
    }
    DoSendNoteOffMessage(static_cast<unsigned>(step), false, -1);
}

// --- Presses -------------------------------------------------------------------------

bool PatternEditorTrack::IsOverHandle(const TPoint<int>& point) const
{
    if (!m_handle || !m_handle->IsVisible()) return false;
    const VCtrl::TRect<int>& r = m_handle->GetRect();
    // Left and top edges belong to the handle, right and bottom do not: at x 10 with width 8 it
    // covers 10 to 17.
    return point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height;
}

// Sorts out a left press: first the cases that take no part in editing, then a fresh stroke, then
// deselecting, then the tool. False passes the press on, true consumes it, so a locked row or an
// engine with its pattern switched off swallows the press without any change.
bool PatternEditorTrack::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    // The handle's presses are its own, even those it leaves unhandled.
    if (IsOverHandle(point)) return false;
    if (!m_pattern) UpdatePatternAndTrackRefs();
    if (!m_areas || m_areas->empty()) return false;
    if (IsTrackLocked()) return true;
    if (m_delegate && !m_delegate->IsEnginesPatternPowerEnabled(m_delegate->GetCurrentEngineIndex())) return true;

    const int s = GetIndexOfStepFromPoint(point);
    m_editStep = s;
    m_previousDragStep = s;
    m_leftButtonDown = s != -1;
    m_patternInserted = false;
    m_lastSent = {};
    m_deleteStarted = false;
    // One new entry for each step area, so that notes posted by the last stroke cannot suppress
    // messages of this one.
    m_stroke.assign(m_areas->size(), StrokeStep{});
    if (s == -1) return true;
    m_pressPoint = point;
    m_currentPoint = point;
    // The row stays modal until the release. A branch that ends the press early has to resign
    // again, as the deselecting one below and DoSelectionDown do.
    BecomeModal();

    const bool shift = Held(modifiers, CtrlEvent::kShift);
    const Step* step = m_track ? m_track->GetStep(s) : nullptr;
    // The selection survives a press on one of its own sounding steps, which starts dragging it,
    // and a press with Shift.
    if (m_pattern && m_pattern->AreStepsSelectedInTheEditor() && m_track &&
        !(step && step->IsStepOn() && step->IsEditorSelected()) && !shift)
    {
        // A press beside the selection only deselects: the drag that
        // follows paints nothing either (it would have no undo entry).
        PostClearSelections();
        m_leftButtonDown = false;
        m_editStep = -1;
        ResignModal();
        return true;
    }

    if (shift)
    {
        switch (m_tool)
        {
        case Multi: SetCursorFromToolOnMouseMove(point, modifiers); return DoMultiDown(point, modifiers, true);
        case Selection: SetCursorFromTool(modifiers); return DoSelectionDown(point, modifiers);
        case Pen:
        case Delete:
            RecordPatternUndo(kChangedPattern);
            if (m_tool == Pen)
                SetCursorFromToolOnMouseMove(point, modifiers);
            else
                SetCursorFromTool(modifiers);
            return DoSelectionDown(point, modifiers);
        }
        return true;
    }
    switch (m_tool)
    {
    case Selection: SetCursorFromTool(modifiers); return DoSelectionDown(point, modifiers);
    case Pen:
        // The snapshot precedes the first message of the stroke, and moves record none, so one
        // undo takes back everything from press to release.
        RecordPatternUndo(kChangedPattern);
        SetCursorFromToolOnMouseMove(point, modifiers);
        return DoBrushDown(point, modifiers);
    case Delete:
        RecordPatternUndo(kChangedPattern);
        SetCursorFromTool(modifiers);
        // The press deletes at once through the same method as the moves. Since m_previousDragStep
        // was just set to this step, the range is that single step.
        DoDeleteMove(point, modifiers);
        return true;
    case Multi:
        RecordPatternUndo(kChangedPattern);
        SetCursorFromToolOnMouseMove(point, modifiers);
        return DoMultiDown(point, modifiers, true);
    }
    return true;
}

// Selects the pressed note and starts a drag, or gives the press up. Command toggles the note's
// selection, while a plain press on an unselected note replaces the old selection. A plain press
// on a selected note keeps the others, so that the group can be dragged. The result false lets the
// press go on to the container.
bool PatternEditorTrack::DoSelectionDown(const TPoint<int>& point, int modifiers)
{
    const int s = GetIndexOfStepFromPoint(point);
    const Step* step = m_pattern && m_track && s >= 0 ? m_track->GetStep(s) : nullptr;
    if (step && step->IsStepOn() && (!Held(modifiers, CtrlEvent::kShift) || m_tool == Multi))
    {
        const bool selected = step->IsEditorSelected();
        const int engine = m_delegate ? m_delegate->GetCurrentEngineIndex() : 0;
        const int slot = m_delegate ? m_delegate->GetCurrentPatternOfCurrentEngineIndex() : 0;
        const bool command = Held(modifiers, CtrlEvent::kCommand);
        if (!command && !selected) PostClearSelections();
        PatternEditMessages::Send(m_delegate, MessageType::e_setStepSelectionState,
                                  {engine, -1, -1, slot, static_cast<int>(m_trackIndex), s},
                                  SValue(command ? !selected : true), SValue(0), SValue(0));
        // The step editor reads the selection as the drag starts: it must
        // be in the model by then, also while the host plays no blocks.
        PatternEditMessages::ApplyPendingEditsIfIdle(m_delegate);
        NotifyDrag(kDragStart, point, modifiers, true);
        m_selectionDrag = true;
        Invalidate();
        return true;
    }
    // Not ours: the step container starts a rubber band.
    ResignModal();
    m_leftButtonDown = false;
    m_editStep = -1;
    return false;
}

// Begins a stroke at the edit step. An empty step gets a note at once; a step that is already on
// is left as it is, and only the moves that follow change its value or its length. The brushed
// range starts as this one step and is widened by DoBrushMove.
bool PatternEditorTrack::DoBrushDown(const TPoint<int>& point, int modifiers)
{
    const int e = m_editStep;
    if (e < 0 || !m_areas || e >= static_cast<int>(m_areas->size())) return true;
    const Step* step = m_track ? m_track->GetStep(e) : nullptr;
    const bool on = m_pattern && step && step->IsStepOn();
    const VFoundation::VObjectRef<Pad> pad = GetPad();
    // Decides how the whole drag behaves: one-shot pads are painted step by step, other pads with
    // notes that have a length.
    m_durationCapable = pad && !pad->IsOneShotPad();
    m_brushStart = m_brushEnd = e;
    // One before the first template, so the first right click during the stroke takes template 0,
    // or the last one with Option.
    m_templateCursor = -1;
    if (!on)
    {
        float duration = 1.0f;
        if (m_durationCapable && Held(modifiers, CtrlEvent::kOption))
        {
            // The note ends where the press fell inside the step.
            const GraphicsRect& area = (*m_areas)[static_cast<size_t>(e)];
            // In an area that starts at x 100 and is 40 wide, a press at 110 gives a duration of
            // 0.25.
            duration = std::clamp((static_cast<float>(point.x) - area.x) / area.width, 0.0f, 1.0f);
        }
        if (m_dragEditItem != Step::Volume && step)
            m_velocity = step->GetGraphStatus(static_cast<Step::StepGraphItems>(m_dragEditItem));
        StrokeNoteOn(e, duration, false);
    }
    // A press on the last step of a tied note lets the drag change the note's length; on an
    // earlier step of the chain the drag changes values only.
    if (on && m_durationCapable) m_extend = IsLastStepInDurationChain(static_cast<unsigned>(e));
    return true;
}

// Chooses the action of the Multi tool. With the left button a selected note starts a selection
// drag, and any other step drops the selection and is painted; the right button opens the menu or
// deletes.
bool PatternEditorTrack::DoMultiDown(const TPoint<int>& point, int modifiers, bool leftButton)
{
    if (Held(modifiers, CtrlEvent::kShift)) return DoSelectionDown(point, modifiers);
    if (leftButton)
    {
        if (!m_pattern) return false;
        if (!m_track)
        {
            PostClearSelections();
            return DoBrushDown(point, modifiers);
        }
        const int s = GetIndexOfStepFromPoint(point);
        const Step* step = s >= 0 ? m_track->GetStep(s) : nullptr;
        if (step && step->IsStepOn() && step->IsEditorSelected()) return DoSelectionDown(point, modifiers);
        PostClearSelections();
        if (m_dragEditItem != Step::Volume && step)
            m_velocity = step->GetGraphStatus(static_cast<Step::StepGraphItems>(m_dragEditItem));
        return DoBrushDown(point, modifiers);
    }
    const bool option = Held(modifiers, CtrlEvent::kOption);
    // The mode swaps the meaning of Option: with it off, a plain right click deletes and Option
    // opens the menu; with it on, the plain click opens the menu.
    if (option != m_rightClickMode)
    {
        // Remembered for OnMouseMove, which would otherwise delete steps as the mouse moves on
        // with the right button held.
        m_menuOpen = true;
        ShowArrow();
        DoShowMenu(point);
        Invalidate();
        return true;
    }
    m_menuOpen = false;
    DoDeleteMove(point, modifiers);
    return true;
}

bool PatternEditorTrack::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    // When selecting, the second press of a double click counts as a normal press, so quick clicks
    // are not lost. In the other cases it is left unhandled.
    if (Held(modifiers, CtrlEvent::kShift) || m_tool == Selection) return OnMouseLButtonDown(point, modifiers);
    return false;
}

// --- Moves ---------------------------------------------------------------------------

bool PatternEditorTrack::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    SetCursorFromToolOnMouseMove(point, modifiers);
    if (!m_leftButtonDown)
    {
        // The right button drags only with the Multi tool; with the others its press has just
        // opened the menu.
        if (!m_rightButtonDown || m_tool != Multi) return true;
        if (m_selectionDrag)
            DoSelectionMove(point, modifiers);
        else if (!m_menuOpen)
            DoDeleteMove(point, modifiers);
        return true;
    }
    const bool shift = Held(modifiers, CtrlEvent::kShift);
    switch (m_tool)
    {
    case Pen:
        if (shift)
            DoSelectionMove(point, modifiers);
        else
            DoBrushMove(point, modifiers);
        break;
    case Delete:
        if (shift)
            DoSelectionMove(point, modifiers);
        else
            DoDeleteMove(point, modifiers);
        break;
    case Selection: DoSelectionMove(point, modifiers); break;
    case Multi:
        if (m_selectionDrag)
            DoSelectionMove(point, modifiers);
        else
            DoBrushMove(point, modifiers);
        break;
    }
    return true;
}

// Continues a stroke in one of three ways: painting each step passed over for one-shot pads,
// changing only values when the press was not at a note's end, or stretching one tied note to the
// mouse. The brushed range only grows, so steps the mouse has left again still follow value
// changes.
void PatternEditorTrack::DoBrushMove(const TPoint<int>& point, int modifiers)
{
    // A template written during the stroke ends the painting.
    if (m_patternInserted || !m_areas || m_areas->empty()) return;
    int target = -1;
    bool across = false;
    if (m_pattern && m_pattern->IsMonoModeActive())
    {
        across = true;
        // In mono mode a one-shot stroke may change rows, and the note goes to the row under the
        // mouse. Outside every row the target is -1 and this row is painted.
        if (!m_durationCapable) target = TrackUnderPoint(point);
    }
    const int s = GetIndexOfStepFromPoint(point);
    if (s == -1) return;
    if (s > m_brushEnd)
        m_brushEnd = s;
    else if (s < m_brushStart)
        m_brushStart = s;
    const bool option = Held(modifiers, CtrlEvent::kOption);
    const int lastArea = static_cast<int>(m_areas->size()) - 1;

    if (!m_durationCapable)
    {
        // Every step between the last painted one and this one: a fast
        // stroke leaves no gaps.
        const int last = m_editStep;
        // Going from step 3 to 7 paints 3 to 7, and going back from 7 to 4 paints 4 to 7. The
        // repeated steps cost nothing on this row, since StrokeNoteOn drops them.
        const int from = last > s ? s : std::max(last, 0);
        const int to = std::min(std::max(last, s), lastArea);
        const bool own = target == -1 || target == static_cast<int>(m_trackIndex);
        for (int i = from; i <= to; ++i)
        {
            if (own)
                StrokeNoteOn(i, 1.0f, false);
            else
                DoSendNoteOnMessage(static_cast<unsigned>(i), m_velocity, 1.0f, false, target);
        }
        m_editStep = s;
        m_pressPoint = point;
        if (across) return;
        DoSetVelocity(point, s, m_brushStart, m_brushEnd, option && m_brushStart != m_brushEnd);
        return;
    }

    if (!m_extend)
    {
        // Moving left of the pressed step takes the steps there into the range whose value
        // changes.
        if (s < m_editStep) m_editStep = s;
        if (m_editStep != -1 && m_brushEnd != -1) DoSetVelocityNoFade(point, s, m_editStep, m_brushEnd);
        return;
    }

    // One tied note from the edit step to the mouse.
    int noteEnd = s;
    // The mouse has gone left of the note's start, which then moves with it. With the start at 5,
    // the brush end at 8 and the mouse at 3, steps 5 to 8 go off, then the loop writes 3 to 5 as
    // one note and finds 6 to 8 off already.
    if (s < m_editStep)
    {
        for (int i = m_editStep; i <= m_brushEnd; ++i) StrokeNoteOff(i);
        noteEnd = m_editStep;
        m_editStep = s;
    }
    for (int i = m_editStep; i <= m_brushEnd && i <= lastArea; ++i)
    {
        // Steps behind the mouse go silent when the note shrinks: starting at 2, brushed up to 6
        // and now at 4, it keeps 2 to 4 and turns off 5 and 6.
        if (i > noteEnd)
        {
            StrokeNoteOff(i);
            continue;
        }
        float duration = 1.0f;
        if (option && i == noteEnd)
        {
            const GraphicsRect& area = (*m_areas)[static_cast<size_t>(i)];
            duration = std::clamp((static_cast<float>(point.x) - area.x) / area.width, 0.0f, 1.0f);
        }
        // The first step starts the note untied; each later one is tied to the step before it.
        StrokeNoteOn(i, duration, i > m_editStep);
    }
    if (m_editStep != -1 && m_brushEnd != -1) DoSetVelocityNoFade(point, s, m_editStep, m_brushEnd);
}

// Gives all steps of the range one value. The mouse changes it by 0.005 per pixel, so 20 pixels up
// add 0.1. Because m_currentPoint follows each call and the value is clamped, turning round at a
// limit takes effect at once. Reverse has only two states: 1 in the upper half of the row, 0 in
// the lower.
void PatternEditorTrack::DoSetVelocityNoFade(const TPoint<int>& point, int /*step*/, int start, int end)
{
    if (start == -1 || end == -1 || !m_pattern || !m_track) return;
    float v = m_dragEditItem == Step::Reverse
                  ? (point.y < Height() / 2 ? 1.0f : 0.0f)
                  : m_velocity + static_cast<float>(m_currentPoint.y - point.y) * 0.005f;
    v = std::clamp(v, 0.0f, 1.0f);
    m_currentPoint = point;
    m_velocity = v;
    // Listeners hear the value on each call, even when the test below finds nothing new to post.
    NotifyListeners(CtrlEvent(this, SValue(static_cast<int>(kValueChanged)), SValue(v)));
    const int lo = std::min(start, end);
    const int hi = std::max(start, end);
    // The same value over the same steps went out last time: a mouse held
    // still posts nothing.
    const SentValues sent{false, lo, hi, v};
    if (sent == m_lastSent) return;
    m_lastSent = sent;
    for (int i = lo; i <= hi; ++i) DoSendVelocitySetMessage(static_cast<unsigned>(i), v);
}

// Sends a ramp over the brushed steps when fading with the mouse outside the step, and one common
// value otherwise. The ramp leaves m_velocity unchanged, as it is the end that stays fixed.
void PatternEditorTrack::DoSetVelocity(const TPoint<int>& point, int s, int start, int end, bool fade)
{
    if (start == -1 || end == -1 || !m_areas || s < 0 || s >= static_cast<int>(m_areas->size())) return;
    const GraphicsRect& area = (*m_areas)[static_cast<size_t>(s)];
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
    if (!fade || inside)
    {
        DoSetVelocityNoFade(point, s, start, end);
        return;
    }
    const int lo = std::min(start, end);
    const int hi = std::max(start, end);
    const float n = static_cast<float>(std::max(hi - lo, 1));
    const float V = m_velocity;
    // The fade has its full range over six step heights: at a height of 20 the reach is 120, so a
    // mouse 60 pixels outside gives t 0.5.
    const int reach = Round(area.height * 6.0f);
    const auto distance = [reach](float d) {
        return reach > 0 ? std::clamp(static_cast<float>(Round(d)) / static_cast<float>(reach), 0.0f, 1.0f) : 1.0f;
    };
    const float bottom = area.y + area.height;
    bool below = false;
    float t = 0.0f;
    if (y > bottom)
    {
        below = true;
        t = distance(y - bottom);
    }
    else if (y < area.y)
    {
        t = distance(area.y - y);
    }
    else
    {
        return; // beside the step within the row
    }
    // Keyed by the far end and the side, so the same ramp is not sent twice.
    const SentValues sent{true, lo, hi, below ? -1.0f - t : t};
    if (sent == m_lastSent) return;
    m_lastSent = sent;
    for (int k = 0; k <= hi - lo; ++k)
    {
        const float kf = static_cast<float>(k);
        // Below the row the first step keeps V and the last gets 1 - t; above it is the other way
        // round. With V 0.8, t 0.5 and five steps, below gives 0.8, 0.725, 0.65, 0.575 and 0.5.
        const float value = below ? V - kf * (V + t - 1.0f) / n : (1.0f - t) + kf * (V - (1.0f - t)) / n;
        DoSendVelocitySetMessage(static_cast<unsigned>(lo + k), value);
    }
}

void PatternEditorTrack::DoSelectionMove(const TPoint<int>& point, int modifiers)
{
    // Only a drag that DoSelectionDown has started is reported; other moves have no kDragStart
    // before them.
    if (!m_selectionDrag) return;
    ShowCursor(Held(modifiers, CtrlEvent::kOption) ? "DragCopy" : "Drag");
    NotifyDrag(kDragMove, point, modifiers, false);
}

// Deletes the steps between the last position and this one, so a fast drag leaves no gaps. The
// mouse may wander to another row, which then becomes the target.
void PatternEditorTrack::DoDeleteMove(const TPoint<int>& point, int /*modifiers*/)
{
    const int s = GetIndexOfStepFromPoint(point);
    if (s == -1) return;
    const Step* step = m_track ? m_track->GetStep(s) : nullptr;
    if (m_delegate && m_pattern && step && step->IsStepOn() && step->IsEditorSelected() &&
        m_pattern->AreStepsSelectedInTheEditor())
    {
        // The whole selection goes.
        PatternEditMessages::Send(m_delegate, MessageType::e_clearSelectedStepsInPattern,
                                  {m_delegate->GetCurrentEngineIndex(), -1, -1,
                                   m_delegate->GetCurrentPatternOfCurrentEngineIndex(), -1, -1},
                                  SValue(0), SValue(0), SValue(0));
        return;
    }
    const int target = TrackUnderPoint(point);
    const int previous = m_previousDragStep;
    int from = previous == -1 ? s : std::min(previous, s);
    int to = std::max(previous, s);
    // On the same row the previous step is left out: from 3 to 7 deletes 4 to 7, from 7 back to 4
    // deletes 4 to 6. On a change of row it is included, as it has not been deleted there.
    if (m_deleteStarted && target == m_deleteTarget && previous != -1)
    {
        // The drag deleted the previous step on this row already: a mouse
        // held still deletes nothing more.
        if (s == previous) return;
        from = s < previous ? s : previous + 1;
        to = s < previous ? previous - 1 : s;
    }
    for (int i = from; i <= to; ++i) DoSendNoteOffMessage(static_cast<unsigned>(i), true, target);
    m_deleteStarted = true;
    m_deleteTarget = target;
    m_previousDragStep = s;
}

// --- Releases, the right button, the wheel --------------------------------------------

bool PatternEditorTrack::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    ResetPressState();
    SetCursorFromToolOnMouseMove(point, modifiers);
    ResignModal();
    // The flag outlives the reset above, so the listeners still get their kDragEnd, and it is
    // cleared only after they have been told.
    if (m_selectionDrag)
    {
        NotifyDrag(kDragEnd, point, modifiers, true);
        m_selectionDrag = false;
    }
    return true;
}

bool PatternEditorTrack::OnMouseRButtonDown(const TPoint<int>& point, int modifiers)
{
    // The handle's reset: the handle declines the press it acted on (and
    // has moved away from under it), so it comes on to this row.
    if (m_handleTookRightPress)
    {
        // Cleared at once, so that it stops this one press and not the next.
        m_handleTookRightPress = false;
        return false;
    }
    // While a left stroke is held the handle is not considered, so a right click over it still
    // inserts a template.
    if (!m_areas || m_areas->empty() || (!m_leftButtonDown && IsOverHandle(point))) return false;
    if (!m_leftButtonDown)
    {
        const int s = GetIndexOfStepFromPoint(point);
        m_editStep = s;
        m_previousDragStep = s;
        m_deleteStarted = false;
        m_rightButtonDown = s != -1;
        m_pressPoint = point;
        m_currentPoint = point;
        BecomeModal();
        SetCursorFromTool(modifiers);
        if (m_tool == Multi)
        {
            RecordPatternUndo(kChangedPattern);
            DoMultiDown(point, modifiers, false);
        }
        else
        {
            ShowArrow();
            DoShowMenu(point);
            Invalidate();
        }
        return true;
    }
    // A right click while a pen stroke is held writes the next template
    // over the brushed steps. Not during a selection drag: it has no range.
    if (m_durationCapable || (m_tool != Pen && m_tool != Multi) || m_selectionDrag || m_brushStart == -1)
        return false;
    const int n = static_cast<int>(InsertablePatterns::GetNumberOfInsertablePatterns());
    if (n <= 0) return true;
    if (Held(modifiers, CtrlEvent::kOption))
        m_templateCursor = m_templateCursor - 1 < 0 ? n - 1 : m_templateCursor - 1;
    else
        m_templateCursor = m_templateCursor + 1 >= n ? 0 : m_templateCursor + 1;
    InsertEuclidPattern(static_cast<unsigned>(m_templateCursor), m_brushStart, m_brushEnd);
    // From here to the release DoBrushMove does nothing, or the next move would paint over the
    // template.
    m_patternInserted = true;
    return true;
}

bool PatternEditorTrack::OnMouseRButtonUp(const TPoint<int>& /*point*/, int /*modifiers*/)
{
    // This release belongs to a template click; the left stroke goes on and must stay modal.
    if (m_leftButtonDown) return true;
    ResignModal();
    m_rightButtonDown = false;
    m_editStep = -1;
    m_previousDragStep = -1;
    Invalidate();
    return true;
}

bool PatternEditorTrack::OnMouseWheel(const TPoint<int>& /*point*/, float delta, int modifiers)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (root && root->GetToolTip()) root->GetToolTip()->HideToolTip();
    // The nearest scroll view, or the one above it when there is one: the
    // editor's own scroller, not a lane's.
    VCtrl::CtrlScrollView* nearest = nullptr;
    VCtrl::CtrlScrollView* above = nullptr;
    for (VCtrl::Ctrl* c = GetParent(); c; c = c->GetParent())
    {
        auto* view = dynamic_cast<VCtrl::CtrlScrollView*>(c);
        if (!view) continue;
        if (!nearest)
        {
            nearest = view;
            continue;
        }
        above = view;
        break;
    }
    VCtrl::CtrlScrollView* target = above ? above : nearest;
    // The row has no wheel action of its own. Without a scroll view among its parents the event
    // counts as unhandled.
    return target ? target->OnMouseWheel(TPoint<int>(0, 0), delta, modifiers) : false;
}

// Abandons a selection drag without a kDragEnd, so the listeners do not carry out a drop. With no
// such drag it does nothing, and a paint stroke is left running.
void PatternEditorTrack::CancelDragInProgress()
{
    if (!m_selectionDrag) return;
    ResetPressState();
    SetCursorFromTool(0);
    ResignModal();
    m_selectionDrag = false;
}

// --- Cursors -------------------------------------------------------------------------

bool PatternEditorTrack::OnMouseEntered()
{
    SetCursorFromTool(0);
    return true;
}

bool PatternEditorTrack::OnMouseExited()
{
    // During a drag the tool's cursor stays on even when the mouse leaves the row.
    if (!IsModal()) ShowArrow();
    return true;
}

void PatternEditorTrack::SetCursorFromTool(int modifiers)
{
    switch (m_tool)
    {
    case Pen: ShowCursor("Pen"); return;
    case Delete: ShowCursor("Delete"); return;
    case Selection: ShowCursor("Selection"); return;
    case Multi:
        // Either key is enough, as both make the Multi tool select.
        ShowCursor(Held(modifiers, CtrlEvent::kShift | CtrlEvent::kCommand) ? "Selection" : "Multi");
        return;
    }
    ShowArrow();
}

// Picks the cursor that tells what a press here would do. The order matters: a locked track
// overrides everything, and Shift comes before any thought of resizing.
void PatternEditorTrack::SetCursorFromToolOnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (IsTrackLocked())
    {
        ShowCursor("NotAllowed");
        return;
    }
    const bool shift = Held(modifiers, CtrlEvent::kShift);
    if (m_tool == Delete || m_tool == Selection)
    {
        if (m_tool == Delete && shift)
            ShowCursor("Selection");
        else
            SetCursorFromTool(modifiers);
        return;
    }
    if (m_tool != Pen && m_tool != Multi)
    {
        SetCursorFromTool(modifiers);
        return;
    }
    const char* own = m_tool == Pen ? "Pen" : "Multi";
    if (shift)
    {
        ShowCursor("Selection");
        return;
    }
    const VFoundation::VObjectRef<Pad> pad = GetPad();
    // One-shot notes have no length to drag, so the tool's own cursor stays.
    if (!pad || pad->IsOneShotPad())
    {
        ShowCursor(own);
        return;
    }
    if (m_leftButtonDown)
    {
        ShowCursor("ResizeRightThin");
        return;
    }
    // Over the end of a tied note a press resizes it.
    const int s = GetIndexOfStepFromPoint(point);
    const Step* step = m_track && s >= 0 ? m_track->GetStep(s) : nullptr;
    // Selected notes are excepted, because a press on one with the Multi tool drags the selection
    // instead of resizing.
    const bool end = step && step->IsStepOn() && !step->IsEditorSelected() &&
                     IsLastStepInDurationChain(static_cast<unsigned>(s));
    ShowCursor(end ? "ResizeRightThin" : own);
}
