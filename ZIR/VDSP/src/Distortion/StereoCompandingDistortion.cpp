/*
 * Runs a stereo pair through input gain, transient shaper, distortion and output gain. Initialize
 * hands the block's targets to each part and decides whether the shaper runs; Process then works
 * in place on the outputs. SetMode only stores a release, which reaches the shaper at the next
 * Initialize.
 */
#include "StereoCompandingDistortion.h"

#include <cmath>

namespace VDSP {

void StereoCompandingDistortion::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_distortion.SetSampleRate(rate, baseRate, overSampleFactor);
    m_dynamics.SetSampleRate(rate, baseRate, overSampleFactor);
}

void StereoCompandingDistortion::SetBlockSize(unsigned blockSize) { m_dynamics.SetBlockSize(static_cast<int>(blockSize)); }

void StereoCompandingDistortion::SetMode(unsigned mode) noexcept
{
    static constexpr float kRelease[3] = {0.75f, 0.5f, 0.25f};
    if (mode < 3) m_releaseValue = kRelease[mode];
}

void StereoCompandingDistortion::Initialize(float compand, float drive, float inputGain, float outputGain,
                                            float curve) noexcept
{
    // Within a millionth of 0.5 the attack and sustain amounts are equal, so Process leaves the
    // shaper out. A compand of 0.7 passes 0.3 and 0.7.
    m_dynamicsOn = std::fabs(compand - 0.5f) >= 1e-6f;
    m_dynamics.Initialize(1.0f - compand, compand, m_releaseValue);
    m_distortion.Initialize(drive, curve);
    m_inputGain.Initialize(inputGain);
    m_outputGain.Initialize(outputGain);
}

void StereoCompandingDistortion::Process(const float* inL, const float* inR, const float* detector, const float*,
                                         float* outL, float* outR, unsigned count, float k) noexcept
{
    const int n = static_cast<int>(count);
    m_inputGain.Process(inL, inR, outL, outR, n, k);
    if (m_dynamicsOn)
    {
        // The shaper's buffers hold one block; a longer call runs in pieces.
        const int piece = m_dynamics.BlockSize();
        // With 300 samples and a piece of 128 this runs 128, 128 and 44. A piece of 0 would never
        // advance, so it skips the shaper instead.
        for (int at = 0; piece > 0 && at < n; at += piece)
        {
            const int m = n - at < piece ? n - at : piece;
            m_dynamics.Process(outL + at, outR + at, detector + at, outL + at, outR + at, m, k);
        }
    }
    m_distortion.Process(outL, outR, outL, outR, count, k);
    m_outputGain.Process(outL, outR, outL, outR, n, k);
}

} // namespace VDSP
