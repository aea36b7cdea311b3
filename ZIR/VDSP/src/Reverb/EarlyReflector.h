#pragma once
// The early reflections: sixteen taps per channel over a scaled pattern,
// one shared gain per tap pair, a little feedback of the output and a
// 0.8/0.2 cross-mix. Every target change is spread over one block.

#include "SampleRateUser.h"
#include "VBufferPow2.h"

namespace VDSP {

class EarlyReflector : public SampleRateUser
{
public:
    static constexpr int kTaps = 16;
    // Tap times in samples at 44100 Hz.
    static const float sc_leftTaps[kTaps];
    static const float sc_rightTaps[kTaps];

    EarlyReflector() = default;
    EarlyReflector(const EarlyReflector&) = delete;
    EarlyReflector& operator=(const EarlyReflector&) = delete;
    ~EarlyReflector() override = default;

    // Set-up: the rates, then ten seconds of memory per channel.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Set-up only: clears the memory and the feedback, not the taps.
    void SetMaxDelayTime(int n);
    // Audio thread: the targets; the third and fifth arguments are unused.
    void Initialize(float size, float decay, float, float predelayMs, float) noexcept;
    // Audio thread: rate is 1 / count; in place allowed.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count, float rate) noexcept;

    bool IsReady() const noexcept { return m_leftBuffer.Data() && m_rightBuffer.Data(); }

    float m_feedbackLeft = 0.0f, m_feedbackRight = 0.0f;
    VBufferPow2 m_leftBuffer, m_rightBuffer;
    int m_writePosition = 0;
    float m_targetLeft[kTaps] = {}, m_targetRight[kTaps] = {};
    float m_currentLeft[kTaps] = {}, m_currentRight[kTaps] = {};
    float m_currentGain[kTaps] = {};
    float m_targetGain[kTaps] = {};
    float m_currentFeedback = 0.0f;
    float m_targetFeedback = 0.0f;
    int m_intLeft[kTaps] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int m_intRight[kTaps] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

} // namespace VDSP
