#pragma once
// The drive stage of the distortion channel: an input gain, an optional
// transient shaper that sharpens the attack or the sustain before the
// distortion, the multi-curve distortion and an output gain, in place on one
// stereo pair.

#include "DSPUtility.h"
#include "DrumDynamics.h"
#include "MultiModeDistortion.h"
#include "SampleRateUser.h"

namespace VDSP {

class StereoCompandingDistortion : public SampleRateUser
{
public:
    StereoCompandingDistortion() = default;
    ~StereoCompandingDistortion() override = default;

    // Set-up: the rates into the distortion (which settles its tube stages)
    // and the transient shaper.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Set-up: the transient shaper's detector buffers (allocates).
    void SetBlockSize(unsigned blockSize);
    // Set-up: release 0.75, 0.5 or 0.25 for modes 0, 1, 2; others keep it.
    void SetMode(unsigned mode) noexcept;
    // Audio thread, once per block, values 0..1: compand 0.5 is neutral; the
    // gains are on the 2 g^3 scale.
    void Initialize(float compand, float drive, float inputGain, float outputGain, float curve) noexcept;
    // Audio thread: the detector is read after the input gain (owners pass
    // the left output); the fourth pointer is not used.
    void Process(const float* inL, const float* inR, const float* detector, const float* unused, float* outL,
                 float* outR, unsigned count, float k) noexcept;

    StereoMultiModeDistortion m_distortion;
    Gain m_inputGain{1.0f, 1.0f};
    Gain m_outputGain{1.0f, 1.0f};
    DrumDynamics m_dynamics;
    float m_releaseValue = 0.0f;
    bool m_dynamicsOn = false;
};

} // namespace VDSP
