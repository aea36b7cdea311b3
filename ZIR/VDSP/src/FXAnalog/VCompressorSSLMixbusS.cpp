/*
 * Presents a bus compressor circuit as a stereo effect node, declaring its ports, translating port
 * values into circuit settings and running audio through the circuit block by block. The switched
 * controls carry only an item index; shared item converters hold the value behind each index, and
 * ItemValue looks it up for both the audio path and the display curve. Those converters come into
 * being while the ports are set up, so InitializePorts has to run before a voice processes audio.
 * Settings are handed over again on each block, even when the effect is switched off and the input
 * is merely copied to the output.
 */
#include "VCompressorSSLMixbusS.h"

#include "VDSPPortArray.h"
#include "VDSPPortControlIn.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VDSP {

V_IMPLEMENT_CLASS(VCompressorSSLMixbusS, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VCompressorSSLMixbusS::VConvertFrequencyHP, VDSPPortConvert,
                        "VCompressorSSLMixbusS::VConvertFrequencyHP")
V_IMPLEMENT_CLASS_NAMED(VCompressorSSLMixbusS::ConvertRatioMode, VConvertEnum, "VCompressorSSLMixbusS::ConvertRatioMode")
V_IMPLEMENT_CLASS_NAMED(VCompressorSSLMixbusS::ConvertAttackMode, VConvertEnum,
                        "VCompressorSSLMixbusS::ConvertAttackMode")
V_IMPLEMENT_CLASS_NAMED(VCompressorSSLMixbusS::ConvertReleaseMode, VConvertEnum,
                        "VCompressorSSLMixbusS::ConvertReleaseMode")

// --- the sidechain high-pass converter

VCompressorSSLMixbusS::VConvertFrequencyHP::VConvertFrequencyHP(VClass* cls)
    : VDSPPortConvert(cls ? cls : VConvertFrequencyHP::TheClass())
{
}
VCompressorSSLMixbusS::VConvertFrequencyHP::~VConvertFrequencyHP() = default;
const char* VCompressorSSLMixbusS::VConvertFrequencyHP::GetTypeName() const { return "Frequency"; }
const char* VCompressorSSLMixbusS::VConvertFrequencyHP::GetTypeDescription() const { return "(0=0 Hz 100=100 Hz)"; }

// The port value is log2(f) - 1, so equal steps of the control are equal musical intervals. 20 Hz
// becomes about 3.32 and 2000 Hz about 9.97.
float VCompressorSSLMixbusS::VConvertFrequencyHP::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    char upper[64] = {};
    const char* s = text.CString();
    // Stopping at 63 characters leaves the zero-filled last element as the terminator. The cast to
    // unsigned char matters because toupper is undefined for negative char values.
    for (int i = 0; i < 63 && s[i]; ++i) upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    float f = 20.0f;
    // "Off" anywhere in the text keeps the 20 Hz set above, which is the bottom of the scale.
    if (!std::strstr(upper, "OFF"))
    {
        // The leading number alone: the expression reader would take the "K"
        // of "kHz" as a prefix and the thousand would count twice.
        f = static_cast<float>(ParseLeadingNumber(upper));
        // "1.5 kHz" gives 1.5 from the number and 1500 here, which is stored as about 9.55.
        if (std::strstr(upper, "KHZ")) f *= 1000.0f;
    }
    // The floor keeps the logarithm defined: zero and negative numbers end up at the same value as
    // "Off".
    return std::log2(std::max(20.0f, f)) - 1.0f;
}

void VCompressorSSLMixbusS::VConvertFrequencyHP::ConvertToText(float value, char* buffer, int size, float,
                                                              ConvertType) const
{
    if (!buffer || size <= 0) return;
    // Inverse of ConvertFromText: 3.32 comes back as roughly 20 Hz. The two must change together,
    // and so must the same formula in the voice's ProcessBuffer.
    const double f = std::exp2(static_cast<double>(value) + 1.0);
    // The small margin above 20 absorbs float rounding, so a value made from "Off" is shown as
    // "Off" again.
    if (f <= 20.01)
        std::snprintf(buffer, static_cast<size_t>(size), "Off");
    else
        std::snprintf(buffer, static_cast<size_t>(size), f >= 1000 ? "%0.5f Hz" : f >= 100 ? "%0.4f Hz" : "%0.3f Hz",
                      f);
}

// --- item converters

#define VDSP_IMPLEMENT_MIXBUS_ENUM(Name, ...)                                               \
    VCompressorSSLMixbusS::Name* VCompressorSSLMixbusS::Name::s_convertor = nullptr;       \
    VCompressorSSLMixbusS::Name::Name(VClass* cls) : VConvertEnum(cls ? cls : Name::TheClass()) \
    {                                                                                       \
        ClearItems();                                                                       \
        const struct                                                                        \
        {                                                                                   \
            const char* text;                                                               \
            float value;                                                                    \
        } items[] = {__VA_ARGS__};                                                          \
        for (const auto& item : items) AppendItem(item.text, item.value);                   \
    }                                                                                       \
    VCompressorSSLMixbusS::Name::~Name() = default;                                         \
    VCompressorSSLMixbusS::Name* VCompressorSSLMixbusS::Name::GetConvertor() { return MakeClassWideConvertor(s_convertor); }

// The position in each list is the port value and the number beside the text is what ItemValue
// returns for it. Ratio value 1 therefore means 4, and release value 4 ("Auto") yields 0. Adding,
// removing or reordering items means adjusting the ranges and defaults in InitializePorts as well.
VDSP_IMPLEMENT_MIXBUS_ENUM(ConvertRatioMode, {"2", 2.0f}, {"4", 4.0f}, {"10", 10.0f})
VDSP_IMPLEMENT_MIXBUS_ENUM(ConvertAttackMode, {"0.1 ms", 820.0f}, {"0.3 ms", 2700.0f}, {"1 ms", 8200.0f},
                           {"3 ms", 27000.0f}, {"10 ms", 82000.0f}, {"30 ms", 270000.0f})
VDSP_IMPLEMENT_MIXBUS_ENUM(ConvertReleaseMode, {"0.1 s", 180000.0f}, {"0.3 s", 270000.0f}, {"0.6 s", 560000.0f},
                           {"1.2 s", 1200000.0f}, {"Auto", 0.0f})
#undef VDSP_IMPLEMENT_MIXBUS_ENUM

// --- node

VCompressorSSLMixbusS::VCompressorSSLMixbusS(VClass* cls)
    : VDSPNodeTmpl<VCompressorSSLMixbusS>(cls), m_thresholdConvert(MakeRef<VConvertDoubleScaled>()),
      m_makeupConvert(MakeRef<VConvertDoubleScaled>()), m_sidechainHPConvert(MakeRef<VConvertFrequencyHP>())
{
}

void VCompressorSSLMixbusS::InitializePorts()
{
    VDSPNode::InitializePorts();
    // The limits repeat those in the texts of the Threshold and Makeup ports below, so both places
    // need the same change.
    m_thresholdConvert->SetMinMax(-30.0f, 20.0f, "dB", 3);
    m_makeupConvert->SetMinMax(-10.0f, 30.0f, "dB", 1);
    VConvertEnum* attack = ConvertAttackMode::GetConvertor();
    VConvertEnum* ratio = ConvertRatioMode::GetConvertor();
    VConvertEnum* release = ConvertReleaseMode::GetConvertor();
    AddPort(kThreshold, MakeRef<VDSPPortControlIn>("Threshold", "0dB", "-30dB", "20dB", m_thresholdConvert.get(), nullptr, false));
    // The item ports run from 0 to the item count minus 1. The defaults pick 0.3 ms for attack,
    // ratio 4 and 0.6 s for release.
    AddPort(kAttack, MakeRef<VDSPPortControlIn>("Attack", 1.0f, 0.0f, 5.0f, attack, nullptr, false));
    AddPort(kRatio, MakeRef<VDSPPortControlIn>("Ratio", 1.0f, 0.0f, 2.0f, ratio, nullptr, false));
    AddPort(kRelease, MakeRef<VDSPPortControlIn>("Release", 2.0f, 0.0f, 4.0f, release, nullptr, false));
    AddPort(kMakeup, MakeRef<VDSPPortControlIn>("Makeup", "0dB", "-10dB", "30dB", m_makeupConvert.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kIn, MakeRef<VDSPPortControlIn>("In", 1.0f, 0.0f, 1.0f, sc_switch.get(), nullptr, false));
    AddPort(kExtSidechain, MakeRef<VDSPPortControlIn>("ExtSidechain", 0.0f, 0.0f, 1.0f, sc_switch.get(), nullptr, false));
    // The limits are written as text for the high-pass converter: "Off" stands for 20 Hz, and
    // "2000" without a unit is read as hertz.
    AddPort(kSidechainHP, MakeRef<VDSPPortControlIn>("SidechainHP", "Off", "Off", "2000", m_sidechainHPConvert.get(), nullptr, false));
    AddPort(kAnalogLimit, MakeRef<VDSPPortControlIn>("AnalogLimit", 1.0f, 0.0f, 1.0f, sc_switch.get(), nullptr, false));
    AddPort(kLog, MakeRef<VDSPPortControlIn>("Log", 0.0f, 0.0f, 1.0f, sc_switch.get(), nullptr, false));
    // Control outputs, audio inputs and audio outputs are numbered apart from the control inputs,
    // so index 0 returns for each kind. The voice relies on these numbers: audio inputs 0 and 1
    // carry the signal, 2 and 3 the external sidechain.
    AddPort(0, MakeRef<VDSPPortControlOut>("Comp", false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(2, MakeRef<VDSPPortAudioIn>("SideChain1", false));
    AddPort(3, MakeRef<VDSPPortAudioIn>("SideChain2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

float VCompressorSSLMixbusS::ItemValue(VConvertEnum* items, float value) noexcept
{
    const int last = items->EnumCount() - 1;
    // Clamping before rounding keeps the index inside the list for values out of range. With the
    // three ratio items, 1.4 gives index 1 (ratio 4), while 1.5 and 7 both give index 2 (ratio
    // 10). The list must hold at least one item, or the clamp limits would cross.
    const int index = static_cast<int>(std::lround(std::clamp(value, 0.0f, static_cast<float>(last))));
    return items->Val(index);
}

bool VCompressorSSLMixbusS::GetDisplayVisualisation(VArray2<float>& out)
{
    const int N = out.Columns();
    // Row 0 takes the input levels and row 1 the output levels, so two rows are needed. A Ratio
    // port that exists implies Threshold too, as its index is lower.
    if (out.Rows() < 2 || N <= 0 || GetControlInCount() <= kRatio) return false;
    VDSPVoice* voice = GetVoiceCount() > 0 ? GetVoice(0) : nullptr;
    // Prefers the value the first voice is working with and falls back to the port's own value
    // when there is no voice or no pointer.
    auto value = [&](int port) {
        return voice && voice->GetControlInPtr(port) ? *voice->GetControlInPtr(port) : GetControlIn(port)->GetValue();
    };
    const float b = value(kThreshold);
    int r = static_cast<int>(ItemValue(ConvertRatioMode::GetConvertor(), value(kRatio)));
    // Guards the division below against a zero ratio.
    if (r == 0) r = 2;
    for (int i = 0; i < N; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(N);
        out(0, i) = x;
        // Straight up to the threshold, then rising by 1/r. With b = 0.5 and r = 4, x = 0.75 gives
        // 0.25 / 4 + 0.5 = 0.5625. Both branches meet at b, so the curve has no jump.
        out(1, i) = x <= b ? x : (x - b) / static_cast<float>(r) + b;
    }
    return true;
}

// --- voice

void VCompressorSSLMixbusS::Voice::Reset() noexcept
{
    if (float* comp = GetControlOutPtr(0)) *comp = 0.0f;
}

void VCompressorSSLMixbusS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    // Length and rate are both the oversampled ones. They belong together: the plain length would
    // leave part of the block unprocessed.
    const int n = info->overBlockLength;
    const float rate = info->overSampleRate;
    m_comp.setSampleRate(rate);
    m_comp.setThresholdPot(*GetControlInPtr(kThreshold));
    m_comp.setAttack(ItemValue(ConvertAttackMode::GetConvertor(), *GetControlInPtr(kAttack)));
    m_comp.setRelease(ItemValue(ConvertReleaseMode::GetConvertor(), *GetControlInPtr(kRelease)));
    m_comp.setMakeupGainPot(*GetControlInPtr(kMakeup));
    // The item values are whole numbers, so the cast to int loses nothing.
    m_comp.setRatio(static_cast<int>(ItemValue(ConvertRatioMode::GetConvertor(), *GetControlInPtr(kRatio))),
                    *GetControlInPtr(kAnalogLimit) >= 0.5f);
    const float hp = std::exp2(*GetControlInPtr(kSidechainHP) + 1.0f);
    // "Off" does not filter at 20 Hz but moves the corner down to 2.34 Hz. The 20.01 limit matches
    // the one used for the text, so what reads "Off" also acts as off.
    m_comp.setSidechainHP(hp < 20.01f ? 2.34f : hp);
    m_comp.setMix(std::clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f));

    const float* inL = GetAudioInPtr(0);
    // Mono use connects the first input only.
    const float* inR = GetAudioInPtr(1) ? GetAudioInPtr(1) : inL;
    const float* detL = inL;
    const float* detR = inR;
    // Each detector channel is replaced on its own. With only "SideChain1" connected, the right
    // detector stays on the right input.
    if (*GetControlInPtr(kExtSidechain) >= 0.5f)
    {
        if (GetAudioInPtr(2)) detL = GetAudioInPtr(2);
        if (GetAudioInPtr(3)) detR = GetAudioInPtr(3);
    }
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    // Checking inL is enough for the inputs, since inR and both detectors fall back to it. Leaving
    // here keeps the outputs and the meter as they were.
    if (!inL || !outL || !outR) return;
    if (*GetControlInPtr(kIn) >= 0.5f)
    {
        m_comp.process(detL, detR, inL, inR, outL, outR, n);
        *GetControlOutPtr(0) = m_comp.GetMeter();
        return;
    }
    // Nothing needs copying when the host runs input and output in the same buffer. In mono use
    // the second copy puts the left input on the right output.
    if (outL != inL) std::copy(inL, inL + n, outL);
    if (outR != inR) std::copy(inR, inR + n, outR);
    *GetControlOutPtr(0) = 1.0f;
}

} // namespace VDSP
