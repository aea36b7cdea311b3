/*
 * Keeps a step as an on flag, a selection flag, six values inside the object and the other 87 in a
 * block borrowed from StepStorage, described by one static table of defaults, styles and names.
 * Reads fall back to the table while there is no block; a write takes one only when such an item
 * leaves its default. Selection changes pass through one exchange that keeps the pool's count
 * right, and writes that shift a step or turn it on end by moving a shared counter that tells
 * readers to look again. Saving and loading use names made from the display names, so those must
 * be in place first.
 */
#include "Step.h"

#include "EnumNames.h"
#include "NodeValues.h"
#include "RelaxedCell.h"
#include "SerializationNode.h"
#include "StepStorage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS_WITH_HOOKS(Step, VFoundation::VObject)

void Step::InitializeClass()
{
    ReplaceDisplayNames();
    // The audio thread's reserve is there before the first step is.
    StepStorage::Refill();
}

void Step::UninitializeClass() {}

namespace {

constexpr int kItems = Step::kNumberOfGraphItems;
constexpr int kFirstFXItem = Step::Fx1Active;
// Shared by HasGraphData and saving, so float noise around a default is neither shown as data nor
// written to a file.
constexpr float kDataTolerance = 1e-6f;

struct ItemInfo
{
    float defaultValue;
    Step::GraphStyle style;
    // Number of levels, or -1 for an item without quantisation.
    int quantization;
    bool randomisable;
};

// The entry of every item that MakeItemInfo does not name, such as StartPoint, the sends and the
// envelope stages.
constexpr ItemInfo kLevel{0.5f, Step::Bipolar, 100, true};

constexpr std::array<ItemInfo, kItems> MakeItemInfo()
{
    std::array<ItemInfo, kItems> info{};
    // The common entry goes in first; the lines below overwrite it, so an item added to the
    // enumeration without a line of its own becomes a bipolar level at 0.5.
    for (auto& item : info) item = kLevel;
    info[Step::Volume] = {1.0f, Step::Unipolar, 128, true};
    info[Step::Pan] = {0.5f, Step::Bipolar, 128, true};
    info[Step::Repeats] = {0.0f, Step::Count, -1, true};
    info[Step::Shift] = {0.5f, Step::Bipolar, -1, false};
    info[Step::Reverse] = {0.0f, Step::Switch, -1, true};
    info[Step::Octave] = {0.5f, Step::BipolarSteps, -1, true};
    info[Step::PitchCoarse] = {0.5f, Step::BipolarSteps, -1, true};
    info[Step::PitchFine] = {0.5f, Step::Bipolar, 200, true};
    info[Step::Duration] = {1.0f, Step::Unipolar, -1, false};
    info[Step::Link] = {0.0f, Step::Switch, -1, false};
    info[Step::FilterAlgorithm] = {0.0f, Step::Unipolar, -1, true};
    info[Step::ForcedLayer] = {0.0f, Step::Count, -1, true};
    info[Step::Probability] = {1.0f, Step::Unipolar, 100, true};
    for (int slot = 0; slot < Step::kNumberOfFXSlots; ++slot)
    {
        const int first = kFirstFXItem + Step::kGraphItemsPerFXSlot * slot;
        // Active has the Count style, not Switch, so SetGraphStatus clamps it but does not snap
        // it: 0.3 stays 0.3.
        info[first] = {0.0f, Step::Count, -1, false};
        for (int i = 1; i < Step::kGraphItemsPerFXSlot; ++i) info[first + i] = {1.0f, Step::Unipolar, 100, true};
    }
    return info;
}

constexpr std::array<ItemInfo, kItems> kItemInfo = MakeItemInfo();

bool IsItem(int item) noexcept
{
    return item >= 0 && item < kItems;
}

// The order must follow StepGraphItems, because names are looked up and replaced by item number.
// An entry out of place would shift the names of all items after it.
constexpr const char kListNames[] =
    "Volume, Pan, Repeats, Shift, Reverse, Octave, PitchCoarse, PitchFine, StartPoint, Duration, Link, "
    "FilterCutoff, FilterResonance, FilterAlgorithm, FilterDrive, ForcedLayer, Probability, LoopStart, LoopEnd, "
    "Send1, Send2, Send3, Send4, AmpEnvelopeAttack, AmpEnvelopeDecay, AmpEnvelopeSustain, AmpEnvelopeHold, "
    "AmpEnvelopeRelease, AmpEnvelopeAttackCurve, AmpEnvelopeDecayCurve, AmpEnvelopeReleaseCurve, "
    "FreeEnvelopeAttack, FreeEnvelopeDecay, FreeEnvelopeSustain, FreeEnvelopeHold, FreeEnvelopeRelease, "
    "FreeEnvelopeAttackCurve, FreeEnvelopeDecayCurve, FreeEnvelopeReleaseCurve, "
    "Fx1Active, Fx1Mix, Fx1OutputLevel, Fx1Param1, Fx1Param2, Fx1Param3, Fx1Param4, Fx1Param5, Fx1Param6, "
    "Fx2Active, Fx2Mix, Fx2OutputLevel, Fx2Param1, Fx2Param2, Fx2Param3, Fx2Param4, Fx2Param5, Fx2Param6, "
    "Fx3Active, Fx3Mix, Fx3OutputLevel, Fx3Param1, Fx3Param2, Fx3Param3, Fx3Param4, Fx3Param5, Fx3Param6, "
    "Fx4Active, Fx4Mix, Fx4OutputLevel, Fx4Param1, Fx4Param2, Fx4Param3, Fx4Param4, Fx4Param5, Fx4Param6, "
    "Fx5Active, Fx5Mix, Fx5OutputLevel, Fx5Param1, Fx5Param2, Fx5Param3, Fx5Param4, Fx5Param5, Fx5Param6, "
    "Fx6Active, Fx6Mix, Fx6OutputLevel, Fx6Param1, Fx6Param2, Fx6Param3, Fx6Param4, Fx6Param5, Fx6Param6";

EnumNames& ItemNames()
{
    // Built on the first call, so it exists however early during static initialisation a name is
    // asked for.
    static EnumNames names(kListNames);
    return names;
}

void CheckItem(int item)
{
    // The name functions return references or change the list and have no neutral answer for a bad
    // number, so they throw; the noexcept queries return a fallback instead.
    if (!IsItem(item)) throw std::out_of_range("Step::StepGraphItems");
}

struct SavedNames
{
    SavedNames()
    {
        for (int item = 0; item < kItems; ++item)
        {
            names[static_cast<size_t>(item)] = SString(Step::ToString(static_cast<Step::StepGraphItems>(item)).c_str());
            // The attribute names in files come from the display names: "Coarse Pitch" is saved as
            // "CoarsePitch" and Volume as "Velocity". Renaming an item for display therefore also
            // changes what is written and what is recognised on loading.
            names[static_cast<size_t>(item)].StripWhiteSpace(SString::kWhiteSpaceAll);
        }
    }
    std::array<SString, kItems> names;
};

float Unit(float value) noexcept
{
    // NaN is tested first because std::clamp would hand it back unchanged. Infinities clamp to 0
    // or 1.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

} // namespace

// ---- Vocabulary

void Step::ReplaceDisplayNames()
{
    // Items absent here and from the loops below, such as Pan, Octave and Probability, keep their
    // list name for display.
    static constexpr std::pair<StepGraphItems, const char*> kDisplayNames[] = {
        {Volume, "Velocity"},
        {PitchCoarse, "Coarse Pitch"},
        {PitchFine, "Fine Pitch"},
        {StartPoint, "Start Point"},
        {Link, "Link To Previous"},
        {FilterCutoff, "Filter Cutoff"},
        {FilterResonance, "Filter Resonance"},
        {FilterAlgorithm, "Filter Type"},
        {FilterDrive, "Filter Drive"},
        {ForcedLayer, "Force Layer"},
        {Send1, "Send 1"},
        {Send2, "Send 2"},
        {Send3, "Send 3"},
        {Send4, "Send 4"},
        {LoopStart, "Loop Start"},
        {LoopEnd, "Loop End"},
    };
    for (const auto& [item, name] : kDisplayNames) ReplaceStepGraphItems(item, name);
    static constexpr const char* kEnvelopeStages[] = {"Attack",       "Decay",       "Sustain",      "Hold",
                                                      "Release",      "Attack Curve", "Decay Curve", "Release Curve"};
    // Relies on both envelopes listing their eight stages in the order of kEnvelopeStages: stage 3
    // gives 23 + 3 = 26, AmpEnvelopeHold, and 31 + 3 = 34, FreeEnvelopeHold.
    for (int stage = 0; stage < 8; ++stage)
    {
        ReplaceStepGraphItems(static_cast<StepGraphItems>(AmpEnvelopeAttack + stage),
                              std::string("Amp Env ") + kEnvelopeStages[stage]);
        ReplaceStepGraphItems(static_cast<StepGraphItems>(FreeEnvelopeAttack + stage),
                              std::string("Free Env ") + kEnvelopeStages[stage]);
    }
    for (int slot = 0; slot < kNumberOfFXSlots; ++slot)
    {
        const std::string fx = "FX" + std::to_string(slot + 1);
        // For slot 1 this is 39 + 9 = 48, Fx2Active; its fifth parameter is then 48 + 3 + 4 = 55,
        // named "FX2 Param 5".
        const int first = kFirstFXItem + kGraphItemsPerFXSlot * slot;
        ReplaceStepGraphItems(static_cast<StepGraphItems>(first), fx + " Active");
        ReplaceStepGraphItems(static_cast<StepGraphItems>(first + 1), fx + " Mix");
        ReplaceStepGraphItems(static_cast<StepGraphItems>(first + 2), fx + " Output Level");
        for (int p = 0; p < kParamsPerFXSlot; ++p)
            ReplaceStepGraphItems(static_cast<StepGraphItems>(first + 3 + p), fx + " Param " + std::to_string(p + 1));
    }
}

const std::string& Step::ToString(StepGraphItems item)
{
    CheckItem(item);
    TheClass(); // the display names are in once the record exists
    return ItemNames().ToString(item);
}

Step::StepGraphItems Step::StringToStepGraphItems(const std::string& name)
{
    TheClass();
    return static_cast<StepGraphItems>(ItemNames().FromString(name));
}

void Step::ReplaceStepGraphItems(StepGraphItems item, const std::string& name)
{
    CheckItem(item);
    ItemNames().Replace(item, name);
}

const SString& Step::GetSavedNameOfStepGraphItem(StepGraphItems item)
{
    CheckItem(item);
    // Built once, on the first request. A display name replaced after that no longer reaches the
    // saved names.
    static const SavedNames names;
    return names.names[static_cast<size_t>(item)];
}

float Step::GetDefaultValueOfStepGraphItem(StepGraphItems item) noexcept
{
    return IsItem(item) ? kItemInfo[static_cast<size_t>(item)].defaultValue : 0.0f;
}

Step::GraphStyle Step::GetStyleOfStepGraphItem(StepGraphItems item) noexcept
{
    // The bounds lose nothing: item 0 and items 85 to 92 are Unipolar in the table too, and 84 is
    // Fx6Active, the last item with another style.
    return item >= 1 && item <= 84 ? kItemInfo[static_cast<size_t>(item)].style : Unipolar;
}

int Step::GetGraphQuantization(StepGraphItems item) noexcept
{
    return IsItem(item) ? kItemInfo[static_cast<size_t>(item)].quantization : -1;
}

float Step::GetCompressionTarget(StepGraphItems item) noexcept
{
    switch (GetStyleOfStepGraphItem(item))
    {
    case Unipolar:
    case Switch:
    case Count: return 1.0f;
    case Bipolar:
    case BipolarSteps: return 0.5f;
    }
    // Reached only by a style value outside the enumeration.
    return 0.5f;
}

bool Step::CanGraphItemBeRandomised(StepGraphItems item) noexcept
{
    return IsItem(item) && kItemInfo[static_cast<size_t>(item)].randomisable;
}

void Step::ConvertFXIndex(StepGraphItems item, int& slot, int& parameter) noexcept
{
    if (item < kFirstFXItem || item >= kItems) return;
    const int offset = item - kFirstFXItem, place = offset % kGraphItemsPerFXSlot;
    // Places 0 to 2 are Active, Mix and OutputLevel, which are not parameters. Item 52 has offset
    // 13, so place 4 in slot 1, and gives parameter 1; item 50 has place 2 and leaves both outputs
    // alone.
    if (place < 3) return;
    slot = offset / kGraphItemsPerFXSlot;
    parameter = place - 3;
}

// ---- Instance

// After the write, so a reader that sees the count also sees the value.
void Step::NoteShift(float value) const noexcept
{
    // A shift back to the default is not counted, so resetting steps never makes readers measure
    // their extents again.
    if (!m_outsideTracks && value != kItemInfo[Step::Shift].defaultValue)
        s_shiftRevision.fetch_add(1, std::memory_order_release);
}

// After the write, as NoteShift.
void Step::NoteOn() const noexcept
{
    if (!m_outsideTracks && LoadRelaxed(m_on)) s_onRevision.fetch_add(1, std::memory_order_release);
}

namespace {

bool SameBits(float a, float b) noexcept
{
    // Stricter than ==: 0.0 and -0.0 differ, and a NaN equals itself when its bits match. A step
    // judged the same thus holds exactly the same values.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

// A pattern holds up to 65,536 steps and every undo snapshot copies them all.
static_assert(sizeof(Step) <= 56, "a step's fields fill VObject's tail and one line");

Step::Step() noexcept : VObject(TheClass()), m_on(false), m_selected(false), m_inline{}
{
    // Fills only the inline values here, since a new step has no block; making empty steps takes
    // nothing from the pool.
    RevertGraphsToDefault();
}

Step::Step(const Step& other) noexcept
    : VObject(other), m_on(false), m_selected(false), m_inline{}
{
    // The selection starts false above, so CopyFrom counts a selected copy as one more selected
    // step. The outside mark is not copied: the new step counts as a track's step until
    // SetOutsideTracks.
    CopyFrom(other, false);
}

Step& Step::operator=(const Step& other) noexcept
{
    CopyFrom(other, false);
    return *this;
}

Step::~Step()
{
    // Takes a selected step out of the pool's count before it disappears; without this the count
    // would stay too high.
    WriteSelected(false);
    StepStorage::Give(m_extra.load(std::memory_order_acquire));
}

void Step::SetOutsideTracks() noexcept
{
    // Must come before the mark is set: WriteSelected skips the count for marked steps, so a
    // selected step would otherwise stay counted for good.
    WriteSelected(false); // uncounted from here on
    m_outsideTracks = true;
    Grow();
}

float Step::LoadStored(int item) const noexcept
{
    // The acquire pairs with the release that published the block, so its contents are visible
    // along with the pointer.
    const float* block = m_extra.load(std::memory_order_acquire);
    return block ? LoadRelaxed(block[item]) : kItemInfo[static_cast<size_t>(item)].defaultValue;
}

bool Step::Store(int item, float value) noexcept
{
    // The six inline items always have room, so writing them cannot be refused. Callers that store
    // Link, Repeats, Shift or Volume rely on this when they ignore the result.
    const int slot = InlineSlot(item);
    if (slot >= 0)
    {
        StoreRelaxed(m_inline[slot], value);
        return true;
    }
    float* block = m_extra.load(std::memory_order_acquire);
    if (!block)
    {
        // A default needs no block: the absent block reads as defaults.
        if (SameBits(value, kItemInfo[static_cast<size_t>(item)].defaultValue)) return true;
        block = Grow();
        if (!block) return false;
    }
    StoreRelaxed(block[item], value);
    return true;
}

// The block is filled with defaults before it is published, so a reader that
// sees it reads what the step held before.
float* Step::Grow() noexcept
{
    float* block = m_extra.load(std::memory_order_acquire);
    if (block) return block;
    float* fresh = StepStorage::Take();
    if (!fresh) return nullptr;
    // Two threads may both find no block. The exchange lets one publish its own; it fails for the
    // other and leaves the winner's pointer in block, so the loser returns its fresh block to the
    // pool and both use the same one.
    if (m_extra.compare_exchange_strong(block, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return fresh;
    StepStorage::Give(fresh);
    return block;
}

void Step::Initialize() noexcept
{
    StoreRelaxed(m_on, false);
    // Goes through WriteSelected, not a plain store, so that the count of selected steps follows.
    WriteSelected(false);
    RevertGraphsToDefault();
}

void Step::SetStepOn() noexcept
{
    StoreRelaxed(m_on, true);
    NoteOn();
}

void Step::SetStepOff() noexcept
{
    StoreRelaxed(m_on, false);
    WriteSelected(false);
    // A step that is off must not stay tied to the one before it. Repeats and the other values
    // remain for when it is turned on again.
    Store(Link, 0.0f);
}

void Step::SetTied() noexcept
{
    Store(Link, 1.0f);
    Store(Repeats, 0.0f);
}

void Step::SetUnTied() noexcept
{
    Store(Link, 0.0f);
}

bool Step::IsEditorSelected() const noexcept
{
    return LoadRelaxed(m_selected);
}

// An exchange, so the count of selected steps moves once for each real
// change however many threads write.
void Step::WriteSelected(bool selected) noexcept
{
    // The old value comes from the exchange itself. With a separate read and write, two threads
    // deselecting the same step could both see true and count it down twice.
    const bool was = std::atomic_ref<bool>(m_selected).exchange(selected, std::memory_order_relaxed);
    if (was != selected && !m_outsideTracks) StepStorage::NoteSelected(selected ? 1 : -1);
}

void Step::SetEditorSelected(bool selected) noexcept
{
    WriteSelected(selected);
}

bool Step::SetGraphStatus(StepGraphItems item, float value) noexcept
{
    // An unknown item reports true because false means only that storage was refused.
    if (!IsItem(item)) return true;
    float stored = Unit(value);
    // Applies to Reverse and Link: 0.49 becomes 0 and 0.5 becomes 1. IsTiedToPrevious compares
    // Link with exactly 1, so an unsnapped 0.9 would not count as tied.
    if (GetStyleOfStepGraphItem(item) == Switch) stored = stored < 0.5f ? 0.0f : 1.0f;
    if (!Store(item, stored)) return false;
    // Works in this direction only: writing Link as 1 leaves Repeats as it is, while SetTied
    // writes both.
    if (item == Repeats && stored != 0.0f) Store(Link, 0.0f);
    if (item == Shift) NoteShift(stored);
    return true;
}

bool Step::HasGraphData(StepGraphItems item) const noexcept
{
    // For Volume the question is whether a note is there, whatever the level: an on step at the
    // default velocity has data, an off step at 0.3 has none.
    if (item == Volume) return IsStepOn();
    if (!IsItem(item)) return false;
    return std::fabs(Load(item) - GetDefaultValueOfStepGraphItem(item)) >= kDataTolerance;
}

void Step::RevertGraphsToDefault() noexcept
{
    // Every new track's steps come through here: six stores, not a walk of
    // all 93 items.
    static constexpr auto inlineDefaults = [] {
        std::array<float, kInlineItems> defaults{};
        for (int item = 0; item < kItems; ++item)
            if (InlineSlot(item) >= 0)
                defaults[static_cast<size_t>(InlineSlot(item))] = kItemInfo[static_cast<size_t>(item)].defaultValue;
        return defaults;
    }();
    for (int slot = 0; slot < kInlineItems; ++slot) StoreRelaxed(m_inline[slot], inlineDefaults[static_cast<size_t>(slot)]);
    // A block already held is reset and kept, not given back, so later writes to this step need
    // nothing from the pool.
    if (float* block = m_extra.load(std::memory_order_acquire))
        for (int item = 0; item < kItems; ++item) StoreRelaxed(block[item], kItemInfo[static_cast<size_t>(item)].defaultValue);
}

void Step::RevertGraphsToDefault(StepGraphItems item) noexcept
{
    // Never refused, since Store accepts a default without a block. Neither counter needs to move,
    // because a default shift lies on the grid.
    if (IsItem(item)) Store(item, GetDefaultValueOfStepGraphItem(item));
}

bool Step::IsEmpty(bool strict) const noexcept
{
    if (IsStepOn()) return false;
    if (!strict) return true;
    // Compares exactly, unlike HasGraphData: a value 1e-7 off its default makes the step non-empty
    // here, yet it is not shown as data and not saved.
    for (int item = 0; item < kItems; ++item)
        if (InlineSlot(item) >= 0 && Load(item) != kItemInfo[static_cast<size_t>(item)].defaultValue) return false;
    // A step without a block has only defaults outside the inline items, so the second loop is
    // skipped for it.
    const float* block = m_extra.load(std::memory_order_acquire);
    for (int item = 0; item < kItems && block; ++item)
        if (InlineSlot(item) < 0 && LoadRelaxed(block[item]) != kItemInfo[static_cast<size_t>(item)].defaultValue)
            return false;
    return true;
}

void Step::QuantizeStepPosition() noexcept
{
    RevertGraphsToDefault(Shift);
}

void Step::QuantizeStepVelocity() noexcept
{
    RevertGraphsToDefault(Volume);
}

void Step::CopyGraphStateForFX(int slot, float* out) const noexcept
{
    if (slot < 0 || slot >= kNumberOfFXSlots) return;
    const int first = kFirstFXItem + kGraphItemsPerFXSlot * slot;
    // Writes nine values, so out needs that much room; for slot 2 they are items 57 to 65. With a
    // slot out of range, out is left untouched.
    for (int i = 0; i < kGraphItemsPerFXSlot; ++i) out[i] = Load(first + i);
}

void Step::SetGraphStateForFX(int slot, const float* in) noexcept
{
    if (slot < 0 || slot >= kNumberOfFXSlots) return;
    const int first = kFirstFXItem + kGraphItemsPerFXSlot * slot;
    // Values go in as given, without the clamp of SetGraphStatus, so the caller answers for their
    // range.
    for (int i = 0; i < kGraphItemsPerFXSlot; ++i) Store(first + i, in[i]);
}

// The block's items of the source; a source without a block, or with one at
// its defaults, needs none here.
void Step::CopyStoredFrom(const Step& other) noexcept
{
    const float* theirs = other.m_extra.load(std::memory_order_acquire);
    float* mine = m_extra.load(std::memory_order_acquire);
    if (!mine)
    {
        if (!theirs) return;
        // A source whose block has returned to its defaults is treated like one without a block,
        // which spares the pool when many such steps are copied.
        bool defaults = true;
        for (int item = 0; item < kItems && defaults; ++item)
            defaults = SameBits(LoadRelaxed(theirs[item]), kItemInfo[static_cast<size_t>(item)].defaultValue);
        if (defaults) return;
        mine = Grow();
        if (!mine) return; // counted by the pool; the items stay at their defaults
    }
    // With no block at the source, a block held here is filled with defaults; leaving it alone
    // would keep this step's old values in the copy.
    for (int item = 0; item < kItems; ++item)
        StoreRelaxed(mine[item], theirs ? LoadRelaxed(theirs[item]) : kItemInfo[static_cast<size_t>(item)].defaultValue);
}

void Step::CopyFrom(const Step& other, bool) noexcept
{
    // Copying a step onto itself changes nothing and moves no counter.
    if (&other == this) return;
    StoreRelaxed(m_on, LoadRelaxed(other.m_on));
    WriteSelected(LoadRelaxed(other.m_selected));
    for (int slot = 0; slot < kInlineItems; ++slot) StoreRelaxed(m_inline[slot], LoadRelaxed(other.m_inline[slot]));
    CopyStoredFrom(other);
    // Both notes come after all values are written, because their release makes those values
    // visible to a reader that sees the new count.
    NoteShift(Load(Shift));
    NoteOn();
}

bool Step::HoldsTheSameAs(const Step& other) const noexcept
{
    if (LoadRelaxed(m_on) != LoadRelaxed(other.m_on) || LoadRelaxed(m_selected) != LoadRelaxed(other.m_selected))
        return false;
    for (int slot = 0; slot < kInlineItems; ++slot)
        if (!SameBits(LoadRelaxed(m_inline[slot]), LoadRelaxed(other.m_inline[slot]))) return false;
    const float* mine = m_extra.load(std::memory_order_acquire);
    const float* theirs = other.m_extra.load(std::memory_order_acquire);
    // For two different steps this means that neither has a block, as no two steps share one; the
    // rest is then defaults on both sides.
    if (mine == theirs) return true;
    for (int item = 0; item < kItems; ++item)
    {
        const float fallback = kItemInfo[static_cast<size_t>(item)].defaultValue;
        // The block's places for inline items are compared too, but they stay at their defaults,
        // since Store never writes there, and so cause no difference.
        if (!SameBits(mine ? LoadRelaxed(mine[item]) : fallback, theirs ? LoadRelaxed(theirs[item]) : fallback))
            return false;
    }
    return true;
}

void Step::SwapWith(Step& other, bool) noexcept
{
    if (&other == this) return;
    const bool on = LoadRelaxed(m_on), selected = LoadRelaxed(m_selected);
    StoreRelaxed(m_on, LoadRelaxed(other.m_on));
    // Each side's selection is written through the counting exchange, so swapping a selected with
    // an unselected track step counts one down and one up.
    WriteSelected(LoadRelaxed(other.m_selected));
    StoreRelaxed(other.m_on, on);
    other.WriteSelected(selected);
    for (int slot = 0; slot < kInlineItems; ++slot)
    {
        const float mine = LoadRelaxed(m_inline[slot]);
        StoreRelaxed(m_inline[slot], LoadRelaxed(other.m_inline[slot]));
        StoreRelaxed(other.m_inline[slot], mine);
    }
    // Only the pointers change hands. No block is taken and no stored value copied, so an exchange
    // cannot be refused for want of storage.
    float* const mine = m_extra.load(std::memory_order_acquire);
    m_extra.store(other.m_extra.load(std::memory_order_acquire), std::memory_order_release);
    other.m_extra.store(mine, std::memory_order_release);
    // Both moved: one of them may be off the grid.
    NoteShift(Load(Shift));
    other.NoteShift(other.Load(Shift));
    NoteOn();
    other.NoteOn();
}

void Step::ResetState(bool) noexcept
{
    Initialize();
}

void Step::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString state("State");
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(state, IsStepOn());
        for (int i = 0; i < kItems; ++i)
        {
            const auto item = static_cast<StepGraphItems>(i);
            const float value = GetGraphStatus(item);
            if (std::fabs(value - GetDefaultValueOfStepGraphItem(item)) > kDataTolerance)
                node.SetAttribute(GetSavedNameOfStepGraphItem(item), value, std::numeric_limits<float>::max(), 16);
        }
        return;
    }
    // Files leave out items at their default, so the old values must be cleared first or they
    // would survive the load. The on flag and the selection are not touched here.
    RevertGraphsToDefault();
    // Steps store few of their 93 items: walk what the node holds rather than
    // look every item up (banks hold a hundred thousand steps).
    static const auto itemsByName = [] {
        // A list per name, so that items sharing a saved name would all receive its value.
        std::map<SString, std::vector<StepGraphItems>> made;
        for (int i = 0; i < kItems; ++i)
        {
            const auto item = static_cast<StepGraphItems>(i);
            made[GetSavedNameOfStepGraphItem(item)].push_back(item);
        }
        return made;
    }();
    for (const auto& attribute : node.GetAttributes())
    {
        const auto found = itemsByName.find(attribute.first);
        float value = 0.0f;
        // Unknown names, "State" among them, and values that cannot be read are skipped, which
        // leaves the item at its default.
        if (found == itemsByName.end() || !NodeValues::ReadFloat(node, attribute.first, value)) continue;
        // SetGraphStatus clamps and snaps file values like any others. With Repeats at 0.5 read
        // before Link at 1, both are set after this loop, and the write below clears Link.
        for (StepGraphItems item : found->second) SetGraphStatus(item, value);
    }
    // A repeated step is never tied, whichever the file wrote first.
    SetGraphStatus(Repeats, GetGraphStatus(Repeats));
    // Starts from the present flag, so a node without "State" leaves the step on or off as it was.
    bool on = IsStepOn();
    if (node.GetAttributeIfExists(state, on)) StoreRelaxed(m_on, on);
    NoteOn();
}
