/*
 * Keeps a row of steps with the number of them in use, a track length, and one randomisation
 * amount per graph item, and edits, copies, compares and saves them. The allocated steps can
 * outnumber those in use, so the methods differ in which of the two they walk. Counts and amounts
 * are read and written with relaxed atomics, and LayoutChanged then publishes a new revision once
 * a change is complete. Reworks that could need many storage blocks ask StepStorage::Covers before
 * their first write, so on the audio thread they happen whole or not at all.
 */
#include "Track.h"

#include "NodeValues.h"
#include "RelaxedCell.h"
#include "SerializationNode.h"
#include "StepStorage.h"
#include "VObjectArray.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(Track, VFoundation::VObject)

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kItems = Step::kNumberOfGraphItems;
// Amounts closer than this to kNoRandomisation are not saved; loading gives that default for a
// missing one.
constexpr float kAmountTolerance = 1e-6f;

// The attribute names of the amounts: each item's saved name with "Rand" appended.
struct RandNames
{
    RandNames()
    {
        for (int item = 0; item < kItems; ++item)
        {
            const SString& saved = Step::GetSavedNameOfStepGraphItem(static_cast<Step::StepGraphItems>(item));
            names[static_cast<size_t>(item)] = SString((saved.StdString() + "Rand").c_str());
        }
    }
    std::array<SString, kItems> names;
};

const SString& RandName(int item)
{
    // Built once, on the first call, so saving and loading do not put the strings together again
    // for each track. The item must be in range.
    static const RandNames names;
    return names.names[static_cast<size_t>(item)];
}

SString StepChildName(size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "S%zu", index);
    return SString(name);
}

// Guards the array accesses against an enum value that was cast from an arbitrary integer.
bool IsItem(int item) noexcept
{
    return item >= 0 && item < kItems;
}

} // namespace

// The count in use, the track length and the allocation all start out equal.
Track::Track(unsigned numberOfSteps)
    : VObject(TheClass()), m_numberOfSteps(numberOfSteps), m_trackLength(numberOfSteps), m_steps(numberOfSteps)
{
    SetGain(1.0f);
    std::fill_n(m_randomisation, kItems, kNoRandomisation);
    LayoutChanged();
}

Track::Track(const Track& other)
    : VObject(TheClass())
    , LockableObject()
    , MixableObject()
    , ICopyableObject<Track>()
    , m_numberOfSteps(other.GetNumberOfSteps())
    , m_trackLength(other.GetTrackLength())
    , m_steps(other.m_steps)
{
    // Defaults go in first and the copies below then replace them; the base classes were
    // default-constructed, so mix and lock state would otherwise not follow the source.
    SetGain(1.0f);
    std::fill_n(m_randomisation, kItems, kNoRandomisation);
    CopyMixFrom(other);
    CopyLockFrom(other);
    CopyStateFrom(other);
    LayoutChanged();
}

Track::~Track() = default;

void Track::LayoutChanged() noexcept
{
    // The release order makes the relaxed stores before this call visible to a thread that reads
    // the new revision with acquire. Calling it before those stores would let a reader see the new
    // revision with old values.
    s_layoutRevision.fetch_add(1, std::memory_order_release);
}

void Track::SetTrackLength(unsigned length) noexcept
{
    m_trackLength.store(length, kRelaxed);
    LayoutChanged();
}

// ---- Access

Step* Track::GetStep(int index) noexcept
{
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    // Past the allocated steps the result is null, while steps beyond the count in use are still
    // reachable.
    return index >= 0 && static_cast<size_t>(index) < m_steps.size() ? &m_steps[static_cast<size_t>(index)] : nullptr;
}

const Step* Track::GetStep(int index) const noexcept
{
    // Shares the bounds test; the non-const version writes nothing, so the cast is harmless.
    return const_cast<Track*>(this)->GetStep(index);
}

void Track::SetNumberOfSteps(unsigned n) noexcept
{
    // Zero and anything beyond the allocation are ignored, so the count set here never reaches
    // past the array.
    if (n > 0 && n <= m_steps.size()) m_numberOfSteps.store(n, kRelaxed);
}

void Track::AllocateSteps(unsigned n)
{
    // Sets allocation and count in use together; the track length stays as it was.
    m_steps.resize(n);
    m_numberOfSteps.store(n, kRelaxed);
    LayoutChanged();
}

float Track::GetRandomisationAmount(Step::StepGraphItems item) const noexcept
{
    return IsItem(item) ? LoadRelaxed(m_randomisation[item]) : kNoRandomisation;
}

void Track::SetRandomisationAmount(float amount, Step::StepGraphItems item) noexcept
{
    if (IsItem(item)) StoreRelaxed(m_randomisation[item], amount);
}

// ---- Queries

bool Track::IsEmpty(bool strict) const noexcept
{
    // Looks at all allocated steps, including those past the count in use, and is true for a track
    // with none.
    return std::all_of(m_steps.begin(), m_steps.end(), [strict](const Step& s) { return s.IsEmpty(strict); });
}

bool Track::HasGraphData(Step::StepGraphItems item) const noexcept
{
    return std::any_of(m_steps.begin(), m_steps.end(), [item](const Step& s) { return s.HasGraphData(item); });
}

bool Track::AreStepsSelectedInTheEditor() const noexcept
{
    // Only steps in use count here, so a selection left beyond a shortened track is not reported.
    const size_t n = std::min<size_t>(GetNumberOfSteps(), m_steps.size());
    return std::any_of(m_steps.begin(), m_steps.begin() + static_cast<std::ptrdiff_t>(n),
                       [](const Step& s) { return s.IsEditorSelected(); });
}

// ---- Edits guarded by the lock

template <class Edit>
void Track::ForEachAllocatedStep(Edit edit) noexcept
{
    // A locked track makes the whole edit a silent no-op. Otherwise the edit also reaches steps
    // beyond the count in use.
    if (IsObjectLocked()) return;
    for (Step& step : m_steps) edit(step);
}

void Track::TurnOffAllSteps() noexcept
{
    ForEachAllocatedStep([](Step& s) {
        s.SetStepOff();
        s.RevertGraphsToDefault();
    });
}

void Track::RevertGraphsToDefault() noexcept
{
    ForEachAllocatedStep([](Step& s) { s.RevertGraphsToDefault(); });
}

void Track::RevertGraphsToDefault(Step::StepGraphItems item) noexcept
{
    ForEachAllocatedStep([item](Step& s) { s.RevertGraphsToDefault(item); });
}

void Track::QuantizeStepPositions(bool selectedOnly) noexcept
{
    ForEachAllocatedStep([selectedOnly](Step& s) {
        if (!selectedOnly || s.IsEditorSelected()) s.QuantizeStepPosition();
    });
}

void Track::QuantizeStepVelocities() noexcept
{
    ForEachAllocatedStep([](Step& s) { s.QuantizeStepVelocity(); });
}

void Track::DeleteAllEditorSelectedSteps() noexcept
{
    ForEachAllocatedStep([](Step& s) {
        if (s.IsEditorSelected()) s.SetStepOff();
    });
}

void Track::DeleteAllNonEditorSelectedSteps() noexcept
{
    ForEachAllocatedStep([](Step& s) {
        if (!s.IsEditorSelected()) s.SetStepOff();
    });
}

void Track::OffsetEditorSelectedStepVelocitiesBy(float delta) noexcept
{
    OffsetEditorSelectedGraphBy(delta, Step::Volume);
}

void Track::OffsetEditorSelectedGraphBy(float delta, Step::StepGraphItems item) noexcept
{
    ForEachAllocatedStep([delta, item](Step& s) {
        // The sum is handed on as it is; this method applies no limit of its own.
        if (s.IsEditorSelected()) s.SetGraphStatus(item, s.GetGraphStatus(item) + delta);
    });
}

int32_t Track::BlocksToOffsetSelection(Step::StepGraphItems item) const noexcept
{
    if (!Step::IsKeptInStorage(item)) return 0;
    int32_t blocks = 0;
    // A step that already holds a block needs no new one. Ten selected steps of which four hold
    // blocks give 6.
    for (const Step& step : m_steps) blocks += step.IsEditorSelected() && !step.HoldsStorage();
    return blocks;
}

int32_t Track::BlocksToRework(Step::StepGraphItems item, unsigned n) const noexcept
{
    if (!Step::IsKeptInStorage(item)) return 0;
    int32_t blocks = 0;
    // The caller must keep n within the allocated steps, as X2Graphs and Div2Graphs do with their
    // minimum. The result is an upper bound, since a value at its default may need no block.
    for (unsigned i = 0; i < n; ++i) blocks += !m_steps[i].HoldsStorage();
    return blocks;
}

int32_t Track::BlocksToCopy(const Track& other) const noexcept
{
    const unsigned copied = CopiedWithoutResize(other);
    int32_t blocks = 0;
    // A new block is needed only where the source step holds one and the target does not. If five
    // source steps hold blocks and two of their targets already do, the result is 3. The range
    // matches the one CopyFromNoSizeChange copies.
    for (unsigned i = 0; i < copied; ++i) blocks += other.m_steps[i].HoldsStorage() && !m_steps[i].HoldsStorage();
    return blocks;
}

// ---- Selection and graph reworks

bool Track::ClearEditorSelections() noexcept
{
    bool any = false;
    for (Step& step : m_steps)
    {
        // Read before the flag is cleared, so the result tells whether there was anything to
        // clear.
        any = any || step.IsEditorSelected();
        step.SetEditorSelected(false);
    }
    return any;
}

void Track::SelectAllSteps() noexcept
{
    // Steps that are off are deselected, not left alone.
    for (Step& step : m_steps) step.SetEditorSelected(step.IsStepOn());
}

void Track::MarkStep(unsigned index, bool select) noexcept
{
    // The index is not checked; the callers keep it in range. A step that is off ends up
    // deselected even when select is true.
    Step& step = m_steps[index];
    step.SetEditorSelected(select && step.IsStepOn());
}

void Track::SetStepSelectionState(unsigned index, bool select) noexcept
{
    const unsigned n = std::min<unsigned>(GetNumberOfSteps(), GetNumberOfAllocatedSteps());
    if (index >= n) return;
    MarkStep(index, select);
    // A tied group is selected as one. With step 3 untied, 4 and 5 tied and 6 untied, index 4
    // marks 4 and 5 here and stops at 6; the loop further down then marks 3, the head of the
    // group, and ends.
    for (unsigned next = index + 1; next < n && m_steps[next].IsTiedToPrevious(); ++next) MarkStep(next, select);
    if (!m_steps[index].IsTiedToPrevious()) return;
    // The test decrements after comparing, so the unsigned index takes the value 0 and the loop
    // ends there without wrapping.
    for (unsigned previous = index; previous-- > 0;)
    {
        MarkStep(previous, select);
        if (!m_steps[previous].IsTiedToPrevious()) break;
    }
}

void Track::X2Graphs(Step::StepGraphItems item) noexcept
{
    // The third limit keeps n within the stack array below, the other two within steps that exist
    // and are in use.
    const unsigned n = std::min({GetNumberOfSteps(), GetNumberOfAllocatedSteps(), kMaxGraphSteps});
    if (!StepStorage::Covers(BlocksToRework(item, n))) return;
    // Read out in full first, because the second pass through the values returns to places already
    // overwritten.
    float old[kMaxGraphSteps];
    for (unsigned c = 0; c < n; ++c) old[c] = m_steps[c].GetGraphStatus(item);
    unsigned j = 0;
    for (unsigned c = 0; c < n; ++c)
    {
        m_steps[c].SetGraphStatus(item, old[j]);
        // Takes every second value and starts over at the end: with n = 8 the sources are 0, 2, 4,
        // 6, 0, 2, 4, 6, so the graph runs twice at double speed.
        j = j + 2 < n ? j + 2 : 0;
    }
}

void Track::Div2Graphs(Step::StepGraphItems item) noexcept
{
    const unsigned n = std::min({GetNumberOfSteps(), GetNumberOfAllocatedSteps(), kMaxGraphSteps});
    if (!StepStorage::Covers(BlocksToRework(item, n))) return;
    float old[kMaxGraphSteps], fresh[kMaxGraphSteps];
    for (unsigned c = 0; c < n; ++c) old[c] = m_steps[c].GetGraphStatus(item);
    // Even places must be complete before the odd ones are worked out from them. With n = 8 and
    // old values starting 0.2, 0.4, 0.6, 0.8, the even places get these four, the odd places
    // between them get 0.3, 0.5 and 0.7, and place 7 repeats 0.8.
    for (unsigned c = 0; c < n; c += 2) fresh[c] = old[c / 2];
    for (unsigned d = 1; d < n; d += 2) fresh[d] = d + 2 < n ? 0.5f * (fresh[d - 1] + fresh[d + 1]) : fresh[d - 1];
    for (unsigned c = 0; c < n; ++c) m_steps[c].SetGraphStatus(item, fresh[c]);
}

void Track::UpdateGraphToReflectEffectMove(const int* sources) noexcept
{
    if (!sources) return;
    for (Step& step : m_steps)
    {
        // All groups are saved before any is written; otherwise a swap of slots 0 and 1 would give
        // both the same data.
        float groups[Step::kNumberOfFXSlots][Step::kGraphItemsPerFXSlot];
        for (int slot = 0; slot < Step::kNumberOfFXSlots; ++slot) step.CopyGraphStateForFX(slot, groups[slot]);
        for (int slot = 0; slot < Step::kNumberOfFXSlots; ++slot)
        {
            // The array needs one entry per slot, naming where that slot's data comes from. An
            // entry out of range leaves the slot's graphs as they are.
            const int source = sources[slot];
            if (source >= 0 && source < Step::kNumberOfFXSlots) step.SetGraphStateForFX(slot, groups[source]);
        }
    }
}

// ---- Copies

void Track::CopyStateFrom(const Track& other) noexcept
{
    if (&other == this) return;
    for (int item = 0; item < kItems; ++item) StoreRelaxed(m_randomisation[item], LoadRelaxed(other.m_randomisation[item]));
}

void Track::CopyFrom(const Track& other, bool allocate)
{
    if (&other == this) return;
    CopyMixFrom(other);
    CopyLockFrom(other);
    CopyStateFrom(other);
    const unsigned n = other.GetNumberOfSteps();
    if (allocate)
    {
        // Takes over the source's allocation as well as its steps, so this branch may allocate
        // memory.
        m_steps = other.m_steps;
        m_numberOfSteps.store(n, kRelaxed);
    }
    else
    {
        const unsigned own = GetNumberOfSteps();
        unsigned copied = own;
        // With 64 steps allocated and 16 in use, a source of 32 makes the count 32 and copies 32.
        // With 16 allocated and 16 in use, the same source does not fit, so the count stays 16 and
        // the first 16 are copied.
        if (m_steps.size() > n || n <= own)
        {
            copied = n;
            m_numberOfSteps.store(n, kRelaxed);
        }
        // Both allocations limit the copy, so neither array is read or written past its end. Steps
        // beyond the copied range keep what they held.
        copied = std::min({copied, GetNumberOfAllocatedSteps(), other.GetNumberOfAllocatedSteps()});
        std::copy_n(other.m_steps.begin(), copied, m_steps.begin());
    }
    m_trackLength.store(other.GetTrackLength(), kRelaxed);
    LayoutChanged();
}

unsigned Track::CopiedWithoutResize(const Track& other) const noexcept
{
    return std::min({GetNumberOfSteps(), other.GetNumberOfSteps(), GetNumberOfAllocatedSteps(),
                     other.GetNumberOfAllocatedSteps()});
}

void Track::CopyFromNoSizeChange(const Track& other) noexcept
{
    if (&other == this) return;
    CopyMixFrom(other);
    CopyLockFrom(other);
    CopyStateFrom(other);
    // The count in use and the allocation stay, and only the steps both tracks have in use are
    // copied. The track length below is still taken from the source.
    std::copy_n(other.m_steps.begin(), CopiedWithoutResize(other), m_steps.begin());
    m_trackLength.store(other.GetTrackLength(), kRelaxed);
    LayoutChanged();
}

bool Track::HoldsTheSameAs(const Track& other) const noexcept
{
    // Compares bit patterns: 0 and -0 count as different, and a NaN equals an identical NaN, which
    // == would deny.
    const auto same = [](float a, float b) noexcept { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
    if (&other == this) return true;
    if (!same(GetGain(), other.GetGain()) || !same(GetPan(), other.GetPan()) || IsMuted() != other.IsMuted() ||
        IsSoloed() != other.IsSoloed() || GetEffectiveMuteStatus() != other.GetEffectiveMuteStatus() ||
        IsObjectLocked() != other.IsObjectLocked())
        return false;
    // Allocation size has to match too, which also lets the step loop below index both arrays with
    // one counter.
    if (GetNumberOfSteps() != other.GetNumberOfSteps() || GetTrackLength() != other.GetTrackLength() ||
        m_steps.size() != other.m_steps.size())
        return false;
    for (int item = 0; item < kItems; ++item)
        if (!same(LoadRelaxed(m_randomisation[item]), LoadRelaxed(other.m_randomisation[item]))) return false;
    for (size_t i = 0; i < m_steps.size(); ++i)
        if (!m_steps[i].HoldsTheSameAs(other.m_steps[i])) return false;
    return true;
}

void Track::SwapWith(Track& other, bool) noexcept
{
    if (&other == this) return;
    SwapMixWith(other);
    SwapLockWith(other);
    // The exchange puts this track's count into the other and returns the other's old one: with 16
    // here and 32 there, the other gets 16 and the outer store writes 32 here.
    m_numberOfSteps.store(other.m_numberOfSteps.exchange(GetNumberOfSteps(), kRelaxed), kRelaxed);
    m_trackLength.store(other.m_trackLength.exchange(GetTrackLength(), kRelaxed), kRelaxed);
    m_steps.swap(other.m_steps);
    LayoutChanged();
    for (int item = 0; item < kItems; ++item)
    {
        const float mine = LoadRelaxed(m_randomisation[item]);
        StoreRelaxed(m_randomisation[item], LoadRelaxed(other.m_randomisation[item]));
        StoreRelaxed(other.m_randomisation[item], mine);
    }
}

void Track::ResetState(bool) noexcept
{
    // The step count, track length and allocation are kept; only contents go back to their
    // defaults.
    ResetMixState();
    ResetLockState();
    for (Step& step : m_steps) step.Initialize();
    for (float& amount : m_randomisation) StoreRelaxed(amount, kNoRandomisation);
    LayoutChanged();
}

// ---- Saved form

void Track::SerializeToData(SerializationNode& node)
{
    node.SetVersion(kTrackFormVersion);
    SerializeLockState(node, VFoundation::ISerializable::kSerializeStore);
    SerializeMixState(node, VFoundation::ISerializable::kSerializeStore);
    node.SetAttribute(SString("NumberOfSteps"), GetNumberOfSteps());
    node.SetAttribute(SString("TrackLength"), GetTrackLength());
    for (size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i].IsStepOn()) node.AddChildNode(StepChildName(i), m_steps[i]);
    for (int item = 0; item < kItems; ++item)
    {
        const float amount = LoadRelaxed(m_randomisation[item]);
        if (std::fabs(amount - kNoRandomisation) >= kAmountTolerance)
            node.SetAttribute(RandName(item), amount, std::numeric_limits<float>::max(), 16);
    }
}

void Track::SerializeFromData(SerializationNode& node)
{
    SerializeLockState(node, VFoundation::ISerializable::kSerializeRestore);
    SerializeMixState(node, VFoundation::ISerializable::kSerializeRestore);
    uint64_t count = 0;
    // Loading never resizes the array, so the caller has to allocate enough steps beforehand; a
    // larger stored count is cut to the allocation. A missing or zero count leaves the current
    // one.
    if (NodeValues::ReadUnsigned(node, SString("NumberOfSteps"), count) && count > 0)
        m_numberOfSteps.store(static_cast<unsigned>(std::min<uint64_t>(count, m_steps.size())), kRelaxed);
    // Limited only to what an unsigned can hold, so the track length may exceed the number of
    // steps.
    if (NodeValues::ReadUnsigned(node, SString("TrackLength"), count))
        m_trackLength.store(static_cast<unsigned>(std::min<uint64_t>(count, UINT32_MAX)), kRelaxed);

    // Used when the node has neither the current version nor one of the older attributes.
    int version = 2200;
    double older = 0.0;
    if (node.GetVersion() == kTrackFormVersion)
        version = static_cast<int>(kTrackFormVersion);
    else if (NodeValues::ReadDouble(node, SString("Ver"), older) ||
             NodeValues::ReadDouble(node, SString("TrackVersion"), older))
        version = static_cast<int>(std::clamp(older * 1000.0, -1.0, 1e6));

    // A version other than the three tested here and below restores no steps, though counts and
    // amounts are still read.
    if (version == 3000 || version == 2200)
    {
        // A step without a child keeps the state it had, whereas the 2100 form below resets each
        // step before looking for its child.
        for (size_t i = 0; i < m_steps.size(); ++i)
            if (SerializationNode* child = node.GetChildWithInstanceName(StepChildName(i)))
                m_steps[i].Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
    }
    else if (version == 2100)
    {
        if (SerializationNode* array = node.GetChildWithInstanceName(SString("Steps")))
        {
            VFoundation::VObjectArrayTmpl<Step> steps;
            steps.Serialize(*array, VFoundation::ISerializable::kSerializeRestore);
            // The array may hold more or fewer entries than there are steps; surplus entries are
            // dropped and null ones skipped.
            const size_t n = std::min<size_t>(steps.GetCount(), m_steps.size());
            for (size_t i = 0; i < n; ++i)
                if (const Step* step = steps.ObjectPtrAtIndex(i)) m_steps[i].CopyFrom(*step, false);
        }
        else
        {
            for (size_t i = 0; i < m_steps.size(); ++i)
            {
                m_steps[i].ResetState(true);
                if (SerializationNode* child = node.GetChildWithInstanceName(StepChildName(i)))
                    m_steps[i].Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
            }
        }
    }

    for (int item = 0; item < kItems; ++item)
    {
        float amount = kNoRandomisation;
        // The clamp applies only to an amount that was read, so the default for a missing one is
        // stored unaltered.
        if (NodeValues::ReadFloat(node, RandName(item), amount)) amount = std::clamp(amount, 0.0f, 1.0f);
        else amount = kNoRandomisation;
        StoreRelaxed(m_randomisation[item], amount);
    }
    LayoutChanged();
}
