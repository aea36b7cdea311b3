/*
 * Picks the console band design for a mode, runs it in double precision and packs the result as
 * five floats.
 */
#include "SSLEQ.h"

#include "VSSLEqCommon.h"

namespace VDSP {

void SSLEQ::GetCoefficients(float frequency, float Q, float gain, ESSLEQMode mode, float* out,
                            float sampleRate) noexcept
{
    const double f = frequency, q = Q, g = gain, fs = sampleRate;
    double b[3] = {}, a[3] = {1.0, 0.0, 0.0};
    switch (mode)
    {
    case LowShelf: VSSLEqCommon::SSLlowshelf(f, g, fs, b, a); break;
    case LowBell: VSSLEqCommon::SSLlowbell(f, g, fs, b, a); break;
    case Peak: VSSLEqCommon::SSLpeak(f, q, g, fs, b, a); break;
    case HighBell: VSSLEqCommon::SSLhighbell(f, g, fs, b, a); break;
    case HighShelf: VSSLEqCommon::SSLhighshelf(f, g, fs, b, a); break;
    // All-zero coefficients make a biquad without history output silence, not pass the input
    // through.
    default:
        for (int i = 0; i < 5; ++i)
            out[i] = 0.0f;
        return;
    }
    // a[0] is 1 in each design, so it is dropped; the order matches what BiquadTick reads.
    out[0] = static_cast<float>(b[0]);
    out[1] = static_cast<float>(b[1]);
    out[2] = static_cast<float>(b[2]);
    out[3] = static_cast<float>(a[1]);
    out[4] = static_cast<float>(a[2]);
}

} // namespace VDSP
