/*
 * Lowers the gain of loud passages, judging loudness from a filtered copy of the input. Each piece
 * is measured first, its peak turned into a target gain, and only then is the unfiltered input
 * scaled and saturated. The current gain survives between pieces and calls, so each ramp starts
 * where the last one ended.
 */
#include "Compander.h"

#include "DSPUtility.h"
#include "SoftSaturator.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

void Compander::SetBlockSize(unsigned n)
{
    m_work.assign(n, 0.0f);
}

void Compander::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_follower.SetSampleRate(rate, baseRate, overSampleFactor);
    m_sideChain.SetSampleRate(rate, baseRate, overSampleFactor);
    m_sideChain.Initialize(75.0f);
    m_follower.Initialize(0.0f, 0.1f, 1.0f, false);
}

// At level 3 and ratio 4, r is 3 and g is 6 / 3 - 6 = -4 dB, a gain of about 0.63.
float Compander::TargetGain(float level, float ratio) noexcept
{
    if (level <= -15.0f)
        return 1.0f;
    float r = ratio;
    if (level < -3.0f)
        r = (ratio * 0.5f - 1.0f) * std::clamp((-3.0f - level) / 12.0f, 0.0f, 1.0f) + 1.0f;
    else if (level <= 9.0f)
        r = (ratio - ratio * 0.5f) * std::clamp((9.0f - level) / 12.0f, 0.0f, 1.0f) + ratio * 0.5f;
    // The upper limit of 0 rules out a boost: level -9 at ratio 4 gives r = 1.5 and a raw +2 dB,
    // which becomes 0.
    const float g = std::min((level + 3.0f) / r - (level + 3.0f), 0.0f);
    return exp2f(g / 20.0f * 3.321928f);
}

void Compander::Process(const float* in, float* out, float ratio, unsigned count, float) noexcept
{
    const unsigned piece = static_cast<unsigned>(m_work.size());
    if (piece == 0)
    {
        // Not prepared: pass the signal at the current gain.
        for (unsigned i = 0; i < count; ++i)
            out[i] = SoftSaturator::Saturate(m_currentGain * in[i]);
        return;
    }
    while (count > 0)
    {
        const unsigned n = std::min(count, piece);
        ProcessPiece(in, out, ratio, n);
        in += n;
        out += n;
        count -= n;
    }
}

// The envelope goes to the work buffer, leaving the input intact for the gain loop, so in and out
// may be the same.
void Compander::ProcessPiece(const float* in, float* out, float ratio, unsigned count) noexcept
{
    float* env = m_work.data();
    m_sideChain.Process(in, env, count);
    m_follower.ProcessParabolic(env, env, static_cast<int>(count));
    // The block's last sample is left out of the peak.
    float peak = 0.0f;
    for (unsigned i = 0; i + 1 < count; ++i)
        peak = std::max(peak, env[i]);
    const float target = TargetGain(DSPUtility::ConvertToDecibels(peak, 1e-6f), ratio);
    // The ramp covers the distance in 256 samples; a longer block holds the
    // target instead of carrying the gain past it.
    const float step = (target - m_currentGain) * 0.00390625f;
    for (unsigned i = 0; i < count; ++i)
    {
        m_currentGain += step;
        if ((step > 0.0f && m_currentGain > target) || (step < 0.0f && m_currentGain < target))
            m_currentGain = target;
        out[i] = SoftSaturator::Saturate(m_currentGain * in[i]);
    }
}

} // namespace VDSP
