#pragma once
// The "Noise Gate" effect: mutes a stereo pair while a band-limited detector
// (one-pole low-pass, then one-pole high-pass) stays below the threshold,
// with hysteresis, a hold counter and an attack/release gate envelope.
// "GateEnv" reads the largest gate value of the block, its start included.

#include "VDSPNodeTmpl.h"

namespace VDSP {

class VNoiseGateS : public VDSPNodeTmpl<VNoiseGateS>
{
public:
    V_DECLARE_CLASS(VNoiseGateS)

    enum Port : int
    {
        kAttack = 0,
        kHold = 1,
        kRelease = 2,
        kThreshold = 3,
        kSidechain = 4,
        kWetMix = 5,
        kHysteresis = 6,
        kLPFreq = 7,
        kHPFreq = 8,
        kPreview = 9,
    };

    explicit VNoiseGateS(VClass* cls = nullptr) : VDSPNodeTmpl<VNoiseGateS>(cls) {}

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-NoiseGateS"; }

    class Voice : public VDSPVoiceTmpl<VNoiseGateS>
    {
    public:
        // Audio thread: the gate closed, the detector cleared.
        void Reset() noexcept override;
        // Audio thread: one block; coefficients come from the ports each block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        int m_holdCounter = 0;
        float m_peak = 0.0f;
        float m_gate = 0.0f;
        float m_lowPass[2] = {};
        float m_highPass[2] = {};
        float m_denormal = 1e-8f;
    };
};

} // namespace VDSP
