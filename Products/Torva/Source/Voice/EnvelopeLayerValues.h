#pragma once
// What a layer envelope reads of its layer: the eight envelope values of the
// amplitude or the free set, the playback mode and the EnvTracksPitch
// setting. The layer answers these from its parameter rows; tests and the
// preview answer them from plain values.

#include "Defines.h"

class EnvelopeLayerValues
{
public:
    // The eight values of a set, in this order.
    enum EnvelopeParameter : int
    {
        kAttack = 0,
        kDecay,
        kSustain,
        kHold,
        kRelease,
        kAttackCurve,
        kDecayCurve,
        kReleaseCurve,
        kNumberOfEnvelopeParameters,
    };

    virtual ~EnvelopeLayerValues() = default;

    // The base value (column 0) of one value of the amplitude (true) or free
    // set. Audio thread.
    virtual float GetEnvelopeBaseValue(bool amplitude, EnvelopeParameter which) const noexcept = 0;
    // The row's cells times the voice's current source values, summed over
    // the columns (column 0 counts the base once), unclamped. Audio thread.
    virtual float GetModulatedEnvelopeValue(bool amplitude, EnvelopeParameter which,
                                            const float* sourceValues) const noexcept = 0;
    // All eight of a set in one call, as each would read. Audio thread.
    virtual void GetModulatedEnvelopeValues(bool amplitude, const float* sourceValues,
                                            float (&values)[kNumberOfEnvelopeParameters]) const noexcept
    {
        for (int i = 0; i < kNumberOfEnvelopeParameters; ++i)
            values[i] = GetModulatedEnvelopeValue(amplitude, static_cast<EnvelopeParameter>(i), sourceValues);
    }
    // A Layer::LayerPlaybackMode: 0 one-shot, 1 length-bound, 2 gated, 3 looping.
    // Audio thread.
    virtual int GetEnvelopePlaybackMode() const noexcept = 0;
    // Audio thread.
    virtual bool GetEnvTracksPitch() const noexcept = 0;
};
