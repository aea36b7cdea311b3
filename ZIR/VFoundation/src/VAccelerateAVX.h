#pragma once

#include "VAccelerateSet.h"

namespace VFoundation {

// Float kernels on 8-float vectors; the A members are taken for arrays aligned
// to 32 bytes, though both accept any address. Built for AVX without a global
// compiler switch: call it only where the host facts report AVX.
class VAccelerateAVX
{
public:
    static constexpr unsigned kAlignment = 32;

    V_ACCELERATE_SET_DECLARATIONS
};

} // namespace VFoundation
