/*
 * Runs audio through a fixed row of slots, where a slot is empty or refers to an effect, and
 * blends the result with the untouched input by the chain mix. Update hands modulation values to
 * the effects and Process passes a block through them in slot order. The methods that replace or
 * rearrange slots end with ComputeEffectiveBypass, which refreshes the occupancy flags that Update
 * relies on. Copying, swapping, moving and restoring work on the same slots, mix, active flag and
 * preset name.
 */
#include "EffectChain.h"

#include "EditNotice.h"
#include "EffectPresetScan.h"
#include "NodeValues.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "SongInfo.h"
#include "VAccelerate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS_NO_FACTORY(EffectChain)
V_IMPLEMENT_CLASS_RECORD(EffectChain, SelfSerializableObject, "EffectChain")
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EffectChain)

namespace {
// Enough for the active flag and the mix, which are single independent values. It orders nothing
// else, so seeing a new mix does not imply seeing a slot change made before it.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Column 0 alone: the rows' base values.
constexpr float kNoModulation[Defines::kNumberOfQuellixSources] = {1.0f};
} // namespace

EffectChain::EffectChain(VDSP::SongInfo* songInfo)
    : SelfSerializableObject(TheClass())
    , m_isActive(true)
    , m_chainMix(1.0f)
    , m_hasEffect{}
    , m_isEmpty(true)
    , m_engine(kIdentityNotSet)
    , m_pad(kIdentityNotSet)
    , m_layer(kIdentityNotSet)
    , m_songInfo(songInfo)
{
    // The result is dropped here; GetNameOfCurrentPreset uses the same default name when the chain
    // has none of its own.
    Effect::GetDefaultEffectName();
    ComputeEffectiveBypass();
}

EffectChain::~EffectChain() = default;

void EffectChain::SetIdentity(int engine, int pad, int layer) noexcept
{
    m_engine = engine;
    m_pad = pad;
    m_layer = layer;
}

void EffectChain::UpdateSongInfo(VDSP::SongInfo* songInfo)
{
    for (EffectRef& effect : m_effects)
        if (effect) effect->UpdateSongInfo(songInfo);
    // Kept for later: MakeSlot gives it to new effects, and Process falls back to it when called
    // without one.
    m_songInfo = songInfo;
}

void EffectChain::Panic() noexcept
{
    for (EffectRef& effect : m_effects)
        if (effect) effect->Panic();
}

void EffectChain::RemoveAllModulation(Defines::QuellixSources column) noexcept
{
    for (EffectRef& effect : m_effects)
        if (effect) effect->RemoveAllModulation(column);
    // No slot changes above, so the flags come out as they were; what this adds is the edit notice
    // raised inside.
    ComputeEffectiveBypass();
}

bool EffectChain::DoAnyEffectsParameterHaveModulationFromSource(Defines::QuellixSources column) const noexcept
{
    for (const EffectRef& effect : m_effects)
        if (effect && effect->DoAnyParameterHaveModulationFromSource(column)) return true;
    return false;
}

// The effects run one after another, so their tails add up. The sum is 64 bits wide and cut to
// INT_MAX: two tails of 1,500,000,000 give 2,147,483,647 rather than an overflow. Effects that are
// switched off count too.
int EffectChain::GetLengthOfTail() const noexcept
{
    std::int64_t sum = 0;
    for (const EffectRef& effect : m_effects)
        if (effect) sum += effect->GetLengthOfTail();
    return static_cast<int>(std::min<std::int64_t>(sum, INT_MAX));
}

// A mix below 1e-6 counts as fully dry. An occupied slot is not enough: its effect must be active
// and of a type other than kNoEffect.
bool EffectChain::NeedsToProcess() const noexcept
{
    if (!IsActive() || std::fabs(GetChainMix()) < 1e-6f) return false;
    for (const EffectRef& effect : m_effects)
        if (effect && effect->GetEffectType() != Effect::kNoEffect && effect->IsActive()) return true;
    return false;
}

void EffectChain::Update(const float* values, const Step* step, const Track* track, const Step* randomValues) noexcept
{
    // Only empty slots end the work early. The active flag and the mix are not tested, so the
    // effects keep receiving values while the chain is bypassed.
    if (m_isEmpty) return;
    if (!values) values = kNoModulation;
    for (int position = 0; position < kNumberOfEffectSlots; ++position)
        if (Effect* effect = m_effects[position].get()) effect->Update(values, step, track, randomValues, position);
}

void EffectChain::Copy(const float* source, float* destination, int frames) noexcept
{
    if (source != destination) std::memmove(destination, source, static_cast<size_t>(frames) * sizeof(float));
}

// Needs four scratch channels of at least the given number of frames: 0 and 1 carry the stages, 2
// and 3 go to the effects as trim buffers. The inputs are read again at the end as the dry signal,
// so when effects run the outputs must not share their memory.
void EffectChain::Process(const float* const* inputs, float* const* outputs, float* const* scratch, int frames,
                          VDSP::SongInfo* songInfo) noexcept
{
    if (frames <= 0) return;
    if (!songInfo) songInfo = m_songInfo;
    // This chain's own test: a chain that overrides it overrides Process too.
    if (!EffectChain::NeedsToProcess() || !songInfo)
    {
        for (int channel = 0; channel < 2; ++channel) Copy(inputs[channel], outputs[channel], frames);
        return;
    }
    // The early return for frames <= 0 keeps this division valid. A block of 64 frames gives
    // 0.015625.
    songInfo->blockLength = frames;
    songInfo->overBlockLength = frames;
    songInfo->invOverBlockLength = 1.0f / static_cast<float>(frames);

    float* const scratchPair[2] = {scratch[0], scratch[1]};
    float* const trim[2] = {scratch[2], scratch[3]};
    const float* const* source = inputs;
    float* const* destination = scratchPair;
    for (int position = 0; position < kNumberOfEffectSlots; ++position)
    {
        if (position > 0)
        {
            // The stages alternate so that the last one ends in the outputs.
            source = destination;
            // Slot 0 writes to scratch, slot 1 to the outputs, slot 2 to scratch again, so this
            // ends in the outputs only for an even number of slots.
            destination = destination == scratchPair ? outputs : scratchPair;
        }
        if (Effect* effect = m_effects[position].get())
            effect->Process(source, destination, trim, frames, false, songInfo);
        else
            for (int channel = 0; channel < 2; ++channel) Copy(source[channel], destination[channel], frames);
    }
    const float mix = GetChainMix();
    VFoundation::VAccelerate::Crossfade(outputs[0], outputs[1], outputs[0], outputs[1], inputs[0], inputs[1], mix,
                                        static_cast<std::uint64_t>(frames));
}

// The slot takes over newEffect, and its former effect goes out through oldEffect, so the caller
// decides when that one is released. Going through a local keeps this right even if both arguments
// are the same variable. A bad position leaves both untouched.
void EffectChain::SetEffect(int position, EffectRef& newEffect, EffectRef& oldEffect) noexcept
{
    if (position < 0 || position >= kNumberOfEffectSlots) return;
    EffectRef previous = std::move(m_effects[position]);
    m_effects[position] = std::move(newEffect);
    oldEffect = std::move(previous);
    ComputeEffectiveBypass();
}

Effect* EffectChain::GetEffect(int position) const noexcept
{
    return position >= 0 && position < kNumberOfEffectSlots ? m_effects[position].get() : nullptr;
}

float EffectChain::GetQuellixValue(int position, int index) const noexcept
{
    const Effect* effect = GetEffect(position);
    return effect ? effect->GetCurrentValue(index) : 0.0f;
}

// Fills layout so that layout[k] is the old position of the effect that ends up in slot k. Moving
// 0 to 2 gives 1, 2, 0 for the first three slots. A position out of range gives the unchanged
// order.
void EffectChain::GetLayoutWhenEffectIsMoved(int from, int to, int layout[kNumberOfEffectSlots]) noexcept
{
    for (int k = 0; k < kNumberOfEffectSlots; ++k) layout[k] = k;
    if (from < 0 || to < 0 || from >= kNumberOfEffectSlots || to >= kNumberOfEffectSlots) return;
    if (from < to)
        for (int k = from; k < to; ++k) layout[k] = k + 1;
    else
        for (int k = from; k > to; --k) layout[k] = k - 1;
    layout[to] = from;
}

// Only the layout counts; the two positions are ignored. The entries are checked for range alone,
// so the caller must pass each slot exactly once, as GetLayoutWhenEffectIsMoved does.
void EffectChain::MoveEffect(int, int, const int* layout) noexcept
{
    if (!layout) return;
    for (int k = 0; k < kNumberOfEffectSlots; ++k)
        if (layout[k] < 0 || layout[k] >= kNumberOfEffectSlots) return;
    // All references are gathered first, because writing straight into the slots would overwrite
    // some that are still to be read.
    EffectRef moved[kNumberOfEffectSlots];
    for (int k = 0; k < kNumberOfEffectSlots; ++k) moved[k] = m_effects[layout[k]];
    for (int k = 0; k < kNumberOfEffectSlots; ++k) m_effects[k] = std::move(moved[k]);
    ComputeEffectiveBypass();
}

void EffectChain::ComputeEffectiveBypass() noexcept
{
    EditNotice::Raise();
    m_isEmpty = true;
    for (int position = 0; position < kNumberOfEffectSlots; ++position)
    {
        // Occupied means that an effect object is present, even one of type kNoEffect.
        // NeedsToProcess is stricter.
        m_hasEffect[position] = static_cast<bool>(m_effects[position]);
        if (m_hasEffect[position]) m_isEmpty = false;
    }
}

void EffectChain::SetNameOfCurrentPreset(PresetNameRef& newName, PresetNameRef& oldName) noexcept
{
    PresetNameRef previous = std::move(m_presetName);
    m_presetName = std::move(newName);
    oldName = std::move(previous);
}

// The reference points into the current name object, so it should not be kept across a call that
// replaces the name.
const VFoundation::VFixedString<260>& EffectChain::GetNameOfCurrentPreset() const noexcept
{
    return m_presetName ? *m_presetName : *Effect::GetDefaultEffectName();
}

// Any effect object makes the chain non-default, even one of type kNoEffect. A missing name and
// the default name count as the same.
bool EffectChain::IsInDefaultState() const noexcept
{
    if (!IsActive() || std::fabs(GetChainMix() - 1.0f) >= 1e-6f) return false;
    if (m_presetName && std::strcmp(m_presetName->CString(), Effect::kEffectDefaultPresetName) != 0) return false;
    for (const EffectRef& effect : m_effects)
        if (effect) return false;
    return true;
}

void EffectChain::ClearEffectChain()
{
    for (EffectRef& effect : m_effects) effect.reset();
    m_presetName.reset();
    SetActive(true);
    m_chainMix.store(1.0f, kRelaxed);
    ComputeEffectiveBypass();
}

void EffectChain::SetChainMix(float mix) noexcept
{
    // NaN is caught first because std::clamp would let it through. Otherwise 1.5 becomes 1.0 and
    // -0.2 becomes 0.0.
    m_chainMix.store(std::isnan(mix) ? 1.0f : std::clamp(mix, 0.0f, 1.0f), kRelaxed);
}

// Makes a separate name object, so that two chains do not share one.
EffectChain::PresetNameRef EffectChain::CopyName(const PresetNameRef& name)
{
    return name ? VFoundation::MakeRef<VFoundation::VFixedString<260>>(name->CString()) : PresetNameRef();
}

EffectChain::EffectRef EffectChain::MakeSlot() const
{
    return VFoundation::MakeRef<Effect>(m_songInfo);
}

void EffectChain::CopyFrom(const EffectChain& other, bool allocate)
{
    if (&other == this) return;
    SetActive(other.IsActive());
    m_chainMix.store(other.GetChainMix(), kRelaxed);
    m_presetName = CopyName(other.m_presetName);
    for (int position = 0; position < kNumberOfEffectSlots; ++position)
    {
        if (!other.m_effects[position])
            m_effects[position].reset();
        else
        {
            // An effect already in the slot is reused and overwritten; a new one is made only for
            // an empty slot, with this chain's song info.
            if (!m_effects[position]) m_effects[position] = MakeSlot();
            m_effects[position]->CopyFrom(*other.m_effects[position], allocate);
        }
    }
    ComputeEffectiveBypass();
}

void EffectChain::SwapWith(EffectChain& other, bool allocate)
{
    if (&other == this) return;
    // exchange puts this chain's value into the other and returns the other's old one, which is
    // then stored here. The mix works the same way.
    m_isActive.store(other.m_isActive.exchange(IsActive(), kRelaxed), kRelaxed);
    m_chainMix.store(other.m_chainMix.exchange(GetChainMix(), kRelaxed), kRelaxed);
    for (int position = 0; position < kNumberOfEffectSlots; ++position)
    {
        EffectRef& mine = m_effects[position];
        EffectRef& theirs = other.m_effects[position];
        // Two effects trade contents and stay in their slots; if either side is empty, trading the
        // references is enough.
        if (mine && theirs)
            mine->SwapWith(*theirs, allocate);
        else
            std::swap(mine, theirs);
    }
    std::swap(m_presetName, other.m_presetName);
    ComputeEffectiveBypass();
    other.ComputeEffectiveBypass();
}

void EffectChain::MoveFrom(EffectChain& other, bool allocate)
{
    // Without this test, moving a chain onto itself would empty it, since the source's slots are
    // released below.
    if (&other == this) return;
    SetActive(other.IsActive());
    m_chainMix.store(other.GetChainMix(), kRelaxed);
    m_presetName = std::move(other.m_presetName);
    for (int position = 0; position < kNumberOfEffectSlots; ++position)
    {
        EffectRef& theirs = other.m_effects[position];
        if (!theirs)
        {
            m_effects[position].reset();
            continue;
        }
        if (!m_effects[position]) m_effects[position] = MakeSlot();
        m_effects[position]->CopyFrom(*theirs, allocate);
        theirs.reset();
    }
    other.ClearEffectChain();
    ComputeEffectiveBypass();
}

// Unlike ClearEffectChain, this keeps the effect objects in their slots and resets them.
void EffectChain::ResetState(bool allocate)
{
    SetActive(true);
    m_chainMix.store(1.0f, kRelaxed);
    m_presetName.reset();
    for (EffectRef& effect : m_effects)
        if (effect) effect->ResetState(allocate);
    ComputeEffectiveBypass();
}

namespace {

// Position 3 gives "Effect3". These names are the keys in stored data, so saving and restoring
// must both use this function.
SString PositionName(int position)
{
    char name[16];
    std::snprintf(name, sizeof name, "Effect%d", position);
    return SString(name);
}

} // namespace

void EffectChain::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString active("IsActive"), mix("ChainMix"), presetName("ChainPresetName");
    if (VFoundation::IsStoring(mode))
    {
        node.SetVersion(kStoredVersion);
        for (int position = 0; position < kNumberOfEffectSlots; ++position)
        {
            const EffectRef& effect = m_effects[position];
            // Slots of type kNoEffect are not written, so they come back from a restore as empty
            // slots.
            if (effect && effect->GetEffectType() != Effect::kNoEffect)
                node.SerializeChild(PositionName(position), *effect, mode);
        }
        if (m_presetName) node.SerializeChild(presetName, *m_presetName, mode);
        node.SetAttribute(active, IsActive(), true);
        node.SetAttribute(mix, GetChainMix(), 1.0f, 16);
    }
    else
    {
        for (int position = 0; position < kNumberOfEffectSlots; ++position)
        {
            const SString name = PositionName(position);
            EffectRef& effect = m_effects[position];
            if (!node.HasChildWithInstanceName(name))
            {
                effect.reset();
                continue;
            }
            if (!effect) effect = MakeSlot();
            // If the child cannot be restored, the slot is set to kNoEffect rather than left with
            // partly read settings.
            if (!node.RestoreChildNode(name, *effect)) effect->SetEffect(Effect::kNoEffect, m_songInfo, false);
        }
        if (node.HasChildWithInstanceName(presetName))
        {
            PresetNameRef name = VFoundation::MakeRef<VFoundation::VFixedString<260>>();
            m_presetName = node.RestoreChildNode(presetName, *name) ? std::move(name) : PresetNameRef();
        }
        else
            m_presetName.reset();
        SetActive(NodeValues::BoolOr(node, active, true));
        // Going through SetChainMix limits a stored value to 0..1, and a missing one becomes 1.0.
        SetChainMix(NodeValues::FloatOr(node, mix, 1.0f));
        // Only a restore changes the slots; a save runs beside the audio
        // thread, which reads these flags, and must only read.
        ComputeEffectiveBypass();
    }
}

std::vector<SString> EffectChain::GetPresetPaths()
{
    std::vector<SString> list;
    ScanFolderForPresets(Paths::GetUserEffectsChainPath(), list);
    ScanFolderForPresets(Paths::GetSystemEffectsChainPath(), list);
    return list;
}

void EffectChain::ScanFolderForPresets(const SString& folder, std::vector<SString>& list)
{
    EffectPresetScan::Scan(folder, kPresetExtension, nullptr, list);
}
