#pragma once
// The "Hoover Filter" effect, one node per channel: the ladder with a clean
// driven input, a slightly asymmetric input tap, gains stepped per block and an
// output gain rising with the resonance; the output saturates and loses its DC.

#include "VDSPNodeTmpl.h"
#include "VFilterModes.h"

namespace VDSP {

class VFilterJuno106 : public VDSPNodeTmpl<VFilterJuno106>
{
public:
    V_DECLARE_CLASS(VFilterJuno106)
    VDSP_DECLARE_CONVERT_MODE(VFilterJuno106)

    enum Port : int
    {
        kDrive = 0,
        kMode = 1,
        kPitch = 2,
        kRes = 3,
        kOutDrive = 4,
        kPM = 5,
        kFM = 6,
    };

    explicit VFilterJuno106(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterJuno106>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-Juno106"; }

    class Voice : public VDSPVoiceTmpl<VFilterJuno106>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one mono block from "In" (and "ModIn" when modulated).
        void ProcessBuffer(SongInfo* info) noexcept override;
        // Audio thread: one sample of the core, leaving the taps in the voice.
        void process(float x, float g, float k) noexcept;
        // Audio thread: an index outside the list leaves c unchanged.
        static void set_mode_juno106(float* c, int index) noexcept;

        float m_c[5] = {};
        float m_k = 0.0f;
        float m_gIn = 0.0f;
        float m_gOut = 0.0f;
        float m_dIn = 0.0f;
        float m_dOut = 0.0f;
        float m_kdc = 0.0f;
        float m_T0 = 0.0f;
        ModelledFilter::LadderStages m_ladder;
        ModelledFilter::Ramp m_w;
        float m_qPrev = 0.0f;
    };
};

} // namespace VDSP
