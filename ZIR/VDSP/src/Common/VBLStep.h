#pragma once
// The band-limited correction tables of the oscillators. Entry j stands for
// j/16 samples after a discontinuity.

namespace VDSP {

class VBLStep
{
public:
    static constexpr int kTableSize = 144;
    static constexpr int kPhases = 16;

    // The tables are data, written by the build (VBLStepFill.h): nothing is
    // left to fill at start-up.

    // Unit step over eight samples, one half at four; entries 0..127 are read.
    static float ms_step[kTableSize];
    // Unit step over seven samples for slope changes, one half at four;
    // entries 0..111 are read.
    static float ms_ramp[kTableSize];
    // The per-sample derivative of ms_step: a band-limited unit impulse whose
    // samples one apart sum to 1; entries 0..127 are read.
    static float ms_sinc[kTableSize];
};

} // namespace VDSP
