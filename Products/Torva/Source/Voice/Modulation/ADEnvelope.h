#pragma once
// The one-shot generator of the AD-envelope slot type: each trigger runs an
// attack from 0 to the peak and a decay back to 0, each stage up to 5.5 s with
// its own curve; it rests at 0 between triggers.

#include "SampleRateUser.h"

class ADEnvelope : public VDSP::SampleRateUser
{
public:
    // The exponent of a curve value: 0.25 at 0, 1 at 0.5, 4 at 1. Any thread.
    static float CurveExponent(float curve) noexcept;

    // Audio thread: restarts from level 0; a peak of (nearly) 0 stays silent.
    void NoteOn(float peak) noexcept;
    // Audio thread: all four values 0..1.
    void Process(float* block, int length, float attack, float decay, float attackCurve, float decayCurve) noexcept;
    // Editor thread: both stages over `count` points, a value of 1 spanning
    // half of them.
    static void GetVisualization(float* curve, int count, float attack, float decay, float attackCurve,
                                 float decayCurve);

    bool IsActive() const noexcept { return m_active; }
    bool IsAttacking() const noexcept { return m_attacking; }

private:
    float m_level = 0.0f;
    float m_peak = 1.0f;
    bool m_active = false;
    bool m_attacking = true;
};
