/*
 * Runs simple loops over sample arrays, mostly four lanes at a time in SSE, with scalar code for
 * the leftover samples. The functions at the end are the entry points: they test whether their
 * arrays start on 16-byte boundaries, then call the aligned or unaligned instance of a template
 * kernel here or a kernel of VAccelerateSSE. The 16-bit conversion is the exception, a plain
 * scalar loop. No state is kept between calls, so a caller that works in blocks carries ramps and
 * extremes on itself.
 */
#include "zirSIMD.h"

#include "SIMDLanes.h"
#include "VAccelerateSSE.h"
#include "VAccelerateScalar.h"
#include "VHostArchitecture.h"

#include <cstdint>

namespace VFoundation {

namespace {

using u32 = unsigned int;
using L = SIMD::SSELanes;

// Aligned SSE loads and stores fault off a 16-byte boundary, so one misaligned array must make
// this false. Testing the starts is enough: the kernels step from there by whole vectors of 16
// bytes.
template <class... P>
inline bool AllAligned(const P*... p)
{
    return SIMD::AllAligned(16, p...);
}

// The scalar forms of maxps/minps, operand order included.
using AccelerateScalar::MaxOf;
using AccelerateScalar::MinOf;

// The tail multiplies in the vector loop's order, a by b and then by g, so that a sample rounds
// alike in either; change both together. With n = 10, whole is 8 and the tail takes samples 8 and
// 9.
template <bool A>
void MAdd3(float* dst, const float* a, const float* b, float g, u32 n)
{
    const __m128 vg = _mm_set1_ps(g);
    const u32 whole = n & ~3u;
    u32 i = 0;
    for (; i < whole; i += 4)
    {
        const __m128 p = _mm_mul_ps(_mm_mul_ps(L::Load<A>(a + i), L::Load<A>(b + i)), vg);
        L::Store<A>(dst + i, _mm_add_ps(L::Load<A>(dst + i), p));
    }
    for (; i < n; ++i)
        dst[i] = dst[i] + a[i] * b[i] * g;
}

template <bool A>
void MAdd2(float* dst, const float* src, float g, u32 n)
{
    const __m128 vg = _mm_set1_ps(g);
    const u32 whole = n & ~7u;
    u32 i = 0;
    for (; i < whole; i += 8)
    {
        const __m128 p0 = _mm_mul_ps(L::Load<A>(src + i), vg), p1 = _mm_mul_ps(L::Load<A>(src + i + 4), vg);
        L::Store<A>(dst + i, _mm_add_ps(L::Load<A>(dst + i), p0));
        L::Store<A>(dst + i + 4, _mm_add_ps(L::Load<A>(dst + i + 4), p1));
    }
    for (; i < n; ++i)
        dst[i] = dst[i] + src[i] * g;
}

// n must be at least 1, since src[0] is read untested. Up to three samples stay scalar because the
// seed load reads four.
template <bool A>
float Max(const float* src, u32 n)
{
    if (n <= 3)
    {
        float r = src[0];
        for (u32 i = 1; i < n; ++i)
            r = MaxOf(r, src[i]);
        return r;
    }
    // The first four elements seed the lanes, so no value from outside the
    // array can ever win.
    __m128 m = L::Load<A>(src);
    // The blocks start again at 0; comparing the seed twice cannot change a maximum. For n from 4
    // to 15 whole is 0 and the scalar loop walks the whole array; for n = 18 it takes samples 16
    // and 17.
    const u32 whole = n & ~15u;
    u32 i = 0;
    for (; i < whole; i += 16)
    {
        m = _mm_max_ps(m, L::Load<A>(src + i));
        m = _mm_max_ps(m, L::Load<A>(src + i + 4));
        m = _mm_max_ps(m, L::Load<A>(src + i + 8));
        m = _mm_max_ps(m, L::Load<A>(src + i + 12));
    }
    float r = L::MaxLanes(m);
    for (; i < n; ++i)
        r = MaxOf(r, src[i]);
    return r;
}

template <bool A>
void MinMax(float& min, float& max, const float* src, u32 n)
{
    float lo = src[0], hi = src[0];
    const u32 whole = n & ~7u;
    u32 i = 0;
    if (whole)
    {
        __m128 vlo = _mm_set1_ps(lo), vhi = vlo;
        for (; i < whole; i += 8)
        {
            const __m128 v0 = L::Load<A>(src + i), v1 = L::Load<A>(src + i + 4);
            vlo = _mm_min_ps(_mm_min_ps(vlo, v0), v1);
            vhi = _mm_max_ps(_mm_max_ps(vhi, v0), v1);
        }
        lo = L::MinLanes(vlo);
        hi = L::MaxLanes(vhi);
    }
    for (; i < n; ++i)
    {
        lo = MinOf(lo, src[i]);
        hi = MaxOf(hi, src[i]);
    }
    min = lo;
    max = hi;
}

// The extremes are those of the products, so a negative g needs no special case: {1, 3} with g =
// -2 stores {-2, -6} and gives min -6, max -2.
template <bool A>
void MulAndMinMax(float* out, const float* in, float g, float& min, float& max, u32 n)
{
    // Taken before the first store, because in[0] is overwritten when out is the same array.
    const float first = in[0] * g;
    float lo = first, hi = first;
    const __m128 vg = _mm_set1_ps(g);
    const u32 whole = n & ~7u;
    u32 i = 0;
    if (whole)
    {
        __m128 vlo = _mm_set1_ps(first), vhi = vlo;
        for (; i < whole; i += 8)
        {
            const __m128 p0 = _mm_mul_ps(L::Load<A>(in + i), vg), p1 = _mm_mul_ps(L::Load<A>(in + i + 4), vg);
            L::Store<A>(out + i, p0);
            L::Store<A>(out + i + 4, p1);
            vlo = _mm_min_ps(_mm_min_ps(vlo, p0), p1);
            vhi = _mm_max_ps(_mm_max_ps(vhi, p0), p1);
        }
        lo = L::MinLanes(vlo);
        hi = L::MaxLanes(vhi);
    }
    for (; i < n; ++i)
    {
        const float p = in[i] * g;
        out[i] = p;
        lo = MinOf(lo, p);
        hi = MaxOf(hi, p);
    }
    min = lo;
    max = hi;
}

// Converts to float before scaling, so integers wider than 24 bits may be rounded. With scale =
// 1/2^31 the sample 1073741824 becomes 0.5.
template <bool A>
void Int32ToFloat(float* dst, const int* src, u32 n, float scale)
{
    const __m128 vs = _mm_set1_ps(scale);
    const u32 whole = n & ~15u;
    u32 i = 0;
    for (; i < whole; i += 16)
        for (u32 j = 0; j < 16; j += 4)
            L::Store<A>(dst + i + j, _mm_mul_ps(_mm_cvtepi32_ps(L::LoadInt<A>(src + i + j)), vs));
    for (; i < n; ++i)
        dst[i] = float(src[i]) * scale;
}

// 2^31 does not fit a signed 32-bit sample: the converter gives 0x80000000
// there, which the mask turns into 0x7FFFFFFF, so full scale never wraps to
// full-scale negative. NaN is taken as silence.
inline __m128i ClipToInt32(__m128 x)
{
    const __m128 scale = _mm_set1_ps(2147483648.0f);
    // A NaN lane compares unordered and is masked to 0. This must precede the clamp: maxps returns
    // its second operand for a NaN, which would turn it into -1, full-scale negative.
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
    x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
    const __m128 p = _mm_mul_ps(x, scale);
    // After the clamp p reaches 2^31 for x = 1.0 alone. There the compare gives all ones and the
    // xor inverts the converter's result; elsewhere it gives zeros and changes nothing. -1.0 gives
    // -2^31, which fits, and 0.5 gives 1073741824.
    const __m128i overflow = _mm_castps_si128(_mm_cmpge_ps(p, scale));
    return _mm_xor_si128(_mm_cvtps_epi32(p), overflow);
}

template <bool A>
void FloatToInt32Clip(int* dst, const float* src, u32 n)
{
    const u32 whole = n & ~7u;
    u32 i = 0;
    for (; i < whole; i += 8)
    {
        const __m128i r0 = ClipToInt32(L::Load<A>(src + i)), r1 = ClipToInt32(L::Load<A>(src + i + 4));
        L::StoreInt<A>(dst + i, r0);
        L::StoreInt<A>(dst + i + 4, r1);
    }
    // The tail uses the same converter in lane 0, so its samples round as the blocks do; a plain
    // cast would truncate.
    for (; i < n; ++i)
        dst[i] = _mm_cvtsi128_si32(ClipToInt32(_mm_set_ss(src[i])));
}

struct MixRamp
{
    float wet, dry;         // weights of the first sample
    float wetStep, dryStep; // per sample
};

// Divides by n, not n - 1, so mixEnd is the weight of the sample after the last, where a following
// block can start. From 0 to 1 over 4 samples, wet runs 0, 0.25, 0.5, 0.75 and dry 1, 0.75, 0.5,
// 0.25. n must not be 0.
inline MixRamp MakeRamp(float mixStart, float mixEnd, u32 n)
{
    const float count = float(n);
    MixRamp ramp;
    ramp.wet = mixStart;
    ramp.dry = 1.0f - mixStart;
    ramp.wetStep = (mixEnd - mixStart) / count;
    ramp.dryStep = ((1.0f - mixEnd) - (1.0f - mixStart)) / count;
    return ramp;
}

// One channel or a stereo pair under the same weights; all channels of a
// sample are computed before any is stored.
template <bool A, unsigned C>
void WetDryMix(float* const (&out)[C], const float* const (&wet)[C], const float* const (&dry)[C],
               const MixRamp& ramp, u32 n)
{
    float w = ramp.wet, d = ramp.dry;
    const u32 whole = n & ~3u;
    u32 i = 0;
    if (whole)
    {
        __m128 vw = L::Ramp(ramp.wet, ramp.wetStep), vd = L::Ramp(ramp.dry, ramp.dryStep);
        const __m128 sw = _mm_set1_ps(4.0f * ramp.wetStep), sd = _mm_set1_ps(4.0f * ramp.dryStep);
        for (; i < whole; i += 4)
        {
            __m128 mixed[C];
            for (unsigned c = 0; c < C; ++c)
                mixed[c] = _mm_add_ps(_mm_mul_ps(L::Load<A>(wet[c] + i), vw), _mm_mul_ps(L::Load<A>(dry[c] + i), vd));
            // A second loop, because outL may be the array of wetR or dryR: stored earlier, the
            // left result would be mixed into the right channel.
            for (unsigned c = 0; c < C; ++c)
                L::Store<A>(out[c] + i, mixed[c]);
            vw = _mm_add_ps(vw, sw);
            vd = _mm_add_ps(vd, sd);
        }
        // Lane 0 now holds the weight of the first sample not yet mixed: for n = 6 that is sample
        // 4, at the start weight plus four steps.
        w = _mm_cvtss_f32(vw);
        d = _mm_cvtss_f32(vd);
    }
    for (; i < n; ++i)
    {
        float mixed[C];
        for (unsigned c = 0; c < C; ++c)
            mixed[c] = wet[c][i] * w + dry[c][i] * d;
        for (unsigned c = 0; c < C; ++c)
            out[c][i] = mixed[c];
        w = w + ramp.wetStep;
        d = d + ramp.dryStep;
    }
}

} // namespace

void zirSIMD_VectorAdd(float* dst, const float* src, u32 n) noexcept
{
    if (!dst || !src)
        return;
    // The same element-wise sum as the vector kernels' SSE set.
    AllAligned(dst, src) ? VAccelerateSSE::AddA(dst, src, n) : VAccelerateSSE::AddU(dst, src, n);
}

void zirSIMD_VectorMul(float* dst, const float* src, u32 n) noexcept
{
    if (!dst || !src || n == 0)
        return;
    // Passing dst as output and first factor makes the three-array kernel work in place.
    AllAligned(dst, src) ? VAccelerateSSE::MultiplyA(dst, dst, src, n) : VAccelerateSSE::MultiplyU(dst, dst, src, n);
}

void zirSIMD_VectorMAdd(float* dst, const float* a, const float* b, float g, u32 n) noexcept
{
    if (!dst || !a || !b || n == 0)
        return;
    AllAligned(dst, a, b) ? MAdd3<true>(dst, a, b, g, n) : MAdd3<false>(dst, a, b, g, n);
}

void zirSIMD_VectorMAdd(float* dst, const float* src, float g, u32 n) noexcept
{
    if (!dst || !src || n == 0)
        return;
    AllAligned(dst, src) ? MAdd2<true>(dst, src, g, n) : MAdd2<false>(dst, src, g, n);
}

// An empty or null input leaves *out as it was, so a caller that may pass n = 0 sets it
// beforehand.
void zirSIMD_VectorMax(float* out, const float* src, u32 n) noexcept
{
    if (!out || !src || n == 0)
        return;
    *out = AllAligned(src) ? Max<true>(src, n) : Max<false>(src, n);
}

// With n = 0 or a null src, min and max keep their old values. Otherwise they are replaced, not
// widened, so the caller merges the extremes of several blocks.
void zirSIMD_VectorMinMax(float& min, float& max, const float* src, u32 n) noexcept
{
    if (!src || n == 0)
        return;
    AllAligned(src) ? MinMax<true>(min, max, src, n) : MinMax<false>(min, max, src, n);
}

void zirSIMD_VectorMulAndMinMax_io(float* out, const float* in, float g, float& min, float& max, u32 n) noexcept
{
    if (!out || !in || n == 0)
        return;
    AllAligned(out, in) ? MulAndMinMax<true>(out, in, g, min, max, n) : MulAndMinMax<false>(out, in, g, min, max, n);
}

// Returns 0 in every case. Before any byte swap the range is symmetric: -1.0 and anything below it
// give -32767. 0.5 gives 16383.5, cut to 16383. NaN fails both range tests and x == x, and so
// reaches the last branch.
int zirSIMD_ConvertFloat32ToInt16(const float* src, short* dst, u32 n, bool swapBytes) noexcept
{
    for (u32 i = 0; i < n; ++i)
    {
        const float x = src[i];
        short sample;
        if (x < -1.0f)
            sample = -32767;
        else if (x >= 1.0f)
            sample = 32767;
        else if (x == x)
            sample = short(x * 32767.0f); // truncates toward zero
        else
            sample = 0; // NaN is taken as silence
        // Swapped last, since the conversion works in host order: 32767 lies in x86 memory as FF
        // 7F and becomes 7F FF.
        if (swapBytes)
            VHostArchitecture::Swap2Bytes(&sample);
        dst[i] = sample;
    }
    return 0;
}

void zirSIMD_VectorConvertInt32ToFloat(float* dst, const int* src, u32 n, float scale) noexcept
{
    if (!dst || !src || n == 0)
        return;
    AllAligned(dst, src) ? Int32ToFloat<true>(dst, src, n, scale) : Int32ToFloat<false>(dst, src, n, scale);
}

void zirSIMD_VectorConvertFloatToInt32Clip(int* dst, const float* src, u32 n) noexcept
{
    if (n == 0)
        return;
    AllAligned(dst, src) ? FloatToInt32Clip<true>(dst, src, n) : FloatToInt32Clip<false>(dst, src, n);
}

void zirSIMD_VectorWetDryMixS_io(float* outL, float* outR, const float* wetL, const float* wetR, const float* dryL,
                                 const float* dryR, float mixStart, float mixEnd, float /*g3*/, u32 n) noexcept
{
    // The n == 0 test also keeps MakeRamp from dividing by zero.
    if (!outL || !outR || !wetL || !wetR || !dryL || !dryR || n == 0)
        return;
    const MixRamp ramp = MakeRamp(mixStart, mixEnd, n);
    float* const out[2] = {outL, outR};
    const float* const wet[2] = {wetL, wetR};
    const float* const dry[2] = {dryL, dryR};
    if (AllAligned(outL, outR, wetL, wetR, dryL, dryR))
        WetDryMix<true>(out, wet, dry, ramp, n);
    else
        WetDryMix<false>(out, wet, dry, ramp, n);
}

void zirSIMD_VectorWetDryMix_io(float* out, const float* wet, const float* dry, float mixStart, float mixEnd,
                                float /*g3*/, u32 n) noexcept
{
    if (!out || !wet || !dry || n == 0)
        return;
    const MixRamp ramp = MakeRamp(mixStart, mixEnd, n);
    // One-element arrays give WetDryMix C = 1, so mono and stereo share the same loops and
    // weights.
    float* const outs[1] = {out};
    const float* const wets[1] = {wet};
    const float* const drys[1] = {dry};
    if (AllAligned(out, wet, dry))
        WetDryMix<true>(outs, wets, drys, ramp, n);
    else
        WetDryMix<false>(outs, wets, drys, ramp, n);
}

void zirSIMD_ZeroBuffer(float* buf, u32 n) noexcept
{
    if (!buf || n == 0)
        return;
    // The same 16-element blocks as the kernels' SSE set.
    AllAligned(buf) ? VAccelerateSSE::SetZeroA(buf, n) : VAccelerateSSE::SetZeroU(buf, n);
}

} // namespace VFoundation
