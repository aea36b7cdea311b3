#pragma once
// The "Channel Compressor" effect: one stereo voice around the FET feedback
// compressor's circuit.

#include "Urei1176Comp.h"
#include "VCompressorSSLMixbusS.h"

namespace VDSP {

class VCompressorUrei1176S : public VDSPNodeTmpl<VCompressorUrei1176S>
{
public:
    V_DECLARE_CLASS(VCompressorUrei1176S)

    // The bus compressor's high-pass converter under this node's name.
    class VConvertFrequencyHP : public VCompressorSSLMixbusS::VConvertFrequencyHP
    {
    public:
        V_DECLARE_CLASS(VConvertFrequencyHP)
        explicit VConvertFrequencyHP(VClass* cls = nullptr);
        ~VConvertFrequencyHP() override;
    };

    class ConvertRatioMode : public VConvertEnum
    {
    public:
        V_DECLARE_CLASS(ConvertRatioMode)
        explicit ConvertRatioMode(VClass* cls = nullptr);
        ~ConvertRatioMode() override;
        static ConvertRatioMode* GetConvertor();
        static ConvertRatioMode* s_convertor;
    };

    enum Port : int
    {
        kInput = 0,
        kAttack = 1,
        kRelease = 2,
        kQ = 3,
        kAsym = 4,
        kRatio = 5,
        kOutput = 6,
        kWetMix = 7,
        kIn = 8,
    };

    explicit VCompressorUrei1176S(VClass* cls = nullptr);

    // Set-up only; the first call makes the shared ratio converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FXAnalog/A-CompUrei1176S"; }
    bool HasDisplayVisualisation() const override { return true; }
    // Editor thread: the display rows from the input and ratio.
    bool GetDisplayVisualisation(VArray2<float>& out) override;

    // Audio thread: the network version of a Ratio value, clamped to 0..4,
    // halves up.
    static int RatioVersion(float value) noexcept;

    class Voice : public VDSPVoiceTmpl<VCompressorUrei1176S>
    {
    public:
        // Audio thread: the circuit keeps its state.
        void Reset() noexcept override {}
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        Urei1176Comp m_comp;
    };

private:
    VObjectRef<VConvertDoubleScaled> m_qConvert;
    VObjectRef<VConvertFrequencyHP> m_frequencyHPConvert;
};

} // namespace VDSP
