#include "BusPasses.h"

#include "TorvaVoice.h"
#include "VAccelerate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <xmmintrin.h>

namespace {

constexpr unsigned kChunk = TorvaVoice::kDSPBlockSize;

// At the voices' chunk length the pass has no loop count to test, so it is
// a run of vector moves.
template <unsigned kLength>
void AddAndClearPairOf(float* __restrict targetLeft, float* __restrict targetRight, float* __restrict busLeft,
                       float* __restrict busRight) noexcept
{
    for (unsigned i = 0; i < kLength; ++i)
    {
        targetLeft[i] = targetLeft[i] + busLeft[i];
        targetRight[i] = targetRight[i] + busRight[i];
        busLeft[i] = 0.0f;
        busRight[i] = 0.0f;
    }
}

} // namespace

namespace BusPasses {

void AddAndClearPairSSE(float* __restrict targetLeft, float* __restrict targetRight, float* __restrict busLeft,
                        float* __restrict busRight, unsigned n) noexcept
{
    if (n == kChunk)
    {
        AddAndClearPairOf<kChunk>(targetLeft, targetRight, busLeft, busRight);
        return;
    }
    for (unsigned i = 0; i < n; ++i)
    {
        targetLeft[i] = targetLeft[i] + busLeft[i];
        targetRight[i] = targetRight[i] + busRight[i];
        busLeft[i] = 0.0f;
        busRight[i] = 0.0f;
    }
}

void AddAndClearPair(float* targetLeft, float* targetRight, float* busLeft, float* busRight, unsigned n) noexcept
{
    // The buses' passes are store-bound: eight floats a store halves them.
    if (VFoundation::VAccelerate::GetSupportedInstructionSet().instructionSet == 1)
        AddAndClearPairAVX(targetLeft, targetRight, busLeft, busRight, n);
    else
        AddAndClearPairSSE(targetLeft, targetRight, busLeft, busRight, n);
}

bool CopyWithPeak(float* __restrict target, const float* __restrict samples, unsigned n, float& magnitude) noexcept
{
    if (n == 0) return false;
    // Without a NaN the extremes are the same whatever the order they are
    // taken in, up to the sign of a zero and, denormals being compared as
    // zeros, which denormal or zero: a magnitude of a normal float is never
    // one of those.
    __m128 low = _mm_set1_ps(samples[0]);
    __m128 high = low;
    __m128 unordered = _mm_setzero_ps();
    unsigned i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps(samples + i);
        _mm_storeu_ps(target + i, v);
        low = _mm_min_ps(low, v);
        high = _mm_max_ps(high, v);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(v, v));
    }
    float lanes[2][4];
    _mm_storeu_ps(lanes[0], low);
    _mm_storeu_ps(lanes[1], high);
    float lo = lanes[0][0], hi = lanes[1][0];
    for (int j = 1; j < 4; ++j)
    {
        lo = _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(lo), _mm_set_ss(lanes[0][j])));
        hi = _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(hi), _mm_set_ss(lanes[1][j])));
    }
    bool nan = _mm_movemask_ps(unordered) != 0;
    for (; i < n; ++i)
    {
        const float x = samples[i];
        target[i] = x;
        nan = nan || std::isnan(x);
        lo = _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(lo), _mm_set_ss(x)));
        hi = _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(hi), _mm_set_ss(x)));
    }
    if (nan) return false;
    magnitude = std::max(std::fabs(lo), std::fabs(hi));
    return magnitude >= FLT_MIN;
}

} // namespace BusPasses
