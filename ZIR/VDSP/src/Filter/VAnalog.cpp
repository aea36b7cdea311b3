/*
 * Solves the saturation curves into tables and makes sure the tables for the default constants are
 * in place before audio runs. init walks the input grid once, solving each curve at that point,
 * then packs four finished tables into value and slope pairs. InitializeDefault either calls init
 * or merely reads through tables that already hold the defaults, and a shared flag decides which.
 */
#include "VAnalog.h"

#include <algorithm>

namespace VDSP {

// Table entries per unit of input: x = 1 lands at 1024 + 32 = entry 1056.
float VAnalog::m_fScale = 32.0f;
float VAnalog::m_invFScale = 0.03125f;

// The start-up curves are data, written by the build (tools/WriteAnalogTables):
// the writer itself compiles this file with the tables empty and fills them.
#if defined(VDSP_ANALOG_TABLE_WRITER)
float VAnalog::ms_diodelim_tab[kTableSize];
float VAnalog::ms_diodelim_s_tab[kTableSize];
float VAnalog::ms_diodeonelim_tab[kTableSize];
float VAnalog::ms_jfetlim_tab[kTableSize];
float VAnalog::ms_transisterlim_tab[kTableSize];
float VAnalog::ms_mooglim_tab[kTableSize];
float VAnalog::ms_mooglim_s_tab[kTableSize];
float VAnalog::ms_otalim_tab[kTableSize];
float VAnalog::ms_otalim_s_tab[kTableSize];
float VAnalog::ms_otalim1_tab[kTableSize];
float VAnalog::ms_tanhlim_tab[kTableSize];
float VAnalog::ms_tanhlim_s_tab[kTableSize];
float VAnalog::ms_tanhlim1_tab[kTableSize];
float VAnalog::ms_diodesvflim_tab[kTableSize];
float VAnalog::ms_otasvflim_tab[kTableSize];
float VAnalog::ms_otalim_s_pairs[2 * kTableSize];
float VAnalog::ms_otalim_pairs[2 * kTableSize];
float VAnalog::ms_diodelim_pairs[2 * kTableSize];
float VAnalog::ms_tanhlim_pairs[2 * kTableSize];
// Starts false here because the tables are still empty, so InitializeDefault has to solve them.
bool VAnalog::ms_holdsDefaults = false;
#else
#include "VAnalogTables.inc"
bool VAnalog::ms_holdsDefaults = true;
#endif

namespace {

constexpr float kSeriesR = 4077.67f;
constexpr float kInputScale = 0.7281553f;
constexpr float kSecondR = 1500.0f;

// Mismatched differential pair: tanh u when both weights are 1.
float Pair(float u, float a, float b)
{
    // Passes through 0 at u = 0 and levels off at 1 / a above and -1 / b below, so unequal weights
    // give unequal ceilings.
    return 1.0f / (b * std::exp(-2.0f * u) + a) - 1.0f / (a * std::exp(2.0f * u) + b);
}

} // namespace

// The function is increasing and concave in I, so Newton steps from a tiny current climb towards
// the root from below, apart from rounding.
float VAnalog::SolveDiode(float V, float Is, float n, float Rs)
{
    if (V <= 0.0f)
        return 0.0f;
    const float lnIs = std::log(Is);
    float I = 1e-12f;
    for (int step = 0; step < 5; ++step) {
        const float f = n * std::log(I + Is) + Rs * I - n * lnIs - V;
        const float df = n / (I + Is) + Rs;
        // Held at zero or above so that I + Is stays positive for the logarithm in the next step.
        const float next = std::max(0.0f, I - f / df);
        // Stops once a step changes the current by less than a thousandth of its new value.
        const bool converged = next * 0.001f > std::fabs(next - I);
        I = next;
        if (step < 4 && converged)
            break;
    }
    return I;
}

void VAnalog::init(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8)
{
    // Cleared before any table changes; InitializeDefault sets it again after passing the
    // defaults.
    ms_holdsDefaults = false;
    const float nf = 2.0f * p3;
    const float nr = 2.0f * p4;
    const float K = kInputScale;
    const float R = kSeriesR;
    // Scaled so that a + b = 2, which gives Pair a slope of 1 at the origin whatever the mismatch.
    // The default p5 and p6 give a of about 1.09 and b of about 0.91, so the 3.3-scaled curve ends
    // near +3.03 and -3.63.
    const float a = 2.0f * p5 / (p5 + p6);
    const float b = 2.0f * p6 / (p5 + p6);
    const float c = 2.0f * p7 / (p7 + p8);
    const float d = 2.0f * p8 / (p7 + p8);

    for (int i = 0; i < kTableSize; ++i) {
        // Entry 0 is x = -32, entry 1024 is 0 and entry 2048 is +32.
        const float x = static_cast<float>(i - kCentre) * 0.03125f;
        const float V = K * x;

        // (V -/+ R I) / K written as x -/+ R I / K, so that the curves are exactly
        // x wherever no current flows.
        const float diode = V >= 0.0f ? x - R * SolveDiode(V, p1, nf, R) / K : x + R * SolveDiode(-V, p2, nr, R) / K;
        ms_diodelim_tab[i] = diode;
        ms_diodelim_s_tab[i] = 32.0f * diode;

        const float E = x * 0.5f;
        ms_diodesvflim_tab[i] = E > 0.0f ? 2000.0f * SolveDiode(E, p1, nf, kSecondR)
                                         : -2000.0f * SolveDiode(-E, p2, nr, kSecondR);

        // G - G * G / 4 peaks at 1 for G = 2, so the cap keeps the curve flat above that instead
        // of letting it fold back.
        const float G = std::min(x, 2.0f);
        const float Gp = K * (G - G * G * 0.25f);
        // Positive only when Gp is below -4, at about x = -3.1; from there down the diode current
        // bends the curve.
        const float H = -4.0f - Gp;
        ms_jfetlim_tab[i] = (G - G * G * 0.25f) + R * SolveDiode(H, p2, nr, R) / K;

        // SolveDiode returns 0 for negative V, so the lower half stays exactly x and only the
        // upper half is limited.
        ms_transisterlim_tab[i] = x - R * SolveDiode(V, p1, 6.0f * p3, R) / K;

        const float M = -K * x;
        ms_diodeonelim_tab[i] = x + R * SolveDiode(M, p1, nf, R) / K;

        // Dividing the input and multiplying the result by 3.3 raises the ceiling but keeps the
        // slope of 1 at the origin.
        const float ota = 3.3f * Pair(x / 3.3f, a, b);
        ms_otalim_tab[i] = ota;
        ms_otalim_s_tab[i] = 32.0f * ota;
        const float ota1 = Pair(x, a, b);
        ms_otalim1_tab[i] = ota1;
        ms_otasvflim_tab[i] = x - ota1;

        const float ladder = 3.3f * Pair(x / 3.3f, c, d);
        ms_mooglim_tab[i] = ladder;
        ms_mooglim_s_tab[i] = 32.0f * ladder;

        const float th = 3.3f * std::tanh(x / 3.3f);
        ms_tanhlim_tab[i] = th;
        ms_tanhlim_s_tab[i] = 32.0f * th;
        ms_tanhlim1_tab[i] = std::tanh(x);
    }
    const auto pair = [](const float* table, float* pairs) {
        for (int i = 0; i < kTableSize; ++i)
        {
            pairs[2 * i] = table[i];
            pairs[2 * i + 1] = i + 1 < kTableSize ? table[i + 1] - table[i] : 0.0f;
        }
    };
    // Has to follow the main loop, since each slope needs the next entry already solved.
    pair(ms_otalim_s_tab, ms_otalim_s_pairs);
    pair(ms_otalim_tab, ms_otalim_pairs);
    pair(ms_diodelim_tab, ms_diodelim_pairs);
    pair(ms_tanhlim_tab, ms_tanhlim_pairs);
}

void VAnalog::InitializeDefault()
{
    if (!ms_holdsDefaults)
    {
        init(kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4], kDefaults[5], kDefaults[6],
             kDefaults[7]);
        ms_holdsDefaults = true;
        return;
    }
    // The tables come from the file: their pages are brought in here, on the
    // loading thread, so that no filter's first read on the audio thread
    // waits for one.
    volatile float sink = 0.0f;
    // The volatile sink keeps the compiler from dropping the reads. The stride of 1024 floats is
    // 4096 bytes, so a table of 2049 entries is read at 0, 1024 and 2048, its last entry.
    const auto touch = [&sink](const float* table, int size) {
        for (int i = 0; i < size; i += 1024) sink = sink + table[i];
    };
    touch(ms_diodelim_tab, kTableSize);
    touch(ms_diodelim_s_tab, kTableSize);
    touch(ms_diodeonelim_tab, kTableSize);
    touch(ms_jfetlim_tab, kTableSize);
    touch(ms_transisterlim_tab, kTableSize);
    touch(ms_mooglim_tab, kTableSize);
    touch(ms_mooglim_s_tab, kTableSize);
    touch(ms_otalim_tab, kTableSize);
    touch(ms_otalim_s_tab, kTableSize);
    touch(ms_otalim1_tab, kTableSize);
    touch(ms_tanhlim_tab, kTableSize);
    touch(ms_tanhlim_s_tab, kTableSize);
    touch(ms_tanhlim1_tab, kTableSize);
    touch(ms_diodesvflim_tab, kTableSize);
    touch(ms_otasvflim_tab, kTableSize);
    touch(ms_otalim_s_pairs, 2 * kTableSize);
    touch(ms_otalim_pairs, 2 * kTableSize);
    touch(ms_diodelim_pairs, 2 * kTableSize);
    touch(ms_tanhlim_pairs, 2 * kTableSize);
}

} // namespace VDSP
