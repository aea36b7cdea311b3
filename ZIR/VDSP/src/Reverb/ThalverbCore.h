#pragma once
// The late tank of the in-house reverb: a figure-of-eight loop of two
// halves, each two wobbled all-pass/all-pass/delay stages and a high and a
// low shelf, the decay applied on the way into each half. Four taps out.

#include "AllPassDelay.h"
#include "ShelvingFilter.h"

namespace VDSP {

class ThalverbCore : public SampleRateUser
{
public:
    // Stage length multipliers, A1, A2, B1, B2.
    static constexpr float sc_stageMultiplier[4] = {5.5f, 8.0f, 6.0f, 7.5f};

    ThalverbCore() = default;
    ThalverbCore(const ThalverbCore&) = delete;
    ThalverbCore& operator=(const ThalverbCore&) = delete;
    ~ThalverbCore() override = default;

    // Set-up: new wobble rates, shelves back to their start, one second of
    // memory per all-pass and delay, cleared.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread, every block; values in 0..1, decay already squared.
    void Initialize(float size, float decay, float dampingGain, float dampingFrequency, float allPassGain) noexcept;
    // Audio thread: rate is 1 / count.
    void Process(const float* inL, const float* inR, float* out1, float* out2, float* out3, float* out4,
                 unsigned count, float rate) noexcept;

    bool IsReady() const noexcept;
    // The stage lengths of that size unit at this rate (first, second, delay).
    static void StageLengths(float unit, float multiplier, float rate, int lengths[3]) noexcept;

    AllPassDelay m_stageA1, m_stageA2;
    AllPassDelay m_stageB1, m_stageB2;
    ShelvingFilter m_lowShelfA, m_lowShelfB;
    ShelvingFilter m_highShelfA, m_highShelfB;
    float m_sizeValue = 0.0f;
    float m_currentDecay = 0.5f;
    float m_targetDecay = 0.5f;
    float m_loopSample = 0.0f;
    float m_allPassGain = 0.5f;
};

} // namespace VDSP
