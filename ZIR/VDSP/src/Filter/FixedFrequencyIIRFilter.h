#pragma once
// A biquad with coefficients designed once per stream: direct form I, the
// cookbook low-pass and high-pass designs computed in double.

#include "SampleRateUser.h"

#include <cmath>

namespace VDSP {

template <typename T>
class FixedFrequencyIIRFilter : public SampleRateUser
{
public:
    // Set-up: the cookbook designs at omega = 2 pi f / fs with Q about 0.707.
    void DesignLowPass(double omega) noexcept
    {
        const double c = std::cos(omega), a0 = 1.0 + kAlpha * std::sin(omega);
        Store((1.0 - c) / 2.0 / a0, (1.0 - c) / a0, c, a0, omega);
    }
    void DesignHighPass(double omega) noexcept
    {
        const double c = std::cos(omega), a0 = 1.0 + kAlpha * std::sin(omega);
        Store((1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, c, a0, omega);
    }

    // Audio thread.
    T Process(T x) noexcept
    {
        const T y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }
    // Audio thread: clears the state, keeps the coefficients.
    void Reset() noexcept { m_y1 = m_y2 = m_x1 = m_x2 = T(0); }

    T m_b0 = T(0), m_b1 = T(0), m_b2 = T(0), m_a1 = T(0), m_a2 = T(0);
    T m_y1 = T(0), m_y2 = T(0), m_x1 = T(0), m_x2 = T(0);

private:
    static constexpr double kAlpha = 0.7072135;

    void Store(double b0, double b1, double c, double a0, double omega) noexcept
    {
        m_b0 = m_b2 = static_cast<T>(b0);
        m_b1 = static_cast<T>(b1);
        m_a1 = static_cast<T>(-2.0 * c / a0);
        m_a2 = static_cast<T>((1.0 - kAlpha * std::sin(omega)) / a0);
    }
};

} // namespace VDSP
