/*
 * Sets up and runs one or two cascaded stereo filters, each of one or two biquad stages.
 * SetSampleRate must come first. SetMode and Initialize then only set modes and targets, and
 * Process moves the audio through the active stages, upper filter before lower. Process picks its
 * stages from m_dual and the m_fourPole flags that Initialize stores, so those two calls belong to
 * the same block.
 */
#include "PoleSwitchingIIRFilter.h"

namespace VDSP {

void PoleSwitchingIIRFilter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_first.SetSampleRate(rate, baseRate, overSampleFactor);
    m_second.SetSampleRate(rate, baseRate, overSampleFactor);
}

void DualPoleSwitchingIIRFilter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_upper.SetSampleRate(rate, baseRate, overSampleFactor);
    m_lower.SetSampleRate(rate, baseRate, overSampleFactor);
}

void DualPoleSwitchingIIRFilter::SetMode(IIRFilter::FilterMode upper, IIRFilter::FilterMode lower) noexcept
{
    // A stage already in its mode is left alone: a repeated mode would only
    // recompute the same coefficients on every sample of the next block.
    const auto set = [](StereoIIRFilter& stage, IIRFilter::FilterMode mode) {
        if (stage.m_mode != mode) stage.SetMode(mode);
    };
    set(m_upper.m_first, upper);
    set(m_upper.m_second, upper);
    set(m_lower.m_first, lower);
    set(m_lower.m_second, lower);
}

void DualPoleSwitchingIIRFilter::Initialize(float cutoff, float resonance, float spread, bool fourPole) noexcept
{
    // Two stages in series both add their peak at the cutoff, so each gets less resonance: 0.5
    // becomes 0.4 per stage.
    const float q = fourPole ? resonance * 0.8f : resonance;
    const auto set = [q, fourPole](PoleSwitchingIIRFilter& f, float c) {
        // Both stages get the targets even with two poles, although Process then skips the second.
        f.m_first.Initialize(c, q);
        f.m_second.Initialize(c, q);
        f.m_fourPole = fourPole;
    };
    if (m_dual)
    {
        // The spread is held to 0.025..0.75 and halved, one half for each side. Cutoff 0.5 with
        // spread 0.5 gives 0.75 above and 0.25 below; cutoff 0.9 gives 1.15, cut to 1, and 0.65.
        // The lower limit keeps the two cutoffs from meeting.
        const float h = (spread < 0.025f ? 0.025f : (spread > 0.75f ? 0.75f : spread)) * 0.5f;
        const float up = cutoff + h, down = cutoff - h;
        set(m_upper, up < 1.0f ? up : 1.0f);
        set(m_lower, down > 0.0f ? down : 0.0f);
    }
    else
    {
        set(m_upper, cutoff);
    }
}

void DualPoleSwitchingIIRFilter::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                                         float k) noexcept
{
    const float offset = m_offset;
    m_offset = -offset;
    // Every stage runs in place on the outputs, each fed its input plus the
    // offset on every second sample.
    const auto run = [&](StereoIIRFilter& stage, const float* l, const float* r) {
        for (unsigned i = 0; i < count; ++i)
        {
            const float o = (i & 1u) ? 0.0f : offset;
            outL[i] = l[i] + o;
            outR[i] = r[i] + o;
        }
        stage.Process(outL, outR, outL, outR, count, k);
    };
    // The first run reads the inputs, and later ones read the outputs, which already hold the
    // previous stage's result.
    run(m_upper.m_first, inL, inR);
    if (m_upper.m_fourPole) run(m_upper.m_second, outL, outR);
    if (!m_dual) return;
    run(m_lower.m_first, outL, outR);
    if (m_lower.m_fourPole) run(m_lower.m_second, outL, outR);
}

} // namespace VDSP
