/*
 * Resets, copies, saves, restores, swaps and stores the runtime state of one engine. Simple fields
 * are relaxed atomics, so a thread reading beside the writer gets whole values but no consistent
 * picture across fields. Initialize sets the starting values, and both the constructor and a load
 * begin with it. CopyFrom, SaveTo, RestoreFrom and SwapWith each walk the state by hand, so a new
 * field has to be added to each of them, to Saved and to Initialize. Calls for one pad check its
 * number and pass on to that pad's PadState, while suppression also keeps a 64-bit mask here in
 * step with the pad counts.
 */
#include "EngineState.h"

#include "MemoryManager.h"

#include "NodeValues.h"
#include "SerializationNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS_RECORD(EngineState, VFoundation::VObject, "EngineState")
V_IMPLEMENT_CLASS_NO_FACTORY(EngineState)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EngineState)

namespace {

// Relaxed order keeps each value whole but orders nothing around it. A reader that sees one
// field's new value may still see another field's old one.
constexpr auto kRelaxed = std::memory_order_relaxed;
// Written when storing. The load in Serialize finds attributes by name and does not look at this
// number.
constexpr unsigned kStoredVersion = 2;
// Anchor 0 with items 1, which is bit 0 alone: pad 0 is both the anchor and the only pad selected.
constexpr SelectionPair kInitialPadSelection{0, 1};
const char kInt32Max[] = "2147483647";

// Swaps through b's exchange. With a = 3 and b = 7, b takes 3 and hands back 7, which a then
// stores. The pair is not swapped in one atomic step: a write to a between its load and its store
// is lost, so nothing else should be writing a meanwhile.
template <class T>
void Exchange(std::atomic<T>& a, std::atomic<T>& b) noexcept
{
    a.store(b.exchange(a.load(kRelaxed), kRelaxed), kRelaxed);
}

template <class T>
void Copy(std::atomic<T>& to, const std::atomic<T>& from) noexcept
{
    to.store(from.load(kRelaxed), kRelaxed);
}

// Guards the indexing of the 64-entry pad arrays: 0 and 63 pass, -1 and 64 do not.
bool IsPad(int pad) noexcept
{
    return pad >= 0 && pad < EngineState::kNumberOfPads;
}

SString RectText(const EngineState::Rect& rect)
{
    // Four 32-bit numbers of at most 11 characters, three separators of 2 and the terminator come
    // to 51 bytes, so the text is never cut short.
    char text[64];
    std::snprintf(text, sizeof text, "%d, %d, %d, %d", rect.x, rect.y, rect.width, rect.height);
    return SString(text);
}

// Gives back an all-zero rectangle when the attribute is missing or does not hold four numbers. It
// parses what RectText writes.
EngineState::Rect ReadRect(const SerializationNode& node, const SString& name)
{
    EngineState::Rect rect;
    SString text;
    if (!node.GetAttributeAsStringIfExists(name, text)) return rect;
    // Parsed into a second rectangle so that a partial match leaves no trace: "10, 20, 300" fills
    // three fields here, sscanf returns 3, and the caller still gets zeros.
    EngineState::Rect read;
    // A blank in the format matches any run of white space, even none, so "1,2,3,4" reads as well
    // as "1, 2, 3, 4".
    if (std::sscanf(text.CString(), "%d , %d , %d , %d", &read.x, &read.y, &read.width, &read.height) == 4)
        rect = read;
    return rect;
}

// A pattern's view, field by field through atomic views: the audio thread
// resets and copies views while the editor reads and keeps them.
using View = EngineState::PatternScrollViewState;
// Calls f on each pair of matching int32 fields, ten in all. LoadView and StoreView both go
// through it, so a field added to the view but not listed here would be neither loaded, stored,
// copied nor swapped. Either side may be const, as the types are deduced.
template <class A, class B, class F>
void EachFieldPair(A& a, B& b, F&& f) noexcept
{
    f(a.verticalZoom, b.verticalZoom);
    f(a.zoom, b.zoom);
    const auto rect = [&f](auto& ra, auto& rb) {
        f(ra.x, rb.x);
        f(ra.y, rb.y);
        f(ra.width, rb.width);
        f(ra.height, rb.height);
    };
    rect(a.verticalScroll, b.verticalScroll);
    rect(a.horizontalScroll, b.horizontalScroll);
}
// Each field is read whole, but the ten reads are separate: a store running at the same time can
// leave the copy with some old fields and some new.
View LoadView(const View& cell) noexcept
{
    View copy;
    EachFieldPair(copy, cell, [](int32_t& to, const int32_t& from) {
        // This atomic_ref takes a non-const reference, hence the cast. Only a load is done through
        // it, so the const view is not written.
        to = std::atomic_ref<int32_t>(const_cast<int32_t&>(from)).load(kRelaxed);
    });
    return copy;
}
// The counterpart of LoadView. The value passed in is read plainly, so it should be a copy that no
// other thread writes; the callers pass a local, a temporary, a saved view or the caller's own.
void StoreView(View& cell, const View& value) noexcept
{
    EachFieldPair(cell, value, [](int32_t& to, const int32_t& from) { std::atomic_ref<int32_t>(to).store(from, kRelaxed); });
}

} // namespace

// ---- Pattern views

void EngineState::PatternScrollViewState::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode,
                                                     int pattern)
{
    // Storing and loading share these names, so their spelling, "Scoll" included, is part of the
    // stored format: changing it would leave stored views unread. Sixteen bytes are ample for
    // patterns 0 .. 23, as "P23HScoll" takes 10 with its terminator.
    char zoomName[16], verticalZoomName[16], verticalName[16], horizontalName[16];
    std::snprintf(zoomName, sizeof zoomName, "P%dZR", pattern);
    std::snprintf(verticalZoomName, sizeof verticalZoomName, "P%dVZR", pattern);
    std::snprintf(verticalName, sizeof verticalName, "P%dVScoll", pattern);
    std::snprintf(horizontalName, sizeof horizontalName, "P%dHScoll", pattern);
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(SString(zoomName), zoom, 1);
        node.SetAttribute(SString(verticalZoomName), verticalZoom, 0);
        // A rectangle without a positive width and height is not written. ReadRect then finds
        // nothing and gives zeros, so its x and y are not kept either.
        if (verticalScroll.width > 0 && verticalScroll.height > 0)
            node.SetAttribute(SString(verticalName), RectText(verticalScroll));
        if (horizontalScroll.width > 0 && horizontalScroll.height > 0)
            node.SetAttribute(SString(horizontalName), RectText(horizontalScroll));
        return;
    }
    zoom = NodeValues::Int32Or(node, SString(zoomName), zoom);
    verticalZoom = NodeValues::Int32Or(node, SString(verticalZoomName), verticalZoom);
    // The rectangles are replaced outright, even when the attribute is missing or malformed, so
    // nothing of the previous view's scroll remains.
    verticalScroll = ReadRect(node, SString(verticalName));
    horizontalScroll = ReadRect(node, SString(horizontalName));
}

// ---- EngineState

void* EngineState::operator new(std::size_t size)
{
    return MemoryManager::AllocateResident(size);
}

// The sized form is declared because FreeResident needs the byte count. The destructor is virtual,
// so deleting through a VObject pointer also arrives here, with the size of the real object.
void EngineState::operator delete(void* memory, std::size_t size) noexcept
{
    MemoryManager::FreeResident(memory, size);
}

EngineState::EngineState() : VObject(TheClass()), m_padSelection(kInitialPadSelection)
{
    // Most of the atomics have no initializer in the class, so this call gives them their first
    // meaningful values. It also moves the reset counter from 0 to 1.
    Initialize();
}

EngineState::~EngineState() = default;

void EngineState::Initialize() noexcept
{
    m_needsResync.store(false, kRelaxed);
    // The sentinel that NeedsPhaseResync compares against. A plain 0.0 would count as a request to
    // resync to phase 0.
    m_phaseResync.store(kNoPhaseResync, kRelaxed);
    m_gateEnabled.store(false, kRelaxed);
    m_processOffset.store(0.0, kRelaxed);
    m_lastPlayPosition.store(0.0, kRelaxed);
    m_lastNumberOf16ths.store(-1, kRelaxed);
    m_songTriggered.store(false, kRelaxed);
    m_recordingStep.store(0, kRelaxed);
    m_patternTriggerPosition.store(0.0, kRelaxed);
    m_noteRepeatBase.store(8, kRelaxed);
    ClearLevels();
    for (auto& pad : m_padStates) pad.Initialize();
    // The pads were reset directly rather than through SetPadSuppressed, so MarkSuppressed has not
    // run for them and the mask has to be cleared here.
    m_suppressedPads.store(0, kRelaxed);
    m_padStateResets.fetch_add(1, std::memory_order_release);
    // -1.0 means that no modulated value is present. Zero would read as a real value.
    for (auto& pad : m_padValues)
        for (auto& value : pad) value.store(-1.0f, kRelaxed);
    for (auto& pad : m_padAuxValues)
        for (auto& value : pad) value.store(-1.0f, kRelaxed);
    for (auto& step : m_trackSteps) step.store(0, kRelaxed);
    for (auto& looping : m_trackLooping) looping.store(false, kRelaxed);
    m_currentLimitedStep.store(0, kRelaxed);
    m_patternPower.store(true, kRelaxed);
    m_currentPattern.store(0, kRelaxed);
    m_currentStep.store(0, kRelaxed);
    m_fullLevelEnabled.store(false, kRelaxed);
    m_fullLevelVelocity.store(127, kRelaxed);
    m_noteEraseEnabled.store(false, kRelaxed);
    m_noteRepeatEnabled.store(false, kRelaxed);
    m_noteRepeatSynced.store(true, kRelaxed);
    // A default view has zoom 1, vertical zoom 5 and empty scroll rectangles. It is stored field
    // by field because the editor may be reading the view.
    for (auto& view : m_viewStates) StoreView(view, PatternScrollViewState());
    m_visiblePads.store(0, kRelaxed);
    m_padSelection.Store(kInitialPadSelection);
}

// Copies one field at a time, so the result is a consistent snapshot only if nothing writes the
// source meanwhile. The reset counter m_padStateResets is not copied: each state counts its own
// calls to Initialize.
void EngineState::CopyFrom(const EngineState& other)
{
    if (&other == this) return;
    Copy(m_needsResync, other.m_needsResync);
    Copy(m_phaseResync, other.m_phaseResync);
    Copy(m_gateEnabled, other.m_gateEnabled);
    Copy(m_processOffset, other.m_processOffset);
    Copy(m_lastPlayPosition, other.m_lastPlayPosition);
    Copy(m_lastNumberOf16ths, other.m_lastNumberOf16ths);
    Copy(m_songTriggered, other.m_songTriggered);
    Copy(m_recordingStep, other.m_recordingStep);
    Copy(m_patternTriggerPosition, other.m_patternTriggerPosition);
    Copy(m_noteRepeatBase, other.m_noteRepeatBase);
    for (int c = 0; c < 2; ++c) Copy(m_level[c], other.m_level[c]);
    for (int l = 0; l < kNumberOfLayers; ++l)
        for (int c = 0; c < 2; ++c) Copy(m_layerLevels[l][c], other.m_layerLevels[l][c]);
    for (int p = 0; p < kNumberOfPads; ++p)
    {
        // The pad states carry the suppression counts, and the mask copied further down has to
        // come from the same source. Copying one without the other would break the rule that a bit
        // is set exactly while its pad's count is above 0.
        m_padStates[p].CopyFrom(other.m_padStates[p]);
        for (int i = 0; i < kNumberOfPadParameters; ++i) Copy(m_padValues[p][i], other.m_padValues[p][i]);
        for (int i = 0; i < kNumberOfAuxSends; ++i) Copy(m_padAuxValues[p][i], other.m_padAuxValues[p][i]);
    }
    for (int t = 0; t < kNumberOfTracks; ++t)
    {
        Copy(m_trackSteps[t], other.m_trackSteps[t]);
        Copy(m_trackLooping[t], other.m_trackLooping[t]);
    }
    Copy(m_suppressedPads, other.m_suppressedPads);
    Copy(m_currentLimitedStep, other.m_currentLimitedStep);
    Copy(m_patternPower, other.m_patternPower);
    Copy(m_currentPattern, other.m_currentPattern);
    Copy(m_currentStep, other.m_currentStep);
    Copy(m_fullLevelEnabled, other.m_fullLevelEnabled);
    Copy(m_fullLevelVelocity, other.m_fullLevelVelocity);
    Copy(m_noteEraseEnabled, other.m_noteEraseEnabled);
    Copy(m_noteRepeatEnabled, other.m_noteRepeatEnabled);
    Copy(m_noteRepeatSynced, other.m_noteRepeatSynced);
    for (int p = 0; p < kNumberOfPatterns; ++p) StoreView(m_viewStates[p], LoadView(other.m_viewStates[p]));
    Copy(m_visiblePads, other.m_visiblePads);
    m_padSelection.Store(other.m_padSelection.Load());
}

// Field for field as CopyFrom.
void EngineState::SaveTo(Saved& saved) const
{
    saved.needsResync = m_needsResync.load(kRelaxed);
    saved.phaseResync = m_phaseResync.load(kRelaxed);
    saved.gateEnabled = m_gateEnabled.load(kRelaxed);
    saved.processOffset = m_processOffset.load(kRelaxed);
    saved.lastPlayPosition = m_lastPlayPosition.load(kRelaxed);
    saved.lastNumberOf16ths = m_lastNumberOf16ths.load(kRelaxed);
    saved.songTriggered = m_songTriggered.load(kRelaxed);
    saved.recordingStep = m_recordingStep.load(kRelaxed);
    saved.patternTriggerPosition = m_patternTriggerPosition.load(kRelaxed);
    saved.noteRepeatBase = m_noteRepeatBase.load(kRelaxed);
    for (int c = 0; c < 2; ++c) saved.level[c] = m_level[c].load(kRelaxed);
    for (int l = 0; l < kNumberOfLayers; ++l)
        for (int c = 0; c < 2; ++c) saved.layerLevels[l][c] = m_layerLevels[l][c].load(kRelaxed);
    for (int p = 0; p < kNumberOfPads; ++p)
    {
        m_padStates[p].SaveTo(saved.pads[p]);
        for (int i = 0; i < kNumberOfPadParameters; ++i) saved.padValues[p][i] = m_padValues[p][i].load(kRelaxed);
        for (int i = 0; i < kNumberOfAuxSends; ++i) saved.padAuxValues[p][i] = m_padAuxValues[p][i].load(kRelaxed);
    }
    for (int t = 0; t < kNumberOfTracks; ++t)
    {
        saved.trackSteps[t] = m_trackSteps[t].load(kRelaxed);
        saved.trackLooping[t] = m_trackLooping[t].load(kRelaxed);
    }
    saved.suppressedPads = m_suppressedPads.load(kRelaxed);
    saved.currentLimitedStep = m_currentLimitedStep.load(kRelaxed);
    saved.patternPower = m_patternPower.load(kRelaxed);
    saved.currentPattern = m_currentPattern.load(kRelaxed);
    saved.currentStep = m_currentStep.load(kRelaxed);
    saved.fullLevelEnabled = m_fullLevelEnabled.load(kRelaxed);
    saved.fullLevelVelocity = m_fullLevelVelocity.load(kRelaxed);
    saved.noteEraseEnabled = m_noteEraseEnabled.load(kRelaxed);
    saved.noteRepeatEnabled = m_noteRepeatEnabled.load(kRelaxed);
    saved.noteRepeatSynced = m_noteRepeatSynced.load(kRelaxed);
    // LoadView rather than plain assignment, as the live views can be written by another thread.
    // The Saved side is plain memory and belongs to the caller.
    for (int p = 0; p < kNumberOfPatterns; ++p) saved.views[p] = LoadView(m_viewStates[p]);
    saved.visiblePads = m_visiblePads.load(kRelaxed);
    saved.padSelection = m_padSelection.Load();
}

// Expects a Saved that SaveTo has filled. A freshly constructed one is not a default engine: its
// phaseResync of 0.0 would make NeedsPhaseResync true, and its patternPower is false where
// Initialize gives true.
void EngineState::RestoreFrom(const Saved& saved)
{
    m_needsResync.store(saved.needsResync, kRelaxed);
    m_phaseResync.store(saved.phaseResync, kRelaxed);
    m_gateEnabled.store(saved.gateEnabled, kRelaxed);
    m_processOffset.store(saved.processOffset, kRelaxed);
    m_lastPlayPosition.store(saved.lastPlayPosition, kRelaxed);
    m_lastNumberOf16ths.store(saved.lastNumberOf16ths, kRelaxed);
    m_songTriggered.store(saved.songTriggered, kRelaxed);
    m_recordingStep.store(saved.recordingStep, kRelaxed);
    m_patternTriggerPosition.store(saved.patternTriggerPosition, kRelaxed);
    m_noteRepeatBase.store(saved.noteRepeatBase, kRelaxed);
    for (int c = 0; c < 2; ++c) m_level[c].store(saved.level[c], kRelaxed);
    for (int l = 0; l < kNumberOfLayers; ++l)
        for (int c = 0; c < 2; ++c) m_layerLevels[l][c].store(saved.layerLevels[l][c], kRelaxed);
    for (int p = 0; p < kNumberOfPads; ++p)
    {
        m_padStates[p].RestoreFrom(saved.pads[p]);
        for (int i = 0; i < kNumberOfPadParameters; ++i) m_padValues[p][i].store(saved.padValues[p][i], kRelaxed);
        for (int i = 0; i < kNumberOfAuxSends; ++i) m_padAuxValues[p][i].store(saved.padAuxValues[p][i], kRelaxed);
    }
    for (int t = 0; t < kNumberOfTracks; ++t)
    {
        m_trackSteps[t].store(saved.trackSteps[t], kRelaxed);
        m_trackLooping[t].store(saved.trackLooping[t], kRelaxed);
    }
    // Written as saved, not rebuilt from the pad counts, so it matches them only because SaveTo
    // took both from the same state.
    m_suppressedPads.store(saved.suppressedPads, kRelaxed);
    m_currentLimitedStep.store(saved.currentLimitedStep, kRelaxed);
    m_patternPower.store(saved.patternPower, kRelaxed);
    m_currentPattern.store(saved.currentPattern, kRelaxed);
    m_currentStep.store(saved.currentStep, kRelaxed);
    m_fullLevelEnabled.store(saved.fullLevelEnabled, kRelaxed);
    m_fullLevelVelocity.store(saved.fullLevelVelocity, kRelaxed);
    m_noteEraseEnabled.store(saved.noteEraseEnabled, kRelaxed);
    m_noteRepeatEnabled.store(saved.noteRepeatEnabled, kRelaxed);
    m_noteRepeatSynced.store(saved.noteRepeatSynced, kRelaxed);
    for (int p = 0; p < kNumberOfPatterns; ++p) StoreView(m_viewStates[p], saved.views[p]);
    m_visiblePads.store(saved.visiblePads, kRelaxed);
    m_padSelection.Store(saved.padSelection);
}

// Swaps in place, field by field, without allocating a third state. Both engines pass through a
// mixture of old and new fields, so neither should be in use by another thread that needs them to
// agree.
void EngineState::SwapWith(EngineState& other)
{
    if (&other == this) return;
    Exchange(m_needsResync, other.m_needsResync);
    Exchange(m_phaseResync, other.m_phaseResync);
    Exchange(m_gateEnabled, other.m_gateEnabled);
    Exchange(m_processOffset, other.m_processOffset);
    Exchange(m_lastPlayPosition, other.m_lastPlayPosition);
    Exchange(m_lastNumberOf16ths, other.m_lastNumberOf16ths);
    Exchange(m_songTriggered, other.m_songTriggered);
    Exchange(m_recordingStep, other.m_recordingStep);
    Exchange(m_patternTriggerPosition, other.m_patternTriggerPosition);
    Exchange(m_noteRepeatBase, other.m_noteRepeatBase);
    for (int c = 0; c < 2; ++c) Exchange(m_level[c], other.m_level[c]);
    for (int l = 0; l < kNumberOfLayers; ++l)
        for (int c = 0; c < 2; ++c) Exchange(m_layerLevels[l][c], other.m_layerLevels[l][c]);
    for (int p = 0; p < kNumberOfPads; ++p) m_padStates[p].SwapWith(other.m_padStates[p]);
    for (int t = 0; t < kNumberOfTracks; ++t)
    {
        Exchange(m_trackSteps[t], other.m_trackSteps[t]);
        Exchange(m_trackLooping[t], other.m_trackLooping[t]);
    }
    Exchange(m_suppressedPads, other.m_suppressedPads);
    Exchange(m_currentLimitedStep, other.m_currentLimitedStep);
    Exchange(m_patternPower, other.m_patternPower);
    Exchange(m_currentPattern, other.m_currentPattern);
    Exchange(m_currentStep, other.m_currentStep);
    Exchange(m_fullLevelEnabled, other.m_fullLevelEnabled);
    Exchange(m_fullLevelVelocity, other.m_fullLevelVelocity);
    Exchange(m_noteEraseEnabled, other.m_noteEraseEnabled);
    Exchange(m_noteRepeatEnabled, other.m_noteRepeatEnabled);
    Exchange(m_noteRepeatSynced, other.m_noteRepeatSynced);
    for (int p = 0; p < kNumberOfPatterns; ++p)
    {
        // A view has no single atomic exchange, so one side is held in a local copy while the
        // other is written over it.
        const PatternScrollViewState mine = LoadView(m_viewStates[p]);
        StoreView(m_viewStates[p], LoadView(other.m_viewStates[p]));
        StoreView(other.m_viewStates[p], mine);
    }
    Exchange(m_visiblePads, other.m_visiblePads);
    const SelectionPair selection = m_padSelection.Load();
    m_padSelection.Store(other.m_padSelection.Load());
    other.m_padSelection.Store(selection);
}

// Tests the switches, current pattern, steps, full level velocity, selection anchor and pads only.
// True does not mean equal to a fresh state: views, visible pads, levels, note repeat base and
// sequencer bookkeeping are not looked at. Of the selection only the anchor counts, so {0, 1} and
// {0, 0} both pass.
bool EngineState::IsInDefaultState() const noexcept
{
    if (!IsPatternPowerOn() || IsFullLevelEnabled() || IsNoteEraseEnabled() || IsNoteRepeatEnabled() ||
        !IsNoteRepeatSynced() || GetCurrentPattern() != 0 || GetPadSelection().anchor != 0 || GetCurrentStep() != 0 ||
        GetCurrentLimitedStep() != 0 || GetFullLevelVelocity() != 127)
        return false;
    for (const auto& pad : m_padStates)
        if (!pad.IsInDefaultState()) return false;
    return true;
}

// Storing writes the switches, pattern, views, visible pads, changed pads and selection. Loading
// resets everything first and then reads the same names, so what is not stored, such as steps,
// levels and note repeat base, ends at its initial value.
void EngineState::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString power("PatternPower"), pattern("CurrentPattern"), fullLevels("FullLevels"),
        fullLevelEnabled("FullLevelEnabled"), erase("NoteEraseEnabled"), repeat("NoteRepeatEnabled"),
        synced("NoteRepeatSynced"), visible("VisiblePads"), anchor("padSelAnchor"), items("padSelItems");
    char name[32];
    if (VFoundation::IsStoring(mode))
    {
        node.SetVersion(kStoredVersion);
        node.SetAttribute(power, IsPatternPowerOn(), true);
        node.SetAttribute(pattern, static_cast<uint32_t>(GetCurrentPattern()), 0u);
        node.SetAttribute(fullLevels, GetFullLevelVelocity(), 127);
        node.SetAttribute(fullLevelEnabled, IsFullLevelEnabled(), false);
        node.SetAttribute(erase, IsNoteEraseEnabled(), false);
        node.SetAttribute(repeat, IsNoteRepeatEnabled(), false);
        node.SetAttribute(synced, IsNoteRepeatSynced(), true);
        node.SetAttribute(visible, GetNumVisiblePads(), 0u);
        for (int p = 0; p < kNumberOfPatterns; ++p) m_viewStates[p].Serialize(node, mode, p);
        for (int pad = 0; pad < kNumberOfPads; ++pad)
        {
            // Pads in their default state get no child node. Loading relies on the reset at its
            // start to put those pads back to their defaults.
            if (m_padStates[pad].IsInDefaultState()) continue;
            std::snprintf(name, sizeof name, "PadState%d", pad);
            node.AddChildNode(SString(name), m_padStates[pad]);
        }
        const SelectionPair selection = GetPadSelection();
        // The value given as default is the largest 32-bit number, not 0, so the common anchor 0
        // differs from it.
        node.SetStringAttribute(anchor, SerializationNode::IntegerText(selection.anchor),
                                std::make_shared<const SString>(kInt32Max));
        // No default: a selection of all 64 pads must come back.
        node.SetStringAttribute(items, SerializationNode::IntegerText(selection.items), nullptr);
        return;
    }

    // Has to come before any read: the views are read over the values they hold, and pads that
    // were not stored have no node of their own to set them.
    Initialize();
    SetPatternPower(NodeValues::BoolOr(node, power, true));
    const uint32_t current = NodeValues::UInt32Or(node, pattern, 0);
    // A stored pattern outside 0 .. 23 falls back to 0, so 23 is kept and 24 becomes 0. The test
    // is made on the unsigned value, before the cast, so a huge number cannot turn into a negative
    // index.
    SetCurrentPattern(current < kNumberOfPatterns ? static_cast<int32_t>(current) : 0);
    SetFullLevelVelocity(NodeValues::Int32Or(node, fullLevels, 127));
    SetFullLevelEnabled(NodeValues::BoolOr(node, fullLevelEnabled, false));
    SetNoteEraseEnabled(NodeValues::BoolOr(node, erase, false));
    SetNoteRepeatEnabled(NodeValues::BoolOr(node, repeat, false));
    SetNoteRepeatSyncEnabled(NodeValues::BoolOr(node, synced, true));
    for (int p = 0; p < kNumberOfPatterns; ++p) m_viewStates[p].Serialize(node, mode, p);
    // Limited to kAllVisiblePads: a stored 9 becomes 4, while 0 to 4 stay as they are.
    SetNumVisiblePads(std::min(NodeValues::UInt32Or(node, visible, 0), kAllVisiblePads));
    for (int pad = 0; pad < kNumberOfPads; ++pad)
    {
        std::snprintf(name, sizeof name, "PadState%d", pad);
        node.RestoreChildNode(SString(name), m_padStates[pad]);
    }
    // Read at 64 bits and checked before narrowing, so an anchor of 2147483648 is refused instead
    // of wrapping to a negative number. Anchor and items count only as a pair: if either cannot be
    // read, the selection becomes anchor 0 with no pads, which differs from the one Initialize
    // sets.
    int64_t storedAnchor = 0;
    uint64_t storedItems = 0;
    if (NodeValues::ReadSigned(node, anchor, storedAnchor) && storedAnchor >= INT32_MIN && storedAnchor <= INT32_MAX &&
        NodeValues::ReadUnsigned(node, items, storedItems))
        SetPadSelection({static_cast<int32_t>(storedAnchor), storedItems});
    else
        SetPadSelection({0, 0});
}

// ---- Levels

void EngineState::ClearLevels() noexcept
{
    for (auto& level : m_level) level.store(0.0f, kRelaxed);
    ClearLayerLevels();
    for (auto& pad : m_padStates) pad.ClearLevels();
}

void EngineState::ClearLayerLevels() noexcept
{
    for (auto& layer : m_layerLevels)
        for (auto& level : layer) level.store(0.0f, kRelaxed);
}

// The arguments are grouped by channel, not by minimum and maximum: a and b feed channel 0, c and
// d channel 1. The pad and layer versions take them in the same order.
void EngineState::UpdateLevels(float a, float b, float c, float d) noexcept
{
    RaiseHeldLevel(m_level[0], a, b);
    RaiseHeldLevel(m_level[1], c, d);
}

void EngineState::UpdateLevelsPad(float a, float b, float c, float d, int pad) noexcept
{
    if (IsPad(pad)) m_padStates[pad].UpdateLevels(a, b, c, d);
}

void EngineState::UpdateLevelsLayer(float a, float b, float c, float d, int layer) noexcept
{
    // Layers come from the caller unchecked, so 8 or -1 has to stop here before it indexes outside
    // the array.
    if (layer < 0 || layer >= kNumberOfLayers) return;
    RaiseHeldLevel(m_layerLevels[layer][0], a, b);
    RaiseHeldLevel(m_layerLevels[layer][1], c, d);
}

// Takes the channel first, though the array is indexed by layer first. Neither is checked, unlike
// in UpdateLevelsLayer: the channel must be 0 or 1 and the layer 0 .. 7.
float EngineState::GetLayerLevel(int channel, int layer) const noexcept
{
    return m_layerLevels[layer][channel].load(kRelaxed);
}

// ---- Notes, suppression, views, graph recording

void EngineState::DoNoteOn(int pad, uint32_t velocity, double pitch) noexcept
{
    if (!IsPad(pad)) return;
    m_padStates[pad].SetNoteState(true);
    m_padStates[pad].SetLastVelocity(velocity);
    m_padStates[pad].SetLastPitch(pitch);
}

void EngineState::SetNoteState(bool on, int pad) noexcept
{
    if (IsPad(pad)) m_padStates[pad].SetNoteState(on);
}

void EngineState::SetLastVelocity(uint32_t velocity, int pad) noexcept
{
    if (IsPad(pad)) m_padStates[pad].SetLastVelocity(velocity);
}

bool EngineState::IsNoteOn(int pad) const noexcept
{
    return IsPad(pad) && m_padStates[pad].IsNoteOn();
}

uint32_t EngineState::GetLastVelocity(int pad) const noexcept
{
    // A pad out of range gives 0, which a caller cannot tell from a stored velocity of 0.
    return IsPad(pad) ? m_padStates[pad].GetLastVelocity() : 0;
}

void EngineState::SetPadSuppressed(int32_t count, int pad) noexcept
{
    if (!IsPad(pad)) return;
    m_padStates[pad].SetPadSuppressed(count);
    // Has to follow the change of the count, because MarkSuppressed reads the count back from the
    // pad. Called earlier, it would set the bit from the old count.
    MarkSuppressed(pad);
}

void EngineState::DecrementPadSupression(int pad) noexcept
{
    if (!IsPad(pad)) return;
    m_padStates[pad].DecrementPadSupression();
    MarkSuppressed(pad);
}

// Sets or clears one bit and keeps the other 63. With mask 5 (pads 0 and 2) and pad 3, the bit is
// 8: a count of 2 gives 13, and a count of 0 gives 5 again. The load and store are separate steps,
// so two threads changing suppression at once could lose a bit. The callers have checked the pad.
void EngineState::MarkSuppressed(int pad) noexcept
{
    // The 64-bit one matters: shifting a plain int by 32 or more would be undefined, and pads go
    // up to 63.
    const uint64_t bit = uint64_t{1} << pad;
    const uint64_t mask = m_suppressedPads.load(kRelaxed);
    m_suppressedPads.store(m_padStates[pad].GetPadSupression() > 0 ? mask | bit : mask & ~bit, kRelaxed);
}

EngineState::PatternScrollViewState EngineState::GetPatternScrollViewState(int pattern) const noexcept
{
    // The pattern is not checked here, though the setter does so: callers must keep it within 0 ..
    // 23.
    return LoadView(m_viewStates[pattern]);
}

void EngineState::SetPatternScrollViewState(const PatternScrollViewState& state, int pattern) noexcept
{
    if (pattern >= 0 && pattern < kNumberOfPatterns) StoreView(m_viewStates[pattern], state);
}

void EngineState::SetTrackAutomationVisible(bool visible, int pad) noexcept
{
    if (IsPad(pad)) m_padStates[pad].SetTrackAutomationVisible(visible);
}

bool EngineState::IsTrackAutomationVisible(int pad) const noexcept
{
    return IsPad(pad) && m_padStates[pad].IsTrackAutomationVisible();
}

void EngineState::SetTrackAutomationType(int pad, const uint32_t* types, unsigned count) noexcept
{
    if (IsPad(pad)) m_padStates[pad].SetTrackAutomationType(types, count);
}

uint32_t EngineState::GetCurrentLayer(int pad) const noexcept
{
    // An invalid pad reads as layer 0, the same answer as a pad that is on layer 0.
    return IsPad(pad) ? m_padStates[pad].GetCurrentLayer() : 0;
}

void EngineState::SetGraphRecordLastCC(int pad, int graph, int32_t value) noexcept
{
    if (IsPad(pad)) m_padStates[pad].SetGraphRecordLastCC(graph, value);
}

void EngineState::ClearGraphRecordLastCC(int pad) noexcept
{
    // -1 is tested before IsPad, which would reject it. Other numbers out of range, such as -2 or
    // 64, clear nothing.
    if (pad == -1)
        for (auto& state : m_padStates) state.ClearGraphRecordLastCC();
    else if (IsPad(pad))
        m_padStates[pad].ClearGraphRecordLastCC();
}
