#pragma once
// The digital character: a sample-and-hold at a reduced rate with truncating
// quantisation, ahead of the delay line whose feedback low-pass sits at half
// the reduced rate.

#include "DCFilter.h"
#include "DelayProcessor.h"
#include "SampleRateUser.h"

namespace VDSP
{

class DigitalDistortion : public SampleRateUser
{
public:
    DigitalDistortion() = default;
    ~DigitalDistortion() override = default;

    // Stream set-up: the rates for the reducer and its DC blocker.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread: bit depth (at least 1) and target rate (at least 100 Hz).
    void Initialize(float bits, float targetRate) noexcept;
    // Audio thread: count samples; the outputs may be the inputs.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count) noexcept;

    DCFilter m_dcFilter;
    float m_levels = 65536.0f;
    float m_heldLeft = 0.0f;
    float m_heldRight = 0.0f;
    float m_holdCounter = 0.0f;
    float m_holdPeriod = 1.0f;
};

class DigitalDelay : public DelayProcessor
{
public:
    DigitalDelay() = default;
    ~DigitalDelay() override = default;

    // A control value 0..1 as bits (8 to 24) and a target rate; targetRate
    // holds the stream's rate on entry.
    static void ConvertValue01ToBitDepthAndSampleRate(float v, float& bits, float& targetRate) noexcept;

    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread: the reduction, and with a line its glide (3 to 50 ms by
    // the smoothness) and a feedback low-pass at half the target rate.
    void Initialize(float bits, float targetRate, float smoothness) noexcept;
    // Audio thread: see DelayProcessor::Process.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                 float invCount) noexcept override;

    DigitalDistortion m_distortion;
};

} // namespace VDSP
