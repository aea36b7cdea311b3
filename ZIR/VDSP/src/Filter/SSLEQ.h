#pragma once
// One band of the console EQ as a biquad design: a frequency, a Q and a gain
// turned into coefficients by the console's band designers.

namespace VDSP {

class SSLEQ
{
public:
    enum ESSLEQMode
    {
        LowShelf = 0,
        LowBell = 1,
        Peak = 2, // the only shape that uses the Q
        HighBell = 3,
        HighShelf = 4,
    };

    // Audio thread: writes b0, b1, b2, a1, a2 (a0 = 1) to out[0..4]; a mode
    // outside 0..4 leaves all five at 0. Gain in dB.
    static void GetCoefficients(float frequency, float Q, float gain, ESSLEQMode mode, float* out,
                                float sampleRate) noexcept;
};

} // namespace VDSP
