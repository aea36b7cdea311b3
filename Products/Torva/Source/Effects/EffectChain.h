#pragma once
// The six effect slots of a layer, pad, engine, aux bus or master channel,
// processed in series, with the chain's dry/wet mix and active switch.
//
// Threads: slots are built off the audio thread and handed in through
// SetEffect there; replaced slots and names go back to the caller to be freed
// on the editor side. The editor reads the chain's settings and its slots'
// current values without locks.

#include "Defines.h"
#include "Effect.h"
#include "ICopyableObject.h"
#include "SelfSerializableObject.h"
#include "VFixedString.h"

#include <atomic>
#include <vector>

namespace VDSP {
class SongInfo;
}

class Step;
class Track;

class EffectChain : public SelfSerializableObject, public ICopyableObject<EffectChain>
{
public:
    V_DECLARE_CLASS(EffectChain)

    static constexpr int kNumberOfEffectSlots = 6;
    // The identity's "no pad" and "no layer" as owners pass them.
    static constexpr int kNoIndex = -10;
    // The identity before an owner sets it.
    static constexpr int kIdentityNotSet = -1;

    using EffectRef = VFoundation::VObjectRef<Effect>;
    using PresetNameRef = Effect::PresetNameRef;

    // Active, mix 1.0, no slots. Not on the audio thread.
    explicit EffectChain(VDSP::SongInfo* songInfo = nullptr);
    ~EffectChain() override;

    // Which object owns the chain. Audio thread.
    void SetIdentity(int engine, int pad, int layer) noexcept;
    int GetEngineIndex() const noexcept { return m_engine; }
    int GetPadIndex() const noexcept { return m_pad; }
    int GetLayerIndex() const noexcept { return m_layer; }

    // Re-prepares every slot's nodes for the record and keeps it. Allocates:
    // only while the audio thread does not run the chain.
    void UpdateSongInfo(VDSP::SongInfo* songInfo);
    VDSP::SongInfo* GetSongInfo() const noexcept { return m_songInfo; }
    // Resets every slot's nodes. Audio thread.
    void Panic() noexcept;
    // Clears that column in every slot. Audio thread.
    void RemoveAllModulation(Defines::QuellixSources column) noexcept;

    // True when a parameter of some slot takes modulation from the column. Audio thread.
    bool DoAnyEffectsParameterHaveModulationFromSource(Defines::QuellixSources column) const noexcept;

    // How long, in samples, the chain keeps sounding once its input stops:
    // the sum of its slots' tails. Audio thread.
    virtual int GetLengthOfTail() const noexcept;
    // False when the chain cannot change its input (inactive, mix 0, or no
    // active slot with a type); the caller then copies the input through.
    // Audio thread.
    virtual bool NeedsToProcess() const noexcept;
    // The 29 modulation values (column 0 = 1) and, for pad chains, the note's
    // step with its track and the voice's stored random draws (null
    // elsewhere): every slot's values for the next Process. Audio thread.
    virtual void Update(const float* values, const Step* step, const Track* track, const Step* randomValues) noexcept;
    // Runs the slots in series on inputs[0..1] into outputs[0..1] with four
    // scratch buffers (all distinct, at least `frames` long), then the chain
    // mix against the untouched input. Audio thread.
    virtual void Process(const float* const* inputs, float* const* outputs, float* const* scratch, int frames,
                         VDSP::SongInfo* songInfo) noexcept;

    // Installs a slot (which may be empty) at position 0 .. 5 and hands the
    // one held there back through oldEffect; a position beyond does nothing.
    // Audio thread.
    void SetEffect(int position, EffectRef& newEffect, EffectRef& oldEffect) noexcept;
    // The slot at a position, or null. Any thread.
    Effect* GetEffect(int position) const noexcept;
    // A slot's current value (0 .. 11 parameters, 12 mix, 13 level, 14 trim);
    // 0 for an empty position. Any thread.
    float GetQuellixValue(int position, int index) const noexcept;
    // layout[k] becomes the old position whose slot lands at k when the slot
    // at `from` moves to `to`. Any thread.
    static void GetLayoutWhenEffectIsMoved(int from, int to, int layout[kNumberOfEffectSlots]) noexcept;
    // Rearranges the slots by such a layout. Audio thread.
    void MoveEffect(int from, int to, const int* layout) noexcept;
    // Recomputes which positions hold a slot. Audio thread.
    void ComputeEffectiveBypass() noexcept;

    // Keeps the new shared name and hands the previous one back. Audio thread.
    void SetNameOfCurrentPreset(PresetNameRef& newName, PresetNameRef& oldName) noexcept;
    // The chain's name, or the shared "Default". Any thread.
    const VFoundation::VFixedString<260>& GetNameOfCurrentPreset() const noexcept;

    // Active, mix 1.0, every slot empty, no preset name other than "Default".
    bool IsInDefaultState() const noexcept;
    // Empties every slot and returns the settings to their defaults; used
    // when a restore finds no chain. Frees the slots: not on the audio thread.
    void ClearEffectChain();

    // Any thread.
    bool IsActive() const noexcept { return m_isActive.load(std::memory_order_relaxed); }
    // No slot holds an effect: Update does nothing. Audio thread.
    bool IsEmpty() const noexcept { return m_isEmpty; }
    float GetChainMix() const noexcept { return m_chainMix.load(std::memory_order_relaxed); }
    // Audio thread.
    void SetActive(bool active) noexcept { m_isActive.store(active, std::memory_order_relaxed); }
    void SetChainMix(float mix) noexcept;

    // The allocate flag is handed on to the slots. Copies build slots: not on
    // the audio thread; swap and reset run on it. Swapping exchanges the
    // contents of slots both chains hold and the references otherwise.
    void CopyFrom(const EffectChain& other, bool allocate) override;
    void SwapWith(EffectChain& other, bool allocate) override;
    void ResetState(bool allocate) override;
    // Each position takes the other's slot with its type and settings (a
    // position the other does not hold is emptied), with the chain's mix,
    // switch and preset name; the other ends as a cleared chain. Builds
    // slots: not on the audio thread.
    void MoveFrom(EffectChain& other, bool allocate) override;

    // "Effect%d" per typed slot, "ChainPresetName", "IsActive" (default
    // true) and "ChainMix" (default 1). A restore builds slots and nodes:
    // only where the audio thread does not run the chain.
    static constexpr unsigned int kStoredVersion = 2100;
    static constexpr const char kPresetExtension[] = "fxchain";
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // The full paths of every chain preset, the user's first. Editor thread.
    static std::vector<VFoundation::SString> GetPresetPaths();
    // Appends every "fxchain" file under the folder (any depth, links to
    // folders not followed). Editor thread.
    static void ScanFolderForPresets(const VFoundation::SString& folder, std::vector<VFoundation::SString>& list);

private:
    static void Copy(const float* source, float* destination, int frames) noexcept;
    static PresetNameRef CopyName(const PresetNameRef& name);
    EffectRef MakeSlot() const;

    std::atomic<bool> m_isActive;
    std::atomic<float> m_chainMix;
    EffectRef m_effects[kNumberOfEffectSlots];
    bool m_hasEffect[kNumberOfEffectSlots];
    bool m_isEmpty;
    PresetNameRef m_presetName;
    int m_engine;
    int m_pad;
    int m_layer;
    VDSP::SongInfo* m_songInfo;
};
