#pragma once
// What the modelled ladder filters share: their mode lists and mixing rows,
// the mode rounding, the integrator gain of a pole, the modulation depths and
// the four-stage transistor ladder.

#include "VAnalog.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace VDSP {

namespace ModelledFilter {

constexpr int kModes24 = 24;
constexpr int kModes22 = 22;

// Rows c0..c4 mixing the input tap T0 and the stage outputs T1..T4.
extern const float sc_modeTable24[kModes24][5];
extern const float sc_modeTable22[kModes22][5];
extern const char* const sc_modeNames24[kModes24];
extern const char* const sc_modeNames22[kModes22];

inline float Clamp(float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

// The row index of a "Mode" value: clamped, halves away from zero.
inline int ModeIndex(float mode, int count) noexcept
{
    return static_cast<int>(std::round(Clamp(mode, 0.0f, static_cast<float>(count - 1))));
}

// Copies row `index` of a table into c; an index outside the table leaves c as
// it is.
inline void SetModeRow(float* c, const float (*table)[5], int count, int index) noexcept
{
    if (index < 0 || index >= count) return;
    for (int j = 0; j < 5; ++j) c[j] = table[index][j];
}

// The integrator gain of a pole p, as a polynomial in e = 1 - p.
inline float IntegratorGain(float e) noexcept
{
    return (((0.393442f * e - 0.131474f) * e + 0.111105f) * e + 0.991549f) * e;
}

// The pole of a normalised cutoff, held to a quarter of the rate.
inline float Pole(float w) noexcept { return std::exp(-6.2831855f * Clamp(w, 0.0f, 0.25f)); }

// The phase and frequency modulation depths of the "PM" and "FM" values.
struct Modulation
{
    float dp = 0.0f;
    float df = 0.0f;

    Modulation(float pm, float fm) noexcept
    {
        const float p = pm > 0.0f ? pm : 0.0f, f = fm > 0.0f ? fm : 0.0f;
        dp = 6.2831855f * p * p;
        df = (6.2831855f * f) * (6.2831855f * f);
    }
    bool Active() const noexcept { return std::fabs(dp) + std::fabs(df) >= 1e-6f; }
    // The cutoff of one sample modulated by m; qPrev carries the phase term.
    float Apply(float w, float m, float& qPrev) const noexcept
    {
        const float q = m * dp;
        const float r = w * (1.0f + df * m) + (q - qPrev);
        qPrev = q;
        return r;
    }
};

// The filters' own noise step: advances x and answers a value in -1..1 from
// its upper 23 bits.
inline float NoiseStep(std::uint32_t& x) noexcept
{
    x = 196314163u * x + 907633515u;
    return std::bit_cast<float>((x >> 9) | 0x40000000u) - 3.0f;
}

// A linear ramp reaching its target on the block's last sample.
struct Ramp
{
    float value = 0.0f;
    float step = 0.0f;
    float target = 0.0f;

    void Start(float to, float invLength) noexcept
    {
        target = to;
        step = (to - value) * invLength;
    }
    float Advance() noexcept { return value += step; }
    void Finish() noexcept { value = target; }
};

// Four ladder stages: each integrates, through the ladder-transistor curve,
// 0.74 of its feed's new value plus 0.26 of its old one less its own output,
// and answers through the transistor limiter.
struct LadderStages
{
    float s[4] = {};
    float y[4] = {};
    float uPrev = 0.0f;

    void Step(float u, float g) noexcept
    {
        float feedNew = u, feedOld = uPrev;
        uPrev = u;
        for (int j = 0; j < 4; ++j)
        {
            const float old = y[j];
            s[j] += g * VAnalog::Lookup(VAnalog::ms_mooglim_tab, 0.74f * feedNew + 0.26f * feedOld - old);
            y[j] = VAnalog::Lookup(VAnalog::ms_transisterlim_tab, s[j]);
            feedNew = y[j];
            feedOld = old;
        }
    }
    // The linear form: each stage integrates 0.74 of its feed's new value plus
    // 0.26 of its old one less its own output and answers through the OTA
    // curve; `feedOld` is the previous input tap.
    void StepLinear(float t0, float feedOld, float g) noexcept
    {
        float feedNew = t0;
        for (int j = 0; j < 4; ++j)
        {
            const float old = y[j];
            s[j] += g * (0.74f * feedNew + 0.26f * feedOld - old);
            y[j] = VAnalog::Lookup(VAnalog::ms_otalim_tab, s[j]);
            feedNew = y[j];
            feedOld = old;
        }
    }
    float Mix(const float* c, float t0) const noexcept
    {
        return c[0] * t0 + c[1] * y[0] + c[2] * y[1] + c[3] * y[2] + c[4] * y[3];
    }
    void Offset(float a) noexcept
    {
        for (float& v : s) v -= a;
    }
    void Clear() noexcept { *this = LadderStages(); }
};

} // namespace ModelledFilter

} // namespace VDSP
