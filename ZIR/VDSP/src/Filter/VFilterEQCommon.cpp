/*
 * Designs second-order sections from a mode, a normalised frequency, Q and gain, and runs them
 * over buffers. SetCoeffs remembers its last arguments and returns at once when they repeat, so it
 * can be called for each block. The processing methods copy a section into a Lane, loop on that
 * copy and store the histories and offset back, so a section must not be changed elsewhere during
 * a run. Response evaluates the same coefficients without touching the histories.
 */
#include "VFilterEQCommon.h"

#include <cmath>

namespace VDSP {

namespace {

// The nearest limit for values outside lo..hi; a NaN stays a NaN.
inline double Limit(double x, double lo, double hi) noexcept
{
    // Q 0.25 with limits 0.5 and 1000 gives (0.25 + 1000.5 - 999.75) / 2 = 0.5.
    return (std::fabs(x - lo) + lo + hi - std::fabs(x - hi)) * 0.5;
}

// Keeps the design above 0 and below half the sample rate, so the sine stays positive; at 48 kHz
// the limits are 0.48 Hz and 21.6 kHz.
constexpr double kLowestT = static_cast<double>(1e-5f);
constexpr double kHighestT = static_cast<double>(0.45f);

} // namespace

void VFilterEQCommon::ClearHistory() noexcept
{
    for (int ch = 0; ch < 2; ++ch) m_x1[ch] = m_x2[ch] = m_y1[ch] = m_y2[ch] = 0.0;
}

void VFilterEQCommon::Clear() noexcept
{
    m_b0 = m_b1 = m_b2 = m_a1 = m_a2 = 0.0;
    ClearHistory();
    m_frequency = m_q = m_gain = 0.0f;
    // Differs from the modes that are designed below, so the next SetCoeffs with one of them
    // cannot return early.
    m_mode = -1;
}

// a[0] is not read: the caller has to pass coefficients already divided by it.
void VFilterEQCommon::SetCoefficients(const double b[3], const double a[3]) noexcept
{
    m_b0 = b[0];
    m_b1 = b[1];
    m_b2 = b[2];
    m_a1 = a[1];
    m_a2 = a[2];
}

void VFilterEQCommon::SetCoeffs(int mode, float t, float q, float gainDB) noexcept
{
    if (mode == m_mode && t == m_frequency && q == m_q && gainDB == m_gain) return;
    // A new shape starts from silence, while a change of frequency, Q or gain keeps the histories
    // so that the sound runs on.
    if (mode != m_mode) Clear();
    m_mode = mode;
    m_frequency = t;
    m_q = q;
    m_gain = gainDB;

    const double w = 2.0 * M_PI * Limit(t, kLowestT, kHighestT);
    const double sn = std::sin(w), cs = std::cos(w);
    const double Q = Limit(q, 0.5, 1000.0);
    // k is the reciprocal of the leading denominator term 1 + r, which the shapes without gain
    // share.
    const double r = sn / (2.0 * Q), k = 1.0 / (1.0 + r);
    // The square root of the linear gain: 12 dB gives about 2, and the bell and shelves reach A *
    // A, about 4.
    const double A = std::pow(10.0, gainDB / 40.0);
    switch (mode)
    {
    case kBell:
    {
        // At the centre the gain is r * A over r / A, thus A * A; at 0 dB both halves are equal
        // and the signal passes unchanged.
        const double m = 1.0 / (1.0 + r / A);
        m_b0 = (1.0 + r * A) * m, m_b1 = -2.0 * cs * m, m_b2 = (1.0 - r * A) * m;
        m_a1 = -2.0 * cs * m, m_a2 = (1.0 - r / A) * m;
        break;
    }
    case kLowShelf:
    {
        // The gain is A * A at zero frequency and 1 at half the sample rate; the high shelf swaps
        // the two ends.
        const double s2 = std::sqrt(A) * sn / Q, m = 1.0 / ((A + 1) + (A - 1) * cs + s2);
        m_b0 = A * ((A + 1) - (A - 1) * cs + s2) * m, m_b1 = 2 * A * ((A - 1) - (A + 1) * cs) * m;
        m_b2 = A * ((A + 1) - (A - 1) * cs - s2) * m;
        m_a1 = -2 * ((A - 1) + (A + 1) * cs) * m, m_a2 = ((A + 1) + (A - 1) * cs - s2) * m;
        break;
    }
    case kHighShelf:
    {
        const double s2 = std::sqrt(A) * sn / Q, m = 1.0 / ((A + 1) - (A - 1) * cs + s2);
        m_b0 = A * ((A + 1) + (A - 1) * cs + s2) * m, m_b1 = -2 * A * ((A - 1) + (A + 1) * cs) * m;
        m_b2 = A * ((A + 1) + (A - 1) * cs - s2) * m;
        m_a1 = 2 * ((A - 1) - (A + 1) * cs) * m, m_a2 = ((A + 1) - (A - 1) * cs - s2) * m;
        break;
    }
    case kLowPass:
        m_b0 = m_b2 = (1.0 - cs) * k / 2.0, m_b1 = (1.0 - cs) * k;
        m_a1 = -2.0 * cs * k, m_a2 = (1.0 - r) * k;
        break;
    case kBandPassQ:
        // The peak is (sn / 2) / r = Q, so a narrower band is also louder; kBandPass below peaks
        // at 1 instead.
        m_b0 = (sn / 2.0) * k, m_b1 = 0.0, m_b2 = -(sn / 2.0) * k;
        m_a1 = -2.0 * cs * k, m_a2 = (1.0 - r) * k;
        break;
    case kBandPass:
        m_b0 = r * k, m_b1 = 0.0, m_b2 = -r * k;
        m_a1 = -2.0 * cs * k, m_a2 = (1.0 - r) * k;
        break;
    case kHighPass:
        m_b0 = m_b2 = (1.0 + cs) * k / 2.0, m_b1 = -(1.0 + cs) * k;
        m_a1 = -2.0 * cs * k, m_a2 = (1.0 - r) * k;
        break;
    case kNotch:
        m_b0 = m_b2 = k, m_b1 = -2.0 * cs * k;
        m_a1 = -2.0 * cs * k, m_a2 = (1.0 - r) * k;
        break;
    case kAllPass:
        // The numerator is the denominator in reverse order, so the magnitude is 1 at every
        // frequency and only the phase changes.
        m_b0 = (1.0 - r) * k, m_b1 = -2.0 * cs * k, m_b2 = 1.0;
        m_a1 = -2.0 * cs * k, m_a2 = (1.0 - r) * k;
        break;
    default: break; // unknown modes keep the coefficients
    }
}

namespace {

// One channel of a section with its state in locals, so a loop keeps it in
// registers; the arithmetic of Tick.
struct Lane
{
    double b0, b1, b2, a1, a2, x1, x2, y1, y2;
    float d;

    Lane(const VFilterEQCommon& s, int ch) noexcept
        : b0(s.m_b0), b1(s.m_b1), b2(s.m_b2), a1(s.m_a1), a2(s.m_a2), x1(s.m_x1[ch]), x2(s.m_x2[ch]), y1(s.m_y1[ch]),
          y2(s.m_y2[ch]), d(s.m_offset)
    {
    }
    // The recursion keeps y in double; only the returned value is rounded to float.
    inline float Step(float x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        // The alternating offset goes into the stored input, not the current one, and keeps the
        // recursion away from denormals in silence.
        x1 = x - d;
        y2 = y1;
        y1 = y;
        d = -d;
        return static_cast<float>(y);
    }
    void StoreTo(VFilterEQCommon& s, int ch) const noexcept
    {
        s.m_x1[ch] = x1, s.m_x2[ch] = x2, s.m_y1[ch] = y1, s.m_y2[ch] = y2;
        s.m_offset = d;
    }
};

} // namespace

void VFilterEQCommon::Process(const float* in, float* out, int n) noexcept
{
    Lane lane(*this, 0);
    for (int i = 0; i < n; ++i) out[i] = lane.Step(in[i]);
    lane.StoreTo(*this, 0);
}

void VFilterEQCommon::ProcessStereo(float* left, float* right, int n) noexcept
{
    // Both lanes start from the one offset and flip together.
    Lane l(*this, 0), r(*this, 1);
    for (int i = 0; i < n; ++i)
    {
        // Both results are taken before either buffer is written, since the processing is in
        // place.
        const float yL = l.Step(left[i]);
        const float yR = r.Step(right[i]);
        left[i] = yL;
        right[i] = yR;
    }
    l.StoreTo(*this, 0);
    r.StoreTo(*this, 1);
}

void VFilterEQCommon::ProcessPair(VFilterEQCommon& a, const float* inA, float* outA, VFilterEQCommon& b,
                                  const float* inB, float* outB, int n) noexcept
{
    // Each section uses its channel 0 here, so a and b have to be two different sections or the
    // second store overwrites the first.
    Lane p(a, 0), q(b, 0);
    for (int i = 0; i < n; ++i)
    {
        const float yA = p.Step(inA[i]);
        const float yB = q.Step(inB[i]);
        outA[i] = yA;
        outB[i] = yB;
    }
    p.StoreTo(a, 0);
    q.StoreTo(b, 0);
}

std::complex<double> VFilterEQCommon::Response(double w) const noexcept
{
    // z is the conjugate of the usual delay term, so the magnitude is right but the phase has the
    // opposite sign.
    const std::complex<double> z = std::polar(1.0, w), z2 = z * z;
    return (m_b0 + m_b1 * z + m_b2 * z2) / (1.0 + m_a1 * z + m_a2 * z2);
}

} // namespace VDSP
