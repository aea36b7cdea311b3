#pragma once
// Every sample +0.0, tested by its bits: an exact zero sum keeps the other
// addend's sign only under downward rounding, and a product of +0.0 with a
// gain of 0 or more is +0.0 again, so only such a buffer is known silent.
// Audio thread.

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

// The OR of the bits of samples [from, n): the scalar tail of the kernels.
inline uint32_t OrOfBits(const float* samples, unsigned from, unsigned n) noexcept
{
    uint32_t bits = 0;
    for (unsigned i = from; i < n; ++i)
    {
        uint32_t word;
        std::memcpy(&word, samples + i, sizeof word);
        bits |= word;
    }
    return bits;
}

inline bool IsPositiveZero(const float* samples, unsigned n) noexcept
{
    // Four chains of ORs, so the loads are not held up by one another.
    unsigned i = 0;
    __m128i a = _mm_setzero_si128();
    __m128i b = a;
    __m128i c = a;
    __m128i d = a;
    for (; i + 16 <= n; i += 16)
    {
        const auto* p = reinterpret_cast<const __m128i*>(samples + i);
        a = _mm_or_si128(a, _mm_loadu_si128(p));
        b = _mm_or_si128(b, _mm_loadu_si128(p + 1));
        c = _mm_or_si128(c, _mm_loadu_si128(p + 2));
        d = _mm_or_si128(d, _mm_loadu_si128(p + 3));
    }
    const uint32_t bits = OrOfBits(samples, i, n);
    a = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    return bits == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF;
}

// True when every buffer given starts at the same place within its page:
// the short runs of all of them then fall into the same few cache sets.
// Audio thread.
inline bool ShareCacheSets(const float* const* buffers, int count) noexcept
{
    constexpr uintptr_t kSetBits = 4096 - 64;
    uintptr_t first = 0;
    uintptr_t differ = 0;
    for (int k = 0; k < count; ++k)
    {
        const auto at = reinterpret_cast<uintptr_t>(buffers[k]);
        if (!first) first = at;
        differ |= at ? at ^ first : 0;
    }
    return (differ & kSetBits) == 0;
}

// The first n samples of each of count buffers +0.0, null buffers skipped:
// one pass of ORs over them all and one test at its end, so the loads of
// every buffer are in flight together. The AVX kernel runs where the
// accelerated kernels' switch selects AVX. backward asks for the buffers
// from the last to the first where the pass reads one after another (32
// samples and above 64), for a caller that turns the order round each
// block on buffers that share cache sets: the lines read last are the ones
// still cached. The answer is the same either way. shareCacheSets: the
// caller knows the buffers do (ShareCacheSets), which above 64 samples picks
// the AVX-512 kernel where the switch selects AVX and the processor has it.
// Audio thread.
bool AllPositiveZero(const float* const* buffers, int count, unsigned n, bool backward = false,
                     bool shareCacheSets = false) noexcept;
// The kernels behind it, for the tests; the AVX one only where the
// processor has AVX. Audio thread.
bool AllPositiveZeroSSE(const float* const* buffers, int count, unsigned n, bool backward = false) noexcept;
bool AllPositiveZeroAVX(const float* const* buffers, int count, unsigned n, bool backward = false) noexcept;
// The AVX-512 kernel, which the switch on AVX runs above 64 samples, only
// where HasAllPositiveZeroAVX512 is true. Audio thread.
bool AllPositiveZeroAVX512(const float* const* buffers, int count, unsigned n, bool backward = false) noexcept;
// Whether the processor and the system run AVX-512F.
bool HasAllPositiveZeroAVX512() noexcept;
