#pragma once
// The drum-dynamics core: four envelope followers on one detector signal. A
// fast against a slow follower gives the transient amount, two sustain
// followers the sustain amount; each, scaled by its control, becomes a cubed
// gain factor on one or two channels.

#include "EnvelopeFollower.h"
#include "VFloatVector.h"

namespace VDSP {

class DrumDynamics
{
public:
    DrumDynamics() = default;
    DrumDynamics(const DrumDynamics&) = delete;
    DrumDynamics& operator=(const DrumDynamics&) = delete;
    virtual ~DrumDynamics() = default;

    // Audio thread at stream start: stores the rates, passes them to the
    // followers and returns them to their base settings.
    virtual void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept;
    // Set-up: n zeroed floats per follower buffer (allocates).
    void SetBlockSize(int n);
    // Audio thread: the three controls in 0..1 (0.5 neutral for attack and
    // sustain).
    void Initialize(float attack, float sustain, float speed) noexcept;
    // Audio thread: n must not exceed the block size; the last argument is
    // not used.
    void Process(const float* inL, const float* inR, const float* detector, float* outL, float* outR, int n,
                 float) noexcept;
    void Process(const float* in, const float* detector, float* out, int n, float) noexcept;

    int BlockSize() const { return static_cast<int>(m_buffers[0].GetLength()); }

    int m_overSampleFactor = 0;
    float m_sampleRate = 0.0f;
    float m_baseSampleRate = 0.0f;
    float m_invSampleRate = 0.0f;
    float m_halfSampleRate = 0.0f;
    EnvelopeFollower m_followers[4];
    float m_attackFactor = 0.0f;
    float m_sustainFactor = 0.5f;

private:
    void RunFollowers(const float* detector, int n) noexcept;
    float Gain(int i) const noexcept;

    VFoundation::VFloatVector m_buffers[4];
};

} // namespace VDSP
