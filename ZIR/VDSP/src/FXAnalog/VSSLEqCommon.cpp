/*
 * Turns a band's frequency, gain and, for the peak, Q into one normalised second-order section.
 * The peak and both bells convert to linear gains and radians per second and share peqx, while the
 * shelves compute their coefficients directly. Frequencies are limited first, and nothing is kept
 * between calls, so the results depend on the arguments alone.
 */
#include "VSSLEqCommon.h"

#include <cmath>

namespace VDSP::VSSLEqCommon {

namespace {

void Identity(double b[3], double a[3]) noexcept
{
    b[0] = 1.0, b[1] = 0.0, b[2] = 0.0;
    a[0] = 1.0, a[1] = 0.0, a[2] = 0.0;
}

// At low rates a band at or past Nyquist would make the design degenerate.
inline double HeldBelowNyquist(double f, double fs) noexcept
{
    const double hi = 0.45 * fs;
    return f > hi ? hi : f;
}

// The bandwidth is fixed at 0.57 of the centre and measured at half the gain in dB: 12 dB gives G
// about 3.98 and GB about 2.0.
void Bell(double f, double gain, double fs, double b[3], double a[3]) noexcept
{
    const double w0 = kTwoPi * HeldBelowNyquist(f, fs);
    double G1 = 1.0;
    peqx(1.0, std::pow(10.0, gain / 20.0), std::pow(10.0, gain / 40.0), w0, 0.57 * w0, fs, b, a, G1);
}

// Clamps t to 0.001..hi without a branch: with hi 0.45, t = 0.6 gives (0.599 + 0.001 + 0.45 -
// 0.15) / 2 = 0.45. The lower bound keeps the sine in the shelves above 0.
inline double HeldT(double t, double hi) noexcept
{
    return (std::fabs(t - 0.001) + 0.001 + hi - std::fabs(t - hi)) * 0.5;
}

} // namespace

void peqx(double G0, double G, double GB, double w0, double Dw, double fs, double b[3], double a[3],
          double& G1) noexcept
{
    const double G2 = G * G, GB2 = GB * GB, G02 = G0 * G0;
    // For the callers here a gain of 0 dB makes G and GB equal, which would divide by zero below.
    // G1 is left untouched, so callers set it beforehand.
    if (std::fabs(G2 - GB2) < 1e-8)
    {
        Identity(b, a);
        return;
    }
    const double c = Dw * std::sqrt((GB2 - G02) / (G2 - GB2));
    // The prototype's squared gain at 0.99 w0: the edge of the digital band.
    const double Omega = 0.99 * w0, O2 = Omega * Omega;
    const double X = (O2 - w0 * w0) * (O2 - w0 * w0);
    const double GBn2 = (G02 * X + O2 * G2 * c * c) / (X + O2 * c * c);
    if (std::fabs(G2 - GBn2) < 1e-8)
    {
        Identity(b, a);
        return;
    }
    const double w = w0 / fs;
    // The band edge sits at 0.99 of the centre, so the full digital width is twice 0.01 of w, in
    // radians per sample.
    const double D = 2.0 * w * 0.010000000000000009;
    // Absolute differences let cuts, where G lies below G0, use the same square roots as boosts.
    const double Ga = std::fabs(G2 - G02), Fa = std::fabs(GBn2 - G02), F = std::fabs(G2 - GBn2);
    constexpr double pi2 = 9.869604401089358;
    const double wp = (w * w - pi2) * (w * w - pi2);
    // The analogue prototype's gain at the Nyquist frequency, so the top of the digital curve
    // follows it.
    G1 = std::sqrt((G02 * wp + G2 * Fa * pi2 * D * D / F) / (wp + Fa * pi2 * D * D / F));
    const double Gb = std::fabs(G2 - G0 * G1), Gc = std::fabs(G2 - G1 * G1);
    const double Fb = std::fabs(GBn2 - G0 * G1), Fc = std::fabs(GBn2 - G1 * G1);
    const double tw = std::tan(w / 2.0);
    const double W2 = std::sqrt(Gc / Ga) * tw * tw;
    const double DW = (1.0 + std::sqrt(Fa / Fc) * W2) * std::tan(D / 2.0);
    const double K1 = Fc * DW * DW - 2.0 * W2 * (Fb - std::sqrt(Fa * Fc));
    const double K2 = 2.0 * W2 * (Gb - std::sqrt(Ga * Gc));
    const double A = std::sqrt(std::fabs((K1 + K2) / F));
    const double B = std::sqrt((G2 * K1 + GBn2 * K2) / F);
    // Scales the section so that a[0] is 1. At DC the coefficient sums reduce to 4 G0 W2 k over 4
    // W2 k, which is G0; at Nyquist they reduce to G1.
    const double k = 1.0 / (1.0 + W2 + A);
    b[0] = (G1 + G0 * W2 + B) * k;
    b[1] = -2.0 * (G1 - G0 * W2) * k;
    b[2] = (G1 - B + G0 * W2) * k;
    a[0] = 1.0;
    a[1] = -2.0 * (1.0 - W2) * k;
    a[2] = (1.0 + W2 - A) * k;
}

// The logarithm is asinh(x) written out. Q = 1 gives x = 0.5 and about 1.39 octaves; Q must not be
// 0.
double BandwidthOctaves(double Q) noexcept
{
    const double x = 1.0 / (2.0 * Q);
    return 2.0 * std::log(x + std::sqrt(x * x + 1.0)) / 0.6931471805599453;
}

void SSLpeak(double f, double Q, double gain, double fs, double b[3], double a[3]) noexcept
{
    const double w0 = kTwoPi * HeldBelowNyquist(f, fs);
    double G1 = 1.0;
    peqx(1.0, std::pow(10.0, gain / 20.0), std::pow(10.0, gain / 40.0), w0, BandwidthOctaves(Q) * w0, fs, b, a, G1);
}

// Both bells run the same design, so a change to Bell alters both.
void SSLlowbell(double f, double gain, double fs, double b[3], double a[3]) noexcept { Bell(f, gain, fs, b, a); }

void SSLhighbell(double f, double gain, double fs, double b[3], double a[3]) noexcept { Bell(f, gain, fs, b, a); }

// A is the square root of the linear gain. The gain is A * A at DC and 1 at Nyquist; at 0 dB, b
// equals a and the section is flat.
void SSLlowshelf(double f, double gain, double fs, double b[3], double a[3]) noexcept
{
    const double w = kTwoPi * HeldT(f / fs, static_cast<double>(0.45f));
    const double A = std::sqrt(std::pow(10.0, gain / 20.0)), cs = std::cos(w), sn = std::sin(w);
    const double alpha = (sn / 2.0) * std::sqrt(A + 1.0 / A + 2.0), s2 = 2.0 * std::sqrt(A) * alpha;
    const double den = (A + 1) + (A - 1) * cs + s2;
    b[0] = A * ((A + 1) - (A - 1) * cs + s2) / den;
    b[1] = 2 * A * ((A - 1) - (A + 1) * cs) / den;
    b[2] = A * ((A + 1) - (A - 1) * cs - s2) / den;
    a[0] = 1.0;
    a[1] = -2 * ((A - 1) + (A + 1) * cs) / den;
    a[2] = ((A + 1) + (A - 1) * cs - s2) / den;
}

// The low shelf mirrored by flipping the sign of the cosine terms: the gain is 1 at DC and A * A
// at Nyquist.
void SSLhighshelf(double f, double gain, double fs, double b[3], double a[3]) noexcept
{
    const double w = kTwoPi * HeldT(f / fs, 0.45);
    const double A = std::sqrt(std::pow(10.0, gain / 20.0)), cs = std::cos(w), sn = std::sin(w);
    const double alpha = (sn / 2.0) * std::sqrt(A + 1.0 / A + 2.0), s2 = 2.0 * std::sqrt(A) * alpha;
    const double den = (A + 1) - (A - 1) * cs + s2;
    b[0] = A * ((A + 1) + (A - 1) * cs + s2) / den;
    b[1] = -2 * A * ((A - 1) + (A + 1) * cs) / den;
    b[2] = A * ((A + 1) + (A - 1) * cs - s2) / den;
    a[0] = 1.0;
    a[1] = 2 * ((A - 1) - (A + 1) * cs) / den;
    a[2] = ((A + 1) - (A - 1) * cs - s2) / den;
}

} // namespace VDSP::VSSLEqCommon
