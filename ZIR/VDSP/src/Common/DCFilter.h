#pragma once
// A one-pole DC blocker with its corner at 10 Hz.

#include "SampleRateUser.h"

namespace VDSP {

class DCFilter : public SampleRateUser
{
public:
    DCFilter() = default;
    ~DCFilter() override = default;

    // Set-up, once per stream: the coefficient for the rate; clears the states.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;

    // Audio thread; in place allowed. The mono form uses the left state and
    // flips the offset's sign every call; the stereo form pushes the two
    // states apart by it.
    void Process(const float* in, float* out, unsigned count) noexcept;
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count) noexcept;

    float m_offset = 1e-8f;
    float m_coefficient = 0.0f;
    float m_stateLeft = 0.0f;
    float m_stateRight = 0.0f;
};

} // namespace VDSP
