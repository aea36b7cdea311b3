#pragma once
// One effect slot of a chain: the effect type, the one or two nodes that run
// it, its parameters as rows of 29 floats (base value and one depth per
// modulation source) and its own mix, output level and input trim rows. The
// catalogue of types (names, categories, parameters, options) is static.
//
// Threads: types and nodes are installed off the audio thread, on slots it
// does not see yet. Once a slot is live, the audio thread writes its rows and
// current values (edit messages, the chain's Update) and processes it; the
// editor reads rows and current values without locks, so every cell the
// editor may read is written through an atomic view.

#include "DSPUtility.h"
#include "Defines.h"
#include "EffectParams.h"
#include "ICopyableObject.h"
#include "RelaxedCell.h"
#include "SString.h"
#include "SelfSerializableObject.h"
#include "VDSPNodeAdaptor.h"
#include "VFixedString.h"

#include <cstdint>
#include <vector>

class Step;
class Track;

namespace VDSP {
class SongInfo;
class VDSPPortControlIn;
} // namespace VDSP

class Effect : public SelfSerializableObject, public ICopyableObject<Effect>
{
public:
    V_DECLARE_CLASS(Effect)

    // Stored in messages and undo records by number, in files by display name.
    enum EEffectType : std::int32_t
    {
        kNoEffect = 0,
        kGain,
        kStereoWidth,
        kParametricEQ,
        kDJEQ,
        kVariEQ,
        kHiLoBalance,
        kEnhancer,
        kChannelCompressor,
        kBusCompressor,
        kVCACompressor,
        kNoiseGate,
        kEnvelopeShaper,
        kDrumDynamics,
        kLimiter,
        kDelay,
        kFlanger,
        kChorus,
        kPhaser,
        kDistortion,
        kShapedDistortion,
        kDriver,
        kMaul,
        kBitCrusher,
        kRingMod,
        kFrequencyShifter,
        kOstraChorus,
        kPhaseModArray,
        kFilter,
        kModulatedFilter,
        kCombFilter,
        kThreeOhThreeFilter,
        kHooverFilter,
        kGrandadFilter,
        kLittleFattyFilter,
        kChildGeniusFilter,
        kJapanFilter,
        kClassicVexoFilter,
        kAudioFreezer,
        kDaviruzHall,
        kDaviruzPlate,
        kDaviruzRoom,
        kDaviruzInverse,
        kTinCanVerb,
        kVendrasilReverb,
        kBloom,
        kDirtyDAC,
        kAnalogRingMod,
        kNumberOfEffectTypes, // 48, type 0 included
    };

    enum EEffectCategory : std::int32_t
    {
        kCategoryDistortion = 0,
        kCategoryDynamics,
        kCategoryEQ,
        kCategoryFilters,
        kCategoryFX,
        kCategoryReverbs,
        kNumberOfCategories,
    };

    static constexpr int kMaxParameters = EffectParams::kNumberOfParameters;
    static constexpr int kNumberOfColumns = EffectParams::kNumberOfColumns;
    // Current and default values: the parameters, then these three.
    static constexpr int kMixIndex = kMaxParameters;
    static constexpr int kOutputLevelIndex = kMaxParameters + 1;
    static constexpr int kInputTrimIndex = kMaxParameters + 2;
    static constexpr int kNumberOfValues = kMaxParameters + 3;
    // The special rows in GetParameterModulationBitField.
    static constexpr int kMixRow = -1;
    static constexpr int kOutputLevelRow = -2;
    static constexpr int kInputTrimRow = -3;
    // Depths below this magnitude count as none.
    static constexpr float kModulationThreshold = 1e-6f;

    static constexpr const char kEffectDefaultPresetName[] = "Default";

    using NodeRef = VFoundation::VObjectRef<VDSP::VDSPNode>;
    using PresetNameRef = VFoundation::VObjectRef<VFoundation::VFixedString<260>>;

    // --- the catalogue; any thread

    // "" outside 0 .. 47.
    static const char* EffectTypeToString(EEffectType type) noexcept;
    // Byte for byte, case included; kNoEffect when no name matches.
    static EEffectType GetEffectTypeForType(const char* text) noexcept;
    static EEffectType GetEffectTypeForType(const VFoundation::SString& text) noexcept;
    // "" outside 0 .. 5.
    static const char* EffectCategoryToString(EEffectCategory category) noexcept;
    // kCategoryFX for type 0 and any value outside 1 .. 47.
    static EEffectCategory GetCategoryForEffect(EEffectType type) noexcept;
    static int GetNumberOfParametersForEffect(EEffectType type) noexcept;
    // "" past the type's name list (the four reverbs of the outside kit share
    // one list of six, whatever their own count).
    static const char* GetParameterNameForEffect(EEffectType type, int parameter) noexcept;
    // count becomes the number of option texts of the type (0 when it has no
    // option parameter); true when parameter is that option parameter.
    static bool IsParameterAnOption(EEffectType type, int parameter, int& count) noexcept;
    // Editor thread: allocates.
    static std::vector<VFoundation::SString> GetParameterOptionStrings(EEffectType type, int parameter);
    static bool HasInputTrim(EEffectType type) noexcept;
    // The control input of the nodes that slot parameter `parameter` drives.
    static int GetEffectParameterIndexFromLayerParameterIndex(EEffectType type, int parameter) noexcept;

    // The shared "Default" name of slots and chains without a preset name.
    // Made on first use: every slot and chain constructor uses it first.
    static const PresetNameRef& GetDefaultEffectName();

    // --- the slot

    // An empty slot (type 0, active, mix 0.5, level and trim 1.0). Any thread
    // but the audio thread.
    explicit Effect(VDSP::SongInfo* songInfo);
    ~Effect() override;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Re-prepares the nodes for the record and keeps it. Allocates: only
    // while the audio thread does not run the slot.
    void UpdateSongInfo(VDSP::SongInfo* songInfo);
    VDSP::SongInfo* GetSongInfo() const noexcept { return m_songInfo; }

    // Installs a type with nodes built elsewhere and hands the held nodes back
    // through the out references. The same type again installs nothing; type
    // 0 keeps the held nodes and stops processing. A slot keeps its first song
    // info. Allocates: off the audio thread, on slots it does not see yet.
    void SetEffect(EEffectType type, NodeRef& node1, NodeRef& node2, NodeRef& oldNode1, NodeRef& oldNode2,
                   VDSP::SongInfo* songInfo, bool loadDefaultPreset);
    EEffectType GetEffectType() const noexcept { return m_type; }
    int GetNumberOfParameters() const noexcept { return GetNumberOfParametersForEffect(m_type); }
    // The node factory: builds the node, or the two mono nodes, of a type
    // with their ports into the references. Node 2 is emptied first; type 0
    // empties node 1; a type above 47 leaves node 1 as passed. Allocates:
    // never on the audio thread.
    static void GetNodesForEffectType(EEffectType type, NodeRef& node1, NodeRef& node2);
    // Builds the type's nodes and installs them as the form above does; the
    // nodes held before are released here. Editor or loading thread, on
    // slots the audio thread does not see.
    void SetEffect(EEffectType type, VDSP::SongInfo* songInfo, bool loadDefaultPreset);
    // Node 1 or 2 (which 0 or 1); editor and tests.
    NodeRef GetNode(int which) const { return m_adaptor.GetNode(which); }

    // The type's fixed control inputs, in order. Audio thread (no allocation).
    void SetupInternalParameters() noexcept;
    // Normalised values into the mapped inputs of both nodes; parameters at or
    // beyond the type's count are skipped. Audio thread.
    void PushParameterValue(float value01, unsigned parameter) noexcept;
    void PushParameterValues(const float* values) noexcept;
    void PushAllParameterValues() noexcept;
    // The other slot's base values, when both hold the same type. Audio thread.
    void PushNodeParameters(const Effect& other) noexcept;

    // One block from inputs into outputs (the left channels only when mono),
    // with two scratch channels for the trimmed input. Inputs and outputs may
    // be the same buffers. Audio thread.
    void Process(const float* const* inputs, float* const* outputs, float* const* scratch, int frames, bool mono,
                 VDSP::SongInfo* songInfo) noexcept;
    // The ring-out time in samples. Audio thread.
    int GetLengthOfTail() const noexcept;
    // Resets both nodes. Audio thread.
    void Panic() noexcept;

    // Texts and values of node 1's control inputs for a slot parameter; empty
    // or 0 without a node or input. Editor thread.
    void GetStringParameter(int parameter, VFoundation::SString& text, float value01) const;
    float StringToValue01(int parameter, const char* text) const;
    int GetEnumParameter(int parameter) const;
    // Control output `index` of node 1's first voice (meters). Any thread.
    float GetOutputParameter(int index) const;
    // Response curves of the EQ and filter types into the caller's curves;
    // other types leave them alone. Editor thread.
    void GetVisualization(std::vector<std::vector<float>>& curves, int unused) const;

    // --- rows, modulation and current values

    // Ignored for type 0. Column 0 also becomes the current value; a depth
    // recomputes the row's modulation flag. Nothing is pushed. Audio thread.
    void SetParameter(float value, unsigned parameter, Defines::QuellixSources column) noexcept;
    // Any thread.
    float GetParameter(unsigned parameter, Defines::QuellixSources column) const noexcept;
    // Any type. Column 0 also becomes the current value. Audio thread.
    void SetMix(float value, Defines::QuellixSources column) noexcept;
    void SetOutputLevel(float value, Defines::QuellixSources column) noexcept;
    void SetInputTrim(float value, Defines::QuellixSources column) noexcept;
    // Any thread.
    float GetMix(Defines::QuellixSources column) const noexcept;
    float GetOutputLevel(Defines::QuellixSources column) const noexcept;
    float GetInputTrim(Defines::QuellixSources column) const noexcept;
    // A whole parameter set (not for type 0), pushed when asked; the depths of
    // mix, level and trim are cleared in any case. Audio thread.
    void SetParameters(const EffectParams& params, bool push) noexcept;
    // Clears that column of every row; the flags stay. Audio thread.
    void RemoveAllModulation(Defines::QuellixSources column) noexcept;
    // Audio thread.
    void UpdateHasModulation(unsigned parameter) noexcept;
    void UpdateAllHasModulation() noexcept;
    // Any thread.
    bool DoesParameterHaveModulation(unsigned parameter) const noexcept;
    bool DoAnyParameterHaveModulationFromSource(Defines::QuellixSources column) const noexcept;
    // Bit k (1 .. 28) set when column k of the parameter row, or of the mix,
    // level or trim row (-1, -2, -3), is modulated. Any thread.
    std::uint32_t GetParameterModulationBitField(int row) const noexcept;

    // This block's values from the rows, the modulation values (29, column 0
    // = 1) and, for pad chains, the step's graphs of chain position
    // `position`; then pushed. Audio thread.
    void Update(const float* modulationValues, const Step* step, const Track* track, const Step* trackStep,
                int position) noexcept;

    // The last computed values: parameters 0 .. 11, mix, level, trim. Any thread.
    float GetCurrentValue(int index) const noexcept;
    // The type's default values, same order. Any thread.
    float GetDefaultValue(int index) const noexcept;

    // The user's switch; any thread reads, the audio thread writes.
    bool IsActive() const noexcept { return LoadRelaxed(m_isActive); }
    void SetActive(bool active) noexcept { StoreRelaxed(m_isActive, active); }
    // What the processing follows this block. Any thread reads, the audio
    // thread writes.
    bool IsCurrentlyActive() const noexcept { return LoadRelaxed(m_currentActive); }
    void SetCurrentlyActive(bool active) noexcept { StoreRelaxed(m_currentActive, active); }
    float GetCurrentMix() const noexcept;
    float GetCurrentOutputLevel() const noexcept;
    float GetCurrentInputTrim() const noexcept;
    // The editor's folded panel. Editor thread.
    bool IsFolded() const noexcept { return m_isFolded; }
    void SetFolded(bool folded) noexcept { m_isFolded = folded; }

    // --- preset name

    // Keeps the new shared name and hands the previous one back to be freed
    // by the caller on the editor side. Audio thread.
    void SetNameOfCurrentPreset(PresetNameRef& newName, PresetNameRef& oldName) noexcept;
    // The slot's name, or the shared default. Any thread.
    const VFoundation::VFixedString<260>& GetNameOfCurrentPreset() const noexcept;
    // Loads the type's default preset into the slot: the user's, else the
    // factory one; a file that names another type is not taken. Editor thread.
    void LoadDefaultPreset();
    // The full paths of a type's presets, the user's first, without the
    // "Default" ones; none for type 0. Editor thread.
    static std::vector<VFoundation::SString> GetPresetsForEffectType(EEffectType type);
    // Appends every "fxpreset" file under the folder (any depth, links to
    // folders not followed) except the "Default" ones. Editor thread.
    static void ScanFolderForPresetsForEffectType(const VFoundation::SString& folder,
                                                  std::vector<VFoundation::SString>& list, EEffectType type);
    // Where a type's default preset lies under an effects folder.
    static VFoundation::SString GetDefaultPresetPath(const VFoundation::SString& effectsFolder, EEffectType type);

    // --- stored form

    static constexpr unsigned int kStoredVersion = 2;
    static constexpr const char kPresetExtension[] = "fxpreset";
    // Mode 1 stores; 0 restores; any other restores the preset name in place
    // and leaves the current values alone. A restore may build nodes: editor
    // or loading thread.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // The parameter rows of a type alone, under their keys (the display name
    // without white space, "_" and the source for a depth). Restoring takes
    // the older numbered keys where a named one is absent, holds bases to
    // 0 .. 1 and depths to -1 .. 1, and reads a damaged number as 0.
    static void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode,
                          EEffectType type, EffectParams& params);

    // --- copies

    // Settings, rows and flags; not the type, nodes or current values.
    void CopyEffectSetup(const Effect& other);
    // Editor thread (a type change there builds nodes).
    void CopyFrom(const Effect& other, bool allocate) override;
    // Values only, for copies that never process (undo records).
    void CopyFromNoNodes(const Effect& other);
    // Both slots must not be processing. Exchanges settings, type, rows,
    // nodes and port caches, then each pushes its values.
    void SwapWith(Effect& other, bool allocate) override;
    // Inactive, type 0, rows at their defaults.
    void ResetState(bool allocate) override;
    // CopyFrom, then the other is reset. Editor thread.
    void MoveFrom(Effect& other, bool allocate) override;

private:
    struct Row
    {
        alignas(32) float cells[32];
    };

    void Restore(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);
    void Store(VFoundation::SerializationNode& node);
    void FillPortCache() noexcept;
    void ClearPortCache() noexcept;
    void CaptureDefaultValues() noexcept;
    void SetCurrentValue(int index, float value) noexcept;
    static void SetCell(float* row, int column, float value) noexcept;
    static void ResetRow(float* row, float base) noexcept;
    static bool RowHasModulation(const float* row) noexcept;
    bool IsLive() const noexcept;
    // Messages carry the column: one outside the row is ignored.
    static bool IsColumn(int column) noexcept;

    VDSP::VDSPNodeAdaptor m_adaptor;
    VDSP::SongInfo* m_songInfo;
    VDSP::Gain m_inputTrimGain;
    bool m_isActive;
    Row m_mix;
    Row m_outputLevel;
    Row m_inputTrim;
    bool m_currentActive;
    float m_currentMix;
    float m_currentOutputLevel;
    float m_currentInputTrim;
    EEffectType m_type;
    Row m_rows[kMaxParameters];
    float m_defaultValues[kNumberOfValues];
    bool m_hasModulation[kMaxParameters];
    PresetNameRef m_presetName;
    float m_currentValues[kNumberOfValues];
    bool m_isFolded;
    // True once nodes of the current type are installed.
    bool m_hasNodes;
    VDSP::VDSPPortControlIn* m_portCache[kMaxParameters][2];
};
