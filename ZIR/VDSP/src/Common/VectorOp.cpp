/*
 * Sends the modulated-parameter sums to the AVX or SSE build of one kernel and fills linear ramps
 * in plain scalar code. The check asks VAccelerate on each call instead of caching the answer, so
 * a switch of set takes effect at the next call. AVX code is reached only behind that check, since
 * a processor without AVX would fault on it.
 */
#include "VectorOp.h"

#include "VAccelerate.h"
#include "VectorOpKernels.h"

#include <cstdint>

namespace VDSP {

bool VectorOp::ms_bInitialized = false;

namespace {

using SSE = VFoundation::SIMD::SSELanes;

inline bool UseAVX()
{
    return VFoundation::VAccelerate::GetSupportedInstructionSet().instructionSet == 1;
}

} // namespace

void VectorOp::Initialize()
{
    ms_bInitialized = true;
}

int VectorOp::GetInstructionSet()
{
    return static_cast<int>(VFoundation::VAccelerate::GetSupportedInstructionSet().instructionSet);
}

std::uint8_t VectorOp::GetAlignment()
{
    return VFoundation::VAccelerate::GetSupportedInstructionSet().alignment;
}

void VectorOp::VectorParameterSum(float& result, float base, const float* row, const float* b, const float* c,
                                  const float* d, int n) noexcept
{
    if (UseAVX())
    {
        VectorOpAVX::VectorParameterSum(result, base, row, b, c, d, n);
        return;
    }
    result = ParameterSumKernels::Sum<SSE>(base, row, b, c, d, n);
}

// row[0] serves as the base: the kernel adds term 0 with the rest and then takes it out again.
// Element 0 is read whatever n is, so n must be at least 1.
float VectorOp::VectorParameterSum(const float* row, const float* b, const float* c, const float* d, int n) noexcept
{
    float result = 0.0f;
    VectorParameterSum(result, row[0], row, b, c, d, n);
    return result;
}

void VectorOp::PrecomputeModulationValuesForParameterSum(float* out, const float* b, const float* c, const float* d,
                                                         int n) noexcept
{
    if (UseAVX())
    {
        VectorOpAVX::PrecomputeModulationValuesForParameterSum(out, b, c, d, n);
        return;
    }
    ParameterSumKernels::Precompute<SSE>(out, b, c, d, n);
}

float VectorOp::VectorParameterSum(const float* row, const float* factors, int n) noexcept
{
    // A negative n becomes 0 first; widened directly it would turn into a huge count.
    const std::uint64_t count = static_cast<std::uint64_t>(n > 0 ? n : 0);
    return ParameterSumKernels::Clamp01(VFoundation::VAccelerate::MultiplySum(row, factors, count));
}

void VectorOp::VectorIncrement(float* out, float& value, float start, float step, int n) noexcept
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
            // The tail starts from a fresh product, so it does not inherit the rounding of the
            // groups: with n = 20, out[16] is start + 17 * step and the last three add step.
            out[whole] = start + static_cast<float>(whole + 1) * step;
            for (int i = whole + 1; i < n; ++i) out[i] = out[i - 1] + step;
        }
    }
    value = out[n - 1];
}

} // namespace VDSP
