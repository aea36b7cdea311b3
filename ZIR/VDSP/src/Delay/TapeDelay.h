#pragma once
// The tape character: saturation and a +6 dB pre-emphasis into the line with
// pink hiss that grows with the age, a -6 dB de-emphasis and a darkening
// low-pass after it, and a slow asymmetric wow the owner adds to the delay
// time once per block.

#include "DSPUtility.h"
#include "DelayProcessor.h"
#include "SoftSaturator.h"
#include "StereoIIRFilter.h"
#include "StereoSSLEQ.h"
#include "VRandom.h"

namespace VDSP
{

class TapeDelay : public DelayProcessor
{
public:
    TapeDelay() = default;
    ~TapeDelay() override = default;

    // Stream set-up: the filters' rates and shapes, the emphasis pair and a
    // fresh wow rate between 0.0625 and 2 Hz.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Stream set-up, off the audio thread: the work buffers and the noise ramp.
    void SetBlockSize(unsigned n) override;
    // Audio thread: age 0 (clean) to 1 (worn) sets the hiss, the wow depth,
    // the output low-pass (15 down to 5 kHz) and the line's feedback low-pass
    // (7.5 down to 1 kHz); the smoothness sets the line's glides (3 to 1000
    // ms up, 3 to 2000 ms down).
    void Initialize(float age, float smoothness) noexcept;
    // Audio thread: the wow offset in ms for a block of count samples; the
    // trailing value is not used.
    float GenerateWow(unsigned count, float unused = 0.0f) noexcept;
    // Audio thread: see DelayProcessor::Process. Without a line the signal
    // is coloured but not delayed.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                 float invCount) noexcept override;

    InterpolatedParameter m_noiseDepth;
    VFoundation::Randomiser m_random;
    StereoIIRFilter m_outputFilter;
    SoftSaturator m_saturator;
    StereoSSLEQ m_preEmphasis;
    StereoSSLEQ m_deEmphasis;
    float m_wowIncrement = 8.0f / 44100.0f;
    float m_wowPhase = 0.0f;
    bool m_wowRising = true;
    float m_wowDepth = 0.0f;
};

} // namespace VDSP
