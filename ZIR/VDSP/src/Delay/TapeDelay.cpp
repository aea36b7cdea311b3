/*
 * Colours a signal like worn tape: saturation, a treble boost, pink noise and the optional delay
 * line, then a low-pass, the matching treble cut and a DC blocker. Initialize derives noise, wow
 * depth and cutoffs from the age, and glide times from the smoothness. The noise ramp must be
 * sized at least like the work buffers, which SetBlockSize sees to; otherwise Process fills the
 * outputs with zeros.
 */
#include "TapeDelay.h"

#include <algorithm>

namespace VDSP
{

void TapeDelay::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    DelayProcessor::SetSampleRate(rate, baseRate, overSampleFactor);
    m_outputFilter.SetSampleRate(rate, baseRate, overSampleFactor);
    m_outputFilter.SetMode(IIRFilter::LowPass);
    for (auto* eq : {&m_preEmphasis, &m_deEmphasis})
    {
        eq->SetSampleRate(rate, baseRate, overSampleFactor);
        eq->SetEQMode(SSLEQ::HighShelf);
    }
    // The two shelves mirror each other, so the treble boost is undone while noise added between
    // them loses treble.
    m_preEmphasis.Initialize(500.0f, 0.0f, 6.0f);
    m_deEmphasis.Initialize(500.0f, 0.0f, -6.0f);
    VFoundation::Randomiser fresh;
    // The inverse sample rate turns hertz into cycles per sample; 0.0625 to 2 Hz means wow cycles
    // of 16 s down to 0.5 s.
    m_wowIncrement = fresh.GetWhite(0.0625f, 2.0f) * m_invSampleRate;
}

void TapeDelay::SetBlockSize(unsigned n)
{
    DelayProcessor::SetBlockSize(n);
    m_noiseDepth.SetBlockSize(n);
}

void TapeDelay::Initialize(float age, float smoothness) noexcept
{
    // Cubing keeps the wear low until late: age 0.5 gives a wow depth of 0.125 and a noise target
    // of 0.0125.
    const float a3 = age * age * age;
    m_noiseDepth.SetNextTargetValue(0.1f * a3);
    m_wowDepth = a3;
    if (m_delayBuffer != nullptr)
    {
        const float rough = 1.0f - smoothness;
        // Smoothness 1 glides in 3 ms both ways; 0 takes 1000 ms up and 2000 ms down. The line's
        // cutoff falls from 7500 Hz at age 0 to 1000 Hz at age 1.
        m_delayBuffer->SetModellingParameters(static_cast<unsigned>(997.0f * rough + 3.0f),
                                              static_cast<unsigned>(1997.0f * rough + 3.0f),
                                              6500.0f * (1.0f - age) + 1000.0f);
    }
    const float fresh = 1.0f - age;
    m_outputFilter.InitializeInHertz(fresh * fresh * fresh * 10000.0f + 5000.0f, 0.0f);
}

float TapeDelay::GenerateWow(unsigned count, float) noexcept
{
    // A slow rise over five sixths of the cycle and a fast fall, sampled as
    // the largest value of the block.
    float peak = 0.0f;
    for (unsigned i = 0; i < count; ++i)
    {
        m_wowPhase += m_wowIncrement;
        if (m_wowPhase > 1.0f)
        {
            m_wowPhase -= 1.0f;
            m_wowRising = true;
        }
        float w;
        if (m_wowRising)
        {
            w = 1.2f * m_wowPhase;
            if (w >= 1.0f)
            {
                w = 1.0f;
                m_wowRising = false;
            }
        }
        else
        {
            w = (1.0f - m_wowPhase) * 4.15f * 1.2f;
            if (w <= 0.0f)
            {
                w = 0.0f;
                m_wowRising = true;
            }
        }
        peak = std::max(peak, w);
    }
    // Maps the peak to 1 to 5 times the depth: a peak of 0.6 at depth 0.125 gives 0.425, and depth
    // 0 gives 0.
    return (std::clamp(peak, 0.0f, 1.0f) * 4.0f + 1.0f) * m_wowDepth;
}

void TapeDelay::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                        float invCount) noexcept
{
    const auto capacity = static_cast<unsigned>(m_workL.size());
    if (capacity == 0 || m_noiseDepth.GetBlockSize() < capacity)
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
        m_saturator.Process(inL + at, inR + at, workL, workR, n);
        m_preEmphasis.Process(workL, workR, workL, workR, n);
        const float* depth = m_noiseDepth.Process(static_cast<int>(n), invCount);
        for (unsigned i = 0; i < n; ++i)
        {
            // Noise enters before the line, so it repeats with the signal.
            const float d = 0.01f * depth[i];
            workL[i] += m_random.GetPink(-1.0f, 1.0f) * d;
            workR[i] += m_random.GetPink(-1.0f, 1.0f) * d;
        }
        if (m_delayBuffer != nullptr)
        {
            m_delayBuffer->Process(workL, workR, outL + at, outR + at, n, invCount);
        }
        else
        {
            std::copy_n(workL, n, outL + at);
            std::copy_n(workR, n, outR + at);
        }
        m_outputFilter.Process(outL + at, outR + at, outL + at, outR + at, n);
        m_deEmphasis.Process(outL + at, outR + at, outL + at, outR + at, n);
        m_outputDCFilter.Process(outL + at, outR + at, outL + at, outR + at, n);
    }
}

} // namespace VDSP
