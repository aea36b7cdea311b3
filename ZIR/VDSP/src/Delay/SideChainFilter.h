#pragma once
// The mono high-pass of a level detector's side chain: a cookbook high-pass
// (Q 0.707) whose cutoff glides 1/512 of the way per sample.

#include "SampleRateUser.h"

namespace VDSP {

class SideChainFilter : public SampleRateUser
{
public:
    SideChainFilter() = default;
    ~SideChainFilter() override = default;

    // Audio thread: the target cutoff in Hz.
    void Initialize(float cutoff) noexcept { m_targetCutoff = cutoff; }
    // Audio thread: count samples; out may be in. The trailing value belongs
    // to the common shape and is not used.
    void Process(const float* in, float* out, unsigned count, float invCount = 0.0f) noexcept;

    float m_offset = 1e-8f; // anti-denormal, sign flipped every sample
    float m_currentCutoff = 0.0f;
    float m_targetCutoff = 0.0f;
    float m_b0 = 0.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f;
    float m_y1 = 0.0f, m_y2 = 0.0f, m_x1 = 0.0f, m_x2 = 0.0f;
};

} // namespace VDSP
