#pragma once
// One sample layer of a pad. Stand-in: data only (identity, parameter rows,
// velocity split, modes, lock and the mixing parts); it holds no audio, so a
// real layer never counts as valid and pads store none of these layers.
// Audio-thread entries say so; everything else runs off the audio thread on
// objects not yet shared.

#include "AudioOutputObject.h"
#include "AuxSendingObject.h"
#include "Defines.h"
#include "EffectChainUser.h"
#include "ICopyableObject.h"
#include "LayerVelocitySplit.h"
#include "LockableObject.h"
#include "MixableObject.h"
#include "ParameterRows.h"
#include "VFixedString.h"
#include "VObject.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace VDSP {
class SongInfo;
}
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

    enum LayerPlaybackMode : int
    {
        OneShot = 0,
        OneShotLengthBound = 1,
        Gated = 2,
        Looping = 3,
    };

    Layer(unsigned engineIndex, unsigned padIndex, unsigned layerIndex, ILayerSerializationDelegate* delegate,
          VDSP::SongInfo* songInfo);
    ~Layer() override;

    // Stores the identity and hands it to the chain. Audio thread.
    void Initialize(unsigned engineIndex, unsigned padIndex, unsigned layerIndex) noexcept;
    unsigned GetEngineIndex() const noexcept { return m_engineIndex; }
    unsigned GetPadIndex() const noexcept { return m_padIndex; }
    unsigned GetLayerIndex() const noexcept { return m_layerIndex; }
    // Audio thread.
    void UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept;

    // True when the layer holds playable audio. Audio thread.
    bool IsWaveformValid() const noexcept { return m_hasWaveform.load(std::memory_order_relaxed); }
    // In place of loading audio until layers hold audio files: marks the layer
    // as holding playable audio.
    void SetWaveformPresentForStandIn(bool present) noexcept;
    // Audio thread.
    void ClearAudioFile() noexcept;
    void ForceClearAllSamples() noexcept;
    void Panic() noexcept;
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

    // The row keys; five are replaced at class initialisation ("LayerGain",
    // "LayerPan", "Cutoff", "Resonance", "PreDelayTime"). Throws
    // std::out_of_range outside the enumeration. Any thread after start-up.
    static const std::string& ToString(LayerParameters parameter);
    // Start-up only; throws as ToString does.
    static void ReplaceLayerParameters(LayerParameters parameter, const std::string& text);

    // 0 .. 3; other values are ignored. Audio thread.
    void SetLayerPlaybackMode(int mode) noexcept;
    int GetLayerPlaybackMode() const noexcept { return m_playbackMode.load(std::memory_order_relaxed); }
    LayerVelocitySplit& GetVelocitySplit() noexcept { return m_velocitySplit; }
    const LayerVelocitySplit& GetVelocitySplit() const noexcept { return m_velocitySplit; }

    // Copy and swap hand the allocate flag on to the chain; swap and reset run
    // on the audio thread.
    void CopyFrom(const Layer& other, bool allocate) override;
    void SwapWith(Layer& other, bool allocate) override;
    void ResetState(bool allocate) override;

    // Lock, mix, output, chain and aux sends.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    void ResetParameters() noexcept;
    static void ReplaceDisplayNames();

    ILayerSerializationDelegate* m_delegate;
    VDSP::SongInfo* m_songInfo;
    unsigned m_engineIndex;
    unsigned m_padIndex;
    unsigned m_layerIndex;
    std::atomic<bool> m_hasWaveform;
    std::atomic<int> m_playbackMode;
    LayerVelocitySplit m_velocitySplit;
    ParameterRows::AlignedRow m_parameters[kNumberOfLayerParameters];
    bool m_hasModulation[kNumberOfLayerParameters];
};
