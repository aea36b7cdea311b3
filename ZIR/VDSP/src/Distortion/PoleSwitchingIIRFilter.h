#pragma once
// A stereo filter of one or two gliding biquads in series (2 or 4 poles),
// and a pair of them: in single mode only the upper one runs, in dual mode
// both run in series with their cutoffs spread around a centre, which with a
// low-pass then a high-pass makes a band-pass.

#include "SampleRateUser.h"
#include "StereoIIRFilter.h"

namespace VDSP {

class PoleSwitchingIIRFilter : public SampleRateUser
{
public:
    PoleSwitchingIIRFilter() = default;
    ~PoleSwitchingIIRFilter() override = default;

    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;

    StereoIIRFilter m_first;
    StereoIIRFilter m_second;
    bool m_fourPole = false;
};

class DualPoleSwitchingIIRFilter : public SampleRateUser
{
public:
    DualPoleSwitchingIIRFilter() = default;
    ~DualPoleSwitchingIIRFilter() override = default;

    // Set-up: the rates into both filters and all four stages.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread: both stages of the upper filter take the first mode,
    // both of the lower the second.
    void SetMode(IIRFilter::FilterMode upper, IIRFilter::FilterMode lower) noexcept;
    // Audio thread, once per block: cutoff and spread normalised (0 is 20 Hz,
    // 1 is 20 kHz), resonance 0..1; four-pole cascades two stages at 0.8 of
    // the resonance.
    void Initialize(float cutoff, float resonance, float spread, bool fourPole) noexcept;
    // Audio thread: the later stages run in place on the outputs.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count, float k) noexcept;

    bool m_dual = true;
    PoleSwitchingIIRFilter m_upper;
    PoleSwitchingIIRFilter m_lower;
    // Anti-denormal offset added to each stage's input on every second
    // sample, so at 0 Hz and at the half rate and low-passes and high-passes
    // both carry it, its sign flipped every block: in silence the biquads
    // would otherwise decay into subnormals. 2^-22 (-132 dB), the least that
    // survives the stages' input saturation, whose +-2 bounds swallow less.
    float m_offset = 2.3841858e-7f;
};

} // namespace VDSP
