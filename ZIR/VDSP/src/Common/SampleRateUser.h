#pragma once
// The base of every sample-rate-dependent DSP block: the stream's rates and
// the two values derived from them.

namespace VDSP {

class SampleRateUser
{
public:
    SampleRateUser() = default;
    SampleRateUser(const SampleRateUser&) = default;
    SampleRateUser& operator=(const SampleRateUser&) = default;
    virtual ~SampleRateUser() = default;

    // Set-up, once per stream (voices may call it from the audio thread when
    // a stream starts; it allocates nothing). Derived blocks store these
    // fields first and then do their own work.
    virtual void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept;

    int m_overSampleFactor = 1;
    float m_sampleRate = 44100.0f;
    float m_baseSampleRate = 44100.0f;
    float m_invSampleRate = 1.0f / 44100.0f;
    float m_halfSampleRate = 22050.0f;
};

} // namespace VDSP
