#pragma once
// The "Classic Vexo Filter" effect: a state-variable filter stepped twice per
// sample with a saturating band stage, morphing from low-pass through
// band-pass to high-pass with one Mode control.

#include "VDSPNodeTmpl.h"

namespace VDSP {

class SongInfo;

// The stereo core, in doubles, with coefficients shared by both channels.
class SVF12MixVexo
{
public:
    // Audio thread: zero coefficients, weights and states; the next Set designs.
    void Clear() noexcept;
    // Audio thread: designs only when a control differs from the last design
    // (NaN counts as different), reading rate and tuning from the song info.
    void Set(double freq, double res, double mode, const SongInfo& info) noexcept;
    // Audio thread.
    void ProcessStereo(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    double m_g = 0.0, m_k = 0.0, m_beta = 0.0, m_h = 0.0;
    double m_wLow = 0.0, m_wBand = 0.0, m_wHigh = 0.0;
    double m_low[2] = {}, m_band[2] = {}, m_high[2] = {};
    double m_freq = 0.0, m_res = 0.0, m_mode = 0.0;
    bool m_designed = false;
    // How many designs ran; lets a test see that an unchanged block did none.
    unsigned m_designCount = 0;

private:
    void Design(double freq, double res, double mode, const SongInfo& info) noexcept;
};

class VFilterVexo : public VDSPNodeTmpl<VFilterVexo>
{
public:
    V_DECLARE_CLASS(VFilterVexo)

    enum Port : int
    {
        kMode = 0,
        kFreq = 1,
        kRes = 2,
    };

    explicit VFilterVexo(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterVexo>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-Vexo"; }

    class Voice : public VDSPVoiceTmpl<VFilterVexo>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        SVF12MixVexo m_core;
    };
};

} // namespace VDSP
