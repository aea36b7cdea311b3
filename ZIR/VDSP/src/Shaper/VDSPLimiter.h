#pragma once
// The "Limiter" effect: a per-sample soft clipper under a ceiling of 1.0,
// linear up to a knee set by Hardness and tanh-shaped beyond, between a pre-
// and a post-gain; the peak's reduction feeds a meter.

#include "VDSPNodeTmpl.h"

namespace VDSP {

class VDSPLimiter : public VDSPNodeTmpl<VDSPLimiter>
{
public:
    V_DECLARE_CLASS(VDSPLimiter)

    enum Port : int
    {
        kWetMix = 0,
        kHardness = 1,
        kPreGain = 2,
        kPostGain = 3,
    };

    explicit VDSPLimiter(VClass* cls = nullptr) : VDSPNodeTmpl<VDSPLimiter>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Shaper/A-Limiter"; }

    class Voice : public VDSPVoiceTmpl<VDSPLimiter>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one block, stereo or on the first channel alone.
        void ProcessBuffer(SongInfo* info) noexcept override;

        // A voice never reset fades in from 0.
        float m_wet = 0.0f;
        float m_pre = 0.0f;
        float m_post = 0.0f;
    };
};

} // namespace VDSP
