#pragma once
// The "Little Fatty Filter" effect, one node per channel: two tanh-shaped
// integrators with a diode-clipped feedback from the second, four modes that
// choose where the input enters, and a saturating, DC-blocked output. "PM",
// "FM" and "ModIn" are not read.

#include "VDSPNodeTmpl.h"
#include "VFilterModes.h"

namespace VDSP {

class VFilterMS20 : public VDSPNodeTmpl<VFilterMS20>
{
public:
    V_DECLARE_CLASS(VFilterMS20)
    VDSP_DECLARE_CONVERT_MODE(VFilterMS20)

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
    enum Mode : int
    {
        kL2 = 0,
        kH2 = 1,
        kB2 = 2,
        kN2 = 3,
        kModeCount = 4,
    };

    explicit VFilterMS20(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterMS20>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-MS20"; }

    // The integrator gain of B = 1 - p: four terms of -ln p, capped at 1.
    static inline float IntegratorGainMS20(float B) noexcept
    {
        const float g = B + B * B * 0.5f + B * B * B * (1.0f / 3.0f) + B * B * B * B * 0.25f;
        return g < 1.0f ? g : 1.0f;
    }

    class Voice : public VDSPVoiceTmpl<VFilterMS20>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one mono block from "In".
        void ProcessBuffer(SongInfo* info) noexcept override;

        float m_u = 0.0f;
        float m_v = 0.0f;
        float m_fbPrev = 0.0f;
        float m_d = 0.0f;
        float m_e = 0.0f;
        float m_oneMinusE = 0.0f;
        float m_kdc = 0.0f;
        float m_dOut = 0.0f;
        ModelledFilter::Ramp m_g;
        ModelledFilter::Ramp m_gIn;
        ModelledFilter::Ramp m_gOut;

    private:
        // The input enters the first integrator (A1), is subtracted at the
        // second (A2) and added at the output (A3).
        template <bool A1, bool A2, bool A3> void Run(const float* in, float* out, int n) noexcept;
    };
};

} // namespace VDSP
