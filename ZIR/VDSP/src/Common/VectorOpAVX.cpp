// The kernel templates instantiated here for the AVX lanes are built for AVX.
#define V_KERNEL_TARGET __attribute__((target("avx")))

#include "VectorOp.h"

#include "VectorOpKernels.h"

// Only these functions carry AVX code; VectorOp calls them only when the
// foundation's kernels run the AVX set.

namespace VDSP {

using AVX = VFoundation::SIMD::AVXLanes;

V_TARGET_AVX void VectorOpAVX::VectorParameterSum(float& result, float base, const float* row, const float* b,
                                                  const float* c, const float* d, int n) noexcept
{
    result = ParameterSumKernels::Sum<AVX>(base, row, b, c, d, n);
}

V_TARGET_AVX void VectorOpAVX::PrecomputeModulationValuesForParameterSum(float* out, const float* b, const float* c,
                                                                         const float* d, int n) noexcept
{
    ParameterSumKernels::Precompute<AVX>(out, b, c, d, n);
}

} // namespace VDSP
