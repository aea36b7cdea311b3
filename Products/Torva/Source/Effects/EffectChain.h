#pragma once
// The six effect slots of a layer, pad, engine, aux bus or master channel,
// with the chain's mix and active switch. Stand-in: the slots stay empty, so
// the chain passes its input through with no tail; identity, default state,
// the step's slot settings, copy, swap, reset and the stored form of the
// chain settings are real.

#include "Defines.h"
#include "ICopyableObject.h"
#include "VObject.h"

#include <atomic>

namespace VDSP {
class SongInfo;
}

class Effect;
class Step;
class Track;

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

    // True when a parameter of some slot takes modulation from the column. Audio thread.
    bool DoAnyEffectsParameterHaveModulationFromSource(Defines::QuellixSources column) const noexcept;

    // How long, in samples, the chain keeps sounding once its input stops. Audio thread.
    virtual int GetLengthOfTail() const noexcept;
    // True when some slot is active; otherwise the caller copies the input
    // through. Audio thread.
    virtual bool NeedsToProcess() const noexcept;

    // What a step says of one slot: its on state (1 keep, 2 force on, 3
    // force off) and the scales of its mix, output level and first six
    // parameters (1 leaves them).
    struct SlotStepSettings
    {
        int activity = 1;
        float mix = 1.0f;
        float outputLevel = 1.0f;
        float params[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    };
    // The 29 modulation values and, for pad chains, the note's step with its
    // track and the voice's stored random draws (null elsewhere): each slot
    // item passes the track's randomisation with those draws. Audio thread.
    virtual void Update(const float* values, const Step* step, const Track* track, const Step* randomValues) noexcept;
    // Audio thread.
    const SlotStepSettings& GetSlotStepSettings(int slot) const noexcept;
    // Runs the chain on inputs[0..1] into outputs[0..1] with four scratch
    // buffers; an empty chain copies its input. Audio thread.
    virtual void Process(const float* const* inputs, float* const* outputs, float* const* scratch, int frames,
                         VDSP::SongInfo* songInfo) noexcept;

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
    SlotStepSettings m_stepSettings[kNumberOfEffectSlots];
};
