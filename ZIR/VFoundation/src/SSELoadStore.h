#pragma once

// Loads and stores of four floats, aligned or not as the caller has decided.

#include <immintrin.h>

namespace VFoundation::SSE {

template <bool Aligned>
inline __m128 Load(const float* p)
{
    if constexpr (Aligned)
        return _mm_load_ps(p);
    else
        return _mm_loadu_ps(p);
}

template <bool Aligned>
inline void Store(float* p, __m128 v)
{
    if constexpr (Aligned)
        _mm_store_ps(p, v);
    else
        _mm_storeu_ps(p, v);
}

} // namespace VFoundation::SSE
