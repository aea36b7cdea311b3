#pragma once
// The general second-order filter: cookbook biquad coefficients for four
// modes from a cutoff in hertz and a resonance from 0 to 1.

namespace VDSP {

class IIRFilter
{
public:
    enum FilterMode
    {
        LowPass = 0,
        HighPass = 1,
        BandPass = 2,      // constant skirt gain: the peak gain is Q
        BandPassUnity = 3, // 0 dB at the cutoff
    };

    // Audio thread: writes b0, b1, b2, a1, a2 (divided by a0) to out[0..4].
    // Resonance 0 gives Q 0.707, 1 gives Q 4.24. The cutoff is held to at
    // most 0.45 of the rate: designs at or past Nyquist are unstable.
    static void GetCoefficients(float cutoff, float resonance, FilterMode mode, float* out,
                                float invSampleRate) noexcept;
};

// Audio thread: one direct-form-I step over c = b0, b1, b2, a1, a2, shifting
// the histories; shared by the gliding stereo filters.
inline float BiquadTick(const float* c, float x, float& x1, float& x2, float& y1, float& y2) noexcept
{
    const float y = c[0] * x + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

} // namespace VDSP
