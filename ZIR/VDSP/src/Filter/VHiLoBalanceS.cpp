/*
 * Splits each of two channels into a low and a high part and mixes them back with weights set by
 * one balance value. For each block the voice turns the control values into four targets through
 * the static helpers, ramps its glide values towards them and filters sample by sample, carrying
 * glide, filter state and offset into the next block. It then publishes its two end gains through
 * atomics, which the array form of the display curves reads.
 */
#include "VHiLoBalanceS.h"

#include "SongInfo.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VHiLoBalanceS, VDSPNode)

VHiLoBalanceS::~VHiLoBalanceS() = default;

void VHiLoBalanceS::InitializePorts()
{
    AddPort(kBalance, MakeRef<VDSPPortControlIn>("Balance", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kCrossover,
            MakeRef<VDSPPortControlIn>("Crossover", "1KHz", "20Hz", "20KHz", sc_frequency_log.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

namespace {

// Clamps without a branch: 1.5 gives (1.5 + 1 - 0.5) / 2 = 1, and -0.5 gives (0.5 + 1 - 1.5) / 2 =
// 0.
inline float Clamp01(float p) noexcept { return (std::fabs(p) + 1.0f - std::fabs(p - 1.0f)) * 0.5f; }

} // namespace

void VHiLoBalanceS::Gains(float balance, float& low, float& high) noexcept
{
    // The clamp keeps the angle within a quarter turn, over which the low gain falls while the
    // high gain rises and their squares add up to 2.
    const float angle = static_cast<float>(Clamp01(balance) * M_PI / 2.0);
    low = std::cos(angle) * 1.4142135f;
    high = std::sin(angle) * 1.4142135f;
}

float VHiLoBalanceS::Coefficient(float crossover, float invRate) noexcept
{
    // 4 pi rather than 2 pi: the audible split lies an octave above the knob.
    const float f = std::exp2(crossover + 1.0f);
    // With f = 1000 and a rate of 48000 the exponent is about -0.262, which gives a coefficient of
    // about 0.23.
    return 1.0f - std::exp(-12.566371f * f * invRate);
}

float VHiLoBalanceS::CrossoverPosition(float crossover) noexcept
{
    const float f = std::exp2(crossover + 1.0f);
    // Below 1 Hz the logarithm turns negative, so the position is held at 0. 1 kHz lands at 6.908
    // / 9.903, about 0.70.
    if (f < 1.0f) return 0.0f;
    const float xc = std::log(f) / 9.903487f;
    return xc < 1.0f ? xc : 1.0f;
}

float VHiLoBalanceS::CurveValue(int part, float x, float xc, float gain) noexcept
{
    if (x <= xc - 0.1f) return part == 0 ? gain : 0.0f;
    if (x >= xc + 0.1f) return part == 0 ? 0.0f : gain;
    // The phase runs from 0 at xc - 0.1 to pi/2 at xc + 0.1, so both curves join their flat ends
    // without a jump and cross at xc with 0.707 of their gain.
    const float phase = (x - xc + 0.1f) * static_cast<float>(M_PI) / 0.4f;
    return gain * (part == 0 ? std::cos(phase) : std::sin(phase));
}

void VHiLoBalanceS::Voice::Reset() noexcept
{
    m_glide[kCoeff] = 0.1f;
    // With the wet share at 0 the next block fades in from the plain input instead of jumping to
    // the filtered sound.
    m_glide[kLowGain] = m_glide[kHighGain] = m_glide[kWet] = 0.0f;
    m_state[0] = m_state[1] = 0.0f;
    m_shownGain[0].store(0.0f, std::memory_order_relaxed);
    m_shownGain[1].store(0.0f, std::memory_order_relaxed);
}

void VHiLoBalanceS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    float target[kGlideCount];
    target[kCoeff] = Coefficient(*GetControlInPtr(kCrossover), info->invOverSampleRate);
    Gains(*GetControlInPtr(kBalance), target[kLowGain], target[kHighGain]);
    target[kWet] = Clamp01(*GetControlInPtr(kWetMix));
    const int n = info->overBlockLength;
    if (n < 1) return;
    float step[kGlideCount];
    // Each ramp starts from the value actually reached, so rounding left over from one block is
    // absorbed by the next.
    for (int i = 0; i < kGlideCount; ++i) step[i] = (target[i] - m_glide[i]) * info->invOverBlockLength;

    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    float k = m_glide[kCoeff], gl = m_glide[kLowGain], gh = m_glide[kHighGain], w = m_glide[kWet];
    float sL = m_state[0], sR = m_state[1];
    float d = m_offset;
    for (int i = 0; i < n; ++i)
    {
        k += step[kCoeff];
        gl += step[kLowGain];
        gh += step[kHighGain];
        w += step[kWet];
        const float xL = inL[i], xR = inR[i];
        // The high part is taken against the state of the previous sample, the low part is the
        // state after the update; swapping these two lines changes the filter.
        const float hiL = xL - sL;
        sL = k * hiL + (sL - d); // the offset off the critical path
        const float hiR = xR - sR;
        sR = k * hiR + (sR - d);
        d = -d;
        outL[i] = xL * (1.0f - w) + (hiL * gh + sL * gl) * w;
        outR[i] = xR * (1.0f - w) + (hiR * gh + sR * gl) * w;
    }
    m_glide[kCoeff] = k;
    m_glide[kLowGain] = gl;
    m_glide[kHighGain] = gh;
    m_glide[kWet] = w;
    m_state[0] = sL;
    m_state[1] = sR;
    m_offset = d;
    // Relaxed order is enough because each gain stands alone and guards no other data.
    m_shownGain[0].store(gl, std::memory_order_relaxed);
    m_shownGain[1].store(gh, std::memory_order_relaxed);
}

bool VHiLoBalanceS::GetDisplayVisualisationPart(int part, std::vector<float>& curve) const
{
    if (part != 0 && part != 1) return false;
    float low = 0.0f, high = 0.0f;
    Gains(GetControlIn(kBalance)->GetValue(), low, high);
    // The factor brings the largest gain, 1.414, to about 0.99, so the curve stays below 1.
    const float gain = (part == 0 ? low : high) * 0.7f;
    const float xc = CrossoverPosition(GetControlIn(kCrossover)->GetValue());
    const float n = static_cast<float>(curve.size());
    for (size_t i = 0; i < curve.size(); ++i) curve[i] = CurveValue(part, static_cast<float>(i) / n, xc, gain);
    return true;
}

bool VHiLoBalanceS::GetDisplayVisualisationPart(int part, VArray2<float>& out)
{
    // Two rows are needed: row 0 takes the x positions and row 1 the curve values.
    if ((part != 0 && part != 1) || out.Rows() < 2) return false;
    const auto* voice = static_cast<const Voice*>(GetVoice(0));
    if (!voice) return false;
    const float gain = voice->m_shownGain[part].load(std::memory_order_relaxed) * 0.7f;
    const float xc = CrossoverPosition(GetControlIn(kCrossover)->GetValue());
    const float n = static_cast<float>(out.Columns());
    for (int i = 0; i < out.Columns(); ++i)
    {
        const float x = static_cast<float>(i) / n;
        out(0, i) = x;
        out(1, i) = CurveValue(part, x, xc, gain);
    }
    return true;
}

bool VHiLoBalanceS::GetDisplayVisualisation(VArray2<float>& out) { return GetDisplayVisualisationPart(0, out); }

} // namespace VDSP
