#pragma once
// The "Frequency Shifter" effect: single-sideband shifting of each channel
// through a quadrature pair of all-pass chains and table carriers at half
// the rate plus the shift.

#include "VDSPNodeTmpl.h"

namespace VDSP {

class VFreqShifterS : public VDSPNodeTmpl<VFreqShifterS>
{
public:
    V_DECLARE_CLASS(VFreqShifterS)

    enum Port : int
    {
        kPitch = 0,
        kAmp = 1,
        kWetMix = 2,
    };

    explicit VFreqShifterS(VClass* cls = nullptr) : VDSPNodeTmpl<VFreqShifterS>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-FreqShifterS"; }

    // One first-order all-pass stage.
    struct Stage
    {
        float xp = 0.0f;
        float yp = 0.0f;
        // Audio thread.
        float Tick(float e, float a) noexcept
        {
            const float y = (e - yp) * a + xp;
            xp = e;
            yp = y;
            return y;
        }
    };
    // Chain A: coefficients 0, 2, 4, 6 in series.
    struct ChainA
    {
        Stage s[4];
        // Audio thread.
        float Tick(float e) noexcept;
    };
    // Chain B: coefficients 1, 3, 5 in series.
    struct ChainB
    {
        Stage s[3];
        // Audio thread.
        float Tick(float e) noexcept;
    };
    struct Section
    {
        ChainA a;
        ChainB b;
        // Audio thread.
        float Tick(float e, float o) noexcept { return a.Tick(e) + b.Tick(o); }
    };
    struct Channel
    {
        float previous = 0.0f;
        ChainA splitA;
        ChainB splitB;
        Section g1;
        Section g2;
    };

    class Voice : public VDSPVoiceTmpl<VFreqShifterS>
    {
    public:
        // Audio thread: the filters keep their states.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        float m_guard = 1e-8f;
        float m_sign = 1.0f;
        float m_phase = 0.0f;
        float m_gain = 0.0f;
        Channel m_channel[2];
    };
};

} // namespace VDSP
