#pragma once
// The "Japan Filter" effect, one node per channel: a four-pole OTA ladder
// with a diode-clipped resonance, cutoff modulation from "ModIn", optional
// noise in every stage and a dry/wet mix. The voice works on values 32 times
// the signal, the index scale of the shaping tables, and reads their "_s"
// forms. The node draws its own response curve.

#include "VDSPNodeTmpl.h"
#include "VFilterModes.h"
#include "VRandom.h"

namespace VDSP {

class VFilterSH101 : public VDSPNodeTmpl<VFilterSH101>
{
public:
    V_DECLARE_CLASS(VFilterSH101)
    VDSP_DECLARE_CONVERT_MODE(VFilterSH101)

    enum Port : int
    {
        kDrive = 0,
        kMode = 1,
        kPitch = 2,
        kRes = 3,
        kFmDepth = 4,
        kWetMix = 5,
    };
    // The stream record's per-voice array that carries the noise amounts.
    static constexpr int kNoiseAmountArray = 5;

    explicit VFilterSH101(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterSH101>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-SH101"; }
    bool HasDisplayVisualisation() const override { return true; }
    // Editor thread: row 0 the positions 0..1 of 20 Hz..20 kHz, row 1 the
    // level 20 log10(|H|^2) mapped from -80..40 to 0..1. Reads only the port
    // values.
    bool GetDisplayVisualisation(VArray2<float>& out) override;

    // The cutoff shift per "ModIn" unit at a rate, in normalised frequency.
    static inline float FmScale(float depth, float invRate) noexcept
    {
        return (std::exp2(8.0f * (depth > 0.0f ? depth : 0.0f) - 8.0f) - 1.0f / 256.0f) * 48000.0f * invRate;
    }

    class Voice : public VDSPVoiceTmpl<VFilterSH101>
    {
    public:
        // Set-up only: seeds both noise generators.
        Voice()
        {
            m_randomA.seed();
            m_randomB.seed();
        }
        // Set-up only.
        void PrepareStream(SongInfo* info) override;
        // Audio thread: clears the filter, not the mode row or the generators.
        void Reset() noexcept override;
        // Audio thread: one mono block from "In" and "ModIn".
        void ProcessBuffer(SongInfo* info) noexcept override;
        // Audio thread: an index outside the list leaves c unchanged.
        static void SetModeSh101(float* c, int index) noexcept;

        float m_c[5] = {};
        float m_kdc = 0.0f;
        ModelledFilter::Ramp m_k;
        ModelledFilter::Ramp m_w;
        float m_dIn = 0.0f;
        float m_dOut = 0.0f;
        float m_u = 0.0f;
        float m_uPrev = 0.0f;
        float m_s[4] = {};
        VFoundation::VRand m_randomA;
        VFoundation::VRand m_randomB;
    };
};

} // namespace VDSP
