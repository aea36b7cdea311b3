/*
 * Reduces the signal's bit depth and sample rate, sends it through the optional delay line and
 * removes DC at the end. DigitalDelay sets its DigitalDistortion and the line's low-pass from the
 * same target rate, so repeats darken with the reduction. Initialize has to follow SetSampleRate,
 * because the hold period is computed from the stream rate.
 */
#include "DigitalDelay.h"

#include <algorithm>
#include <cmath>

namespace VDSP
{

void DigitalDistortion::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_dcFilter.SetSampleRate(rate, baseRate, overSampleFactor);
}

void DigitalDistortion::Initialize(float bits, float targetRate) noexcept
{
    m_levels = std::exp2(std::max(bits, 1.0f));
    m_holdPeriod = m_sampleRate / std::max(targetRate, 100.0f);
}

void DigitalDistortion::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count) noexcept
{
    for (unsigned i = 0; i < count; ++i)
    {
        m_holdCounter += 1.0f;
        // At 48 kHz and a target of 12 kHz the period is 4, so every fourth sample is captured.
        // The counter restarts from 0, so a period of 1.84 holds for 2 samples.
        if (m_holdCounter >= m_holdPeriod)
        {
            m_holdCounter = 0.0f;
            m_heldLeft = std::floor(inL[i] * m_levels) / m_levels;
            m_heldRight = std::floor(inR[i] * m_levels) / m_levels;
        }
        outL[i] = m_heldLeft;
        outR[i] = m_heldRight;
    }
    // floor rounds down and shifts the signal by half a step on average, which the DC blocker
    // removes.
    m_dcFilter.Process(outL, outR, outL, outR, count);
}

void DigitalDelay::ConvertValue01ToBitDepthAndSampleRate(float v, float& bits, float& targetRate) noexcept
{
    // The caller's stream rate is saved before targetRate is overwritten. v = 0.25 gives 10 bits
    // and 18532.5 Hz; the ranges join at 26040 and 44100 Hz, and from 20 bits up the rate is the
    // stream's own.
    const float streamRate = targetRate;
    bits = std::pow(v, 1.5f) * 16.0f + 8.0f;
    if (bits < 12.0f)
        targetRate = 11025.0f + std::clamp((bits - 8.0f) / 4.0f, 0.0f, 1.0f) * 15015.0f;
    else if (bits < 16.0f)
        targetRate = 26040.0f + std::clamp((bits - 12.0f) / 4.0f, 0.0f, 1.0f) * 18060.0f;
    else
        targetRate = 44100.0f + (streamRate - 44100.0f) * std::clamp((bits - 16.0f) / 4.0f, 0.0f, 1.0f);
}

void DigitalDelay::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    DelayProcessor::SetSampleRate(rate, baseRate, overSampleFactor);
    m_distortion.SetSampleRate(rate, baseRate, overSampleFactor);
}

void DigitalDelay::Initialize(float bits, float targetRate, float smoothness) noexcept
{
    m_distortion.Initialize(bits, targetRate);
    if (m_delayBuffer != nullptr)
    {
        const auto glide = static_cast<unsigned>((1.0f - smoothness) * 47.0f + 3.0f);
        m_delayBuffer->SetModellingParameters(glide, glide, targetRate * 0.5f);
    }
}

void DigitalDelay::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                           float invCount) noexcept
{
    // Work in pieces of the work buffers so a longer block cannot overrun them.
    const auto capacity = static_cast<unsigned>(m_workL.size());
    // An empty work buffer would keep the loop below from advancing.
    if (capacity == 0)
    {
        std::fill_n(outL, count, 0.0f);
        std::fill_n(outR, count, 0.0f);
        return;
    }
    for (unsigned at = 0; at < count; at += capacity)
    {
        const unsigned n = std::min(capacity, count - at);
        m_distortion.Process(inL + at, inR + at, m_workL.data(), m_workR.data(), n);
        if (m_delayBuffer != nullptr)
        {
            m_delayBuffer->Process(m_workL.data(), m_workR.data(), outL + at, outR + at, n, invCount);
        }
        else
        {
            std::copy_n(m_workL.data(), n, outL + at);
            std::copy_n(m_workR.data(), n, outR + at);
        }
        m_outputDCFilter.Process(outL + at, outR + at, outL + at, outR + at, n);
    }
}

} // namespace VDSP
