#pragma once
// One channel of the voice filter's diode-feedback algorithm: two saturating
// integrators with the resonance fed back through a diode limiter, and an
// OTA-shaped, DC-blocked output. The four modes differ in where the input
// enters and whether it joins the output.

#include "EnumNames.h"
#include "SampleRateUser.h"

#include <string>

class MS20Filter : public VDSP::SampleRateUser
{
public:
    enum FilterMode
    {
        LPF,
        BPF,
        HPF,
        Notch,
        kNumberOfFilterModes
    };

    static constexpr float kDenormalGuard = 0.00000001f;

    MS20Filter() = default;
    ~MS20Filter() override = default;

    // Set-up (allocates nothing): the rate and the DC coefficient.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread, once per block: cutoff, resonance and type, all 0..1;
    // clears nothing, also when the mode changes.
    void Initialize(float cutoff, float resonance, float type) noexcept;
    // Audio thread: clears the integrators, the feedback and DC state and the
    // gain ramp; mode LPF.
    void Reset() noexcept;
    // Audio thread: one channel's block, in and out may be the same buffer.
    // The integrator gain reaches this block's value at step = 1/n.
    void Process(const float* in, float* out, int n, float step) noexcept;
    // Audio thread: the blocks of two channels, each as its own Process would
    // run it, in one pass (the two channels' chains then overlap).
    static void ProcessPair(MS20Filter& left, MS20Filter& right, const float* inLeft, const float* inRight,
                            float* outLeft, float* outRight, int n, float step) noexcept;

    int GetMode() const noexcept { return m_mode; }
    float GetResonanceValue() const noexcept { return m_resonance; }
    float GetFeedbackMix() const noexcept { return m_mix; }
    float GetIntegratorGain() const noexcept { return m_w; }
    float GetGuard() const noexcept { return m_denormalGuard; }
    // Every float the filter carries from block to block.
    void GetSignalState(float (&state)[5]) const noexcept
    {
        state[0] = m_y1;
        state[1] = m_y2;
        state[2] = m_diodePrevious;
        state[3] = m_dc;
        state[4] = m_w;
    }

    // Any thread once start-up is done; out of range throws std::out_of_range.
    static const std::string& ToString(FilterMode mode);
    // Start-up only; out of range throws std::out_of_range.
    static void ReplaceFilterMode(FilterMode mode, const std::string& text);

private:
    struct Loop;
    static EnumNames& CreateFilterModeMap();
    // The block's start: coefficients, guard; false when the mode has no
    // processing.
    bool Prepare(float step, float& k, float& dw) noexcept;

    float m_y1 = 0.0f;
    float m_y2 = 0.0f;
    float m_diodePrevious = 0.0f;
    float m_mix = 0.0f;
    float m_mixComplement = 0.0f;
    float m_c10 = 0.0014237165f;
    float m_dc = 0.0f;
    float m_w = 0.0f;
    float m_denormalGuard = kDenormalGuard;
    int m_mode = LPF;
    float m_octaves = 0.0f;
    float m_resonance = 0.0f;
};
