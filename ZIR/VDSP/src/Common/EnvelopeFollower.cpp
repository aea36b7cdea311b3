/*
 * Measures signal level in two stages: a peak that jumps to each louder sample and then releases,
 * and an envelope that smooths the peak with the attack coefficient. Initialize turns control
 * values into per-sample coefficients through the angular step, so SetSampleRate has to come
 * first. Process and ProcessParabolic continue the same two states from block to block.
 */
#include "EnvelopeFollower.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

namespace {

constexpr float kTwoPi = 6.2831855f;

// The nearest limit for values outside 0..1.
inline float Clamp01(float p) noexcept { return (std::fabs(p) + 1.0f - std::fabs(p - 1.0f)) * 0.5f; }

// Limits only the written value; the envelope state itself may exceed 1, and the output then stays
// at 1 until it falls back.
inline float Output(float envelope) noexcept { return std::min(1.0f, envelope < 1e-15f ? 0.0f : envelope); }

} // namespace

float EnvelopeFollower::TimeOf(float control) noexcept { return std::exp2(12.0f * control - 9.0f); }

void EnvelopeFollower::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    m_overSampleFactor = overSampleFactor;
    m_sampleRate = rate;
    m_baseSampleRate = baseRate;
    m_invSampleRate = 1.0f / rate;
    m_halfSampleRate = 0.5f * rate;
    m_omega = kTwoPi / rate;
    m_growth = 1.0f + 1e-5f * rate / 88200.0f;
}

float EnvelopeFollower::ParabolicStart() const noexcept
{
    // Starts at a twentieth of the fixed release coefficient, unless clamped; the small addend
    // prevents a division by zero.
    return Clamp01(0.05f * m_omega / (std::max(m_releaseTime, 0.0f) + 1e-8f));
}

void EnvelopeFollower::Initialize(float attack, float release, float gain, bool fast) noexcept
{
    m_gain = gain;
    const float tA = TimeOf(attack), tR = TimeOf(release);
    // The stored time starts at 0 while controls in 0..1 give at least 1/512 s, so the first call
    // computes the coefficient.
    if (!(std::fabs(tA - m_attackTime) < 1e-6f))
    {
        m_attackTime = tA;
        m_attackCoeff = Clamp01(m_omega / (tA + 1e-8f));
        // At 48000 Hz, control 0 gives about 0.067, and 0.536 when fast.
        if (fast) m_attackCoeff *= 8.0f;
    }
    if (!(std::fabs(tR - m_releaseTime) < 1e-6f))
    {
        m_releaseTime = tR;
        m_releaseCoeff = Clamp01(m_omega / (tR + 1e-8f));
    }
    // Outside both checks, so each call restarts the parabolic release, even with unchanged times.
    m_parabolicCoeff = ParabolicStart();
}

void EnvelopeFollower::Process(const float* in, float* out, int n) noexcept
{
    // Keeps both states off denormal values in silence.
    m_peak -= m_offset;
    m_envelope += m_offset;
    float peak = m_peak, envelope = m_envelope;
    const float g = m_gain * 1.5f, release = m_releaseCoeff, attack = m_attackCoeff;
    for (int i = 0; i < n; ++i)
    {
        const float x = std::fabs(g * in[i]);
        if (x > peak) peak = x;
        peak += (x - peak) * release;
        envelope += (peak - envelope) * attack;
        out[i] = Output(envelope);
    }
    m_peak = peak;
    m_envelope = envelope;
}

void EnvelopeFollower::ProcessParabolic(const float* in, float* out, int n) noexcept
{
    m_peak -= m_offset;
    m_envelope += m_offset;
    float peak = m_peak, envelope = m_envelope, c = m_parabolicCoeff;
    const float start = ParabolicStart(), attack = m_attackCoeff, growth = m_growth;
    for (int i = 0; i < n; ++i)
    {
        float x = std::fabs(in[i]);
        x = x > 0.0f ? std::min(x, 1.0f) : 0.0f; // zero and not-a-number count as 0
        if (x > peak)
        {
            peak = x;
            // A new peak returns the release to its slow start; the growth below then speeds it up
            // sample by sample.
            c = start;
        }
        peak += (x - peak) * c;
        envelope += (peak - envelope) * attack;
        c *= growth;
        out[i] = Output(envelope);
    }
    m_peak = peak;
    m_envelope = envelope;
    // Stored so that a release spanning several blocks keeps accelerating.
    m_parabolicCoeff = c;
}

void EnvelopeFollower3::Initialize(float attack, float release, float rate) noexcept
{
    m_sampleRate = rate;
    m_invSampleRate = 1.0f / rate;
    const float tA = EnvelopeFollower::TimeOf(attack), tR = EnvelopeFollower::TimeOf(release);
    // Multiplying by this once per sample leaves 0.01 after tA * rate samples: 0.125 s at 48000 Hz
    // is 6000 samples and a coefficient of about 0.99923.
    m_attackCoeff = std::pow(0.01f, 1.0f / (tA * rate));
    m_releaseCoeff = std::pow(0.01f, 1.0f / (tR * rate));
}

} // namespace VDSP
