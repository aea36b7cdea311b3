#pragma once
// The colour of a 12-bit sampler clocked at 26 kHz, for layers in the vintage
// synthesis mode: a steep anti-alias low-pass, a hold at 26000 Hz quantised
// to steps of 1/4096, the converter's images (the held highs ring-modulated by
// a square and mixed back at 20 %), a fixed resonant output ladder and a soft
// clip. One instance per voice; audio thread only once set up.

#include "FixedFrequencyIIRFilter.h"
#include "RingModulator.h"
#include "SampleRateUser.h"

#include <memory>
#include <vector>

class SP1200Model : public VDSP::SampleRateUser
{
public:
    // Four-stage ladder on the OTA curve; the output is the second stage.
    class MoogOutputFilter : public VDSP::SampleRateUser
    {
    public:
        void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
        // Audio thread.
        float Process(float x) noexcept;
        // Audio thread: clears the ladder and both DC estimates.
        void Reset() noexcept;

        float m_w[5] = {0.0f, -0.0f, 1.0f, -0.0f, 0.0f};
        float m_u0 = 0.0f;
        float m_s[4] = {};
        float m_a0 = 0.0f;
        float m_y[4] = {};
        float m_g = 0.0f;
        float m_c10 = 0.0f;
        float m_inputDC = 0.0f;
        float m_outputDC = 0.0f;
        float m_denormalGuard = 0.00000001f;
    };

    static constexpr int kBiquads = 10;
    static constexpr int kLowPassBiquads = 6;

    struct Channel
    {
        VDSP::FixedFrequencyIIRFilter<float> m_biquads[kBiquads];
        std::vector<float> m_scratch;
        MoogOutputFilter m_output;
        float m_held = 0.0f;
    };

    SP1200Model();
    ~SP1200Model() override;

    // Set-up (allocates nothing); the voice passes (rate, rate, 1).
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Set-up, not audio thread: a scratch buffer per channel, not used by the sound.
    void SetBlockSize(unsigned n);
    // Audio thread: clears every state, keeps the coefficients.
    void Reset() noexcept;

    // Audio thread: one mono sample through the left channel.
    float Process(float x) noexcept;
    // Audio thread: one stereo frame, one shared hold clock and ring tick.
    void Process(const float* in, float* out) noexcept;

    // The hold quantiser: steps of 1/4096 toward minus infinity.
    static float Quantise(float v) noexcept;
    // 1.5 x held to +-2, then a cubic that maps +-2 to +-1 with zero slope.
    static float SoftClip(float m) noexcept;

    float GetHoldIncrement() const noexcept { return m_holdIncrement; }
    const Channel& GetChannel(int c) const noexcept { return m_channels[c]; }
    const VDSP::RingModulator& GetRingModulator() const noexcept { return *m_ring; }

private:
    // Steps 1 and 2 of a channel: the anti-alias low-pass.
    float LowPass(Channel& c, float x) noexcept;
    // The image high-pass of the held sample.
    float HighPass(Channel& c) noexcept;
    // Advances the hold clock; true when the held samples take new values.
    bool Clock() noexcept;
    float Output(Channel& c, float ringed) noexcept;

    float m_holdIncrement = 0.0f;
    float m_holdPhase = 0.0f;
    Channel m_channels[2];
    std::unique_ptr<VDSP::RingModulator> m_ring;
};
