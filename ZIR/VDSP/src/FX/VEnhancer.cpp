/*
 * Splits off the highs, folds their peaks downwards, high-passes the result and adds it to the
 * input. ProcessBuffer redesigns the three filters from the controls at the start of each block,
 * then runs every sample through high-pass, envelope, fold and second high-pass in that order. The
 * filter histories are the state that carries over between blocks, and Reset clears them.
 */
#include "VEnhancer.h"

#include "SongInfo.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VEnhancer, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VEnhancer::ConvertMode, VConvertEnum, "VEnhancer::ConvertMode")

VEnhancer::ConvertMode* VEnhancer::ConvertMode::s_ConvertMode = nullptr;

VEnhancer::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    // The list is emptied first so that the four names take positions 0 to 3, the values
    // FoldFactor is written for.
    ClearItems();
    for (const char* name : {"I", "II", "III", "IV"}) AppendItem(name);
}

VEnhancer::ConvertMode::~ConvertMode() = default;

VEnhancer::ConvertMode* VEnhancer::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

VEnhancer::~VEnhancer() = default;

void VEnhancer::InitializePorts()
{
    AddPort(kFrequency,
            MakeRef<VDSPPortControlIn>("Frequency", "5000 Hz", "1000 Hz", "10000 Hz", sc_frequency.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kAmount, MakeRef<VDSPPortControlIn>("Amount", "0dB", "-24dB", "24dB", sc_amp_log.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

// The converter's amplitude offset comes off inside the exponent, so "0dB"
// reads slightly above unity.
float VEnhancer::Gain(float amount) noexcept { return std::exp2(amount - 0.016367754f); }

// Modes 0 to 3 give 12, -4, -20 and -36. At 12 just rare peaks pass the threshold; a negative
// factor puts it below zero, so much of the negative half is reflected too.
float VEnhancer::FoldFactor(float mode) noexcept { return (1.0f - mode) * 16.0f - 4.0f; }

void VEnhancer::Voice::Reset() noexcept
{
    m_envelope.ClearState();
    m_highPass1.ClearState();
    m_highPass2.ClearState();
    m_unused = 0.0f;
}

void VEnhancer::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float f = *GetControlInPtr(kFrequency);
    const float m = *GetControlInPtr(kMode);
    const float a = Gain(*GetControlInPtr(kAmount));
    const float p = *GetControlInPtr(kWetMix);
    const float invRate = info->invOverSampleRate;
    m_envelope.SetCoeffs(VFilterEQCommonSingle::kLowPass, 80.0f * invRate, 0.707f, 0.0f);
    m_highPass1.SetCoeffs(VFilterEQCommonSingle::kHighPass, f * invRate, 0.707f, 0.0f);
    m_highPass2.SetCoeffs(VFilterEQCommonSingle::kHighPass, f * invRate, 0.707f, 0.0f);
    const float fold = FoldFactor(m);
    // Clamp to 0..1 without a branch: 0.3 gives (0.3 + 1 - 0.7) / 2 = 0.3, 2 gives 1 and -1 gives
    // 0.
    const float wet = (std::fabs(p) + 1.0f - std::fabs(p - 1.0f)) * 0.5f;
    const float dry = 1.0f - wet;

    const int n = info->overBlockLength;
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    // Local copies: the output stores could alias the members, which would
    // keep the histories out of registers.
    VFilterEQCommonSingle h1 = m_highPass1, env = m_envelope, h2 = m_highPass2;
    for (int i = 0; i < n; ++i)
    {
        const float xL = inL[i], xR = inR[i];
        float hL, hR, eL, eR, gL, gR;
        h1.Tick(xL, xR, hL, hR);
        // The envelope follows the rectified highs, so the threshold scales with their level and
        // the fold acts alike on loud and quiet material.
        env.Tick(std::fabs(hL), std::fabs(hR), eL, eR);
        // The part above the threshold is reflected downwards about it.
        // max(0, .) as a compare: fmaxf is a call here; NaN gives 0 either way.
        const float dL = hL - fold * eL, dR = hR - fold * eR;
        const float tL = dL > 0.0f ? dL : 0.0f;
        const float tR = dR > 0.0f ? dR : 0.0f;
        // With a threshold of 0.2 a sample of 0.5 becomes -0.1. The fold is one-sided and so
        // creates an offset and low frequencies, which this filter takes out.
        h2.Tick(hL - 2.0f * tL, hR - 2.0f * tR, gL, gR);
        // The two weights add up to 1, so the input keeps its full level at any mix and the
        // control scales just the added part.
        outL[i] = (gL * a + xL) * wet + xL * dry;
        outR[i] = (gR * a + xR) * wet + xR * dry;
    }
    // The histories must go back to the members, or the next block would start from stale ones and
    // click.
    m_highPass1 = h1;
    m_envelope = env;
    m_highPass2 = h2;
}

} // namespace VDSP
