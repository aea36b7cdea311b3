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
#include "VFixedString.h"
#include "VObject.h"

#include <atomic>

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

    enum LayerParameters : int
    {
        Gain = 0,
        Pan = 1,
        Octave = 4,
        CoarseTune = 5,
        kNumberOfLayerParameters = 42,
    };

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
    // Column 0: every base value back to its default; otherwise that depth 0.
    void RemoveAllModulation(Defines::QuellixSources column) noexcept;

    // Column 0 limited to 0 .. 1, others to -1 .. 1; an unknown parameter or
    // column is ignored (0 read). Audio thread.
    void SetLayerParameter(LayerParameters parameter, float value, Defines::QuellixSources column) noexcept;
    float GetLayerParameter(LayerParameters parameter, Defines::QuellixSources column) const noexcept;
    static float GetDefaultParameter(LayerParameters parameter, Defines::QuellixSources column) noexcept;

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

    ILayerSerializationDelegate* m_delegate;
    VDSP::SongInfo* m_songInfo;
    unsigned m_engineIndex;
    unsigned m_padIndex;
    unsigned m_layerIndex;
    std::atomic<bool> m_hasWaveform;
    std::atomic<int> m_playbackMode;
    LayerVelocitySplit m_velocitySplit;
    float m_parameters[kNumberOfLayerParameters][Defines::kNumberOfQuellixSources];
};
