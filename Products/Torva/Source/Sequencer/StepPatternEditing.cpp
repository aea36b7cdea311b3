// The pattern editor's selection operations: move, copy, nudge, duplicate.
#include "StepPattern.h"

#include <algorithm>

using VFoundation::VObjectRef;

namespace {

// A null, locked or unselected track is left out of the moves, so callers may pass a raw slot
// pointer without testing it first.
bool TakesPart(const Track* track) noexcept
{
    return track && !track->IsObjectLocked() && track->AreStepsSelectedInTheEditor();
}

// Counts allocated steps, not those in use, so the shift operations also reach selected steps kept
// beyond a track's current length.
unsigned StepsOf(const Track& track) noexcept
{
    return track.GetNumberOfAllocatedSteps();
}

// The source step lands on `into`, on and selected; a move empties the source.
void MoveStep(Step& from, Step& into, bool copy) noexcept
{
    into.CopyFrom(from, false);
    // Set after CopyFrom, so that the landed step ends on and selected whatever the copy brought
    // over.
    into.SetStepOn();
    into.SetEditorSelected(true);
    if (copy)
    {
        // Selection follows the copy. The original stays on but unselected, so a second pass over
        // the pattern, such as the vertical one, does not pick it up.
        from.SetEditorSelected(false);
        return;
    }
    // Graphs go back to their defaults as well, so a step switched on here later does not inherit
    // the moved note's values.
    from.RevertGraphsToDefault();
    from.SetStepOff();
}

// Steps 0 .. n - 1 rotate by one place.
void RotateSteps(Track& track, unsigned n, bool forward) noexcept
{
    // Besides having nothing to rotate, n of 0 would make the unsigned n - 1 below wrap to a huge
    // index.
    if (n < 2) return;
    if (forward)
    {
        // The last step must be held by value, since the loop overwrites it first. With n = 4: 3
        // takes 2, 2 takes 1, 1 takes 0, then 0 takes the held step.
        const Step last = *track.GetStep(static_cast<int>(n - 1));
        // Runs downwards so that a step is read before it is overwritten; upwards, step 0 would be
        // smeared over the whole track.
        for (unsigned i = n - 1; i > 0; --i)
            track.GetStep(static_cast<int>(i))->CopyFrom(*track.GetStep(static_cast<int>(i - 1)), false);
        track.GetStep(0)->CopyFrom(last, false);
    }
    else
    {
        const Step first = *track.GetStep(0);
        // The mirror case runs upwards for the same reason. Writing i + 1 < n avoids a subtraction
        // on an unsigned count.
        for (unsigned i = 0; i + 1 < n; ++i)
            track.GetStep(static_cast<int>(i))->CopyFrom(*track.GetStep(static_cast<int>(i + 1)), false);
        track.GetStep(static_cast<int>(n - 1))->CopyFrom(first, false);
    }
}

// Each selected step moves one place; the one leaving an end comes in at the other.
void NudgeSelectedSteps(Track& track, unsigned n, bool forward) noexcept
{
    if (n == 0) return;
    auto at = [&track](unsigned i) noexcept -> Step& { return *track.GetStep(static_cast<int>(i)); };
    // The end a step would fall off: n - 1 going forward, 0 going back.
    const unsigned leaving = forward ? n - 1 : 0;
    // Taken before anything is changed, because the loop may put a neighbour's step here before
    // the wrapped one is placed at the other end.
    const Step kept = at(leaving);
    if (kept.IsEditorSelected()) at(leaving).SetStepOff();
    if (forward)
    {
        // Walks from the receiving end, so a step just placed is not read again and moved twice.
        // With steps 1 and 2 selected, 3 takes 2, then 2 takes 1. An unselected step in the way is
        // overwritten, not swapped.
        for (unsigned i = n - 1; i > 0; --i)
            if (at(i - 1).IsEditorSelected())
            {
                at(i).CopyFrom(at(i - 1), false);
                at(i - 1).SetStepOff();
            }
    }
    else
    {
        for (unsigned i = 1; i < n; ++i)
            if (at(i).IsEditorSelected())
            {
                at(i - 1).CopyFrom(at(i), false);
                at(i).SetStepOff();
            }
    }
    // Placed last, once the loop has moved the opposite end's own selected step away. With n = 1
    // both ends are the same step, which simply gets itself back.
    if (kept.IsEditorSelected()) at(forward ? 0 : n - 1).CopyFrom(kept, false);
}

// Every track made, at least `steps` allocated (steps kept beyond the
// pattern's end stay), in use with that length.
void FitAllTracks(StepPattern& pattern, unsigned steps)
{
    pattern.AllocateAllTracks(steps);
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
    {
        // Dereferenced without a test because AllocateAllTracks has just made all the tracks.
        Track& track = *pattern.GetTrackPtr(t);
        if (track.GetNumberOfAllocatedSteps() < steps) track.AllocateSteps(steps);
        track.SetNumberOfSteps(steps);
        // Sets the loop length as well as the steps in use; a caller that wants a track to loop
        // sooner must set its length again afterwards, as DuplicatedCopy does.
        track.SetTrackLength(steps);
    }
}

} // namespace

// Locked tracks count here, unlike in TakesPart, so a true result does not promise that a move
// would change anything.
bool StepPattern::AreStepsSelectedInTheEditor() const noexcept
{
    for (const auto& track : m_tracks)
        if (track && track->AreStepsSelectedInTheEditor()) return true;
    return false;
}

void StepPattern::SelectAllStepsOnTrack(int track) noexcept
{
    // Clearing comes before the range check, so an out-of-range track number such as -1 deselects
    // the whole pattern.
    ClearEditorSelections();
    if (track < 0 || track >= static_cast<int>(kMaxTracks)) return;
    if (Track* chosen = GetTrackPtr(static_cast<unsigned>(track))) chosen->SelectAllSteps();
}

// Limits dx so that the selection as a whole stays within steps 0 to n - 1 and keeps its shape.
// Selected steps that are off count here too, although ShiftEditorSelectedSteps moves just those
// that are on.
int StepPattern::GetActualHorizontalShift(int dx) const noexcept
{
    const int n = static_cast<int>(GetNumberOfSteps());
    if (dx <= 0)
    {
        // Starts past any step of the pattern, so that finding no selection falls into the first
        // >= n case below and gives no shift.
        int first = n + 1;
        for (const auto& track : m_tracks)
        {
            if (!TakesPart(track.get())) continue;
            for (unsigned j = 0; j < StepsOf(*track); ++j)
                if (track->GetStep(static_cast<int>(j))->IsEditorSelected())
                {
                    first = std::min(first, static_cast<int>(j));
                    break;
                }
        }
        if (first >= n) return 0;
        // With first = 3, dx = -5 becomes -3 and dx = -2 stays.
        return dx + first < 0 ? -first : dx;
    }
    int last = -1;
    for (const auto& track : m_tracks)
    {
        if (!TakesPart(track.get())) continue;
        // The decrement sits in the test so that the unsigned index can reach 0 and stop.
        for (unsigned j = StepsOf(*track); j-- > 0;)
            if (track->GetStep(static_cast<int>(j))->IsEditorSelected())
            {
                last = std::max(last, static_cast<int>(j));
                break;
            }
    }
    if (last < 0) return 0;
    // With n = 16 and last = 12, dx = 5 becomes 3 and dx = 2 stays. The max keeps a selection
    // already beyond the pattern's end from being pulled left.
    return dx + last < n - 1 ? dx : std::max(0, n - 1 - last);
}

// Moves or copies the selected steps that are on, first sideways, then across tracks. Both
// distances are limited before anything is written, so the selection is held at the pattern's
// edge.
void StepPattern::ShiftEditorSelectedSteps(int dx, int dy, bool copy) noexcept
{
    if ((dx == 0 && dy == 0) || IsObjectLocked()) return;
    const int h = GetActualHorizontalShift(dx);
    const int tracks = static_cast<int>(kMaxTracks);
    if (dy <= 0)
    {
        int first = tracks + 1;
        for (int t = 0; t < tracks && first > tracks; ++t)
            if (TakesPart(m_tracks[t].get())) first = t;
        // With the first participating track at 2, dy = -5 becomes -2.
        if (first + dy < 0) dy = -first;
    }
    else
    {
        int last = -1;
        for (int t = tracks - 1; t >= 0 && last < 0; --t)
            if (TakesPart(m_tracks[t].get())) last = t;
        if (last + dy > tracks - 2) dy = std::max(0, tracks - 1 - last);
    }
    if (h == 0 && dy == 0) return;

    if (h != 0)
    {
        for (auto& track : m_tracks)
        {
            if (!TakesPart(track.get())) continue;
            // Bounds the loops below so that j + h stays inside the allocation; a step whose
            // target would lie beyond it stays put.
            const int allocated = static_cast<int>(StepsOf(*track));
            auto shift = [&](int j) noexcept {
                Step& from = *track->GetStep(j);
                if (from.IsEditorSelected() && from.IsStepOn()) MoveStep(from, *track->GetStep(j + h), copy);
            };
            // The walk starts at the side being moved towards, so a landed step, which is on and
            // selected, lies behind the walk and is not carried twice.
            if (h < 0)
                for (int j = -h; j < allocated; ++j) shift(j);
            else
                for (int j = allocated - 1 - h; j >= 0; --j) shift(j);
        }
        // The vertical pass carries the copies just made.
        copy = false;
    }
    if (dy == 0) return;

    // Captures copy by reference, so after a horizontal pass it moves the copies while the
    // originals, now unselected, stay.
    auto moveTrack = [&](int i) noexcept {
        const int d = i + dy;
        if (d < 0 || d >= tracks) return;
        Track* from = m_tracks[i].get();
        Track* into = m_tracks[d].get();
        // The receiving track needs no selection of its own, but it must exist and be unlocked;
        // otherwise the notes stay where they are.
        if (!TakesPart(from) || StepsOf(*from) == 0 || !into || into->IsObjectLocked()) return;
        const unsigned n = std::min(StepsOf(*from), StepsOf(*into));
        for (unsigned j = 0; j < n; ++j)
        {
            Step& step = *from->GetStep(static_cast<int>(j));
            if (step.IsEditorSelected() && step.IsStepOn()) MoveStep(step, *into->GetStep(static_cast<int>(j)), copy);
        }
    };
    // Same ordering rule as for steps. With dy = 1, track 62 goes to 63 before 61 goes to 62; the
    // other way round, one track's notes would be carried on to the end.
    if (dy < 0)
        for (int i = 0; i < tracks; ++i) moveTrack(i);
    else
        for (int i = tracks - 1 - dy; i >= 0; --i) moveTrack(i);
}

void StepPattern::NudgeTrack(bool forward, unsigned track, bool selectedOnly) noexcept
{
    Track* owner = GetTrackPtr(track);
    if (!owner) return;
    // Steps allocated beyond the pattern's length neither move nor take part in the wrap.
    const unsigned n = std::min(GetNumberOfSteps(), StepsOf(*owner));
    if (selectedOnly)
        NudgeSelectedSteps(*owner, n, forward);
    else
        RotateSteps(*owner, n, forward);
}

void StepPattern::NudgeSelected(bool forward) noexcept
{
    for (unsigned t = 0; t < kMaxTracks; ++t)
        if (TakesPart(m_tracks[t].get())) NudgeTrack(forward, t, true);
}

void StepPattern::NudgePattern(bool forward) noexcept
{
    for (unsigned t = 0; t < kMaxTracks; ++t) NudgeTrack(forward, t, false);
}

// Reports the first selected step that is on, in track order and then step order, and the furthest
// step reached by a selected note on any track. All four are -1 when there is none.
void StepPattern::GetSelectedStepRange(int& endTrack, int& endStep, int& startTrack, int& startStep) const noexcept
{
    endTrack = endStep = startTrack = startStep = -1;
    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        const Track* track = m_tracks[t].get();
        if (!track) continue;
        const int n = static_cast<int>(std::min(track->GetNumberOfSteps(), StepsOf(*track)));
        for (int j = 0; j < n; ++j)
        {
            const Step& step = *track->GetStep(j);
            if (!step.IsEditorSelected() || !step.IsStepOn()) continue;
            if (startTrack < 0)
            {
                startTrack = static_cast<int>(t);
                startStep = j;
            }
            // A note ends with the last step tied to it.
            int end = j;
            // Selecting a note's head is enough: with step 4 selected and 5 and 6 tied to it, the
            // end is 6.
            while (end + 1 < n && track->GetStep(end + 1)->IsStepOn() && track->GetStep(end + 1)->IsTiedToPrevious())
                ++end;
            if (end > endStep)
            {
                endStep = end;
                endTrack = static_cast<int>(t);
            }
            j = end;
        }
    }
    if (startTrack < 0) endTrack = endStep = -1;
}

// Returns a new pattern with the selected steps repeated right after the selected range. It also
// clears the selection in this pattern, so it is not const.
VObjectRef<StepPattern> StepPattern::DuplicatedSelectedStepsCopy()
{
    VObjectRef<StepPattern> copy = VFoundation::MakeRef<StepPattern>(m_engine, m_index);
    copy->CopyFrom(*this, true);
    int endTrack = 0, end = 0, startTrack = 0, start = 0;
    GetSelectedStepRange(endTrack, end, startTrack, start);
    // With nothing selected the result is a plain copy, at its old length.
    if (endTrack < 0 || end < 0 || startTrack < 0 || start < 0) return copy;

    const int n = static_cast<int>(GetNumberOfSteps());
    // The distance from a step to its duplicate. With 12 to 15 selected in 16 steps, the span is
    // 4, the duplicates take 16 to 19, and the copy is doubled to 32.
    const int span = std::max(1, end - start + 1);
    unsigned steps = static_cast<unsigned>(n);
    // The duplicate's last step lands on end + span: it must lie inside.
    if (n <= end + span) steps = std::min(2u * steps, kMaxNumberOfSteps);
    FitAllTracks(*copy, steps);
    copy->CopyStateFrom(*this);
    // Stored after the state copy, so that the new count is the one that stays.
    copy->StoreNumberOfSteps(steps);

    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        Track* from = m_tracks[t].get();
        Track* into = copy->GetTrackPtr(t);
        if (!from || !into || !from->AreStepsSelectedInTheEditor()) continue;
        const unsigned used = std::min(from->GetNumberOfSteps(), StepsOf(*from));
        for (unsigned h = 0; h < used; ++h)
        {
            // Read from this pattern, not from the copy, so a duplicate already placed is not
            // duplicated in turn.
            Step& source = *from->GetStep(static_cast<int>(h));
            if (!source.IsEditorSelected()) continue;
            // GetStep gives null past the allocation, which drops duplicates that do not fit under
            // the step limit.
            if (Step* placed = into->GetStep(static_cast<int>(h) + span))
            {
                placed->CopyFrom(source, false);
                // Off steps inside the selection are copied too, which keeps the gaps, but they do
                // not come out selected.
                placed->SetEditorSelected(source.IsStepOn());
            }
            source.SetEditorSelected(false);
            into->GetStep(static_cast<int>(h))->SetEditorSelected(false);
        }
    }
    return copy;
}

VObjectRef<StepPattern> StepPattern::DuplicatedCopy() const
{
    const unsigned n = GetNumberOfSteps();
    // 300 steps become 600; 600 become 1024, leaving room for 424 steps of the second pass.
    const unsigned steps = std::min(2u * n, kMaxNumberOfSteps);
    VObjectRef<StepPattern> copy = VFoundation::MakeRef<StepPattern>(m_engine, m_index);
    copy->AllocateAllTracks(steps);
    copy->CopyStateFrom(*this);
    FitAllTracks(*copy, steps);
    copy->StoreNumberOfSteps(steps);

    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        const Track* from = m_tracks[t].get();
        Track* into = copy->GetTrackPtr(t);
        if (!from || !into) continue;
        into->SetMuteStatus(from->IsMuted());
        into->SetSoloStatus(from->IsSoloed());
        // Past 512 steps the second pass is cut short, never the first.
        for (unsigned h = 0; h < n; ++h)
        {
            const Step* source = from->GetStep(static_cast<int>(h));
            if (!source) break;
            into->GetStep(static_cast<int>(h))->CopyFrom(*source, false);
            if (n + h < steps) into->GetStep(static_cast<int>(n + h))->CopyFrom(*source, false);
        }
        // A shorter track already repeats by itself, so it gets back the length FitAllTracks
        // overwrote: a 12-step track in a 16-step pattern still loops at 12 in the 32-step copy.
        if (from->GetTrackLength() < n) into->SetTrackLength(from->GetTrackLength());
    }
    return copy;
}
