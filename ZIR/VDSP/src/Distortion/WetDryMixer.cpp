/*
 * Blends a stereo dry and wet pair and scales the result, moving both settings in equal steps from
 * where the last block ended.
 */
#include "WetDryMixer.h"

#include "DSPUtility.h"

namespace VDSP {

void WetDryMixer::Initialize(float mix, float gain) noexcept
{
    m_targetMix = mix;
    m_targetGain = DSPUtility::ConvertGainToAmpScaling(gain);
}

void WetDryMixer::Process(const float* dryL, const float* dryR, const float* wetL, const float* wetR, float* outL,
                          float* outR, unsigned count, float k) noexcept
{
    const float mixStep = (m_targetMix - m_currentMix) * k;
    const float gainStep = (m_targetGain - m_currentGain) * k;
    float m = m_currentMix, g = m_currentGain;
    for (unsigned i = 0; i < count; ++i)
    {
        m += mixStep;
        g += gainStep;
        // All four inputs are read before either output is written, which is what lets the outputs
        // alias them.
        const float dl = dryL[i], dr = dryR[i], wl = wetL[i], wr = wetR[i];
        outL[i] = (dl * (1.0f - m) + wl * m) * g;
        outR[i] = (dr * (1.0f - m) + wr * m) * g;
    }
    m_currentMix = m;
    m_currentGain = g;
}

} // namespace VDSP
