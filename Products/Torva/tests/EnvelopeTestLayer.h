#pragma once
// A layer's envelope values as plain numbers, for the envelope tests: each
// value's base and one modulation depth on source column 1.

#include "EnvelopeLayerValues.h"

namespace TorvaTest {

struct EnvelopeTestLayer final : EnvelopeLayerValues
{
    // Attack, decay, sustain, hold, release, then the three curves.
    float amp[kNumberOfEnvelopeParameters] = {0, 0, 1, 0, 0, 0.5f, 0.5f, 0.5f};
    float free[kNumberOfEnvelopeParameters] = {0, 0, 1, 0, 0, 0.5f, 0.5f, 0.5f};
    float depth[kNumberOfEnvelopeParameters] = {};
    int mode = 0;
    bool tracksPitch = false;

    float GetEnvelopeBaseValue(bool amplitude, EnvelopeParameter which) const noexcept override
    {
        return (amplitude ? amp : free)[which];
    }
    float GetModulatedEnvelopeValue(bool amplitude, EnvelopeParameter which,
                                    const float* sourceValues) const noexcept override
    {
        return GetEnvelopeBaseValue(amplitude, which) * sourceValues[0] + depth[which] * sourceValues[1];
    }
    int GetEnvelopePlaybackMode() const noexcept override { return mode; }
    bool GetEnvTracksPitch() const noexcept override { return tracksPitch; }
};

} // namespace TorvaTest
