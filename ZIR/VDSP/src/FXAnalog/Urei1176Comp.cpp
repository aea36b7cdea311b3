/*
 * Runs a stereo feedback compressor as a circuit solved sample by sample. A block first gets its
 * two bias voltages and drive gain from the ratio network; each sample then passes a FET divider
 * per channel, a DC block and a gain of 21 before both channels drive one detector. The detector's
 * capacitor voltage m_c sets the FET gates for the next sample, so both channels share one gain
 * control. Solved voltages stay in members as the next starting guesses.
 */
#include "Urei1176Comp.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

namespace {

inline float Exp10(float x) noexcept { return std::exp2(x * 3.32192809f); }

} // namespace

void Urei1176Comp::setSampleRate(float rate) noexcept
{
    m_rate = rate;
    m_invRate = 1.0f / rate;
}

// Solves the resistor network in closed form, with one denominator D for r and h. Both biases come
// out negative: version 0 at q = 0.5 gives about -2.11 V for r and -1.87 V for h.
Urei1176Comp::Network Urei1176Comp::RatioNetwork(int version, float q) noexcept
{
    // q splits the 2000 ohm trimmer into Pa and Pb. h is proportional to Pb and process divides by
    // h, so q must stay below 1; setQPot caps it at 0.9999.
    const double Pa = 2000.0 * q, Pb = 2000.0 * (1.0 - q), P = Pa + Pb, v = 13900.0 * Pa;
    const double A = (3.9e7 + v) * 150.0, B = (585000.0 + v + 4.05e7) * Pb;
    const double S = (P + 10000.0) * 47000.0 * 3900.0 + P * 47000.0 * 10000.0 + A + B;
    const double K = (A + B) * 47000.0, E = (58032000.0 + v) * 47000.0, F = (P + 10000.0) * 3900.0 + P * 10000.0;
    // The series resistor each switch position adds to the drive divider.
    auto tap = [&](double ohms) { return (P + 10000.0) * ohms * 3900.0 + P * ohms * 10000.0; };
    double D, Nr, Nh, g;
    switch (version)
    {
    case 1:
        D = S * 4260.0 + K + F * 24092200.0;
        Nr = ((v + 55614000.0 + 2085000.0) * Pb + tap(470.0) + A) * 47000.0 * -10.0;
        Nh = (E + 1.030068e10) * Pb * -10.0;
        g = 0.363957584;
        break;
    case 2:
        D = S * 3700.0 + K + F * 52221000.0;
        Nr = ((v + 53430000.0 + 2085000.0) * Pb + tap(1030.0) + A) * 47000.0 * -10.0;
        Nh = (E + 1.70274e10) * Pb * -10.0;
        g = 0.561837435;
        break;
    case 3:
        D = S * 2200.0 + K + F * 124476000.0;
        Nr = ((v + 47580000.0 + 2085000.0) * Pb + tap(2530.0) + A) * 47000.0 * -10.0;
        Nh = (E + 2.29944e10) * Pb * -10.0;
        g = 0.802120149;
        break;
    case 4:
        D = S * 2200.0 + K;
        Nr = ((v + 47580000.0 + 2085000.0) * Pb + A) * 47000.0 * -10.0;
        Nh = ((48165000.0 + v) * 47000.0 + 1.287e9) * Pb * -10.0;
        g = 0.456310689;
        break;
    default:
        D = S * 4730.0 + K;
        Nr = ((v + 57447000.0 + 2085000.0) * Pb + A) * 47000.0 * -10.0;
        Nh = (E + 2.76705e9) * Pb * -10.0;
        g = 0.166077733;
        break;
    }
    return Network{static_cast<float>(Nr / D), static_cast<float>(Nh / D), static_cast<float>(g)};
}

// Each pass replaces the FET by its tangent at (x, y) and solves the two linear equations that
// remain. If ten passes do not converge, the last values are still handed back.
int Urei1176Comp::Solve1176A(float& vds, float& vgs, float vin, float vctl) noexcept
{
    constexpr float kPinch = 1.7372f, kBeta = 0.00116621f, kLambda = 0.0177211f, kBetaLambda = 2.0666525e-5f;
    const float Vg = 1.75f * vctl;
    float x = vds, y = vgs;
    int pass = 0;
    while (pass < 10)
    {
        ++pass;
        float id = 0.0f, gm = 0.0f, gds = 0.0f;
        // At x = 0 the formulas of both branches give no current and a slope of 2 Bf Vov, so
        // Newton meets no step when the signal changes sign.
        if (x > 0.0f)
        {
            const float Vov = y + kPinch;
            if (Vov >= 0.0f)
            {
                const float Bf = (1.0f + kLambda * x) * kBeta;
                if (x > Vov)
                {
                    id = Bf * Vov * Vov;
                    gm = 2.0f * Bf * Vov;
                    gds = kBetaLambda * Vov * Vov;
                }
                else
                {
                    id = Bf * x * (2.0f * Vov - x);
                    gm = 2.0f * Bf * x;
                    gds = kBetaLambda * x * (2.0f * Vov - x) + 2.0f * Bf * (Vov - x);
                }
            }
        }
        else
        {
            // Drain and source swap roles.
            const float Vov = y - x + kPinch;
            if (Vov >= 0.0f)
            {
                const float Bf = (1.0f - kLambda * x) * kBeta;
                if (-x > Vov)
                {
                    id = -Bf * Vov * Vov;
                    gm = -2.0f * Bf * Vov;
                    gds = 2.0f * Bf * Vov + kBetaLambda * Vov * Vov;
                }
                else
                {
                    id = Bf * x * (2.0f * Vov + x);
                    gm = 2.0f * Bf * x;
                    gds = 2.0f * Bf * Vov - kBetaLambda * x * (2.0f * Vov + x);
                }
            }
        }
        // The constant part of the tangent, seen through 10000 ohms. With the FET off, I, G and gm
        // are zero: nx is then vin, and ny about 0.5 Vg + 0.625 vin.
        const float I = -10000.0f * (id - gm * y - gds * x);
        const float G = 10000.0f * gds;
        const float den = (12500.0f * gm + G + 1.0f) * 2.2e6f + (G + 1.0f) * 2201250.0f;
        const float nx = ((vin - 10000.0f * gm * Vg) * 2201250.0f + I * 4401250.0f + 2.2e6f * vin) / den;
        const float ny = ((G + 1.0f) * 2201250.0f * Vg + (I + vin) * 2750000.0f) / den;
        const bool done = std::fabs(nx - x) <= std::fabs(0.001f * nx) && std::fabs(ny - y) <= std::fabs(0.001f * ny);
        x = nx;
        y = ny;
        if (done) break;
    }
    vds = x;
    vgs = y;
    return pass;
}

int Urei1176Comp::SolveDRCR2(float& a, float& b, float& c, float zL, float zR, float Ra, float Rr, float Ct, float h,
                             float rate) noexcept
{
    constexpr float kIs = 1e-15f, kInvVt = 38.791595f, kVcrit = 0.7871292f;
    const float g = Ct * rate;
    // c is both the old capacitor voltage and the first guess, so it is copied before the passes
    // move C.
    const float cPrev = c;
    const float ga = 1.0f / Ra, gr = 1.0f / Rr;
    float A = a, Bv = b, C = c;
    int pass = 0;
    while (pass < 10)
    {
        ++pass;
        // The cap keeps exp within float: 0.787 V gives an exponent of about 30.5, while a 10 V
        // drop would need exp(388).
        const float vdL = std::min(zL - A, kVcrit), vdR = std::min(zR - Bv, kVcrit);
        const float eL = std::exp(vdL * kInvVt), eR = std::exp(vdR * kInvVt);
        const float gdL = kIs * kInvVt * eL, gdR = kIs * kInvVt * eR;
        const float ieqL = kIs * (eL - 1.0f) - gdL * vdL, ieqR = kIs * (eR - 1.0f) - gdR * vdR;
        // Node equations: a (gdL + ga) - c ga = rL, b (gdR + ga) - c ga = rR,
        // -a ga - b ga + c (2 ga + g + gr) = rC.
        const float a1 = gdL + ga, a2 = gdR + ga, a3 = 2.0f * ga + g + gr;
        const float rL = gdL * zL + ieqL, rR = gdR * zR + ieqR, rC = g * cPrev + h * gr;
        // Eliminating a and b leaves one equation in c. With the diodes off the two products
        // cancel down to about ga ga (g + gr), hence double.
        const double det = static_cast<double>(a1) * a2 * a3 - static_cast<double>(ga) * ga * (a1 + a2);
        const double inv = 1.0 / det;
        const float nc = static_cast<float>((static_cast<double>(rC) * a1 * a2 + static_cast<double>(ga) * (rL * a2 + rR * a1)) * inv);
        const float na = (rL + ga * nc) / a1;
        const float nb = (rR + ga * nc) / a2;
        const bool done = std::fabs(na - A) <= std::fabs(0.001f * na) && std::fabs(nb - Bv) <= std::fabs(0.001f * nb) &&
                          std::fabs(nc - C) <= std::fabs(0.001f * nc);
        A = na, Bv = nb, C = nc;
        if (done) break;
    }
    a = A, b = Bv, c = C;
    return pass;
}

void Urei1176Comp::process(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    if (n <= 0) return;
    const Network net = RatioNetwork(m_ratio, m_q);
    const float wet = Exp10((m_outputGain - 5.0f) / 20.0f) * m_mix;
    const float dry = 1.0f - m_mix;
    const float W = std::exp(-62.8318558f / m_rate);
    // The halved release resistor against 4.4e-7 F keeps the time set: 0.1 s is stored as 454545
    // ohms, and 227273 * 4.4e-7 is 0.1 s again.
    const float Ra = m_attackR, Rr = m_releaseR * 0.5f;
    const float step = (m_inputGainTarget - m_inputGain) / static_cast<float>(n);

    const float d = m_antiDenormal;
    // The sign flips with each block, so the tiny offsets cancel over two blocks instead of piling
    // up in the states.
    m_antiDenormal = -d;
    m_c -= d, m_lpL -= d, m_lpR -= d, m_m1 -= d, m_m2 -= d;

    float K = -1e10f;
    float current = m_inputGain;
    float G = Exp10((current - 10.0f) / 20.0f);
    long fetPasses = 0, detectorPasses = 0;
    for (int i = 0; i < n; ++i)
    {
        if (step != 0.0f)
        {
            current += step;
            G = Exp10((current - 10.0f) / 20.0f);
        }
        const float xL = inL[i], xR = inR[i];
        // Both solves use m_c from the previous sample, and the detector updates it afterwards;
        // this order spares an iteration around the whole loop.
        fetPasses += Solve1176A(m_vdsL, m_vgsL, xL * G, m_c);
        fetPasses += Solve1176A(m_vdsR, m_vgsR, xR * G, m_c);
        const float eL = m_vdsL - m_lpL, eR = m_vdsR - m_lpR;
        m_lpL += (1.0f - W) * eL;
        m_lpR += (1.0f - W) * eR;
        const float UL = 21.0f * eL, UR = 21.0f * eR;
        // The detector is fed ahead of output gain and mix, so neither changes the compression. In
        // version 0 at q = 0.5, UL = 0.5 gives 0.74 - 2.11 = -1.37 V.
        const float zL = std::min(std::fabs(net.g * UL * 8.91250896f), 10.0f) + net.r;
        const float zR = std::min(std::fabs(net.g * UR * 8.91250896f), 10.0f) + net.r;
        detectorPasses += SolveDRCR2(m_a, m_b, m_c, zL, zR, Ra, Rr, 4.4e-7f, net.h, m_rate);
        outL[i] = xL * dry + UL * wet;
        outR[i] = xR * dry + UR * wet;
        K = std::max(K, m_c);
    }
    m_inputGain = m_inputGainTarget;
    m_fetSolves += 2L * n;
    m_fetPasses += fetPasses;
    m_detectorSolves += n;
    m_detectorPasses += detectorPasses;

    const float L = std::exp(-31.4159279f * static_cast<float>(n) / m_rate);
    // K is the block's highest m_c. At rest m_c settles at h and the ratio is 1; compression
    // lowers it, so -0.93 V against -1.87 V reads about 0.5. L includes n, which keeps the meter's
    // speed independent of block length.
    m_m1 += (K / net.h - m_m1) * (1.0f - L);
    m_m2 += (m_m1 - m_m2) * (1.0f - L);
    m_meter = std::clamp(m_m2, 0.0f, 1.0f);
}

} // namespace VDSP
