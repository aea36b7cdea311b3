/*
 * Runs two channels through one shared biquad while its frequency, Q and gain glide towards their
 * targets. Initialize stores only the targets; Process compares them with the current values,
 * fixes a step for each at the start of the call and moves them sample by sample, redesigning the
 * coefficients as they go. The channels share coefficients but have separate histories, which are
 * kept between calls.
 */
#include "StereoSSLEQ.h"

#include "SoftSaturator.h"
#include "StereoIIRFilter.h"

namespace VDSP {

void StereoSSLEQ::Initialize(float frequency, float Q, float gain) noexcept
{
    m_targetFrequency = frequency;
    m_targetQ = Q;
    m_targetGain = gain;
}

void StereoSSLEQ::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                          float) noexcept
{
    constexpr double kFraction = 1.0 / 128.0;
    // A value that jumps to its target still needs fresh coefficients.
    bool jumped = false;
    const double frequencyStep = QuantisedGlideStep(m_currentFrequency, m_targetFrequency, kFraction);
    // A zero step means there is nothing left to glide, so the value is set to its target.
    if (frequencyStep == 0.0)
        jumped |= JumpToTarget(m_currentFrequency, m_targetFrequency);
    const double qStep = QuantisedGlideStep(m_currentQ, m_targetQ, kFraction);
    if (qStep == 0.0)
        jumped |= JumpToTarget(m_currentQ, m_targetQ);
    const double gainStep = QuantisedGlideStep(m_currentGain, m_targetGain, kFraction);
    if (gainStep == 0.0)
        jumped |= JumpToTarget(m_currentGain, m_targetGain);
    // Decided once per call, so after a jump the design runs on each sample of this block and
    // stops in the next one.
    const bool moving = frequencyStep != 0.0 || qStep != 0.0 || gainStep != 0.0 || jumped;

    float x1L = m_inputHistory[0], x1R = m_inputHistory[1], x2L = m_inputHistory[2], x2R = m_inputHistory[3];
    float y1L = m_outputHistory[0], y1R = m_outputHistory[1], y2L = m_outputHistory[2], y2R = m_outputHistory[3];
    float* c = m_coefficients;
    for (unsigned i = 0; i < count; ++i)
    {
        if (moving)
        {
            if (frequencyStep != 0.0)
                m_currentFrequency = GlideTowards(m_currentFrequency, m_targetFrequency, frequencyStep);
            if (qStep != 0.0)
                m_currentQ = GlideTowards(m_currentQ, m_targetQ, qStep);
            if (gainStep != 0.0)
                m_currentGain = GlideTowards(m_currentGain, m_targetGain, gainStep);
            SSLEQ::GetCoefficients(m_currentFrequency, m_currentQ, m_currentGain, m_eqMode, c, m_sampleRate);
        }
        // The left result waits in a local until the right input has been read, so outL may share
        // a buffer with inR.
        const float yL = BiquadTick(c, SoftSaturator::Saturate(inL[i]), x1L, x2L, y1L, y2L);
        outR[i] = BiquadTick(c, SoftSaturator::Saturate(inR[i]), x1R, x2R, y1R, y2R);
        outL[i] = yL;
    }
    m_inputHistory[0] = x1L; m_inputHistory[1] = x1R; m_inputHistory[2] = x2L; m_inputHistory[3] = x2R;
    m_outputHistory[0] = y1L; m_outputHistory[1] = y1R; m_outputHistory[2] = y2L; m_outputHistory[3] = y2R;
}

} // namespace VDSP
