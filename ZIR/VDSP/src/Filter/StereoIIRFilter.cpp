/*
 * Filters stereo blocks while cutoff and resonance glide to their targets. The setters only store
 * targets or flag a mode; Process works out one step per parameter for the block, redesigns
 * coefficients while something changes, and runs both channels through the same biquad with
 * separate histories.
 */
#include "StereoIIRFilter.h"

#include "SoftSaturator.h"

#include <cmath>

namespace VDSP {

double QuantisedGlideStep(float current, float target, double fraction) noexcept
{
    const double distance = static_cast<double>(target) - static_cast<double>(current);
    // Rounding up treats directions differently. A rise of 100 steps by 0.196 and a fall of 100 by
    // 0.195, while a fall smaller than 0.512 rounds to 0 and jumps.
    const double step = std::ceil(distance * fraction * 1000.0) * 0.0010000000474974513;
    return std::fabs(step) < 0.0001 ? 0.0 : step;
}

void StereoIIRFilter::Initialize(float normalisedCutoff, float resonance) noexcept
{
    // The factor is log2 of 1000 and the offsets add up to log2 of 20, so 0.5 gives about 632 Hz.
    m_targetCutoff = exp2f(normalisedCutoff * 9.965784f + 3.321928f + 1.0f);
    m_targetResonance = resonance;
}

void StereoIIRFilter::InitializeInHertz(float cutoff, float resonance) noexcept
{
    m_targetCutoff = cutoff;
    m_targetResonance = resonance;
}

void StereoIIRFilter::SetMode(IIRFilter::FilterMode mode) noexcept
{
    m_mode = mode;
    m_modeChanged = true;
}

void StereoIIRFilter::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                              float) noexcept
{
    // A value that jumps to its target still needs fresh coefficients, or a
    // falling resonance would never be heard.
    bool jumped = false;
    // The step is fixed from the distance at the start of the block, so the glide is linear within
    // a block and slows from block to block.
    const double cutoffStep = QuantisedGlideStep(m_currentCutoff, m_targetCutoff, 1.0 / 512.0);
    if (cutoffStep == 0.0)
        jumped |= JumpToTarget(m_currentCutoff, m_targetCutoff);
    const double resonanceStep = QuantisedGlideStep(m_currentResonance, m_targetResonance, 1.0 / 512.0);
    if (resonanceStep == 0.0)
        jumped |= JumpToTarget(m_currentResonance, m_targetResonance);
    const bool moving = cutoffStep != 0.0 || resonanceStep != 0.0 || jumped || m_modeChanged;

    float x1L = m_inputHistory[0], x1R = m_inputHistory[1], x2L = m_inputHistory[2], x2R = m_inputHistory[3];
    float y1L = m_outputHistory[0], y1R = m_outputHistory[1], y2L = m_outputHistory[2], y2R = m_outputHistory[3];
    float* c = m_coefficients;
    for (unsigned i = 0; i < count; ++i)
    {
        if (moving)
        {
            if (cutoffStep != 0.0)
                m_currentCutoff = GlideTowards(m_currentCutoff, m_targetCutoff, cutoffStep);
            if (resonanceStep != 0.0)
                m_currentResonance = GlideTowards(m_currentResonance, m_targetResonance, resonanceStep);
            IIRFilter::GetCoefficients(m_currentCutoff, m_currentResonance, m_mode, c, m_invSampleRate);
        }
        // The left result waits in yL until the right input has been read, so outL may share a
        // buffer with inR.
        const float yL = BiquadTick(c, SoftSaturator::Saturate(inL[i]), x1L, x2L, y1L, y2L);
        outR[i] = BiquadTick(c, SoftSaturator::Saturate(inR[i]), x1R, x2R, y1R, y2R);
        outL[i] = yL;
    }
    m_inputHistory[0] = x1L; m_inputHistory[1] = x1R; m_inputHistory[2] = x2L; m_inputHistory[3] = x2R;
    m_outputHistory[0] = y1L; m_outputHistory[1] = y1R; m_outputHistory[2] = y2L; m_outputHistory[3] = y2R;
    // An empty block computes no coefficients, so the flag must survive it.
    if (count > 0)
        m_modeChanged = false;
}

} // namespace VDSP
