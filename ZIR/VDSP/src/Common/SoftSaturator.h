#pragma once
// The soft-saturation curve shared by most effect blocks: x held to -2..2,
// then x - x^3/4 + |x| x^3/16, which reaches +-1 with zero slope at +-2.

namespace VDSP {

class SoftSaturator
{
public:
    SoftSaturator() = default;
    virtual ~SoftSaturator() = default;

    // Audio thread: one sample, single precision.
    static inline float Saturate(float x) noexcept
    {
        const float c = (__builtin_fabsf(x + 2.0f) - __builtin_fabsf(x - 2.0f)) * 0.5f;
        return ((__builtin_fabsf(c) * 0.0625f - 0.25f) * c * c + 1.0f) * c;
    }

    // Audio thread: both channels; the outputs may be the inputs.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count) noexcept;
};

} // namespace VDSP
