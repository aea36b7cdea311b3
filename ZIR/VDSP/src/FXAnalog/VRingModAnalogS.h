#pragma once
// The "Analog Ring Mod" effect: the input split into its halves, each added
// to a rounded-triangle carrier and a bias of +-1 and bent by a clipped
// quadratic; the result less what the carrier alone gives is the modulated
// signal. A high shelf at three times the carrier follows, then the mix.

#include "VDSPNodeTmpl.h"
#include "VFilterEQCommonSingle.h"

namespace VDSP {

// The triangle of a phase (-1 at 0, +1 at one half) with its corners
// rounded by parabolas over the width F; h = 1 - 1/F. Shared by the
// converter-rate triangle of the Dirty DAC.
inline float RoundedTriangle(float phase, float F, float h) noexcept
{
    const float t = phase <= 0.5f ? phase : 1.0f - phase;
    const float L = 4.0f * (t - 0.25f);
    const float u = L / F;
    const float hi = u + h > 0.0f ? u + h : 0.0f;
    const float lo = u - h < 0.0f ? u - h : 0.0f;
    return L - F * hi * hi + F * lo * lo;
}

class VRingModAnalogS : public VDSPNodeTmpl<VRingModAnalogS>
{
public:
    V_DECLARE_CLASS(VRingModAnalogS)
    VDSP_DECLARE_CONVERT_MODE(VRingModAnalogS)

    enum Port : int
    {
        kDrive = 0,
        kMode = 1,
        kPitch = 2,
        kTone = 3,
        kWetMix = 4,
    };

    explicit VRingModAnalogS(VClass* cls = nullptr) : VDSPNodeTmpl<VRingModAnalogS>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-RingModAnalogS"; }

    // The branch curves: a - a^2/2 on a held to 0..1, b + b^2/2 on b held to -1..0.
    static inline float PositiveBranch(float a) noexcept
    {
        const float u = (a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f) * 0.5f;
        return 2.0f * (u - u * u);
    }
    static inline float NegativeBranch(float b) noexcept
    {
        const float v = (b < 0.0f ? (b > -1.0f ? b : -1.0f) : 0.0f) * 0.5f;
        return 2.0f * (v * v + v);
    }

    class Voice : public VDSPVoiceTmpl<VRingModAnalogS>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VFilterEQCommonSingle m_tone;
        float m_phase = 0.0f;
        float m_increment = 0.0f;
        bool m_firstBlock = true;
    };
};

} // namespace VDSP
