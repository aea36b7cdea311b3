#pragma once
// The "Stereo Width" effect: a gain and a width that blends each channel
// with the other, from full stereo (1) down to mono (0), both glided over
// each block.

#include "VDSPNodeTmpl.h"

namespace VDSP {

class VStereoMixer : public VDSPNodeTmpl<VStereoMixer>
{
public:
    V_DECLARE_CLASS(VStereoMixer)

    enum Port : int
    {
        kAmp = 0,
        kWidth = 1,
    };

    explicit VStereoMixer(VClass* cls = nullptr) : VDSPNodeTmpl<VStereoMixer>(cls) {}
    ~VStereoMixer() override;

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Mixer/A-VStereoMixer"; }

    class Voice : public VDSPVoiceTmpl<VStereoMixer>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        float m_antiDenormal = 1e-8f;
        float m_gain = 0.0f;
        float m_width = 1.0f;
    };
};

} // namespace VDSP
