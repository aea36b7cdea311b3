// Song recording on the page's side: a pattern started and stopped on an
// engine becomes a span in that track's recording slot; while song
// recording runs each finished span goes straight to the sequencer as a
// new part, otherwise it is kept in the track's retro list so that the
// header bar's grab can put what was just played into the song afterwards.
#include "EditorSongPanel.h"

#include "CtrlScrollView.h"
#include "EditorSongTrackBodyPanel.h"
#include "EditorSongTrackScrollPanel.h"
#include "IEditorDelegate.h"
#include "ISongEditorDelegate.h"
#include "MessageType.h"
#include "VLog.h"

#include <algorithm>
#include <cmath>

namespace MT = MessageType;
using VFoundation::SValue;
using VFoundation::VString;

namespace {

// Start and stop share this test, so a pattern accepted at the start is also accepted at its stop.
// Besides the numbered patterns it lets the empty pattern through, which is recorded as a span
// like the others.
bool IsRecordablePattern(unsigned pattern)
{
    return pattern < SongPart::kNumberOfPatterns || pattern == SongPart::kEmptyPattern;
}

// A slot counts as free when its pattern is kNoPattern. Its times and phase are left behind, so
// test the pattern before reading them.
void FreeSlot(SongRetroPart& slot)
{
    slot.SetPattern(SongPart::kNoPattern);
    slot.m_songWasActive = false;
}

} // namespace

// Does nothing for a free slot. Callers must therefore invalidate before FreeSlot, or the old span
// would stay on the screen.
void EditorSongPanel::InvalidateRecordingPart(unsigned track)
{
    if (track >= kNumTracks || !m_bodies[track]) return;
    SongRetroPart& slot = m_recording[track];
    if (slot.GetPattern() != SongPart::kNoPattern) InvalidatePart(track, slot, false);
}

void EditorSongPanel::PatternStarted(unsigned track, unsigned pattern, double start, double phase)
{
    if (track >= kNumTracks)
    {
        VFoundation::VLog::Trace("Error: invalid pattern start track %d\n", static_cast<int>(track));
        return;
    }
    if (!IsRecordablePattern(pattern))
    {
        VFoundation::VLog::Trace("Error: invalid pattern start pattern %d\n", static_cast<int>(pattern));
        return;
    }
    SongRetroPart& slot = m_recording[track];
    // A second start without a stop overwrites the unfinished span, which is neither sent nor kept
    // for the grab. Its area is invalidated first, because Init replaces the times that area is
    // computed from.
    if (slot.GetPattern() != SongPart::kNoPattern)
    {
        VFoundation::VLog::Trace("Error: previous part recording on track hasn't been stopped\n");
        InvalidateRecordingPart(track);
    }
    slot.Init(pattern, start, 1.0 / 960.0, phase);
    // Noted at the start of the span, since ApplyRetroRecordToTracks leaves the take at its
    // recorded times only if every kept part began while the song was active.
    slot.m_songWasActive = m_song && m_song->IsActive();
    InvalidateRecordingPart(track);
}

void EditorSongPanel::GrowRecordingParts(double position)
{
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        SongRetroPart& slot = m_recording[t];
        if (slot.GetPattern() == SongPart::kNoPattern) continue;
        // Beyond the start, the end of the span follows the position. Otherwise a position of 0 or
        // more frees the slot if its quantized floor lies before the start: with a start of 8,
        // position 3 drops the span. A negative position changes nothing.
        if (position > slot.GetStartTime())
        {
            slot.SetEndTime(position);
            InvalidateRecordingPart(t);
        }
        else if (position >= 0.0 && slot.GetStartTime() > SongPart::QuantizeTimeFloor(position))
        {
            // The position jumped back before the span: nothing was played.
            InvalidateRecordingPart(t);
            FreeSlot(slot);
        }
    }
}

// The undo step comes first, and if it is refused the slots stay as they are. Spans already
// running are then dropped, so their later stops find a free slot and add nothing to the song.
void EditorSongPanel::StartRecording()
{
    if (!SendSongToUndoManager(VString("Record Song Parts"))) return;
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        InvalidateRecordingPart(t);
        FreeSlot(m_recording[t]);
    }
}

// Past the argument checks an occupied slot ends up free, whether its span was sent, kept or
// dropped. A stop that names another pattern than the start is traced and loses the span.
void EditorSongPanel::PatternStopped(unsigned track, unsigned pattern, double time, bool recording)
{
    if (track >= kNumTracks)
    {
        VFoundation::VLog::Trace("Error: invalid pattern stop track %d\n", static_cast<int>(track));
        return;
    }
    if (!IsRecordablePattern(pattern))
    {
        VFoundation::VLog::Trace("Error: invalid pattern stop pattern %d\n", static_cast<int>(pattern));
        return;
    }
    SongRetroPart& slot = m_recording[track];
    // Not an error: StartRecording or a position that jumped back may have emptied the slot since
    // the pattern started.
    if (slot.GetPattern() == SongPart::kNoPattern) return;
    if (pattern == slot.GetPattern())
    {
        const double t = SongPart::QuantizeTimeRound(time);
        // The stop time is rounded before the comparison. A span started at 4 whose stop also
        // rounds to 4 has no length and is dropped.
        if (t > slot.GetStartTime())
        {
            // Must come before GetLength is read below, as the end still holds whatever position
            // GrowRecordingParts saw last.
            slot.SetEndTime(t);
            if (recording)
                SendAddTrackPartMessageToSynth(track, slot.GetStartTime(), slot.GetLength(), slot.GetPattern(),
                                               slot.GetPhase());
            else
            {
                // The list receives its own copy, including m_songWasActive, so freeing the slot
                // below does not touch it.
                AddRetroRecordPart(track, slot);
                InvalidateRecordingPart(track);
            }
        }
    }
    else
        VFoundation::VLog::Trace("Error: pattern ID for record stop %d != start %d\n", static_cast<int>(pattern),
                                 static_cast<int>(slot.GetPattern()));
    InvalidateRecordingPart(track);
    FreeSlot(slot);
}

// Start, length and phase travel as the three values, track and pattern as integers. Without a
// delegate the span is lost, because PatternStopped frees the slot either way.
void EditorSongPanel::SendAddTrackPartMessageToSynth(unsigned track, double start, double length, unsigned pattern,
                                                     double phase)
{
    if (m_delegate)
        m_delegate->SendMessageToSynth(MT::e_songAddPart, static_cast<int32_t>(track), -1, -1,
                                       static_cast<int32_t>(pattern), -1, -1, SValue(start), SValue(length),
                                       SValue(phase));
}

void EditorSongPanel::AddRetroRecordPart(unsigned track, const SongRetroPart& part)
{
    if (track >= kNumTracks)
    {
        VFoundation::VLog::Trace("Error: invalid pattern stop track %d\n", static_cast<int>(track));
        return;
    }
    m_retroParts[track].push_back(part);
}

void EditorSongPanel::ClearRetroRecordParts()
{
    for (std::vector<SongRetroPart>& list : m_retroParts) list.clear();
}

// Only tells the sequencer; the slots and the retro lists are not changed here.
void EditorSongPanel::OnRecord(bool on)
{
    if (m_delegate)
        m_delegate->SendMessageToSynth(on ? MT::e_songStartRecording : MT::e_songStopRecording, -1, -1, -1, -1, -1, -1,
                                       SValue(0), SValue(0), SValue(0));
}

// The grid in quarter notes to which a take is aligned. Callers divide by the result, so a length
// below 0.001 becomes 1, as do the empty pattern and a missing delegate.
double EditorSongPanel::RetroCycleQN(unsigned track, uint32_t pattern) const
{
    if (pattern == SongPart::kEmptyPattern || !m_delegate) return 1.0;
    const double cycle =
        m_delegate->GetLengthOfPatternIncludingMultiplierInQN(static_cast<int>(pattern), static_cast<int>(track));
    return cycle < 0.001 ? 1.0 : cycle;
}

// Works in passes: find the earliest cycle start of the take, find the target behind the song,
// then add the moved copies to the selection lists and complete them as one song operation. With
// nothing kept it returns before the selection is touched.
void EditorSongPanel::ApplyRetroRecordToTracks()
{
    double earliest = SongPart::kMaxPositiveTime;
    bool wholly = true;
    bool any = false;
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (const SongRetroPart& part : m_retroParts[t])
        {
            any = true;
            const double c = RetroCycleQN(t, part.GetPattern());
            // The start is taken back to the beginning of its cycle, so the offset inside the
            // cycle survives the move. A start of 5 with a cycle of 4 gives floor(1.25) * 4 = 4.
            earliest = std::min(earliest, SongPart::QuantizeTimeRound(std::floor(part.GetStartTime() / c) * c));
            // A single part played while the song was inactive is enough to move the whole take.
            wholly = wholly && part.m_songWasActive;
        }
    if (!any) return;
    SetAllPartsSelected(false);

    // Played outside the song: the take goes after the song's end, at the
    // next whole cycle of each track's last part.
    double target = 0.0;
    if (!wholly)
        for (unsigned t = 0; t < kNumTracks; ++t)
        {
            // The part that starts last (one at 0 counts too).
            const SongPart* lastPart = nullptr;
            // With equal starts the later entry in the list wins. The null test lets the first
            // part in whatever its start is.
            for (const SongPart& part : m_tracks[t].GetAllPartsConst())
                if (!lastPart || part.GetStartTime() >= lastPart->GetStartTime()) lastPart = &part;
            if (!lastPart) continue;
            const SongPart& last = *lastPart;
            const double c = RetroCycleQN(t, last.GetPattern());
            const double end = SongPart::QuantizeTimeRound(last.GetStartTime() + last.GetLength());
            // The result lies beyond the end, even when the end is already on a cycle: with a
            // cycle of 4, an end of 7 gives 8 and an end of 8 gives 12. The largest value over the
            // tracks wins, so the take clears all of them.
            target = std::max(target, SongPart::QuantizeTimeRound(std::floor((end + c) / c) * c));
        }
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (const SongRetroPart& part : m_retroParts[t])
        {
            SongPartSelection entry;
            entry.state = SongPartSelection::kReplaces;
            entry.copy = part;
            // All parts move by the same distance, which keeps their spacing within and across
            // tracks. With earliest 4 and target 12, a part at 5 lands at 13.
            if (!wholly) entry.copy.SetStartTime(part.GetStartTime() + target - earliest);
            entry.copy.SetSelectedInEditor(true);
            m_selectedParts[t].push_back(entry);
        }
    CompleteSongOperation(VString("Retro Record Song"), false);
    // Comes after the operation has been completed; a second grab then finds empty lists and does
    // not insert the same take again.
    ClearRetroRecordParts();
    const double x = GetPixelsPerQN() * target;
    // Half the view on either side puts the target in the middle. Without a scroll view the range
    // shrinks to the single point.
    const int half = m_scrollView ? m_scrollView->Width() / 2 : 0;
    ScrollToRange(static_cast<int>(x) - half, static_cast<int>(x) + half);
}
