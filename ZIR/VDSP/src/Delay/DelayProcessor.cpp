/*
 * Passes the stream rates to the DC blocker, sizes the work buffers and forwards a clear to the
 * delay line, whose pointer may be null.
 */
#include "DelayProcessor.h"

namespace VDSP
{

void DelayProcessor::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_outputDCFilter.SetSampleRate(rate, baseRate, overSampleFactor);
}

void DelayProcessor::SetBlockSize(unsigned n)
{
    m_workL.assign(n, 0.0f);
    m_workR.assign(n, 0.0f);
}

void DelayProcessor::ClearDelay() noexcept
{
    if (m_delayBuffer != nullptr)
        m_delayBuffer->ClearDelay();
}

} // namespace VDSP
