#pragma once
// The "Enhancer" effect: the part of the signal above a frequency, folded
// back on itself above a threshold that follows its own envelope, high-passed
// again and added to the input. The mode sets how hard the fold bites.

#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeTmpl.h"
#include "VFilterEQCommonSingle.h"

namespace VDSP {

class VEnhancer : public VDSPNodeTmpl<VEnhancer>
{
public:
    V_DECLARE_CLASS(VEnhancer)
    VDSP_DECLARE_CONVERT_MODE(VEnhancer)

    enum Port : int
    {
        kFrequency = 0,
        kMode = 1,
        kAmount = 2,
        kWetMix = 3,
    };

    explicit VEnhancer(VClass* cls = nullptr) : VDSPNodeTmpl<VEnhancer>(cls) {}
    ~VEnhancer() override;

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-Enhancer"; }

    // Audio thread: the enhancement gain of an "Amount" value, no floor and
    // no clamp, and the fold threshold factor of a "Mode" value, fractions
    // included.
    static float Gain(float amount) noexcept;
    static float FoldFactor(float mode) noexcept;

    class Voice : public VDSPVoiceTmpl<VEnhancer>
    {
    public:
        // Audio thread: clears the histories, keeps the designs.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VFilterEQCommonSingle m_envelope; // low-pass smoothing |h|
        VFilterEQCommonSingle m_highPass1;
        VFilterEQCommonSingle m_highPass2;
        float m_unused = 0.0f;
    };
};

} // namespace VDSP
