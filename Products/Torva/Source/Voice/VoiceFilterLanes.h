#pragma once
// The table reads of the stereo voice filters: left and right in lanes 0 and
// 1 of one 4-float vector (lanes 2 and 3 read as zero), each lane rounded to
// its nearest entry (ties to even under the audio block's rounding), clamped
// to the table and interpolated linearly, as the scalar read of VAnalog.

#include "VAnalog.h"

#include <emmintrin.h>

namespace VoiceFilterLanes {

// Audio thread: table read at s, already in table units (32 entries per unit
// of input for the plain tables, the input itself for the "_s" ones). Inputs
// inside the table take the short road, a predicted branch in place of the
// clamps; the rest (and NaN) the clamped one, with the same results.
inline __m128 Lookup(const float* table, __m128 s) noexcept
{
    constexpr int kLast = VDSP::VAnalog::kTableSize - 2;
    __m128i m = _mm_cvtps_epi32(s);
    // Unsigned, so the out-of-range answer of the conversion wraps instead of overflowing.
    constexpr unsigned kCentre = VDSP::VAnalog::kCentre;
    unsigned i0 = static_cast<unsigned>(_mm_cvtsi128_si32(m)) + kCentre;
    unsigned i1 = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_shuffle_epi32(m, _MM_SHUFFLE(1, 1, 1, 1)))) + kCentre;
    if (__builtin_expect((i0 | i1) > static_cast<unsigned>(kLast), 0))
    {
        // Beyond 2^24 no float has a fraction; the bound keeps the conversion in range.
        const __m128 bound = _mm_set1_ps(16777216.0f);
        s = _mm_min_ps(_mm_max_ps(s, _mm_sub_ps(_mm_setzero_ps(), bound)), bound);
        m = _mm_cvtps_epi32(s);
        const int j0 = _mm_cvtsi128_si32(m) + VDSP::VAnalog::kCentre;
        const int j1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(m, _MM_SHUFFLE(1, 1, 1, 1))) + VDSP::VAnalog::kCentre;
        i0 = static_cast<unsigned>(j0 < 0 ? 0 : (j0 > kLast ? kLast : j0));
        i1 = static_cast<unsigned>(j1 < 0 ? 0 : (j1 > kLast ? kLast : j1));
    }
    const __m128 f = _mm_sub_ps(s, _mm_cvtepi32_ps(m));
    const __m128 a = _mm_unpacklo_ps(_mm_load_ss(table + i0), _mm_load_ss(table + i1));
    const __m128 b = _mm_unpacklo_ps(_mm_load_ss(table + i0 + 1), _mm_load_ss(table + i1 + 1));
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
}

// Audio thread: the pairs of a Lookup from a table's (entry, slope) pairs
// (VAnalog's "_pairs"): (a0, a1, d0, d1) of the entries rounded to as Lookup
// rounds, one 8-byte load per lane; f gets the fractions.
inline __m128 PairsAt(const float* pairs, __m128 s, __m128& f) noexcept
{
    constexpr int kLast = VDSP::VAnalog::kTableSize - 2;
    __m128i m = _mm_cvtps_epi32(s);
    constexpr unsigned kCentre = VDSP::VAnalog::kCentre;
    unsigned i0 = static_cast<unsigned>(_mm_cvtsi128_si32(m)) + kCentre;
    unsigned i1 = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_shuffle_epi32(m, _MM_SHUFFLE(1, 1, 1, 1)))) + kCentre;
    if (__builtin_expect((i0 | i1) > static_cast<unsigned>(kLast), 0))
    {
        const __m128 bound = _mm_set1_ps(16777216.0f);
        s = _mm_min_ps(_mm_max_ps(s, _mm_sub_ps(_mm_setzero_ps(), bound)), bound);
        m = _mm_cvtps_epi32(s);
        const int j0 = _mm_cvtsi128_si32(m) + VDSP::VAnalog::kCentre;
        const int j1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(m, _MM_SHUFFLE(1, 1, 1, 1))) + VDSP::VAnalog::kCentre;
        i0 = static_cast<unsigned>(j0 < 0 ? 0 : (j0 > kLast ? kLast : j0));
        i1 = static_cast<unsigned>(j1 < 0 ? 0 : (j1 > kLast ? kLast : j1));
    }
    f = _mm_sub_ps(s, _mm_cvtepi32_ps(m));
    const __m128 p0 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pairs + 2 * i0)));
    const __m128 p1 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pairs + 2 * i1)));
    return _mm_unpacklo_ps(p0, p1);
}

// Audio thread: the entries (a0, a1, 0, 0) and the slopes (d0, d1, 0, 0) of PairsAt.
inline __m128 Entries(__m128 both) noexcept { return _mm_movelh_ps(both, _mm_setzero_ps()); }
inline __m128 Slopes(__m128 both) noexcept { return _mm_movehl_ps(_mm_setzero_ps(), both); }

// Audio thread: the scalar read of VAnalog::Lookup at s = 32 x, with the same
// short road for inputs inside the table.
inline float LookupScaled(const float* table, float s) noexcept
{
    const int m = _mm_cvtss_si32(_mm_set_ss(s));
    const unsigned i = static_cast<unsigned>(m) + static_cast<unsigned>(VDSP::VAnalog::kCentre);
    if (__builtin_expect(i > static_cast<unsigned>(VDSP::VAnalog::kTableSize - 2), 0))
        return VDSP::VAnalog::Lookup(table, s * 0.03125f);
    const float f = s - static_cast<float>(m);
    return table[i] + (table[i + 1] - table[i]) * f;
}

// Audio thread: LookupScaled from a table's (entry, slope) pairs, with the
// same results.
inline float LookupScaledPairs(const float* pairs, float s) noexcept
{
    int m = _mm_cvtss_si32(_mm_set_ss(s));
    unsigned i = static_cast<unsigned>(m) + static_cast<unsigned>(VDSP::VAnalog::kCentre);
    if (__builtin_expect(i > static_cast<unsigned>(VDSP::VAnalog::kTableSize - 2), 0))
    {
        s = s < -16777216.0f ? -16777216.0f : (s > 16777216.0f ? 16777216.0f : s);
        m = _mm_cvtss_si32(_mm_set_ss(s));
        const int j = m + VDSP::VAnalog::kCentre;
        i = static_cast<unsigned>(j < 0 ? 0 : (j > VDSP::VAnalog::kTableSize - 2 ? VDSP::VAnalog::kTableSize - 2 : j));
    }
    const float f = s - static_cast<float>(m);
    return pairs[2 * i] + pairs[2 * i + 1] * f;
}

// Audio thread: VAnalog::Lookup (x scaled by 32).
inline float Lookup(const float* table, float x) noexcept { return LookupScaled(table, x * 32.0f); }

// Audio thread: the frame (left[i], right[i], 0, 0).
inline __m128 LoadFrame(const float* left, const float* right, unsigned i) noexcept
{
    return _mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i));
}

// Audio thread: lane 0 to left[i], lane 1 to right[i].
inline void StoreFrame(float* left, float* right, unsigned i, __m128 v) noexcept
{
    _mm_store_ss(left + i, v);
    _mm_store_ss(right + i, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}

} // namespace VoiceFilterLanes
