#pragma once
// The "Shaped Distortion" effect: the full distortion channel (input gain,
// dynamics, curve and drive, tone-drive gain, saturation, tone filter), then
// a level, an optional second saturation, a dry/wet mix and an optional
// safety limiter.

#include "DSPUtility.h"
#include "DistortionChannel.h"
#include "DistortionModeConverter.h"
#include "SoftSaturator.h"
#include "StereoLimiter.h"
#include "VDSPNodeTmpl.h"
#include "WetDryMixer.h"

namespace VDSP {

class VDSPSingleMault : public VDSPNodeTmpl<VDSPSingleMault>
{
public:
    V_DECLARE_CLASS(VDSPSingleMault)
    VDSP_DECLARE_DISTORTION_MODE_CONVERTER()

    enum Port : int
    {
        kDrive = 0,
        kInputGain = 1,
        kDynamics = 2,
        kType = 3,
        kToneDrive = 4,
        kMode = 5,
        kTone = 6,
        kRez = 7,
        kSaturate = 8,
        kLimit = 9,
        kLevel = 10,
        kMix = 11,
    };

    explicit VDSPSingleMault(VClass* cls = nullptr) : VDSPNodeTmpl<VDSPSingleMault>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return kDistortionNodeDescriptor; }

    class Voice : public VDSPVoiceTmpl<VDSPSingleMault>
    {
    public:
        // Set-up: the rates (settling the tube stages), the detector buffers
        // and the scratch buffers (allocates).
        void PrepareStream(SongInfo* info) override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VArray1<float> m_scratchLeft;
        VArray1<float> m_scratchRight;
        DistortionChannel m_channel;
        StereoLimiter m_limiter;
        SoftSaturator m_saturator;
        WetDryMixer m_mixer;
        Gain m_level{1.0f, 1.0f};
    };
};

} // namespace VDSP
