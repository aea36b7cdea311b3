#pragma once
// The six effect slots of a layer, pad, engine, aux bus or master channel,
// with the chain's mix and active switch. Stand-in: the slots stay empty and
// nothing is processed; identity, default state, copy, swap, reset and the
// stored form of the chain settings are real.

#include "Defines.h"
#include "ICopyableObject.h"
#include "VObject.h"

#include <atomic>

namespace VDSP {
class SongInfo;
}

class Effect;

class EffectChain : public VFoundation::VObject, public ICopyableObject<EffectChain>
{
public:
    V_DECLARE_CLASS(EffectChain)

    static constexpr int kNumberOfEffectSlots = 6;
    // The identity's "no pad" and "no layer".
    static constexpr int kNoIndex = -10;

    explicit EffectChain(VDSP::SongInfo* songInfo = nullptr);
    ~EffectChain() override;

    // Which object owns the chain. Audio thread.
    void SetIdentity(int engine, int pad, int layer) noexcept;
    int GetEngineIndex() const noexcept { return m_engine; }
    int GetPadIndex() const noexcept { return m_pad; }
    int GetLayerIndex() const noexcept { return m_layer; }

    // Audio thread.
    void UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept;
    VDSP::SongInfo* GetSongInfo() const noexcept { return m_songInfo; }
    void Panic() noexcept;
    void RemoveAllModulation(Defines::QuellixSources column) noexcept;

    // Active, mix 1.0, every slot empty.
    bool IsInDefaultState() const noexcept;
    // Empties every slot and returns the settings to their defaults; used
    // when a restore finds no chain. Audio thread.
    void ClearEffectChain() noexcept;

    // Any thread.
    bool IsActive() const noexcept { return m_isActive.load(std::memory_order_relaxed); }
    float GetChainMix() const noexcept { return m_chainMix.load(std::memory_order_relaxed); }
    // Audio thread.
    void SetActive(bool active) noexcept { m_isActive.store(active, std::memory_order_relaxed); }
    void SetChainMix(float mix) noexcept;

    // Copy and swap hand the allocate flag on to the effects. Swap and reset
    // run on the audio thread.
    void CopyFrom(const EffectChain& other, bool allocate) override;
    void SwapWith(EffectChain& other, bool allocate) override;
    void ResetState(bool allocate) override;

    // "IsActive" (default true) and "ChainMix" (default 1).
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    VDSP::SongInfo* m_songInfo;
    int m_engine;
    int m_pad;
    int m_layer;
    std::atomic<bool> m_isActive;
    std::atomic<float> m_chainMix;
    VFoundation::VObjectRef<Effect> m_effects[kNumberOfEffectSlots];
};
