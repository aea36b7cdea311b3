/*
 * Computes the coefficients of a second-order filter section and a level factor that counters its
 * gain. SetCoeffs remembers its last arguments, holds frequency and Q to their ranges, gets sine
 * and cosine from polynomials and stores coefficients already divided by the leading denominator
 * term, which is why Tick needs no division.
 */
#include "VFilterEQCommonSingle.h"

#include <bit>
#include <cmath>

namespace VDSP {

// The alternating offset is not part of this and keeps its current sign.
void VFilterEQCommonSingle::ClearState() noexcept
{
    m_x1L = m_x2L = m_x1R = m_x2R = 0.0f;
    m_y1L = m_y2L = m_y1R = m_y2R = 0.0f;
}

float VFilterEQCommonSingle::Sin2Pi(float x) noexcept
{
    const float a = std::fabs(x);
    const float s2 = x * x;
    return ((((55.079624f * a - 110.15925f) * s2 + (11.302022f * a + 79.43631f)) * s2 + (0.21989952f * a - 41.350807f)) *
                s2 +
            6.2831855f) *
           x;
}

// Returns the negated cosine of its own argument: with x = 0.5 - f, -cos(2 pi x) equals cos(2 pi
// f). At x = 0, which is f = 0.5, the result is -1.
float VFilterEQCommonSingle::Cos2Pi(float x) noexcept
{
    const float a = std::fabs(x);
    const float s2 = x * x;
    return -1.0f -
           (((71.34317f * a - 124.85512f) * s2 + (12.23143f * a + 62.747192f)) * s2 + (0.21205398f * a - 19.747784f)) * s2;
}

float VFilterEQCommonSingle::Compensation(float gainDB) noexcept
{
    const float g = exp2f(gainDB / 1.5f / 6.0f);
    const std::uint32_t i = std::bit_cast<std::uint32_t>(g);
    // Shifting the float's bits halves its exponent and the subtraction negates it, a first guess
    // at 1/sqrt(g) that the next line refines with one Newton step. At +9 dB g is 2 and the result
    // is about 0.5; at -9 dB g is 0.5 and the result is about 1.41.
    const float r0 = std::bit_cast<float>((0xBE6A3000u - i) >> 1);
    const float r = 1.5f * r0 - 0.5f * g * r0 * r0 * r0;
    const float r2 = r * r;
    return g > 1.0f ? r2 : std::sqrt(r2);
}

void VFilterEQCommonSingle::SetCoeffs(int type, float f, float q, float g) noexcept
{
    if (type == m_type && f == m_frequency && q == m_q && g == m_gain) return;
    if (type != m_type)
    {
        // The old history belongs to another response and could ring through the new coefficients,
        // so both are dropped together.
        m_b0 = m_b1 = m_b2 = m_a1 = m_a2 = 0.0f;
        ClearState();
        m_frequency = m_q = m_gain = 0.0f;
        m_compensation = 1.0f;
        m_type = -1;
    }
    m_type = type;
    m_frequency = f;
    m_q = q;
    m_gain = g;
    m_compensation = Compensation(g);
    // Reached with all coefficients at 0 for such a type, so Tick puts out silence.
    if (type > 8 || type < 0) return;

    // Branch-free clamping: (|f - lo| + lo + hi - |f - hi|) / 2. A frequency of 0.6 gives (0.599 +
    // 0.451 - 0.15) / 2 = 0.45, hence x = 0.05.
    const float x = 0.5f - (std::fabs(f - 0.001f) + 0.45099998f - std::fabs(f - 0.45f)) * 0.5f;
    const float qc = (std::fabs(q - 0.5f) + 1000.5f - std::fabs(q - 1000.0f)) * 0.5f;
    const float sinw = Sin2Pi(x);
    const float cosw = Cos2Pi(x);
    const float alpha = sinw / (2.0f * qc);
    const float n = 1.0f / (1.0f + alpha);
    const float a1 = -2.0f * cosw * n;
    const float a2 = (1.0f - alpha) * n;

    switch (type)
    {
    case kPeaking:
    {
        // The gain is split evenly between numerator and denominator. At 0 dB A is 1, both sides
        // match and the signal passes unchanged.
        const float A = powf(10.0f, g / 40.0f);
        const float d = 1.0f / (1.0f + alpha / A);
        m_b0 = (1.0f + alpha * A) * d;
        m_b1 = -2.0f * cosw * d;
        m_b2 = (1.0f - alpha * A) * d;
        m_a1 = -2.0f * cosw * d;
        m_a2 = (1.0f - alpha / A) * d;
        break;
    }
    case kLowShelf:
    {
        const float A = powf(10.0f, g / 40.0f);
        const float k = std::sqrt(A) * sinw / qc;
        const float e = 1.0f / ((A + 1.0f) + (A - 1.0f) * cosw + k);
        m_b0 = A * ((A + 1.0f) - (A - 1.0f) * cosw + k) * e;
        m_b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cosw) * e;
        m_b2 = A * ((A + 1.0f) - (A - 1.0f) * cosw - k) * e;
        m_a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cosw) * e;
        m_a2 = ((A + 1.0f) + (A - 1.0f) * cosw - k) * e;
        break;
    }
    case kHighShelf:
    {
        const float A = powf(10.0f, g / 40.0f);
        const float k = std::sqrt(A) * sinw / qc;
        const float e = 1.0f / ((A + 1.0f) - (A - 1.0f) * cosw + k);
        m_b0 = A * ((A + 1.0f) + (A - 1.0f) * cosw + k) * e;
        m_b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cosw) * e;
        m_b2 = A * ((A + 1.0f) + (A - 1.0f) * cosw - k) * e;
        m_a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cosw) * e;
        m_a2 = ((A + 1.0f) - (A - 1.0f) * cosw - k) * e;
        break;
    }
    case kLowPass:
        m_b0 = (1.0f - cosw) / 2.0f * n;
        m_b1 = (1.0f - cosw) * n;
        m_b2 = m_b0;
        m_a1 = a1;
        m_a2 = a2;
        break;
    // The peak gain of this band-pass equals Q, while the next one peaks at 1 whatever the Q.
    case kBandPassQ:
        m_b0 = (sinw / 2.0f) * n;
        m_b1 = 0.0f;
        m_b2 = -(sinw / 2.0f) * n;
        m_a1 = a1;
        m_a2 = a2;
        break;
    case kBandPass:
        m_b0 = alpha * n;
        m_b1 = 0.0f;
        m_b2 = -alpha * n;
        m_a1 = a1;
        m_a2 = a2;
        break;
    case kHighPass:
        m_b0 = (1.0f + cosw) / 2.0f * n;
        m_b1 = -(1.0f + cosw) * n;
        m_b2 = m_b0;
        m_a1 = a1;
        m_a2 = a2;
        break;
    case kNotch:
        m_b0 = n;
        m_b1 = a1;
        m_b2 = n;
        m_a1 = a1;
        m_a2 = a2;
        break;
    case kAllPass:
        m_b0 = (1.0f - alpha) * n;
        m_b1 = a1;
        m_b2 = 1.0f;
        m_a1 = a1;
        m_a2 = a2;
        break;
    default: break;
    }
}

} // namespace VDSP
