#pragma once

// The lane types of the float kernels: one 4-float SSE vector or one 8-float
// AVX vector behind the same members, so that each kernel is written once as a
// template over its lane type.
//
// AVX stays per function. The AVX members carry the target attribute and are
// plain inline functions; a kernel template is always inlined into its entry,
// and an entry built for AVX then inlines the AVX members. A kernel template
// or helper without the attribute therefore never becomes AVX code, and a
// processor without AVX never meets it through a shared inline function.
//
// Lane-order sums add the lanes one by one from lane 0 (lane 0 + lane 1, then
// + lane 2, ...), as the bit-exact models do. The extremes fold in registers as
// a tree over neighbouring lanes, the earlier lanes always the first operand:
// for any input without NaN that gives the same bits as taking the lanes one by
// one, signed zeros included (both keep the last of several equal lanes).

#include <cstdint>

#include <immintrin.h>

#define V_TARGET_AVX __attribute__((target("avx")))
// The kernel templates: inlined into every entry. They also carry the target
// of the one file that instantiates them for its lanes (V_KERNEL_TARGET, which
// the AVX file sets before its includes): clang checks the vector calling
// convention of a function and its lambdas before inlining, GCC after.
#ifndef V_KERNEL_TARGET
#define V_KERNEL_TARGET
#endif
#define V_KERNEL_INLINE __attribute__((always_inline)) V_KERNEL_TARGET inline
#define V_KERNEL_LAMBDA __attribute__((always_inline)) V_KERNEL_TARGET

// Within a kernel template instantiated for AVX, GCC warns that passing 8-float
// vectors without AVX changes the calling convention; those calls only exist
// once the template is inlined into an AVX entry, where the convention is AVX's.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace VFoundation::SIMD {

struct SSELanes
{
    using Vector = __m128;
    static constexpr unsigned kWidth = 4;

    template <bool Aligned>
    static Vector Load(const float* p)
    {
        if constexpr (Aligned)
            return _mm_load_ps(p);
        else
            return _mm_loadu_ps(p);
    }

    template <bool Aligned>
    static void Store(float* p, Vector v)
    {
        if constexpr (Aligned)
            _mm_store_ps(p, v);
        else
            _mm_storeu_ps(p, v);
    }

    template <bool Aligned>
    static __m128i LoadInt(const void* p)
    {
        if constexpr (Aligned)
            return _mm_load_si128(static_cast<const __m128i*>(p));
        else
            return _mm_loadu_si128(static_cast<const __m128i*>(p));
    }

    template <bool Aligned>
    static void StoreInt(void* p, __m128i v)
    {
        if constexpr (Aligned)
            _mm_store_si128(static_cast<__m128i*>(p), v);
        else
            _mm_storeu_si128(static_cast<__m128i*>(p), v);
    }

    static Vector Broadcast(float v) { return _mm_set1_ps(v); }
    static Vector Zero() { return _mm_setzero_ps(); }
    static Vector Add(Vector a, Vector b) { return _mm_add_ps(a, b); }
    static Vector Sub(Vector a, Vector b) { return _mm_sub_ps(a, b); }
    static Vector Mul(Vector a, Vector b) { return _mm_mul_ps(a, b); }
    // a > b ? a : b per lane (and a < b ? a : b): the second operand wins ties
    // and NaN.
    static Vector Max(Vector a, Vector b) { return _mm_max_ps(a, b); }
    static Vector Min(Vector a, Vector b) { return _mm_min_ps(a, b); }

    // Four-float helpers.

    // r (lane 0) + lane 1 + lane 2 + lane 3 of v, in that order, in lane 0.
    static __m128 AddLanes123(__m128 r, __m128 v)
    {
        r = _mm_add_ss(r, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
        r = _mm_add_ss(r, _mm_movehl_ps(v, v));
        return _mm_add_ss(r, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)));
    }

    // The extreme of lanes 0..3 in lane 0: (0 op 1) op (2 op 3).
    static __m128 MaxTree(__m128 v)
    {
        const __m128 pairs = _mm_max_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_max_ss(pairs, _mm_movehl_ps(pairs, pairs));
    }

    static __m128 MinTree(__m128 v)
    {
        const __m128 pairs = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_min_ss(pairs, _mm_movehl_ps(pairs, pairs));
    }

    // start, start + step, start + 2 step, start + 3 step.
    static __m128 Ramp(float start, float step)
    {
        return _mm_add_ps(_mm_set1_ps(start), _mm_mul_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), _mm_set1_ps(step)));
    }

    // Two channels of four samples as four interleaved frames, and back.
    static void Interleave(__m128 left, __m128 right, __m128& first, __m128& second)
    {
        first = _mm_unpacklo_ps(left, right);
        second = _mm_unpackhi_ps(left, right);
    }

    static void Deinterleave(__m128 first, __m128 second, __m128& left, __m128& right)
    {
        left = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
        right = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
    }

    static float SumLanes(Vector v) { return _mm_cvtss_f32(AddLanes123(v, v)); }
    static float MaxLanes(Vector v) { return _mm_cvtss_f32(MaxTree(v)); }
    static float MinLanes(Vector v) { return _mm_cvtss_f32(MinTree(v)); }
};

// The AVX loads and stores accept any address in both forms: the aligned
// kernels of the AVX set must too, and on aligned data they cost the same.
struct AVXLanes
{
    using Vector = __m256;
    static constexpr unsigned kWidth = 8;

    template <bool Aligned>
    V_TARGET_AVX static Vector Load(const float* p)
    {
        return _mm256_loadu_ps(p);
    }

    template <bool Aligned>
    V_TARGET_AVX static void Store(float* p, Vector v)
    {
        _mm256_storeu_ps(p, v);
    }

    V_TARGET_AVX static Vector Broadcast(float v) { return _mm256_set1_ps(v); }
    V_TARGET_AVX static Vector Zero() { return _mm256_setzero_ps(); }
    V_TARGET_AVX static Vector Add(Vector a, Vector b) { return _mm256_add_ps(a, b); }
    V_TARGET_AVX static Vector Sub(Vector a, Vector b) { return _mm256_sub_ps(a, b); }
    V_TARGET_AVX static Vector Mul(Vector a, Vector b) { return _mm256_mul_ps(a, b); }
    V_TARGET_AVX static Vector Max(Vector a, Vector b) { return _mm256_max_ps(a, b); }
    V_TARGET_AVX static Vector Min(Vector a, Vector b) { return _mm256_min_ps(a, b); }

    V_TARGET_AVX static __m128 Low(Vector v) { return _mm256_castps256_ps128(v); }
    V_TARGET_AVX static __m128 High(Vector v) { return _mm256_extractf128_ps(v, 1); }

    V_TARGET_AVX static float SumLanes(Vector v)
    {
        const __m128 low = Low(v), high = High(v);
        __m128 r = SSELanes::AddLanes123(low, low);
        r = _mm_add_ss(r, high);
        return _mm_cvtss_f32(SSELanes::AddLanes123(r, high));
    }

    V_TARGET_AVX static float MaxLanes(Vector v)
    {
        return _mm_cvtss_f32(_mm_max_ss(SSELanes::MaxTree(Low(v)), SSELanes::MaxTree(High(v))));
    }

    V_TARGET_AVX static float MinLanes(Vector v)
    {
        return _mm_cvtss_f32(_mm_min_ss(SSELanes::MinTree(Low(v)), SSELanes::MinTree(High(v))));
    }
};

// True when every pointer is a multiple of `alignment` bytes (a power of two).
template <class... P>
inline bool AllAligned(std::uintptr_t alignment, const P*... p)
{
    return ((reinterpret_cast<std::uintptr_t>(p) | ...) & (alignment - 1)) == 0;
}

} // namespace VFoundation::SIMD
