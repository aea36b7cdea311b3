#pragma once

// The scalar pieces that both kernel sets share, so their results agree.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace VFoundation::AccelerateScalar {

inline float MaxOf(float a, float b) { return a > b ? a : b; }
inline float MinOf(float a, float b) { return a < b ? a : b; }

// The extremes of the lanes a vector was stored into, first lane first.
inline float MaxOfLanes(const float* lane, int count)
{
    float r = lane[0];
    for (int j = 1; j < count; ++j) r = MaxOf(r, lane[j]);
    return r;
}

inline float MinOfLanes(const float* lane, int count)
{
    float r = lane[0];
    for (int j = 1; j < count; ++j) r = MinOf(r, lane[j]);
    return r;
}

// Empty input and inputs shorter than one group of 16: true when this gave the
// answer. The extremes start from the first element, so an all-negative input
// never reports a positive maximum.
inline bool MinMaxWithoutVectors(const float* x, float& min, float& max, std::uint64_t n)
{
    if (n == 0)
    {
        min = FLT_MAX;
        max = FLT_MIN;
        return true;
    }
    if ((n & ~std::uint64_t(15)) != 0) return false;
    float lo = x[0], hi = x[0];
    for (std::uint64_t i = 1; i < n; ++i)
    {
        lo = MinOf(lo, x[i]);
        hi = MaxOf(hi, x[i]);
    }
    min = lo;
    max = hi;
    return true;
}

// Sixteen bytes per float, as the kernels' callers expect; a count whose byte
// size does not fit is refused rather than wrapped into a small block.
inline float* AllocateAligned(std::uint64_t n, std::size_t alignment)
{
    if (n > SIZE_MAX / 16) return nullptr;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, std::size_t(n) * 16) != 0) return nullptr;
    return static_cast<float*>(p);
}

} // namespace VFoundation::AccelerateScalar
