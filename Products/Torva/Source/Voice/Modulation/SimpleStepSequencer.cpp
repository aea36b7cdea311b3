/*
 * Plays a table of step values as a per-sample signal and can smooth the result. Process stores
 * the settings of its block, so that a later Reset can move with them. In free mode it calls
 * Advance after each sample, which counts time and calls Move at a step boundary. Every change of
 * step ends in SetStep, which keeps the index inside the table.
 */
#include "SimpleStepSequencer.h"

#include "RelaxedCell.h"

#include <algorithm>
#include <cmath>

void SlewGenertor::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    // No valid time is negative, so the next Process finds a difference and recalculates both
    // coefficients at the new rate.
    m_riseTime = m_fallTime = -1.0f;
}

void SlewGenertor::Process(const float* in, float* out, int length, float riseTime, float fallTime) noexcept
{
    if (riseTime != m_riseTime || fallTime != m_fallTime)
    {
        m_riseTime = riseTime;
        m_fallTime = fallTime;
        // A time of 0.01 s at 48000 Hz spans 480 samples and gives about 0.9979, so roughly 37 %
        // of a jump is left after that time. The floor avoids a division by zero; a time of 0 then
        // follows the input at once.
        m_rise = std::exp(-1.0f / (std::max(riseTime, 1e-8f) * m_sampleRate));
        m_fall = fallTime == riseTime ? m_rise : std::exp(-1.0f / (std::max(fallTime, 1e-8f) * m_sampleRate));
    }
    const float rise = m_rise;
    const float fall = m_fall;
    float state = m_state;
    for (int i = 0; i < length; ++i)
    {
        const float x = std::fabs(in[i]);
        const float a = state < x ? rise : fall;
        state = (state - x) * a + x;
        out[i] = state;
    }
    m_state = state;
}

SimpleStepSequencer::SimpleStepSequencer()
{
    for (int k = 0; k < kNumberOfSteps; ++k) m_stepValues[k] = static_cast<float>(k) / 16.0f;
}

void SimpleStepSequencer::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_slew.SetSampleRate(rate, baseRate, overSampleFactor);
}

void SimpleStepSequencer::SetStepValue(int index, float value) noexcept
{
    if (index < 0 || index >= kNumberOfSteps) return;
    StoreRelaxed(m_stepValues[index], value);
}

float SimpleStepSequencer::GetStepValue(int index) const noexcept
{
    if (index < 0 || index >= kNumberOfSteps) return 0.0f;
    return LoadRelaxed(m_stepValues[index]);
}

int SimpleStepSequencer::GetCurrentStep() const noexcept
{
    return LoadRelaxed(m_step);
}

void SimpleStepSequencer::SetStep(int step) noexcept
{
    StoreRelaxed(m_step, std::clamp(step, 0, kNumberOfSteps - 1));
}

void SimpleStepSequencer::Move(int last, bool drunk, bool reverse) noexcept
{
    bool forward = !reverse;
    if (drunk)
    {
        const float r = m_randomiser.GetWhite(0.0f, 1.0f);
        // The walk favours the chosen direction: evenly spread draws go forward about 60 % of the
        // time normally and 40 % in reverse.
        forward = reverse ? !(r < 0.6f) : r >= 0.4f;
    }
    // The comparison with last also catches a step left outside a shortened loop. With last 3 and
    // step 9, a forward move goes to 0, while a backward one walks down through 8.
    if (forward)
        SetStep(m_step >= last ? 0 : m_step + 1);
    else
        SetStep(m_step <= 0 ? last : m_step - 1);
}

void SimpleStepSequencer::Advance(int last, int samplesPerStep, bool drunk, bool reverse) noexcept
{
    if (!reverse)
    {
        // Testing for at least the step length also ends the step when the length shrinks below
        // the count already reached.
        if (++m_counter >= samplesPerStep)
        {
            m_counter = 0;
            Move(last, drunk, reverse);
        }
        return;
    }
    // Reverse counts down and moves on the call that finds 0. With 4 samples per step the counter
    // goes 3, 2, 1, 0 between moves.
    if (m_counter <= 0)
    {
        m_counter = samplesPerStep - 1;
        Move(last, drunk, reverse);
    }
    else
    {
        --m_counter;
    }
}

void SimpleStepSequencer::Reset(int step) noexcept
{
    // Process stores at least 1 here, so 0 means no block has run yet and m_lastStepIndex still
    // has its initial value, one past the table.
    if (m_trig && m_samplesPerStep != 0)
        Move(m_lastStepIndex, m_drunk, m_reverse);
    else
        SetStep(step);
    m_counter = 0;
}

void SimpleStepSequencer::ResetFromHostOrPattern(int step) noexcept
{
    SetStep(step);
    m_counter = 0;
}

void SimpleStepSequencer::Process(float* block, int length, int samplesPerStep, bool drunk, bool reverse, bool trig,
                                  int lastStepIndex, float slew) noexcept
{
    // A step of no samples would stall the reverse count; a step index past
    // the table would read beyond it.
    samplesPerStep = std::max(samplesPerStep, 1);
    lastStepIndex = std::clamp(lastStepIndex, 0, kNumberOfSteps - 1);
    m_trig = trig;
    m_reverse = reverse;
    m_drunk = drunk;
    m_lastStepIndex = lastStepIndex;
    m_samplesPerStep = samplesPerStep;
    const bool advancing = !trig && m_running;
    for (int i = 0; i < length; ++i)
    {
        block[i] = m_stepValues[m_step];
        if (advancing) Advance(lastStepIndex, samplesPerStep, drunk, reverse);
    }
    // Slew 0.25 becomes a rise and fall time of 0.5 s. Near 0 the smoother is skipped and its
    // state stays as the last smoothed block left it.
    if (std::fabs(2.0f * slew) >= 0.000001f) m_slew.Process(block, block, length, 2.0f * slew, 2.0f * slew);
}

void SimpleStepSequencer::GetVisualization(float* curve, int count, int last, const float* stepValues, float slew)
{
    if (count <= 0) return;
    last = std::clamp(last, 0, kNumberOfSteps - 1);
    // For 100 points and 16 steps each step gets 6 points, and the last one also takes the 4 left
    // over. The minimum of 1 prevents a division by zero when there are fewer points than steps.
    const int perStep = std::max(count / (last + 1), 1);
    for (int i = 0; i < count; ++i) curve[i] = LoadRelaxed(stepValues[std::min(i / perStep, last)]);
    if (std::fabs(slew) < 0.000001f) return;
    const float a = std::exp(-1.0f / (static_cast<float>(perStep) * slew));
    float state = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float x = std::fabs(curve[i]);
        state = (state - x) * a + x;
        curve[i] = state;
    }
}
