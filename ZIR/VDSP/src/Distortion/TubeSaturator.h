#pragma once
// A mono triode stage: a driven, low-passed input feeds a grid limited by grid
// current through a series resistance, a plate-voltage table gives the
// output, a slow bias follows the plate level, and the plate signal is
// AC-coupled and DC-blocked.
//
// The one second of silence that settles the stage runs once per rate, in
// SetSampleRate; Reset only restores that settled state, so a switch to the
// tube curve inside an audio block costs a few stores. Silence lets every
// tracker converge whatever the stage played before, so the restored state is
// the one a fresh settling pass would reach.

#include "SampleRateUser.h"

namespace VDSP {

class TubeSaturator : public SampleRateUser
{
public:
    static constexpr int kTableLow = -1000;
    static constexpr int kTableHigh = 998;
    static constexpr int kTableSize = kTableHigh - kTableLow + 1; // 1999

    TubeSaturator() = default;
    ~TubeSaturator() override = default;

    // Set-up, once per stream: coefficients, the plate table and one second
    // of settling on silence (the drive reaches its target). Allocates
    // nothing; at 384 kHz it costs a few milliseconds.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread: back to the settled state, the drive at its target.
    void Reset() noexcept;
    // Audio thread.
    void Initialize(float drive) noexcept { m_targetDrive = drive; }
    // Audio thread: count samples, the drive gliding by (target - drive) x k
    // per sample; in place allowed.
    void Process(const float* in, float* out, unsigned count, float k) noexcept;
    // Audio thread: two stages over a stereo pair at once, each as its own
    // Process would run it.
    static void ProcessPair(TubeSaturator& left, TubeSaturator& right, const float* inL, const float* inR, float* outL,
                            float* outR, unsigned count, float k) noexcept;

    // Audio thread (any thread): the plate volts for grid voltage j / 100, j
    // in kTableLow..kTableHigh.
    float PlateEntry(int j) const noexcept { return m_plateTable[j - kTableLow]; }
    // Audio thread (any thread): the plate output for a grid index q = 100 x
    // grid volts, interpolated, holding the end entries beyond the table.
    float PlateAt(float q) const noexcept;
    // Samples of the settling pass: one second at the rate.
    int SettleLength() const noexcept { return m_settleLength; }

    float m_offset = 1e-8f;
    float m_currentDrive = 0.0f;
    float m_targetDrive = 0.0f;
    float m_inputState = 0.0f;
    float m_inputCoefficient = 0.0f;
    float m_plateState = 0.0f;
    float m_plateCoefficient = 0.0f;
    float m_biasCoefficient = 0.0f;
    float m_gridResistance = 0.0f;
    float m_biasScale = 0.0f;
    float m_saturationCurrent = 0.0f;
    float m_bias = 0.0f;
    float m_dcCoefficient = 0.0f;
    float m_dcState = 0.0f;

private:
    struct Settled
    {
        float m_offset = 1e-8f;
        float m_inputState = 0.0f;
        float m_plateState = 0.0f;
        float m_bias = 0.0f;
        float m_dcState = 0.0f;
    };

    struct Lane;

    void BuildPlateTable() noexcept;
    // One second of silence, the drive gliding to its target.
    void Settle() noexcept;

    float m_plateTable[kTableSize] = {};
    int m_settleLength = 0;
    Settled m_settled;
};

} // namespace VDSP
