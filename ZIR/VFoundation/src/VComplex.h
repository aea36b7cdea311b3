#pragma once

#include <cmath>

namespace VFoundation {

struct VComplex
{
    double re;
    double im;

    // e^(j theta)
    static VComplex expj(double theta) { return VComplex{std::cos(theta), std::sin(theta)}; }
};

} // namespace VFoundation
