/*
 * Builds a pattern of early echoes by summing sixteen delayed reads per channel and feeding the
 * cross-mixed result back into the delay memory. SetSampleRate must come first, as it sizes the
 * memory and Initialize scales the taps by the rate. Initialize only sets targets; Process moves
 * the current times, gains and feedback towards them and keeps the write position and last output
 * between blocks.
 */
#include "EarlyReflector.h"

#include "FloorFast.h"

#include <cmath>
#include <cstdint>

namespace VDSP {

// Entries with the same index form a pair sharing one gain: the first pair lies at about 22.7 ms
// left and 24.5 ms right before scaling.
const float EarlyReflector::sc_leftTaps[kTaps] = {1000, 1580, 1750, 1930, 2000, 2180, 2150, 2280,
                                                  2240, 2340, 2275, 2380, 2320, 2415, 2345, 2432};
const float EarlyReflector::sc_rightTaps[kTaps] = {1080, 1500, 1830, 1850, 2080, 2100, 2230, 2200,
                                                   2320, 2260, 2355, 2300, 2400, 2335, 2425, 2352};

void EarlyReflector::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    SetMaxDelayTime(static_cast<int>(std::floor(10.0f * rate)));
}

void EarlyReflector::SetMaxDelayTime(int n)
{
    const std::uint32_t size = n > 1 ? static_cast<std::uint32_t>(n) : 1u;
    m_leftBuffer.SetSize(size);
    m_rightBuffer.SetSize(size);
    m_leftBuffer.Clear();
    m_rightBuffer.Clear();
    m_writePosition = 0;
    m_feedbackLeft = 0.0f;
    m_feedbackRight = 0.0f;
}

void EarlyReflector::Initialize(float size, float decay, float, float predelayMs, float) noexcept
{
    const float fs = m_sampleRate;
    m_targetFeedback = decay * 0.5f;
    // Size 0 to 1 scales the pattern by 0.5 to 10, so the longest tap, 2432, reaches about 0.55 s
    // before the pre-delay is added.
    const float v = size * 9.5f + 0.5f;
    const float p = predelayMs * 0.001f * fs;
    for (int i = 0; i < kTaps; ++i)
    {
        m_targetLeft[i] = sc_leftTaps[i] / 44100.0f * fs * v + p;
        m_targetRight[i] = sc_rightTaps[i] / 44100.0f * fs * v + p;
        // The gain falls with the left tap's time in seconds and rises with decay: 0.14 s and
        // decay 0.5 give 0.43 + 0.25 = 0.68. The factor of 1/16 keeps the sum of all taps at 1 or
        // less, so with decay within 0 to 1 the loop gain stays at or below 0.5.
        const float g = (1.0f - m_targetLeft[i] / fs) * 0.5f + decay * 0.5f;
        m_targetGain[i] = (g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g)) * 0.0625f;
    }
}

void EarlyReflector::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                             float rate) noexcept
{
    float* bl = m_leftBuffer.Data();
    float* br = m_rightBuffer.Data();
    if (!bl || !br) return;
    const std::uint32_t ml = m_leftBuffer.Mask(), mr = m_rightBuffer.Mask();
    float stepL[kTaps], stepR[kTaps], stepG[kTaps];
    // The initial -1 forces one pass through the ramp code, so the whole-sample positions are
    // filled in even if no target differs.
    bool moving = m_intLeft[0] < 0;
    for (int k = 0; k < kTaps; ++k)
    {
        stepL[k] = (m_targetLeft[k] - m_currentLeft[k]) * rate;
        stepR[k] = (m_targetRight[k] - m_currentRight[k]) * rate;
        stepG[k] = (m_targetGain[k] - m_currentGain[k]) * rate;
        // One moving value is enough to step them all; otherwise the positions from the last
        // moving block are reused.
        moving = moving || std::fabs(stepL[k]) >= 1e-6f || std::fabs(stepR[k]) >= 1e-6f ||
                 std::fabs(stepG[k]) >= 1e-6f;
    }
    const float stepF = (m_targetFeedback - m_currentFeedback) * rate;
    moving = moving || std::fabs(stepF) >= 1e-6f;

    std::uint32_t w = static_cast<std::uint32_t>(m_writePosition);
    for (unsigned i = 0; i < count; ++i)
    {
        if (moving)
        {
            m_currentFeedback += stepF;
            for (int k = 0; k < kTaps; ++k)
            {
                m_currentLeft[k] += stepL[k];
                m_currentRight[k] += stepR[k];
                m_currentGain[k] += stepG[k];
                m_intLeft[k] = FloorToInt(m_currentLeft[k]);
                m_intRight[k] = FloorToInt(m_currentRight[k]);
            }
        }
        w = (w + 1u) & ml;
        // The feedback is the output of the previous sample, already cross-mixed, so repeated
        // echoes spread into the other channel.
        bl[w] = m_currentFeedback * m_feedbackLeft + inL[i];
        // Both buffers are sized by the same call, which is why one write position serves the two.
        br[w & mr] = m_currentFeedback * m_feedbackRight + inR[i];
        float L = 0.0f, R = 0.0f;
        for (int k = 0; k < kTaps; ++k)
        {
            L += bl[(w - static_cast<std::uint32_t>(m_intLeft[k])) & ml] * m_currentGain[k];
            R += br[(w - static_cast<std::uint32_t>(m_intRight[k])) & mr] * m_currentGain[k];
        }
        const float yl = 0.8f * L + 0.2f * R;
        const float yr = 0.2f * L + 0.8f * R;
        outL[i] = yl;
        outR[i] = yr;
        m_feedbackLeft = yl;
        m_feedbackRight = yr;
    }
    m_writePosition = static_cast<int>(w);
}

} // namespace VDSP
