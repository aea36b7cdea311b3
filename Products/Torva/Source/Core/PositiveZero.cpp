#include "PositiveZeroKernel.h"

#include "VAccelerate.h"

namespace {

struct SSEZeroLanes
{
    using Vector = __m128i;
    static constexpr unsigned kWidth = 4;
    static Vector Zero() noexcept { return _mm_setzero_si128(); }
    static Vector Load(const float* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static Vector LoadAligned(const float* p) noexcept
    {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    }
    static Vector Or(Vector a, Vector b) noexcept { return _mm_or_si128(a, b); }
    static bool AllZero(Vector v) noexcept
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF;
    }
};

// Asked once, at load: the processor's answer does not change.
const bool kHasAVX512 = HasAllPositiveZeroAVX512();

} // namespace

bool AllPositiveZeroSSE(const float* const* buffers, int count, unsigned n, bool backward) noexcept
{
    return AllPositiveZeroOver<SSEZeroLanes>(buffers, count, n, backward);
}

bool AllPositiveZero(const float* const* buffers, int count, unsigned n, bool backward, bool shareCacheSets) noexcept
{
    // Long runs of buffers that share cache sets come from the second-level
    // cache, which the AVX-512 kernel's line-wide loads, one per line, draw
    // on a twentieth faster, turned round or not. Laid end to end, the AVX
    // kernel streams them a tenth faster.
    constexpr unsigned kLineWideAbove = 64;
    if (VFoundation::VAccelerate::GetSupportedInstructionSet().instructionSet == 1)
        return n > kLineWideAbove && shareCacheSets && kHasAVX512
                   ? AllPositiveZeroAVX512(buffers, count, n, backward)
                   : AllPositiveZeroAVX(buffers, count, n, backward);
    return AllPositiveZeroSSE(buffers, count, n, backward);
}
