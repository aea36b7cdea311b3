#pragma once
// The output safety limiter of the distortion nodes: per channel a peak
// follower with an instant attack and a 600 ms release; while it is at or
// above full scale the samples are divided by it and soft-saturated, so the
// output stays within +-0.8125. The channels are not linked.

#include "SampleRateUser.h"

namespace VDSP {

class Limiter : public SampleRateUser
{
public:
    Limiter() = default;
    ~Limiter() override = default;

    // Set-up: the release coefficient for the rate; the envelope is kept.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread: one channel, in place allowed.
    void Process(const float* in, float* out, unsigned count) noexcept;

    float m_envelope = 0.0f;
    float m_releaseCoefficient = 0.0f;
    float m_offset = 1e-8f;
};

class StereoLimiter : public SampleRateUser
{
public:
    StereoLimiter() = default;
    ~StereoLimiter() override = default;

    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread: left, then right; in place allowed.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count) noexcept;

    Limiter m_left;
    Limiter m_right;
};

} // namespace VDSP
