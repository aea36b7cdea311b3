#pragma once
// The "Ring Mod" effect: the driven input through the soft-saturation curve,
// times a modulator of seven shapes around the tuning frequency, mixed with
// the saturated input. No DC blocker follows.

#include "VDSPNodeTmpl.h"
#include "VOscSingle.h"

namespace VDSP {

class VRingModS : public VDSPNodeTmpl<VRingModS>
{
public:
    V_DECLARE_CLASS(VRingModS)
    VDSP_DECLARE_CONVERT_MODE(VRingModS)

    enum Port : int
    {
        kDrive = 0,
        kMode = 1,
        kPitch = 2,
        kWetMix = 3,
    };

    explicit VRingModS(VClass* cls = nullptr) : VDSPNodeTmpl<VRingModS>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-RingModS"; }

    class Voice : public VDSPVoiceTmpl<VRingModS>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VOscSingle m_oscillator;
        int m_mode = -1;
        float m_currentIncrement = 0.0f;
        float m_gain = 1.0f;
        bool m_firstBlock = true;
    };
};

} // namespace VDSP
