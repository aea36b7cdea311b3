#pragma once
// The "Phaser" effect, one mono node per channel: the driven input through
// 2 to 8 first-order all-pass stages whose coefficient a calibrated curve
// takes from a swept centre frequency, with high-passed feedback.

#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

class VFilterPhaser8 : public VDSPNodeTmpl<VFilterPhaser8>
{
public:
    V_DECLARE_CLASS(VFilterPhaser8)
    VDSP_DECLARE_CONVERT_MODE(VFilterPhaser8)

    enum Port : int
    {
        kDrive = 0,
        kMode = 1,
        kPitch = 2,
        kRes = 3,
        kFreq = 4,
        kDepth = 5,
        kWetMix = 6,
        kPM = 7,
        kFM = 8,
    };
    static constexpr int kModes = 8;
    static constexpr int kMaxStages = 8;
    // c4, c3, c2, c1 of each mode's curve from control value to coefficient.
    static const float sc_curves[kModes][4];

    explicit VFilterPhaser8(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterPhaser8>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-Phaser8"; }

    // Audio thread: the all-pass coefficient of a mode at control value g.
    static float Coefficient(int mode, float g) noexcept;
    static int Stages(int mode) noexcept { return 2 + 2 * (mode / 2); }
    static bool Subtracts(int mode) noexcept { return (mode & 1) != 0; }

    class Voice : public VDSPVoiceTmpl<VFilterPhaser8>
    {
    public:
        Voice() { Reset(); }
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one mono block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        float m_guard = 1e-8f;
        float m_h = 0.1f;
        float m_r = 0.0f;
        float m_dryGain = 0.5f;
        float m_wetGain = 0.5f;
        float m_x[kMaxStages] = {};
        float m_y[kMaxStages] = {};
        float m_q = 0.0f;
        float m_lp = 0.0f;
        int m_mode = 0;
        float m_phase = 0.0f;
        float m_previousOffset = 0.0f;

    private:
        struct Block;
        template <int N, bool Subtract>
        void Run(const Block& b, const float* in, float* out, int len) noexcept;
    };
};

} // namespace VDSP
