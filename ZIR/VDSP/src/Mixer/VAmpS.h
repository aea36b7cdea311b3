#pragma once
// The "Gain" effect: one gain on both channels, glided over each block.

#include "VDSPNodeTmpl.h"

namespace VDSP {

// The linear gain of an "Amp" port value in the units of the logarithmic
// amplitude converter, less its offset so the bottom of the range is silence.
float AmpLogGain(float value) noexcept;

class VAmpS : public VDSPNodeTmpl<VAmpS>
{
public:
    V_DECLARE_CLASS(VAmpS)

    enum Port : int
    {
        kAmp = 0,
    };

    explicit VAmpS(VClass* cls = nullptr) : VDSPNodeTmpl<VAmpS>(cls) {}
    ~VAmpS() override;

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Mixer/A-AmpPanS"; }

    class Voice : public VDSPVoiceTmpl<VAmpS>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        float m_antiDenormal = 1e-8f;
        float m_gain = 0.0f;
    };
};

} // namespace VDSP
