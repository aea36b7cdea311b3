#pragma once
// A linear crossfade of a stereo dry and wet signal with an output gain,
// both gliding across each block.

namespace VDSP {

class WetDryMixer
{
public:
    WetDryMixer() = default;
    virtual ~WetDryMixer() = default;

    // Audio thread: mix 0 (dry) .. 1 (wet); gain on the 2 g^3 scale.
    void Initialize(float mix, float gain) noexcept;
    // Audio thread: k is the inverse block length; the outputs may alias any
    // input.
    void Process(const float* dryL, const float* dryR, const float* wetL, const float* wetR, float* outL, float* outR,
                 unsigned count, float k) noexcept;

    float m_currentMix = 0.75f;
    float m_targetMix = 0.75f;
    float m_currentGain = 1.0f;
    float m_targetGain = 1.0f;
};

} // namespace VDSP
