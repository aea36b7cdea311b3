// The step editor's edit operations: nudges, duplicate, cut, copy and paste
// of selected steps, dragging them across steps and tracks, the lane lists,
// the undo entries of live-recorded and erased steps with their redo
// snapshot, and the learnable buttons' bindings. Every edit records its undo
// entry first and then reaches the model through the port; nothing here
// writes the live pattern. Editor thread.
#include "PatternEditor.h"

#include "AllocationUndoObject.h"
#include "Binding.h"
#include "Clipboard.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlScrollView.h"
#include "FileDialog.h"
#include "ILearningController.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "PatternEditMessages.h"
#include "PatternEditorBackingPanel.h"
#include "PatternEditorGraph.h"
#include "PatternEditorGraphControls.h"
#include "PatternEditorPanel.h"
#include "PatternEditorTrack.h"
#include "Step.h"
#include "StepPattern.h"
#include "StepRecordMessage.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "UndoManager.h"

#include <algorithm>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
namespace MT = MessageType;
using MainMessage = VMessaging::TMessage<6, 3>;

namespace {

// DoPaste stops doubling the step count once it has reached this number, however far the pasted
// steps would run.
constexpr int kLongestPaste = 1024;
constexpr uint64_t kUndoBurstReserve = 256;
constexpr const char kCopyFailed[] =
    "Failed to copy the pattern, because there is no free capacity in the clipboard - Is someone else writing to the "
    "same location?";
constexpr const char kNoClipboardPattern[] = "Failed to get a handle to the clipboard pattern!";
constexpr const char kNothingToPaste[] = "Didnt find any selected steps to paste!";

// A private copy of every track at the pattern's step count.
VObjectRef<StepPattern> WorkingCopy(StepPattern& live)
{
    return VFoundation::MakeRef<StepPattern>(&live, nullptr, live.GetIndex(), live.GetNumberOfSteps());
}

} // namespace

// --- wiring

void PatternEditor::ConnectNudges()
{
    // Option turns the two pattern nudges into nudges of the current track.
    const struct
    {
        const char* name;
        bool forward;
        bool trackOnly;
    } nudges[] = {{"NudgePatternBackButton", false, false},
                  {"NudgePatternForwardButton", true, false},
                  {"NudgeTrackBackButton", false, true},
                  {"NudgeTrackForwardButton", true, true}};
    // Compares the counts, not the order. GetBindingForControl picks the same buttons out of
    // m_nudges by number, so a reordered row here would leave a button doing one thing on a click
    // and another through its binding.
    static_assert(std::size(nudges) == std::tuple_size_v<decltype(m_nudges)>);
    for (size_t i = 0; i < m_nudges.size(); ++i)
    {
        // Copied out of the table because the handler runs long after this local array is gone; it
        // must capture values, not a reference to the row.
        const bool forward = nudges[i].forward, trackOnly = nudges[i].trackOnly;
        Connect(
            &m_nudges[i], SString(nudges[i].name),
            [this, forward, trackOnly](const CtrlEvent& event) {
                // The modifier is read from the click itself, so Option held at that moment
                // decides. On the two track buttons it makes no difference, since trackOnly is
                // already true.
                Nudge(forward, trackOnly || (event.GetModifiers() & CtrlEvent::kOption) != 0);
            },
            -1);
    }
}

// Returns false for a code it doesn't know, which tells the caller that nothing was done. True
// means the code was recognised, not that an edit took place: the methods called here return
// quietly when there is no pattern or it is locked.
bool PatternEditor::RunCommand(int code, const SValue& value)
{
    // Gives null when the value carries no drag info. DoStartDrag and DoDrag both test for that,
    // so the cast needs no check here.
    const auto info = [&value] { return dynamic_cast<const PatternEditorDragInfo*>(value.ValueAsObject()); };
    switch (code)
    {
    case kCopy: DoCopy(false); return true;
    case kCut: DoCopy(true); return true;
    case kPaste: DoPaste(value.ValueAsInt()); return true;
    case kDuplicate: DoDuplicate(); return true;
    case kDragStart: DoStartDrag(info()); return true;
    case kDragMove: DoDrag(info()); return true;
    case kDragEnd: DoDragMerge(); return true;
    default: return false;
    }
}

void PatternEditor::RecordPatternUndo(const char* name)
{
    if (!m_delegate) return;
    // The snapshot must hold the edits still on their way, or undoing this
    // entry would also take back the gesture before it.
    PatternEditMessages::ApplyPendingEditsIfIdle(m_delegate);
    // Without an allocator no entry is made, and the callers go on with the edit all the same,
    // since nothing is returned to them.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePatternUndo(SString(name), CurrentEngine(), CurrentPattern());
}

// Sends a whole pattern to replace the current one. Pass a null undoName when the entry has
// already been recorded, as DoPaste and DoDragMerge do; a second entry would split one gesture
// into two undo steps.
bool PatternEditor::PostPattern(const VObjectRef<StepPattern>& pattern, const char* undoName)
{
    // Tested before the undo is recorded, so a failed copy leaves no entry behind for an edit that
    // didn't happen.
    if (!m_delegate || !pattern) return false;
    if (undoName) RecordPatternUndo(undoName);
    // The engine travels at position 0 and the pattern slot at position 3, with -1 in the places
    // that don't apply. GetRedoObject reads the same two positions back.
    return PatternEditMessages::Send(m_delegate, MT::e_setPattern, {CurrentEngine(), -1, -1, CurrentPattern(), -1, -1},
                                     SValue(pattern.get()));
}

// --- nudges, duplicate

void PatternEditor::Nudge(bool forward, bool trackOnly)
{
    if (!m_delegate) return;
    const StepPattern* pattern = CurrentPatternPtr();
    if (!pattern) return;
    const int engine = CurrentEngine();
    const int slot = CurrentPattern();
    const SValue zero(0);
    // The track nudge comes first, so it wins over a selection: with steps selected and Option
    // held, the current track is nudged and the selection plays no part in the choice.
    if (trackOnly)
    {
        RecordPatternUndo("Nudged selected track");
        // The current pad goes along as the track to nudge. The two messages further down leave
        // that place at -1, because they address the selection or the whole pattern.
        m_delegate->SendMessageToSynth(forward ? MT::e_nudgeTrackForward : MT::e_nudgeTrackBackwards, engine, -1, -1,
                                       slot, m_delegate->GetCurrentPadOfCurrentEngineIndex(), -1, zero, zero, zero);
        return;
    }
    // With selected steps the plain nudge buttons move just those; the whole pattern is nudged
    // when nothing is selected.
    if (pattern->AreStepsSelectedInTheEditor())
    {
        RecordPatternUndo("Nudged selected steps");
        m_delegate->SendMessageToSynth(forward ? MT::e_nudgeSelectedForward : MT::e_nudgeSelectedBackwards, engine, -1,
                                       -1, slot, -1, -1, zero, zero, zero);
        return;
    }
    RecordPatternUndo("Nudged pattern");
    m_delegate->SendMessageToSynth(forward ? MT::e_nudgePatternForward : MT::e_nudgePatternBackwards, engine, -1, -1,
                                   slot, -1, -1, zero, zero, zero);
}

void PatternEditor::DoDuplicate()
{
    StepPattern* live = CurrentPatternPtr();
    // A locked pattern keeps what the user locked: the new pattern would
    // replace it whole.
    if (!live || live->IsObjectLocked()) return;
    // Read once and used twice, so the way the copy is made and the name of its undo entry can't
    // disagree.
    const bool selection = live->AreStepsSelectedInTheEditor();
    // The selected duplicate clears selection flags of the pattern it is
    // made from, so it is made from a private copy, never the live one.
    const VObjectRef<StepPattern> duplicate =
        selection ? WorkingCopy(*live)->DuplicatedSelectedStepsCopy() : live->DuplicatedCopy();
    // The duplicate is complete before PostPattern records the undo entry, so the entry still
    // shows the pattern without it.
    PostPattern(duplicate, selection ? "Duplicated notes" : "Duplicated pattern");
}

// --- copy, cut, paste

void PatternEditor::DoCopy(bool cut)
{
    if (!m_delegate) return;
    Clipboard* board = m_delegate->GetClipboard();
    if (!board) return;
    // A reference to the clipboard's own entry, not a second copy: the deletion further down trims
    // what a later paste will read, and the live pattern isn't touched by it.
    VObjectRef<StepPattern>& copy = board->CopyPattern(m_delegate, CurrentEngine(), CurrentPattern());
    if (!copy)
    {
        // Returning here also stops a cut. Steps that didn't reach the clipboard must stay in the
        // pattern, or they would be lost.
        VCtrl::FileDialog::AlertBox(this, kCopyFailed);
        return;
    }
    // The clipboard keeps exactly the selection, at its own tracks and steps.
    copy->DeleteAllNonEditorSelectedSteps();
    // A plain copy ends here without an undo entry, as the pattern itself hasn't changed.
    if (!cut) return;
    RecordPatternUndo("Cut steps");
    const SValue zero(0);
    // The model clears its own selected steps. This message is sent after the clipboard has its
    // copy and the undo entry its snapshot, as both need the steps still present.
    m_delegate->SendMessageToSynth(MT::e_clearSelectedStepsInPattern, CurrentEngine(), -1, -1, CurrentPattern(), -1,
                                   -1, zero, zero, zero);
}

void PatternEditor::DoPaste(int step)
{
    if (!m_delegate) return;
    StepPattern* target = CurrentPatternPtr();
    // A locked target is refused before the clipboard is looked at, so neither an alert nor an
    // undo entry comes of it.
    if (!target || target->IsObjectLocked()) return;
    Clipboard* board = m_delegate->GetClipboard();
    const VObjectRef<StepPattern> source = board ? board->GetPattern() : VObjectRef<StepPattern>();
    if (!source)
    {
        VCtrl::FileDialog::AlertBox(this, kNoClipboardPattern);
        return;
    }
    // The call fills the last track and step before the first ones. Swapping the arguments would
    // still compile, but would make the width below negative or wrong.
    int lastTrack = -1, last = -1, firstTrack = -1, first = -1;
    source->GetSelectedStepRange(lastTrack, last, firstTrack, first);
    // Both ends count: steps 2 to 5 give a width of 4.
    const int width = last - first + 1;
    if (lastTrack == -1 || last == -1 || firstTrack == -1 || first == -1 || width < 1)
    {
        VCtrl::FileDialog::AlertBox(this, kNothingToPaste);
        return;
    }
    // A negative step means no particular place, and the paste then starts at step 0.
    const int p = std::max(0, step);
    // Recorded ahead of the clear message below, so undo brings back the old selection along with
    // the old steps. This is why PostPattern gets no name at the end.
    RecordPatternUndo("Pasted steps");
    const SValue zero(0);
    m_delegate->SendMessageToSynth(MT::e_clearPatternSelections, CurrentEngine(), -1, -1, CurrentPattern(), -1, -1,
                                   zero, zero, zero);

    // Doubles the length until the pasted block fits. A target of 16 steps with a block of 8
    // pasted at step 12 needs 20, so n becomes 32. The lower bound of 1 matters: zero doubled
    // stays zero and the loop would not end.
    int n = std::max(1, static_cast<int>(target->GetNumberOfSteps()));
    while (n < p + width && n < kLongestPaste) n *= 2;
    // The paste is put together in a pattern of its own and posted whole, so the live one is read
    // here but not written.
    const VObjectRef<StepPattern> pasted = StepPattern::NewTyped();
    pasted->CopyFrom(*target, true);
    // Grown in place so each track keeps its own length; the copy was made
    // before the clear above reached the model, so it clears its own.
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
        if (Track* track = pasted->GetTrackPtr(t); track && track->GetNumberOfAllocatedSteps() < static_cast<unsigned>(n))
            track->AllocateSteps(static_cast<unsigned>(n));
    pasted->SetNumberOfSteps(n, true);
    pasted->ClearEditorSelections();
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
    {
        const Track* from = source->GetTrackPtr(t);
        if (!from) continue;
        // Taken by reference so that a track created on the next line is stored in the new pattern
        // rather than in a local.
        VObjectRef<Track>& into = pasted->GetTrack(t);
        if (!into) into = VFoundation::MakeRef<Track>(static_cast<unsigned>(n));
        // A locked track of the target keeps its steps.
        if (into->IsObjectLocked()) continue;
        // The source may hold fewer steps than the grown target, so its own allocation bounds the
        // loop as well as n.
        const int steps = static_cast<int>(from->GetNumberOfAllocatedSteps());
        for (int i = first; i < first + n && i < steps; ++i)
        {
            // Shifts the source so that its first selected step lands on p. With first at 2 and p
            // at 12, source step 5 goes to step 15.
            const int d = p + i - first;
            const Step* copied = from->GetStep(i);
            // Steps that would land past the end are dropped; they don't wrap round to the start.
            Step* onto = d < n ? into->GetStep(d) : nullptr;
            // A source step that is off or unselected leaves the target's step as it was, so gaps
            // in the copied block don't erase what lies under them.
            if (!copied || !onto || !copied->IsStepOn() || !copied->IsEditorSelected()) continue;
            onto->CopyFrom(*copied, false);
            // The pasted steps become the new selection, ready to be dragged or nudged. The old
            // flags were cleared above, before this loop.
            onto->SetEditorSelected(true);
        }
    }
    PostPattern(pasted, nullptr);
}

// --- dragging selected steps

void PatternEditor::DropDragPatterns()
{
    // The three patterns are given up together: DoDragMerge does nothing unless it finds the whole
    // set.
    m_dragBackground = nullptr;
    m_dragSelection = nullptr;
    m_dragResult = nullptr;
}

void PatternEditor::RefreshRowsDuringDrag()
{
    // Outside a drag the rows need no refresh from here, so the call is a cheap no-op without drag
    // patterns or a modal descendant.
    if (!HasDragPatterns() || !HasModalDescendant()) return;
    for (int t = 0; t < kTracks; ++t)
    {
        if (m_tracks[t]) m_tracks[t]->UpdatePatternAndTrackRefs();
        for (const auto& lane : m_lanes[t]) lane->UpdatePatternAndTrackRefs();
    }
}

void PatternEditor::DoStartDrag(const PatternEditorDragInfo* info)
{
    StepPattern* live = CurrentPatternPtr();
    if (!info || !live) return;
    // Each move replaces the pattern whole: a locked one is left alone, as
    // every step edit on it is refused.
    if (live->IsObjectLocked())
    {
        // Patterns left from an earlier drag must go too, or the moves that follow would merge and
        // post those over the locked pattern.
        DropDragPatterns();
        return;
    }
    // The one entry for the whole gesture. DoDragMerge posts after every shift without a name, so
    // undo goes back to the state before the drag and not to the previous mouse move.
    RecordPatternUndo("Dragged pattern");
    // The drag works on three private copies: the steps that stay, the steps that move, and the
    // merge of both that gets posted. Each starts as the full pattern and is then cut down or
    // rewritten.
    m_dragBackground = WorkingCopy(*live);
    m_dragSelection = WorkingCopy(*live);
    m_dragResult = WorkingCopy(*live);
    // For a copy the originals stay in the background and merely lose their selection. For a move
    // they are taken out, otherwise they would show at the old place as well as the new one.
    if (info->copy)
        m_dragBackground->ClearEditorSelections();
    else
        m_dragBackground->DeleteAllEditorSelectedSteps();
    m_dragSelection->DeleteAllNonEditorSelectedSteps();
    // -1 means that no move has been seen yet, so DoDrag measures the first shift from the start
    // step and start track in the drag info.
    m_lastDragStep = -1;
    m_lastDragTrack = -1;
    m_copyDone = false;
}

void PatternEditor::DoDrag(const PatternEditorDragInfo* info)
{
    if (!info || !HasDragPatterns() || !m_stepContainer) return;
    for (int t = 0; t < kTracks; ++t)
    {
        if (m_tracks[t]) m_tracks[t]->UpdatePatternAndTrackRefs();
        for (const auto& lane : m_lanes[t]) lane->UpdatePatternAndTrackRefs();
    }
    const Ctrl* source = info->source;
    // The pointer position is relative to the control that sent it. Adding that control's own
    // position makes it comparable with the bounds of the container's children below.
    const VCtrl::TPoint<int> point(info->pointerX + (source ? source->X() : 0),
                                   info->pointerY + (source ? source->Y() : 0));
    int dt = 0;
    if (!info->started)
    {
        // A lane is a track view too: dragging over it counts as its track.
        const PatternEditorTrack* under = nullptr;
        if (const auto* children = m_stepContainer->GetChildCtrlArray())
            for (const VObjectRef<Ctrl>& child : *children)
                if (child && child->IsVisible() && point.x >= child->X() && point.x < child->X() + child->Width() &&
                    point.y >= child->Y() && point.y < child->Y() + child->Height())
                {
                    under = dynamic_cast<const PatternEditorTrack*>(child.get());
                    // A visible child that isn't a track view doesn't end the search; a track view
                    // elsewhere in the list can still match.
                    if (under) break;
                }
        if (under)
        {
            const int t = static_cast<int>(under->GetTrackIndex());
            // Shifts are relative to the last track seen, because m_dragSelection keeps the
            // earlier ones. From start track 2, a pointer over track 4 gives 2, and the next move
            // over track 4 gives 0. Off the tracks the last one is remembered.
            const int previous = m_lastDragTrack == -1 ? info->startTrack : m_lastDragTrack;
            m_lastDragTrack = t;
            dt = t - previous;
        }
    }
    int ds = 0;
    if (info->currentStep != -1)
    {
        // The same for steps: starting at 4, a move to 7 gives +3 and then a move to 6 gives -1.
        // Measuring from the start each time would add the distance again on every event.
        const int previous = m_lastDragStep == -1 ? info->startStep : m_lastDragStep;
        m_lastDragStep = info->currentStep;
        ds = info->currentStep - previous;
    }
    // Pointer movement within one cell ends here and posts nothing.
    if (dt == 0 && ds == 0) return;
    m_dragSelection->ShiftEditorSelectedSteps(ds, dt, info->copy && !m_copyDone);
    DoDragMerge();
    // Only the first shift of a copy leaves the source steps in place.
    if (info->copy) m_copyDone = true;

    // Only the column matters for scrolling, so y is given as 0. The index is checked against
    // m_trackAreas before it is used.
    const int s = m_stepContainer->GetStepIndexForPoint({point.x, 0});
    if (!m_trackAreas || s < 0 || static_cast<size_t>(s) >= m_trackAreas->size() || !m_patternView) return;
    const VCtrl::GraphicsRect& area = (*m_trackAreas)[static_cast<size_t>(s)];
    // The visible part of the grid in content coordinates. The view scrolls when the step's area
    // isn't wholly inside it, so one that is half hidden counts as out of sight.
    const float left = static_cast<float>(ScrollOffsetX());
    const float top = static_cast<float>(ScrollOffsetY());
    const float right = left + static_cast<float>(m_patternView->Width());
    const float bottom = top + static_cast<float>(m_patternView->Height());
    const bool inside =
        area.x >= left && area.x + area.width <= right && area.y >= top && area.y + area.height <= bottom;
    if (!inside) DoScrollToMakeStepVisible(s);
}

void PatternEditor::DoDragMerge()
{
    if (!m_dragBackground || !m_dragSelection || !m_dragResult) return;
    StepPattern& result = *m_dragResult;
    // Empties the previous merge first. Tracks and steps skipped below for want of a counterpart
    // then stay off instead of showing the last position.
    result.TurnOffAllSteps();
    const int n = static_cast<int>(result.GetNumberOfSteps());
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
    {
        Track* into = result.GetTrackPtr(t);
        const Track* moved = m_dragSelection->GetTrackPtr(t);
        const Track* kept = m_dragBackground->GetTrackPtr(t);
        if (!into || !moved || !kept) continue;
        for (int i = 0; i < n; ++i)
        {
            Step* step = into->GetStep(i);
            const Step* background = kept->GetStep(i);
            const Step* selection = moved->GetStep(i);
            if (!step || !background) continue;
            // The background wins where both hold a step.
            step->CopyFrom(*background, false);
            // A missing selection step counts as empty. Since m_dragSelection itself isn't altered
            // here, a moved step hidden under a background step shows up again when dragged
            // further.
            if (selection && selection->IsStepOn() && !background->IsStepOn()) step->CopyFrom(*selection, false);
        }
    }
    // Posts a fresh copy, because m_dragResult is rewritten on the next move while the posted
    // pattern may still be in use. The end of the drag comes through here as well and posts the
    // merge once more.
    PostPattern(VFoundation::MakeRef<StepPattern>(&result, nullptr, result.GetIndex(), result.GetNumberOfSteps()),
                nullptr);
}

// --- lanes

void PatternEditor::DoAddTrack(Ctrl*, unsigned track, unsigned item)
{
    if (!m_delegate || track >= kTracks || m_viewMode != PatternEditorBackingPanel::MultiTrack ||
        !m_automationOpen[track])
        return;
    std::vector<unsigned> items = m_delegate->GetEditorAutomationIndex(CurrentEngine(), static_cast<int>(track));
    // An empty list stands for the lane of item 0. Adding item 5 to it gives 5 and 0, so that lane
    // isn't lost when the first one is added.
    if (items.empty()) items.push_back(0);
    items.insert(items.begin(), item);
    // Stored descending: stacked from the bottom, the lanes then read in
    // ascending order down from the track. A repeated item stays twice.
    std::sort(items.begin(), items.end());
    std::reverse(items.begin(), items.end());
    m_delegate->SetEditorAutomationIndex(CurrentEngine(), static_cast<int>(track), items);
    SetControlAreas(true, false);
    UpdateScrollPositionForTrack(track);
}

// Queued: the strip that asks is one of those the layout throws away.
void PatternEditor::DoRemoveTrack(Ctrl*, unsigned track, unsigned item)
{
    // Applies the same conditions as DoAddTrack, apart from the delegate: lanes exist in the
    // multi-track view and on a track whose automation is open.
    if (track >= kTracks || m_viewMode != PatternEditorBackingPanel::MultiTrack || !m_automationOpen[track]) return;
    m_pendingRemovals.push_back({track, item});
}

void PatternEditor::DoChangeVisibleTrackAutomation(Ctrl* sender, unsigned track, unsigned item)
{
    if (!m_delegate || track >= kTracks) return;
    const int engine = CurrentEngine();
    std::vector<unsigned> items = m_delegate->GetEditorAutomationIndex(engine, static_cast<int>(track));
    if (m_viewMode == PatternEditorBackingPanel::SingleGraph)
    {
        // The single graph shows the first entry, so just that one is replaced: 7, 3 with item 5
        // becomes 5, 3. The other lanes are still there on return to the multi-track view.
        if (items.empty())
            items.push_back(item);
        else
            items.front() = item;
        if (m_singleGraph)
        {
            m_singleGraph->SetGraphItem(static_cast<Step::StepGraphItems>(item));
            m_singleGraph->Invalidate();
        }
        if (m_singleControls) m_singleControls->SetGraphIndex(static_cast<int>(item));
        m_delegate->SetEditorAutomationIndex(engine, static_cast<int>(track), items);
        return;
    }
    // Without a sender the choice is for the whole pattern, and each track's list is reduced to
    // this one item.
    if (!sender)
    {
        for (int t = 0; t < kTracks; ++t) m_delegate->SetEditorAutomationIndex(engine, t, {item});
        SetControlAreas(true, true);
        return;
    }
    if (!m_automationOpen[track]) return;
    // The strip's id is its place in the list.
    const int p = sender->ID();
    // Replaced in place and not sorted again, so the strip keeps its position under the pointer.
    // An id outside the list falls back to a list holding just this item.
    if (p >= 0 && static_cast<size_t>(p) < items.size())
        items[static_cast<size_t>(p)] = item;
    else
        items = {item};
    m_delegate->SetEditorAutomationIndex(engine, static_cast<int>(track), items);
    SetControlAreas(true, true);
}

// --- undo of live-recorded and erased steps

void PatternEditor::AddToUndoStack(VMessaging::Message& message)
{
    if (!m_delegate) return;
    IEditorDelegate::Port* port = m_delegate->GetMessagePort();
    if (!port) return;
    // The message's type decides between two separate bursts, each with its own entry and watch,
    // so recording and erasing at the same time don't end up in one undo step.
    const bool recorded = dynamic_cast<const StepRecordMessage*>(&message) != nullptr;
    VObjectRef<MultiMessageUndoObject>& entry = recorded ? m_recordedSteps : m_erasedSteps;
    VFoundation::VStopWatch& watch = recorded ? m_recordedWatch : m_erasedWatch;
    // Stopped while the entry is being filled and started again at the end. HandOverExpiredUndo
    // looks at a running watch only, so it waits for the last message of the burst.
    watch.StopTimer();
    if (!entry)
    {
        entry = MultiMessageUndoObject::NewTyped();
        entry->SetRedoProvider(this);
        entry->SetDescription(SString(recorded ? "Recorded steps" : "Erased steps"));
        // A take of a few bars adds no allocation beyond its messages.
        entry->ReserveMessages(kUndoBurstReserve);
    }
    // Pooled while the pool lasts; a take longer than the pool still keeps
    // every step it can undo.
    VObjectRef<VMessaging::Message> undo = port->GetAllocatableMessage(MainMessage::TheClass());
    if (undo)
    {
        if (recorded)
        {
            // The opposite of a recorded step is switching it off at the same six indices. Nothing
            // else of the recorded message is needed.
            undo->SetMessageType(MT::e_setStepOff);
            for (unsigned long i = 0; i < 6; ++i) undo->SetMessageIndex(i, message.GetMessageIndex(i));
            undo->SetMessageValue(0, SValue(true));
        }
        else
        {
            // An erased step has to come back as it was, so the whole message is copied and just
            // its type is turned round.
            undo->CopyFrom(message);
            undo->SetMessageType(MT::e_setStepOn);
        }
        entry->AddMessage(undo);
    }
    watch.StartTimer();
}

void PatternEditor::HandOverPendingUndo(VObjectRef<MultiMessageUndoObject>& entry, VFoundation::VStopWatch& watch)
{
    watch.StopTimer();
    if (!entry) return;
    // The member is emptied before the entry is given away, so the next recorded or erased step
    // opens a new entry rather than adding to one already in the history.
    VObjectRef<MultiMessageUndoObject> closing = std::move(entry);
    entry = nullptr;
    // An entry can be open without messages when the pool had none to give. It is dropped here, as
    // undoing it would do nothing.
    if (closing->GetNumberOfMessages() == 0) return;
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    // When there is no history, or it doesn't take the entry, the messages are let go here instead
    // of being kept.
    if (!undo || !undo->AddUndoObject(VFoundation::VObjectRefCast<UndoObject>(closing))) closing->ClearMessage();
}

void PatternEditor::HandOverExpiredUndo()
{
    if (m_recordedWatch.IsRunning() && m_recordedWatch.GetElapsedTime() > kUndoBurstSeconds)
        HandOverPendingUndo(m_recordedSteps, m_recordedWatch);
    if (m_erasedWatch.IsRunning() && m_erasedWatch.GetElapsedTime() > kUndoBurstSeconds)
        HandOverPendingUndo(m_erasedSteps, m_erasedWatch);
}

// At close the open entries still go to the history (it outlives the
// editor); afterwards the history no longer asks this editor for redo.
void PatternEditor::ReleasePendingUndo()
{
    HandOverPendingUndo(m_recordedSteps, m_recordedWatch);
    HandOverPendingUndo(m_erasedSteps, m_erasedWatch);
    // Must follow the two hand-overs: the entries they add still name this editor as their redo
    // provider, and the history would keep asking an editor that is gone.
    if (UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr) undo->ForgetRedoProvider(this);
}

// Builds the redo for an entry about one pattern: it finds engine and slot in the entry, then
// snapshots the live pattern there. An entry that names no engine or slot gives no redo.
VObjectRef<UndoObject> PatternEditor::GetRedoObject(const UndoObject& entry)
{
    if (!m_delegate) return {};
    int engine = -1, slot = -1;
    if (const auto* list = dynamic_cast<const MultiMessageUndoObject*>(&entry))
    {
        // The first message speaks for the whole list, as the snapshot covers one pattern and
        // needs a single engine and slot.
        if (const VObjectRef<VMessaging::Message> first = list->GetMessage(0))
        {
            engine = first->GetMessageIndex(0);
            slot = first->GetMessageIndex(3);
        }
    }
    else if (const auto* snapshot = dynamic_cast<const AllocationUndoObject*>(&entry))
    {
        engine = snapshot->GetIndex(0);
        slot = snapshot->GetIndex(3);
    }
    else if (const VObjectRef<VMessaging::Message>& message = entry.GetMessage())
    {
        engine = message->GetMessageIndex(0);
        slot = message->GetMessageIndex(3);
    }
    if (engine == -1 || slot == -1) return {};
    StepPattern* live = m_delegate->GetPattern(engine, slot);
    if (!live) return {};
    // A separate copy, since the live pattern goes on changing while the redo entry has to keep
    // this state.
    const VObjectRef<StepPattern> copy = StepPattern::NewTyped();
    copy->CopyFrom(*live, true);
    VObjectRef<AllocationUndoObject> redo = AllocationUndoObject::NewTyped();
    redo->SetObject(VFoundation::VObjectRefCast<VFoundation::VObject>(copy));
    // The same layout that is read above, so a redo entry passed back to this method gives its
    // engine and slot in turn.
    redo->SetIndicies(engine, -1, -1, slot);
    redo->SetDescription(entry.GetDescription());
    redo->SetRedoProvider(this);
    return VFoundation::VObjectRefCast<UndoObject>(redo);
}

// --- learnable buttons

void PatternEditor::RegisterLearnables()
{
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    // Registering again with the same controller would add each button twice. A different
    // controller gets past this test.
    if (!learning || learning == m_learnedWith) return;
    for (Ctrl* control : {static_cast<Ctrl*>(m_nextTrack), static_cast<Ctrl*>(m_previousTrack),
                          static_cast<Ctrl*>(m_nudges[0]), static_cast<Ctrl*>(m_nudges[1]),
                          static_cast<Ctrl*>(m_nudges[2]), static_cast<Ctrl*>(m_nudges[3])})
        if (control) learning->AddLearnableControl(control, this, false);
    m_learnedWith = learning;
}

// Their bindings carry the current engine.
void PatternEditor::RebindTrackButtons()
{
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    // Bindings can be renewed just with the controller the buttons were registered with.
    if (!learning || learning != m_learnedWith) return;
    if (m_nextTrack) learning->RebindLearnableControl(m_nextTrack);
    if (m_previousTrack) learning->RebindLearnableControl(m_previousTrack);
    learning->UpdateCurrentBindings(false);
}

void PatternEditor::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    // Cleared first, so a caller that passes no control gets an empty binding and not whatever the
    // reference held before.
    binding = {};
    if (!control) return;
    const int engine = CurrentEngine();
    binding = Binding::NewTyped();
    // The path is for reading and counts engines from 1, while the message prototype below keeps
    // the index from 0: engine 0 shows as Engine 1.
    binding->SetPath(SString::WithFormat<64>("Engine %d", engine + 1).CString());
    binding->SetName(control->GetDisplayName().CString());
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kGated);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    binding->SetEnterTargetMode(true);
    binding->SetNeedsIterp(false);
    VObjectRef<MainMessage> prototype = MainMessage::NewTyped();
    prototype->SetMessageIndex(0, engine);
    const struct
    {
        const Ctrl* button;
        uint32_t type;
        bool editorOnly;
    } rows[] = {{m_nextTrack, MT::e_selectNextPad, false},
                {m_previousTrack, MT::e_selectPreviousPad, false},
                {m_nudges[0], MT::e_updateNudgeBackFromBinding, true},
                {m_nudges[1], MT::e_updateNudgeForwardFromBinding, true},
                {m_nudges[2], MT::e_updateNudgeTrackBackFromBinding, true},
                {m_nudges[3], MT::e_updateNudgeTrackForwardFromBinding, true}};
    // The control is matched by address, and null members are skipped. A control that isn't in the
    // table gets a binding whose prototype has no type set here.
    for (const auto& row : rows)
        if (row.button && row.button == control)
        {
            prototype->SetMessageType(row.type);
            binding->SetEditorOnly(row.editorOnly);
        }
    binding->SetMessagePrototype(VFoundation::VObjectRefCast<VMessaging::Message>(prototype));
}
