/*
 * Mixes early reflections with a diffused late tail for one stereo block. The saturated input
 * feeds the early reflector and the per-channel diffuser pairs side by side; the late core hears
 * only the diffusers' output, and everything meets in one mixing loop. SetBlockSize and
 * SetSampleRate must come first, since Process works in their buffers and leaves the outputs
 * untouched until each stage reports ready. Initialize then hands over the block's parameters, and
 * Process applies them.
 */
#include "VendrasilReverb.h"

#include <algorithm>
#include <initializer_list>

namespace VDSP {

VendrasilReverb::VendrasilReverb()
{
    // Both levels start from zero, so the first block rises to its targets from silence.
    m_lateLevel.Reset(0.0f);
    m_earlyLevel.Reset(0.0f);
}

VendrasilReverb::~VendrasilReverb() = default;

void VendrasilReverb::SetBlockSize(unsigned count)
{
    m_lateLevel.SetBlockSize(count);
    m_earlyLevel.SetBlockSize(count);
    for (std::vector<float>& work : m_work) work.assign(count, 0.0f);
}

void VendrasilReverb::SetSampleRate(float rate, float baseRate, int overSampleFactor)
{
    m_late.SetSampleRate(rate, baseRate, overSampleFactor);
    for (DualAPFilter* d : {&m_diffuserL1, &m_diffuserL2, &m_diffuserR1, &m_diffuserR2})
        d->SetSampleRate(rate, baseRate, overSampleFactor);
    m_early.SetSampleRate(rate, baseRate, overSampleFactor);
    // The rate doubles as a length in samples: at 44100 each diffuser gets 44100 samples, one
    // second.
    const int n = static_cast<int>(rate);
    for (DualAPFilter* d : {&m_diffuserL1, &m_diffuserL2, &m_diffuserR1, &m_diffuserR2}) d->SetMaxDelayTime(n);
}

void VendrasilReverb::Initialize(float roomSize, float decay, float density, float dampingGain,
                                 float dampingFrequency, float inputGain, float outputGain, float predelay,
                                 float earlyLevel, float lateLevel) noexcept
{
    // Density 0..1 becomes an all-pass gain of 0.3..0.7; 0.5 gives 0.5, the member's initial
    // value.
    m_allPassGain = density * 0.39999998f + 0.3f;
    // The square gives short predelays more of the control's travel: 0 gives 0.1, 0.5 about 30 and
    // 1 gives 120.
    const float t = predelay * predelay * 119.9f + 0.1f;
    m_inputGain.Initialize(inputGain * kGainScaling);
    m_outputGain.Initialize(outputGain * kGainScaling);
    // The late core takes the decay squared and the early reflector takes it as it is, so 0.5
    // arrives as 0.25 here and as 0.5 there.
    m_late.Initialize(roomSize, decay * decay, dampingGain, dampingFrequency, m_allPassGain);
    m_early.Initialize(roomSize, decay, 0.1f, t, dampingGain);
    m_diffuserL1.Initialize(125, m_allPassGain);
    m_diffuserL2.Initialize(247, m_allPassGain);
    m_diffuserR1.Initialize(125, m_allPassGain);
    m_diffuserR2.Initialize(247, m_allPassGain);
    m_lateLevel.SetNextTargetValue(lateLevel);
    m_earlyLevel.SetNextTargetValue(earlyLevel);
}

void VendrasilReverb::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                              float rate) noexcept
{
    // Before SetBlockSize the work buffers are empty, so the count drops to 0 and the block is
    // skipped. A longer block is cut to the buffer size, and the rest of the output is not
    // written.
    count = std::min<unsigned>(count, static_cast<unsigned>(m_work[0].size()));
    if (count == 0 || !m_early.IsReady() || !m_late.IsReady() || !m_diffuserL1.IsReady() ||
        !m_diffuserL2.IsReady() || !m_diffuserR1.IsReady() || !m_diffuserR2.IsReady())
        return;
    float* w[kWorkCount];
    for (int k = 0; k < kWorkCount; ++k) w[k] = m_work[k].data();
    const int n = static_cast<int>(count);

    m_inputGain.Process(inL, inR, w[kInL], w[kInR], n, rate);
    m_saturator.Process(w[kInL], w[kInR], w[kInL], w[kInR], count);
    // Added after the saturator and before the split, so one offset reaches the reflector, the
    // diffusers and, through them, the late core.
    const float offset = m_antiDenormal;
    m_antiDenormal = -m_antiDenormal;
    for (unsigned i = 0; i < count; ++i)
    {
        w[kInL][i] += offset;
        w[kInR][i] += offset;
    }
    m_early.Process(w[kInL], w[kInR], w[kEarlyL], w[kEarlyR], count, rate);
    m_diffuserL1.Process(w[kInL], w[kMidL], count, rate);
    m_diffuserL2.Process(w[kMidL], w[kDiffL], count, rate);
    m_diffuserR1.Process(w[kInR], w[kMidR], count, rate);
    m_diffuserR2.Process(w[kMidR], w[kDiffR], count, rate);
    m_late.Process(w[kDiffL], w[kDiffR], w[kT1], w[kT2], w[kT3], w[kT4], count, rate);
    const float* gLate = m_lateLevel.Process(n, rate);
    const float* gEarly = m_earlyLevel.Process(n, rate);
    if (!gLate || !gEarly) return;
    for (unsigned i = 0; i < count; ++i)
    {
        // Taps 1 and 3 go to both sides, tap 2 only to the left and tap 4 only to the right; that
        // difference widens the tail. The outputs are first written here, long after the inputs
        // were read, so they may share buffers.
        outL[i] = w[kEarlyL][i] * gEarly[i] + (w[kDiffL][i] + w[kT1][i] + w[kT2][i] + w[kT3][i]) * gLate[i];
        outR[i] = w[kEarlyR][i] * gEarly[i] + (w[kDiffR][i] + w[kT1][i] + w[kT3][i] + w[kT4][i]) * gLate[i];
    }
    m_outputGain.Process(outL, outR, outL, outR, n, rate);
    m_saturator.Process(outL, outR, outL, outR, count);
}

} // namespace VDSP
