/*
 * Presents a compressor circuit as a stereo effect node, built along the same lines as the bus
 * compressor node whose high-pass converter it derives from. InitializePorts declares the
 * controls, and each block reads them, passes them to the circuit and then either compresses or
 * copies the input. The ratio is a stepped control whose position itself is the setting, rounded
 * by RatioVersion on the way to the circuit. The display curve is worked out from the input and
 * ratio values alone, without running the circuit.
 */
#include "VCompressorUrei1176S.h"

#include "VDSPPortArray.h"
#include "VDSPPortControlIn.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VCompressorUrei1176S, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VCompressorUrei1176S::VConvertFrequencyHP, VCompressorSSLMixbusS::VConvertFrequencyHP,
                        "VCompressorUrei1176S::VConvertFrequencyHP")
V_IMPLEMENT_CLASS_NAMED(VCompressorUrei1176S::ConvertRatioMode, VConvertEnum, "VCompressorUrei1176S::ConvertRatioMode")

VCompressorUrei1176S::VConvertFrequencyHP::VConvertFrequencyHP(VClass* cls)
    : VCompressorSSLMixbusS::VConvertFrequencyHP(cls ? cls : VConvertFrequencyHP::TheClass())
{
}
VCompressorUrei1176S::VConvertFrequencyHP::~VConvertFrequencyHP() = default;

// Shared by the whole class and null until GetConvertor is first called, which InitializePorts
// does during set-up.
VCompressorUrei1176S::ConvertRatioMode* VCompressorUrei1176S::ConvertRatioMode::s_convertor = nullptr;

VCompressorUrei1176S::ConvertRatioMode::ConvertRatioMode(VClass* cls)
    : VConvertEnum(cls ? cls : ConvertRatioMode::TheClass())
{
    ClearItems();
    // The names carry no separate value: the position, 0 for "4" up to 4 for "Nuke", is the number
    // the circuit receives through RatioVersion. A change in order or count has to be matched
    // there and in the display slope.
    for (const char* name : {"4", "8", "12", "20", "Nuke"}) AppendItem(name);
}
VCompressorUrei1176S::ConvertRatioMode::~ConvertRatioMode() = default;
VCompressorUrei1176S::ConvertRatioMode* VCompressorUrei1176S::ConvertRatioMode::GetConvertor()
{
    return MakeClassWideConvertor(s_convertor);
}

VCompressorUrei1176S::VCompressorUrei1176S(VClass* cls)
    : VDSPNodeTmpl<VCompressorUrei1176S>(cls), m_qConvert(MakeRef<VConvertDoubleScaled>()),
      m_frequencyHPConvert(MakeRef<VConvertFrequencyHP>())
{
}

void VCompressorUrei1176S::InitializePorts()
{
    m_qConvert->SetMinMax(0.0f, 1.0f, "", 4);
    ConvertRatioMode* ratio = ConvertRatioMode::GetConvertor();
    AddPort(kInput, MakeRef<VDSPPortControlIn>("Input", "0dB", "-20dB", "40dB", sc_decibel.get(), nullptr, false));
    AddPort(kAttack, MakeRef<VDSPPortControlIn>("Attack", "0.8ms", "0.02ms", "1.2ms", sc_time_log_fine.get(), nullptr, false));
    AddPort(kRelease, MakeRef<VDSPPortControlIn>("Release", "100ms", "50ms", "1.2s", sc_time_log.get(), nullptr, false));
    AddPort(kQ, MakeRef<VDSPPortControlIn>("Q", 0.5f, 0.0f, 1.0f, m_qConvert.get(), nullptr, false));
    AddPort(kAsym, MakeRef<VDSPPortControlIn>("Asym", 0.5f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    // The first item is the default. No range is given here, but RatioVersion limits the value to
    // 0..4 before the circuit sees it.
    AddPort(kRatio, MakeRef<VDSPPortControlIn>("Ratio", 0, ratio, nullptr, false));
    AddPort(kOutput, MakeRef<VDSPPortControlIn>("Output", "0dB", "-40dB", "20dB", sc_decibel.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kIn, MakeRef<VDSPPortControlIn>("In", 1.0f, 0.0f, 1.0f, sc_switch.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortControlOut>("Meter", false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

int VCompressorUrei1176S::RatioVersion(float value) noexcept
{
    // The clamp comes first, so the largest sum is 4.5 and the floor cannot reach 5. For example,
    // 1.4 gives version 1 ("8") and 1.5 gives version 2 ("12").
    return static_cast<int>(std::floor(std::clamp(value, 0.0f, 4.0f) + 0.5f));
}

bool VCompressorUrei1176S::GetDisplayVisualisation(VArray2<float>& out)
{
    const int N = out.Columns();
    if (out.Rows() < 2 || N <= 0 || GetControlInCount() <= kRatio) return false;
    VDSPVoice* voice = GetVoiceCount() > 0 ? GetVoice(0) : nullptr;
    auto value = [&](int port) {
        return voice && voice->GetControlInPtr(port) ? *voice->GetControlInPtr(port) : GetControlIn(port)->GetValue();
    };
    // More input moves the knee down: a value of 0.25 puts it at 0.75. Above 1 the knee is
    // negative and the whole curve takes the sloped branch.
    const float b = 1.0f - value(kInput);
    // The slope falls evenly with the ratio position: 1 gives 0.75, 2 gives 0.5 and 4 gives a flat
    // line. The value is not rounded here, unlike in the voice.
    const float s = (4.0f - value(kRatio)) / 4.0f;
    for (int i = 0; i < N; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(N);
        out(0, i) = x;
        // With b = 0.5 and s = 0.5, x = 0.75 gives 0.625. At x = b both branches agree.
        out(1, i) = x <= b ? x : (x - b) * s + b;
    }
    return true;
}

void VCompressorUrei1176S::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const int n = info->overBlockLength;
    m_comp.setSampleRate(info->overSampleRate);
    m_comp.setInputGain(*GetControlInPtr(kInput));
    m_comp.setOutputGain(*GetControlInPtr(kOutput));
    // The time ports hold log2 of the time plus 1, so this undoes the logarithm. A value of 1
    // gives 1, and each further step of 1 doubles the time.
    m_comp.setAttackTime(std::exp2(*GetControlInPtr(kAttack) - 1.0f));
    m_comp.setReleaseTime(std::exp2(*GetControlInPtr(kRelease) - 1.0f));
    m_comp.setQPot(*GetControlInPtr(kQ));
    m_comp.setRatio(RatioVersion(*GetControlInPtr(kRatio)));
    m_comp.setMix(std::clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f));

    const float* inL = GetAudioInPtr(0);
    // With only "In1" connected, the left input feeds both channels.
    const float* inR = GetAudioInPtr(1) ? GetAudioInPtr(1) : inL;
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    // The settings have already reached the circuit by now; only the audio and the meter are
    // skipped.
    if (!inL || !outL || !outR) return;
    if (*GetControlInPtr(kIn) >= 0.5f)
    {
        m_comp.process(inL, inR, outL, outR, n);
        *GetControlOutPtr(0) = m_comp.GetMeter();
        return;
    }
    // The input passes through unchanged when the effect is off. A channel that shares its buffer
    // already holds the right samples.
    if (outL != inL) std::copy(inL, inL + n, outL);
    if (outR != inR) std::copy(inR, inR + n, outR);
    *GetControlOutPtr(0) = 0.0f;
}

} // namespace VDSP
