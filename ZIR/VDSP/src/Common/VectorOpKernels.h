#pragma once
// The modulated-parameter sum and its factors, written once over the lane
// type (SIMDLanes.h): VectorOp.cpp runs them with the SSE lanes, VectorOpAVX.cpp
// with the AVX lanes in functions built for AVX.

#include "SIMDLanes.h"

namespace VDSP::ParameterSumKernels {

inline float Clamp01(float v)
{
    v = v > 0.0f ? v : 0.0f; // NaN becomes 0 too
    return v < 1.0f ? v : 1.0f;
}

inline float Term(const float* r, const float* b, const float* c, const float* d, int i)
{
    return r[i] * (b[i] * c[i] - d[i]);
}

// The terms of whole vectors summed per lane, the lanes in order, then the
// base, the remaining terms one by one, and the term of element 0 taken out.
template <class L, bool A>
V_KERNEL_INLINE float Sum(float base, const float* r, const float* b, const float* c, const float* d, int n)
{
    constexpr int W = static_cast<int>(L::kWidth);
    const int whole = n & ~(W - 1);
    typename L::Vector acc = L::Zero();
    for (int i = 0; i < whole; i += W)
    {
        const auto f =
            L::Sub(L::Mul(L::template Load<A>(b + i), L::template Load<A>(c + i)), L::template Load<A>(d + i));
        acc = L::Add(acc, L::Mul(L::template Load<A>(r + i), f));
    }
    float s = L::SumLanes(acc);
    s = s + base;
    // Fewer terms than one vector remain; bounded so, the loop stays a few
    // scalar steps instead of a vector loop that never runs a whole vector.
    for (int i = whole; i < whole + W - 1 && i < n; ++i) s = s + Term(r, b, c, d, i);
    return Clamp01(s - Term(r, b, c, d, 0));
}

template <class L, bool A>
V_KERNEL_INLINE void Precompute(float* out, const float* b, const float* c, const float* d, int n)
{
    constexpr int W = static_cast<int>(L::kWidth);
    const int whole = n & ~(W - 1);
    for (int i = 0; i < whole; i += W)
        L::template Store<A>(out + i, L::Sub(L::Mul(L::template Load<A>(b + i), L::template Load<A>(c + i)),
                                             L::template Load<A>(d + i)));
    for (int i = whole; i < n; ++i) out[i] = b[i] * c[i] - d[i];
    out[0] = 1.0f;
}

// The aligned loads where all four arrays allow them.
template <class L>
V_KERNEL_INLINE float Sum(float base, const float* r, const float* b, const float* c, const float* d, int n)
{
    return VFoundation::SIMD::AllAligned(L::kWidth * sizeof(float), r, b, c, d) ? Sum<L, true>(base, r, b, c, d, n)
                                                                               : Sum<L, false>(base, r, b, c, d, n);
}

template <class L>
V_KERNEL_INLINE void Precompute(float* out, const float* b, const float* c, const float* d, int n)
{
    if (VFoundation::SIMD::AllAligned(L::kWidth * sizeof(float), out, b, c, d))
        Precompute<L, true>(out, b, c, d, n);
    else
        Precompute<L, false>(out, b, c, d, n);
}

} // namespace VDSP::ParameterSumKernels
