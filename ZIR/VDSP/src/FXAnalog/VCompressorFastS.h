#pragma once
// The "VCA Compressor" effect: a feed-forward hard-knee compressor, a peak
// detector with separate attack and release, one gain for both channels and
// an optional external detector pair.

#include "VDSPNodeTmpl.h"

namespace VDSP {

class VCompressorFastS : public VDSPNodeTmpl<VCompressorFastS>
{
public:
    V_DECLARE_CLASS(VCompressorFastS)

    enum Port : int
    {
        kAttack = 0,
        kRelease = 1,
        kThreshold = 2,
        kInGain = 3,
        kOutGain = 4,
        kWetMix = 5,
        kRatio = 6,
        kSidechain = 7,
    };

    explicit VCompressorFastS(VClass* cls = nullptr) : VDSPNodeTmpl<VCompressorFastS>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Dyn/CorA-Compressor FS"; }

    class Voice : public VDSPVoiceTmpl<VCompressorFastS>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        float m_env = 0.0f;
        float m_gain = 1.0f;
        float m_threshold = 0.0f;
        float m_detectorGain = 1.0f;
        float m_outputGain = 1.0f;
        float m_wet = 1.0f;
        float m_ratio = 1.0f;
    };
};

} // namespace VDSP
