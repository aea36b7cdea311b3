#pragma once
// One of the 8 kits of an instance: 64 pads, 24 step patterns, the engine's
// own mix, output, aux sends and effect chain, three modulatable parameters
// (Gain, Pan, Pitch), a pad mode, a tempo multiplier, a swing template and
// its runtime state. Live engines change only where the to-synth queue is
// drained; editor panels read them without locks (parameter cells, display
// values, modes and tempo fields are atomic). Engines built by loaders, the
// clipboard and undo are private to their builder until handed over.

#include "AudioOutputObject.h"
#include "AuxSendingObject.h"
#include "Defines.h"
#include "EffectChainUser.h"
#include "EngineState.h"
#include "EnumNames.h"
#include "ICopyableObject.h"
#include "MixableObject.h"
#include "ParameterRows.h"
#include "RelaxedCell.h"
#include "SelfSerializableObject.h"
#include "SwingTemplate.h"
#include "VFixedString.h"

#include <array>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace VDSP {
class SongInfo;
}
class ILayerSerializationDelegate;
class Pad;
class StepPattern;

class Engine : public SelfSerializableObject,
               public MixableObject,
               public AudioOutputObject,
               public EffectChainUser,
               public ICopyableObject<Engine>,
               public AuxSendingObject
{
public:
    V_DECLARE_CLASS(Engine)

    static constexpr unsigned kNumberOfPads = 64;
    static constexpr unsigned kNumberOfPatterns = 24;
    static constexpr unsigned kStoredVersion = 3000;

    // While one lives on a thread, the engines made there share one listing
    // of the swing-template folders (an instance makes its eight at once);
    // an engine made outside one lists them itself. Set-up only.
    class SharedSwingListing
    {
    public:
        SharedSwingListing();
        ~SharedSwingListing();
        SharedSwingListing(const SharedSwingListing&) = delete;
        SharedSwingListing& operator=(const SharedSwingListing&) = delete;
        const std::vector<VFoundation::SString>& Paths();

    private:
        SharedSwingListing* m_outer;
        bool m_listed = false;
        std::vector<VFoundation::SString> m_paths;
    };

    enum PadMode : int
    {
        Normal = 0,
        Chromatic,
        Velocity,
        MuteAndSolo,
        Sampler,
        x0x,
        kNumberOfPadModes, // what StringToPadMode gives for an unknown name
    };

    enum EngineParameters : int
    {
        Gain = 0,
        Pan,
        Pitch,
        kNumberOfEngineParameters,
    };

    enum CloneDirection : int
    {
        Centered = 0,
        Upwards,
        Downwards,
    };

    // The delegate goes to every pad (for its layers); the engine keeps none.
    Engine(unsigned index, ILayerSerializationDelegate* delegate, VDSP::SongInfo* songInfo);
    ~Engine() override;

    // ---- Persistence (editor and job threads)

    // Full form unless kitOnly; progress grows by 1/N per part and the call
    // returns after the part during which abort was set.
    virtual void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode, bool kitOnly,
                           float& progress, bool& abort);
    // Copies (off the audio thread: they may create patterns and layers).
    virtual void CopyKitPartsFrom(const Engine& other, bool allocate);
    virtual void CopyAudioPartsFrom(const Engine& other, bool allocate, bool copyEffectChain);
    virtual void CopyPatternPartsFrom(const Engine& other, bool allocate);
    void CopyFrom(const Engine& other, bool allocate) override;
    // The patterns of the last undo snapshot of an engine, kept by the undo
    // allocator so the next one shares what it would copy unchanged.
    using SnapshotPatterns = std::array<VFoundation::VObjectRef<StepPattern>, kNumberOfPatterns>;
    // An undo snapshot of other: what CopyFrom(other, true) gives, except that
    // a pattern of other that holds what `previous` holds in its slot is that
    // object itself, shared and never written while shared.
    void CopyForSnapshotFrom(const Engine& other, const SnapshotPatterns* previous);
    void KeepSnapshotPatterns(SnapshotPatterns& out) const;
    // Before a snapshot goes live: a pattern another holder shares is
    // replaced by a copy of its own, and every pattern points at this engine.
    void UnsharePatterns();
    void SwapWith(Engine& other, bool allocate) override;
    // ResetState(false) runs on the audio thread.
    void ResetState(bool allocate) override;

    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // ---- Identity

    unsigned GetIndex() const noexcept { return m_index; }
    // The slot an engine built elsewhere is swapped into. Audio thread.
    void SetIndex(unsigned index) noexcept { m_index = index; }
    // The engine that takes over a slot takes the running state of the one
    // it replaces: the state object itself changes hands. The editor may be
    // reading the one replaced, which goes on showing the running state until
    // ShowOwnState, once the slot shows its successor. Audio thread.
    void ExchangeEngineState(Engine& other) noexcept
    {
        std::swap(m_state, other.m_state);
        ShowOwnState();
    }
    void ShowOwnState() noexcept
    {
        m_shownState.store(m_state.get(), std::memory_order_release);
        SequencingMoved();
    }
    // Copies read byte by byte: the audio thread renames an engine while the
    // editor reads its names. Any thread.
    VFoundation::VFixedString<64> GetName() const noexcept
    {
        VFoundation::VFixedString<64> copy;
        m_name.LoadRelaxedInto(copy);
        return copy;
    }
    VFoundation::VFixedString<64> GetKitName() const noexcept
    {
        VFoundation::VFixedString<64> copy;
        m_kitName.LoadRelaxedInto(copy);
        return copy;
    }
    // At most 63 characters. Audio thread.
    void SetName(const VFoundation::VFixedString<64>& name) noexcept { m_name.StoreRelaxed(name); }
    void SetKitName(const VFoundation::VFixedString<64>& name) noexcept { m_kitName.StoreRelaxed(name); }
    void SetKitNameToDefault() noexcept { m_kitName.StoreRelaxed(VFoundation::VFixedString<64>("")); }
    // "Engine %d" with the index + 1.
    bool IsNameDefault() const noexcept;
    // Audio thread.
    void UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept;
    VDSP::SongInfo* GetSongInfo() const noexcept { return m_songInfo; }
    EngineState& GetEngineState() noexcept { return *m_shownState.load(std::memory_order_acquire); }
    const EngineState& GetEngineState() const noexcept { return *m_shownState.load(std::memory_order_acquire); }

    // ---- Pads and patterns (indices unchecked: 0 .. 63 and 0 .. 23)

    const VFoundation::VObjectRef<Pad>& GetPad(unsigned i) const noexcept { return m_pads[i]; }
    // Any thread: the audio side re-seats the slot.
    Pad* GetPadPtr(unsigned i) const noexcept { return LoadShared(m_pads[i]); }
    const VFoundation::VObjectRef<StepPattern>& GetPattern(unsigned i) const noexcept { return m_patterns[i]; }
    // Read whole: the audio thread re-seats slots while the editor reads them. Any thread.
    StepPattern* GetPatternPtr(unsigned i) const noexcept { return LoadShared(m_patterns[i]); }
    // Slot i takes the incoming object, re-seated; outgoing gets the old one. Audio thread.
    void SwapPad(unsigned i, VFoundation::VObjectRef<Pad>& incoming, VFoundation::VObjectRef<Pad>& outgoing) noexcept;
    void SwapPattern(unsigned i, VFoundation::VObjectRef<StepPattern>& incoming,
                     VFoundation::VObjectRef<StepPattern>& outgoing) noexcept;
    // Default names follow the slots. Audio thread.
    void SwapPads(unsigned a, unsigned b) noexcept;
    void SwapPatterns(unsigned a, unsigned b) noexcept;
    // Audio thread.
    void ClearAllPatterns() noexcept;
    void UpdatePatternsToReflectEffectMove(int from, const int* layout) noexcept;
    // Fills neighbouring pads with transposed copies of the source (off the
    // audio thread: copies may create layers).
    void ClonePad(unsigned source, CloneDirection direction);

    // ---- Pad mode, tempo and swing

    PadMode GetPadMode() const noexcept { return static_cast<PadMode>(m_padMode.load(std::memory_order_relaxed)); }
    // Audio thread.
    void SetPadMode(PadMode mode) noexcept
    {
        m_padMode.store(mode, std::memory_order_relaxed);
        SequencingMoved();
    }
    PadMode GetPreviousPadMode() const noexcept
    {
        return static_cast<PadMode>(m_previousPadMode.load(std::memory_order_relaxed));
    }
    void SetPreviousPadMode(PadMode mode) noexcept { m_previousPadMode.store(mode, std::memory_order_relaxed); }
    // 1 .. 16; other values are ignored. Audio thread.
    void SetTempoNumerator(unsigned numerator) noexcept;
    void SetTempoDenominator(unsigned denominator) noexcept;
    unsigned GetTempoNumerator() const noexcept { return m_tempoNumerator.load(std::memory_order_relaxed); }
    unsigned GetTempoDenominator() const noexcept { return m_tempoDenominator.load(std::memory_order_relaxed); }
    // numerator / denominator; 1 when the denominator is 0.
    double GetTempoMultiplierFloat() const noexcept;
    // 0 .. 1; other values (a NaN too) are ignored. Audio thread.
    void SetSwingTemplateDepth(float depth) noexcept;
    float GetSwingTemplateDepth() const noexcept { return m_swingDepth.load(std::memory_order_relaxed); }
    const SwingTemplate& GetSwingTemplate() const noexcept { return m_swingTemplate; }
    // Editor thread before the engine is shared, or through a message.
    void SetSwingTemplate(const SwingTemplate& swing) { m_swingTemplate = swing; }
    // Moves on after every write, in any engine, of what the step sequencer
    // reads of an engine each sub-block: the shown state, the pattern slots,
    // the tempo fraction, the swing depth and the pad mode. A reader that saw
    // the same number twice may keep what it read of them (an engine made
    // anew moves it too). Any thread.
    static uint32_t GetSequencingRevision() noexcept { return s_sequencingRevision.load(std::memory_order_acquire); }

    // ---- Parameters (audio thread; editor panels read)

    // At most 1; column 0 at least 0 and copied to the display value, other
    // columns at least -1.
    void SetParameter(EngineParameters p, float value, Defines::QuellixSources column) noexcept;
    float GetParameter(EngineParameters p, Defines::QuellixSources column) const noexcept;
    // The aligned row for the voices' vector sums. Audio thread (other threads
    // read cells with GetParameter).
    const float* GetParameterAndItsModulation(EngineParameters p) const noexcept;
    uint32_t GetParameterModulationBitField(EngineParameters p) const noexcept;
    // The row summed with the precomputed modulation values, 0 .. 1; an
    // unmodulated row costs no sum. Audio thread.
    float GetModulatedParameterValue(EngineParameters p, const float* values) const noexcept;
    // Moves on with every write of a row cell (copies, swaps and restores
    // too), so a reader that saw the same number twice saw the same rows.
    // Audio thread.
    uint32_t GetEditGeneration() const noexcept { return m_editGeneration.load(std::memory_order_acquire); }
    // Column 0: base values back to their defaults; otherwise that depth 0
    // in every row; then the pads and the chain.
    void RemoveAllModulation(Defines::QuellixSources column) noexcept;
    static float GetDefaultParameter(EngineParameters p, Defines::QuellixSources column) noexcept;
    static ParameterRows::Range GetParameterMinMaxRange(EngineParameters p) noexcept;
    static float ConvertValueToMinMaxRange(EngineParameters p, float value);
    static float ConvertValueFromMinMaxRange(EngineParameters p, float value);

    // Display values written by the voice processing. Audio thread writes, any thread reads.
    void SetQuellixValueParameter(EngineParameters p, float value) noexcept;
    float GetQuellixValueParameter(EngineParameters p) const noexcept;
    void SetQuellixValueAux(unsigned aux, float value) noexcept;
    float GetQuellixValueAux(unsigned aux) const noexcept;

    // ---- Locks, mute and solo, samples (audio thread)

    void GloballyLockAllPads() noexcept;
    void GloballyLockAllPatterns() noexcept;
    void UnmuteAll() noexcept;
    void UnsoloAll() noexcept;
    void ForceClearAllSamples() noexcept;
    void Panic() noexcept;
    void ResetLastPlayedLayer() noexcept;

    // ---- Names

    // The stored name; empty for a value without one.
    static const std::string& ToString(PadMode mode) noexcept;
    // kNumberOfPadModes when no name matches byte for byte.
    static PadMode StringToPadMode(const std::string& text) noexcept;
    // Start-up only, before any engine exists.
    static void ReplacePadMode(PadMode mode, const std::string& text);
    static const std::string& ToString(EngineParameters p) noexcept;
    static const std::string& ToString(CloneDirection direction) noexcept;
    // The display names files hold (pad mode 3 as "Engine M+S"). Start-up only.
    static void ReplaceDisplayNames();

private:
    static EnumNames& CreatePadModeMap();
    static EnumNames& CreateEngineParametersMap();
    static EnumNames& CreateCloneDirectionMap();

    void LoadDefaultSwingTemplate();
    void ResetParameters() noexcept;
    void CopyPatternsFrom(const Engine& other, bool allocate, const SnapshotPatterns* shared);
    void CloneTo(unsigned source, unsigned target, int semitoneShift);

    VDSP::SongInfo* m_songInfo;
    unsigned m_index;
    VFoundation::VFixedString<64> m_name;
    VFoundation::VFixedString<64> m_kitName;
    VFoundation::VObjectRef<EngineState> m_state;
    std::atomic<EngineState*> m_shownState{nullptr};
    VFoundation::VObjectRef<Pad> m_pads[kNumberOfPads];
    VFoundation::VObjectRef<StepPattern> m_patterns[kNumberOfPatterns];
    std::atomic<int> m_padMode;
    std::atomic<int> m_previousPadMode;
    std::atomic<unsigned> m_tempoNumerator;
    std::atomic<unsigned> m_tempoDenominator;
    SwingTemplate m_swingTemplate;
    std::atomic<float> m_swingDepth;
    ParameterRows::AlignedRow m_parameters[kNumberOfEngineParameters];
    std::atomic<uint32_t> m_editGeneration{ParameterRows::NextEditGeneration()};
    void Edited() noexcept { m_editGeneration.store(ParameterRows::NextEditGeneration(), std::memory_order_release); }
    // After the writes it covers, so a reader that sees the count sees them.
    static void SequencingMoved() noexcept { s_sequencingRevision.fetch_add(1, std::memory_order_release); }
    static inline std::atomic<uint32_t> s_sequencingRevision{0};
    std::atomic<float> m_parameterDisplay[kNumberOfEngineParameters];
    std::atomic<float> m_auxDisplay[AuxSendingObject::kNumberOfAuxSends];
};
