#pragma once
// The "Modulated Filter" effect: an envelope-following filter. A diode
// rectifier charging a capacitor, solved per sample, gives a cutoff offset in
// octaves that sweeps a saturating state-variable filter of five modes.

#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeTmpl.h"

#include <vector>

namespace VDSP {

class SongInfo;

class VFilterAutoS : public VDSPNodeTmpl<VFilterAutoS>
{
public:
    V_DECLARE_CLASS(VFilterAutoS)
    VDSP_DECLARE_CONVERT_MODE(VFilterAutoS)

    enum Port : int
    {
        kDrive = 0,
        kMode = 1,
        kPitch = 2,
        kRes = 3,
        kOutDrive = 4,
        kWetMix = 5,
        kIn = 6,
        kExtSidechain = 7,
        kAttack = 8,
        kRelease = 9,
        kEnvDepth = 10,
        kFMDepth = 11,
    };
    enum Mode : int
    {
        kLow = 0,
        kBand = 1,
        kHigh = 2,
        kPeak = 3,
        kNotch = 4,
    };

    explicit VFilterAutoS(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterAutoS>(cls) {}
    ~VFilterAutoS() override;

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FXAnalog/A-FilterAutoS"; }

    // Audio thread: the integrators' saturator, p(clamp(v, +-6.6666665)).
    static float Saturate(float v) noexcept;
    // Audio thread: the two diode currents for source voltages uL and uR, by
    // at most three Newton steps from the given currents, which it replaces.
    static void SolveDiodes(float uL, float uR, float& iL, float& iR) noexcept;

    class Voice : public VDSPVoiceTmpl<VFilterAutoS>
    {
    public:
        // Set-up: sizes the modulation buffer, takes the rate's coefficients
        // and shows -4 on "EnvOut".
        void PrepareStream(SongInfo* info) override;
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        std::vector<float> m_modulation;
        float m_detDC[2] = {};
        float m_current[2] = {1e-12f, 1e-12f};
        float m_capacitor = 0.0f;
        float m_envelope = 0.0f;
        float m_inGain = 0.0f, m_outGain = 0.0f, m_wet = 1.0f, m_pitch = 1.0f;
        float m_low[2] = {1e-8f, 1e-8f}, m_band[2] = {}, m_high[2] = {};
        float m_outDC[2] = {};
        float m_detCoeff = 0.0f;
        float m_outCoeff = 0.0f;
        float m_antiDenormal = 1e-8f;

    private:
        struct Block
        {
            float dIn, dOut, dWet, dPitch;
            float tIn, tOut, tWet, tPitch;
            float fm, d, tune, halfInvRate;
        };
        float Envelope(const float* detL, const float* detR, int n, float depth, float tr, float ta,
                       float invRate) noexcept;
        template <int kMode>
        void Filter(const float* inL, const float* inR, const float* detL, float* outL, float* outR, int n,
                    const Block& b) noexcept;
    };
};

} // namespace VDSP
