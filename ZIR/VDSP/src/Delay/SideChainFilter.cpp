/*
 * High-passes a signal while its cutoff glides towards the target, recomputing the coefficients as
 * long as it moves and keeping the last two inputs and outputs between calls.
 */
#include "SideChainFilter.h"

#include <cmath>

namespace VDSP {

void SideChainFilter::Process(const float* in, float* out, unsigned count, float) noexcept
{
    // The step is fixed for the call: from 0 towards 75 Hz it is about 0.146, so 64 samples reach
    // 9.375 Hz and the next call takes a smaller step.
    const float step = (m_targetCutoff - m_currentCutoff) * 0.001953125f;
    const bool moving = std::fabs(step) >= 1e-6f;
    for (unsigned i = 0; i < count; ++i)
    {
        if (moving)
        {
            m_currentCutoff += step;
            const double w = static_cast<double>(m_invSampleRate) * (static_cast<double>(m_currentCutoff) * 6.283185307179586);
            const double c = std::cos(w), alpha = std::sin(w) * 0.707213579, a0 = 1.0 + alpha;
            m_b0 = m_b2 = static_cast<float>((1.0 + c) / 2.0 / a0);
            m_b1 = static_cast<float>(-(1.0 + c) / a0);
            m_a1 = static_cast<float>(-2.0 * c / a0);
            m_a2 = static_cast<float>((1.0 - alpha) / a0);
        }
        const float x = in[i] - m_offset;
        m_offset = -m_offset;
        const float y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        out[i] = y;
    }
}

} // namespace VDSP
