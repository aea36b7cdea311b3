#pragma once
// The delay blocks' biquads designed in double from the filter's own laws,
// and their magnitude responses, for the tests that measure them.

#include "IIRFilter.h"

#include <cmath>
#include <complex>

namespace TorvaTest {

struct Design
{
    double b0, b1, b2, a1, a2;
};

// The cookbook design in double from the filter's own Q law.
inline Design Analytic(double f, double r, VDSP::IIRFilter::FilterMode mode, double rate)
{
    using VDSP::IIRFilter;
    const double w = 2.0 * M_PI * f / rate, s = std::sin(w), c = std::cos(w);
    const double alpha = ((1.0 - r) * 0.5893446207046509 + 0.11786893010139465) * s;
    double b0 = 0, b1 = 0, b2 = 0;
    switch (mode)
    {
    case IIRFilter::LowPass: b0 = b2 = (1 - c) / 2; b1 = 1 - c; break;
    case IIRFilter::HighPass: b0 = b2 = (1 + c) / 2; b1 = -(1 + c); break;
    case IIRFilter::BandPass: b0 = s / 2; b2 = -s / 2; break;
    case IIRFilter::BandPassUnity: b0 = alpha; b2 = -alpha; break;
    }
    const double a0 = 1 + alpha;
    return {b0 / a0, b1 / a0, b2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// A design from b[3], a[3] with a[0] = 1.
inline Design FromArrays(const double b[3], const double a[3]) { return {b[0], b[1], b[2], a[1], a[2]}; }

inline double Magnitude(const Design& d, double f, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / rate), z2 = z1 * z1;
    return std::abs((d.b0 + d.b1 * z1 + d.b2 * z2) / (1.0 + d.a1 * z1 + d.a2 * z2));
}

} // namespace TorvaTest
