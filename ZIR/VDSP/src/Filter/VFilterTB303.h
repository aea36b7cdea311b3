#pragma once
// The "Three Oh! Three Filter" effect, one node per channel: a four-stage
// transistor ladder with a soft-clipped input, its drive and output gains
// ramped per block; the output saturates and loses its DC.

#include "VDSPNodeTmpl.h"
#include "VFilterModes.h"

namespace VDSP {

class VFilterTB303 : public VDSPNodeTmpl<VFilterTB303>
{
public:
    V_DECLARE_CLASS(VFilterTB303)
    VDSP_DECLARE_CONVERT_MODE(VFilterTB303)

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

    explicit VFilterTB303(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterTB303>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-TB303"; }

    class Voice : public VDSPVoiceTmpl<VFilterTB303>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one mono block from "In" (and "ModIn" when modulated).
        void ProcessBuffer(SongInfo* info) noexcept override;
        // Audio thread: one sample of the core, leaving the taps in the voice.
        void process_tb303(float x, float g, float k) noexcept;
        // Audio thread: an index outside the list leaves c unchanged.
        static void set_mode(float* c, int index) noexcept;

        float m_c[5] = {};
        float m_k = 0.0f;
        float m_dIn = 0.0f;
        float m_dOut = 0.0f;
        float m_kdc = 0.0f;
        float m_T0 = 0.0f;
        ModelledFilter::LadderStages m_ladder;
        ModelledFilter::Ramp m_w;
        ModelledFilter::Ramp m_gIn;
        ModelledFilter::Ramp m_gOut;
        float m_qPrev = 0.0f;
    };
};

} // namespace VDSP
