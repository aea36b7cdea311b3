#pragma once
// The floor of a float as the delay and grain reads need it, without a
// library call on targets without a rounding instruction. Exact for
// |x| < 2^31.

namespace VDSP {

// Audio thread.
inline int FloorToInt(float x) noexcept
{
    const int i = static_cast<int>(x);
    return i - (static_cast<float>(i) > x ? 1 : 0);
}

} // namespace VDSP
