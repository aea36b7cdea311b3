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

} // namespace

bool AllPositiveZeroSSE(const float* const* buffers, int count, unsigned n, bool backward) noexcept
{
    return AllPositiveZeroOver<SSEZeroLanes>(buffers, count, n, backward);
}

bool AllPositiveZero(const float* const* buffers, int count, unsigned n, bool backward) noexcept
{
    if (VFoundation::VAccelerate::GetSupportedInstructionSet().instructionSet == 1)
        return AllPositiveZeroAVX(buffers, count, n, backward);
    return AllPositiveZeroSSE(buffers, count, n, backward);
}
