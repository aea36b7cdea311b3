// The AVX kernel of the bus passes, built for AVX by its own attribute: the
// caller's switch runs it only where the processor has AVX.
#include "BusPasses.h"

#include <immintrin.h>

namespace BusPasses {

__attribute__((target("avx"))) void AddAndClearPairAVX(float* __restrict targetLeft, float* __restrict targetRight,
                                                       float* __restrict busLeft, float* __restrict busRight,
                                                       unsigned n) noexcept
{
    const __m256 zero = _mm256_setzero_ps();
    unsigned i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 left = _mm256_add_ps(_mm256_loadu_ps(targetLeft + i), _mm256_loadu_ps(busLeft + i));
        const __m256 right = _mm256_add_ps(_mm256_loadu_ps(targetRight + i), _mm256_loadu_ps(busRight + i));
        _mm256_storeu_ps(targetLeft + i, left);
        _mm256_storeu_ps(targetRight + i, right);
        _mm256_storeu_ps(busLeft + i, zero);
        _mm256_storeu_ps(busRight + i, zero);
    }
    for (; i < n; ++i)
    {
        targetLeft[i] = targetLeft[i] + busLeft[i];
        targetRight[i] = targetRight[i] + busRight[i];
        busLeft[i] = 0.0f;
        busRight[i] = 0.0f;
    }
}

} // namespace BusPasses
