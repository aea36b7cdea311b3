// The track menu of a track header: clipboard, clearing, locks, pattern
// templates and the pad's colour label. Built anew at each opening in the
// root's one shared menu; each entry keeps the values it was built with,
// except the lock entries and Cut's clearing message, which read the
// current engine and pattern when chosen.
#include "PatternEditorTrackControls.h"

#include "Clipboard.h"
#include "CtrlColourOptionMenu.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "InsertablePatterns.h"
#include "Layer.h"
#include "MenuConstructor.h"
#include "MessageType.h"
#include "Pad.h"
#include "PatternEditMessages.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "VColour.h"

#include <algorithm>

using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using MT = MessageType::EMessageType;

namespace {

// Step count at which PasteSelectedSteps stops doubling the pattern to make room for the
// selection.
constexpr int kLongestPaste = 1024;

void Alert(const char* text)
{
    VCtrl::FileDialog::AlertBox(text);
}

// A snapshot of the pattern, taken once the edits still on their way are
// in it (or undoing it would also take back the gesture before).
void RecordPatternUndo(IEditorDelegate* delegate, const char* name, int engine, int pattern)
{
    PatternEditMessages::ApplyPendingEditsIfIdle(delegate);
    // Without an undo allocator the edit that follows still goes ahead, only with no entry to take
    // it back.
    if (UndoAllocator* undo = delegate->GetUndoAllocator()) undo->CreatePatternUndo(SString(name), engine, pattern);
}

// Snapshot of a whole engine, for actions that change a pad and its track together, so that one
// undo restores both. The format must take two integers, pad first and engine second; both are
// shown counted from 1, so track 0 of engine 2 reads "pad 1 of engine 3".
void RecordEngineUndo(IEditorDelegate* delegate, const char* format, int track, int engine)
{
    PatternEditMessages::ApplyPendingEditsIfIdle(delegate);
    if (UndoAllocator* undo = delegate->GetUndoAllocator())
        undo->CreateEngineUndo(SString::WithFormat<256>(format, track + 1, engine + 1), engine);
}

// Sends a message whose three values are all zero, for commands that are fully described by their
// type and indices. An index that does not apply is passed as -1.
bool SendZeros(IEditorDelegate* delegate, uint32_t type, int e, int i1, int i2, int i3, int i4, int i5)
{
    const SValue zero(0);
    return delegate->SendMessageToSynth(type, e, i1, i2, i3, i4, i5, zero, zero, zero);
}

// True as soon as one of the eight layers has a valid waveform. A missing pad counts as empty,
// which greys out "Clear pad".
bool PadHasSamples(const Pad* pad)
{
    if (!pad) return false;
    for (unsigned l = 0; l < 8; ++l)
        if (const VObjectRef<Layer> layer = pad->GetLayer(l); layer && layer->IsWaveformValid()) return true;
    return false;
}

// The combined lock entry's label by (track locked, pad locked).
const char* CombinedLockLabel(bool trackLocked, bool padLocked)
{
    // Each half of the label names the opposite of that lock's present state, because the two are
    // flipped separately: a locked track with an unlocked pad gives "Unlock track and lock pad",
    // not one common state for both.
    if (trackLocked) return padLocked ? "Unlock track and pad" : "Unlock track and lock pad";
    return padLocked ? "Lock track and unlock pad" : "Lock track and pad";
}

} // namespace

// Fetches the shared menu, fills it and shows it. Without a root, a delegate or a menu nothing
// opens. The sender is the control the menu appears for; this header stands in when there is none.
void PatternEditorTrackControls::DoShowTrackMenu(const VCtrl::TPoint<int>& point, VCtrl::Ctrl* sender)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_delegate) return;
    const VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    BuildTrackMenu(*menu);
    menu->Appear(point, sender ? sender : this, 0);
}

// Reads the model once to decide which entries are enabled, then adds entries that call back into
// this header. The pattern, track and clipboard pointers serve only while building: the entries
// capture plain indices and look the objects up again when chosen, since the pointers could be
// stale by then.
void PatternEditorTrackControls::BuildTrackMenu(CtrlOptionMenu& menu)
{
    if (!m_delegate) return;
    IEditorDelegate* d = m_delegate;
    const int e = d->GetCurrentEngineIndex();
    const int p = d->GetCurrentPatternOfCurrentEngineIndex();
    const int t = static_cast<int>(m_trackIndex);
    const StepPattern* pattern = d->GetPattern(e, p);
    const Track* track = pattern ? pattern->GetTrackPtr(m_trackIndex) : nullptr;
    // Pad and track share one index: the header of track 3 works on pad 3 of the engine.
    const VObjectRef<Pad> pad = d->GetPad(e, t);
    const bool selected = pattern && pattern->AreStepsSelectedInTheEditor();
    Clipboard* board = d->GetClipboard();
    // A clipboard pattern alone is not enough: PasteSelectedSteps writes only the steps selected
    // in it, so one without a selection would have nothing to paste.
    const bool clipboardSelection = board && board->HasPasteablePattern() && board->GetPattern() &&
                                    board->GetPattern()->AreStepsSelectedInTheEditor();
    const bool trackLocked = track && track->IsObjectLocked();
    const bool padLocked = pad && pad->IsObjectLocked();
    const bool samples = PadHasSamples(pad.get());
    // Also false when there is no track at all, so entries that depend on it need no null test of
    // their own.
    const bool editable = track && !trackLocked;
    const bool padAndTrackInClipboard = board && board->HasPasteablePad() && board->HasPasteableTrack();

    // The entries outlive nothing: a header gone by the time one is chosen
    // leaves it doing nothing.
    const std::weak_ptr<VCtrl::Ctrl* const> weak = WeakSelf();
    // Turns a body that takes the header into a menu callback. The weak pointer refers to a
    // pointer to the control, hence the two steps: lock it, then dereference to get the control.
    // The cast back to this class holds because the pointer came from this object's own WeakSelf.
    // The body is copied into the callback, so it must capture by value.
    const auto action = [weak](auto body) {
        return [weak, body](const CtrlEvent& event) {
            if (const auto self = weak.lock()) body(*static_cast<PatternEditorTrackControls*>(*self), event);
        };
    };
    const auto item = [&menu](const char* text, CtrlOptionMenu::EventFunction fn, bool enabled) {
        menu.AddItem(SString(text), std::move(fn), enabled, nullptr);
    };

    item("Cut", action([e, p](PatternEditorTrackControls& h, const CtrlEvent&) { h.CopySelectedSteps(e, p, true); }),
         editable && selected);
    item("Cut with pad",
         action([e, p](PatternEditorTrackControls& h, const CtrlEvent&) { h.CopyPadAndTrack(e, p, true); }),
         editable && !padLocked);
    item("Copy", action([e, p](PatternEditorTrackControls& h, const CtrlEvent&) { h.CopySelectedSteps(e, p, false); }),
         selected);
    item("Copy with pad",
         action([e, p](PatternEditorTrackControls& h, const CtrlEvent&) { h.CopyPadAndTrack(e, p, false); }), editable);
    item("Paste", action([e, p](PatternEditorTrackControls& h, const CtrlEvent&) { h.PasteSelectedSteps(e, p); }),
         editable && clipboardSelection);
    item("Paste with pad",
         action([e, p](PatternEditorTrackControls& h, const CtrlEvent&) { h.PastePadAndTrack(e, p); }),
         padAndTrackInClipboard && !padLocked);
    menu.AddDivider();
    // The undo entry comes before the message here and in the entries below: taken afterwards, it
    // could already hold the cleared track.
    item("Clear track", action([e, p, t](PatternEditorTrackControls& h, const CtrlEvent&) {
             RecordPatternUndo(h.m_delegate, "Cleared track", e, p);
             PatternEditMessages::Send(h.m_delegate, MT::e_clearTrack, {e, -1, -1, p, t});
         }),
         editable);
    item("Clear all tracks", action([e, p](PatternEditorTrackControls& h, const CtrlEvent&) {
             RecordPatternUndo(h.m_delegate, "Cleared pattern", e, p);
             PatternEditMessages::Send(h.m_delegate, MT::e_clearPattern, {e, -1, -1, p});
         }),
         editable);
    item("Clear pad", action([e, t](PatternEditorTrackControls& h, const CtrlEvent&) {
             if (UndoAllocator* undo = h.m_delegate->GetUndoAllocator())
                 undo->CreatePadUndo(SString::WithFormat<256>("Clearing samples on pad %d of engine %d", t + 1, e + 1),
                                     e, t);
             SendZeros(h.m_delegate, MT::e_deallocatePadSamples, e, t, -1, -1, -1, -1);
         }),
         samples && !padLocked);
    // Changes only which pad is selected, so it is open to locked tracks as well and leaves no
    // undo entry.
    item("Select tracks' pad", action([e, t](PatternEditorTrackControls& h, const CtrlEvent&) {
             PatternEditMessages::Send(h.m_delegate, MT::e_selectPad, {e, t});
         }),
         true);
    menu.AddDivider();
    // The lock entries act on the engine and pattern current when chosen.
    item("Lock all tracks", action([](PatternEditorTrackControls& h, const CtrlEvent&) {
             IEditorDelegate* now = h.m_delegate;
             PatternEditMessages::Send(now, MT::e_lockAllTracks,
                                       {now->GetCurrentEngineIndex(), -1, -1, now->GetCurrentPatternOfCurrentEngineIndex()});
         }),
         true);
    item("Unlock all tracks", action([](PatternEditorTrackControls& h, const CtrlEvent&) {
             IEditorDelegate* now = h.m_delegate;
             PatternEditMessages::Send(now, MT::e_unlockAllTracks,
                                       {now->GetCurrentEngineIndex(), -1, -1, now->GetCurrentPatternOfCurrentEngineIndex()});
         }),
         true);
    // The new state is fixed when the menu is built, to agree with the label the user reads: an
    // entry that says "Lock track" sends true even if the track has been locked in the meantime.
    // Both lock entries share this step.
    const auto lockTrack = [t, trackLocked](IEditorDelegate* now) {
        PatternEditMessages::Send(now, MT::e_lockTrack,
                                  {now->GetCurrentEngineIndex(), t, -1, now->GetCurrentPatternOfCurrentEngineIndex(), t},
                                  SValue(!trackLocked));
    };
    item(trackLocked ? "Unlock track" : "Lock track",
         action([lockTrack](PatternEditorTrackControls& h, const CtrlEvent&) { lockTrack(h.m_delegate); }), true);
    item(CombinedLockLabel(trackLocked, padLocked), action([lockTrack, t](PatternEditorTrackControls& h, const CtrlEvent&) {
             IEditorDelegate* now = h.m_delegate;
             lockTrack(now);
             const int engine = now->GetCurrentEngineIndex();
             const VObjectRef<Pad> current = now->GetPad(engine, t);
             // Unlike the track's half, the pad's new state is the opposite of what the pad has at
             // this moment. A missing pad counts as unlocked, so true is sent.
             PatternEditMessages::Send(now, MT::e_lockPad, {engine, t}, SValue(!(current && current->IsObjectLocked())));
         }),
         true);
    menu.AddDivider();

    // The template strips in the menu's own look, as the colour grid takes it.
    auto templates = VFoundation::MakeRef<CtrlOptionMenu>(&menu, nullptr);
    // Must come before the loop, which takes each entry's picture from GetImageAtIndex.
    InsertablePatterns::GenerateImages();
    // The index is captured by value, so each entry keeps its own template number after the loop
    // has moved on.
    for (unsigned i = 0; i < InsertablePatterns::GetNumberOfInsertablePatterns(); ++i)
        templates->AddItem(SString(),
                           action([e, p, i](PatternEditorTrackControls& h, const CtrlEvent&) { h.InsertTemplate(e, p, i); }),
                           true, InsertablePatterns::GetImageAtIndex(i).get());
    menu.AddSubMenu(SString("Insert"), templates, true, nullptr);
    menu.AddDivider();

    // This callback receives a colour and not an event, so it cannot go through the action wrapper
    // and repeats the weak pointer test itself.
    MenuConstructor::AddColourLabelMenu(menu, [weak, e, t](const VCtrl::SColour& colour) {
        const auto self = weak.lock();
        if (!self) return;
        auto* header = static_cast<PatternEditorTrackControls*>(*self);
        // The colour object is a temporary that lives until the whole call has returned, so the
        // raw pointer is valid while Send runs.
        PatternEditMessages::Send(header->m_delegate, MT::e_setPadColour, {e, t},
                                  SValue(VFoundation::MakeRef<VCtrl::VColour>(colour).get()));
    });
}

// --- actions

void PatternEditorTrackControls::CopySelectedSteps(int engine, int pattern, bool cut)
{
    Clipboard* board = m_delegate->GetClipboard();
    // CopyPattern hands back a reference to the clipboard's own pattern, so the trimming below
    // works on the stored copy and leaves the engine's pattern as it was.
    VObjectRef<StepPattern>* copy = board ? &board->CopyPattern(m_delegate, engine, pattern) : nullptr;
    if (!copy || !*copy)
    {
        Alert("Failed to copy the pattern, because there is no free capacity in the clipboard - Is someone else "
              "writing to the same location?");
        // Leaving here also protects a cut: the steps are cleared only after a copy of them has
        // been made.
        return;
    }
    // The clipboard keeps exactly the selection.
    (*copy)->DeleteAllNonEditorSelectedSteps();
    if (!cut) return;
    const int e = m_delegate->GetCurrentEngineIndex();
    const int p = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    RecordPatternUndo(m_delegate, "Cut steps", e, p);
    SendZeros(m_delegate, MT::e_clearSelectedStepsInPattern, e, -1, -1, p, -1, -1);
}

void PatternEditorTrackControls::CopyPadAndTrack(int engine, int pattern, bool cut)
{
    const int t = static_cast<int>(m_trackIndex);
    // Recorded before anything else, as the pad's samples and the track's steps both go further
    // down. A plain copy changes nothing in the engine and needs no entry.
    if (cut) RecordEngineUndo(m_delegate, "Cut pad %d of engine %d and its track", t, engine);
    Clipboard* board = m_delegate->GetClipboard();
    // Pad and track are copied independently: if the pad fails, the track is still tried, and each
    // failure raises its own message.
    if (!board || !board->CopyPad(m_delegate, engine, t)) Alert("Failed to copy the pad, because of a clipboard error?");
    if (!board || !board->CopyTrack(m_delegate, engine, pattern, t))
        Alert("Failed to copy the track, because of a clipboard error?");
    if (!cut) return;
    // Cleared whether or not the copies were made: the undo entry above
    // brings the engine back.
    PatternEditMessages::Send(m_delegate, MT::e_deallocatePadSamples, {engine, t});
    PatternEditMessages::Send(m_delegate, MT::e_clearTrack, {engine, t, -1, pattern, t});
}

// Builds a complete new pattern from the target, lays the clipboard's selected steps over it from
// step 0 and sends the result as one message. Steps of the target that no pasted step falls on
// keep their content.
void PatternEditorTrackControls::PasteSelectedSteps(int engine, int pattern)
{
    StepPattern* target = m_delegate->GetPattern(engine, pattern);
    // A locked pattern keeps what the user locked.
    if (!target || target->IsObjectLocked()) return;
    Clipboard* board = m_delegate->GetClipboard();
    const VObjectRef<StepPattern> source = board ? board->GetPattern() : VObjectRef<StepPattern>();
    if (!source)
    {
        Alert("Failed to get a handle to the clipboard pattern!");
        return;
    }
    int lastTrack = -1, lastStep = -1, firstTrack = -1, firstStep = -1;
    // The four outputs come last before first, and -1 in one of them means that nothing is
    // selected.
    source->GetSelectedStepRange(lastTrack, lastStep, firstTrack, firstStep);
    // Both ends count, as the step editor's paste counts them: six selected
    // steps need six steps.
    const int span = lastStep - firstStep + 1;
    if (lastTrack == -1 || lastStep == -1 || firstTrack == -1 || firstStep == -1 || span < 1)
    {
        Alert("Didnt find any selected steps to paste!");
        return;
    }
    RecordPatternUndo(m_delegate, "Pasted steps", engine, pattern);
    SendZeros(m_delegate, MT::e_clearPatternSelections, engine, -1, -1, pattern, -1, -1);

    // The length grows by doubling until the selection fits: a target of 16 steps with a span of
    // 40 goes to 32 and then 64, while a span of 6 leaves it at 16. The lower bound of 1 is needed
    // because doubling 0 would never end.
    int count = std::max(1, static_cast<int>(target->GetNumberOfSteps()));
    while (count < span && count < kLongestPaste) count *= 2;
    // The work is done on a private copy, so the pattern in use is not seen half pasted. Copying
    // comes first, then the new length, which would otherwise be overwritten by the target's.
    const VObjectRef<StepPattern> pasted = StepPattern::NewTyped();
    pasted->CopyFrom(*target, true);
    pasted->AllocateSteps(static_cast<unsigned>(count));
    pasted->SetNumberOfSteps(count, true);
    for (unsigned tr = 0; tr < 64; ++tr)
    {
        Track* into = pasted->GetTrackPtr(tr);
        const Track* from = source->GetTrackPtr(tr);
        // A locked track of the target keeps its steps.
        if (!into || !from || into->IsObjectLocked()) continue;
        // The selection moves to the start of the pattern: if it begins at step 4, step 4 lands on
        // step 0 and step 9 on step 5. The loop runs past the span too, where source steps are
        // missing or not selected and so are skipped.
        for (int k = 0; k < count; ++k)
        {
            const Step* step = from->GetStep(firstStep + k);
            Step* onto = into->GetStep(k);
            if (!step || !onto || !step->IsStepOn() || !step->IsEditorSelected()) continue;
            onto->CopyFrom(*step, false);
            // The pasted steps end up selected, so they can be dragged or cut as a group straight
            // away.
            onto->SetEditorSelected(true);
        }
    }
    PatternEditMessages::Send(m_delegate, MT::e_setPattern, {engine, -1, -1, pattern, -1, -1}, SValue(pasted.get()));
}

// Both objects are fetched before the undo entry and the first message, so a clipboard that lacks
// one of them leaves pad, track and undo list untouched.
void PatternEditorTrackControls::PastePadAndTrack(int engine, int pattern)
{
    Clipboard* board = m_delegate->GetClipboard();
    const VObjectRef<Pad> pad = board ? board->GetPasteablePad(m_delegate) : VObjectRef<Pad>();
    if (!pad)
    {
        Alert("Failed to paste the pad (null pad), because of a clipboard error?");
        return;
    }
    // The clipboard needs no second null test: without one there would have been no pad, and the
    // method would have returned above.
    const VObjectRef<Track> track = board->GetPasteableTrack(m_delegate);
    if (!track)
    {
        Alert("Failed to paste the pad (null track), because of a clipboard error?");
        return;
    }
    const int t = static_cast<int>(m_trackIndex);
    RecordEngineUndo(m_delegate, "Pasted pad %d of engine %d and its track", t, engine);
    PatternEditMessages::Send(m_delegate, MT::e_setPad, {engine, t}, SValue(pad.get()));
    PatternEditMessages::Send(m_delegate, MT::e_pastePadTrack, {engine, t, -1, pattern, t}, SValue(track.get()));
}

// Repeats the template over the track's whole length and sends one message for each step, on or
// off. The pattern is looked up after the undo call, which may first bring pending edits into it,
// so length and selection are up to date.
void PatternEditorTrackControls::InsertTemplate(int engine, int pattern, unsigned index)
{
    RecordPatternUndo(m_delegate, "Inserted pattern", engine, pattern);
    const StepPattern* target = m_delegate->GetPattern(engine, pattern);
    if (!target) return;
    const int t = static_cast<int>(m_trackIndex);
    const Track* track = target->GetTrackPtr(m_trackIndex);
    // A track may have its own length; the pattern's length serves only when there is no track.
    const int n = static_cast<int>(track ? track->GetNumberOfSteps() : target->GetNumberOfSteps());
    const std::vector<bool> elements = InsertablePatterns::GetPatternAtIndex(index);
    // A template without elements writes nothing.
    if (elements.empty()) return;
    // An off element on a selected step would turn off every selected step
    // of the pattern: the selection goes first.
    if (target->AreStepsSelectedInTheEditor())
        SendZeros(m_delegate, MT::e_clearPatternSelections, engine, -1, -1, pattern, -1, -1);
    for (int s = 0; s < n; ++s)
    {
        // The remainder repeats a short template: with three elements on, off, off, a track of 8
        // steps gets notes at 0, 3 and 6. It needs a non-empty template, hence the return above.
        // Off elements are sent as well, so that older notes do not shine through.
        if (elements[static_cast<size_t>(s) % elements.size()])
            PatternEditMessages::Send(m_delegate, MT::e_setStepOn, {engine, t, -1, pattern, t, s}, SValue(1.0f),
                                      SValue(1.0f), SValue(false));
        else
            PatternEditMessages::Send(m_delegate, MT::e_setStepOff, {engine, t, -1, pattern, t, s}, SValue(false));
    }
}
