#pragma once
// The "Maul" effect: a low-passed and a high-passed band of the input, each
// with its own filter, distortion drive and output gain over one shared
// curve, summed at half level and soft-saturated.

#include "DSPUtility.h"
#include "DistortionModeConverter.h"
#include "MultiModeDistortion.h"
#include "PoleSwitchingIIRFilter.h"
#include "SoftSaturator.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

class VDSPMaul : public VDSPNodeTmpl<VDSPMaul>
{
public:
    V_DECLARE_CLASS(VDSPMaul)
    VDSP_DECLARE_DISTORTION_MODE_CONVERTER()

    enum Port : int
    {
        kType = 0,
        kFrequencyLow = 1,
        kRezLow = 2,
        kDriveLow = 3,
        kOutGainLow = 4,
        kFrequencyHigh = 5,
        kRezHigh = 6,
        kDriveHigh = 7,
        kOutGainHigh = 8,
    };

    explicit VDSPMaul(VClass* cls = nullptr) : VDSPNodeTmpl<VDSPMaul>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return kDistortionNodeDescriptor; }

    class Voice : public VDSPVoiceTmpl<VDSPMaul>
    {
    public:
        // Set-up: the rates (settling the tube stages), the band filters'
        // modes and the scratch buffers (allocates).
        void PrepareStream(SongInfo* info) override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VArray1<float> m_scratchLeft;
        VArray1<float> m_scratchRight;
        DualPoleSwitchingIIRFilter m_lowFilter;
        StereoMultiModeDistortion m_lowDistortion;
        DualPoleSwitchingIIRFilter m_highFilter;
        StereoMultiModeDistortion m_highDistortion;
        Gain m_lowGain{1.0f, 1.0f};
        Gain m_highGain{1.0f, 1.0f};
        SoftSaturator m_saturator;
    };
};

} // namespace VDSP
