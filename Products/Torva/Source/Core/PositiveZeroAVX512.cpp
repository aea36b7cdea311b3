// The AVX-512 kernel of AllPositiveZero, built for AVX-512F by its own
// attribute: the caller's switch runs it only where the processor and the
// system have it.
#define POSITIVE_ZERO_TARGET __attribute__((target("avx512f")))

#include "PositiveZeroKernel.h"

#include <immintrin.h>

namespace {

// A vector is a cache line: each aligned load waits on one line alone,
// which keeps twice the lines of the AVX kernel in flight.
struct AVX512ZeroLanes
{
    using Vector = __m512i;
    static constexpr unsigned kWidth = 16;
    POSITIVE_ZERO_TARGET static Vector Zero() noexcept { return _mm512_setzero_si512(); }
    POSITIVE_ZERO_TARGET static Vector Load(const float* p) noexcept { return _mm512_loadu_si512(p); }
    POSITIVE_ZERO_TARGET static Vector LoadAligned(const float* p) noexcept { return _mm512_load_si512(p); }
    POSITIVE_ZERO_TARGET static Vector Or(Vector a, Vector b) noexcept { return _mm512_or_si512(a, b); }
    POSITIVE_ZERO_TARGET static bool AllZero(Vector v) noexcept { return _mm512_test_epi32_mask(v, v) == 0; }
};

} // namespace

POSITIVE_ZERO_TARGET __attribute__((aligned(64))) bool AllPositiveZeroAVX512(const float* const* buffers, int count,
                                                                              unsigned n, bool backward) noexcept
{
    return AllPositiveZeroOver<AVX512ZeroLanes>(buffers, count, n, backward);
}

bool HasAllPositiveZeroAVX512() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}
