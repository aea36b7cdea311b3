/*
 * Runs a linear level up to the peak and back to 0, and shapes each step with a power curve on the
 * way out. Process and GetVisualization share one stepping routine, Stages, so the editor's curve
 * follows the same arithmetic as the sound. NoteOn arms the state; Process loads it into a Stages,
 * steps it through the block and stores it back.
 */
#include "ADEnvelope.h"

#include <cmath>

namespace {

constexpr float kTiny = 0.000001f;
constexpr float kLongestStage = 5.5f;

// The per-step increment of a stage; `span` is the steps a value of 1 takes.
// A stage too short to step lasts one step.
float Increment(float peak, float value, float span) noexcept
{
    // A value near 0 would divide by almost nothing, so it yields 0 here and the next line makes
    // the whole stage one step. With a span of 50, a peak of 1 and a value of 0.5 the increment is
    // 0.04, or 25 steps.
    const float increment = std::fabs(value) >= kTiny ? peak / (value * span) : 0.0f;
    return std::fabs(increment) <= kTiny ? peak : increment;
}

// One step of the stages; false once the envelope has ended.
struct Stages
{
    float level;
    float peak;
    bool attacking;

    bool Step(float attackIncrement, float decayIncrement, float attackExponent, float decayExponent,
              float& out) noexcept
    {
        if (attacking)
        {
            level += attackIncrement;
            if (level >= peak)
            {
                level = peak;
                attacking = false;
                out = peak;
            }
            else
            {
                out = std::pow(level, attackExponent);
            }
            return true;
        }
        // The decay starts one step after the peak was put out, so the peak itself is always heard
        // for a sample.
        level -= decayIncrement;
        if (level <= 0.0f)
        {
            level = 0.0f;
            out = 0.0f;
            return false;
        }
        out = std::pow(level, decayExponent);
        return true;
    }
};

} // namespace

float ADEnvelope::CurveExponent(float curve) noexcept
{
    // The two lines meet at 0.5 with an exponent of 1; 0.25 gives 0.625 and 0.75 gives 2.5.
    return curve > 0.5f ? 6.0f * curve - 2.0f : 1.5f * curve + 0.25f;
}

void ADEnvelope::NoteOn(float peak) noexcept
{
    m_level = 0.0f;
    m_peak = peak;
    m_active = std::fabs(peak) >= kTiny;
    m_attacking = true;
}

void ADEnvelope::Process(float* block, int length, float attack, float decay, float attackCurve,
                         float decayCurve) noexcept
{
    int i = 0;
    if (m_active)
    {
        // Increments are worked out anew for each block, so a changed time bends a running stage
        // from its present level.
        const float span = kLongestStage * m_sampleRate;
        const float attackIncrement = Increment(m_peak, attack, span);
        const float decayIncrement = Increment(m_peak, decay, span);
        const float attackExponent = CurveExponent(attackCurve);
        const float decayExponent = CurveExponent(decayCurve);
        Stages stages{m_level, m_peak, m_attacking};
        for (; i < length && m_active; ++i)
            m_active = stages.Step(attackIncrement, decayIncrement, attackExponent, decayExponent, block[i]);
        m_level = stages.level;
        m_attacking = stages.attacking;
    }
    // Continues from where the envelope ended, or from 0 if it was idle.
    for (; i < length; ++i) block[i] = 0.0f;
}

void ADEnvelope::GetVisualization(float* curve, int count, float attack, float decay, float attackCurve,
                                  float decayCurve)
{
    if (count <= 0) return;
    const float span = 0.5f * static_cast<float>(count);
    const float attackIncrement = Increment(1.0f, attack, span);
    const float decayIncrement = Increment(1.0f, decay, span);
    const float attackExponent = CurveExponent(attackCurve);
    const float decayExponent = CurveExponent(decayCurve);
    Stages stages{0.0f, 1.0f, true};
    bool running = true;
    for (int i = 0; i < count; ++i)
    {
        if (running)
            running = stages.Step(attackIncrement, decayIncrement, attackExponent, decayExponent, curve[i]);
        else
            curve[i] = 0.0f;
    }
}
