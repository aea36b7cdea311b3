#include "SoftSaturator.h"

namespace VDSP {

void SoftSaturator::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count) noexcept
{
    // Element by element, so the compiler's vector form gives the same bits.
    for (unsigned i = 0; i < count; ++i) outL[i] = Saturate(inL[i]);
    for (unsigned i = 0; i < count; ++i) outR[i] = Saturate(inR[i]);
}

} // namespace VDSP
