#include "AnimationCurves.h"

#include <cmath>

namespace VCtrl {

namespace {
constexpr double kSteepness = 5.0;

double Clamped(float t)
{
    return std::isnan(t) ? 0.0 : t < 0.0f ? 0.0 : t > 1.0f ? 1.0 : t;
}
} // namespace

float AnimationCurves::Exponential(float t)
{
    return static_cast<float>(std::expm1(kSteepness * Clamped(t)) / std::expm1(kSteepness));
}

float AnimationCurves::Logarithmic(float t)
{
    return static_cast<float>(std::log1p(Clamped(t) * std::expm1(kSteepness)) / kSteepness);
}

} // namespace VCtrl
