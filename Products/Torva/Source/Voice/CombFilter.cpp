#include "CombFilter.h"

#include "DSPUtility.h"
#include "VFilterComb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void CombFilter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    const long length = std::lround(std::max(0.2f * rate, 2.0f));
    m_line.SetSize(static_cast<std::uint32_t>(length)); // on failure no line: Process passes the input
    m_line.Clear();
    m_maxDelay = m_line.Size() >= 2 ? static_cast<float>(m_line.Size() - 2) : 0.0f;
    m_write &= m_line.Mask();
    m_c20 = std::min(125.66371f / rate, 1.0f);
}

void CombFilter::Initialize(float cutoff, float resonance, float type) noexcept
{
    m_positive = type >= 0.5f;
    const float c = 12.0f * cutoff;
    m_octaves = (std::fabs(c) - std::fabs(c - 12.0f)) * 0.5f;
    m_resonance = 1.01f * resonance;
}

void CombFilter::Reset() noexcept
{
    m_line.Clear();
    m_dc = 0.0f;
    m_delay = 1.0f;
    m_feedback = 0.0f;
    m_dry = 1.0f;
    m_wet = 1.0f;
    m_positive = true;
}

float CombFilter::ShapeInput(float x) noexcept
{
    const float c = std::min(std::max(x, -2.0f), 2.0f);
    return c * (1.0f + c * c * (0.0625f * std::fabs(c) - 0.25f));
}

float CombFilter::ShapeLoop(float v) noexcept
{
    const float c = std::min(std::max(v, -1.5f), 1.5f);
    const float half = 0.5f * c;
    return half - 0.074074075f * c * half * half;
}

void CombFilter::Process(const float* in, float* out, int n, float step) noexcept
{
    float* line = m_line.Data();
    if (!line)
    {
        if (out != in && n > 0) std::memmove(out, in, sizeof(float) * static_cast<unsigned>(n));
        return;
    }
    const float rate = m_sampleRate;
    const float f0 = 440.0f * std::exp2(m_octaves);
    const float r = std::max(m_resonance, 0.0f);
    const float A = 1.025f * r * r;
    const float root = VDSP::DSPUtility::ReciprocalSqrtEstimate(1.0f + A, 1);
    const float N = root * root;

    const float guard = m_denormalGuard;
    m_denormalGuard = -guard;
    line[m_write] -= guard;
    m_dc -= guard;

    const float s = std::min(step, 0.03125f);
    float delayTarget, feedbackTarget, wetTarget, c;
    if (m_positive)
    {
        delayTarget = rate / f0;
        feedbackTarget = A;
        wetTarget = 0.5f * N;
        c = std::min(f0 / (4.0f * rate), 0.25f);
    }
    else
    {
        delayTarget = rate / (2.0f * f0);
        feedbackTarget = -A;
        wetTarget = -0.5f * N;
        c = m_c20;
    }
    const float dryTarget = 0.5f * N * N;
    const float dDelay = (delayTarget - m_delay) * 0.08f * s;
    const float dFeedback = (feedbackTarget - m_feedback) * s;
    const float dDry = (dryTarget - m_dry) * s;
    const float dWet = (wetTarget - m_wet) * s;

    const std::uint32_t mask = m_line.Mask();
    const float size = m_line.SizeAsFloat(), maxDelay = m_maxDelay;
    float delay = m_delay, feedback = m_feedback, dry = m_dry, wet = m_wet, dc = m_dc;
    std::uint32_t w = m_write;
    for (int i = 0; i < n; ++i)
    {
        delay += dDelay;
        feedback += dFeedback;
        dry += dDry;
        wet += dWet;
        w = (w + 1) & mask;
        const float x = ShapeInput(in[i]);
        // One line length ahead keeps the read position positive; the mask takes it off.
        const float p = static_cast<float>(w) + size - 2.0f - std::min(delay, maxDelay);
        const float y = VDSP::VFilterComb::Lagrange(line, mask, p);
        const float e = y - dc;
        dc += c * e;
        out[i] = wet * y + dry * line[(w - 2) & mask];
        line[w] = ShapeLoop(feedback * e + x);
    }
    m_delay = delay;
    m_feedback = feedback;
    m_dry = dry;
    m_wet = wet;
    m_dc = dc;
    m_write = w;
}
