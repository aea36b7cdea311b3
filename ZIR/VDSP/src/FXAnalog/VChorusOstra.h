#pragma once
// The "Ostra Chorus" effect: an analogue chorus with six voicings of two or
// three cubic-read taps on one mono line, each tap DC-blocked, low-passed and
// smoothed by a two-pole low-pass, panned by Spread; a Power switch bypasses.

#include "DiodeShaper.h"
#include "VBufferPow2.h"
#include "VDSPConvertEnum.h"
#include "VDSPNodeTmpl.h"
#include "VRandom.h"

#include <cstdint>
#include <vector>

namespace VDSP {

class VChorusOstra : public VDSPNodeTmpl<VChorusOstra>
{
public:
    V_DECLARE_CLASS(VChorusOstra)

    class ConvertChorusMode : public VConvertEnum
    {
    public:
        V_DECLARE_CLASS(ConvertChorusMode)
        explicit ConvertChorusMode(VClass* cls = nullptr);
        ~ConvertChorusMode() override;
        static ConvertChorusMode* GetConvertor();
        static ConvertChorusMode* s_convertor;
    };

    enum Port : int
    {
        kPower = 0,
        kMode = 1,
        kSpeed = 2,
        kSpread = 3,
        kBright = 4,
        kWetMix = 5,
    };
    static constexpr int kModes = 6;
    static constexpr int kMaxTaps = 3;
    // The stream record's per-voice array that carries the noise levels.
    static constexpr int kVoiceLevelArray = 5;

    explicit VChorusOstra(VClass* cls = nullptr) : VDSPNodeTmpl<VChorusOstra>(cls) {}

    // Set-up only: the ports, then the six modulation tables.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FXAnalog/A-ChorusOstra"; }

    // One per mode; written only while the ports are initialised.
    ChorusTable m_tables[kChorusTables];

    class Voice : public VDSPVoiceTmpl<VChorusOstra>
    {
    public:
        Voice();
        // Set-up only: sizes and clears the line and the noise arrays.
        void PrepareStream(SongInfo* info) override;
        // Audio thread: no voicing, empty line, phases and states at zero.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;
        // Audio thread: sets up the voicing unless it is the present one.
        void SetMode(int mode, SongInfo* info) noexcept;

        float m_offset = 1e-8f;
        int m_mode = -1;
        bool m_powered = false;
        int m_writeIndex = 0;
        float m_phase[6] = {};
        float m_delay[kMaxTaps] = {};
        float m_dc[kMaxTaps] = {};
        float m_lp[kMaxTaps] = {};
        float m_lp2[kMaxTaps] = {};
        float m_band[kMaxTaps] = {};
        float m_low[kMaxTaps] = {};

        float m_smooth[kMaxTaps] = {};
        float m_dcCoeff = 0.0f;
        float m_lpCoeff = 0.0f;
        float m_lp2Coeff = 0.0f;
        float m_f = 0.0f;
        float m_q = 0.0f;
        float m_base[kMaxTaps] = {};
        float m_depth[kMaxTaps] = {};

        VFoundation::VRand m_drift1Random;
        VFoundation::VRand m_drift2Random;
        VFoundation::VRand m_hissRandom;
        std::vector<float> m_drift1;
        std::vector<float> m_drift2;
        std::vector<float> m_hiss;
        VBufferPow2 m_line;
        bool m_ready = false;

    private:
        // Audio thread: the voicing's delay law of tap t at the stored phases.
        float Target(int t) const noexcept;
        void FillNoise(std::uint32_t& state, float* into, int n, float c, const float* e, float h) noexcept;
    };
};

} // namespace VDSP
