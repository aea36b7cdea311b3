#pragma once
// A mono shelving biquad (fixed Q) whose frequency and gain glide to their
// targets by 1/32 of the remaining distance per sample, then snap.

#include "SampleRateUser.h"

namespace VDSP {

class ShelvingFilter : public SampleRateUser
{
public:
    ShelvingFilter() = default;
    ~ShelvingFilter() override = default;

    // Audio thread: new targets; applied at once when the filter is not set
    // yet (frequency or gain at 0) or when forced, otherwise glided.
    void Initialize(float frequency, float gainDB, bool highShelf, bool force) noexcept;
    // Audio thread: the coefficients of the current frequency and gain, the
    // frequency held to 0.45 of the rate so the design stays stable.
    void UpdateCoefficients() noexcept;
    // Audio thread: one glide step, run before filtering each sample.
    void Glide() noexcept;
    // Audio thread: one sample, direct form I.
    float Tick(float x) noexcept
    {
        const float y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

    float m_b0 = 0.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f;
    float m_y1 = 0.0f, m_y2 = 0.0f;
    float m_x1 = 0.0f, m_x2 = 0.0f;
    float m_currentFrequency = 0.0f;
    float m_targetFrequency = 0.0f;
    float m_currentGain = 0.0f;
    float m_targetGain = 0.0f;
    bool m_highShelf = false;
};

} // namespace VDSP
