/*
 * Keeps one pattern's settings and its 64 track slots, and edits, copies, swaps, resets and saves
 * them, mostly by forwarding to the Track objects that exist. The settings are relaxed atomics;
 * two static counters shared by all patterns tell readers when cached settings or track pointers
 * may be stale, so code that writes a slot, the step count or the resolution must also move the
 * matching counter. OffsetEditorSelectedGraphBy and copying without resize ask StepStorage::Covers
 * for the whole amount before they change anything. Loading reads the step count ahead of the
 * tracks, because that count sizes them.
 */
#include "StepPattern.h"

#include "EnumNames.h"
#include "NodeValues.h"
#include "SerializationNode.h"
#include "StepStorage.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <utility>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFixedString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(StepPattern, SelfSerializableObject)

namespace {

// Enough for the settings cells, since each holds one independent value; the ordering that readers
// rely on comes from the release increment in SettingsChanged.
constexpr auto kRelaxed = std::memory_order_relaxed;

constexpr unsigned kSavedVersion = 2;

// Rows stand in the order of the Resolution enumerators, because RowOf indexes the table directly.
// A new enumerator without its row would leave a zeroed entry at the end of the table.
struct ResolutionRow
{
    // Must stay above zero: GetPatternLengthIn16ths divides by it.
    double stepsPerSixteenth;
    int stepsPerBeat;
    int stepsPerBar;
};

// Steps per sixteenth are exact (a triplet step is 2/3 of the straight one);
// the two integer columns are what the editors shade beats and bars with.
constexpr ResolutionRow kResolutions[StepPattern::kNumberOfResolutions] = {
    {0.0625, -1, -1}, {0.09375, -1, -1}, {0.125, -1, 2}, {0.1875, -1, 2}, {0.25, 1, 4},  {0.375, 1, 4},
    {0.5, 2, 8},      {0.75, 3, 8},      {1.0, 4, 16},   {1.5, 6, 16},    {2.0, 8, 32},  {3.0, 12, 32},
    {4.0, 16, 64},    {6.0, 24, 64},
};
// A resolution name that matches nothing loads as 14, one past the last row, and lands here, so
// length calculations carry on as if for straight sixteenths.
constexpr ResolutionRow kOutsideTable = {1.0, 4, 4};

const ResolutionRow& RowOf(int resolution) noexcept
{
    return resolution >= 0 && resolution < StepPattern::kNumberOfResolutions ? kResolutions[resolution]
                                                                             : kOutsideTable;
}

// The constructor uses this before m_index has its real value. The wording must agree with
// SetNameOfPatternToDefault and IsNameDefault, or a fresh pattern would not count as having its
// default name.
VFixedString<64> DefaultName(unsigned index)
{
    return VFixedString<64>::WithFormat("Pattern %u", index + 1);
}

// The index is not checked and must be below kMaxTracks. The returned reference stays valid
// because the list is built once and never changed.
const SString& TrackChildName(unsigned index)
{
    // Built on first use; the language makes that initialization safe when several threads save or
    // load at once.
    static const auto names = [] {
        std::vector<SString> made;
        char text[16];
        for (unsigned i = 0; i < StepPattern::kMaxTracks; ++i)
        {
            std::snprintf(text, sizeof text, "Track%u", i);
            made.emplace_back(text);
        }
        return made;
    }();
    return names[index];
}

} // namespace

// ---- Names

EnumNames& StepPattern::SyncModeNames()
{
    // Made from the enumerator names first, so each value has its place, then given the display
    // names. After this "Sync" is known here only as "Slave", which is why Serialize looks up the
    // plain names separately.
    static EnumNames names = [] {
        EnumNames made("Sync, Trigger, Gate, Shot");
        made.Replace(Sync, "Slave");
        made.Replace(Trigger, "Slave restart");
        made.Replace(Gate, "Gate");
        made.Replace(Shot, "Gate restart");
        return made;
    }();
    return names;
}

EnumNames& StepPattern::ResolutionNames()
{
    static EnumNames names = [] {
        EnumNames made("One, OneTriplet, Two, TwoTriplet, Fourth, FourthTriplet, Eighth, EighthTriplet, Sixteenth, "
                       "SixteenthTriplet, ThirtyTwoth, ThirtyTwothTriplet, SixtyFourth, SixtyFourthTriplet");
        // In enumerator order, one entry for each of the 14 values. These texts are also what
        // Serialize writes, so changing one stops patterns saved with the old text from finding
        // their resolution.
        const char* shown[] = {"1",   "1T",   "1/2",  "1/2T",  "1/4",  "1/4T",  "1/8",
                               "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64", "1/64T"};
        for (int r = 0; r < kNumberOfResolutions; ++r) made.Replace(r, shown[r]);
        return made;
    }();
    return names;
}

const std::string& StepPattern::ToString(SyncMode mode)
{
    // kNumberOfSyncModes, the result of a failed name lookup, is refused here too; Serialize
    // therefore swaps in a valid mode before it asks for the text.
    if (mode < 0 || mode >= kNumberOfSyncModes) throw std::out_of_range("StepPattern::SyncMode");
    return SyncModeNames().ToString(mode);
}

const std::string& StepPattern::ToString(Resolution resolution)
{
    if (resolution < 0 || resolution >= kNumberOfResolutions) throw std::out_of_range("StepPattern::Resolution");
    return ResolutionNames().ToString(resolution);
}

StepPattern::SyncMode StepPattern::StringToSyncMode(const std::string& name) noexcept
{
    return static_cast<SyncMode>(SyncModeNames().FromString(name));
}

StepPattern::Resolution StepPattern::StringToResolution(const std::string& name) noexcept
{
    return static_cast<Resolution>(ResolutionNames().FromString(name));
}

// Changes the saved form as well as the display, since Serialize reads and writes through the same
// map.
void StepPattern::ReplaceSyncMode(SyncMode mode, const std::string& name)
{
    SyncModeNames().Replace(mode, name);
}

void StepPattern::ReplaceResolution(Resolution resolution, const std::string& name)
{
    ResolutionNames().Replace(resolution, name);
}

void StepPattern::ReplaceDisplayNames()
{
    // The calls are made only for their side effect: the first call of each function builds its
    // static map.
    SyncModeNames();
    ResolutionNames();
}

// ---- Construction

StepPattern::StepPattern(Engine* engine, unsigned slot)
    : SelfSerializableObject(TheClass())
    , m_engine(nullptr)
    , m_index(0)
    , m_numberOfSteps(kDefaultNumberOfSteps)
    , m_syncMode(Sync)
    , m_resolution(Sixteenth)
    , m_monoMode(false)
    , m_name(DefaultName(0))
{
    // Sets the engine and slot and, through the reset, the name that belongs to this slot; the
    // initializer list could only name slot 0.
    Initialize(engine, slot, true);
    // A new pattern may sit at the address of an ended one, so pointers cached for that address
    // have to be fetched again.
    SlotsMayHaveChanged();
}

StepPattern::StepPattern(StepPattern* source, Engine* engine, unsigned slot, unsigned steps)
    : StepPattern(engine, slot)
{
    if (!source || source == this) return;
    // No track exists yet, so this brings over only the settings and the name, replacing the
    // slot's default name. It also takes the source's step count, so the requested one has to be
    // stored after it.
    CopyStateFrom(*source);
    StoreNumberOfSteps(steps);
    const unsigned sourceSteps = source->GetNumberOfSteps();
    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        const Track* from = source->GetTrackPtr(t);
        // A track of the new length whole: copied as it stands.
        if (!m_tracks[t] && from && from->GetNumberOfAllocatedSteps() == steps && from->GetNumberOfSteps() == steps)
            m_tracks[t] = VFoundation::MakeRef<Track>(*from);
        else
        {
            if (!m_tracks[t]) m_tracks[t] = VFoundation::MakeRef<Track>(steps);
            if (from) m_tracks[t]->CopyFromNoSizeChange(*from);
        }
        // A track that ran the full source length follows the new one, a shorter one keeps its
        // length if it fits. From 16 to 32 steps, length 16 becomes 32 and 12 stays 12; from 16 to
        // 8, length 12 is cut to 8.
        const unsigned length = m_tracks[t]->GetTrackLength();
        if (length > steps || length >= sourceSteps) m_tracks[t]->SetTrackLength(steps);
    }
    SlotsMayHaveChanged();
}

// A pattern made later at the same address must not pass for this one.
StepPattern::~StepPattern()
{
    SlotsMayHaveChanged();
}

// Without reset only the seat changes and the name stays. "Pattern 1" moved from slot 0 to slot 4
// then no longer counts as a default name, because IsNameDefault expects "Pattern 5" there.
void StepPattern::Initialize(Engine* engine, unsigned slot, bool reset) noexcept
{
    m_engine = engine;
    // Set before the reset below, which builds the default name from it.
    m_index = slot;
    if (!reset) return;
    SetSyncMode(Sync);
    SetResolution(Sixteenth);
    StoreNumberOfSteps(kDefaultNumberOfSteps);
    SetNameOfPatternToDefault();
}

// ---- Name

void StepPattern::SetNameOfPattern(const VFixedString<64>& name) noexcept
{
    m_name = name; // the fixed string keeps its first 63 characters
}

void StepPattern::SetNameOfPatternToDefault() noexcept
{
    char text[64];
    std::snprintf(text, sizeof text, "Pattern %u", m_index + 1);
    m_name.SetText(text);
}

bool StepPattern::IsNameDefault() const noexcept
{
    char text[64];
    std::snprintf(text, sizeof text, "Pattern %u", m_index + 1);
    return m_name == text;
}

// ---- Tracks and length

const VObjectRef<Track>& StepPattern::GetTrack(unsigned index) const noexcept
{
    // An index out of range gives slot 0 rather than failing, unlike GetTrackPtr, which gives
    // null.
    return m_tracks[index < kMaxTracks ? index : 0];
}

VObjectRef<Track>& StepPattern::GetTrack(unsigned index) noexcept
{
    // The caller may write the slot: counted before it does, on the thread
    // that plays.
    SlotsMayHaveChanged();
    return m_tracks[index < kMaxTracks ? index : 0];
}

// The way to reach a track without moving the slot revision; the non-const GetTrack moves it on
// every call, even when the caller only reads.
Track* StepPattern::GetTrackPtr(unsigned index) const noexcept
{
    return index < kMaxTracks ? m_tracks[index].get() : nullptr;
}

bool StepPattern::GetTracks(Track** out) const noexcept
{
    // False means that nothing was written to out, either because it is null or because it already
    // matches.
    if (!out) return false;
    // Read each sub-block by the sequencer and almost never different: one
    // pass that only compares, without a branch a slot.
    uintptr_t differ = 0;
    // XOR of two equal pointers is zero, so the OR over all slots stays zero only when every pair
    // matches.
    for (unsigned t = 0; t < kMaxTracks; ++t)
        differ |= reinterpret_cast<uintptr_t>(out[t]) ^ reinterpret_cast<uintptr_t>(m_tracks[t].get());
    if (differ == 0) return false;
    // Plain pointers without a reference: the caller's array does not keep the tracks alive.
    for (unsigned t = 0; t < kMaxTracks; ++t) out[t] = m_tracks[t].get();
    return true;
}

void StepPattern::SetTrack(VObjectRef<Track>& incoming, unsigned index, VObjectRef<Track>& outgoing) noexcept
{
    // On a bad index both references stay as they were, so the caller still owns the incoming
    // track.
    if (index >= kMaxTracks) return;
    // The old track leaves through outgoing instead of being dropped here, which lets the caller
    // choose where the last reference goes.
    outgoing = std::move(m_tracks[index]);
    m_tracks[index] = std::move(incoming);
    SlotsMayHaveChanged();
}

// With 16 steps going to 32, a track of length 16 grows to 32 and one of 12 stays. With 16 going
// to 8, lengths 16 and 12 become 8 and a length of 4 stays.
void StepPattern::SetLengthsAfterCountChange(unsigned oldCount, unsigned n) noexcept
{
    for (auto& track : m_tracks)
    {
        if (!track) continue;
        const unsigned length = track->GetTrackLength();
        if (length == oldCount || length >= n) track->SetTrackLength(n);
    }
}

void StepPattern::SetNumberOfSteps(int n, bool tracksFollow) noexcept
{
    // Zero and negative counts are ignored; they would turn into zero or huge values in the
    // unsigned cast. No upper limit is applied here.
    if (n <= 0) return;
    const unsigned count = static_cast<unsigned>(n);
    // Read before the new count is stored, since it is what marks the tracks that ran the full
    // pattern length.
    const unsigned old = GetNumberOfSteps();
    if (tracksFollow)
        for (auto& track : m_tracks)
            if (track) track->SetNumberOfSteps(count);
    StoreNumberOfSteps(count);
    SetLengthsAfterCountChange(old, count);
}

void StepPattern::AllocateAllTracks(unsigned n)
{
    // Tracks that already exist keep their size and length, even if n differs from them.
    for (auto& track : m_tracks)
        if (!track) track = VFoundation::MakeRef<Track>(n);
    SlotsMayHaveChanged();
    StoreNumberOfSteps(n);
}

// The Track objects stay in their slots, so the slot revision does not move; only the step count
// is announced.
void StepPattern::AllocateSteps(unsigned n)
{
    for (auto& track : m_tracks)
    {
        if (!track) continue;
        track->AllocateSteps(n);
        track->SetTrackLength(n);
    }
    StoreNumberOfSteps(n);
}

// The largest allocation among the tracks, which can differ from the pattern's step count; 0 when
// there are no tracks.
unsigned StepPattern::GetNumberOfAllocatedSteps() const noexcept
{
    unsigned most = 0;
    for (const auto& track : m_tracks)
        if (track) most = std::max(most, track->GetNumberOfAllocatedSteps());
    return most;
}

// ---- Time

double StepPattern::GetStepsPerSixteenth(Resolution resolution) noexcept
{
    return RowOf(resolution).stepsPerSixteenth;
}

double StepPattern::GetPatternResolutionFloatingPoint() const noexcept
{
    return RowOf(GetResolution()).stepsPerSixteenth;
}

int StepPattern::GetPatternResolutionInStepBeats() const noexcept
{
    return RowOf(GetResolution()).stepsPerBeat;
}

int StepPattern::GetPatternResolutionInStepCycles() const noexcept
{
    return RowOf(GetResolution()).stepsPerBar;
}

// 16 steps at 1/16 give 16 / 1.0 = 16 sixteenths; 12 steps at 1/8T give 12 / 0.75 = 16 as well.
double StepPattern::GetPatternLengthIn16ths() const noexcept
{
    return GetNumberOfSteps() / GetPatternResolutionFloatingPoint();
}

double StepPattern::GetPatternLengthInQN() const noexcept
{
    // Four sixteenths make a quarter note, so a length of 16 sixteenths gives 4.
    return GetPatternLengthIn16ths() * 0.25;
}

// ---- Whole-pattern edits

#define FOR_EACH_TRACK_UNLESS_LOCKED(call)                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        if (IsObjectLocked()) return;                                                                                  \
        for (auto& track : m_tracks)                                                                                   \
            if (track) track->call;                                                                                    \
    } while (false)

void StepPattern::TurnOffAllSteps() noexcept
{
    // The macro holds a return that leaves the calling method when the pattern is locked, so it
    // suits only void methods, and nothing placed after it would run in that case.
    FOR_EACH_TRACK_UNLESS_LOCKED(TurnOffAllSteps());
}

// Written out instead of using the macro, because it must ignore the pattern's lock and return a
// result.
bool StepPattern::ClearEditorSelections() noexcept
{
    bool cleared = false;
    // The track call stands left of the ||, so it runs for every track; the other way round, the
    // first cleared track would keep the rest from being cleared.
    for (unsigned t = 0; t < kMaxTracks; ++t)
        if (Track* track = GetTrackPtr(t)) cleared = track->ClearEditorSelections() || cleared;
    return cleared;
}

void StepPattern::QuantizeStepPositions(bool selectedOnly) noexcept
{
    FOR_EACH_TRACK_UNLESS_LOCKED(QuantizeStepPositions(selectedOnly));
}

void StepPattern::QuantizeStepVelocities() noexcept
{
    FOR_EACH_TRACK_UNLESS_LOCKED(QuantizeStepVelocities());
}

void StepPattern::RevertGraphsToDefault() noexcept
{
    FOR_EACH_TRACK_UNLESS_LOCKED(RevertGraphsToDefault());
}

void StepPattern::DeleteAllEditorSelectedSteps() noexcept
{
    FOR_EACH_TRACK_UNLESS_LOCKED(DeleteAllEditorSelectedSteps());
}

void StepPattern::DeleteAllNonEditorSelectedSteps() noexcept
{
    FOR_EACH_TRACK_UNLESS_LOCKED(DeleteAllNonEditorSelectedSteps());
}

void StepPattern::OffsetEditorSelectedStepVelocitiesBy(float delta) noexcept
{
    FOR_EACH_TRACK_UNLESS_LOCKED(OffsetEditorSelectedStepVelocitiesBy(delta));
}

// Whole or not at all: what storage it needs is checked first.
void StepPattern::OffsetEditorSelectedGraphBy(float delta, Step::StepGraphItems item) noexcept
{
    // Added up over all tracks before the first change: running short halfway would leave some
    // tracks offset and others not.
    int32_t blocks = 0;
    for (const auto& track : m_tracks)
        if (track) blocks += track->BlocksToOffsetSelection(item);
    if (!StepStorage::Covers(blocks)) return;
    FOR_EACH_TRACK_UNLESS_LOCKED(OffsetEditorSelectedGraphBy(delta, item));
}

#undef FOR_EACH_TRACK_UNLESS_LOCKED

void StepPattern::X2Graphs(unsigned track, Step::StepGraphItems item) noexcept
{
    if (Track* t = GetTrackPtr(track)) t->X2Graphs(item);
}

void StepPattern::Div2Graphs(unsigned track, Step::StepGraphItems item) noexcept
{
    if (Track* t = GetTrackPtr(track)) t->Div2Graphs(item);
}

void StepPattern::UpdateGraphToReflectEffectMove(int track, const int* layout) noexcept
{
    if (track < 0) return;
    if (Track* t = GetTrackPtr(static_cast<unsigned>(track))) t->UpdateGraphToReflectEffectMove(layout);
}

void StepPattern::SetStepSelectionState(unsigned step, unsigned track, bool select) noexcept
{
    if (Track* t = GetTrackPtr(track)) t->SetStepSelectionState(step, select);
}

// ---- Queries

bool StepPattern::IsEmpty(bool strict) const noexcept
{
    // A missing track counts as empty, so a pattern without tracks is empty under either setting.
    return std::all_of(std::begin(m_tracks), std::end(m_tracks),
                       [strict](const VObjectRef<Track>& t) { return !t || t->IsEmpty(strict); });
}

bool StepPattern::IsDefaulted() const noexcept
{
    // Graph data on steps that are off is not stored: it does not keep a
    // pattern, or a save would write one that the next save drops.
    return IsEmpty(false) && GetNumberOfSteps() == kDefaultNumberOfSteps && GetSyncMode() == Sync &&
           GetResolution() == Sixteenth && IsNameDefault() && !IsMonoModeActive();
}

// ---- Mono mode

bool StepPattern::MonoizeSteps(unsigned position, unsigned keptTrack, bool* turnedOff) noexcept
{
    // Returns before the flags are written, so on this path turnedOff still holds what the caller
    // put there.
    if (!IsMonoModeActive() || IsObjectLocked()) return false;
    if (turnedOff)
    {
        // The kept track's own flag is set as well although its step is not turned off here; the
        // return value speaks only of the other tracks.
        std::fill_n(turnedOff, kMaxTracks, false);
        if (keptTrack < kMaxTracks) turnedOff[keptTrack] = true;
    }
    // May end up null when the track or the step does not exist. The other tracks are still
    // silenced then, only the Shift has nowhere to go.
    Track* kept = GetTrackPtr(keptTrack);
    Step* keptStep = kept ? kept->GetStep(static_cast<int>(position)) : nullptr;
    bool any = false;
    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        Track* track = m_tracks[t].get();
        if (t == keptTrack || !track || track->IsObjectLocked()) continue;
        Step* step = track->GetStep(static_cast<int>(position));
        if (!step || !step->IsStepOn()) continue;
        // The newest note wins but keeps the timing of the first one it replaces.
        if (!any && keptStep) keptStep->SetGraphStatus(Step::Shift, step->GetGraphStatus(Step::Shift));
        // Comes after the Shift was taken from this step. With tracks 3 and 7 both on at this
        // position, the kept step gets the Shift of track 3, the lower slot.
        step->SetStepOff();
        if (turnedOff) turnedOff[t] = true;
        any = true;
    }
    return any;
}

// ---- Copies

void StepPattern::CopyFrom(const StepPattern& source, bool resize)
{
    if (&source == this) return;
    // Into the storage there is, on the audio thread: whole or not at all.
    if (!resize)
    {
        // Counts only slots filled on both sides, the same ones the loop below copies. If storage
        // is short, the settings and the name stay unchanged too.
        int32_t blocks = 0;
        for (unsigned t = 0; t < kMaxTracks; ++t)
            if (source.m_tracks[t] && m_tracks[t]) blocks += m_tracks[t]->BlocksToCopy(*source.m_tracks[t]);
        if (!StepStorage::Covers(blocks)) return;
    }
    // Read before the store replaces it; the loop needs the old count to decide whether tracks
    // must grow.
    const unsigned oldSteps = GetNumberOfSteps();
    const unsigned n = source.GetNumberOfSteps();
    StoreNumberOfSteps(n);
    SetResolution(source.GetResolution());
    SetSyncMode(source.GetSyncMode());
    SetMonoModeActive(source.IsMonoModeActive());
    m_name = source.m_name;
    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        const Track* from = source.m_tracks[t].get();
        if (!resize)
        {
            if (from && m_tracks[t]) m_tracks[t]->CopyFromNoSizeChange(*from);
            continue;
        }
        if (!from)
        {
            // The source has no track here, so ours is released; HoldsTheSameAs treats a track on
            // one side only as a difference.
            m_tracks[t] = nullptr;
            continue;
        }
        if (!m_tracks[t])
        {
            // A new Track built from the source's, so the two patterns do not share one object.
            m_tracks[t] = VFoundation::MakeRef<Track>(*from);
            continue;
        }
        // Going from 16 to 32 steps reallocates each existing track first. Going from 32 to 16
        // does so only for a track that itself uses fewer than 16.
        if (oldSteps < n || m_tracks[t]->GetNumberOfSteps() < n) m_tracks[t]->AllocateSteps(n);
        m_tracks[t]->CopyFrom(*from, true);
    }
    SlotsMayHaveChanged();
}

bool StepPattern::HoldsTheSameAs(const StepPattern& other) const noexcept
{
    if (&other == this) return true;
    if (GetNumberOfSteps() != other.GetNumberOfSteps() || GetResolution() != other.GetResolution() ||
        GetSyncMode() != other.GetSyncMode() || IsMonoModeActive() != other.IsMonoModeActive() ||
        !(m_name == other.m_name.CString()) || IsObjectLocked() != other.IsObjectLocked())
        return false;
    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        const Track* mine = m_tracks[t].get();
        const Track* theirs = other.m_tracks[t].get();
        // With at least one of the two null, the pointers are equal only when both are, and two
        // missing tracks count as the same.
        if (!mine || !theirs)
        {
            if (mine != theirs) return false;
            continue;
        }
        if (!mine->HoldsTheSameAs(*theirs)) return false;
    }
    return true;
}

void StepPattern::CopyStateFrom(const StepPattern& source) noexcept
{
    if (&source == this) return;
    StoreNumberOfSteps(source.GetNumberOfSteps());
    SetResolution(source.GetResolution());
    SetSyncMode(source.GetSyncMode());
    SetMonoModeActive(source.IsMonoModeActive());
    m_name = source.m_name;
    // Slots filled on one side only are left alone: no track is made or released here.
    for (unsigned t = 0; t < kMaxTracks; ++t)
        if (m_tracks[t] && source.m_tracks[t]) m_tracks[t]->CopyStateFrom(*source.m_tracks[t]);
}

void StepPattern::SwapWith(StepPattern& other, bool resize) noexcept
{
    if (&other == this) return;
    // With 16 here and 32 in other, the exchange puts 16 into other and returns 32, which is
    // stored here.
    StoreNumberOfSteps(other.m_numberOfSteps.exchange(GetNumberOfSteps(), kRelaxed));
    m_resolution.store(other.m_resolution.exchange(GetResolution(), kRelaxed), kRelaxed);
    // The resolution cells were written directly, past SetResolution, so the revision is moved by
    // hand, once both patterns hold their new values. Sync and mono mode are not covered by that
    // revision.
    SettingsChanged();
    m_syncMode.store(other.m_syncMode.exchange(GetSyncMode(), kRelaxed), kRelaxed);
    m_monoMode.store(other.m_monoMode.exchange(IsMonoModeActive(), kRelaxed), kRelaxed);
    const VFixedString<64> mine(m_name);
    m_name = other.m_name;
    other.m_name = mine;
    // Contents change places, not the Track objects, so pointers cached from GetTracks stay right
    // and the slot revision need not move. A track without a counterpart stays where it is.
    for (unsigned t = 0; t < kMaxTracks; ++t)
        if (m_tracks[t] && other.m_tracks[t]) m_tracks[t]->SwapWith(*other.m_tracks[t], resize);
}

// The argument is ignored, and the tracks are always reset with false.
void StepPattern::ResetState(bool) noexcept
{
    SetSyncMode(Sync);
    SetResolution(Sixteenth);
    // As it has always been: only the first slot's tracks shrink back.
    if (m_index == 0)
        for (auto& track : m_tracks)
            if (track) track->SetNumberOfSteps(kDefaultNumberOfSteps);
    const unsigned old = GetNumberOfSteps();
    StoreNumberOfSteps(kDefaultNumberOfSteps);
    SetLengthsAfterCountChange(old, kDefaultNumberOfSteps);
    SetNameOfPatternToDefault();
    for (auto& track : m_tracks)
    {
        if (!track) continue;
        // Clears the track's lock only; the pattern's own lock is not touched in this method.
        track->UnLock();
        track->ResetState(false);
        // Also brings back tracks shorter than 16, which SetLengthsAfterCountChange leaves alone.
        track->SetTrackLength(kDefaultNumberOfSteps);
    }
}

// ---- Saved form

void StepPattern::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString nameChild("PatternName"), stepsName("PatternSteps"), monoName("MonoModeActive"),
        syncName("SyncMode"), resolutionName("Resolution");
    if (VFoundation::IsStoring(mode))
    {
        node.SetVersion(kSavedVersion);
        SerializeLockState(node, mode);
        node.AddChildNode(nameChild, m_name);
        node.SetAttribute(stepsName, GetNumberOfSteps());
        node.SetAttribute(monoName, IsMonoModeActive());
        // Empty tracks are left out of the file; loading makes them again with all steps off.
        for (unsigned t = 0; t < kMaxTracks; ++t)
            if (m_tracks[t] && !m_tracks[t]->IsEmpty(false)) node.AddChildNode(TrackChildName(t), *m_tracks[t]);
        // A name read from a file that matched nothing saves as the default.
        const SyncMode sync = GetSyncMode();
        const Resolution resolution = GetResolution();
        node.SetAttribute(syncName, ToString(sync >= 0 && sync < kNumberOfSyncModes ? sync : Sync));
        node.SetAttribute(resolutionName, ToString(resolution >= 0 && resolution < kNumberOfResolutions ? resolution
                                                                                                         : Sixteenth));
        return;
    }

    SerializeLockState(node, mode);
    node.RestoreChildNode(nameChild, m_name);
    if (SString text; node.GetAttributeAsStringIfExists(stepsName, text))
    {
        // Each step of 64 tracks costs memory: a crafted count must not exhaust it.
        uint64_t stored = 0;
        int64_t signedCount = 0;
        const std::string& digits = text.StdString();
        const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
        // Zero marks a count that could not be read, which works because every accepted count is
        // at least 1. A stored 0 becomes 1, 5000 becomes 1024, text that reads only as a signed
        // number becomes 1, and a digit string too long for 64 bits becomes 1024.
        uint64_t held = 0;
        if (NodeValues::ReadUnsigned(node, stepsName, stored))
            held = std::clamp<uint64_t>(stored, 1, kMaxNumberOfSteps);
        else if (NodeValues::ReadSigned(node, stepsName, signedCount))
            held = 1;
        else if (allDigits)
            held = kMaxNumberOfSteps; // too large for any integer
        if (held == 0)
            std::fprintf(stderr, "Error: StepPattern::Serialize: PatternSteps \"%s\" is no count, kept %u\n",
                         text.CString(), GetNumberOfSteps());
        else
        {
            // Reads the value again to tell a count taken as it stands, which passes quietly, from
            // one that was changed.
            if (!NodeValues::ReadUnsigned(node, stepsName, stored) || stored != held)
                std::fprintf(stderr, "Error: StepPattern::Serialize: PatternSteps %s held to %llu\n", text.CString(),
                             static_cast<unsigned long long>(held));
            StoreNumberOfSteps(static_cast<unsigned>(held));
        }
    }
    // Without the attribute the present mode stays.
    SetMonoModeActive(NodeValues::BoolOr(node, monoName, IsMonoModeActive()));

    // The count just loaded, or the one the pattern already had if the file gave none that could
    // be used.
    const unsigned n = GetNumberOfSteps();
    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        if (m_tracks[t])
        {
            // Sized before the restore below, so the track has room for its saved steps.
            m_tracks[t]->AllocateSteps(n);
            m_tracks[t]->SetTrackLength(n);
        }
        else
            m_tracks[t] = VFoundation::MakeRef<Track>(n);
        // A track restores only the steps its file holds: the others must not
        // keep what an earlier pattern left in them.
        Track& track = *m_tracks[t];
        const bool stored = node.HasChildWithInstanceName(TrackChildName(t));
        for (unsigned i = 0; i < track.GetNumberOfAllocatedSteps(); ++i)
        {
            Step& step = *track.GetStep(static_cast<int>(i));
            if (stored)
                step.Initialize();
            else
                step.SetStepOff();
        }
        // Has to follow the clearing loop, which would otherwise wipe the steps just read.
        if (stored) node.RestoreChildNode(TrackChildName(t), track);
    }
    SlotsMayHaveChanged();

    SString text;
    if (node.GetAttributeAsStringIfExists(syncName, text))
    {
        // Accepts the enumerator names besides the display names, so both "Trigger" and "Slave
        // restart" give Trigger. Text found in neither is kept as kNumberOfSyncModes.
        static const std::map<std::string, SyncMode> plain = {
            {"Sync", Sync}, {"Trigger", Trigger}, {"Gate", Gate}, {"Shot", Shot}};
        const auto found = plain.find(text.StdString());
        SetSyncMode(found != plain.end() ? found->second : StringToSyncMode(text.StdString()));
    }
    if (node.GetAttributeAsStringIfExists(resolutionName, text)) SetResolution(StringToResolution(text.StdString()));

    // Runs after the tracks were restored, so it overrides any length they read. No null check is
    // needed, because the loop above filled every slot.
    if (SString version; node.GetAttributeAsStringIfExists(SString("Ver"), version))
        for (auto& track : m_tracks) track->SetTrackLength(n);
}
