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
    POSITIVE_ZERO_TARGET static Vector Or(Vector a, Vector b) noexcept { return _mm256_or_ps(a, b); }
    POSITIVE_ZERO_TARGET static bool AllZero(Vector v) noexcept
    {
        const __m256i bits = _mm256_castps_si256(v);
        return _mm256_testz_si256(bits, bits);
    }
};

} // namespace

POSITIVE_ZERO_TARGET bool AllPositiveZeroAVX(const float* const* buffers, int count, unsigned n) noexcept
{
    return AllPositiveZeroOver<AVXZeroLanes>(buffers, count, n);
}

#define POSITIVE_ZERO_TARGET_512 __attribute__((target("avx512f")))

namespace {

// The lanes [from, to) of a line of 16 floats.
POSITIVE_ZERO_TARGET_512 inline __mmask16 Lanes(unsigned from, unsigned to) noexcept
{
    return static_cast<__mmask16>(((1u << to) - 1u) & ~((1u << from) - 1u));
}

// One buffer's lines ORed into acc: the loads start on the line boundaries,
// so each line the samples touch is loaded once, and the lanes outside the
// samples are masked off (a masked lane is never read).
POSITIVE_ZERO_TARGET_512 inline __m512i OrOfLines(const float* samples, unsigned n, __m512i acc) noexcept
{
    const auto address = reinterpret_cast<uintptr_t>(samples);
    const auto* line = reinterpret_cast<const float*>(address & ~uintptr_t{63});
    const unsigned head = static_cast<unsigned>(address & 63) / sizeof(float);
    const unsigned end = head + n; // in floats from the first line's start
    if (end <= 16) return _mm512_or_si512(acc, _mm512_maskz_loadu_epi32(Lanes(head, end), line));
    acc = _mm512_or_si512(acc, _mm512_maskz_loadu_epi32(Lanes(head, 16), line));
    unsigned i = 16;
    for (; i + 16 <= end; i += 16) acc = _mm512_or_si512(acc, _mm512_load_si512(line + i));
    if (i < end) acc = _mm512_or_si512(acc, _mm512_maskz_loadu_epi32(Lanes(0, end - i), line + i));
    return acc;
}

} // namespace

POSITIVE_ZERO_TARGET_512 bool AllPositiveZeroAVX512(const float* const* buffers, int count, unsigned n) noexcept
{
    // Two chains, a buffer each in turn, so one buffer's loads do not wait
    // on the other's ORs.
    if (n == 0) return true;
    __m512i a = _mm512_setzero_si512();
    __m512i b = a;
    int k = 0;
    for (; k + 1 < count; k += 2)
    {
        if (buffers[k]) a = OrOfLines(buffers[k], n, a);
        if (buffers[k + 1]) b = OrOfLines(buffers[k + 1], n, b);
    }
    if (k < count && buffers[k]) a = OrOfLines(buffers[k], n, a);
    const __m512i bits = _mm512_or_si512(a, b);
    return _mm512_test_epi32_mask(bits, bits) == 0;
}

bool HasAVX512() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}
