/*
 * Computes the coefficients of a second-order low or high shelf and moves its frequency and gain
 * gradually to new targets. Initialize stores the targets and may apply them at once; otherwise
 * repeated Glide calls approach them, recomputing the coefficients on the way.
 */
#include "ShelvingFilter.h"

#include <cmath>

namespace VDSP {

void ShelvingFilter::Initialize(float frequency, float gainDB, bool highShelf, bool force) noexcept
{
    m_targetFrequency = frequency;
    m_targetGain = gainDB;
    m_highShelf = highShelf;
    // A current gain of 0 dB counts as not set, so a change from there applies at once instead of
    // gliding.
    const bool set = std::fabs(m_currentFrequency) >= 1e-6f && std::fabs(m_currentGain) >= 1e-6f;
    if (!set || force)
    {
        m_currentFrequency = m_targetFrequency;
        m_currentGain = m_targetGain;
        UpdateCoefficients();
    }
}

void ShelvingFilter::UpdateCoefficients() noexcept
{
    const double fs = m_sampleRate;
    // The limit keeps the angle below pi; at 48000 Hz it is 21600 Hz.
    const double f = std::fmin(static_cast<double>(m_currentFrequency), 0.45 * fs);
    // A is the square root of the linear shelf gain: 6 dB gives about 1.41. At 0 dB A is 1, and
    // numerator and denominator become equal.
    const double A = std::pow(10.0, static_cast<double>(m_currentGain) / 40.0);
    const double w = 2.0 * M_PI * f / fs;
    const double cs = std::cos(w);
    const double K = std::sqrt(A) / 0.707213579 * std::sin(w);
    double b0, b1, b2, a0, a1, a2;
    if (m_highShelf)
    {
        b0 = A * ((A + 1) + (A - 1) * cs + K);
        b1 = -2 * A * ((A - 1) + (A + 1) * cs);
        b2 = A * ((A + 1) + (A - 1) * cs - K);
        a0 = (A + 1) - (A - 1) * cs + K;
        a1 = 2 * ((A - 1) - (A + 1) * cs);
        a2 = (A + 1) - (A - 1) * cs - K;
    }
    else
    {
        b0 = A * ((A + 1) - (A - 1) * cs + K);
        b1 = 2 * A * ((A - 1) - (A + 1) * cs);
        b2 = A * ((A + 1) - (A - 1) * cs - K);
        a0 = (A + 1) + (A - 1) * cs + K;
        a1 = -2 * ((A - 1) + (A + 1) * cs);
        a2 = (A + 1) + (A - 1) * cs - K;
    }
    // Dividing by a0 makes the leading feedback coefficient 1, so it need not be stored.
    m_b0 = static_cast<float>(b0 / a0);
    m_b1 = static_cast<float>(b1 / a0);
    m_b2 = static_cast<float>(b2 / a0);
    m_a1 = static_cast<float>(a1 / a0);
    m_a2 = static_cast<float>(a2 / a0);
}

void ShelvingFilter::Glide() noexcept
{
    const float dF = m_targetFrequency - m_currentFrequency;
    const float dG = m_targetGain - m_currentGain;
    if (std::fabs(dF) < 1e-6f && std::fabs(dG) < 1e-6f) return;
    // Each call covers 1/32 of the remaining gap: from 1000 towards 2000 the first step is 31.25.
    const float sF = dF * 0.03125f;
    const float sG = dG * 0.03125f;
    m_currentFrequency += sF;
    m_currentGain += sG;
    UpdateCoefficients();
    if (std::fabs(sF) < 0.01f) m_currentFrequency = m_targetFrequency;
    if (std::fabs(sG) < 0.01f) m_currentGain = m_targetGain;
}

} // namespace VDSP
