#pragma once

#include "VAccelerateSet.h"

namespace VFoundation {

// Float kernels on 4-float vectors; the A members need 16-byte alignment.
class VAccelerateSSE
{
public:
    static constexpr unsigned kAlignment = 16;

    V_ACCELERATE_SET_DECLARATIONS
};

} // namespace VFoundation
