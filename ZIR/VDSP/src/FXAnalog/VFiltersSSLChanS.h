#pragma once
// The "Filter" effect: a channel strip's steep high-pass (a one-pole stage
// and a state-variable stage, 18 dB per octave) for rumble and a second-order
// low-pass for hiss, each switched in or out, then a wet/dry mix. The designs
// run only when a frequency moved.

#include "VDSPNodeTmpl.h"
#include "VFilterEQCommon.h"

#include <vector>

namespace VDSP {

class VFiltersSSLChanS : public VDSPNodeTmpl<VFiltersSSLChanS>
{
public:
    V_DECLARE_CLASS(VFiltersSSLChanS)

    enum Port : int
    {
        kHPIn = 0,
        kHPFreq = 1,
        kLPIn = 2,
        kLPFreq = 3,
        kWetMix = 4,
    };

    explicit VFiltersSSLChanS(VClass* cls = nullptr) : VDSPNodeTmpl<VFiltersSSLChanS>(cls) {}
    ~VFiltersSSLChanS() override;

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FXAnalog/A-FiltersSSLChanS"; }

    // Plot axes: x 0..1 spans 20 Hz..20 kHz, y 0..1 spans -20..20 dB; the
    // inverse forms hold their results to 0..1.
    virtual double ConvertToUnitsFromVal01X(double x) const;
    virtual double ConvertToUnitsFromVal01Y(double y) const;
    virtual double ConvertToVal01FromUnitsX(double hertz) const;
    virtual double ConvertToVal01FromUnitsY(double decibels) const;

    // Editor thread: part 0 the low-pass, part 1 the high-pass drawn as a
    // second-order Butterworth, designed from the ports into storage of its
    // own; a filter switched out draws flat at 0 dB.
    bool GetDisplayVisualisationPart(int part, std::vector<float>& curve) const;

    // Audio thread and editor: Hz of a frequency port value.
    static float FrequencyOf(float value) noexcept { return std::exp2(value + 1.0f); }
    // Audio thread: the high-pass stages' coefficients at normalised
    // frequency c, the state-variable one held to an eighth of the rate.
    static float StateVariableCoeff(float c) noexcept;
    static float OnePoleCoeff(float c) noexcept;

    class Voice : public VDSPVoiceTmpl<VFiltersSSLChanS>
    {
    public:
        // Audio thread: the next block designs everything afresh.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;
        // Audio thread: redesigns what a moved frequency needs.
        void UpdateCoeffs(SongInfo* info) noexcept;

        struct HighPassState
        {
            float s = 0.0f;  // one-pole
            float lp = 0.0f; // state-variable low-pass
            float bp = 0.0f; // state-variable band-pass
        };

        float m_offset = 1e-8f; // flips once per block
        VFilterEQCommon m_lowPass;
        VFilterEQCommon m_displayHighPass; // drawn only, never run
        float m_k1 = 0.0f;
        float m_fs2 = 0.0f;
        HighPassState m_hp[2];
        float m_lpFreq = 0.0f;
        float m_hpFreq = 0.0f;
        bool m_lpIn = false;
        bool m_hpIn = false;
        bool m_force = true;
    };
};

} // namespace VDSP
