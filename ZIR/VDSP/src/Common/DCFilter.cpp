/*
 * Removes DC by following the slow average of the input in a one-pole state and putting out the
 * input minus that state. SetSampleRate must run first: with the coefficient still 0 the states
 * would not follow the input.
 */
#include "DCFilter.h"

#include <cmath>

namespace VDSP {

void DCFilter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    // The constant is 2 pi times 10 Hz; at 48000 Hz the coefficient is about 0.00131.
    m_coefficient = 1.0f - expf(-62.831856f * (1.0f / rate));
    m_stateLeft = 0.0f;
    m_stateRight = 0.0f;
}

void DCFilter::Process(const float* in, float* out, unsigned count) noexcept
{
    m_stateLeft -= m_offset;
    m_offset = -m_offset;
    const float k = m_coefficient;
    float s = m_stateLeft;
    for (unsigned i = 0; i < count; ++i)
    {
        const float y = in[i] - s;
        s = k * y + s;
        out[i] = y;
    }
    m_stateLeft = s;
}

void DCFilter::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count) noexcept
{
    m_stateLeft -= m_offset;
    m_stateRight += m_offset;
    const float k = m_coefficient;
    float sL = m_stateLeft, sR = m_stateRight;
    for (unsigned i = 0; i < count; ++i)
    {
        const float yL = inL[i] - sL;
        sL = k * yL + sL;
        outL[i] = yL;
        const float yR = inR[i] - sR;
        sR = k * yR + sR;
        outR[i] = yR;
    }
    m_stateLeft = sL;
    m_stateRight = sR;
}

} // namespace VDSP
