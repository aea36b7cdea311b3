#pragma once
// The "Driver" effect: input gain, one of the 33 distortion curves, output
// gain, then an optional soft saturation and an optional safety limiter.

#include "DSPUtility.h"
#include "DistortionModeConverter.h"
#include "MultiModeDistortion.h"
#include "SoftSaturator.h"
#include "StereoLimiter.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

class VDSPMault : public VDSPNodeTmpl<VDSPMault>
{
public:
    V_DECLARE_CLASS(VDSPMault)
    VDSP_DECLARE_DISTORTION_MODE_CONVERTER()

    enum Port : int
    {
        kDrive = 0,
        kInputGain = 1,
        kType = 2,
        kToneDrive = 3,
        kSaturate = 4,
        kLimit = 5,
    };

    explicit VDSPMault(VClass* cls = nullptr) : VDSPNodeTmpl<VDSPMault>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return kDistortionNodeDescriptor; }

    class Voice : public VDSPVoiceTmpl<VDSPMault>
    {
    public:
        // Set-up: the rates into the distortion (settling its tube stages)
        // and the limiter.
        void PrepareStream(SongInfo* info) override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        StereoMultiModeDistortion m_distortion;
        Gain m_inputGain{1.0f, 1.0f};
        Gain m_outputGain{1.0f, 1.0f};
        StereoLimiter m_limiter;
        SoftSaturator m_saturator;
    };
};

} // namespace VDSP
