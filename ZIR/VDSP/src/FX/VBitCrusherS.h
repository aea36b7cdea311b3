#pragma once
// The "Bit Crusher" effect: the band between two one-pole corners is driven,
// soft-saturated, sampled and held at a reduced rate (one phase for both
// channels) and quantised to 2^Bits levels per unit, smoothed by a tone
// low-pass, summed with the untouched rest, DC-blocked and blended with the
// dry input.

#include "VDSPNodeTmpl.h"

namespace VDSP {

class VBitCrusherS : public VDSPNodeTmpl<VBitCrusherS>
{
public:
    V_DECLARE_CLASS(VBitCrusherS)

    enum Port : int
    {
        kDrive = 0,
        kFreq = 1,
        kBits = 2,
        kLPFreq = 3,
        kHPFreq = 4,
        kDirty = 5,
        kClean = 6,
        kTone = 7,
        kWetMix = 8,
    };

    explicit VBitCrusherS(VClass* cls = nullptr) : VDSPNodeTmpl<VBitCrusherS>(cls) {}

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-BitCrusherS"; }

    class Voice : public VDSPVoiceTmpl<VBitCrusherS>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        float m_holdPhase = 1.0f; // 1: the first sample is taken at once
        float m_heldL = 0.0f, m_heldR = 0.0f;
        float m_dcCoeff = 0.0f;
        float m_bandLowL = 0.0f, m_bandLowR = 0.0f;
        float m_bandHighL = 0.0f, m_bandHighR = 0.0f;
        float m_dcL = 0.0f, m_dcR = 0.0f;
        float m_toneL = 0.0f, m_toneR = 0.0f;
        float m_drive = 0.0f, m_dirty = 1.0f, m_clean = 1.0f, m_wet = 1.0f;
        float m_offset = 1e-8f; // anti-denormal, sign flipped every block
    };
};

} // namespace VDSP
