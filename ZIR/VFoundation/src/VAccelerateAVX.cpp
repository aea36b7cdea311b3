#include "VAccelerateAVX.h"

#include "VAccelerateScalar.h"

#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include <immintrin.h>

// Only these functions carry AVX code, so the library still loads and runs on
// processors without it; VAccelerate calls them only where the host has AVX.
#define V_TARGET_AVX __attribute__((target("avx")))
#define V_TARGET_AVX_INLINE __attribute__((target("avx"), always_inline)) inline

namespace VFoundation {

namespace {

using u64 = std::uint64_t;

V_TARGET_AVX_INLINE __m256 Load(const float* p) { return _mm256_loadu_ps(p); }
V_TARGET_AVX_INLINE void Store(float* p, __m256 v) { _mm256_storeu_ps(p, v); }

// The scalar forms of vmaxps/vminps, operand order included.
using AccelerateScalar::MaxOf;
using AccelerateScalar::MinOf;

V_TARGET_AVX_INLINE float AddLanes(__m256 v)
{
    alignas(32) float lane[8];
    _mm256_store_ps(lane, v);
    float r = lane[0] + lane[1];
    for (int j = 2; j < 8; ++j)
        r = r + lane[j];
    return r;
}

V_TARGET_AVX_INLINE float MaxLanes(__m256 v)
{
    alignas(32) float lane[8];
    _mm256_store_ps(lane, v);
    return AccelerateScalar::MaxOfLanes(lane, 8);
}

V_TARGET_AVX_INLINE float MinLanes(__m256 v)
{
    alignas(32) float lane[8];
    _mm256_store_ps(lane, v);
    return AccelerateScalar::MinOfLanes(lane, 8);
}

// The elementwise kernels take four vectors per step while they can, loading
// all inputs before storing; the results are those of one vector per step.

V_TARGET_AVX_INLINE void Add(float* dst, const float* src, u64 n)
{
    const u64 whole = n & ~u64(7);
    u64 i = 0;
    for (; i + 32 <= whole; i += 32)
    {
        const __m256 r0 = _mm256_add_ps(Load(dst + i), Load(src + i));
        const __m256 r1 = _mm256_add_ps(Load(dst + i + 8), Load(src + i + 8));
        const __m256 r2 = _mm256_add_ps(Load(dst + i + 16), Load(src + i + 16));
        const __m256 r3 = _mm256_add_ps(Load(dst + i + 24), Load(src + i + 24));
        Store(dst + i, r0);
        Store(dst + i + 8, r1);
        Store(dst + i + 16, r2);
        Store(dst + i + 24, r3);
    }
    for (; i < whole; i += 8)
        Store(dst + i, _mm256_add_ps(Load(dst + i), Load(src + i)));
    for (; i < n; ++i)
        dst[i] = dst[i] + src[i];
}

V_TARGET_AVX_INLINE void Multiply(float* dst, const float* a, const float* b, u64 n)
{
    const u64 whole = n & ~u64(7);
    u64 i = 0;
    for (; i + 32 <= whole; i += 32)
    {
        const __m256 r0 = _mm256_mul_ps(Load(a + i), Load(b + i));
        const __m256 r1 = _mm256_mul_ps(Load(a + i + 8), Load(b + i + 8));
        const __m256 r2 = _mm256_mul_ps(Load(a + i + 16), Load(b + i + 16));
        const __m256 r3 = _mm256_mul_ps(Load(a + i + 24), Load(b + i + 24));
        Store(dst + i, r0);
        Store(dst + i + 8, r1);
        Store(dst + i + 16, r2);
        Store(dst + i + 24, r3);
    }
    for (; i < whole; i += 8)
        Store(dst + i, _mm256_mul_ps(Load(a + i), Load(b + i)));
    for (; i < n; ++i)
        dst[i] = a[i] * b[i];
}

V_TARGET_AVX_INLINE void Multiply(float* dst, const float* src, float k, u64 n)
{
    const __m256 vk = _mm256_set1_ps(k);
    const u64 whole = n & ~u64(7);
    u64 i = 0;
    for (; i + 32 <= whole; i += 32)
    {
        const __m256 r0 = _mm256_mul_ps(Load(src + i), vk);
        const __m256 r1 = _mm256_mul_ps(Load(src + i + 8), vk);
        const __m256 r2 = _mm256_mul_ps(Load(src + i + 16), vk);
        const __m256 r3 = _mm256_mul_ps(Load(src + i + 24), vk);
        Store(dst + i, r0);
        Store(dst + i + 8, r1);
        Store(dst + i + 16, r2);
        Store(dst + i + 24, r3);
    }
    for (; i < whole; i += 8)
        Store(dst + i, _mm256_mul_ps(Load(src + i), vk));
    for (; i < n; ++i)
        dst[i] = src[i] * k;
}

V_TARGET_AVX_INLINE float MultiplySum(const float* a, const float* b, u64 n)
{
    const u64 whole = n & ~u64(7);
    __m256 acc = _mm256_setzero_ps();
    u64 i = 0;
    for (; i < whole; i += 8)
        acc = _mm256_add_ps(acc, _mm256_mul_ps(Load(a + i), Load(b + i)));
    float r = AddLanes(acc);
    for (; i < n; ++i)
        r = r + a[i] * b[i];
    return r;
}

V_TARGET_AVX_INLINE float Max(const float* x, u64 n)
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
    __m256 m0 = Load(x), m1 = Load(x + 8);
    u64 i = 16;
    for (; i < whole; i += 16)
    {
        m0 = _mm256_max_ps(m0, Load(x + i));
        m1 = _mm256_max_ps(m1, Load(x + i + 8));
    }
    float r = MaxLanes(_mm256_max_ps(m0, m1));
    for (; i < n; ++i)
        r = MaxOf(r, x[i]);
    return r;
}

V_TARGET_AVX_INLINE void MinMax(const float* x, float& min, float& max, u64 n)
{
    if (AccelerateScalar::MinMaxWithoutVectors(x, min, max, n))
        return;
    const u64 whole = n & ~u64(15);
    __m256 lo0 = Load(x), lo1 = Load(x + 8);
    __m256 hi0 = lo0, hi1 = lo1;
    u64 i = 16;
    for (; i < whole; i += 16)
    {
        const __m256 v0 = Load(x + i), v1 = Load(x + i + 8);
        lo0 = _mm256_min_ps(lo0, v0);
        lo1 = _mm256_min_ps(lo1, v1);
        hi0 = _mm256_max_ps(hi0, v0);
        hi1 = _mm256_max_ps(hi1, v1);
    }
    float lo = MinLanes(_mm256_min_ps(lo0, lo1));
    float hi = MaxLanes(_mm256_max_ps(hi0, hi1));
    for (; i < n; ++i)
    {
        lo = MinOf(lo, x[i]);
        hi = MaxOf(hi, x[i]);
    }
    min = lo;
    max = hi;
}

V_TARGET_AVX_INLINE float Sum(const float* x, u64 n)
{
    const u64 whole = n & ~u64(15);
    __m256 acc = _mm256_setzero_ps();
    u64 i = 0;
    for (; i < whole; i += 16)
    {
        acc = _mm256_add_ps(acc, Load(x + i));
        acc = _mm256_add_ps(acc, Load(x + i + 8));
    }
    float r = AddLanes(acc);
    for (; i < n; ++i)
        r = r + x[i];
    return r;
}

V_TARGET_AVX_INLINE void Crossfade(float* dst, const float* a, const float* b, float t, u64 n)
{
    const float u = 1.0f - t;
    const __m256 vt = _mm256_set1_ps(t), vu = _mm256_set1_ps(u);
    const u64 whole = n & ~u64(15);
    u64 i = 0;
    for (; i < whole; i += 16)
    {
        const __m256 a0 = Load(a + i), a1 = Load(a + i + 8);
        const __m256 b0 = Load(b + i), b1 = Load(b + i + 8);
        Store(dst + i, _mm256_add_ps(_mm256_mul_ps(a0, vt), _mm256_mul_ps(b0, vu)));
        Store(dst + i + 8, _mm256_add_ps(_mm256_mul_ps(a1, vt), _mm256_mul_ps(b1, vu)));
    }
    for (; i < n; ++i)
        dst[i] = a[i] * t + b[i] * u;
}

V_TARGET_AVX_INLINE void Crossfade(float* dstL, float* dstR, const float* aL, const float* aR, const float* bL,
                                   const float* bR, float t, u64 n)
{
    const float u = 1.0f - t;
    const __m256 vt = _mm256_set1_ps(t), vu = _mm256_set1_ps(u);
    const u64 whole = n & ~u64(15);
    u64 i = 0;
    for (; i < whole; i += 16)
    {
        for (u64 j = 0; j < 16; j += 8)
        {
            const __m256 l = _mm256_add_ps(_mm256_mul_ps(Load(aL + i + j), vt), _mm256_mul_ps(Load(bL + i + j), vu));
            const __m256 r = _mm256_add_ps(_mm256_mul_ps(Load(aR + i + j), vt), _mm256_mul_ps(Load(bR + i + j), vu));
            Store(dstL + i + j, l);
            Store(dstR + i + j, r);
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

V_TARGET_AVX_INLINE void Set(float* dst, float v, u64 n)
{
    const __m256 vv = _mm256_set1_ps(v);
    const u64 whole = n & ~u64(15);
    u64 i = 0;
    for (; i < whole; i += 16)
    {
        Store(dst + i, vv);
        Store(dst + i + 8, vv);
    }
    for (; i < n; ++i)
        dst[i] = v;
}

} // namespace

// The AVX loads and stores accept any address, so the A and U members share
// one body.

V_TARGET_AVX void VAccelerateAVX::AddA(float* dst, const float* src, u64 n) { Add(dst, src, n); }
V_TARGET_AVX void VAccelerateAVX::AddU(float* dst, const float* src, u64 n) { Add(dst, src, n); }
V_TARGET_AVX void VAccelerateAVX::MultiplyA(float* dst, const float* a, const float* b, u64 n) { Multiply(dst, a, b, n); }
V_TARGET_AVX void VAccelerateAVX::MultiplyU(float* dst, const float* a, const float* b, u64 n) { Multiply(dst, a, b, n); }
V_TARGET_AVX void VAccelerateAVX::MultiplyA(float* dst, const float* src, float k, u64 n) { Multiply(dst, src, k, n); }
V_TARGET_AVX void VAccelerateAVX::MultiplyU(float* dst, const float* src, float k, u64 n) { Multiply(dst, src, k, n); }
V_TARGET_AVX void VAccelerateAVX::MultiplyA(float* dst, float k, u64 n) { Multiply(dst, dst, k, n); }
V_TARGET_AVX void VAccelerateAVX::MultiplyU(float* dst, float k, u64 n) { Multiply(dst, dst, k, n); }
V_TARGET_AVX float VAccelerateAVX::MultiplySumA(const float* a, const float* b, u64 n) { return MultiplySum(a, b, n); }
V_TARGET_AVX float VAccelerateAVX::MultiplySumU(const float* a, const float* b, u64 n) { return MultiplySum(a, b, n); }
V_TARGET_AVX float VAccelerateAVX::MaxA(const float* x, u64 n) { return Max(x, n); }
V_TARGET_AVX float VAccelerateAVX::MaxU(const float* x, u64 n) { return Max(x, n); }
V_TARGET_AVX void VAccelerateAVX::MinMaxA(const float* x, float& min, float& max, u64 n) { MinMax(x, min, max, n); }
V_TARGET_AVX void VAccelerateAVX::MinMaxU(const float* x, float& min, float& max, u64 n) { MinMax(x, min, max, n); }
V_TARGET_AVX float VAccelerateAVX::SumA(const float* x, u64 n) { return Sum(x, n); }
V_TARGET_AVX float VAccelerateAVX::SumU(const float* x, u64 n) { return Sum(x, n); }
V_TARGET_AVX void VAccelerateAVX::CrossfadeA(float* dst, const float* a, const float* b, float t, u64 n) { Crossfade(dst, a, b, t, n); }
V_TARGET_AVX void VAccelerateAVX::CrossfadeU(float* dst, const float* a, const float* b, float t, u64 n) { Crossfade(dst, a, b, t, n); }

V_TARGET_AVX void VAccelerateAVX::CrossfadeA(float* dstL, float* dstR, const float* aL, const float* aR,
                                             const float* bL, const float* bR, float t, u64 n)
{
    Crossfade(dstL, dstR, aL, aR, bL, bR, t, n);
}

V_TARGET_AVX void VAccelerateAVX::CrossfadeU(float* dstL, float* dstR, const float* aL, const float* aR,
                                             const float* bL, const float* bR, float t, u64 n)
{
    Crossfade(dstL, dstR, aL, aR, bL, bR, t, n);
}

V_TARGET_AVX void VAccelerateAVX::SetA(float* dst, float v, u64 n) { Set(dst, v, n); }
V_TARGET_AVX void VAccelerateAVX::SetU(float* dst, float v, u64 n) { Set(dst, v, n); }
V_TARGET_AVX void VAccelerateAVX::SetZeroA(float* dst, u64 n) { Set(dst, 0.0f, n); }
V_TARGET_AVX void VAccelerateAVX::SetZeroU(float* dst, u64 n) { Set(dst, 0.0f, n); }

V_TARGET_AVX void VAccelerateAVX::SetZeroA(float* dst1, float* dst2, u64 n)
{
    Set(dst1, 0.0f, n);
    Set(dst2, 0.0f, n);
}

V_TARGET_AVX void VAccelerateAVX::SetZeroU(float* dst1, float* dst2, u64 n)
{
    Set(dst1, 0.0f, n);
    Set(dst2, 0.0f, n);
}

float* VAccelerateAVX::AllocateAlignedMemory(u64 n) { return AccelerateScalar::AllocateAligned(n, kAlignment); }

void VAccelerateAVX::DeallocateAlignedMemory(float* p)
{
    std::free(p);
}

} // namespace VFoundation
