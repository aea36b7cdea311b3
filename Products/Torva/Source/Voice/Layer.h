#pragma once
// One sample layer of a pad: the audio file it plays with its played region
// and loop, its modes, polarity, direction and name, its 42 parameter rows,
// its velocity split, its own effect chain and its mixing parts. A layer is
// built and restored off the audio thread before it is shared; once on a pad
// it is changed only on the audio thread (the message handlers) and read
// there by voices, while editor timers read it through relaxed cells. The
// audio-file reference, like the name, is changed only on the audio thread
// or before the layer is shared.

#include "AudioFileMarkers.h"
#include "AudioOutputObject.h"
#include "AuxSendingObject.h"
#include "Defines.h"
#include "EffectChainUser.h"
#include "ICopyableObject.h"
#include "LayerVelocitySplit.h"
#include "LockableObject.h"
#include "MixableObject.h"
#include "ParameterRows.h"
#include "RelaxedCell.h"
#include "VFixedString.h"
#include "VObject.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace VDSP {
class SongInfo;
}
class AudioFile;
class ConversionFunctions;
class ILayerSerializationDelegate;

class Layer : public VFoundation::VObject,
              public MixableObject,
              public LockableObject,
              public AudioOutputObject,
              public EffectChainUser,
              public ICopyableObject<Layer>,
              public AuxSendingObject
{
public:
    V_DECLARE_CLASS(Layer)

    // The 42 rows: column 0 the base value, columns 1 .. 28 the depth of each
    // modulation source (Defines::QuellixSources).
    enum LayerParameters : int
    {
        Gain = 0,
        Pan,
        VoiceGain,
        VoicePan,
        Octave,
        CoarseTune,
        FineTune,
        PreDelay,
        FilterCutoff,
        FilterResonance,
        FilterType,
        FilterDrive,
        FilterAlgorithm,
        FilterActive,
        AmpEnvAttack,
        AmpEnvDecay,
        AmpEnvSustain,
        AmpEnvHold,
        AmpEnvRelease,
        AmpEnvAttackCurve,
        AmpEnvDecayCurve,
        AmpEnvReleaseCurve,
        FreeEnvAttack,
        FreeEnvDecay,
        FreeEnvSustain,
        FreeEnvHold,
        FreeEnvRelease,
        FreeEnvAttackCurve,
        FreeEnvDecayCurve,
        FreeEnvReleaseCurve,
        SampleStartPoint,
        SampleEndPoint,
        SampleLoopStartPoint,
        SampleLoopEndPoint,
        LoopInRelease,
        AltLoopMode,
        XFadeLoopTime,
        XFadeLoopCurve,
        TimestretchActive,
        TimestretchAmount,
        TimestretchTracksBPM,
        TimestretchMode,
        kNumberOfLayerParameters, // 42
    };
    static_assert(kNumberOfLayerParameters == 42);

    // What a new note of the layer silences (the voice manager's rule).
    enum LayerCutMode : int
    {
        NotCut = 0,
        BySelf,
        ByPad,
        ByOtherPads,
        ByOtherPadsAndSelf,
        ByType,
        ByEngineGroup1,
        ByEngineGroup2,
        ByGlobalGroup1,
        ByGlobalGroup2,
        ByGlobalGroup3,
        ByGlobalGroup4,
        ByGlobalGroup5,
        ByGlobalGroup6,
        ByGlobalGroup7,
        ByGlobalGroup8,
        kNumberOfCutModes, // 16
    };

    enum LayerPlaybackMode : int
    {
        OneShot = 0,
        OneShotLengthBound = 1,
        Gated = 2,
        Looping = 3,
        kNumberOfPlaybackModes,
    };

    enum LayerSynthesisMode : int
    {
        Sampler = 0,
        VintageSampler = 1,
        kNumberOfSynthesisModes,
    };

    // Kept as parameter 41; only older files name it.
    enum LayerTimestretchMode : int
    {
        Default = 0,
        Fast = 1,
        kNumberOfTimestretchModes,
    };

    static constexpr float kPhaseNormal = 1.0f;
    static constexpr float kPhaseInverted = -1.0f;
    static constexpr unsigned kStoredVersion = 3300;

    // Off the audio thread. Leaves the layer reset and without audio.
    Layer(unsigned engineIndex, unsigned padIndex, unsigned layerIndex, ILayerSerializationDelegate* delegate,
          VDSP::SongInfo* songInfo);
    ~Layer() override;

    // Stores the identity and hands it to the chain. Audio thread.
    void Initialize(unsigned engineIndex, unsigned padIndex, unsigned layerIndex) noexcept;
    unsigned GetEngineIndex() const noexcept { return m_engineIndex; }
    unsigned GetPadIndex() const noexcept { return m_padIndex; }
    unsigned GetLayerIndex() const noexcept { return m_layerIndex; }
    ILayerSerializationDelegate* GetSerializationDelegate() const noexcept { return m_delegate; }
    // Audio thread.
    void UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept;
    void Panic() noexcept;

    // ---- Audio file and regions

    // Holds the file (releasing the old one); with resetRegions and a file
    // with samples, the region becomes 0 .. frames - 1, the loop the file's
    // own and the name the file's. Audio thread (the allocation handler) or
    // before the layer is shared; the audio-file cache holds every file, so
    // dropping the old one here never frees it.
    void SetAudioFile(const VFoundation::VObjectRef<AudioFile>& file, bool resetRegions) noexcept;
    const VFoundation::VObjectRef<AudioFile>& GetAudioFile() const noexcept { return m_audioFile; }
    AudioFile* GetAudioFilePtr() const noexcept { return m_audioFile.get(); }
    // Both drop the reference and nothing else. Audio thread.
    void ClearAudioFile() noexcept;
    void ForceClearAllSamples() noexcept;
    // The layer holds an audio file; the editor asks while the audio thread
    // sets and clears it, so the pointer is read whole. Any thread.
    bool IsWaveformValid() const noexcept { return LoadShared(m_audioFile) != nullptr; }
    AudioFileMarkers& GetStartEndMarkers() noexcept { return m_startEndMarkers; }
    const AudioFileMarkers& GetStartEndMarkers() const noexcept { return m_startEndMarkers; }
    AudioFileMarkers& GetLoopMarkers() noexcept { return m_loopMarkers; }
    const AudioFileMarkers& GetLoopMarkers() const noexcept { return m_loopMarkers; }
    // Orders both regions, bounds them by the file and keeps the loop inside
    // the region and at least 16 frames long, as far as the file allows.
    // Audio thread.
    void UpdateAllAudioMarkers() noexcept;

    // ---- Modes and settings

    // 0 .. 3; other values are ignored. A length-bound layer loses every
    // depth of its two hold rows and holds at 1. Audio thread.
    void SetLayerPlaybackMode(int mode) noexcept;
    int GetLayerPlaybackMode() const noexcept { return m_playbackMode.load(std::memory_order_relaxed); }
    // 0 .. 1; other values are ignored. Audio thread.
    void SetLayerSynthesisMode(int mode) noexcept;
    int GetLayerSynthesisMode() const noexcept { return m_synthesisMode.load(std::memory_order_relaxed); }
    int GetLayerCutMode() const noexcept { return m_cutMode.load(std::memory_order_relaxed); }
    // 0 .. 15; other values are ignored. Audio thread.
    void SetLayerCutMode(int mode) noexcept
    {
        if (mode >= NotCut && mode < kNumberOfCutModes) m_cutMode.store(mode, std::memory_order_relaxed);
    }
    bool IsReversed() const noexcept { return m_isReversed.load(std::memory_order_relaxed); }
    bool GetEnvTracksPitch() const noexcept { return m_envTracksPitch.load(std::memory_order_relaxed); }
    // Both move the edit generation: a voice's steady chunk trusts it for
    // them. Audio thread.
    void SetReversed(bool on) noexcept
    {
        m_isReversed.store(on, std::memory_order_relaxed);
        Edited();
    }
    void SetEnvTracksPitch(bool on) noexcept
    {
        m_envTracksPitch.store(on, std::memory_order_relaxed);
        Edited();
    }
    // -1 stays -1; anything else is 1. Audio thread.
    void SetPhasePosition(float value) noexcept;
    float GetPhasePosition() const noexcept { return m_phasePosition.load(std::memory_order_relaxed); }

    // The empty name is the default one. The audio thread renames a layer
    // while the editor reads it: a reader on another thread copies the name
    // with LoadRelaxedInto.
    const VFoundation::VFixedString<64>& GetName() const noexcept { return m_name; }
    void SetName(const char* name) noexcept;
    void SetNameToDefault() noexcept;
    bool IsNameDefault() const noexcept;

    // The time-stretch switches, from their rows' base values. Audio thread.
    bool UsesTimeStretch() const noexcept;
    bool DoesTimeStretchTrackHostBPM() const noexcept;
    int GetTimeStretchOptions() const noexcept;

    // The envelope hold that lets a one-shot sound for its region (1 for a
    // length-bound layer); nothing without audio. Audio thread.
    void ResetHoldTime(bool accountForPitch, bool setAmpHold, bool setFreeHold) noexcept;
    // Coarse and fine tune so that the loop plays at the tempo. Audio thread.
    void TuneToBPM(float bpm) noexcept;

    // ---- Parameter rows

    // Column 0: every base value back to its default (depths stay);
    // otherwise that depth 0 in every row. The chain clears the same source.
    // The has-modulation flags stay as they were. Audio thread.
    void RemoveAllModulation(Defines::QuellixSources column) noexcept;

    // Column 0 limited to 0 .. 1 (flags untouched), others to -1 .. 1 with the
    // row's flag recomputed; an unknown parameter or column is ignored (0
    // read). Audio thread.
    void SetLayerParameter(LayerParameters parameter, float value, Defines::QuellixSources column) noexcept;
    float GetLayerParameter(LayerParameters parameter, Defines::QuellixSources column) const noexcept;
    // The live aligned row of 29 cells; it never moves while the layer lives.
    // Null for an unknown parameter. Audio thread.
    const float* GetLayerParameterAndItsModulation(LayerParameters parameter) const noexcept;
    // The base defaults (the hold rows -1), 0 for depth columns and unknown
    // parameters. Any thread.
    static float GetDefaultLayerParameter(LayerParameters parameter, Defines::QuellixSources column) noexcept;
    static float GetDefaultParameter(LayerParameters parameter, Defines::QuellixSources column) noexcept
    {
        return GetDefaultLayerParameter(parameter, column);
    }
    // The cached flag: some depth of the row is at least 1e-6 in magnitude. Audio thread.
    bool DoesParameterHaveModulation(LayerParameters parameter) const noexcept;
    void UpdateHasModulation(LayerParameters parameter) noexcept;
    void UpdateAllHasModulation() noexcept;
    // Any row with a depth of at least 1e-6 in that column. Audio thread.
    bool DoAnyParameterHaveModulationFromSource(Defines::QuellixSources column) const noexcept;
    // Bit c (1 .. 28) set for a depth of at least 1e-6. Any thread.
    uint32_t GetLayerParameterModulationBitField(LayerParameters parameter) const noexcept;
    // The stored base, unlimited, when the row is not modulated; otherwise the
    // row's dot product with the 29 source values (column 0 = 1), limited to
    // 0 .. 1. Audio thread.
    float GetModulatedParameterValue(LayerParameters parameter, const float* values) const noexcept;
    // Moves on with every write of a row cell or depth flag, the playback
    // and synthesis modes, the phase, the direction, the pitch tracking, the
    // audio file, the output location, a send cell or (other than by the
    // stage's own gain and pan) the fader, copies, swaps, resets and restores
    // too, so a reader that saw the same number twice saw the same rows,
    // modes, file and mix. Published after the write: a reader that sees a new number sees
    // the write before it. Audio thread.
    uint32_t GetEditGeneration() const noexcept { return m_editGeneration.load(std::memory_order_acquire); }

    // ---- Names

    // The row keys; five are replaced at class initialisation ("LayerGain",
    // "LayerPan", "Cutoff", "Resonance", "PreDelayTime"). Throws
    // std::out_of_range outside the enumeration. Any thread after start-up.
    static const std::string& ToString(LayerParameters parameter);
    // Start-up only; throws as ToString does.
    static void ReplaceLayerParameters(LayerParameters parameter, const std::string& text);
    // The mode names files store ("Self", "One shot", "Sampler", ...); the
    // empty text outside the enumeration. Any thread after start-up.
    static const std::string& ToString(LayerCutMode mode) noexcept;
    static const std::string& ToString(LayerPlaybackMode mode) noexcept;
    static const std::string& ToString(LayerSynthesisMode mode) noexcept;
    static const std::string& ToString(LayerTimestretchMode mode) noexcept;
    // The value of the byte-exact name, or the enumeration's count. Any thread.
    static int StringToLayerCutMode(const std::string& text) noexcept;
    static int StringToLayerPlaybackMode(const std::string& text) noexcept;
    static int StringToLayerSynthesisMode(const std::string& text) noexcept;
    static int StringToLayerTimestretchMode(const std::string& text) noexcept;

    // ---- Texts and mapping ranges of the parameters (editor thread)

    // The value box's converter of a parameter; the percent one outside the
    // enumeration.
    static ConversionFunctions GetLayerParameterConversionFunction(int parameter);
    // Minimum, maximum and increment of a binding's range.
    static ParameterRows::Range GetParameterMinMaxRange(int parameter) noexcept;
    static float ConvertValueToMinMaxRange(int parameter, float value) noexcept;
    static float ConvertValueFromMinMaxRange(int parameter, float value) noexcept;

    // ---- Copy, exchange and reset (audio thread when allocate is false)

    // Every setting but the audio file and the chain.
    void CopyFrom(const Layer& other) noexcept;
    // The settings, the chain's contents and, last, the audio file.
    void CopyFrom(const Layer& other, bool allocate) noexcept override;
    // Everything but identity and delegate.
    void SwapWith(Layer& other, bool allocate) noexcept override;
    // Drops the audio file and the name, then ResetStateParameters.
    void ResetState(bool allocate) noexcept override;
    void ResetStateParameters(bool allocate) noexcept;
    // The two envelopes' base values back to their defaults, then the holds
    // derived again.
    void ResetEnvelopeState() noexcept;

    // The layer node: mixing parts, chain, regions, flags, split, name, the
    // 1218 cells, modes and the audio file's stored path. Storing also
    // limits the cells and normalises the regions in the layer. Loader and
    // saving threads, on a layer no voice plays.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // The field the layer-message handler writes directly. Audio thread.
    std::atomic<int> m_cutMode;

private:
    void ResetParameters() noexcept;
    void CopySettingsFrom(const Layer& other) noexcept;
    void SetBase(LayerParameters parameter, float value) noexcept;
    void Edited() noexcept { m_editGeneration.store(ParameterRows::NextEditGeneration(), std::memory_order_release); }
    // The routing, the sends and the fader move the generation as the rows do.
    void MixingPartEdited() noexcept override { Edited(); }
    float Base(LayerParameters parameter) const noexcept;
    void SerializeVelocitySplit(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);
    void ConvertOlderVersion(const VFoundation::SerializationNode& node, unsigned version);
    void ConvertOlderRoutings(VFoundation::SerializationNode& node);
    void RestoreModes(const VFoundation::SerializationNode& node);
    void RestoreAudioFile(const VFoundation::SerializationNode& node, bool hadRegion);
    static void ReplaceDisplayNames();

    ILayerSerializationDelegate* m_delegate;
    VDSP::SongInfo* m_songInfo;
    unsigned m_engineIndex;
    unsigned m_padIndex;
    unsigned m_layerIndex;
    VFoundation::VFixedString<64> m_name;
    VFoundation::VObjectRef<AudioFile> m_audioFile;
    AudioFileMarkers m_startEndMarkers;
    AudioFileMarkers m_loopMarkers;
    // What the voices read each chunk, together: the modes, the generation,
    // the direction and the pitch tracking.
    std::atomic<int> m_playbackMode;
    std::atomic<int> m_synthesisMode;
    std::atomic<float> m_phasePosition;
    std::atomic<uint32_t> m_editGeneration{ParameterRows::NextEditGeneration()};
    std::atomic<bool> m_isReversed;
    std::atomic<bool> m_envTracksPitch;
    ParameterRows::AlignedRow m_parameters[kNumberOfLayerParameters];
    bool m_hasModulation[kNumberOfLayerParameters];
    LayerVelocitySplit m_velocitySplit;

public:
    LayerVelocitySplit& GetVelocitySplit() noexcept { return m_velocitySplit; }
    const LayerVelocitySplit& GetVelocitySplit() const noexcept { return m_velocitySplit; }
};
