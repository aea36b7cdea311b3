/*
 * Computes each curve from its argument alone, without clamping; Animation keeps t within 0..1.
 */
#include "AnimationCurves.h"

#include <cmath>

namespace VCtrl {

float AnimationCurves::Linear(float t)
{
    return t;
}

float AnimationCurves::Logarithmic(float t)
{
    return std::pow(t, 10.0f);
}

float AnimationCurves::Exponential(float t)
{
    // At t = 1 the formula gives only about 0.9933, which would never count as finished.
    if (t > 0.98f) return t;
    return 1.0f - std::exp(t / -0.2f);
}

} // namespace VCtrl
