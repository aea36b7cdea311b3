#pragma once
// The "Grandad Filter" effect, one node per channel: four linear integrators
// each followed by the OTA curve, a cutoff in hertz, drive and output levels
// in decibels, and a resonance compensated against the cutoff whose input
// gain rises with it. "PM", "FM" and "ModIn" are not read.

#include "VDSPNodeTmpl.h"
#include "VFilterModes.h"

namespace VDSP {

class VFilterMoog4 : public VDSPNodeTmpl<VFilterMoog4>
{
public:
    V_DECLARE_CLASS(VFilterMoog4)
    VDSP_DECLARE_CONVERT_MODE(VFilterMoog4)

    enum Port : int
    {
        kDrive = 0,
        kMode = 1,
        kFreq = 2,
        kRes = 3,
        kOutDrive = 4,
        kPM = 5,
        kFM = 6,
    };

    explicit VFilterMoog4(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterMoog4>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-MGFX4"; }

    // The resonance compensation at H, one minus the pole.
    static inline float Compensation(float H) noexcept
    {
        return ((-0.22f * H - 0.0408209f) * H - 0.0635353f) * H + 1.00175f;
    }

    class Voice : public VDSPVoiceTmpl<VFilterMoog4>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one mono block from "In".
        void ProcessBuffer(SongInfo* info) noexcept override;
        // Audio thread: an index outside the list leaves c unchanged.
        static void SetModeMoog4(float* c, int index) noexcept;

        float m_c[5] = {};
        float m_kdc = 0.0f;
        ModelledFilter::Ramp m_k;
        ModelledFilter::Ramp m_H;
        ModelledFilter::Ramp m_gIn;
        ModelledFilter::Ramp m_gOut;
        float m_dIn = 0.0f;
        float m_dOut = 0.0f;
        float m_T0 = 0.0f;
        ModelledFilter::LadderStages m_ladder;
    };
};

} // namespace VDSP
