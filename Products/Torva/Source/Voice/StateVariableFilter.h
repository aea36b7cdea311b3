#pragma once
// The voice filter's state-variable algorithm: two cascaded state-variable
// cores with saturating integrator inputs, a diode limiter on the band-pass
// damping and a soft-limited, DC-blocked output. Both channels run together in
// lanes 0 and 1 of 4-float vectors held in one aligned state block. The first
// core's damping can cross zero at full resonance, so it self-oscillates; the
// second's never does.

#include "EnumNames.h"
#include "SampleRateUser.h"

#include <string>

class StateVariableFilter : public VDSP::SampleRateUser
{
public:
    enum FilterMode
    {
        L2,
        L4,
        H2,
        H4,
        B2,
        B4,
        N2,
        N4,
        P2,
        P4,
        kNumberOfFilterModes
    };

    // The state block: 16 vectors of 4 floats.
    enum StateVector
    {
        kG1,
        kG2,
        kLow1,
        kBand1,
        kHigh1,
        kDamping1,
        kLow2,
        kBand2,
        kHigh2,
        kDamping2,
        kTap1,
        kTap2,
        kDC,
        kDCCoefficient,
        kTableScale,
        kTapWeight,
        kNumberOfStateVectors
    };

    // Allocates the state block (throws std::bad_alloc when it cannot).
    StateVariableFilter();
    ~StateVariableFilter() override;
    StateVariableFilter(const StateVariableFilter&) = delete;
    StateVariableFilter& operator=(const StateVariableFilter&) = delete;

    // Set-up (allocates nothing): the rate and the DC blocker's coefficient.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread, once per block: cutoff, resonance and type, all 0..1. A
    // new mode clears the signal state.
    void Initialize(float cutoff, float resonance, float type) noexcept;
    // Audio thread: clears the signal state, mode L2.
    void Reset() noexcept;
    // Audio thread: one stereo block; inputs and outputs may be the same
    // buffers. The frequency coefficients reach this block's values at
    // step = 1/n.
    void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                 float step) noexcept;

    int GetMode() const noexcept { return m_mode; }
    float GetCutoffFrequency() const noexcept { return m_cutoff; }
    float GetQ() const noexcept { return m_q; }
    // Lane `lane` of a state vector.
    float GetState(int vector, int lane) const noexcept { return m_state[4 * vector + lane]; }
    const float* GetStateBlock() const noexcept { return m_state; }

    // The mode names ("L2" ... until start-up replaces them with the display
    // names). Any thread once start-up is done; out of range throws
    // std::out_of_range.
    static const std::string& ToString(FilterMode mode);
    // Start-up only; out of range throws std::out_of_range.
    static void ReplaceFilterMode(FilterMode mode, const std::string& text);

private:
    static EnumNames& CreateFilterModeMap();
    void ClearSignalState() noexcept;
    template <int Kind, bool FourPole>
    void Run(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
             const float* steps) noexcept;

    int m_mode = L2;
    float m_cutoff = 440.0f;
    float m_q = 0.0f;
    float* m_state;
};
