/*
 * Connects the ports of a single stereo EQ band to the shared biquad sections and draws the band's
 * response. For each block the voice converts the port values, offers them to both sections and
 * then runs the channels side by side. The display path repeats the same conversions on a section
 * of its own, so drawing leaves the voice's filter state alone.
 */
#include "VFilterEQ2S.h"

#include "SongInfo.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VFilterEQ2S, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VFilterEQ2S::ConvertMode, VConvertEnum, "VFilterEQ2S::ConvertMode")

VFilterEQ2S::ConvertMode* VFilterEQ2S::ConvertMode::s_ConvertMode = nullptr;

VFilterEQ2S::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    // The position in this list is the number ModeOf passes to SetCoeffs, so the names have to
    // keep the order of the design's modes.
    for (const char* name :
         {"Bell", "Low Shelf", "High Shelf", "LPF", "BPF", "BPF 0dB", "HPF", "Notch", "Allpass"})
        AppendItem(name);
}

VFilterEQ2S::ConvertMode::~ConvertMode() = default;

VFilterEQ2S::ConvertMode* VFilterEQ2S::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

VFilterEQ2S::~VFilterEQ2S() = default;

void VFilterEQ2S::InitializePorts()
{
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0.0f, 0.0f, 8.0f, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kFreq, MakeRef<VDSPPortControlIn>("Freq", 0.0f, -4.0f, 4.5f, sc_frequency_pitch.get(), nullptr, false));
    // The default lies below the range on purpose: the design holds Q at 0.5.
    AddPort(kQ, MakeRef<VDSPPortControlIn>("Q", 0.25f, 0.5f, 4.0f, sc_double_log.get(), nullptr, false));
    AddPort(kGain, MakeRef<VDSPPortControlIn>("Gain", 0.0f, -15.0f, 15.0f, sc_decibel.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

int VFilterEQ2S::ModeOf(float value) noexcept
{
    // A clamp without branches: 10 gives (10 + 8 - 2) / 2 = 8 and -3 gives (3 + 8 - 11) / 2 = 0.
    const float held = (std::fabs(value) + 8.0f - std::fabs(value - 8.0f)) * 0.5f;
    return static_cast<int>(std::lround(held));
}

// The port's range of -4 to 4.5 runs from 50 Hz to about 18.1 kHz.
float VFilterEQ2S::FrequencyOf(float value) noexcept { return 400.0f * std::exp2(value + 1.0f); }

void VFilterEQ2S::Voice::Reset() noexcept
{
    // Clear also forgets the last design, so the next block computes its coefficients again.
    for (VFilterEQCommon& s : m_section) s.Clear();
}

void VFilterEQ2S::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const int mode = ModeOf(*GetControlInPtr(kMode));
    // Cycles per sample, the unit SetCoeffs expects.
    const float t = FrequencyOf(*GetControlInPtr(kFreq)) * info->invOverSampleRate;
    const float q = *GetControlInPtr(kQ);
    const float gain = *GetControlInPtr(kGain);
    // Both sections get equal values, so the channels keep the same shape.
    for (VFilterEQCommon& s : m_section) s.SetCoeffs(mode, t, q, gain);
    const int n = info->overBlockLength;
    if (n < 1) return;
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    VFilterEQCommon::ProcessPair(m_section[0], inL, outL, m_section[1], inR, outR, n);
}

bool VFilterEQ2S::GetDisplayVisualisationPart(std::vector<float>& curve) const
{
    const SongInfo* info = GetSongInfo();
    if (!info || !GetVoice(0) || !(info->overSampleRate > 0.0f)) return false;
    // An empty vector serves as a query: true says a curve can be drawn, and nothing is computed.
    if (curve.empty()) return true;
    const float rate = info->overSampleRate;
    VFilterEQCommon section;
    section.SetCoeffs(ModeOf(GetControlIn(kMode)->GetValue()),
                      FrequencyOf(GetControlIn(kFreq)->GetValue()) * info->invOverSampleRate,
                      GetControlIn(kQ)->GetValue(), GetControlIn(kGain)->GetValue());
    const double n = static_cast<double>(curve.size());
    for (size_t i = 0; i < curve.size(); ++i)
    {
        double x = static_cast<double>(i) / n;
        x = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
        // With 300 points, point 0 is 20 Hz and point 100 is 200 Hz; the last stays just below 20
        // kHz.
        const float f = static_cast<float>(20.0 * std::pow(10.0, 3.0 * x));
        const double w = static_cast<double>(6.2831855f) * f / rate;
        double g = 20.0 * std::log10(std::abs(section.Response(w)));
        // A response of zero gives minus infinity here, which the clamp turns into the bottom of
        // the plot; 0 dB ends at 0.5.
        g = g < -20.0 ? -20.0 : (g > 20.0 ? 20.0 : g);
        const double y = (g + 20.0) / 40.0;
        curve[i] = static_cast<float>(y < 0.0 ? 0.0 : (y > 1.0 ? 1.0 : y));
    }
    return true;
}

} // namespace VDSP
