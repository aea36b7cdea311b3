#pragma once
// The voice filter's ladder algorithm: four saturating transconductance
// stages with resonance fed back from the fourth, after a 10 Hz input
// high-pass, and 22 responses mixed from the input-after-feedback and the
// four stage outputs. Both channels run together in lanes 0 and 1 of 4-float
// vectors; the core works at 32 times the signal so the pre-scaled limiter
// table is read with its values directly.

#include "EnumNames.h"
#include "SampleRateUser.h"

#include <string>

class SH101Filter : public VDSP::SampleRateUser
{
public:
    enum FilterMode
    {
        L2,
        L4,
        B2,
        B4,
        H2,
        H4,
        P2,
        NP2,
        N2P2T,
        N2L2T,
        N2H1L1T,
        P2N2T,
        H2N2T,
        H1L1N2T,
        N2P2N2T,
        N2,
        N4,
        N2L2,
        H2N2,
        H1N2L1,
        N2N2AT,
        N2N2BT,
        kNumberOfFilterModes
    };

    // The state block: y0 (input after feedback), y1..y4 (stages), the input
    // DC estimate; 6 vectors of 4 floats.
    static constexpr int kInputDC = 5;
    static constexpr int kNumberOfStateVectors = 6;
    static constexpr int kNumberOfWeights = 5;
    static constexpr float kDenormalGuard = 0.00000001f;

    // Allocates the state block and the weights (throws std::bad_alloc when
    // it cannot).
    SH101Filter();
    ~SH101Filter() override;
    SH101Filter(const SH101Filter&) = delete;
    SH101Filter& operator=(const SH101Filter&) = delete;

    // Set-up (allocates nothing): the rate, the DC coefficient and the cutoff
    // limit (the whole rate when `overSampleFactor` is 1, else a quarter).
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread, once per block: cutoff, resonance and type, all 0..1. A
    // new mode silences the state and restarts the ramps from 0.
    void Initialize(float cutoff, float resonance, float type) noexcept;
    // Audio thread: silence, ramps from 0, mode L2.
    void Reset() noexcept;
    // Audio thread: a mode's five weights; a mode outside the list writes nothing.
    static void StoreFilterMode(float* weights, int mode) noexcept;
    // Audio thread: one stereo block; inputs and outputs may be the same
    // buffers. Cutoff and feedback reach this block's targets at step = 1/n.
    void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                 float step) noexcept;

    int GetMode() const noexcept { return m_mode; }
    float GetFeedback() const noexcept { return m_k; }
    float GetCutoff() const noexcept { return m_f; }
    float GetCutoffLimit() const noexcept { return m_fMax; }
    float GetGuard() const noexcept { return m_denormalGuard; }
    const float* GetWeights() const noexcept { return m_weights; }
    // Lane `lane` of a state vector.
    float GetState(int vector, int lane) const noexcept { return m_state[4 * vector + lane]; }
    const float* GetStateBlock() const noexcept { return m_state; }

    // Any thread once start-up is done; out of range throws std::out_of_range.
    static const std::string& ToString(FilterMode mode);
    // Start-up only; out of range throws std::out_of_range.
    static void ReplaceFilterMode(FilterMode mode, const std::string& text);

private:
    static EnumNames& CreateFilterModeMap();
    void Silence() noexcept;

    float* m_state;
    float m_k = 0.0f;
    float m_f = 0.0f;
    float m_c10 = 0.0014237165f;
    float m_fMax = 0.25f;
    int m_mode = L2;
    float m_octaves = 0.0f;
    float m_resonance = 0.0f;
    float* m_weights;
    float m_denormalGuard = kDenormalGuard;
};
