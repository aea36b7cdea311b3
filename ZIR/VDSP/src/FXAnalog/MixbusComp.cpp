/*
 * Compresses a stereo signal by simulating the control circuit sample by sample. In process, the
 * detector level passes through a ratio table, the result draws current through two diodes into
 * the timing capacitor, and that capacitor's voltage sets both the output gain and the detector
 * gain for the next sample. The setters only store settings and coefficients, with setSampleRate
 * due before setSidechainHP, which reads the rate. The static tables are shared by all instances
 * and filled during static initialisation, so process must not run before that.
 */
#include "MixbusComp.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

float MixbusComp::s_ratio_ideal_2_table[kTableSize];
float MixbusComp::s_ratio_ideal_4_table[kTableSize];
float MixbusComp::s_ratio_ideal_10_table[kTableSize];
float MixbusComp::s_ratio_clip_2_table[kTableSize];
float MixbusComp::s_ratio_clip_4_table[kTableSize];
float MixbusComp::s_ratio_clip_10_table[kTableSize];

// K and C continue each table without a jump: for the first, -1.73493 - 2.5909 * 6 is -17.2803,
// its value at 6 V.
const float MixbusComp::s_ratioK[6] = {2.5909f, 16.8897f, 0.0136361f, 0.0537632f, 2.2986e-10f, 1.9007e-10f};
const float MixbusComp::s_ratioC[6] = {-1.73493f, 1.74076f, -110.003f, -15.6531f, -16.01709f, -16.01709f};
const float* const MixbusComp::s_tables[6] = {s_ratio_ideal_2_table, s_ratio_ideal_4_table, s_ratio_ideal_10_table,
                                              s_ratio_clip_2_table,  s_ratio_clip_4_table,  s_ratio_clip_10_table};

namespace {

// The measured points of the ratio circuit, input in volts.
constexpr int kKnots = 13;
constexpr double kKnotVolts[kKnots] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.7, 1, 2, 3, 4, 5, 6};
constexpr double kKnotOut[6][kKnots] = {
    {0.210186, -0.800548, -1.86903, -2.29998, -2.59871, -2.88189, -3.43149, -4.23826, -6.87765, -9.49018, -12.092,
     -14.688, -17.2803},
    {0.335006, 0.14907, -1.52786, -3.23255, -4.93306, -6.63107, -10.0226, -15.1036, -32.0181, -48.9192, -65.8147,
     -82.7072, -99.5977},
    {0.370415, 0.332436, -0.354075, -5.39804, -10.4173, -15.4286, -25.4408, -40.4476, -90.4381, -109.998, -110.046,
     -110.069, -110.085},
    {0.200673, -0.829745, -1.891, -2.30597, -2.60389, -2.88679, -3.43613, -4.24271, -6.88179, -9.49411, -12.0957,
     -14.6915, -15.9757},
    {0.336523, 0.118931, -1.57497, -3.27902, -4.97896, -6.67644, -10.067, -15.1465, -15.9961, -16.0138, -16.0171,
     -16.0171, -16.0171},
    {0.37268, 0.333745, -0.500055, -5.5386, -10.5536, -15.5606, -15.9523, -15.9783, -16.0081, -16.0171, -16.0171,
     -16.0171, -16.0171},
};

// A monotone cubic through the measured points (Fritsch-Carlson tangents),
// sampled at every table entry; entries past 0 V repeat the 0 V value.
void FillTable(const double* y, float* table)
{
    double d[kKnots - 1], m[kKnots];
    for (int k = 0; k < kKnots - 1; ++k) d[k] = (y[k + 1] - y[k]) / (kKnotVolts[k + 1] - kKnotVolts[k]);
    m[0] = d[0];
    m[kKnots - 1] = d[kKnots - 2];
    // A tangent is the mean of its neighbouring slopes, or zero where they differ in sign, so the
    // curve cannot overshoot a turning point.
    for (int k = 1; k < kKnots - 1; ++k) m[k] = d[k - 1] * d[k] <= 0 ? 0 : (d[k - 1] + d[k]) / 2;
    for (int k = 0; k < kKnots - 1; ++k)
    {
        // Some clipped curves repeat a value; zero tangents keep that stretch flat and avoid
        // dividing by a zero slope.
        if (d[k] == 0)
        {
            m[k] = m[k + 1] = 0;
            continue;
        }
        const double a = m[k] / d[k], b = m[k + 1] / d[k], s = a * a + b * b;
        // Tangents too steep for their interval would break monotonicity, so the pair is shrunk to
        // radius 3. In the second curve's first interval a = 1 and b is about 5.01, which cuts the
        // tangent at 0.1 V from -9.31 to -5.47.
        if (s > 9)
        {
            const double t = 3 / std::sqrt(s);
            m[k] = t * a * d[k];
            m[k + 1] = t * b * d[k];
        }
    }
    // RatioCurve at a = 0 reads entries 600 and 601, so the table must go on past the 0 V entry.
    for (int j = 0; j < MixbusComp::kTableSize; ++j)
    {
        const double x = std::max(0.0, (600 - j) / 100.0);
        int k = 0;
        while (k < kKnots - 2 && x > kKnotVolts[k + 1]) ++k;
        const double h = kKnotVolts[k + 1] - kKnotVolts[k], t = (x - kKnotVolts[k]) / h, t2 = t * t, t3 = t2 * t;
        const double v = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * m[k] + (-2 * t3 + 3 * t2) * y[k + 1] +
                         (t3 - t2) * h * m[k + 1];
        table[j] = static_cast<float>(v);
    }
}

struct TableFill
{
    TableFill()
    {
        float* tables[6] = {MixbusComp::s_ratio_ideal_2_table, MixbusComp::s_ratio_ideal_4_table,
                            MixbusComp::s_ratio_ideal_10_table, MixbusComp::s_ratio_clip_2_table,
                            MixbusComp::s_ratio_clip_4_table,  MixbusComp::s_ratio_clip_10_table};
        for (int i = 0; i < 6; ++i) FillTable(kKnotOut[i], tables[i]);
    }
};
const TableFill s_tableFill;

const float s_lnFloor = std::log(5.9e-9f);

inline float Exp10(float x) noexcept { return std::exp2(x * 3.32192809f); }

} // namespace

MixbusComp::MixbusComp() noexcept
{
    setSampleRate(44100.0f);
    setRatio(4, true);
}

void MixbusComp::setSampleRate(float rate) noexcept
{
    m_rate = rate;
    m_invRate = 1.0f / rate;
    m_kg = -std::expm1(-20734.5117f / rate);
}

void MixbusComp::setRelease(float ohms) noexcept
{
    // Zero ohms selects the two-capacitor automatic release, where process does not divide by
    // m_Rr.
    if (std::fabs(ohms) < 1e-8f)
        m_auto = true;
    else
    {
        // Leaving the two-capacitor network keeps the voltage the gain sees.
        if (m_auto)
        {
            m_Va += m_Vb;
            m_Vb = 0.0f;
        }
        m_auto = false;
    }
    m_Rr = ohms;
}

void MixbusComp::setRatio(int ratio, bool clip) noexcept
{
    // A ratio other than 2 or 10 counts as 4. Table, K and C must change together; ratio 10 with
    // clipping picks index 5.
    const int which = ratio == 10 ? 2 : ratio == 2 ? 0 : 1;
    m_ratio = ratio == 10 || ratio == 2 ? ratio : 4;
    const int t = which + (clip ? 3 : 0);
    m_table = s_tables[t];
    m_K = s_ratioK[t];
    m_C = s_ratioC[t];
}

void MixbusComp::setSidechainHP(float hz) noexcept
{
    // A rate change needs a new coefficient as much as a frequency change.
    if (hz == m_hpFrequency && m_rate == m_hpRate) return;
    m_hpFrequency = hz;
    m_hpRate = m_rate;
    m_kh = -std::expm1(-6.28318548f * hz / m_rate);
}

void MixbusComp::process(const float* detL, const float* detR, const float* inL, const float* inR, float* outL,
                         float* outR, int n) noexcept
{
    if (n <= 0) return;
    const float d = m_antiDenormal;
    // The offset changes sign on each call, so it keeps the states out of subnormals without
    // building up a bias.
    m_antiDenormal = -d;
    m_m1 -= d, m_m2 -= d, m_Va -= d, m_Vb -= d, m_s -= d, m_u -= d, m_lpL -= d, m_lpR -= d;

    const float th = (m_thresholdPot * -50.0f + 30.0f) / 7.8f;
    const float mk = (m_makeupPot * 40.0f - 10.0f) / 164.0f;
    const float wet = m_wet, dry = 1.0f - wet;
    const float dt = m_invRate;
    float B = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // m_u comes from the previous sample, which lets the feedback loop run without solving it
        // as a whole. Each volt the capacitor goes negative lowers the detector gain by 7.8 dB.
        const float D = Exp10(m_u * -7.8f / 20.0f) * 2.4f * 0.36f;
        const float xL = detL[i], xR = detR[i];
        const float eL = xL - m_lpL, eR = xR - m_lpR;
        m_lpL += m_kh * (xL - m_lpL);
        m_lpR += m_kh * (xR - m_lpR);
        const float yL = RatioCurve(m_table, m_K, m_C, std::fabs(eL * D));
        const float yR = RatioCurve(m_table, m_K, m_C, std::fabs(eR * D));
        const float L = m_auto ? m_Va + m_Vb : m_Va;

        float N = 0.0f;
        // Current flows only if a side's curve output lies below the capacitor voltage; otherwise
        // the capacitor just discharges.
        if (yL - L < 0.0f || yR - L < 0.0f)
        {
            float iL = 1e-12f, iR = 1e-12f;
            int pass = 0;
            while (pass < 12)
            {
                ++pass;
                const float sum = m_Ra * (iL + iR);
                // A diode held off stays at zero current: its logarithm is known.
                const float lnL = iL == 0.0f ? s_lnFloor : std::log(iL + 5.9e-9f);
                const float lnR = iR == 0.0f ? s_lnFloor : std::log(iR + 5.9e-9f);
                // Newton's method seeks the currents at which the drop over the resistor and diode
                // equals L - y. The constant cancels 0.0475 * ln(5.9e-9), so zero current means
                // zero diode voltage. Both sides share the resistor, hence the sum.
                const float fL = sum + 0.0475f * lnL + 0.90004486f + (yL - L);
                const float fR = sum + 0.0475f * lnR + 0.90004486f + (yR - L);
                // A diode cannot conduct backwards, so a negative current is cut to zero.
                const float nL = std::max(0.0f, iL - fL / (0.0475f / (iL + 5.9e-9f) + m_Ra));
                const float nR = std::max(0.0f, iR - fR / (0.0475f / (iR + 5.9e-9f) + m_Ra));
                // A diode at zero current never meets the strict rule; once a
                // pass repeats its input exactly, the remaining passes would too.
                const bool done = (std::fabs(nL - iL) < 0.001f * nL && std::fabs(nR - iR) < 0.001f * nR) ||
                                  (nL == iL && nR == iR);
                iL = nL, iR = nR;
                if (done) break;
            }
            ++m_diodeSolves;
            m_diodePasses += pass;
            N = -(iL + iR);
        }

        float Vc;
        if (m_auto)
        {
            // The same current charges both capacitors and their voltages add. Leaving out the 3.3
            // megohm load, the first decays in about 43 ms and the second in 5.1 s. L was taken
            // beforehand, so both steps see the same load voltage.
            m_Va += (N - m_Va / 91000.0f - L / 3300000.0f) / 4.7e-7f * dt;
            m_Vb += (N - m_Vb / 750000.0f - L / 3300000.0f) / 6.8e-6f * dt;
            Vc = m_Va + m_Vb;
        }
        else
        {
            m_Va += (N - m_Va / m_Rr - m_Va / 3300000.0f) / 4.7e-7f * dt;
            Vc = m_Va;
        }
        m_u = -Vc - th;
        // A capacitor voltage of -1 lowers the gain by about 7.5 dB; m_kg makes the control
        // voltage lag slightly.
        m_s += ((Vc * -0.045516599f - mk) - m_s) * m_kg;
        const float gain = Exp10(m_s * -164.0f / 20.0f) * wet + dry;
        outL[i] = inL[i] * gain;
        outR[i] = inR[i] * gain;
        B = std::min(B, Vc);
    }
    // The decay spans all n samples, so the meter's speed hardly depends on block length. It
    // follows the block's most negative voltage: -1 aims at 0.6185, and 1 means no reduction.
    const float P = std::exp(-31.4159279f * static_cast<float>(n) / m_rate);
    m_m1 += ((1.0f + 0.3815f * B) - m_m1) * (1.0f - P);
    m_m2 += (m_m1 - m_m2) * (1.0f - P);
    m_meter = std::clamp(m_m2, 0.0f, 1.0f);
}

} // namespace VDSP
