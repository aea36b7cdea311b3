#pragma once
// The band designs of the console EQ: a peaking band, a low and a high bell
// of fixed bandwidth (matched to an analogue peaking prototype through a
// peaking design with prescribed Nyquist gain) and two shelves. Each writes
// b[3] and a[3] (a[0] = 1) of a second-order section. Pure functions, in
// double precision; safe on the audio thread.

namespace VDSP::VSSLEqCommon {

// 2 pi as a float, the constant the designs and curves turn hertz with.
inline constexpr double kTwoPi = 6.2831854820251465;

// Audio thread safe. Gains linear: G0 far off, G at the centre, GB where the
// bandwidth is measured; w0 and Dw analogue rad/s; writes the Nyquist gain
// to G1 unless the result is the identity section.
void peqx(double G0, double G, double GB, double w0, double Dw, double fs, double b[3], double a[3],
          double& G1) noexcept;

// Audio thread safe: frequency in Hz (peaking and bells held to at most
// 0.45 fs), gain in dB.
void SSLpeak(double f, double Q, double gain, double fs, double b[3], double a[3]) noexcept;
void SSLlowbell(double f, double gain, double fs, double b[3], double a[3]) noexcept;
void SSLhighbell(double f, double gain, double fs, double b[3], double a[3]) noexcept;
void SSLlowshelf(double f, double gain, double fs, double b[3], double a[3]) noexcept;
void SSLhighshelf(double f, double gain, double fs, double b[3], double a[3]) noexcept;

// The bandwidth in octaves of a peaking band of quality Q.
double BandwidthOctaves(double Q) noexcept;

} // namespace VDSP::VSSLEqCommon
