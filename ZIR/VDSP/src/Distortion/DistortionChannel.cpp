/*
 * Shapes a stereo block in the wet buffers while the dry buffers keep the unshaped signal for the
 * final mix. SetSampleRate comes first, then Initialize sets the controls and the two stage flags,
 * and Process reads them for that block.
 */
#include "DistortionChannel.h"

#include <cmath>
#include <cstring>

namespace VDSP {

void DistortionChannel::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_driveStage.SetSampleRate(rate, baseRate, overSampleFactor);
    m_driveStage.SetMode(1);
    m_toneFilter.SetSampleRate(rate, baseRate, overSampleFactor);
    m_toneFilter.SetMode(IIRFilter::LowPass, IIRFilter::HighPass);
}

void DistortionChannel::Initialize(float compand, float drive, float inputGain, float outputGain, float curve,
                                   float tone, float mix, bool saturate, float filterMode, float mixerGain,
                                   float resonance) noexcept
{
    const float scale = DSPUtility::kDSPUtilityGainScalingTo18dB;
    m_driveStage.Initialize(compand, drive, inputGain * scale, outputGain * scale, curve);
    // Under the dual setting of the previous block: a change to or from
    // band-pass spreads the cutoffs from the next block on.
    m_toneFilter.Initialize(tone, resonance, 0.5f, false);
    m_mixer.Initialize(mix, mixerGain * scale);
    // A NaN fails the first comparison and becomes 0, so the rounding gets a value in 0..3. For
    // example, 0.5 gives 1.5, which lroundf takes away from zero to 2, the band-pass.
    float m3 = 3.0f * filterMode;
    m3 = m3 > 0.0f ? (m3 < 3.0f ? m3 : 3.0f) : 0.0f;
    const long mode = lroundf(m3);
    if (mode == 1) m_toneFilter.SetMode(IIRFilter::LowPass, IIRFilter::LowPass);
    else if (mode == 2) m_toneFilter.SetMode(IIRFilter::LowPass, IIRFilter::HighPass);
    else if (mode == 3) m_toneFilter.SetMode(IIRFilter::HighPass, IIRFilter::HighPass);
    // Mode 0 leaves the filter's pole modes as they were, since m_filterOn then skips the filter.
    m_toneFilter.m_dual = mode == 2;
    m_filterOn = mode != 0;
    m_saturate = saturate;
}

void DistortionChannel::Process(const float* inL, const float* inR, float* wetL, float* wetR, float* dryL,
                                float* dryR, unsigned count, float k) noexcept
{
    // Only the left pointers are compared, so both channels must follow the same arrangement.
    if (dryL != inL && count > 0)
    {
        std::memmove(dryL, inL, count * sizeof(float));
        std::memmove(dryR, inR, count * sizeof(float));
    }
    // The drive stage writes to the wet pair, leaving the dry pair for the mixer.
    m_driveStage.Process(dryL, dryR, wetL, wetR, wetL, wetR, count, k);
    if (m_saturate) m_saturator.Process(wetL, wetR, wetL, wetR, count);
    if (m_filterOn) m_toneFilter.Process(wetL, wetR, wetL, wetR, count, k);
    m_mixer.Process(dryL, dryR, wetL, wetR, wetL, wetR, count, k);
}

} // namespace VDSP
