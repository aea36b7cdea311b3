#pragma once
// The generator of the sample-and-hold slot type: once per period a new
// random target 0..1; Slew 0 holds the previous value for the period, more
// Slew glides towards the target along a power curve. It keeps the mean of
// its outputs for the editor's meter.

#include "RunningAverage.h"
#include "SampleRateUser.h"
#include "VRandom.h"

class SampleAndHold : public VDSP::SampleRateUser
{
public:
    SampleAndHold() = default;

    // Audio thread: fresh previous value and target; `phase` 0..1 offsets
    // into the first period (of the last processed rate).
    void Reset(float phase) noexcept;
    // Audio thread: one target per cycle of `frequency` Hz; slew 0..1.
    void Process(float* block, int length, float frequency, float slew) noexcept;
    // Any thread (the editor's timer): the mean since the last call, 0..1;
    // 0 when nothing was produced since.
    float GetAverage() noexcept { return m_average.TakeAverage(); }
    // Editor thread: a stepped random picture, a new value each time the
    // phase passes 1 (two cycles over the points).
    static void GetVisualization(float* curve, int count, float phase, float rate, float slew);

    int GetCounter() const noexcept { return m_counter; }
    int GetPeriod() const noexcept { return m_period; }
    float GetPrevious() const noexcept { return m_previous; }
    float GetTarget() const noexcept { return m_target; }

private:
    void NewTarget() noexcept;

    VFoundation::Randomiser m_randomiser;
    int m_counter = 0;
    int m_period = 1000;
    float m_previous = 0.0f;
    float m_target = 0.0f;
    float m_increment = 0.0f;
    float m_signedIncrement = 0.0f;
    float m_low = 0.0f;
    float m_range = 0.0f;
    float m_ramp = 0.0f;
    float m_slew = 0.0f;
    bool m_rising = true;
    RunningAverage m_average;
};
