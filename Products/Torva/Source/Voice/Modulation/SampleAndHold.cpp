/*
 * Turns random draws into a control signal, one value per sample, plus a preview curve. Process
 * sets the period and ramp increment from the rate, then calls NewTarget whenever the counter
 * reaches the period. NewTarget makes the old target the previous value and prepares the range and
 * direction that Process ramps through.
 */
#include "SampleAndHold.h"

#include <climits>
#include <cmath>

void SampleAndHold::NewTarget() noexcept
{
    m_randomiser.Seed();
    m_counter = 0;
    m_previous = m_target;
    m_target = m_randomiser.GetWhite(0.0f, 1.0f);
    m_range = std::fabs(m_target - m_previous);
    m_rising = m_target > m_previous;
    m_low = m_rising ? m_previous : m_target;
    // A falling segment runs the ramp from 1 down to 0 above the lower end, so one formula serves
    // both directions.
    m_ramp = m_rising ? 0.0f : 1.0f;
    m_signedIncrement = m_rising ? m_increment : -m_increment;
}

void SampleAndHold::Reset(float phase) noexcept
{
    m_randomiser.Seed();
    m_target = m_randomiser.GetWhite(0.0f, 1.0f);
    // NewTarget moves the draw above into the previous value, so both ends are fresh.
    NewTarget();
    const double counter = std::floor(static_cast<double>(m_period) * static_cast<double>(phase));
    // With a period of 1000, phase 0.25 gives 250, leaving 750 samples. The limits keep the cast
    // within the int range.
    m_counter = counter > 0.0 ? (counter < double(INT_MAX) ? static_cast<int>(counter) : INT_MAX) : 0;
}

void SampleAndHold::Process(float* block, int length, float frequency, float slew) noexcept
{
    // A very slow free rate has periods past the integer range; a rate of 0
    // or less has none at all. Both hold the longest period there is.
    const double period = frequency > 0.0f ? std::trunc(double(m_sampleRate) / double(frequency)) : double(INT_MAX);
    m_period = period < 1.0 ? 1 : (period > double(INT_MAX) ? INT_MAX : static_cast<int>(period));
    m_increment = 1.0f / static_cast<float>(m_period);
    m_slew = slew;
    m_signedIncrement = m_rising ? m_increment : -m_increment;
    const float exponent = 1.0f + 4.0f * slew;
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        m_ramp += m_signedIncrement;
        const float r = m_ramp < 0.0f ? 0.0f : (m_ramp > 1.0f ? 1.0f : m_ramp);
        // Slew 0.5 gives exponent 3, so a half-way ramp contributes 0.125 of the range.
        const float glide = std::pow(r, exponent) * m_range + m_low;
        const float out = slew * glide + (1.0f - slew) * m_previous;
        sum += out;
        block[i] = out;
        if (++m_counter >= m_period) NewTarget();
    }
    if (length > 0) m_average.Add(sum, length);
}

void SampleAndHold::GetVisualization(float* curve, int count, float phase, float /*rate*/, float /*slew*/)
{
    if (count <= 0) return;
    VFoundation::VRandMT twister;
    const float step = 2.0f / static_cast<float>(count);
    float value = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        phase += step;
        if (phase >= 1.0f)
        {
            phase -= 1.0f;
            value = static_cast<float>(twister() * (1.0 / 4294967296.0));
        }
        curve[i] = value;
    }
}
