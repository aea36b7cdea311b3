#pragma once
// Two small level detectors shared by the dynamics blocks. Their times are
// normalised controls x in 0..1 mapped to t = 2^(12x - 9) seconds (1/512 s,
// 0.125 s and 8 s at 0, 0.5 and 1).
//
// EnvelopeFollower: a peak stage then a smoothing stage, with a fixed or a
// speeding-up (parabolic) release. It has no reset: both states persist until
// the object is rebuilt. Owners call SetSampleRate, then Initialize, before
// the first Process.
//
// EnvelopeFollower3: the two coefficients of a one-pole attack/release
// follower; the owner applies the per-sample step (Step).

namespace VDSP {

class EnvelopeFollower
{
public:
    EnvelopeFollower() = default;
    EnvelopeFollower(const EnvelopeFollower&) = default;
    EnvelopeFollower& operator=(const EnvelopeFollower&) = default;
    virtual ~EnvelopeFollower() = default;

    // Audio thread at stream start: stores the rates and the angular step;
    // the coefficients wait for Initialize.
    virtual void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept;
    // Audio thread: attack and release as normalised controls, the input gain
    // of Process, and fast (attack coefficient x 8). An attack time unchanged
    // within 1e-6 s keeps its coefficient and ignores fast.
    void Initialize(float attack, float release, float gain, bool fast) noexcept;
    // Audio thread: n envelope values in 0..1; out may be in.
    void Process(const float* in, float* out, int n) noexcept;
    // Audio thread: the same with a release that grows after each new peak
    // and without the input gain; out may be in.
    void ProcessParabolic(const float* in, float* out, int n) noexcept;

    static float TimeOf(float control) noexcept;

    float m_gain = 0.0f;
    float m_peak = 0.0f;
    float m_envelope = 0.0f;
    float m_attackTime = 0.0f;
    float m_attackCoeff = 0.0f;
    float m_releaseTime = 0.0f;
    float m_releaseCoeff = 0.0f;
    float m_parabolicCoeff = 0.0f;
    float m_omega = 0.0f;
    float m_growth = 0.0f;
    float m_offset = 1e-8f;
    // The rate fields of SampleRateUser, repeated: this class has no base.
    int m_overSampleFactor = 0;
    float m_sampleRate = 0.0f;
    float m_baseSampleRate = 0.0f;
    float m_invSampleRate = 0.0f;
    float m_halfSampleRate = 0.0f;

private:
    float ParabolicStart() const noexcept;
};

struct EnvelopeFollower3
{
    // Audio thread: both coefficients leave 1 % of a step after their times.
    void Initialize(float attack, float release, float rate) noexcept;
    // Audio thread: one detector sample.
    float Step(float x) noexcept
    {
        if (x > m_state)
            m_state = x + (m_state - x) * m_attackCoeff;
        else if (x < m_state)
            m_state = x + (m_state - x) * m_releaseCoeff;
        else
            m_state = x;
        return m_state;
    }

    float m_state = 0.0f;
    float m_attackCoeff = 0.0f;
    float m_releaseCoeff = 0.0f;
    float m_sampleRate = 0.0f;
    float m_invSampleRate = 0.0f;
};

} // namespace VDSP
