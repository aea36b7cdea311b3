#include "VAccelerateSSE.h"

#include "VAccelerateKernels.h"

#include <cstdint>
#include <cstdlib>

namespace VFoundation {

V_ACCELERATE_SET_MEMBERS(VAccelerateSSE, SIMD::SSELanes, )

} // namespace VFoundation
