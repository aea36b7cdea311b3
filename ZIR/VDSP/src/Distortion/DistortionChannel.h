#pragma once
// The full stereo chain of the "Shaped Distortion" effect: the companding
// distortion, an optional soft saturator, an optional tone filter (low-pass,
// band-pass or high-pass) and a wet/dry mixer, in that order.

#include "PoleSwitchingIIRFilter.h"
#include "SampleRateUser.h"
#include "SoftSaturator.h"
#include "StereoCompandingDistortion.h"
#include "WetDryMixer.h"

namespace VDSP {

class DistortionChannel : public SampleRateUser
{
public:
    DistortionChannel() { m_toneFilter.m_dual = false; }
    ~DistortionChannel() override = default;

    // Set-up: the rates into the drive stage (release mode 1) and the tone
    // filter (modes low-pass, high-pass).
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Set-up: allocates the drive stage's detector buffers.
    void SetBlockSize(unsigned blockSize) { m_driveStage.SetBlockSize(blockSize); }
    // Audio thread, once per block, every value 0..1. The filter mode picks
    // off, low-pass, band-pass or high-pass at 1/6, 1/2 and 5/6.
    void Initialize(float compand, float drive, float inputGain, float outputGain, float curve, float tone, float mix,
                    bool saturate, float filterMode, float mixerGain, float resonance) noexcept;
    // Audio thread: the result is in the wet buffers; the dry buffers get a
    // copy of the input unless they are the input.
    void Process(const float* inL, const float* inR, float* wetL, float* wetR, float* dryL, float* dryR,
                 unsigned count, float k) noexcept;

    StereoCompandingDistortion m_driveStage;
    SoftSaturator m_saturator;
    DualPoleSwitchingIIRFilter m_toneFilter;
    WetDryMixer m_mixer;
    bool m_filterOn = false;
    bool m_saturate = false;
};

} // namespace VDSP
