/*
 * Follows each channel's peak and scales down samples while that peak is at or above 1; the
 * envelope carries over between blocks.
 */
#include "StereoLimiter.h"

#include "SoftSaturator.h"

#include <cmath>

namespace VDSP {

void Limiter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    // The envelope falls to 1% in 600 ms: at 48 kHz that is 28800 samples.
    m_releaseCoefficient = std::pow(0.01f, 1.0f / (600.0f * rate * 0.001f));
}

void Limiter::Process(const float* in, float* out, unsigned count) noexcept
{
    float envelope = m_envelope - m_offset;
    m_offset = -m_offset;
    const float r = m_releaseCoefficient;
    for (unsigned i = 0; i < count; ++i)
    {
        const float x = in[i];
        const float a = std::fabs(x);
        // The envelope never drops below the current magnitude, so x / envelope stays within +-1.
        // The division happens only from 1 upwards, so never by zero.
        envelope = a > envelope ? a : a + (envelope - a) * r;
        out[i] = envelope >= 1.0f ? SoftSaturator::Saturate(x / envelope) : x;
    }
    m_envelope = envelope;
}

void StereoLimiter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_left.SetSampleRate(rate, baseRate, overSampleFactor);
    m_right.SetSampleRate(rate, baseRate, overSampleFactor);
}

void StereoLimiter::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count) noexcept
{
    m_left.Process(inL, outL, count);
    m_right.Process(inR, outR, count);
}

} // namespace VDSP
