#include "PositiveZero.h"

#include "VAccelerate.h"

bool AllPositiveZeroSSE(const float* const* buffers, int count, unsigned n) noexcept
{
    const unsigned body = n & ~3u;
    __m128i a = _mm_setzero_si128();
    __m128i b = a;
    uint32_t bits = 0;
    for (int k = 0; k < count; ++k)
    {
        const float* samples = buffers[k];
        if (!samples) continue;
        unsigned i = 0;
        for (; i + 8 <= body; i += 8)
        {
            const auto* p = reinterpret_cast<const __m128i*>(samples + i);
            a = _mm_or_si128(a, _mm_loadu_si128(p));
            b = _mm_or_si128(b, _mm_loadu_si128(p + 1));
        }
        if (i < body) a = _mm_or_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)));
        bits |= OrOfBits(samples, body, n);
    }
    a = _mm_or_si128(a, b);
    return bits == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF;
}

bool AllPositiveZero(const float* const* buffers, int count, unsigned n) noexcept
{
    if (VFoundation::VAccelerate::GetSupportedInstructionSet().instructionSet == 1)
        return AllPositiveZeroAVX(buffers, count, n);
    return AllPositiveZeroSSE(buffers, count, n);
}
