#pragma once
// The "Child Genius Filter" effect, one node per channel: a four-stage ladder
// whose curves sit at a small positive bias, with a resonance taken from the
// last integrator, emphasised above 65 Hz and compensated against the cutoff,
// and states dithered far below hearing instead of an alternating offset.

#include "VDSPNodeTmpl.h"
#include "VFilterModes.h"
#include "VRandom.h"

namespace VDSP {

class VFilterMoogProdigy : public VDSPNodeTmpl<VFilterMoogProdigy>
{
public:
    V_DECLARE_CLASS(VFilterMoogProdigy)
    VDSP_DECLARE_CONVERT_MODE(VFilterMoogProdigy)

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

    explicit VFilterMoogProdigy(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterMoogProdigy>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-Prodigy"; }

    // The resonance compensation at E, one minus the pole.
    static inline float Compensation(float E) noexcept
    {
        return ((-0.28608f * E - 0.0808209f) * E - 0.0635353f) * E + 1.00175f;
    }

    class Voice : public VDSPVoiceTmpl<VFilterMoogProdigy>
    {
    public:
        // Set-up only: seeds the dither.
        Voice() { m_random.seed(); }
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one mono block from "In" (and "ModIn" when modulated).
        void ProcessBuffer(SongInfo* info) noexcept override;
        // Audio thread: one sample of the core, leaving the taps in the voice.
        void process_prodigy_asym(float x, float g, float kc) noexcept;
        // Audio thread: an index outside the list leaves c unchanged.
        static void set_mode_prodigy(float* c, int index) noexcept;

        float m_c[5] = {};
        float m_k = 0.0f;
        float m_kdc = 0.0f;
        float m_k65 = 0.0f;
        float m_dIn = 0.0f;
        float m_dOut = 0.0f;
        float m_lp = 0.0f;
        float m_u = 0.0f;
        float m_T0 = 0.0f;
        float m_s[4] = {};
        float m_y[4] = {};
        ModelledFilter::Ramp m_w;
        ModelledFilter::Ramp m_gIn;
        ModelledFilter::Ramp m_gOut;
        float m_qPrev = 0.0f;
        VFoundation::VRand m_random;
    };
};

} // namespace VDSP
