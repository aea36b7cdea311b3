/*
 * Reshapes the attack and sustain of audio with a gain derived from a separate detector signal.
 * RunFollowers fills four envelope buffers for the whole block, then Gain combines the four values
 * at each index into one factor, shared by both channels in the stereo form. SetSampleRate comes
 * before Initialize, because the followers build their coefficients from the rate.
 */
#include "DrumDynamics.h"

#include <algorithm>

namespace VDSP {

void DrumDynamics::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    m_overSampleFactor = overSampleFactor;
    m_sampleRate = rate;
    m_baseSampleRate = baseRate;
    m_invSampleRate = 1.0f / rate;
    m_halfSampleRate = 0.5f * rate;
    for (EnvelopeFollower& f : m_followers) f.SetSampleRate(rate, baseRate, overSampleFactor);
    // These match what Initialize gives for an attack of at most 0.5 and a speed of 0. The attack
    // and sustain factors are left alone.
    m_followers[0].Initialize(0.0f, 0.755f, 1.0f, true);
    m_followers[1].Initialize(0.58f, 0.755f, 1.0f, true);
    m_followers[2].Initialize(0.2f, 0.55f, 1.0f, false);
    m_followers[3].Initialize(0.25f, 0.45f, 1.0f, false);
}

void DrumDynamics::SetBlockSize(int n)
{
    for (VFoundation::VFloatVector& b : m_buffers) b.SetLength(static_cast<unsigned int>(std::max(n, 0)));
}

void DrumDynamics::Initialize(float attack, float sustain, float speed) noexcept
{
    m_attackFactor = 2.0f * attack - 1.0f;
    m_sustainFactor = 2.0f * sustain - 1.0f;
    // Only attack settings above neutral lengthen the slow follower: at 1, d is 0.15 and its
    // attack control goes from 0.58 to 0.73.
    const float d = attack >= 0.5f ? (attack - 0.5f) * 2.0f * 0.15f : 0.0f;
    m_followers[1].Initialize(0.58f + d, 0.755f + 0.015f * d, 1.0f, true);
    m_followers[0].Initialize(0.0f, 0.755f + 0.015f * d, 1.0f, true);
    const float o = 0.3f * speed;
    m_followers[2].Initialize(0.2f, 0.55f + o, 1.0f, false);
    m_followers[3].Initialize(0.25f, 0.45f + o, 1.0f, false);
}

void DrumDynamics::RunFollowers(const float* detector, int n) noexcept
{
    m_followers[0].Process(detector, m_buffers[0].GetData(), n);
    m_followers[1].Process(detector, m_buffers[1].GetData(), n);
    m_followers[2].Process(detector, m_buffers[2].GetData(), n);
    m_followers[3].ProcessParabolic(detector, m_buffers[3].GetData(), n);
}

float DrumDynamics::Gain(int i) const noexcept
{
    auto at = [&](int k) {
        const float e = m_buffers[k].GetData()[i];
        // Treats tiny envelopes as silence, so the ratios below are not formed from residue.
        return e < 1e-5f ? 0.0f : e;
    };
    const float e0 = at(0), e1 = at(1), e2 = at(2), e3 = at(3);
    float t = std::max(e0 - e1, 0.0f);
    if (e0 > 0.0f) t /= e0;
    float s = std::max(e3 - e2, 0.0f);
    if (e3 > 0.0f) s /= e3;
    // A strong transient holds the sustain part back: t = 0.5 divides it by 1.75.
    s /= 1.5f * t + 1.0f;
    // The limit keeps the factor from going below 0, where the cube would invert the signal. With
    // e0 = 0.8, e1 = 0.4 and an attack factor of 1, t is 0.5, a is 1.5 and the cubed gain is
    // 3.375.
    const float a = std::max(t * m_attackFactor, -1.0f) + 1.0f;
    const float b = std::max(s * m_sustainFactor, -1.0f) + 1.0f;
    return b * b * b * (a * a * a);
}

void DrumDynamics::Process(const float* inL, const float* inR, const float* detector, float* outL, float* outR, int n,
                           float) noexcept
{
    RunFollowers(detector, n);
    for (int i = 0; i < n; ++i)
    {
        const float g = Gain(i);
        outL[i] = inL[i] * g;
        outR[i] = inR[i] * g;
    }
}

void DrumDynamics::Process(const float* in, const float* detector, float* out, int n, float) noexcept
{
    RunFollowers(detector, n);
    for (int i = 0; i < n; ++i) out[i] = in[i] * Gain(i);
}

} // namespace VDSP
