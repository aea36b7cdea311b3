#pragma once
// One of an engine's 64 pads: up to 8 layers, the layer mode that picks the
// layers a hit starts, four modulatable parameters (Gain, Pan, V2A, Pitch), a
// name, a colour, links to other pads, a lock and its own mix, output, aux
// sends and effect chain. Live pads change only where the to-synth queue is
// drained; editor panels read them without locks (parameter cells, links,
// modes and mixins are atomic). Entries marked "audio thread" allocate nothing.

#include "AudioOutputObject.h"
#include "AuxSendingObject.h"
#include "Defines.h"
#include "EffectChainUser.h"
#include "EnumNames.h"
#include "ICopyableObject.h"
#include "LockableObject.h"
#include "MixableObject.h"
#include "ParameterRows.h"
#include "SColour.h"
#include "SelfSerializableObject.h"
#include "VFixedString.h"

#include <atomic>
#include <cstdint>

namespace VDSP {
class SongInfo;
}
class ILayerSerializationDelegate;
class Layer;

class Pad : public SelfSerializableObject,
            public MixableObject,
            public LockableObject,
            public AudioOutputObject,
            public EffectChainUser,
            public ICopyableObject<Pad>,
            public AuxSendingObject
{
public:
    V_DECLARE_CLASS(Pad)

    static constexpr unsigned kNumberOfLayers = 8;
    static constexpr unsigned kNumberOfPads = 64;

    enum EPadLayerMode : int
    {
        kAllLayers = 0,
        kVelocitySplit = 1,
        kRoundRobin = 2,
        kRoundRobinReset = 3,
        kRandom = 4,
        kNumberOfLayerModes = 5,
    };

    enum PadParameters : int
    {
        Gain = 0,
        Pan = 1,
        V2A = 2,
        Pitch = 3,
        kNumberOfPadParameters = 4,
    };

    Pad(unsigned engineIndex, unsigned padIndex, ILayerSerializationDelegate* delegate, VDSP::SongInfo* songInfo);
    ~Pad() override;

    // Transparent colour, new indices, the chain's identity, every layer
    // re-seated. Audio thread.
    void Initialize(unsigned engineIndex, unsigned padIndex) noexcept;
    // Audio thread.
    void UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept;
    unsigned GetEngineIndex() const noexcept { return m_engineIndex; }
    unsigned GetPadIndex() const noexcept { return m_padIndex; }

    // A copy read byte by byte: the audio thread renames a pad while the
    // editor reads its name. Any thread.
    VFoundation::VFixedString<64> GetName() const noexcept
    {
        VFoundation::VFixedString<64> copy;
        m_name.LoadRelaxedInto(copy);
        return copy;
    }
    // At most 63 characters. Audio thread.
    void SetName(const VFoundation::VFixedString<64>& name) noexcept { m_name.StoreRelaxed(name); }
    // "Pad %d" with the pad index + 1.
    bool IsNameDefault() const noexcept;
    void SetNameToDefault() noexcept;
    const VCtrl::SColour& GetPadColour() const noexcept { return m_colour; }
    // Audio thread.
    void SetPadColour(const VCtrl::SColour& colour) noexcept { m_colour = colour; }

    // Layers: slots 0 .. 7, unchecked. The audio thread re-seats a slot while
    // the editor reads it: the slot's pointer is read and published whole
    // (the layer it leaves is released on the editor thread). Any thread.
    VFoundation::VObjectRef<Layer> GetLayer(unsigned slot) const noexcept
    {
        return VFoundation::VObjectRef<Layer>(GetLayerPtr(slot));
    }
    Layer* GetLayerPtr(unsigned slot) const noexcept;
    // The slot takes the incoming layer (re-seated), outgoing the old one. Audio thread.
    void SwapLayer(unsigned slot, VFoundation::VObjectRef<Layer>& incoming,
                   VFoundation::VObjectRef<Layer>& outgoing) noexcept;
    // Audio thread.
    bool IsPadEmpty() const noexcept;
    unsigned GetNumberOfLayersWithValidAudioFiles() const noexcept;
    // The first slot holding a layer without audio; 0 when none.
    unsigned GetFirstEmptyLayerIndex() const noexcept;
    bool IsOneShotPad() const noexcept;

    // Fills out (room for 8) with the layers a hit of that velocity starts and
    // returns their number. A forced slot 0 .. 7 wins when it holds audio;
    // otherwise fallback decides whether the layer mode chooses. Only the
    // round-robin position changes. Audio thread.
    unsigned GetLayers(unsigned velocity, VFoundation::VObjectRef<Layer>* out, int forcedSlot, bool fallback) noexcept;
    // Round robin reset only: the cycle starts over. Audio thread.
    void ResetLastPlayedLayer() noexcept;
    // The pads anywhere in round robin reset: while there are none, a reset
    // of every pad's cycle has nothing to do. Any thread.
    static int GetRoundRobinResetPads() noexcept { return s_roundRobinResetPads.load(std::memory_order_acquire); }
    int GetLastPlayedLayer() const noexcept { return m_lastPlayedLayer.load(std::memory_order_relaxed); }
    // Audio thread.
    EPadLayerMode GetLayerMode() const noexcept;
    void SetLayerMode(EPadLayerMode mode) noexcept;
    // Spreads the valid layers evenly over 0 .. 127; the cross form lets
    // neighbours overlap by amount of a band. Audio thread.
    void AutoVelocitySplit() noexcept;
    void AutoVelocityCross(float amount) noexcept;

    // Audio thread.
    void ForceClearAllSamples() noexcept;
    void ClearAudioFiles() noexcept;
    void Panic() noexcept;

    // Links: k set starts pad k with this one. Audio thread; k above 63 ignored.
    void SetLink(unsigned pad, bool linked) noexcept;
    bool IsLinked(unsigned pad) const noexcept
    {
        return pad < kNumberOfPads && (m_links.load(std::memory_order_relaxed) >> pad & 1u) != 0;
    }
    // Bit k set: pad k is linked. The sequencer reads them at once for each
    // note it starts. Audio thread.
    uint64_t GetLinks() const noexcept { return m_links.load(std::memory_order_relaxed); }

    // Parameters (Audio thread): limited to at most 1 and at least 0 (base) or -1 (depth).
    void SetParameter(PadParameters p, float value, Defines::QuellixSources column) noexcept;
    float GetParameter(PadParameters p, Defines::QuellixSources column) const noexcept;
    // The row of 29 cells, aligned, for the voices' vector sums. Audio thread
    // (other threads read cells with GetParameter).
    const float* GetParameterAndItsModulation(PadParameters p) const noexcept;
    uint32_t GetParameterModulationBitField(PadParameters p) const noexcept;
    // The row summed with the precomputed modulation values, 0 .. 1; an
    // unmodulated row costs no sum. Audio thread.
    float GetModulatedParameterValue(PadParameters p, const float* values) const noexcept;
    // Some depth of the row is not 0: only then does the sum read the values. Audio thread.
    bool DoesParameterHaveModulation(PadParameters p) const noexcept
    {
        return p >= 0 && p < kNumberOfPadParameters && m_parameters[p].HasDepth();
    }
    // Moves on with every write of a row cell, a layer slot, the output
    // location, a send cell or (other than by the stage's own gain and pan)
    // the fader, copies, swaps and restores too, so a reader that saw the
    // same number twice saw the same rows, layers and mix. Audio thread.
    uint32_t GetEditGeneration() const noexcept { return m_editGeneration.load(std::memory_order_acquire); }
    void RemoveAllModulation(Defines::QuellixSources column) noexcept;
    bool AreAllParametersDefault(bool includeModulation) const noexcept;

    static float GetDefaultParameter(PadParameters p, Defines::QuellixSources column) noexcept;
    static ParameterRows::Range GetParameterMinMaxRange(PadParameters p) noexcept;
    static float ConvertValueToMinMaxRange(PadParameters p, float value);
    static float ConvertValueFromMinMaxRange(PadParameters p, float value);
    // "Gain", "Pan", "V2A", "Pitch"; empty for other values.
    static const std::string& ToString(PadParameters p) noexcept;
    // "All layers" .. "Random"; empty for other values.
    static const char* GetNameOfLayerMode(int mode) noexcept;

    // True when the node would hold anything a new pad's does not: name,
    // audio, links, parameters, lock, colour, layer mode, mute, solo, output,
    // aux sends or a non-default chain.
    bool RequiresSerialize() const noexcept;
    // Store or restore; a restore never fails as a whole. Editor and job threads.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Off the audio thread (they may create layers), except ResetState(false).
    void CopyFrom(const Pad& other, bool allocate) override;
    void SwapWith(Pad& other, bool allocate) override;
    void ResetState(bool allocate) override;

    // Called at the start of every restore; tests stop a restore midway with it.
    static void SetRestoreHookForTesting(void (*hook)(Pad&));

private:
    VFoundation::VObjectRef<Layer> MakeLayer(unsigned slot);
    void ResetParameters() noexcept;
    bool HasValidLayer(unsigned slot) const noexcept;
    int ValidLayerSlots(unsigned* slots) const noexcept;
    // Every write of the layer mode: gives the one replaced and keeps the
    // count of round robin reset pads.
    int ExchangeLayerMode(int mode) noexcept;

    ILayerSerializationDelegate* m_delegate;
    VDSP::SongInfo* m_songInfo;
    unsigned m_engineIndex;
    unsigned m_padIndex;
    // The slot takes `incoming`, published whole; its old layer goes to
    // `outgoing` (released here when null).
    void PublishLayer(unsigned slot, VFoundation::VObjectRef<Layer> incoming,
                      VFoundation::VObjectRef<Layer>* outgoing) noexcept;
    VFoundation::VObjectRef<Layer> m_layers[kNumberOfLayers];
    std::atomic<int> m_layerMode;
    std::atomic<int> m_lastPlayedLayer;
    VFoundation::VFixedString<64> m_name;
    ParameterRows::AlignedRow m_parameters[kNumberOfPadParameters];
    std::atomic<uint32_t> m_editGeneration{ParameterRows::NextEditGeneration()};
    void Edited() noexcept { m_editGeneration.store(ParameterRows::NextEditGeneration(), std::memory_order_release); }
    // The routing, the sends and the fader move the generation as the rows do.
    void MixingPartEdited() noexcept override { Edited(); }
    VCtrl::SColour m_colour;
    static_assert(kNumberOfPads == 64, "one bit a pad");
    std::atomic<uint64_t> m_links{0};
    static inline std::atomic<int> s_roundRobinResetPads{0};
};
