#include "EffectChain.h"

#include "Convertor.h"
#include "Effect.h"
#include "NodeValues.h"
#include "SerializationNode.h"
#include "Step.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS_NO_FACTORY(EffectChain)
V_IMPLEMENT_CLASS_RECORD(EffectChain, VFoundation::VObject, "EffectChain")
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EffectChain)

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

EffectChain::EffectChain(VDSP::SongInfo* songInfo)
    : VObject(TheClass())
    , m_songInfo(songInfo)
    , m_engine(kNoIndex)
    , m_pad(kNoIndex)
    , m_layer(kNoIndex)
    , m_isActive(true)
    , m_chainMix(1.0f)
{
}

EffectChain::~EffectChain() = default;

void EffectChain::SetIdentity(int engine, int pad, int layer) noexcept
{
    m_engine = engine;
    m_pad = pad;
    m_layer = layer;
}

void EffectChain::UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept
{
    m_songInfo = songInfo;
}

void EffectChain::Panic() noexcept {}

void EffectChain::RemoveAllModulation(Defines::QuellixSources) noexcept {}

bool EffectChain::DoAnyEffectsParameterHaveModulationFromSource(Defines::QuellixSources) const noexcept
{
    return false; // the stand-in's slots hold no effect, so no parameter
}

int EffectChain::GetLengthOfTail() const noexcept
{
    return 0;
}

bool EffectChain::NeedsToProcess() const noexcept
{
    for (const auto& effect : m_effects)
        if (effect && effect->IsActive()) return true;
    return false;
}

void EffectChain::Update(const float*, const Step* step, const Track* track, const Step* randomValues) noexcept
{
    for (int slot = 0; slot < kNumberOfEffectSlots; ++slot)
    {
        SlotStepSettings& settings = m_stepSettings[slot];
        settings = SlotStepSettings();
        if (!step) continue;
        const int first = Step::Fx1Active + Step::kGraphItemsPerFXSlot * slot;
        auto value = [&](int item) {
            return Convertor::ConvertGraphValueToSynthesisVariantWithPrecomputedRandom(step, track, item, randomValues);
        };
        settings.activity = static_cast<int>(std::floor(2.0f * value(first) + 1.0f));
        settings.mix = value(first + 1);
        settings.outputLevel = value(first + 2);
        for (int p = 0; p < Step::kParamsPerFXSlot; ++p) settings.params[p] = value(first + 3 + p);
    }
}

const EffectChain::SlotStepSettings& EffectChain::GetSlotStepSettings(int slot) const noexcept
{
    return m_stepSettings[std::clamp(slot, 0, kNumberOfEffectSlots - 1)];
}

void EffectChain::Process(const float* const* inputs, float* const* outputs, float* const*, int frames,
                          VDSP::SongInfo*) noexcept
{
    if (frames <= 0) return;
    for (int channel = 0; channel < 2; ++channel)
        if (outputs[channel] != inputs[channel])
            std::memmove(outputs[channel], inputs[channel], static_cast<size_t>(frames) * sizeof(float));
}

bool EffectChain::IsInDefaultState() const noexcept
{
    if (!IsActive() || GetChainMix() != 1.0f) return false;
    for (const auto& effect : m_effects)
        if (effect) return false;
    return true;
}

void EffectChain::ClearEffectChain() noexcept
{
    // The stand-in never holds effects, so nothing is freed here.
    SetActive(true);
    m_chainMix.store(1.0f, kRelaxed);
}

void EffectChain::SetChainMix(float mix) noexcept
{
    m_chainMix.store(std::isnan(mix) ? 1.0f : std::clamp(mix, 0.0f, 1.0f), kRelaxed);
}

void EffectChain::CopyFrom(const EffectChain& other, bool allocate)
{
    if (&other == this) return;
    SetActive(other.IsActive());
    m_chainMix.store(other.GetChainMix(), kRelaxed);
    for (int slot = 0; slot < kNumberOfEffectSlots; ++slot)
    {
        if (!other.m_effects[slot])
            m_effects[slot] = nullptr;
        else
        {
            if (!m_effects[slot]) m_effects[slot] = VFoundation::MakeRef<Effect>();
            m_effects[slot]->CopyFrom(*other.m_effects[slot], allocate);
        }
    }
}

void EffectChain::SwapWith(EffectChain& other, bool)
{
    if (&other == this) return;
    m_isActive.store(other.m_isActive.exchange(IsActive(), kRelaxed), kRelaxed);
    m_chainMix.store(other.m_chainMix.exchange(GetChainMix(), kRelaxed), kRelaxed);
    for (int slot = 0; slot < kNumberOfEffectSlots; ++slot) std::swap(m_effects[slot], other.m_effects[slot]);
}

void EffectChain::ResetState(bool allocate)
{
    SetActive(true);
    m_chainMix.store(1.0f, kRelaxed);
    for (auto& effect : m_effects)
        if (effect) effect->ResetState(allocate);
}

void EffectChain::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString active("IsActive"), mix("ChainMix");
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(active, IsActive(), true);
        node.SetAttribute(mix, GetChainMix(), 1.0f, 16);
        return;
    }
    SetActive(NodeValues::BoolOr(node, active, true));
    SetChainMix(NodeValues::FloatOr(node, mix, 1.0f));
}
