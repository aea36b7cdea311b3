#pragma once
// Small pieces the sweeping effects share: the sine-table LFO reading, the
// four-point read of a power-of-two line and the alternating anti-denormal
// offset. All inline, all for the audio thread.

#include "DSPUtility.h"
#include "VBufferPow2.h"

#include <cmath>
#include <cstdint>

namespace VDSP::Modulation {

// Table bases of the sine table: base 1024 reads 0.5 sin(2 pi p), base 1536
// reads 0.5 cos(2 pi p).
constexpr int kSineBase = 1024;
constexpr int kCosineBase = 1536;

// Audio thread: linear reading of the sine table at phase 0 <= p < 1.5.
inline float TableReading(float phase, int base) noexcept
{
    const float x = phase * 2048.0f;
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    const float* t = VTrig::ms_sin_tab + base + i;
    return t[0] + (t[1] - t[0]) * f;
}

inline float SineReading(float phase) noexcept { return TableReading(phase, kSineBase); }
inline float CosineReading(float phase) noexcept { return TableReading(phase, kCosineBase); }

// Audio thread: third-order Lagrange read at the float index q; exact at
// whole indices.
inline float FourPointRead(const VBufferPow2& line, float q) noexcept
{
    const float fl = std::floor(q);
    const int n = static_cast<int>(fl);
    const float f = q - fl;
    const std::uint32_t u = static_cast<std::uint32_t>(n);
    const float ym1 = line[u - 1u], y0 = line[u], y1 = line[u + 1u], y2 = line[u + 2u];
    const float c1 = y1 - ym1 * 0.33333334f - y0 * 0.5f - y2 * 0.16666667f;
    const float c2 = (ym1 + y1) * 0.5f - y0;
    const float c3 = (y0 - y1) * 0.5f + (y2 - ym1) * 0.16666667f;
    return y0 + f * (c1 + f * (c2 + f * c3));
}

// Set-up only: sizes a line for the requested length (nearest integer, then
// the next power of two). False when the line could not be had.
inline bool SizeLine(VBufferPow2& line, float length)
{
    const long n = std::lround(length);
    return line.SetSize(static_cast<std::uint32_t>(n > 1 ? n : 1));
}

// Audio thread: the once-per-block offset of alternating sign over the
// listed recursive states.
template <class... States>
inline void ApplyGuard(float& guard, States&... states) noexcept
{
    ((states -= guard), ...);
    guard = -guard;
}

} // namespace VDSP::Modulation
