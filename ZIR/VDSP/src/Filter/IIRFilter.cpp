/*
 * Computes one normalised biquad from cutoff, resonance and mode, keeping no state of its own.
 */
#include "IIRFilter.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

void IIRFilter::GetCoefficients(float cutoff, float resonance, FilterMode mode, float* out,
                                float invSampleRate) noexcept
{
    // 0.45 of the rate in hertz, 21600 at 48 kHz.
    const float limit = 0.45f / invSampleRate;
    const float w = std::min(cutoff, limit) * 6.2831855f * invSampleRate;
    const double sw = std::sin(static_cast<double>(w)), cw = std::cos(static_cast<double>(w));
    // This is 1/(2Q), linear in resonance: 0.5 gives about 0.413, a Q near 1.21. Above 1.2 it
    // turns negative and the poles leave the unit circle.
    const float halfInvQ = (1.0f - resonance) * 0.5893446f + 0.11786893f;
    const double alpha = static_cast<double>(halfInvQ) * sw;
    const double invA0 = 1.0 / (1.0 + alpha);
    // The band-pass modes rely on b1 staying 0.
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    switch (mode)
    {
    case LowPass: b0 = b2 = (1.0 - cw) / 2.0; b1 = 1.0 - cw; break;
    case HighPass: b0 = b2 = (1.0 + cw) / 2.0; b1 = -(1.0 + cw); break;
    case BandPass: b0 = sw / 2.0; b2 = -sw / 2.0; break;
    case BandPassUnity: b0 = alpha; b2 = -alpha; break;
    }
    out[0] = static_cast<float>(b0 * invA0);
    out[1] = static_cast<float>(b1 * invA0);
    out[2] = static_cast<float>(b2 * invA0);
    out[3] = static_cast<float>(-2.0 * cw * invA0);
    out[4] = static_cast<float>((1.0 - alpha) * invA0);
}

} // namespace VDSP
