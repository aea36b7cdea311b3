/*
 * Produces an attack, hold and release gain curve, one value per output sample. Initialize turns
 * the layer's values into stage times, rates and exponents; DoNoteOn then restarts the clock and
 * level, and Process steps the stages. The level moves linearly, and a power function shapes it
 * into the output. A gated envelope holds until DoNoteOff, others until their release start.
 */
#include "AHREnvelope.h"

#include "VAccelerate.h"

#include <cmath>

namespace {

float Clamp01(float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

// Two straight pieces that meet at 1 for x = 0.5: 0 gives 0.5, 0.25 gives 0.75, 0.75 gives 2 and 1
// gives 3.
float AHREnvelope::ConvertCurve(float x) noexcept
{
    if (std::fabs(x - 0.5f) <= 0.000001f)
        return 1.0f;
    return x < 0.5f ? x + 0.5f : 4.0f * x - 1.0f;
}

void AHREnvelope::Initialize(const EnvelopeLayerValues& layer, unsigned length, bool amplitude,
                             const float* sourceValues, const float* offsets, float* outValues,
                             float timeScale) noexcept
{
    using P = EnvelopeLayerValues;
    float v[P::kNumberOfEnvelopeParameters];
    layer.GetModulatedEnvelopeValues(amplitude, sourceValues, v);
    for (int i = 0; i < P::kNumberOfEnvelopeParameters; ++i)
    {
        // The inner clamp comes before the offset: 1.2 with an offset of -0.3 ends at 0.7, not
        // 0.9.
        v[i] = Clamp01(Clamp01(v[i]) + offsets[i]);
        outValues[i] = v[i];
    }
    m_attackExponent = ConvertCurve(1.0f - v[P::kAttackCurve]);
    m_releaseExponent = ConvertCurve(1.0f - v[P::kReleaseCurve]);
    m_gated = layer.GetEnvelopePlaybackMode() > 1;

    const float L = static_cast<float>(length);
    // Attack and release get at most half the length each, so they cannot overlap. For length
    // 1000, attack 0.2 ends at 100 and release 0.4 starts at 800.
    const float half = L * 0.5f;
    m_attackStart = 0.0f;
    m_attackEnd = v[P::kAttack] * half;
    m_releaseStart = L - v[P::kRelease] * half;
    m_end = L;
    if (!m_gated)
    {
        // Shortens the hold and moves the release earlier without changing its length. In the
        // example above, hold 0.25 shifts by 700 * 0.75 = 525, so the release runs from 275 to
        // 475.
        const float shift = (m_releaseStart - m_attackEnd) * (1.0f - v[P::kHold]);
        m_releaseStart -= shift;
        m_end -= shift;
    }
    // A stage of no length gets rate 1, which completes it in one sample and avoids dividing by
    // zero.
    m_attackRate = m_attackEnd > 0.000001f ? 1.0f / m_attackEnd : 1.0f;
    const float span = m_end - m_releaseStart;
    m_releaseRate = span > 0.000001f ? 1.0f / span : 1.0f;
    m_timeStep = 1.0f / timeScale;
}

void AHREnvelope::DoNoteOn() noexcept
{
    m_time = 0.0f;
    m_stage = kAttack;
    m_level = 0.0f;
}

void AHREnvelope::DoNoteOff() noexcept
{
    if (m_gated)
        m_stage = kRelease;
}

bool AHREnvelope::SoundsThrough(unsigned count) const noexcept
{
    if (m_stage != kHold) return false;
    if (m_gated) return true;
    if (!(m_timeStep > 0.0f)) return false;
    const double start = m_releaseStart;
    // Bounds the rounding error of one float addition to a time below start, since neighbouring
    // floats there are no further apart than this. The two extra steps below add margin.
    const double unit = std::fabs(start) * 0x1p-23; // exact, as ldexp would be
    const double reach = static_cast<double>(m_time) + (static_cast<double>(count) + 2.0) * m_timeStep +
                         static_cast<double>(count) * unit;
    return reach < start;
}

bool AHREnvelope::Process(float* out, unsigned count) noexcept
{
    if (m_stage == kIdle)
    {
        VFoundation::VAccelerate::SetZero(out, count);
        return false;
    }
    for (unsigned i = 0; i < count; ++i)
    {
        float output = 0.0f;
        switch (m_stage)
        {
        case kAttack:
            m_level += m_attackRate;
            output = std::pow(m_level, m_attackExponent);
            if (output >= 1.0f || m_time >= m_end)
            {
                m_stage = kHold;
                m_level = 1.0f;
                output = 1.0f;
            }
            break;
        case kHold:
            m_level = 1.0f;
            output = 1.0f;
            if (!m_gated && m_time >= m_releaseStart)
                m_stage = kRelease;
            break;
        case kRelease:
            m_level -= m_releaseRate;
            output = std::pow(m_level, m_releaseExponent);
            // Written as a negation so that NaN ends the release too: pow returns it when the
            // level has dropped below 0 and the exponent is not a whole number.
            if (!(output > 0.0f) || m_time >= m_end)
            {
                m_stage = kIdle;
                m_level = 0.0f;
                output = 0.0f;
            }
            break;
        case kIdle:
            break;
        }
        out[i] = output;
        m_time += m_timeStep;
    }
    // False can follow a block that still holds sound, because the envelope may go idle partway
    // through and fill the rest with zeros.
    return m_stage != kIdle;
}
