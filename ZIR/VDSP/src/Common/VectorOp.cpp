#include "VectorOp.h"

#include "VAccelerate.h"
#include "VHostArchitecture.h"

#include <cstdint>
#include <immintrin.h>

#include "SSELoadStore.h"

namespace VDSP {

bool VectorOp::ms_bInitialized = false;
int VectorOp::ms_instructionSet = 0;
std::uint8_t VectorOp::ms_alignment = 0;

namespace {

inline float Clamp01(float v)
{
    v = v > 0.0f ? v : 0.0f; // NaN becomes 0 too
    return v < 1.0f ? v : 1.0f;
}

inline bool AllAligned(std::uintptr_t mask, const void* a, const void* b, const void* c, const void* d)
{
    return ((reinterpret_cast<std::uintptr_t>(a) | reinterpret_cast<std::uintptr_t>(b) |
             reinterpret_cast<std::uintptr_t>(c) | reinterpret_cast<std::uintptr_t>(d)) &
            mask) == 0;
}

inline float Term(const float* r, const float* b, const float* c, const float* d, int i)
{
    return r[i] * (b[i] * c[i] - d[i]);
}

template <bool kAligned>
inline __m128 Load4(const float* p)
{
    return VFoundation::SSE::Load<kAligned>(p);
}

template <bool kAligned>
float SumSSE(float base, const float* r, const float* b, const float* c, const float* d, int n)
{
    const int whole = n & ~3;
    __m128 acc = _mm_setzero_ps();
    for (int i = 0; i < whole; i += 4)
    {
        const __m128 f = _mm_sub_ps(_mm_mul_ps(Load4<kAligned>(b + i), Load4<kAligned>(c + i)), Load4<kAligned>(d + i));
        acc = _mm_add_ps(acc, _mm_mul_ps(Load4<kAligned>(r + i), f));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, acc);
    float s = lanes[0] + lanes[1];
    s = s + lanes[2];
    s = s + lanes[3];
    s = s + base;
    for (int i = whole; i < n; ++i) s = s + Term(r, b, c, d, i);
    return s - Term(r, b, c, d, 0);
}

template <bool kAligned>
void PrecomputeSSE(float* out, const float* b, const float* c, const float* d, int n)
{
    const int whole = n & ~3;
    for (int i = 0; i < whole; i += 4)
    {
        const __m128 f = _mm_sub_ps(_mm_mul_ps(Load4<kAligned>(b + i), Load4<kAligned>(c + i)), Load4<kAligned>(d + i));
        if constexpr (kAligned)
            _mm_store_ps(out + i, f);
        else
            _mm_storeu_ps(out + i, f);
    }
    for (int i = whole; i < n; ++i) out[i] = b[i] * c[i] - d[i];
    out[0] = 1.0f;
}

template <bool kAligned>
__attribute__((target("avx"))) inline __m256 Load8(const float* p)
{
    if constexpr (kAligned)
        return _mm256_load_ps(p);
    else
        return _mm256_loadu_ps(p);
}

template <bool kAligned>
__attribute__((target("avx"))) float SumAVX(float base, const float* r, const float* b, const float* c, const float* d,
                                            int n)
{
    const int whole = n & ~7;
    __m256 acc = _mm256_setzero_ps();
    for (int i = 0; i < whole; i += 8)
    {
        const __m256 f =
            _mm256_sub_ps(_mm256_mul_ps(Load8<kAligned>(b + i), Load8<kAligned>(c + i)), Load8<kAligned>(d + i));
        acc = _mm256_add_ps(acc, _mm256_mul_ps(Load8<kAligned>(r + i), f));
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, acc);
    float s = lanes[0];
    for (int k = 1; k < 8; ++k) s = s + lanes[k];
    s = s + base;
    for (int i = whole; i < n; ++i) s = s + Term(r, b, c, d, i);
    return s - Term(r, b, c, d, 0);
}

template <bool kAligned>
__attribute__((target("avx"))) void PrecomputeAVX(float* out, const float* b, const float* c, const float* d, int n)
{
    const int whole = n & ~7;
    for (int i = 0; i < whole; i += 8)
    {
        const __m256 f =
            _mm256_sub_ps(_mm256_mul_ps(Load8<kAligned>(b + i), Load8<kAligned>(c + i)), Load8<kAligned>(d + i));
        if constexpr (kAligned)
            _mm256_store_ps(out + i, f);
        else
            _mm256_storeu_ps(out + i, f);
    }
    for (int i = whole; i < n; ++i) out[i] = b[i] * c[i] - d[i];
    out[0] = 1.0f;
}

} // namespace

void VectorOp::Initialize()
{
    const VFoundation::VAccelerate::InstructionSetInfo info = VFoundation::VAccelerate::GetSupportedInstructionSet();
    ms_instructionSet = static_cast<int>(info.instructionSet);
    ms_alignment = info.alignment;
    ms_bInitialized = true;
}

void VectorOp::SetInstructionSetForTesting(int instructionSet)
{
    const bool avx = VFoundation::VHostArchitecture::VCPUInfo::ms_bHasAVX;
    ms_instructionSet = (instructionSet == 1 && avx) ? 1 : 0;
    ms_alignment = static_cast<std::uint8_t>(16 + 16 * ms_instructionSet);
    ms_bInitialized = true;
}

void VectorOp::VectorParameterSum(float& result, float base, const float* row, const float* b, const float* c,
                                  const float* d, int n)
{
    if (ms_instructionSet == 1)
    {
        VectorOpAVX::VectorParameterSum(result, base, row, b, c, d, n);
        return;
    }
    const float s = AllAligned(15, row, b, c, d) ? SumSSE<true>(base, row, b, c, d, n)
                                                 : SumSSE<false>(base, row, b, c, d, n);
    result = Clamp01(s);
}

float VectorOp::VectorParameterSum(const float* row, const float* b, const float* c, const float* d, int n)
{
    float result = 0.0f;
    VectorParameterSum(result, row[0], row, b, c, d, n);
    return result;
}

void VectorOp::PrecomputeModulationValuesForParameterSum(float* out, const float* b, const float* c, const float* d,
                                                         int n)
{
    if (ms_instructionSet == 1)
    {
        VectorOpAVX::PrecomputeModulationValuesForParameterSum(out, b, c, d, n);
        return;
    }
    if (AllAligned(15, out, b, c, d))
        PrecomputeSSE<true>(out, b, c, d, n);
    else
        PrecomputeSSE<false>(out, b, c, d, n);
}

float VectorOp::VectorParameterSum(const float* row, const float* factors, int n)
{
    return Clamp01(VFoundation::VAccelerate::MultiplySum(row, factors, static_cast<std::uint64_t>(n > 0 ? n : 0)));
}

void VectorOp::VectorIncrement(float* out, float& value, float start, float step, int n)
{
    if (n <= 0) return;
    if (n < 8)
    {
        for (int i = 0; i < n; ++i) out[i] = static_cast<float>(i + 1) * step + start;
    }
    else
    {
        for (int k = 0; k < 8; ++k) out[k] = start + static_cast<float>(k + 1) * step;
        const float step8 = 8.0f * step;
        const int whole = n & ~7;
        for (int i = 8; i < whole; ++i) out[i] = out[i - 8] + step8;
        if (whole < n)
        {
            out[whole] = start + static_cast<float>(whole + 1) * step;
            for (int i = whole + 1; i < n; ++i) out[i] = out[i - 1] + step;
        }
    }
    value = out[n - 1];
}

void VectorOpAVX::VectorParameterSum(float& result, float base, const float* row, const float* b, const float* c,
                                     const float* d, int n)
{
    const float s = AllAligned(31, row, b, c, d) ? SumAVX<true>(base, row, b, c, d, n)
                                                 : SumAVX<false>(base, row, b, c, d, n);
    result = Clamp01(s);
}

void VectorOpAVX::PrecomputeModulationValuesForParameterSum(float* out, const float* b, const float* c,
                                                            const float* d, int n)
{
    if (AllAligned(31, out, b, c, d))
        PrecomputeAVX<true>(out, b, c, d, n);
    else
        PrecomputeAVX<false>(out, b, c, d, n);
}

} // namespace VDSP
