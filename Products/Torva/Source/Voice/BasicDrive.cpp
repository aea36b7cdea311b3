/*
 * Applies a drive gain to a stereo block, ramping from the current gain towards the target set by
 * Initialize. SetBlockSize provides the ramp buffer; without one, Process computes each gain in
 * place.
 */
#include "BasicDrive.h"

#include "VAccelerate.h"
#include "VectorOp.h"

void BasicDrive::Initialize(float drive) noexcept
{
    // A cubic law: drive 0 gives 0.125, one third gives 1 and 1 gives 8.
    const float g = 1.5f * drive + 0.5f;
    m_target = g * g * g;
}

void BasicDrive::SetBlockSize(int n)
{
    // Grows only; resize may allocate.
    if (n > 0 && m_ramp.size() < static_cast<std::size_t>(n)) m_ramp.resize(static_cast<std::size_t>(n));
}

void BasicDrive::Process(float* left, float* right, unsigned n, float step) noexcept
{
    // With step 1 / n the ramp ends on the target: from 1 to 2 over four samples it gives 1.25,
    // 1.5, 1.75 and 2.
    const float increment = (m_target - m_gain) * step;
    const unsigned capacity = static_cast<unsigned>(m_ramp.size());
    if (capacity == 0)
    {
        for (unsigned i = 0; i < n; ++i)
        {
            const float g = m_gain + static_cast<float>(i + 1) * increment;
            left[i] *= g;
            right[i] *= g;
        }
        if (n > 0) m_gain += static_cast<float>(n) * increment;
        return;
    }
    float* ramp = m_ramp.data();
    for (unsigned done = 0; done < n;)
    {
        // A block larger than the buffer goes in pieces: 600 samples with room for 256 run as 256,
        // 256 and 88.
        const unsigned piece = n - done < capacity ? n - done : capacity;
        VDSP::VectorOp::VectorIncrement(ramp, m_gain, m_gain, increment, static_cast<int>(piece));
        VFoundation::VAccelerate::Multiply(left + done, left + done, ramp, piece);
        VFoundation::VAccelerate::Multiply(right + done, right + done, ramp, piece);
        done += piece;
    }
}
