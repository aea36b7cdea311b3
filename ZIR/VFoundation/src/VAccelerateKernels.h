/*
 * Computes sums, products, extremes, crossfades and fills over float arrays, as one template that
 * the lane type and an alignment flag turn into concrete kernels. A kernel splits n into a whole
 * part, a multiple of the vector width, and a tail finished one element at a time, so no load or
 * store goes past n. The element-wise kernels share StoreVectors; the reductions keep their
 * running values in vector lanes and fold them before the tail. The macros at the end wrap the
 * aligned and unaligned kernels as members of a set class, and are expanded once in that set's
 * source file.
 */
#pragma once

// The kernels of both sets, each written once over its lane type (SIMDLanes.h)
// and inlined into the set's members: VAccelerateSSE.cpp with the SSE lanes,
// VAccelerateAVX.cpp with the AVX lanes in functions built for AVX.

#include "SIMDLanes.h"
#include "VAccelerateScalar.h"

#include <cfloat>
#include <cstdint>

namespace VFoundation::AccelerateKernels {

using u64 = std::uint64_t;

// The scalar forms of maxps/minps, operand order included, so that the tails
// treat signed zeros exactly as the vector part does.
using AccelerateScalar::MaxOf;
using AccelerateScalar::MinOf;

// L supplies the vector type and its operations, A says whether loads and stores use the aligned
// form. Everything is static and inlined, so the code takes on the instruction target of the
// member that calls it.
template <class L, bool A>
struct Kernels
{
    using V = typename L::Vector;
    // Floats per vector: 4 for SSE, 8 for AVX. The block sizes 8 and 16 used below are multiples
    // of both.
    static constexpr u64 W = L::kWidth;

    // The template keyword is required because L is a template parameter; without it the < after
    // Load would parse as less-than.
    V_KERNEL_INLINE static V Load(const float* p) { return L::template Load<A>(p); }
    V_KERNEL_INLINE static void Store(float* p, V v) { L::template Store<A>(p, v); }

    // The first `whole` elements (a multiple of the width) as vectors: four per
    // step while they last, all loads of a step before its stores, then one.
    template <class Compute>
    V_KERNEL_INLINE static void StoreVectors(float* dst, u64 whole, Compute compute)
    {
        // With W = 4 and whole = 24, one four-vector step covers 0 to 15, then single vectors
        // cover 16 and 20. With W = 8 the same 24 elements take three single vectors, since 32 >
        // 24.
        u64 i = 0;
        for (; i + 4 * W <= whole; i += 4 * W)
        {
            // The destination may be the same array as a source: each element is loaded before its
            // own store. A destination shifted against its source by a few elements would instead
            // have later loads see values already overwritten.
            const V r0 = compute(i), r1 = compute(i + W), r2 = compute(i + 2 * W), r3 = compute(i + 3 * W);
            Store(dst + i, r0);
            Store(dst + i + W, r1);
            Store(dst + i + 2 * W, r2);
            Store(dst + i + 3 * W, r3);
        }
        // Ends exactly at whole only because whole is a multiple of W; any other value would make
        // the last store run past it.
        for (; i < whole; i += W)
            Store(dst + i, compute(i));
    }

    V_KERNEL_INLINE static void Add(float* dst, const float* src, u64 n)
    {
        // Clears the low three bits, rounding n down to a multiple of 8: n = 21 gives whole = 16
        // and a tail of 5. For n below 8 whole is 0 and the tail loop does all the work.
        const u64 whole = n & ~u64(7);
        StoreVectors(dst, whole, [=](u64 i) V_KERNEL_LAMBDA { return L::Add(Load(dst + i), Load(src + i)); });
        for (u64 i = whole; i < n; ++i)
            dst[i] = dst[i] + src[i];
    }

    V_KERNEL_INLINE static void Multiply(float* dst, const float* a, const float* b, u64 n)
    {
        const u64 whole = n & ~u64(7);
        StoreVectors(dst, whole, [=](u64 i) V_KERNEL_LAMBDA { return L::Mul(Load(a + i), Load(b + i)); });
        for (u64 i = whole; i < n; ++i)
            dst[i] = a[i] * b[i];
    }

    V_KERNEL_INLINE static void Multiply(float* dst, const float* src, float k, u64 n)
    {
        // The factor is spread over all lanes once, outside the loop. The in-place Multiply member
        // also ends here, with src equal to dst.
        const V vk = L::Broadcast(k);
        const u64 whole = n & ~u64(7);
        StoreVectors(dst, whole, [=](u64 i) V_KERNEL_LAMBDA { return L::Mul(Load(src + i), vk); });
        for (u64 i = whole; i < n; ++i)
            dst[i] = src[i] * k;
    }

    // Each block of 8 adds its products to the lanes one vector after the other.
    V_KERNEL_INLINE static float MultiplySum(const float* a, const float* b, u64 n)
    {
        // Both sets leave the same tail here, but SSE gathers products 0, 4, 8 and so on in its
        // first lane and AVX 0, 8, 16. Rounding can therefore differ between the sets in the last
        // bits.
        const u64 whole = n & ~u64(7);
        V acc = L::Zero();
        for (u64 i = 0; i < whole; i += 8)
            for (u64 j = 0; j < 8; j += W)
                acc = L::Add(acc, L::Mul(Load(a + i + j), Load(b + i + j)));
        // The lanes are added up before the tail, so the tail products join a single scalar in
        // index order. Float addition is not associative, and moving this step could change the
        // result.
        float r = L::SumLanes(acc);
        for (u64 i = whole; i < n; ++i)
            r = r + a[i] * b[i];
        return r;
    }

    // Blocks of two vectors. The sets pair them differently: SSE adds the two
    // vectors first, AVX adds them to the lanes one after the other.
    V_KERNEL_INLINE static float Sum(const float* x, u64 n)
    {
        // The block is 8 floats for SSE and 16 for AVX, so the tails differ: n = 29 gives whole =
        // 24 and a tail of 5 for SSE, whole = 16 and a tail of 13 for AVX.
        const u64 whole = n - n % (2 * W);
        V acc = L::Zero();
        for (u64 i = 0; i < whole; i += 2 * W)
        {
            // The grouping is part of the result: in a first block SSE forms x[0] + x[4] before
            // touching acc, AVX adds x[0] to acc and then x[8]. Merging the branches would change
            // the rounding of one set.
            if constexpr (W == 4)
                acc = L::Add(acc, L::Add(Load(x + i), Load(x + i + W)));
            else
                acc = L::Add(L::Add(acc, Load(x + i)), Load(x + i + W));
        }
        float r = L::SumLanes(acc);
        for (u64 i = whole; i < n; ++i)
            r = r + x[i];
        return r;
    }

    // Blocks of 16: one vector of extremes per position in the block, seeded by
    // the first block, folded as a tree at the end (0 with 1, 2 with 3, then the
    // pairs), then across the lanes.
    static constexpr u64 kExtremeVectors = 16 / W;

    // FoldVectors has code for just these two counts, so a lane type of another width must stop
    // the build here.
    static_assert(kExtremeVectors == 2 || kExtremeVectors == 4);

    // Takes the operation as a parameter so that Max and MinMax share one fold order. The order of
    // operands matters, because maxps and minps return the second one when both are zeros or
    // either is NaN.
    template <class Op>
    V_KERNEL_INLINE static V FoldVectors(const V (&m)[kExtremeVectors], Op op)
    {
        if constexpr (kExtremeVectors == 4)
            return op(op(m[0], m[1]), op(m[2], m[3]));
        else
            return op(m[0], m[1]);
    }

    V_KERNEL_INLINE static float Max(const float* x, u64 n)
    {
        // Also keeps x[0] below from being read in an empty array.
        if (n == 0)
            return FLT_MIN;
        const u64 whole = n & ~u64(15);
        // Fewer than 16 elements cannot fill the seed block, so they are compared one by one,
        // starting from x[0].
        if (whole == 0)
        {
            float r = x[0];
            for (u64 i = 1; i < n; ++i)
                r = MaxOf(r, x[i]);
            return r;
        }
        // Seeding from real elements rather than a constant keeps the result right for arrays of
        // negative values. With n = 37, the seed takes 0 to 15, one pass of the main loop 16 to
        // 31, and the tail 32 to 36.
        V m[kExtremeVectors];
#pragma GCC unroll 4
        for (u64 v = 0; v < kExtremeVectors; ++v)
            m[v] = Load(x + v * W);
        for (u64 i = 16; i < whole; i += 16)
#pragma GCC unroll 4
            for (u64 v = 0; v < kExtremeVectors; ++v)
                m[v] = L::Max(m[v], Load(x + i + v * W));
        // Reduces the vectors to one, then its lanes to one float, which the tail goes on
        // comparing with the remaining elements.
        float r = L::MaxLanes(FoldVectors(m, [](V a, V b) V_KERNEL_LAMBDA { return L::Max(a, b); }));
        for (u64 i = whole; i < n; ++i)
            r = MaxOf(r, x[i]);
        return r;
    }

    V_KERNEL_INLINE static void MinMax(const float* x, float& min, float& max, u64 n)
    {
        // A true result means the call is finished. The seed below reads 16 elements, so this
        // helper has to take every shorter n, zero included.
        if (AccelerateScalar::MinMaxWithoutVectors(x, min, max, n))
            return;
        const u64 whole = n & ~u64(15);
        V lo[kExtremeVectors], hi[kExtremeVectors];
#pragma GCC unroll 4
        // One load seeds both extremes, so the first block needs no comparison and the main loop
        // can start at 16.
        for (u64 v = 0; v < kExtremeVectors; ++v)
            lo[v] = hi[v] = Load(x + v * W);
        for (u64 i = 16; i < whole; i += 16)
        {
#pragma GCC unroll 4
            for (u64 v = 0; v < kExtremeVectors; ++v)
            {
                // Loaded once and used for both comparisons, which lets one pass over the array
                // give both results.
                const V e = Load(x + i + v * W);
                lo[v] = L::Min(lo[v], e);
                hi[v] = L::Max(hi[v], e);
            }
        }
        float l = L::MinLanes(FoldVectors(lo, [](V a, V b) V_KERNEL_LAMBDA { return L::Min(a, b); }));
        float h = L::MaxLanes(FoldVectors(hi, [](V a, V b) V_KERNEL_LAMBDA { return L::Max(a, b); }));
        for (u64 i = whole; i < n; ++i)
        {
            l = MinOf(l, x[i]);
            h = MaxOf(h, x[i]);
        }
        // The outputs are written only after the last read of x, with the running values kept in
        // locals until then.
        min = l;
        max = h;
    }

    V_KERNEL_INLINE static void Crossfade(float* dst, const float* a, const float* b, float t, u64 n)
    {
        // Computed once and used by vectors and tail alike. With t = 0.25, a = 8 and b = 4 an
        // element becomes 8 * 0.25 + 4 * 0.75 = 5; t = 1 weights a fully and t = 0 weights b.
        const float u = 1.0f - t;
        const V vt = L::Broadcast(t), vu = L::Broadcast(u);
        // Blocks of two vectors, so n = 24 is all vectors for SSE (blocks of 8) but leaves a tail
        // of 8 for AVX (blocks of 16).
        const u64 whole = n - n % (2 * W);
        StoreVectors(dst, whole, [=](u64 i) V_KERNEL_LAMBDA {
            return L::Add(L::Mul(Load(a + i), vt), L::Mul(Load(b + i), vu));
        });
        for (u64 i = whole; i < n; ++i)
            dst[i] = a[i] * t + b[i] * u;
    }

    // Both channels of an element are computed before either is stored.
    V_KERNEL_INLINE static void Crossfade(float* dstL, float* dstR, const float* aL, const float* aR,
                                          const float* bL, const float* bR, float t, u64 n)
    {
        const float u = 1.0f - t;
        const V vt = L::Broadcast(t), vu = L::Broadcast(u);
        const u64 whole = n & ~u64(15);
        // StoreVectors fills a single destination, so this loop is written out, one vector per
        // channel and step. whole is a multiple of 16 and so of either width.
        for (u64 i = 0; i < whole; i += W)
        {
            // Keeping both results in locals lets a destination be the other channel's source, for
            // example dstL the same array as aR; storing l first would otherwise spoil the input
            // of r.
            const V l = L::Add(L::Mul(Load(aL + i), vt), L::Mul(Load(bL + i), vu));
            const V r = L::Add(L::Mul(Load(aR + i), vt), L::Mul(Load(bR + i), vu));
            Store(dstL + i, l);
            Store(dstR + i, r);
        }
        for (u64 i = whole; i < n; ++i)
        {
            // The tail keeps the same order as the vector loop, so such shared arrays behave alike
            // up to the last element.
            const float l = aL[i] * t + bL[i] * u;
            const float r = aR[i] * t + bR[i] * u;
            dstL[i] = l;
            dstR[i] = r;
        }
    }

    V_KERNEL_INLINE static void Set(float* dst, float v, u64 n)
    {
        const V vv = L::Broadcast(v);
        const u64 whole = n & ~u64(15);
        // The index is ignored, as every vector stored is the same. For n below 16 whole is 0 and
        // the loop below writes everything.
        StoreVectors(dst, whole, [=](u64) V_KERNEL_LAMBDA { return vv; });
        for (u64 i = whole; i < n; ++i)
            dst[i] = v;
    }

    // Fills one array completely before the other, so the two may overlap or be the same.
    V_KERNEL_INLINE static void SetZero(float* dst1, float* dst2, u64 n)
    {
        Set(dst1, 0.0f, n);
        Set(dst2, 0.0f, n);
    }
};

} // namespace VFoundation::AccelerateKernels

// The members of one kernel set (VAccelerateSSE or VAccelerateAVX) over its
// lane type; TARGET is empty or V_TARGET_AVX. One variant (A or U) at a time,
// K being its kernels.
#define V_ACCELERATE_SET_VARIANT_MEMBERS(SET, K, V, TARGET)                                                     \
    TARGET void SET::Add##V(float* dst, const float* src, u64 n) noexcept { K::Add(dst, src, n); }              \
    TARGET void SET::Multiply##V(float* dst, const float* a, const float* b, u64 n) noexcept                    \
    {                                                                                                           \
        K::Multiply(dst, a, b, n);                                                                              \
    }                                                                                                           \
    TARGET void SET::Multiply##V(float* dst, const float* src, float k, u64 n) noexcept { K::Multiply(dst, src, k, n); } \
    TARGET void SET::Multiply##V(float* dst, float k, u64 n) noexcept { K::Multiply(dst, dst, k, n); }          \
    TARGET float SET::MultiplySum##V(const float* a, const float* b, u64 n) noexcept { return K::MultiplySum(a, b, n); } \
    TARGET float SET::Max##V(const float* x, u64 n) noexcept { return K::Max(x, n); }                           \
    TARGET void SET::MinMax##V(const float* x, float& min, float& max, u64 n) noexcept { K::MinMax(x, min, max, n); } \
    TARGET float SET::Sum##V(const float* x, u64 n) noexcept { return K::Sum(x, n); }                           \
    TARGET void SET::Crossfade##V(float* dst, const float* a, const float* b, float t, u64 n) noexcept          \
    {                                                                                                           \
        K::Crossfade(dst, a, b, t, n);                                                                          \
    }                                                                                                           \
    TARGET void SET::Crossfade##V(float* dstL, float* dstR, const float* aL, const float* aR, const float* bL,  \
                                  const float* bR, float t, u64 n) noexcept                                     \
    {                                                                                                           \
        K::Crossfade(dstL, dstR, aL, aR, bL, bR, t, n);                                                         \
    }                                                                                                           \
    TARGET void SET::Set##V(float* dst, float v, u64 n) noexcept { K::Set(dst, v, n); }                         \
    TARGET void SET::SetZero##V(float* dst, u64 n) noexcept { K::Set(dst, 0.0f, n); }                           \
    TARGET void SET::SetZero##V(float* dst1, float* dst2, u64 n) noexcept { K::SetZero(dst1, dst2, n); }

// Expand it inside namespace VFoundation, in a source file that includes cstdlib for std::free. KA
// and KU sit in an unnamed namespace, so each set's file has its own pair, but two sets expanded
// in one file would clash. Memory from AllocateAligned has to be of a kind std::free accepts, and
// kAlignment is the set class's own constant.
#define V_ACCELERATE_SET_MEMBERS(SET, LANES, TARGET)                                                            \
    namespace {                                                                                                 \
    using KA = AccelerateKernels::Kernels<LANES, true>;                                                         \
    using KU = AccelerateKernels::Kernels<LANES, false>;                                                        \
    using u64 = std::uint64_t;                                                                                  \
    }                                                                                                           \
    V_ACCELERATE_SET_VARIANT_MEMBERS(SET, KA, A, TARGET)                                                        \
    V_ACCELERATE_SET_VARIANT_MEMBERS(SET, KU, U, TARGET)                                                        \
    float* SET::AllocateAlignedMemory(u64 n) { return AccelerateScalar::AllocateAligned(n, kAlignment); }       \
    void SET::DeallocateAlignedMemory(float* p) { std::free(p); }
