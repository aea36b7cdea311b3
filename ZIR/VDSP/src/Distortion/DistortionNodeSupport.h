#pragma once
// What the distortion nodes share: a control value held to its range (a NaN
// to the low end), and the curve value of a "Type" port.

namespace VDSP {

inline float HeldTo(float v, float lo, float hi) noexcept { return v > lo ? (v < hi ? v : hi) : lo; }

// "Type" holds the curve index 0..32; the distortion takes index / 32.
inline float CurveValueOfType(float type) noexcept { return HeldTo(type, 0.0f, 32.0f) / 32.0f; }

} // namespace VDSP
