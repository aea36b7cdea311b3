// The AVX kernel of AllPositiveZero, built for AVX by its own attribute: the
// caller's switch runs it only where the processor has AVX.
#include "PositiveZero.h"

#include <immintrin.h>

__attribute__((target("avx"))) bool AllPositiveZeroAVX(const float* const* buffers, int count, unsigned n) noexcept
{
    // The bitwise OR of floats sees every bit, -0.0 and denormals too.
    const unsigned body = n & ~7u;
    __m256 a = _mm256_setzero_ps();
    __m256 b = a;
    uint32_t bits = 0;
    for (int k = 0; k < count; ++k)
    {
        const float* samples = buffers[k];
        if (!samples) continue;
        unsigned i = 0;
        for (; i + 16 <= body; i += 16)
        {
            a = _mm256_or_ps(a, _mm256_loadu_ps(samples + i));
            b = _mm256_or_ps(b, _mm256_loadu_ps(samples + i + 8));
        }
        if (i < body) a = _mm256_or_ps(a, _mm256_loadu_ps(samples + i));
        bits |= OrOfBits(samples, body, n);
    }
    const __m256i all = _mm256_castps_si256(_mm256_or_ps(a, b));
    return bits == 0 && _mm256_testz_si256(all, all);
}
