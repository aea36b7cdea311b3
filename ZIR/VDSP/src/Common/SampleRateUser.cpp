/*
 * Stores the rates it is given and derives the reciprocal and half rate, so rate must be nonzero.
 */
#include "SampleRateUser.h"

namespace VDSP {

void SampleRateUser::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    m_overSampleFactor = overSampleFactor;
    m_sampleRate = rate;
    m_baseSampleRate = baseRate;
    m_invSampleRate = 1.0f / rate;
    m_halfSampleRate = rate * 0.5f;
}

} // namespace VDSP
