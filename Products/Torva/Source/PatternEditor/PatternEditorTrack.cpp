/*
 * Draws one track of the current pattern as a row of steps, carries the handle that sets the
 * track's length and turns gestures and menu commands into messages. The step areas come from
 * outside and fix where everything stands; pattern and track are looked up through the delegate
 * and kept until the next lookup, so they must be refreshed after the engine, pattern or track
 * index changes. The edits here do not write to the model: they send messages addressed by engine,
 * track, pattern slot and step, and drawing reads back what the model then holds. Picked menu
 * entries return to the row as custom events.
 */
#include "PatternEditorTrack.h"

#include "Binding.h"
#include "Convertor.h"
#include "Clipboard.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Engine.h"
#include "EngineState.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "InsertablePatterns.h"
#include "Layer.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "PatternEditMessages.h"
#include "PatternEditorTrackMarkerRenderer.h"
#include "PatternEditorTrackStyle.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using VCtrl::CtrlEvent;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::VColour;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Style = PatternEditorTrackStyle;

V_IMPLEMENT_CLASS_RECORD(PatternEditorTrack, VCtrl::Ctrl, "PatternEditorTrack")
V_IMPLEMENT_CLASS_NO_FACTORY(PatternEditorTrack)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(PatternEditorTrack)

namespace {

// Bounds the loops over a pattern's tracks: the search for a soloed track and a length change for
// all tracks.
constexpr int kAllTracks = 64;

// Cuts towards zero, unlike Round: 7.9 becomes 7.
int Truncate(float value) { return static_cast<int>(value); }

SColour StyleColour(const VCtrl::Ctrl* control, unsigned index, const SColour& fallback)
{
    return VCtrl::CtrlStyle::GetColour(control, index, fallback);
}

SColour Pink() { return SColour(VColour::Pink()); }

// Both spans overlap by more than nothing.
bool Overlaps(float start, float length, int otherStart, int otherLength)
{
    // The overlap is the smaller end minus the larger start, so touching spans do not count: 10 to
    // 15 against 15 to 20 gives 0.
    const float end = std::min(start + length, static_cast<float>(otherStart + otherLength));
    return end - std::max(start, static_cast<float>(otherStart)) > 0.0f;
}

} // namespace

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. Adding 0.5 to negative values as
// well would turn -2.7 into -2, because the cast cuts towards zero.
int PatternEditorTrack::Round(float value)
{
    return static_cast<int>(value < 0.0f ? value - 0.5f : value + 0.5f);
}

// A derived row passes its own class record; null means this class. The drag record keeps a plain
// pointer back to the row, which the destructor has to clear.
PatternEditorTrack::PatternEditorTrack(unsigned int track, VFoundation::VClass* cls)
    : Ctrl(cls ? cls : TheClass()), m_trackIndex(track)
{
    SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("TrackStyle")));
    m_dragInfo = VFoundation::MakeRef<PatternEditor::PatternEditorDragInfo>();
    m_dragInfo->source = this;
    m_dragInfo->startTrack = static_cast<int>(track);
    VFoundation::SValue record;
    record.SetValueToObject(m_dragInfo.get());
    // A custom event; its user id is set for each notice.
    m_dragEvent = CtrlEvent(this, VFoundation::SValue(), record);
    m_rightClickMode = Options::ReadBoolean(SString(OptionKeys::kOptionKeyPatternEditorRightClickMenu), false);

    m_handle = VCtrl::CtrlButton::NewTyped();
    // A provisional place at the right edge; the handle gets its real position once SetStepAreas
    // has step areas to measure.
    m_handle->Init(0, TRect<int>(Width() - 10, 0, 10, 15), this);
    m_handle->SetRenderer(static_cast<VCtrl::GraphicsRenderer*>(
        VFoundation::VClass::Singleton(PatternEditorTrackMarkerRenderer::TheClass())));
    m_handle->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("PatternTrackMarkerStyle")));
    m_handle->SetBoundsResizeMode(2);
    m_handle->SetIsMomentary(true);
    // A drag runs through three of these listeners: the press makes the handle modal, moves shift
    // it, the release snaps it to a step and posts the length. A right press resets the length
    // instead. The lambdas hold a bare pointer to the row, so the destructor removes them.
    m_handle->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { HandlePressed(); });
    m_handle->SetListener(CtrlEvent::eMouseMove, [this](const CtrlEvent& event) { HandleMoved(event); });
    m_handle->SetListener(CtrlEvent::eMouseRButtonDown, [this](const CtrlEvent& event) { HandleReset(event); });
    m_handle->SetListener(CtrlEvent::eMouseLButtonUp, [this](const CtrlEvent& event) { HandleReleased(event); });
}

PatternEditorTrack::~PatternEditorTrack()
{
    // Event and drag record can be referenced from elsewhere after the row is gone, so both lose
    // their pointer to it.
    m_dragEvent.SetSender(nullptr);
    if (m_dragInfo) m_dragInfo->source = nullptr;
    // A row dropped without ever leaving a window must not stay the
    // delegate of a registered handle.
    UnregisterHandleForLearn();
    // The button is reference counted and may outlive the row; its listeners would then call into
    // a destroyed object.
    if (m_handle) m_handle->RemoveAllListeners();
}

bool PatternEditorTrack::Init(int id, const TRect<int>& rect, VCtrl::Ctrl* parent, VCtrl::ICtrlListener* listener)
{
    return Ctrl::Init(id, rect, parent, listener);
}

// Changing the tool ends any gesture in progress: press, right button, selection drag and modal
// state all go, so a drag begun with one tool is not carried on under the rules of another.
void PatternEditorTrack::SetTool(ToolType tool)
{
    m_tool = tool;
    ResetPressState();
    m_rightButtonDown = false;
    m_selectionDrag = false;
    ResignModal();
    Invalidate();
}

// The item decides three things: the value drawn over the steps, the message
// DoSendVelocitySetMessage sends and whether a new note takes its velocity or full volume.
void PatternEditorTrack::SetDragEditItem(int item)
{
    m_dragEditItem = item;
    Invalidate();
}

void PatternEditorTrack::SetDrawDurations(bool draw)
{
    m_drawDurations = draw;
    Invalidate();
}

// --- The model ------------------------------------------------------------------

void PatternEditorTrack::SetDelegate(IEditorDelegate* delegate)
{
    // Must come before the switch: unregistering asks m_delegate for the learning controller, and
    // after the switch that would be the new one while the old one kept the handle.
    UnregisterHandleForLearn();
    EditorDelegateUser::SetDelegate(delegate);
    RegisterHandleForLearn();
}

void PatternEditorTrack::RegisterHandleForLearn()
{
    if (!m_delegate || !m_handle) return;
    if (ILearningController* learning = m_delegate->GetLearningController())
    {
        // The row itself is passed along as the one that describes the handle;
        // GetBindingForControl below gives the answer.
        learning->AddLearnableControl(m_handle.get(), this, true);
        m_learnRegistered = true;
    }
}

void PatternEditorTrack::UnregisterHandleForLearn()
{
    // The flag makes a second call harmless, which matters because leaving the window and
    // destruction both come through here.
    if (!m_learnRegistered || !m_delegate || !m_handle) return;
    m_learnRegistered = false;
    if (ILearningController* learning = m_delegate->GetLearningController())
        learning->RemoveLearnableControl(m_handle.get(), false);
}

void PatternEditorTrack::AboutToBeDisconnectedFromRoot()
{
    UnregisterHandleForLearn();
    Ctrl::AboutToBeDisconnectedFromRoot();
}

// The index is stored first, since the lookup of the track and the binding's path and message are
// all built from it. The rebind comes last, so that the learned control follows the row to its new
// track.
void PatternEditorTrack::SetTrackIndex(unsigned int track)
{
    m_trackIndex = track;
    if (m_dragInfo) m_dragInfo->startTrack = static_cast<int>(track);
    UpdatePatternAndTrackRefs();
    if (!m_delegate || !m_handle) return;
    if (ILearningController* learning = m_delegate->GetLearningController())
        learning->RebindLearnableControl(m_handle.get());
}

void PatternEditorTrack::UpdatePatternAndTrackRefs()
{
    // Without a delegate the references stay as they were.
    if (!m_delegate) return;
    // Both are dropped before the lookup, so a missing pattern cannot leave a track of the former
    // pattern behind.
    m_pattern = nullptr;
    m_track = nullptr;
    m_pattern = m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(),
                                       m_delegate->GetCurrentPatternOfCurrentEngineIndex());
    if (m_pattern) m_track = m_pattern->GetTrack(m_trackIndex);
}

VObjectRef<Pad> PatternEditorTrack::GetPad() const
{
    if (!m_delegate) return {};
    // A track and its pad share one number: row 5 belongs to pad 5 of the current engine.
    return m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex));
}

bool PatternEditorTrack::IsTrackLocked() const
{
    return (m_track && m_track->IsObjectLocked()) || (m_pattern && m_pattern->IsObjectLocked());
}

// Tells whether a note's end lies in this step. A one-shot pad, or no pad, has no chains, so each
// step ends its own; the pattern's last step ends one too. Otherwise the step must be on and the
// next one not tied to it: with 3 on, 4 tied to it and 5 untied, 3 gives false and 4 gives true.
bool PatternEditorTrack::IsLastStepInDurationChain(unsigned int step) const
{
    if (!m_delegate) return false;
    const VObjectRef<Pad> pad = GetPad();
    if (!pad || pad->IsOneShotPad()) return true;
    if (!m_pattern) return false;
    if (step + 1 >= m_pattern->GetNumberOfSteps()) return true;
    if (!m_track) return false;
    const Step* current = m_track->GetStep(static_cast<int>(step));
    const Step* next = m_track->GetStep(static_cast<int>(step) + 1);
    return current && current->IsStepOn() && !(next && next->IsTiedToPrevious());
}

// --- Geometry -----------------------------------------------------------------------

int PatternEditorTrack::GetIndexOfStepFromPoint(const TPoint<int>& p) const
{
    // Only x counts, so a point above or below the steps still finds one. Both edges belong to an
    // area and the first match wins: with areas 0 to 20 and 20 to 40, x 20 gives step 0. A gap or
    // missing areas give -1.
    if (!m_areas) return -1;
    const float x = static_cast<float>(p.x);
    for (size_t i = 0; i < m_areas->size(); ++i)
    {
        const GraphicsRect& area = (*m_areas)[i];
        if (area.x <= x && x <= area.x + area.width) return static_cast<int>(i);
    }
    return -1;
}

int PatternEditorTrack::EndOfLastArea() const
{
    // The areas must exist and not be empty; the callers check that. The result lies one pixel
    // past the last area: x 300 and width 20 give 321.
    const GraphicsRect& last = m_areas->back();
    return Round(last.x + 1.0f + last.width);
}

void PatternEditorTrack::MoveHandleTo(int x)
{
    if (m_handle) m_handle->SetX(x);
}

void PatternEditorTrack::SetStepAreas(StepAreas areas)
{
    m_areas = std::move(areas);
    // With no areas there is nothing to place or draw, so the references are released too.
    if (!m_areas || !m_handle)
    {
        m_pattern = nullptr;
        m_track = nullptr;
        return;
    }
    if (m_areas->empty()) return;
    // The end is the default position, so the handle is placed even if no track can be found
    // below.
    MoveHandleTo(EndOfLastArea());
    UpdatePatternAndTrackRefs();
    if (!m_track) return;
    const unsigned length = m_track->GetTrackLength();
    // A length of n puts the handle on the left edge of area n, the first step outside the track:
    // length 12 of 16 stands at area 12. A length that reaches the last area keeps the end
    // position.
    if (length < m_areas->size()) MoveHandleTo(Round((*m_areas)[length].x));
}

// Looks the track up again before placing the handle, so it suits a changed length or pattern.
// Unlike SetStepAreas it leaves the handle where it is when there is no track.
void PatternEditorTrack::UpdateDragArrowPosition()
{
    UpdatePatternAndTrackRefs();
    if (!m_track || !m_areas || m_areas->empty() || !m_handle) return;
    const unsigned length = m_track->GetTrackLength();
    MoveHandleTo(length < m_areas->size() ? Round((*m_areas)[length].x) : EndOfLastArea());
}

// Marks the step being played and repaints as little as the move allows. The caller may count on
// past the row's end.
void PatternEditorTrack::SetCurrentStep(unsigned int step)
{
    if (static_cast<int>(step) == m_currentStep || !m_areas || m_areas->empty()) return;
    const int count = static_cast<int>(m_areas->size());
    // Wraps into the areas: step 18 with 16 areas lights column 2.
    const int now = static_cast<int>(step % static_cast<unsigned>(count));
    const int old = m_currentStep;
    m_currentStep = now;
    const auto column = [this](int i) {
        const GraphicsRect& area = (*m_areas)[static_cast<size_t>(i)];
        return TRect<int>(Round(area.x), 0, Round(area.width), Height());
    };
    // Before the first step, or after the row got fewer areas, the old index has no column to
    // repaint and must not be used to look one up.
    if (old < 0 || old >= count)
    {
        Invalidate(column(now), this);
        return;
    }
    if (now < old)
    {
        // The playback wrapped: two columns, not the row between them.
        Invalidate(column(old), this);
        Invalidate(column(now), this);
        return;
    }
    // Moving forward, one rectangle runs from the old column to the new one: from 3 to 5 it takes
    // in column 4 as well.
    const TRect<int> a = column(old);
    const TRect<int> b = column(now);
    const int left = std::min(a.x, b.x);
    const int right = std::max(a.x + a.width, b.x + b.width);
    Invalidate(TRect<int>(left, 0, right - left, Height()), this);
}

void PatternEditorTrack::InvalidateSpecifiedSteps(int first, int last)
{
    const int count = m_areas ? static_cast<int>(m_areas->size()) : 0;
    // An unusable range repaints the whole row: a negative or reversed start, a last step of -1,
    // or one past the areas. Without areas the count is 0, so the lookups below are not reached.
    if (first < 0 || first > last || last == -1 || last >= count)
    {
        Invalidate();
        return;
    }
    const auto truncated = [this](int i) {
        const GraphicsRect& area = (*m_areas)[static_cast<size_t>(i)];
        return TRect<int>(Truncate(area.x), Truncate(area.y), Truncate(area.width), Truncate(area.height));
    };
    const TRect<int> a = truncated(first);
    if (first == last)
    {
        Invalidate(a, this);
        return;
    }
    // The rectangle around both end steps covers what lies between them, as the areas run from
    // left to right.
    const TRect<int> b = truncated(last);
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    Invalidate(TRect<int>(left, top, right - left, bottom - top), this);
}

// --- Drawing ------------------------------------------------------------------------

void PatternEditorTrack::DrawTint(GraphicsContext& context, const SColour& padColour)
{
    // Alpha 0 is what Draw passes when there is no pad, and then nothing is tinted. Otherwise the
    // pad's colour is laid on at 5 %, whatever its own alpha.
    if (padColour.iAlpha() > 0) context.DrawRectSolid(context.GetLocalUpdateRect(), padColour.GetAlphaCopy(0.05f));
}

void PatternEditorTrack::DrawLockCover(GraphicsContext& context)
{
    context.DrawRectSolid(0, 0, Width(), Height(), StyleColour(this, Style::colLockedOverlay, Pink()));
    // U+E915, the icon font's lock, which the style's font lists after its
    // text family.
    context.DrawText(GraphicsRect(2.0f, 0.0f, static_cast<float>(Width() - 4), static_cast<float>(Height())),
                     SString("\xEE\xA4\x95"), StyleColour(this, Style::colStep, SColour(VColour::Black())),
                     VCtrl::CtrlStyle::GetFont(this, VCtrl::CtrlStyle::font), GraphicsContext::kAlignLeft,
                     GraphicsContext::kAlignVCenter);
}

bool PatternEditorTrack::IsDimmed() const
{
    // Mute comes before solo: a track both muted and soloed is dimmed. A soloed track is otherwise
    // never dimmed, and one that is neither is dimmed as soon as another track is soloed. Pattern
    // and track must be set, which Draw checks before calling.
    if (m_track->IsMuted()) return true;
    if (m_track->IsSoloed()) return false;
    for (unsigned t = 0; t < kAllTracks; ++t)
    {
        if (t == m_trackIndex) continue;
        if (const Track* other = m_pattern->GetTrackPtr(t); other && other->IsSoloed()) return true;
    }
    return false;
}

void PatternEditorTrack::DrawPageFrame(GraphicsContext& context)
{
    const int engineIndex = m_delegate->GetCurrentEngineIndex();
    const Engine* engine = m_delegate->GetEngine(engineIndex);
    // The frame appears only in x0x mode, and only on the row of the selected pad.
    if (!engine || engine->GetPadMode() != Engine::x0x) return;
    if (m_delegate->GetCurrentPadOfCurrentEngineIndex() != static_cast<int>(m_trackIndex)) return;
    // The bank of 16 pads the x0x page shows, or all 64.
    static constexpr int kFirst[] = {0, 16, 32, 48, 0};
    static constexpr int kCount[] = {16, 16, 16, 16, 64};
    // The setting is an index into the two tables: 2 gives first step 32 and 16 steps, 4 gives all
    // 64 from step 0. Values above 4 fall back to the first 16.
    const unsigned visible = engine->GetEngineState().GetNumVisiblePads();
    const int first = visible <= 4 ? kFirst[visible] : 0;
    const int count = visible <= 4 ? kCount[visible] : 16;
    const int areas = static_cast<int>(m_areas->size());
    // A bank that begins past the last area gets no frame; one that runs over the end is cut. Bank
    // 32 to 47 in a row of 40 areas ends at 39.
    if (first >= areas) return;
    const int last = std::min(first + count - 1, areas - 1);
    const GraphicsRect& start = (*m_areas)[static_cast<size_t>(first)];
    const float right = std::min(m_areas->back().Right(), (*m_areas)[static_cast<size_t>(last)].Right());
    // The start moves in by 2 and the width shrinks by 4, so the frame lies 2 pixels inside the
    // bank on both sides.
    context.DrawRect(GraphicsRect(start.x + 2.0f, 0.0f, right - 4.0f - start.x, static_cast<float>(Height())),
                     SColour(VColour::Orange()), 2.0f, GraphicsContext::kLineStyleSolid);
}

// Paints from back to front: tint, page frame, steps, the shade past the track's length, the lock
// cover and last the children, so the handle stays visible above them all.
void PatternEditorTrack::Draw(GraphicsContext& context)
{
    const TRect<int>& update = context.GetLocalUpdateRect();
    if (update.width <= 0 || update.height <= 0 || !m_areas || m_areas->empty() || !m_delegate) return;
    const VObjectRef<Pad> pad = GetPad();
    const bool durationPad = pad && !pad->IsOneShotPad();
    const SColour padColour = pad ? SColour(pad->GetPadColour()) : SColour(0, 0, 0, 0);

    // Without both references there are no steps to show: only lock cover, children and tint are
    // painted. The code after this block relies on both being set.
    if (!m_pattern || !m_track)
    {
        const bool locked = m_pattern ? m_pattern->IsObjectLocked() : (m_track && m_track->IsObjectLocked());
        if (locked) DrawLockCover(context);
        DrawChildren(context);
        DrawTint(context, padColour);
        return;
    }

    const TimeInfo* time = m_delegate->GetTimeInfo();
    const bool playing = time && time->IsPlaying();
    // The playing highlight is the row's own: lanes keep their bars still.
    const bool enabled = IsMemberOfClass(TheClass()) && IsEnabled();
    DrawTint(context, padColour);

    const std::vector<GraphicsRect>& areas = *m_areas;
    const int areaCount = static_cast<int>(areas.size());
    // Limited by the areas as well as the pattern, so a step index below is also a valid area
    // index.
    const int steps = std::min(static_cast<int>(m_pattern->GetNumberOfSteps()), areaCount);
    const bool dimmed = IsDimmed();
    DrawPageFrame(context);

    for (int i = 0; i < steps; ++i)
    {
        const Step* step = m_track->GetStep(i);
        if (!step) break;
        const GraphicsRect& r = areas[static_cast<size_t>(i)];
        float w = r.width;
        bool note = false;
        int next = i;
        // Notes with a visible length need all three: the display option, a pad that is not
        // one-shot and a step that is on. Everything else fills its area.
        if (m_drawDurations && durationPad && step->IsStepOn())
        {
            note = true;
            int k = i;
            // Follows the chain as long as the next step is both on and tied; k ends on the
            // chain's last step.
            while (k + 1 < steps)
            {
                const Step* tied = m_track->GetStep(k + 1);
                if (!tied || !tied->IsStepOn() || !tied->IsTiedToPrevious()) break;
                ++k;
            }
            if (k > i)
            {
                // One body to where the chain's last note ends.
                const GraphicsRect& end = areas[static_cast<size_t>(k)];
                const Step* last = m_track->GetStep(k);
                // Takes the unused part of the last step off the chain's end. Steps 4 to 6 at x
                // 80, 100 and 120, each 20 wide, with a last duration of 0.25: the end is 140 - 15
                // = 125 and the body is 45 wide.
                const float e = std::max(end.Right(), r.x) -
                                static_cast<float>(Truncate((1.0f - last->GetGraphStatus(Step::Duration)) * end.width));
                w = e - r.x > 0.0f ? e - r.x : 0.0f;
                next = k;
            }
            else
            {
                // A note alone in its step takes its share of the area: duration 0.25 of 20 pixels
                // is 5.
                w = static_cast<float>(Truncate(step->GetGraphStatus(Step::Duration) * r.width));
            }
            // Very short notes keep 3 pixels so that they can still be seen.
            if (w < 3.0f) w = 3.0f;
        }
        // Tested with the full width of the chain, so a long note is repainted even when the
        // update region touches only its tail.
        if (Overlaps(r.x, w, update.x, update.width) && Overlaps(r.y, r.height, update.y, update.height))
        {
            // The step being played grows by 2 pixels on each side while the playback runs. Rows
            // of 6 pixels or less and notes drawn with their length are left out.
            const bool highlight = i == m_currentStep && playing && enabled && r.height > 6.0f && !note;
            const GraphicsRect drawn = highlight ? GraphicsRect(r.x - 2.0f, r.y - 2.0f, w + 4.0f, r.height + 4.0f)
                                                 : GraphicsRect(r.x, r.y, w, r.height);
            DrawStep(context, drawn, *step, dimmed);
            // Shades the step under a right press; with the Multi tool only while the menu is
            // open.
            if (i == m_editStep && m_rightButtonDown && (m_tool != Multi || m_menuOpen))
                context.DrawRectSolid(GraphicsRect(r.x, r.y, w, r.height),
                                      StyleColour(this, Style::colMenuOverlay, Pink()));
        }
        // Jumps to the chain's last step, so the tied steps are not painted again over the body.
        i = next;
    }

    // Shades all steps the track does not reach: with length 12 and 16 areas, from area 12 to 15.
    // The rectangle spans both end areas and one extra pixel on the right.
    const unsigned length = m_track->GetTrackLength();
    if (length < areas.size())
    {
        const GraphicsRect& from = areas[length];
        const GraphicsRect& last = areas.back();
        const float x = std::min(from.x, last.x);
        const float y = std::min(from.y, last.y);
        const float width = std::max(0.0f, std::max(from.Right(), last.Right()) - x) + 1.0f;
        const float height = std::max(0.0f, std::max(from.Bottom(), last.Bottom()) - y);
        context.DrawRectSolid(GraphicsRect(x, y, width, height), StyleColour(this, Style::colOverlay, Pink()));
    }
    if (IsTrackLocked()) DrawLockCover(context);
    DrawChildren(context);
}

void PatternEditorTrack::DrawStep(GraphicsContext& context, const GraphicsRect& r, const Step& step, bool dimmed)
{
    // Steps that are off leave the background as it is, graph value included.
    if (!step.IsStepOn()) return;
    const float velocity = step.GetGraphStatus(Step::Volume);
    GraphicsRect inset = r;
    // Rows of at least 10 pixels leave a margin around the step; lower ones have no room for it.
    if (r.height >= 10.0f)
    {
        inset = GraphicsRect(r.x + 2.0f, r.y + 1.0f, r.width - 4.0f, r.height - 3.0f);
        // A step narrower than the inset keeps its width: the shortest note
        // and the steps of a long pattern zoomed out stay visible.
        if (inset.width < 1.0f)
        {
            inset.x = r.x;
            inset.width = r.width;
        }
    }
    const VObjectRef<Pad> pad = GetPad();
    const bool oneShot = pad && pad->IsOneShotPad();
    const int repeats = Convertor::ConvertNormalisedValueToRepeats(step.GetGraphStatus(Step::Repeats));
    const int x = Round(inset.x);
    const int y = Round(inset.y);
    const int width = Round(inset.width);
    const int height = Round(inset.height);
    const bool selected = step.IsEditorSelected();
    // Repeats are split into bars only on a one-shot pad; on any other pad the step stays one body
    // whatever its repeat value.
    if (repeats < 2 || !oneShot)
    {
        DrawNormalStepInArea(context, GraphicsRect(TRect<int>(x, y, width, height)), velocity, dimmed, selected);
    }
    else
    {
        // The repeats as separate bars, the spare pixels split either side.
        const int sub = width / repeats;
        // Whole pixels per repeat leave a remainder, and half of it, rounded up, goes to the left.
        // Width 30 with 4 repeats: 7 pixels each, 2 spare, offset 1, bars 5 wide starting at x +
        // 2, 9, 16 and 23.
        const int spare = width - sub * repeats;
        const int offset = spare > 0 ? static_cast<int>(std::ceil(spare * 0.5)) : 0;
        // Two pixels of each share are the gap between bars, but a bar keeps at least one pixel.
        const int bar = sub - 2 > 0 ? sub - 2 : 1;
        for (int k = 0; k < repeats; ++k)
            DrawNormalStepInArea(context, GraphicsRect(TRect<int>(x + 1 + offset + k * sub, y, bar, height)), velocity,
                                 dimmed, selected);
    }
    // Drawn once across the whole step, over all the bars, since the value belongs to the step and
    // not to a repeat.
    DrawGraphOverStep(context, GraphicsRect(TRect<int>(x + 2, y + 2, width - 4, height - 4)), step);
}

void PatternEditorTrack::DrawNormalStepInArea(GraphicsContext& context, const GraphicsRect& r, float velocity,
                                              bool dimmed, bool selected)
{
    // A flat area of up to 4 pixels grows by one on each side; a taller one shrinks by two if it
    // is wide enough to survive that. Narrow areas keep their size.
    GraphicsRect body = r;
    if (r.height <= 4.0f)
        body = GraphicsRect(r.x - 1.0f, r.y - 1.0f, std::max(0.0f, r.width + 2.0f), std::max(0.0f, r.height + 2.0f));
    else if (r.width > 4.0f)
        body = GraphicsRect(r.x + 2.0f, r.y + 2.0f, r.width - 4.0f, r.height - 4.0f);
    // Loudness as opacity: a step of velocity 0 still shows at 15 %.
    const float alpha = 0.15f + 0.85f * velocity;
    const SColour fill = StyleColour(this, selected ? Style::colSelected : Style::colStep, Pink()).GetAlphaCopy(alpha);
    // Bodies under 4 pixels high come out with square corners: at 3 the quarter is 0.75, which is
    // cut to 0.
    int radius = 2;
    if (body.height * 0.5f < 2.0f) radius = std::max(0, Truncate(body.height * 0.25f));
    const TRect<int> box(Round(body.x), Round(body.y), Round(body.width), Round(body.height));
    // A dimmed step is a dashed outline instead of a filled box, so neither its velocity nor its
    // selection shows.
    if (dimmed)
        context.DrawRoundedRect(box, radius, SColour(VColour::Red()), 1.0f, GraphicsContext::kLineStyleDashed);
    else
        context.DrawRoundedRectSolid(box, radius, fill);
}

void PatternEditorTrack::DrawGraphOverStep(GraphicsContext& context, const GraphicsRect& r, const Step& step)
{
    // Below 5 pixels no value would be readable.
    if (r.width < 5.0f) return;
    const auto item = static_cast<Step::StepGraphItems>(m_dragEditItem);
    const float v = step.GetGraphStatus(item);
    SColour colour = StyleColour(this, Style::colGraphOverlay, Pink());
    // The style's alpha is overridden, so the mark stands out even against a faint step.
    colour.iSetAlpha(255);
    const auto font = VCtrl::CtrlStyle::GetFont(this, VCtrl::CtrlStyle::font);
    switch (item)
    {
    case Step::Volume:
    case Step::Repeats: return; // shown by opacity and by the bars
    case Step::Reverse:
        context.DrawText(r, SString(v >= 0.5f ? "<<" : ">>"), colour, font, GraphicsContext::kAlignHCenter,
                         GraphicsContext::kAlignVCenter);
        return;
    case Step::ForcedLayer:
    {
        // Layer 0 gets no number, so only steps with a forced layer are marked.
        const int layer = Convertor::ConvertNormalisedValueToForcedLayer(v);
        if (layer == 0) return;
        char text[16];
        std::snprintf(text, sizeof text, "%d", layer);
        context.DrawText(r, SString(text), colour, font, GraphicsContext::kAlignHCenter, GraphicsContext::kAlignVCenter);
        return;
    }
    default: break;
    }
    // The value becomes an offset from the left edge. At 0.75 in a step 40 wide at x 100 the mark
    // stands at 130; an item that grows from the left draws its line from 100, a signed one from
    // the middle at 120.
    const int px = Truncate(v * r.width);
    const int x = Round(r.x + static_cast<float>(px));
    const int cy = Round(r.y + static_cast<float>(Round(r.height * 0.5f)));
    const int q = Round(r.height * 0.25f);
    context.DrawLine(x, cy - q, x, cy + q, colour, 1.0f, GraphicsContext::kLineStyleSolid);
    const Step::GraphStyle style = Step::GetStyleOfStepGraphItem(item);
    // Signed items grow from the middle, the others from the left.
    const int from = style == Step::Bipolar || style == Step::BipolarSteps ? Round(r.x + r.width * 0.5f) : Round(r.x);
    context.DrawLine(from, cy, x, cy, colour, 1.0f, GraphicsContext::kLineStyleSolid);
}

// --- The track-length handle -----------------------------------------------------------

std::vector<PatternEditorTrack*> PatternEditorTrack::Siblings() const
{
    std::vector<PatternEditorTrack*> rows;
    // Without a parent there are no other rows, so the list holds just this one. With a parent the
    // row finds itself among the children.
    if (!GetParent())
    {
        rows.push_back(const_cast<PatternEditorTrack*>(this));
        return rows;
    }
    std::vector<VObjectRef<VCtrl::Ctrl>> found;
    GetParent()->GetChildrenWithClass(TheClass(), found, false);
    for (const VObjectRef<VCtrl::Ctrl>& control : found)
        if (auto* row = dynamic_cast<PatternEditorTrack*>(control.get())) rows.push_back(row);
    return rows;
}

// Moves handles on screen and nothing more; the lengths change through PostTrackLength once the
// drag ends.
void PatternEditorTrack::MoveHandles(int x, bool siblings)
{
    if (!siblings)
    {
        MoveHandleTo(x);
        Invalidate();
        return;
    }
    for (PatternEditorTrack* row : Siblings())
    {
        row->MoveHandleTo(x);
        row->Invalidate();
    }
}

void PatternEditorTrack::HandlePressed()
{
    // The modal state is the mark of a drag: HandleMoved ignores moves without it, so passing over
    // the handle does not shift it.
    if (m_handle) m_handle->BecomeModal();
}

void PatternEditorTrack::HandleMoved(const CtrlEvent& event)
{
    // The second area is the left limit: with fewer the handle stays.
    if (!m_handle || !m_handle->IsModal() || !m_areas || m_areas->size() < 2) return;
    const VCtrl::CtrlRoot* root = GetRoot();
    if (!root) return;
    // Taken from the root's last mouse position and turned into row coordinates, because the
    // handle itself moves during the drag.
    int x = AbsoluteToRelativePoint(root->GetLastMouseMovePoint()).x;
    const GraphicsRect& second = (*m_areas)[1];
    const GraphicsRect& last = m_areas->back();
    // The left limit is the second area, which stands for a length of 1; a track cannot be dragged
    // down to 0 steps.
    if (static_cast<float>(x) < second.x)
        x = Round(second.x);
    else if (static_cast<float>(x) > last.x + 1.0f + last.width)
        x = EndOfLastArea();
    // Shift or Option takes all rows along; HandleReleased tests the same keys to decide which
    // tracks get the length.
    MoveHandles(x, (event.GetModifiers() & (CtrlEvent::kShift | CtrlEvent::kOption)) != 0);
}

void PatternEditorTrack::HandleReleased(const CtrlEvent& event)
{
    if (!m_handle) return;
    m_handle->ResignModal();
    if (!m_delegate || !m_areas || m_areas->empty()) return;
    // The drag may end on a row whose reference was never filled, so the pattern is fetched here
    // if need be.
    if (!m_pattern)
        m_pattern = m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(),
                                           m_delegate->GetCurrentPatternOfCurrentEngineIndex());
    if (!m_pattern) return;
    const bool all = (event.GetModifiers() & (CtrlEvent::kShift | CtrlEvent::kOption)) != 0;
    const int steps = static_cast<int>(m_pattern->GetNumberOfSteps());
    // The full pattern is the answer if the handle stands past the last area or no area is hit.
    int length = steps;
    const std::vector<GraphicsRect>& areas = *m_areas;
    const GraphicsRect& last = areas.back();
    const int hx = m_handle->X();
    const int hy = m_handle->Y();
    if (static_cast<float>(hx) >= last.Right())
    {
        MoveHandleTo(Round(last.x + last.width + 1.0f));
    }
    else
    {
        // The handle only ever stands on rounded edges, so the areas are
        // taken with rounded edges too: a click on a handle at a fractional
        // edge keeps its length.
        for (size_t k = 1; k < areas.size(); ++k)
        {
            // The loop starts at 1 because area k stands for length k. A handle dropped at 243 in
            // area 12, which runs from 240 to 260, snaps back to 240 and gives a length of 12.
            const GraphicsRect& area = areas[k];
            if (hx < Round(area.x) || hx >= Round(area.Right())) continue;
            if (static_cast<float>(hy) < area.y || static_cast<float>(hy) >= area.Bottom()) continue;
            MoveHandles(Round(area.x), all);
            length = static_cast<int>(k);
            break;
        }
    }
    length = std::max(1, length);
    // Index and value can differ, because the row may show more areas than the pattern has steps:
    // area 20 with 16 steps sends 20 as the index and 16 as the value.
    PostTrackLength(length, std::min(length, steps), all);
    Invalidate();
}

void PatternEditorTrack::HandleReset(const CtrlEvent& event)
{
    // Set ahead of the early returns, so the press counts as taken by the handle even when there
    // is nothing to reset.
    m_handleTookRightPress = true;
    if (!m_areas || m_areas->empty()) return;
    // Only Shift resets all tracks here, while dragging accepts Option as well.
    const bool all = (event.GetModifiers() & CtrlEvent::kShift) != 0;
    MoveHandles(EndOfLastArea(), all);
    if (!m_delegate) return;
    if (!m_pattern)
        m_pattern = m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(),
                                           m_delegate->GetCurrentPatternOfCurrentEngineIndex());
    if (!m_pattern) return;
    const int steps = static_cast<int>(m_pattern->GetNumberOfSteps());
    // The full number of steps is the reset length, which puts no step outside the track.
    PostTrackLength(steps, steps, all);
}

void PatternEditorTrack::PostTrackLength(int length, int value, bool allTracks)
{
    // No undo entry: the handle is the length's only editor and shows it.
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int slot = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    // One message goes out per track: row 5 alone runs from 5 up to 6, all tracks from 0 up to 64.
    // The delegate is used unchecked, so callers have to test it first.
    const int first = allTracks ? 0 : static_cast<int>(m_trackIndex);
    const int end = allTracks ? kAllTracks : first + 1;
    for (int t = first; t < end; ++t)
        PatternEditMessages::Send(m_delegate, MessageType::e_setTrackLength, {engine, t, -1, slot, t, length},
                                  VFoundation::SValue(value));
}

void PatternEditorTrack::GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding)
{
    // Any other control leaves the caller's binding untouched.
    if (!control || control != m_handle.get() || !m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int slot = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const int track = static_cast<int>(m_trackIndex);
    char path[64];
    // Shown counting from 1 while the message indices count from 0: engine 0, slot 2 and track 4
    // read "Engine 1 | Pattern 3 | Track 5".
    std::snprintf(path, sizeof path, "Engine %d | Pattern %d | Track %d", engine + 1, slot + 1, track + 1);
    // Editor-only: the step editor turns the end point into track lengths.
    binding = VFoundation::MakeRef<Binding>(Binding::Text(path), Binding::Text("Track length"), Binding::kContinuous,
                                            MessageType::e_setTrackEndPoint, true, &Binding::StuffToValue0,
                                            &Binding::GetValueFromValue0, 0.0f, 1.0f, true);
    // The addresses are those current at learning time; SetTrackIndex asks for a rebind when the
    // row gets another track.
    if (VMessaging::Message* prototype = binding->GetMessagePrototype())
        prototype->SetMessageIndicies({engine, track, -1, slot, track});
}

// --- Edits -----------------------------------------------------------------------------

bool PatternEditorTrack::RecordPatternUndo(const char* name)
{
    // The snapshot must hold the edits still on their way, or undoing this
    // entry would also take back the gesture before it.
    PatternEditMessages::ApplyPendingEditsIfIdle(m_delegate);
    // False means no entry was made. The callers here ignore that and go on with the edit. They
    // must have checked the delegate, as it is not tested again.
    UndoAllocator* undo = m_delegate->GetUndoAllocator();
    return undo && undo->CreatePatternUndo(SString(name), m_delegate->GetCurrentEngineIndex(),
                                           m_delegate->GetCurrentPatternOfCurrentEngineIndex());
}

bool PatternEditorTrack::SendStep(uint32_t type, int track, int step, const VFoundation::SValue& value0,
                                  const VFoundation::SValue& value1, const VFoundation::SValue& value2)
{
    if (!m_delegate) return false;
    // The layout shared by the step messages: engine, track, -1, pattern slot, track again and
    // step. Engine and slot are read at the moment of sending.
    return PatternEditMessages::Send(m_delegate, type,
                                     {m_delegate->GetCurrentEngineIndex(), track, -1,
                                      m_delegate->GetCurrentPatternOfCurrentEngineIndex(), track, step},
                                     value0, value1, value2);
}

bool PatternEditorTrack::SendTrack(uint32_t type, const char* undo)
{
    if (!m_delegate) return false;
    const int t = static_cast<int>(m_trackIndex);
    // The step index is -1 because the message concerns more than one step. The undo entry is
    // passed along as a callback instead of being recorded here; it captures the name as a bare
    // pointer, so callers should pass literals.
    return PatternEditMessages::Send(
        m_delegate, type,
        {m_delegate->GetCurrentEngineIndex(), t, -1, m_delegate->GetCurrentPatternOfCurrentEngineIndex(), t, -1}, {},
        {}, {}, [this, undo] {
            if (undo) RecordPatternUndo(undo);
        });
}

void PatternEditorTrack::DoSendNoteOnMessage(unsigned int step, float velocity, float duration, bool tie, int track)
{
    if (!m_delegate || !m_delegate->GetMessagePort() || !m_pattern) return;
    // -1 stands for the row's own track; naming that track outright means the same.
    const bool own = track == -1 || track == static_cast<int>(m_trackIndex);
    if (own && m_track)
    {
        const Step* present = m_track->GetStep(static_cast<int>(step));
        // A step that is already on with the same duration sends nothing, so dragging across it
        // does not repeat the message. Velocity and tie are not compared, and other tracks are
        // sent to without this test.
        if (present && present->IsStepOn() && present->GetGraphStatus(Step::Duration) == duration) return;
    }
    if (duration == 0.0f)
    {
        // The note's own track: a target track's step is the one to go.
        DoSendNoteOffMessage(step, false, track);
        return;
    }
    PostNoteOn(step, velocity, duration, tie, track);
}

void PatternEditorTrack::PostNoteOn(unsigned int step, float velocity, float duration, bool tie, int track)
{
    const int t = track == -1 ? static_cast<int>(m_trackIndex) : track;
    // The velocity counts only while the row edits volume. With any other item chosen, new notes
    // come in at full volume.
    const float volume = m_dragEditItem != Step::Volume ? 1.0f : velocity;
    SendStep(MessageType::e_setStepOn, t, static_cast<int>(step), VFoundation::SValue(volume),
             VFoundation::SValue(duration), VFoundation::SValue(tie));
}

void PatternEditorTrack::DoSendNoteOffMessage(unsigned int step, bool linked, int track)
{
    // As in PostNoteOn, -1 means the row's own track.
    const int t = track == -1 ? static_cast<int>(m_trackIndex) : track;
    SendStep(MessageType::e_setStepOff, t, static_cast<int>(step), VFoundation::SValue(linked));
}

void PatternEditorTrack::DoSendVelocitySetMessage(unsigned int step, float value)
{
    // Drag positions can run past the step's edges, so the value is held within 0 to 1.
    const float v = std::clamp(value, 0.0f, 1.0f);
    const int t = static_cast<int>(m_trackIndex);
    // Volume has its own message; all other items share one that carries the item's number first
    // and the value second.
    if (m_dragEditItem == Step::Volume)
        SendStep(MessageType::e_setStepVelocity, t, static_cast<int>(step), VFoundation::SValue(v));
    else
        SendStep(MessageType::e_setStepGraphState, t, static_cast<int>(step), VFoundation::SValue(m_dragEditItem),
                 VFoundation::SValue(v), VFoundation::SValue(true));
}

void PatternEditorTrack::DoSendClearMessage(bool wholePattern)
{
    // Both kinds of clearing are listed under the same undo name.
    SendTrack(wholePattern ? MessageType::e_clearPattern : MessageType::e_clearTrack, "Clear track");
}

void PatternEditorTrack::DoSendQuantizeMessage(bool velocity)
{
    // Covers this row's track only; DoSendPatternQuantizeMessage sends the pattern-wide
    // counterparts under the same undo names.
    SendTrack(velocity ? MessageType::e_quantizeTrackVelocity : MessageType::e_quantizeTrackTiming,
              velocity ? "Quantizing patterns' velocity" : "Quantizing patterns' timing");
}

void PatternEditorTrack::DoSendPatternQuantizeMessage(bool velocity)
{
    SendTrack(velocity ? MessageType::e_quantizePatternVelocity : MessageType::e_quantizePatternTiming,
              velocity ? "Quantizing patterns' velocity" : "Quantizing patterns' timing");
}

void PatternEditorTrack::DoSendLockMessage(bool alsoPad)
{
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int t = static_cast<int>(m_trackIndex);
    // The audio side reads a missing value as "unlock": each lock is
    // turned over from its own state instead.
    const bool trackLocked = m_track && m_track->IsObjectLocked();
    PatternEditMessages::Send(m_delegate, MessageType::e_lockTrack,
                              {engine, t, -1, m_delegate->GetCurrentPatternOfCurrentEngineIndex(), t},
                              VFoundation::SValue(!trackLocked));
    if (!alsoPad) return;
    const VObjectRef<Pad> pad = GetPad();
    // Track and pad are flipped separately and not brought into line: a locked track with an
    // unlocked pad ends up unlocked with its pad locked.
    const bool padLocked = pad && pad->IsObjectLocked();
    PatternEditMessages::Send(m_delegate, MessageType::e_lockPad, {engine, t}, VFoundation::SValue(!padLocked));
}

void PatternEditorTrack::InsertEuclidPattern(unsigned int index, int first, int last)
{
    if (!m_delegate || !m_delegate->GetMessagePort()) return;
    // Recorded before the first step message, so that undoing brings back the steps as they were.
    RecordPatternUndo("Inserted pattern");
    if (!m_pattern) return;
    const int count = static_cast<int>(m_track ? m_track->GetNumberOfSteps() : m_pattern->GetNumberOfSteps());
    // An explicit first step wins, then the step last pressed, then step 0. The last step is
    // inclusive: 4 and 7 fill four steps, and -1 fills to the track's end.
    const int start = first != -1 ? first : (m_editStep != -1 ? m_editStep : 0);
    const int end = last != -1 ? last + 1 : count;
    if (index >= InsertablePatterns::GetNumberOfInsertablePatterns()) return;
    const std::vector<bool> elements = InsertablePatterns::GetPatternAtIndex(index);
    // An empty template would make the lookup in the loop read past its end.
    if (elements.empty() || start < 0) return;
    // Any old selection is cleared before the steps under it are rewritten.
    if (m_pattern->AreStepsSelectedInTheEditor())
        PatternEditMessages::Send(m_delegate, MessageType::e_clearPatternSelections,
                                  {m_delegate->GetCurrentEngineIndex(), -1, -1,
                                   m_delegate->GetCurrentPatternOfCurrentEngineIndex()});
    size_t j = 0;
    for (int i = start; i < end; ++i)
    {
        // The template repeats until the range is full: one hit and two rests over 8 steps from 0
        // set steps 0, 3 and 6. Rests are sent as note-offs, so old notes in the range go away.
        if (elements[j])
        {
            const Step* step = m_track ? m_track->GetStep(i) : nullptr;
            // A step's present volume is passed on, but PostNoteOn uses it only while the row
            // edits volume.
            const float volume = step ? step->GetGraphStatus(Step::Volume) : 1.0f;
            DoSendNoteOnMessage(static_cast<unsigned>(i), volume, 1.0f, false, -1);
        }
        else
        {
            DoSendNoteOffMessage(static_cast<unsigned>(i), false, -1);
        }
        if (++j == elements.size()) j = 0;
    }
}

void PatternEditorTrack::HandleControlEvent(const CtrlEvent& event)
{
    // The row's own commands are custom events with a whole number as id; everything else is
    // ignored.
    if (event.GetEventID() != CtrlEvent::eCustom) return;
    const VFoundation::SValue& id = event.GetUserID();
    if (id.GetValueType() != VFoundation::SValue::kValueInt) return;
    const VFoundation::SValue& argument = event.GetUserValue();
    const int command = id.ValueAsInt();
    // Clipboard, duplicate, tool and drag-item commands concern more than this row, so they are
    // passed on to its listeners unchanged. This happens before the delegate check, so they work
    // without one.
    switch (command)
    {
    case kCopy:
    case kCut:
    case kPasteAtStep:
    case kDuplicate:
    case kTool:
    case kDragEditItem: NotifyListeners(event); return;
    default: break;
    }
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int slot = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const int t = static_cast<int>(m_trackIndex);
    switch (command)
    {
    case kLockTrack:
        PatternEditMessages::Send(m_delegate, MessageType::e_lockTrack, {engine, t, -1, slot, t},
                                  VFoundation::SValue(!(m_track && m_track->IsObjectLocked())));
        return;
    case kUnlockAllTracks:
        PatternEditMessages::Send(m_delegate, MessageType::e_unlockAllTracks, {engine, -1, -1, slot});
        return;
    case kLockTrackAndPad: DoSendLockMessage(true); return;
    case kInsertTemplate:
        // The check has to precede the cast: -1 as an unsigned index would become a huge one.
        if (argument.ValueAsInt() >= 0) InsertEuclidPattern(static_cast<unsigned>(argument.ValueAsInt()), -1, -1);
        return;
    case kClearTrack: DoSendClearMessage(false); return;
    case kClearPattern: DoSendClearMessage(true); return;
    case kQuantizeTrackTiming: DoSendQuantizeMessage(false); return;
    case kResetTrackVelocity: DoSendQuantizeMessage(true); return;
    case kQuantizePatternTiming: DoSendPatternQuantizeMessage(false); return;
    case kResetPatternVelocity: DoSendPatternQuantizeMessage(true); return;
    case kExtractGroove:
        // Goes to the editor side, where the toolbar's HandleSwingMessage reads the engine from
        // index 0 and the pattern from index 3 and opens the save dialog.
        PatternEditMessages::SendToEditor(m_delegate, MessageType::e_extractGrooveFromPattern, {engine, -1, -1, slot});
        return;
    case kDeleteStep:
    {
        // The menu passes -1 when no step was pressed.
        if (argument.ValueAsInt() < 0) return;
        const VObjectRef<Pad> pad = GetPad();
        // The linked flag is set for pads that play durations, where a note may run on through
        // tied steps.
        DoSendNoteOffMessage(static_cast<unsigned>(argument.ValueAsInt()), pad && !pad->IsOneShotPad(), -1);
        return;
    }
    case kSelectPad: PatternEditMessages::Send(m_delegate, MessageType::e_selectPad, {engine, t}); return;
    default: return;
    }
}

void PatternEditorTrack::DoShowMenu(const TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_delegate) return;
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    // Taken before the press selects its step: the menu offers what was
    // selected when the user pressed.
    const bool selected = m_pattern && m_pattern->AreStepsSelectedInTheEditor();
    // The flags are all read here, ahead of the selection message below, so the entries agree with
    // one another.
    const bool empty = m_pattern && m_pattern->IsEmpty(false);
    const bool locked = IsTrackLocked();
    Clipboard* clipboard = m_delegate->GetClipboard();
    // Pasting needs a pattern on the clipboard that has selected steps in it.
    const bool pasteable = clipboard && clipboard->HasPasteablePattern() &&
                           clipboard->GetPattern()->AreStepsSelectedInTheEditor();
    const Step* pressed = m_track && m_editStep >= 0 ? m_track->GetStep(m_editStep) : nullptr;
    const bool pressedOn = pressed && pressed->IsStepOn();

    // A press on an unselected step selects it, but only if nothing was selected yet; an existing
    // selection is left alone, so that the menu can act on it.
    if (m_editStep != -1 && pressed && !pressed->IsEditorSelected() && !selected)
        PatternEditMessages::Send(m_delegate, MessageType::e_setStepSelectionState,
                                  {m_delegate->GetCurrentEngineIndex(), -1, -1,
                                   m_delegate->GetCurrentPatternOfCurrentEngineIndex(), static_cast<int>(m_trackIndex),
                                   m_editStep},
                                  VFoundation::SValue(true), VFoundation::SValue(0), VFoundation::SValue(0));

    // Each entry carries its command as the event's user id and its argument as the user value,
    // with this row as sender and target; HandleControlEvent reads both back.
    const auto item = [this, &menu](const char* title, int id, const VFoundation::SValue& value, bool enabled) {
        menu->AddItem(SString(title), CtrlEvent(this, VFoundation::SValue(id), value, this), enabled, nullptr);
    };
    item("Cut", kCut, VFoundation::SValue(0), selected && !locked);
    item("Copy", kCopy, VFoundation::SValue(0), selected);
    item("Paste", kPasteAtStep, VFoundation::SValue(m_editStep), pasteable && !locked);
    // The title tells what will be copied: the selected steps if there are any, otherwise the
    // whole pattern.
    item(selected ? "Duplicate selected steps" : "Duplicate pattern", kDuplicate, VFoundation::SValue(0),
         !empty && !locked);
    menu->AddDivider();
    // Needs a step under the press, and either a selection or that step being on; otherwise there
    // is nothing to delete.
    item("Delete", kDeleteStep, VFoundation::SValue(m_editStep),
         m_editStep != -1 && !locked && (selected || pressedOn));
    menu->AddDivider();
    item("Quantize track timing", kQuantizeTrackTiming, VFoundation::SValue(), !locked);
    item("Reset track velocity", kResetTrackVelocity, VFoundation::SValue(), !locked);
    menu->Appear(point, this, 0);
}
