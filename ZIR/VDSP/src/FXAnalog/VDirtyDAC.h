#pragma once
// The "Dirty DAC" effect: a converter at a low rate without a proper
// reconstruction filter. The low-passed input gets back the top of its band,
// isolated by three high-passes and multiplied by a triangle at the
// converter rate, so images and aliases appear around that rate.

#include "VDSPNodeTmpl.h"
#include "VFilterEQCommonSingle.h"

namespace VDSP {

class VDirtyDAC : public VDSPNodeTmpl<VDirtyDAC>
{
public:
    V_DECLARE_CLASS(VDirtyDAC)

    enum Port : int
    {
        kFrequency = 0,
        kAntiAlias = 1,
        kWetMix = 2,
    };
    static constexpr int kHighPasses = 3;

    explicit VDirtyDAC(VClass* cls = nullptr) : VDSPNodeTmpl<VDirtyDAC>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-DirtyDAC"; }

    class Voice : public VDSPVoiceTmpl<VDirtyDAC>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VFilterEQCommonSingle m_lowPass;
        VFilterEQCommonSingle m_highPass[kHighPasses];
        float m_phase = 0.0f;
        float m_increment = 0.0001f;
    };
};

} // namespace VDSP
