/*
 * Colours a stereo signal and, when a delay line is present, sends it through that line. Each
 * channel is copied to a work buffer, compressed if there is a line, held at its own period, freed
 * of DC and saturated; the line's output is saturated once more before the last DC filter. Hold
 * counters and held samples live in the object, so the staircase runs on unbroken across pieces
 * and blocks.
 */
#include "BBDDelay.h"

#include "SoftSaturator.h"

#include <algorithm>
#include <cmath>

namespace VDSP
{

namespace
{

inline void SaturateInPlace(float* x, unsigned count) noexcept
{
    for (unsigned i = 0; i < count; ++i)
        x[i] = SoftSaturator::Saturate(x[i]);
}

} // namespace

// 300 ms over 512 stages gives a clock of 512 / 0.6 = 853.3, and 8192 / 853.3 = 9.6 is floored to
// 9. A time of 0 makes the clock infinite and the period 0, which turns the hold off.
unsigned BBDDelay::HoldPeriod(float timeMs, float stages) noexcept
{
    // Two clock phases per stage: the clock runs at stages / (2 x time).
    const float period = std::floor(8192.0f / (stages / (timeMs * 0.001f * 2.0f)));
    return period > 0.0f ? static_cast<unsigned>(period) : 0u;
}

void BBDDelay::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    DelayProcessor::SetSampleRate(rate, baseRate, overSampleFactor);
    for (auto& compander : m_compander)
        compander.SetSampleRate(rate, baseRate, overSampleFactor);
    m_dcFilter.SetSampleRate(rate, baseRate, overSampleFactor);
}

void BBDDelay::SetBlockSize(unsigned n)
{
    DelayProcessor::SetBlockSize(n);
    for (auto& compander : m_compander)
        compander.SetBlockSize(n);
}

// Changes only the periods and the line's settings; counters and held samples carry on, so a time
// change does not restart the hold. Keep smoothness within 0..1, since a negative sum cannot be
// converted to unsigned.
void BBDDelay::Initialize(float timeLeftMs, float timeRightMs, float stages, float smoothness) noexcept
{
    m_holdPeriod[0] = HoldPeriod(timeLeftMs, stages);
    m_holdPeriod[1] = HoldPeriod(timeRightMs, stages);
    if (m_delayBuffer != nullptr)
    {
        const float rough = 1.0f - smoothness;
        m_delayBuffer->SetModellingParameters(static_cast<unsigned>(207.0f * rough + 3.0f),
                                              static_cast<unsigned>(187.0f * rough + 3.0f), 10000.0f);
    }
}

// Each output is half the current held sample and half a glide from the previous one towards it.
// With a period of 4 the current sample weighs 0.5, 0.625, 0.75 and 0.875 before the next is
// taken. A period of 1 averages neighbouring samples.
void BBDDelay::Hold(int c, float* x, unsigned count) noexcept
{
    const unsigned period = m_holdPeriod[c];
    if (period == 0)
        return;
    const float invPeriod = 1.0f / static_cast<float>(period);
    unsigned counter = m_holdCounter[c];
    float previous = m_previousHeld[c];
    float current = m_currentHeld[c];
    for (unsigned i = 0; i < count; ++i)
    {
        // A shorter period after a time change takes the next sample at once.
        if (++counter >= period)
        {
            previous = current;
            current = x[i];
            counter = 0;
        }
        const float f = static_cast<float>(counter) * invPeriod;
        x[i] = 0.5f * current + 0.5f * (f * current + (1.0f - f) * previous);
    }
    m_holdCounter[c] = counter;
    m_previousHeld[c] = previous;
    m_currentHeld[c] = current;
}

void BBDDelay::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                       float invCount) noexcept
{
    // Without work buffers the output is silence, not the dry input.
    const auto capacity = static_cast<unsigned>(m_workL.size());
    if (capacity == 0)
    {
        std::fill_n(outL, count, 0.0f);
        std::fill_n(outR, count, 0.0f);
        return;
    }
    float* workL = m_workL.data();
    float* workR = m_workR.data();
    for (unsigned at = 0; at < count; at += capacity)
    {
        const unsigned n = std::min(capacity, count - at);
        // Both inputs are copied before either output is written, so a caller may process in
        // place.
        std::copy_n(inL + at, n, workL);
        std::copy_n(inR + at, n, workR);
        if (m_delayBuffer != nullptr)
        {
            m_compander[0].Compress(workL, workL, n, invCount);
            m_compander[1].Compress(workR, workR, n, invCount);
        }
        Hold(0, workL, n);
        Hold(1, workR, n);
        m_dcFilter.Process(workL, workR, workL, workR, n);
        SaturateInPlace(workL, n);
        SaturateInPlace(workR, n);
        if (m_delayBuffer != nullptr)
        {
            m_delayBuffer->Process(workL, workR, outL + at, outR + at, n, invCount);
            SaturateInPlace(outL + at, n);
            SaturateInPlace(outR + at, n);
        }
        else
        {
            std::copy_n(workL, n, outL + at);
            std::copy_n(workR, n, outR + at);
        }
        m_outputDCFilter.Process(outL + at, outR + at, outL + at, outR + at, n);
    }
}

} // namespace VDSP
