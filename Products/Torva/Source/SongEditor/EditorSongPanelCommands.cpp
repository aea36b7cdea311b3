// The song page's commands on parts beyond dragging: the part menu, pattern
// stepping and setting, clearing, duplicating, the page's own clipboard and
// quantising. Each edits the part lists and commits through
// CompleteSongOperation: one undo step, one replace message.
#include "EditorSongPanel.h"

#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupEditBox.h"
#include "EditorSongTrackBodyPanel.h"
#include "EditorSongTrackHeaderPanel.h"
#include "CtrlRoot.h"
#include "CtrlScrollView.h"
#include "CtrlToolTip.h"
#include "EditorSongPatternPopupPanel.h"
#include "PatternSelector.h"
#include "EditorSongTrackScrollPanel.h"
#include "IEditorDelegate.h"
#include "ISongEditorDelegate.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "StepPattern.h"
#include "VLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

// Times compared with == or stored as the insert position go through this one rounding, so values
// reached by different sums can still match exactly.
double Round960(double t)
{
    return SongPart::QuantizeTimeRound(t);
}

// The id the page's own sub-panels carry.
constexpr int kPopupID = 999;

constexpr const char kNullChangeTrace[] = "Error: Attempt to change a part with a NULL original version\n";

} // namespace

// Reads the selection lists, not the selected flags on the working parts, so a changed flag has no
// effect here until the lists have been rebuilt.
bool EditorSongPanel::AnyPartSelected() const
{
    for (const SongPartList& list : m_selectedParts)
        if (!list.empty()) return true;
    return false;
}

// Looks through every track, since a copy from a single track leaves the other seven lists empty.
bool EditorSongPanel::IsClipboardEmpty() const
{
    for (const SongPartList& list : m_clipboard)
        if (!list.empty()) return false;
    return true;
}

// --- the part menu

void EditorSongPanel::ShowPartContextMenu(unsigned track, SongPart* part, const TPoint<int>& point)
{
    // An invalid track leaves the anchor, the insert position and the request count as they were.
    if (track >= kNumTracks) return;
    // The anchor outlives this call: the rename row reads it when it is chosen. It is null when
    // the menu opens on an empty spot.
    m_anchorPart = part;
    m_anchorTrack = track;
    // The clicked x becomes the place where Paste Parts will put the clipboard, so it is snapped
    // to the current grid before the final rounding.
    m_insertPosition = Round960(SongPart::QuantizeTimeToStepRound(ConvertXToQN(point.x), GetSnapQN()));
    if (m_scrollPanel) m_scrollPanel->SetInsertMarkerPosition(m_insertPosition);
    // Counted before the menu is fetched, so a request also counts when there is no root or no
    // menu to show.
    ++m_partMenuRequests;
    VCtrl::CtrlRoot* root = GetRoot();
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root ? root->GetOptionMenu(true, true, true, nullptr)
                                                        : VObjectRef<VCtrl::CtrlOptionMenu>();
    if (!menu) return;
    // Read at each opening, so the check mark shows the stored choice. A stored value outside the
    // three modes leaves all rows unchecked.
    const int mode = Options::ReadInteger(SString(OptionKeys::kOptionKeySongLastQuantizeMode), kQuantizeAuto);
    auto modes = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
    const std::pair<const char*, int> rows[] = {
        {"Auto", kQuantizeAuto}, {"Maintain Start Phase", kQuantizeMaintainStartPhase}, {"Maintain Sync", kQuantizeMaintainSync}};
    for (const auto& row : rows)
        modes->AddCheckItem(mode == row.second, SString(row.first),
                            [value = row.second](const CtrlEvent&) {
                                Options::WriteInteger(SString(OptionKeys::kOptionKeySongLastQuantizeMode), value);
                            },
                            true);

    const bool selection = AnyPartSelected();
    // Runs when a row is chosen, later than the enabling below, so it tests the selection again
    // and reads the mode afresh. The rows hold copies of it, because this function has returned by
    // then.
    const auto quantize = [this](bool end) {
        if (!AnyPartSelected()) return;
        QuantizeSelectedParts(true, end,
                              Options::ReadInteger(SString(OptionKeys::kOptionKeySongLastQuantizeMode), kQuantizeAuto));
        // QuantizeSelectedParts changes the copies in the lists only. This call turns them into
        // one undo step and one message.
        CompleteSongOperation(VString(end ? "Quantize Part starts/ends" : "Quantize Part starts"), false);
    };
    menu->AddItem(SString("Cut Parts"), [this](const CtrlEvent&) { OnCutToClipboard(); }, selection, nullptr);
    menu->AddItem(SString("Copy Parts"), [this](const CtrlEvent&) { OnCopyToClipboard(); }, selection, nullptr);
    // Depends on the clipboard, not on the selection: parts can be pasted with nothing selected.
    menu->AddItem(SString("Paste Parts"), [this](const CtrlEvent&) { OnPasteFromClipboard(); }, !IsClipboardEmpty(),
                  nullptr);
    menu->AddItem(SString("Delete Parts"),
                  [this](const CtrlEvent&) {
                      // Deleting only edits the lists, closing the gaps when shuffle is on. The
                      // commit after it sends the result.
                      DeleteSelectedParts(IsShuffling());
                      CompleteSongOperation(VString("Delete Parts"), false);
                  },
                  selection, nullptr);
    menu->AddItem(SString("Duplicate Parts"), [this](const CtrlEvent&) { OnDuplicate(); }, selection, nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Quantize Parts (start)"), [quantize](const CtrlEvent&) { quantize(false); }, selection,
                  nullptr);
    menu->AddItem(SString("Quantize Parts (start/end)"), [quantize](const CtrlEvent&) { quantize(true); }, selection,
                  nullptr);
    menu->AddSubMenu(SString(kQuantizeModeTitle), modes, true, nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Select All Parts"), [this](const CtrlEvent&) { SetAllPartsSelected(true); }, true, nullptr);
    menu->AddItem(SString("Select Empty Parts"), [this](const CtrlEvent&) { SelectAllEmptyParts(); }, true, nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Clear All Parts"), [this](const CtrlEvent&) { OnClearAll(); }, true, nullptr);
    if (part)
    {
        // The pattern is the part's as the menu opened: the lists may be
        // rebuilt before a row is chosen.
        const unsigned pattern = part->GetPattern();
        menu->AddDivider();
        menu->AddItem(SString("Edit Pattern"), [this, track, pattern](const CtrlEvent&) { ShowPatternEditPanel(track, pattern); },
                      selection, nullptr);
        menu->AddItem(SString("Rename Pattern"), [this, track](const CtrlEvent&) { ShowPatternRename(track, m_anchorPart); },
                      selection, nullptr);
    }
    // The point is in the scroll panel's coordinates, so that panel has to be the reference for
    // placing the menu.
    menu->Appear(point, m_scrollPanel ? static_cast<VCtrl::Ctrl*>(m_scrollPanel.get()) : this, 0);
}

// --- patterns

void EditorSongPanel::SetPatternIDs(unsigned pattern)
{
    // Edits the copies and leaves the source parts alone. The label is computed anew because it
    // was made for the old pattern.
    for (SongPartList& list : m_selectedParts)
        for (SongPartSelection& entry : list)
        {
            // Without a source there is no part in the working track to replace, so the entry is
            // logged and left out while the others still change.
            if (!entry.source)
            {
                VFoundation::VLog::Trace("%s", kNullChangeTrace);
                continue;
            }
            entry.state = SongPartSelection::kReplaces;
            entry.copy.SetPattern(pattern);
            entry.copy.ForceRecalcLabel();
        }
    // Called once after both loops, so the whole selection is undone in a single step.
    CompleteSongOperation(VString("Change pattern IDs"), false);
}

// Moves the whole selection by one common step, cut down so that the lowest and highest patterns
// stay in range and the distances between parts are kept. With patterns 3 and 22 and a delta of 5,
// the highest allows only 1, giving 4 and 23. A delta of -5 is cut to -3, giving 0 and 19.
void EditorSongPanel::ChangePatternIDsByDelta(int delta)
{
    // Only parts of real patterns step: an empty part (25) or one without a
    // pattern (9999) would turn the bounds round and the numbers over.
    int high = 0;
    // Starts above every real pattern, as high starts at the lowest, so the first real pattern
    // found sets both bounds.
    int low = static_cast<int>(SongPart::kNumberOfPatterns);
    bool any = false;
    for (const SongPartList& list : m_selectedParts)
        for (const SongPartSelection& entry : list)
        {
            if (!entry.source)
            {
                VFoundation::VLog::Trace("%s", kNullChangeTrace);
                continue;
            }
            const uint32_t pattern = entry.copy.GetPattern();
            if (pattern >= SongPart::kNumberOfPatterns) continue;
            high = std::max(high, static_cast<int>(pattern));
            low = std::min(low, static_cast<int>(pattern));
            any = true;
        }
    // With no real pattern in the selection, low and high still hold their starting values and
    // would not be usable bounds.
    if (!any) return;
    int step = std::max(delta, -low);
    step = std::min(step, static_cast<int>(SongPart::kNumberOfPatterns) - 1 - high);
    // The selection already touches the end it was asked to move towards, or delta was 0, so no
    // edit is started.
    if (step == 0) return;
    for (SongPartList& list : m_selectedParts)
        for (SongPartSelection& entry : list)
        {
            // Must be the same filter as in the first pass: the step is only known to fit the
            // patterns that were counted in the bounds. Entries without a source were logged there
            // already.
            if (!entry.source || entry.copy.GetPattern() >= SongPart::kNumberOfPatterns) continue;
            entry.state = SongPartSelection::kReplaces;
            entry.copy.SetPattern(static_cast<uint32_t>(static_cast<int>(entry.copy.GetPattern()) + step));
            entry.copy.ForceRecalcLabel();
        }
    CompleteSongOperation(VString("Change pattern IDs"), false);
}

// --- the pattern chooser

void EditorSongPanel::ShowPatternPopup(bool global, unsigned, const TPoint<int>& at)
{
    // Built on the first opening and then kept, so the delegate is handed to the panel and its
    // keys just once. Later openings refresh only the states, the global flag and the position.
    if (!m_patternPopup)
    {
        m_patternPopup = VFoundation::MakeRef<EditorSongPatternPopupPanel>();
        // The position is provisional, as SetRect below places the panel at each opening. Its own
        // default width and height are kept.
        m_patternPopup->Init(kPopupID, VCtrl::TRect<int>(100, 100, m_patternPopup->Width(), m_patternPopup->Height()),
                             this, this);
        m_patternPopup->Initialize(this);
        m_patternPopup->SetDelegate(m_delegate);
        for (unsigned i = 0; i < EditorSongPatternPopupPanel::kNumberOfKeys; ++i)
            if (auto* selector = dynamic_cast<PatternSelector*>(m_patternPopup->GetKey(i)))
                selector->SetDelegate(m_delegate);
    }
    VCtrl::CtrlRoot* root = GetRoot();
    // The page's tooltips (the button that opened it too) would cover the keys.
    if (VCtrl::CtrlToolTip* tooltip = root ? root->GetToolTip() : nullptr) tooltip->HideToolTip();

    // The selection's one pattern (24: none or several) and one track (8).
    unsigned common = SongPart::kNumberOfPatterns;
    unsigned commonTrack = kNoTrack;
    bool first = true;
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (const SongPartSelection& entry : m_selectedParts[t])
        {
            if (first)
            {
                common = entry.copy.GetPattern();
                commonTrack = t;
                first = false;
                continue;
            }
            // Once the parts differ the result stays at 24, because a later real pattern can never
            // equal 24. The track works alike with 8, which no loop index reaches.
            if (entry.copy.GetPattern() != common) common = SongPart::kNumberOfPatterns;
            if (t != commonTrack) commonTrack = kNoTrack;
        }
    int engine = static_cast<int>(commonTrack);
    // Without a common track the keys show the current engine. With no delegate the index is -1,
    // the patterns are not looked up and the keys count as empty.
    if (commonTrack == kNoTrack) engine = m_delegate ? m_delegate->GetCurrentEngineIndex() : -1;
    for (unsigned n = 0; n < EditorSongPatternPopupPanel::kNumberOfKeys; ++n)
    {
        EditorSongPatternPopupPanel::ButtonState state = EditorSongPatternPopupPanel::kEmptyPattern;
        // The common pattern is marked as the current choice before its content is looked at, so
        // it is marked even when it is empty.
        if (n == common)
            state = EditorSongPatternPopupPanel::kCurrentChoice;
        else if (const StepPattern* pattern =
                     m_delegate && engine >= 0 ? m_delegate->GetPattern(engine, static_cast<int>(n)) : nullptr;
                 pattern && !pattern->IsEmpty(false))
            state = EditorSongPatternPopupPanel::kPatternWithContent;
        m_patternPopup->SetPatternState(n, state);
    }
    m_patternPopup->SetGlobal(global);

    // At the point, its right edge kept inside the track view.
    int x = at.x;
    if (m_scrollView)
    {
        const TPoint<int> page = AbsoluteOffset();
        const VCtrl::TRect<int> view = m_scrollView->AbsRect();
        // Both offsets are absolute, so their difference is the view's right edge in page
        // coordinates, the same as x. With that edge at 600 and a chooser 200 wide, an x of 450
        // becomes 400.
        const int right = view.x + view.width - page.x;
        if (x + m_patternPopup->Width() > right) x = right - m_patternPopup->Width();
    }
    m_patternPopup->SetRect(x, at.y, m_patternPopup->Width(), m_patternPopup->Height());
    m_patternPopup->SetZOrder(kPatternPopupZOrder);
    SortChildrenByZOrder(false);
    m_patternPopup->SetVisible(true);
    m_patternPopup->Invalidate();
    // Done last, once the chooser is placed and visible. HidePatternPopup must undo it, or input
    // would stay tied to a hidden panel.
    if (root) root->SetModalCtrl(m_patternPopup.get());
}

void EditorSongPanel::HidePatternPopup()
{
    // Leaving early when the chooser is not open also keeps this from clearing a modal control
    // that something else has set.
    if (!m_patternPopup || !m_patternPopup->IsVisible()) return;
    m_patternPopup->SetVisible(false);
    Invalidate();
    if (VCtrl::CtrlRoot* root = GetRoot()) root->SetModalCtrl(nullptr);
}

// A global choice changes nothing here; any other goes to the selected parts as one edit.
void EditorSongPanel::PopupPatternSelected(bool global, unsigned pattern)
{
    // The page opens the chooser for the selected parts only.
    if (!global) SetPatternIDs(pattern);
}

// --- clearing and duplicating

void EditorSongPanel::OnClearAll()
{
    // The undo entry has to be taken while the song still has its parts. If the undo manager
    // refuses it, the song is not cleared. The working tracks are not emptied here, since they
    // follow the sequencer's echoes.
    if (!SendSongToUndoManager(VString("Clear Song"))) return;
    if (m_delegate)
        m_delegate->SendMessageToSynth(MT::e_songClearAll, -1, -1, -1, -1, -1, -1, SValue(0), SValue(0), SValue(0));
}

void EditorSongPanel::MoveInsertPositionAfter(double end)
{
    m_insertPosition = Round960(end);
    if (m_scrollPanel)
    {
        m_scrollPanel->SetInsertMarkerPosition(m_insertPosition);
        // The marker's x in the scroll panel, limited to the panel: at 20 pixels per quarter note,
        // position 16 gives 320, or 299 if the panel is 300 wide. The inner max keeps the upper
        // limit from falling below 0, which std::clamp does not allow.
        m_scrollTarget = std::clamp(static_cast<int>(GetPixelsPerQN() * m_insertPosition), 0,
                                    std::max(m_scrollPanel->Width() - 1, 0));
    }
}

// Puts a copy of the selection, or of the whole song when nothing is selected, behind the latest
// selected end. All tracks share one offset, so the copies keep their places relative to each
// other. With shuffle on, each track's copies are instead laid end to end from that point.
void EditorSongPanel::OnDuplicate()
{
    if (!AnyPartSelected()) SetAllPartsSelected(true);
    std::array<std::vector<SongPart>, kNumTracks> copies;
    double latest = 0.0;
    double earliest = std::numeric_limits<double>::max();
    for (unsigned t = 0; t < kNumTracks; ++t)
        for (const SongPartSelection& entry : m_selectedParts[t])
        {
            copies[t].push_back(entry.copy);
            latest = std::max(latest, entry.copy.GetEndTime());
            earliest = std::min(earliest, entry.copy.GetStartTime());
        }
    // No part was found even after selecting everything, so the song is empty and there is nothing
    // to commit.
    if (earliest == std::numeric_limits<double>::max()) return;
    ClearNewParts();
    const bool shuffle = IsShuffling();
    double newEnd = 0.0;
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        // Restarts for each track: with shuffle on, every track's first copy begins at the common
        // latest end.
        double at = latest;
        for (SongPart& copy : copies[t])
        {
            SongPartSelection entry;
            entry.state = SongPartSelection::kAdded;
            entry.copy = copy;
            // Parts at 4 to 8 and 6 to 12 have an earliest start of 4 and a latest end of 12, so
            // the copies shift by 8 to 12 to 16 and 14 to 20.
            entry.copy.SetStartTime(shuffle ? at : copy.GetStartTime() + latest - earliest);
            entry.copy.SetSelectedInEditor(true);
            at = entry.copy.GetEndTime();
            newEnd = std::max(newEnd, entry.copy.GetEndTime());
            m_newParts[t].push_back(entry);
            InvalidatePart(t, m_newParts[t].back().copy, false);
        }
    }
    // Runs after the copies of all tracks are in the new lists, and before the commit, so that the
    // moved neighbours belong to the same undo step.
    if (shuffle) ShuffleAffectedParts();
    CompleteSongOperation(VString("Duplicate parts"), false);
    // Uses the end noted while placing the copies, so it does not depend on what the commit leaves
    // in the lists.
    MoveInsertPositionAfter(newEnd);
}

// --- the page's clipboard

void EditorSongPanel::OnCopyToClipboard()
{
    // With nothing selected the earlier clipboard is kept rather than emptied.
    if (!AnyPartSelected()) return;
    m_clipboardEarliest = SongPart::kMaxPositiveTime;
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        // Tracks without a selected part are cleared too, otherwise a paste would mix in parts
        // from an earlier copy.
        m_clipboard[t].clear();
        for (const SongPartSelection& entry : m_selectedParts[t])
        {
            // The source stays null: the clipboard holds independent copies to be added later,
            // when the original part may no longer exist.
            SongPartSelection kept;
            kept.copy = entry.copy;
            kept.state = SongPartSelection::kAdded;
            m_clipboard[t].push_back(kept);
            // The earliest start over all tracks is the clipboard's zero point. A paste measures
            // every part from it.
            m_clipboardEarliest = std::min(m_clipboardEarliest, entry.copy.GetStartTime());
        }
    }
}

void EditorSongPanel::OnCutToClipboard()
{
    if (!AnyPartSelected()) return;
    // The copy is taken before the entries are marked as removed. The parts themselves stay in the
    // working tracks until the edit is committed.
    OnCopyToClipboard();
    for (SongPartList& list : m_selectedParts)
        for (SongPartSelection& entry : list) entry.state = SongPartSelection::kRemoved;
    if (IsShuffling()) ShuffleAffectedParts();
    CompleteSongOperation(VString("Cut parts"), false);
}

void EditorSongPanel::OnPasteFromClipboard()
{
    // Read before the edit, because a successful paste moves the insert position to the end of the
    // pasted parts. Pasting again therefore continues behind them.
    const double at = m_insertPosition;
    ClearNewParts();
    const bool shuffle = IsShuffling();
    bool pasted = false;
    double newEnd = 0.0;
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        double next = at;
        for (const SongPartSelection& kept : m_clipboard[t])
        {
            SongPartSelection entry;
            entry.state = SongPartSelection::kAdded;
            entry.copy = kept.copy;
            // Keeps the distances between the parts: with clipboard starts of 8 and 10 and an
            // insert position of 20, they land at 20 and 22. With shuffle on, each track is filled
            // end to end from 20 instead.
            entry.copy.SetStartTime(shuffle ? next : kept.copy.GetStartTime() - m_clipboardEarliest + at);
            entry.copy.SetSelectedInEditor(true);
            next = entry.copy.GetEndTime();
            newEnd = std::max(newEnd, entry.copy.GetEndTime());
            m_newParts[t].push_back(entry);
            InvalidatePart(t, m_newParts[t].back().copy, false);
            pasted = true;
        }
    }
    // An empty clipboard commits nothing and leaves the insert position where it was.
    if (!pasted) return;
    if (shuffle) ShuffleAffectedParts();
    CompleteSongOperation(VString("Paste parts"), false);
    MoveInsertPositionAfter(newEnd);
}

// --- quantising

void EditorSongPanel::QuantizeSelectedParts(bool quantizeStart, bool quantizeEnd, int mode)
{
    // Works out new times and phases from the sources and writes them into the copies. Nothing is
    // sent here: the caller has to commit with CompleteSongOperation.
    const double snap = GetSnapQN();
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        // The last part of this track that was really changed, which the automatic mode compares
        // with its direct successor.
        SongPartSelection* previous = nullptr;
        for (SongPartSelection& entry : m_selectedParts[t])
        {
            if (!entry.source)
            {
                VFoundation::VLog::Trace("Error: Attempt to quantize a part with a NULL original version\n");
                continue;
            }
            const SongPart& source = *entry.source;
            const double start = quantizeStart ? SongPart::QuantizeTimeToStepRound(source.GetStartTime(), snap)
                                               : source.GetStartTime();
            // The end is taken from the old start, so quantising only the start changes the
            // length: a part from 4.1 to 8 whose start goes to 4 gets longer by 0.1.
            double end = Round960(source.GetStartTime() + source.GetLength());
            if (quantizeEnd) end = SongPart::QuantizeTimeToStepRound(end, snap);
            // A short part can have both ends fall on the same step, which would leave it without
            // length, so it is left unchanged.
            if (end <= start) continue;
            double phase = source.GetPhase();
            const StepPattern* pattern =
                m_delegate && source.GetPattern() < SongPart::kNumberOfPatterns
                    ? m_delegate->GetPattern(static_cast<int>(t), static_cast<int>(source.GetPattern()))
                    : nullptr;
            // The editing tools' cycle: the pattern over the engine's tempo
            // multiplier.
            const double cycle = pattern ? m_delegate->GetLengthOfPatternIncludingMultiplierInQN(
                                               static_cast<int>(source.GetPattern()), static_cast<int>(t))
                                         : 0.0;
            // An empty part, or one whose cycle is 0, keeps its phase, as there is no cycle to
            // wrap it in.
            if (pattern && cycle > 0.0)
            {
                const double moved = start - source.GetStartTime();
                // Shifting the phase by the same amount as the start keeps the pattern's content
                // at its old song time. A start moved by -0.25 turns phase 0 into -0.25, which is
                // 3.75 in a cycle of 4. Maintain Start Phase matches neither branch and keeps the
                // phase.
                if (mode == kQuantizeMaintainSync)
                    phase = SongPart::PhaseMod(phase + moved, cycle);
                else if (mode == kQuantizeAuto)
                {
                    const StepPattern::SyncMode sync = pattern->GetSyncMode();
                    // The automatic mode keeps the song time for these two sync modes only.
                    // Patterns with another mode keep their start phase.
                    if (sync == StepPattern::Sync || sync == StepPattern::Gate)
                    {
                        // Applies only if the previous part originally ended exactly where this
                        // one starts. This part's copy still has its old start, as it is written
                        // further down.
                        if (previous && previous->source &&
                            Round960(previous->source->GetStartTime() + previous->source->GetLength()) ==
                                entry.copy.GetStartTime())
                        {
                            const uint32_t before = previous->source->GetPattern();
                            double q = before < SongPart::kNumberOfPatterns
                                           ? m_delegate->GetLengthOfPatternIncludingMultiplierInQN(
                                                 static_cast<int>(before), static_cast<int>(t))
                                           : 1.0;
                            // Keeps the modulus below above 0 when the previous pattern has no
                            // usable cycle.
                            if (q <= 0.0) q = 1.0;
                            // How far the previous part's phase change differs from its own move.
                            // It is 0, or a whole cycle after wrapping, when that part kept its
                            // song time.
                            const double d = (previous->copy.GetPhase() - previous->source->GetPhase()) -
                                             (previous->copy.GetStartTime() - previous->source->GetStartTime());
                            // Folds the difference into half a cycle either way, so a wrap does
                            // not count: with q at 4, a d of 4 gives 0 and a d of 3 gives -1. If
                            // the previous part moved by -0.25 and kept its phase, d is 0.25,
                            // which cancels an equal move of this part in the next step.
                            phase = SongPart::PhaseMod(phase - q / 2.0 + SongPart::PhaseMod(d + q / 2.0, q), cycle);
                        }
                        phase = SongPart::PhaseMod(phase + moved, cycle);
                    }
                }
            }
            // The new values are rounded before comparing. An entry that would not change is not
            // redrawn and does not become the previous part.
            if (entry.copy.GetStartTime() == Round960(start) && entry.copy.GetEndTime() == Round960(end) &&
                entry.copy.GetPhase() == Round960(phase))
                continue;
            // Invalidated before and after the change, so both the old and the new area are
            // redrawn.
            InvalidatePart(t, entry.copy, false);
            // The start goes first: duplicating and pasting move a whole part by setting its start
            // alone, so an end set earlier would be shifted again.
            entry.copy.SetStartTime(start);
            entry.copy.SetEndTime(end);
            entry.copy.SetPhase(phase);
            InvalidatePart(t, entry.copy, false);
            previous = &entry;
        }
    }
}

// --- renaming a part's pattern

void EditorSongPanel::ShowPatternRename(unsigned track, SongPart* part)
{
    VCtrl::CtrlRoot* root = GetRoot();
    // A null part is the request to close the field; the selection and the anchor stay as they
    // are.
    if (!part)
    {
        if (root) root->HideFieldEditBox();
        return;
    }
    // Deselects every part in the working tracks, so that the renamed one ends up as the only
    // selection.
    for (SongTrack& each : m_tracks)
        for (SongPart& other : each.GetAllParts()) other.SetSelectedInEditor(false);
    if (track < kNumTracks)
    {
        part->SetSelectedInEditor(true);
        // Called after the flag is set, since the lists are rebuilt from the flags in the tracks.
        UpdateSelectedFromTracks(true);
        if (m_headers[track]) m_headers[track]->Invalidate();
    }
    // Set before the field opens, because the typed name is applied to the anchor and not to a
    // captured part.
    m_anchorPart = part;
    m_anchorTrack = track;
    VCtrl::CtrlPopupEditBox* box = root ? root->GetFieldEditor() : nullptr;
    if (!box || track >= kNumTracks || !m_bodies[track] || !m_delegate || !m_scrollView) return;
    // The listener can use root without a test, as a field editor is only obtained from an
    // existing root.
    box->SetListener(CtrlEvent::eValueChanged, [this, root](const CtrlEvent& event) {
        SString typed;
        event.GetUserValue().ValueAsString(typed);
        RenameAnchorPart(VString(typed));
        root->HideFieldEditBox();
    });
    box->SetListener(CtrlEvent::eFocusLost, [root](const CtrlEvent&) { root->HideFieldEditBox(); });
    // The part's rectangle kept inside the visible view.
    const VCtrl::TRect<int> r = m_bodies[track]->GetPartRect(part);
    const TPoint<int> body = m_bodies[track]->AbsoluteOffset();
    const VCtrl::TRect<int> view = m_scrollView->AbsRect();
    int x = body.x + r.x;
    // The right edge is handled first and the left edge last, so the left wins in a view narrower
    // than the field. In a view from 0 to 600, a part at 500 gets its 150 wide field at 450.
    if (x + kRenameWidth > view.x + view.width) x = view.x + view.width - kRenameWidth;
    if (x < view.x) x = view.x;
    const VCtrl::TRect<int> at(x, body.y + r.y, kRenameWidth, kRenameHeight);
    const StepPattern* pattern =
        part->GetPattern() < SongPart::kNumberOfPatterns
            ? m_delegate->GetPattern(static_cast<int>(track), static_cast<int>(part->GetPattern()))
            : nullptr;
    // There is no name to edit for an empty part or a missing pattern, so no field opens and the
    // last rectangle is kept.
    if (!pattern) return;
    box->ShowEditBox(at, SString(pattern->GetNameOfPattern().CString()), nullptr, nullptr, true);
    m_renameRect = at;
}

// Renames the pattern that the anchor part plays, not the part: the message carries the anchor
// track and the pattern number. It does not pass through CompleteSongOperation, so no song undo
// step is recorded here.
void EditorSongPanel::RenameAnchorPart(const VString& name)
{
    if (!m_delegate || !m_anchorPart || m_anchorTrack >= kNumTracks) return;
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
        port->PostMessageToEditor(MT::e_sendPatternNameChange,
                                  {static_cast<int32_t>(m_anchorTrack), -1, -1, static_cast<int32_t>(m_anchorPart->GetPattern())},
                                  {SValue(SString(name.StdString().c_str()))});
}
