// The kernel templates instantiated here for the AVX lanes are built for AVX.
#define V_KERNEL_TARGET __attribute__((target("avx")))

#include "VAccelerateAVX.h"

#include "VAccelerateKernels.h"

#include <cstdint>
#include <cstdlib>

// Only the members below carry AVX code, so the library still loads and runs
// on processors without it; VAccelerate calls them only where the host has AVX.

namespace VFoundation {

V_ACCELERATE_SET_MEMBERS(VAccelerateAVX, SIMD::AVXLanes, V_TARGET_AVX)

} // namespace VFoundation
