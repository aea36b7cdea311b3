#pragma once
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace VDSP {

// Static saturation curves of analogue parts (diode clippers, a JFET, a
// one-sided transistor limiter, mismatched differential pairs, tanh), solved
// into tables over x = -32..+32 in steps of 1/32, so that filters read them
// per sample instead of solving them: for the start-up constants by the build
// (the library starts with them as data), for others by init. Written only by
// init on the loading thread; read without locks by any thread afterwards.
class VAnalog
{
public:
    VAnalog() = delete;

    static constexpr int kTableSize = 2049;
    static constexpr int kCentre = 1024;

    // Fills all fifteen tables. p1, p2: saturation currents of the forward and
    // reverse diode; p3, p4: their thermal voltages; p5, p6: bias currents of the
    // mismatched OTA pair; p7, p8: the currents of the mismatched ladder pair.
    // Start-up only.
    static void init(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8);

    // Interpolated read of table at input x, centred on the nearest entry; inputs
    // beyond +/-32 read the end segment. The "_s" tables hold 32 times the curve
    // and are read with x itself. Audio thread (any thread).
    static inline float Lookup(const float* table, float x) noexcept
    {
        // Beyond 2^24 no float has a fraction, so the bound changes nothing but
        // keeps the integer conversion in range.
        float s = x * m_fScale;
        s = s < -16777216.0f ? -16777216.0f : (s > 16777216.0f ? 16777216.0f : s);
#if defined(__SSE2__)
        const int n = _mm_cvt_ss2si(_mm_set_ss(s)); // the default rounding: ties to even
#else
        const int n = static_cast<int>(std::nearbyint(s));
#endif
        int i = n + kCentre;
        i = i < 0 ? 0 : (i > kTableSize - 2 ? kTableSize - 2 : i);
        const float f = s - static_cast<float>(n);
        return table[i] + (table[i + 1] - table[i]) * f;
    }

    static float m_fScale;
    static float m_invFScale;

    static float ms_diodelim_tab[kTableSize];
    static float ms_diodelim_s_tab[kTableSize];
    static float ms_diodeonelim_tab[kTableSize];
    static float ms_jfetlim_tab[kTableSize];
    static float ms_transisterlim_tab[kTableSize];
    static float ms_mooglim_tab[kTableSize];
    static float ms_mooglim_s_tab[kTableSize];
    static float ms_otalim_tab[kTableSize];
    static float ms_otalim_s_tab[kTableSize];
    static float ms_otalim1_tab[kTableSize];
    static float ms_tanhlim_tab[kTableSize];
    static float ms_tanhlim_s_tab[kTableSize];
    static float ms_tanhlim1_tab[kTableSize];
    static float ms_diodesvflim_tab[kTableSize];
    static float ms_otasvflim_tab[kTableSize];

    // The tables the voice filters read, as (entry, next entry - entry) pairs,
    // so that a read takes one load per lane and no subtraction; filled by
    // init after the tables. The last pair's slope is 0.
    static float ms_otalim_s_pairs[2 * kTableSize];
    static float ms_otalim_pairs[2 * kTableSize];
    static float ms_diodelim_pairs[2 * kTableSize];
    static float ms_tanhlim_pairs[2 * kTableSize];

    // The diode current I >= 0 with n ln((I + Is) / Is) + Rs I = V, by at most five
    // Newton steps in single precision; 0 for V <= 0.
    static float SolveDiode(float V, float Is, float n, float Rs);

    // The library's start-up constants, as init takes them.
    static constexpr float kDefaults[8] = {5.09e-9f, 3.07e-9f, 0.025f, 0.0245f, 5.0726e-9f, 4.234e-9f, 5.1e-9f, 3e-9f};
    // The tables for kDefaults: the build's data unless init was given others
    // since, in which case they are solved again.
    static void InitializeDefault();

private:
    static bool ms_holdsDefaults;
};

} // namespace VDSP
