#include "VAccelerateSSE.h"

#include "VAccelerateScalar.h"

#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include <immintrin.h>

#include "SSELoadStore.h"

namespace VFoundation {

namespace {

using u64 = std::uint64_t;

using SSE::Load;
using SSE::Store;

// The scalar forms of maxps/minps, operand order included, so that the tails
// treat signed zeros exactly as the vector part does.
using AccelerateScalar::MaxOf;
using AccelerateScalar::MinOf;

inline float AddLanes(__m128 v)
{
    alignas(16) float lane[4];
    _mm_store_ps(lane, v);
    float r = lane[0] + lane[1];
    r = r + lane[2];
    return r + lane[3];
}

inline float MaxLanes(__m128 v)
{
    alignas(16) float lane[4];
    _mm_store_ps(lane, v);
    return AccelerateScalar::MaxOfLanes(lane, 4);
}

inline float MinLanes(__m128 v)
{
    alignas(16) float lane[4];
    _mm_store_ps(lane, v);
    return AccelerateScalar::MinOfLanes(lane, 4);
}

template <bool A>
struct Kernels
{
    static void Add(float* dst, const float* src, u64 n)
    {
        const u64 whole = n & ~u64(7);
        u64 i = 0;
        for (; i < whole; i += 8)
        {
            const __m128 s0 = Load<A>(src + i), s1 = Load<A>(src + i + 4);
            const __m128 d0 = Load<A>(dst + i), d1 = Load<A>(dst + i + 4);
            Store<A>(dst + i, _mm_add_ps(d0, s0));
            Store<A>(dst + i + 4, _mm_add_ps(d1, s1));
        }
        for (; i < n; ++i)
            dst[i] = dst[i] + src[i];
    }

    static void Multiply(float* dst, const float* a, const float* b, u64 n)
    {
        const u64 whole = n & ~u64(7);
        u64 i = 0;
        for (; i < whole; i += 8)
        {
            const __m128 a0 = Load<A>(a + i), a1 = Load<A>(a + i + 4);
            const __m128 b0 = Load<A>(b + i), b1 = Load<A>(b + i + 4);
            Store<A>(dst + i, _mm_mul_ps(a0, b0));
            Store<A>(dst + i + 4, _mm_mul_ps(a1, b1));
        }
        for (; i < n; ++i)
            dst[i] = a[i] * b[i];
    }

    static void Multiply(float* dst, const float* src, float k, u64 n)
    {
        const __m128 vk = _mm_set1_ps(k);
        const u64 whole = n & ~u64(7);
        u64 i = 0;
        for (; i < whole; i += 8)
        {
            const __m128 s0 = Load<A>(src + i), s1 = Load<A>(src + i + 4);
            Store<A>(dst + i, _mm_mul_ps(s0, vk));
            Store<A>(dst + i + 4, _mm_mul_ps(s1, vk));
        }
        for (; i < n; ++i)
            dst[i] = src[i] * k;
    }

    static float MultiplySum(const float* a, const float* b, u64 n)
    {
        const u64 whole = n & ~u64(7);
        __m128 acc = _mm_setzero_ps();
        u64 i = 0;
        for (; i < whole; i += 8)
        {
            acc = _mm_add_ps(acc, _mm_mul_ps(Load<A>(a + i), Load<A>(b + i)));
            acc = _mm_add_ps(acc, _mm_mul_ps(Load<A>(a + i + 4), Load<A>(b + i + 4)));
        }
        float r = AddLanes(acc);
        for (; i < n; ++i)
            r = r + a[i] * b[i];
        return r;
    }

    static float Max(const float* x, u64 n)
    {
        if (n == 0)
            return FLT_MIN;
        const u64 whole = n & ~u64(15);
        if (whole == 0)
        {
            float r = x[0];
            for (u64 i = 1; i < n; ++i)
                r = MaxOf(r, x[i]);
            return r;
        }
        __m128 m0 = Load<A>(x), m1 = Load<A>(x + 4), m2 = Load<A>(x + 8), m3 = Load<A>(x + 12);
        u64 i = 16;
        for (; i < whole; i += 16)
        {
            m0 = _mm_max_ps(m0, Load<A>(x + i));
            m1 = _mm_max_ps(m1, Load<A>(x + i + 4));
            m2 = _mm_max_ps(m2, Load<A>(x + i + 8));
            m3 = _mm_max_ps(m3, Load<A>(x + i + 12));
        }
        float r = MaxLanes(_mm_max_ps(_mm_max_ps(m0, m1), _mm_max_ps(m2, m3)));
        for (; i < n; ++i)
            r = MaxOf(r, x[i]);
        return r;
    }

    static void MinMax(const float* x, float& min, float& max, u64 n)
    {
        if (AccelerateScalar::MinMaxWithoutVectors(x, min, max, n))
            return;
        const u64 whole = n & ~u64(15);
        __m128 lo0 = Load<A>(x), lo1 = Load<A>(x + 4), lo2 = Load<A>(x + 8), lo3 = Load<A>(x + 12);
        __m128 hi0 = lo0, hi1 = lo1, hi2 = lo2, hi3 = lo3;
        u64 i = 16;
        for (; i < whole; i += 16)
        {
            const __m128 v0 = Load<A>(x + i), v1 = Load<A>(x + i + 4);
            const __m128 v2 = Load<A>(x + i + 8), v3 = Load<A>(x + i + 12);
            lo0 = _mm_min_ps(lo0, v0);
            lo1 = _mm_min_ps(lo1, v1);
            lo2 = _mm_min_ps(lo2, v2);
            lo3 = _mm_min_ps(lo3, v3);
            hi0 = _mm_max_ps(hi0, v0);
            hi1 = _mm_max_ps(hi1, v1);
            hi2 = _mm_max_ps(hi2, v2);
            hi3 = _mm_max_ps(hi3, v3);
        }
        float lo = MinLanes(_mm_min_ps(_mm_min_ps(lo0, lo1), _mm_min_ps(lo2, lo3)));
        float hi = MaxLanes(_mm_max_ps(_mm_max_ps(hi0, hi1), _mm_max_ps(hi2, hi3)));
        for (; i < n; ++i)
        {
            lo = MinOf(lo, x[i]);
            hi = MaxOf(hi, x[i]);
        }
        min = lo;
        max = hi;
    }

    static float Sum(const float* x, u64 n)
    {
        const u64 whole = n & ~u64(7);
        __m128 acc = _mm_setzero_ps();
        u64 i = 0;
        for (; i < whole; i += 8)
            acc = _mm_add_ps(acc, _mm_add_ps(Load<A>(x + i), Load<A>(x + i + 4)));
        float r = AddLanes(acc);
        for (; i < n; ++i)
            r = r + x[i];
        return r;
    }

    static void Crossfade(float* dst, const float* a, const float* b, float t, u64 n)
    {
        const float u = 1.0f - t;
        const __m128 vt = _mm_set1_ps(t), vu = _mm_set1_ps(u);
        const u64 whole = n & ~u64(7);
        u64 i = 0;
        for (; i < whole; i += 8)
        {
            const __m128 a0 = Load<A>(a + i), a1 = Load<A>(a + i + 4);
            const __m128 b0 = Load<A>(b + i), b1 = Load<A>(b + i + 4);
            Store<A>(dst + i, _mm_add_ps(_mm_mul_ps(a0, vt), _mm_mul_ps(b0, vu)));
            Store<A>(dst + i + 4, _mm_add_ps(_mm_mul_ps(a1, vt), _mm_mul_ps(b1, vu)));
        }
        for (; i < n; ++i)
            dst[i] = a[i] * t + b[i] * u;
    }

    static void Crossfade(float* dstL, float* dstR, const float* aL, const float* aR, const float* bL,
                          const float* bR, float t, u64 n)
    {
        constexpr u64 block = A ? 8 : 16;
        const float u = 1.0f - t;
        const __m128 vt = _mm_set1_ps(t), vu = _mm_set1_ps(u);
        const u64 whole = n & ~(block - 1);
        u64 i = 0;
        for (; i < whole; i += block)
        {
            for (u64 j = 0; j < block; j += 4)
            {
                const __m128 l = _mm_add_ps(_mm_mul_ps(Load<A>(aL + i + j), vt), _mm_mul_ps(Load<A>(bL + i + j), vu));
                const __m128 r = _mm_add_ps(_mm_mul_ps(Load<A>(aR + i + j), vt), _mm_mul_ps(Load<A>(bR + i + j), vu));
                Store<A>(dstL + i + j, l);
                Store<A>(dstR + i + j, r);
            }
        }
        for (; i < n; ++i)
        {
            const float l = aL[i] * t + bL[i] * u;
            const float r = aR[i] * t + bR[i] * u;
            dstL[i] = l;
            dstR[i] = r;
        }
    }

    static void Set(float* dst, float v, u64 n)
    {
        const __m128 vv = _mm_set1_ps(v);
        const u64 whole = n & ~u64(15);
        u64 i = 0;
        for (; i < whole; i += 16)
        {
            Store<A>(dst + i, vv);
            Store<A>(dst + i + 4, vv);
            Store<A>(dst + i + 8, vv);
            Store<A>(dst + i + 12, vv);
        }
        for (; i < n; ++i)
            dst[i] = v;
    }

    static void SetZero(float* dst, u64 n) { Set(dst, 0.0f, n); }

    static void SetZero(float* dst1, float* dst2, u64 n)
    {
        Set(dst1, 0.0f, n);
        Set(dst2, 0.0f, n);
    }
};

using KA = Kernels<true>;
using KU = Kernels<false>;

} // namespace

void VAccelerateSSE::AddA(float* dst, const float* src, u64 n) { KA::Add(dst, src, n); }
void VAccelerateSSE::AddU(float* dst, const float* src, u64 n) { KU::Add(dst, src, n); }
void VAccelerateSSE::MultiplyA(float* dst, const float* a, const float* b, u64 n) { KA::Multiply(dst, a, b, n); }
void VAccelerateSSE::MultiplyU(float* dst, const float* a, const float* b, u64 n) { KU::Multiply(dst, a, b, n); }
void VAccelerateSSE::MultiplyA(float* dst, const float* src, float k, u64 n) { KA::Multiply(dst, src, k, n); }
void VAccelerateSSE::MultiplyU(float* dst, const float* src, float k, u64 n) { KU::Multiply(dst, src, k, n); }
void VAccelerateSSE::MultiplyA(float* dst, float k, u64 n) { KA::Multiply(dst, dst, k, n); }
void VAccelerateSSE::MultiplyU(float* dst, float k, u64 n) { KU::Multiply(dst, dst, k, n); }
float VAccelerateSSE::MultiplySumA(const float* a, const float* b, u64 n) { return KA::MultiplySum(a, b, n); }
float VAccelerateSSE::MultiplySumU(const float* a, const float* b, u64 n) { return KU::MultiplySum(a, b, n); }
float VAccelerateSSE::MaxA(const float* x, u64 n) { return KA::Max(x, n); }
float VAccelerateSSE::MaxU(const float* x, u64 n) { return KU::Max(x, n); }
void VAccelerateSSE::MinMaxA(const float* x, float& min, float& max, u64 n) { KA::MinMax(x, min, max, n); }
void VAccelerateSSE::MinMaxU(const float* x, float& min, float& max, u64 n) { KU::MinMax(x, min, max, n); }
float VAccelerateSSE::SumA(const float* x, u64 n) { return KA::Sum(x, n); }
float VAccelerateSSE::SumU(const float* x, u64 n) { return KU::Sum(x, n); }
void VAccelerateSSE::CrossfadeA(float* dst, const float* a, const float* b, float t, u64 n) { KA::Crossfade(dst, a, b, t, n); }
void VAccelerateSSE::CrossfadeU(float* dst, const float* a, const float* b, float t, u64 n) { KU::Crossfade(dst, a, b, t, n); }

void VAccelerateSSE::CrossfadeA(float* dstL, float* dstR, const float* aL, const float* aR, const float* bL,
                                const float* bR, float t, u64 n)
{
    KA::Crossfade(dstL, dstR, aL, aR, bL, bR, t, n);
}

void VAccelerateSSE::CrossfadeU(float* dstL, float* dstR, const float* aL, const float* aR, const float* bL,
                                const float* bR, float t, u64 n)
{
    KU::Crossfade(dstL, dstR, aL, aR, bL, bR, t, n);
}

void VAccelerateSSE::SetA(float* dst, float v, u64 n) { KA::Set(dst, v, n); }
void VAccelerateSSE::SetU(float* dst, float v, u64 n) { KU::Set(dst, v, n); }
void VAccelerateSSE::SetZeroA(float* dst, u64 n) { KA::SetZero(dst, n); }
void VAccelerateSSE::SetZeroU(float* dst, u64 n) { KU::SetZero(dst, n); }
void VAccelerateSSE::SetZeroA(float* dst1, float* dst2, u64 n) { KA::SetZero(dst1, dst2, n); }
void VAccelerateSSE::SetZeroU(float* dst1, float* dst2, u64 n) { KU::SetZero(dst1, dst2, n); }

float* VAccelerateSSE::AllocateAlignedMemory(u64 n) { return AccelerateScalar::AllocateAligned(n, kAlignment); }

void VAccelerateSSE::DeallocateAlignedMemory(float* p)
{
    std::free(p);
}

} // namespace VFoundation
