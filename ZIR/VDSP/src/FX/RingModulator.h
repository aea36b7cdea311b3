#pragma once
// A mono or stereo signal times an internal modulator (a table sine, a
// band-limited triangle, saw, square or parabola, or held white or pink
// noise), then a 10 Hz DC blocker. The frequency glides linearly from its
// present value.

#include "DCFilter.h"
#include "SampleRateUser.h"
#include "VOscSingle.h"

namespace VDSP {

class RingModulator : public SampleRateUser
{
public:
    enum OscillatorMode : int
    {
        kSine = 0,
        kTriangle = 1,
        kSaw = 2,
        kSquare = 3,
        kParabola = 4,
        kWhiteNoise = 5,
        kPinkNoise = 6,
    };
    static constexpr int kModeCount = 7;

    RingModulator() = default;
    ~RingModulator() override = default;

    // The oscillator type each mode runs.
    static int OscillatorCode(int mode) noexcept;
    // One modulator sample of a mode at increment f (cycles per sample),
    // moving the oscillator; the one law of every ring modulator here.
    static float Modulator(VOscSingle& oscillator, int mode, float f) noexcept;

    // Set-up, once per stream; also clears the DC filter.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread: stores the frequency; a changed mode (held to 0..6)
    // restarts the oscillator at that frequency, warmed up.
    void Initialize(float frequency, OscillatorMode mode) noexcept;
    // Audio thread: the next block glides up from 0 Hz.
    void Reset() noexcept { m_currentIncrement = 0.0f; }

    // Audio thread; in place allowed. glide 1/count reaches the target
    // frequency on the last sample.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count, float glide) noexcept;
    void Process(const float* in, float* out, unsigned count, float glide) noexcept;
    // Audio thread: one stereo frame, jumping to the target frequency.
    void Process(const float* in, float* out) noexcept { Process(&in[0], &in[1], &out[0], &out[1], 1, 1.0f); }
    // Audio thread: one mono sample, jumping to the target frequency.
    float Process(float in) noexcept
    {
        float out;
        Process(&in, &out, 1, 1.0f);
        return out;
    }

    float GetFrequency() const noexcept { return m_frequency; }
    float GetCurrentIncrement() const noexcept { return m_currentIncrement; }
    OscillatorMode GetMode() const noexcept { return m_mode; }
    const VOscSingle& GetOscillator() const noexcept { return m_oscillator; }
    const DCFilter& GetDCFilter() const noexcept { return m_dcFilter; }

private:
    float TargetIncrement() const noexcept;

    float m_frequency = 440.0f;
    float m_currentIncrement = 0.0f;
    VOscSingle m_oscillator;
    OscillatorMode m_mode = kSine;
    DCFilter m_dcFilter;
};

} // namespace VDSP
