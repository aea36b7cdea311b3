#pragma once
// The "Bus Compressor" effect: one stereo voice around the bus compressor's
// circuit, with switched attack, release and ratio positions.

#include "MixbusComp.h"
#include "VDSPConvertEnum.h"
#include "VDSPConvertLinear.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

class VCompressorSSLMixbusS : public VDSPNodeTmpl<VCompressorSSLMixbusS>
{
public:
    V_DECLARE_CLASS(VCompressorSSLMixbusS)

    // The sidechain high-pass position: log2 of the frequency minus 1, with
    // "Off" at 20 Hz and below.
    class VConvertFrequencyHP : public VDSPPortConvert
    {
    public:
        VDSP_DECLARE_CONVERTER(VConvertFrequencyHP)
    };

#define VDSP_DECLARE_MIXBUS_ENUM(Name)                                                      \
    class Name : public VConvertEnum                                                        \
    {                                                                                       \
    public:                                                                                 \
        V_DECLARE_CLASS(Name)                                                               \
        explicit Name(VClass* cls = nullptr);                                               \
        ~Name() override;                                                                   \
        static Name* GetConvertor();                                                        \
        static Name* s_convertor;                                                           \
    };
    VDSP_DECLARE_MIXBUS_ENUM(ConvertRatioMode)
    VDSP_DECLARE_MIXBUS_ENUM(ConvertAttackMode)
    VDSP_DECLARE_MIXBUS_ENUM(ConvertReleaseMode)
#undef VDSP_DECLARE_MIXBUS_ENUM

    enum Port : int
    {
        kThreshold = 0,
        kAttack = 1,
        kRatio = 2,
        kRelease = 3,
        kMakeup = 4,
        kWetMix = 5,
        kIn = 6,
        kExtSidechain = 7,
        kSidechainHP = 8,
        kAnalogLimit = 9,
        kLog = 10,
    };

    explicit VCompressorSSLMixbusS(VClass* cls = nullptr);

    // Set-up only; the first call makes the shared item converters.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FXAnalog/A-CompSSLGS"; }
    bool HasDisplayVisualisation() const override { return true; }
    // Editor thread: the static curve of the threshold and ratio.
    bool GetDisplayVisualisation(VArray2<float>& out) override;

    // Audio thread: the item's value of an item port's value, nearest item in
    // range.
    static float ItemValue(VConvertEnum* items, float value) noexcept;

    class Voice : public VDSPVoiceTmpl<VCompressorSSLMixbusS>
    {
    public:
        // Audio thread: zeroes the meter only.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        MixbusComp m_comp;
    };

private:
    VObjectRef<VConvertDoubleScaled> m_thresholdConvert;
    VObjectRef<VConvertDoubleScaled> m_makeupConvert;
    VObjectRef<VConvertFrequencyHP> m_sidechainHPConvert;
};

} // namespace VDSP
