#pragma once
// The "Distortion" effect: per channel the band between a low and a high cut
// is driven into one of four curves (diode, OTA, op-amp clip, half-rectifying
// clip) and smoothed by a tone low-pass; the shaped band and the untouched
// rest are mixed with their own gains, a 2 Hz DC remover follows, and a
// wet/dry mix ends the chain. The gains glide over each block.

#include "VDSPConvertEnum.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

class VAudioShaperS : public VDSPNodeTmpl<VAudioShaperS>
{
public:
    V_DECLARE_CLASS(VAudioShaperS)

    class ConvertMode : public VConvertEnum
    {
    public:
        V_DECLARE_CLASS(ConvertMode)
        explicit ConvertMode(VClass* cls = nullptr);
        ~ConvertMode() override;
        // Set-up only: made, retained and listed on first use.
        static ConvertMode* GetConvertor();
        static ConvertMode* s_convertor;
    };

    enum Port : int
    {
        kMode = 0,
        kDrive = 1,
        kLPFreq = 2,
        kHPFreq = 3,
        kDirty = 4,
        kClean = 5,
        kTone = 6,
        kWetMix = 7,
    };
    enum Curve : int
    {
        kDiode = 0,
        kOta = 1,
        kOpAmp = 2,
        kHalfRect = 3,
    };

    explicit VAudioShaperS(VClass* cls = nullptr) : VDSPNodeTmpl<VAudioShaperS>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Shaper/A-ShaperS"; }

    // Audio thread (any thread): the curve of a mode at one band sample.
    static float Shape(int curve, float u) noexcept;

    class Voice : public VDSPVoiceTmpl<VAudioShaperS>
    {
    public:
        // Audio thread: drive 0, the other gains 1, every filter state 0.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        struct Channel
        {
            float m_lp = 0.0f; // band low-pass
            float m_hs = 0.0f; // band high-pass tracker
            float m_tn = 0.0f; // tone low-pass
            float m_dc = 0.0f; // DC tracker
        };
        Channel m_channel[2];
        float m_drive = 0.0f;
        float m_dirty = 1.0f;
        float m_clean = 1.0f;
        float m_wet = 1.0f;
    };
};

} // namespace VDSP
