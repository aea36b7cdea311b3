// The AVX kernel of AllPositiveZero, built for AVX by its own attribute: the
// caller's switch runs it only where the processor has AVX.
#define POSITIVE_ZERO_TARGET __attribute__((target("avx")))

#include "PositiveZeroKernel.h"

#include <immintrin.h>

namespace {

// The bitwise OR of floats sees every bit, -0.0 and denormals too.
struct AVXZeroLanes
{
    using Vector = __m256;
    static constexpr unsigned kWidth = 8;
    POSITIVE_ZERO_TARGET static Vector Zero() noexcept { return _mm256_setzero_ps(); }
    POSITIVE_ZERO_TARGET static Vector Load(const float* p) noexcept { return _mm256_loadu_ps(p); }
    POSITIVE_ZERO_TARGET static Vector LoadAligned(const float* p) noexcept { return _mm256_load_ps(p); }
    POSITIVE_ZERO_TARGET static Vector Or(Vector a, Vector b) noexcept { return _mm256_or_ps(a, b); }
    POSITIVE_ZERO_TARGET static bool AllZero(Vector v) noexcept
    {
        const __m256i bits = _mm256_castps_si256(v);
        return _mm256_testz_si256(bits, bits);
    }
};

} // namespace

// On a line of its own: where the link happened to put it moved the idle
// block's look by a twentieth from one build to the next.
POSITIVE_ZERO_TARGET __attribute__((aligned(64))) bool AllPositiveZeroAVX(const float* const* buffers, int count,
                                                                           unsigned n, bool backward) noexcept
{
    return AllPositiveZeroOver<AVXZeroLanes>(buffers, count, n, backward);
}
