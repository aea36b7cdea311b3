/*
 * Compresses one or two channels with a single gain taken from a peak envelope. Each block
 * converts the controls to linear factors, picks the detector signals, and then runs envelope,
 * gain and mix sample by sample. Only the envelope and gain need to carry over between blocks; the
 * other members are rewritten from the ports.
 */
#include "VCompressorFastS.h"

#include "VDSPPortArray.h"
#include "VDSPPortControlIn.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VCompressorFastS, VDSPNode)

void VCompressorFastS::InitializePorts()
{
    VDSPNode::InitializePorts();
    AddPort(kAttack, MakeRef<VDSPPortControlIn>("Attack", "1ms", "0.1ms", "100ms", sc_time_log.get(), nullptr, false));
    AddPort(kRelease, MakeRef<VDSPPortControlIn>("Release", "100ms", "10ms", "2s", sc_time_log.get(), nullptr, false));
    AddPort(kThreshold, MakeRef<VDSPPortControlIn>("Threshold", "-20dB", "-60dB", "0dB", sc_decibel.get(), nullptr, false));
    AddPort(kInGain, MakeRef<VDSPPortControlIn>("InGain", "0.0dB", "-24dB", "24dB", sc_decibel.get(), nullptr, false));
    AddPort(kOutGain, MakeRef<VDSPPortControlIn>("OutGain", "0.0dB", "-24dB", "24dB", sc_decibel.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kRatio, MakeRef<VDSPPortControlIn>("Ratio", "4", "1", "50", sc_double_log.get(), nullptr, false));
    AddPort(kSidechain, MakeRef<VDSPPortControlIn>("Sidechain", "Off", "Off", "On", sc_switch.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortControlOut>("Meter", false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(2, MakeRef<VDSPPortAudioIn>("Sidechain1", false));
    AddPort(3, MakeRef<VDSPPortAudioIn>("Sidechain2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VCompressorFastS::Voice::Reset() noexcept
{
    // About -12 dB, so after a reset the envelope moves from there rather than from silence.
    m_env = 0.25f;
    m_gain = 1.0f;
}

namespace {

inline float Exp10(float x) noexcept { return std::exp2(x * 3.32192809f); }

} // namespace

void VCompressorFastS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const int n = info->overBlockLength;
    const double rate = info->overSampleRate;
    const float thresholdDB = *GetControlInPtr(kThreshold);
    m_threshold = Exp10(thresholdDB / 20.0f);
    m_detectorGain = Exp10(*GetControlInPtr(kInGain) / 20.0f);
    m_outputGain = Exp10(*GetControlInPtr(kOutGain) / 20.0f);
    m_wet = *GetControlInPtr(kWetMix);
    // The port carries the base-2 logarithm of the ratio: 2 means 4 to 1.
    m_ratio = std::exp2(*GetControlInPtr(kRatio));
    const double tA = std::exp2(static_cast<double>(*GetControlInPtr(kAttack)) - 1.0);
    const double tR = std::exp2(static_cast<double>(*GetControlInPtr(kRelease)) - 1.0);
    // Per-sample factors that halve the distance to the target in tA or tR.
    const float cA = static_cast<float>(std::exp(-M_LN2 / (tA * rate)));
    // With tR = 0.05 s at 44100 Hz the factor is 0.999686, which reaches one half after 2205
    // samples.
    const float cR = static_cast<float>(std::exp(-M_LN2 / (tR * rate)));

    const float* inL = GetAudioInPtr(0);
    float* outL = GetAudioOutPtr(0);
    if (!inL || !outL) return;
    // Mono use connects the first input and output only.
    const float* inR = GetAudioInPtr(1);
    float* outR = inR ? GetAudioOutPtr(1) : nullptr;
    const float* detL = inL;
    // A mono signal feeds both detector sides, so the maximum in the loop needs no special case.
    const float* detR = inR ? inR : inL;
    if (*GetControlInPtr(kSidechain) >= 0.5f)
    {
        // Each side is replaced on its own; one that is not connected keeps the main input.
        if (GetAudioInPtr(2)) detL = GetAudioInPtr(2);
        if (GetAudioInPtr(3)) detR = GetAudioInPtr(3);
    }

    const float T = m_threshold, Gin = m_detectorGain, R = m_ratio, w = m_wet;
    const float wetGain = m_outputGain * w, dry = 1.0f - w;
    float env = m_env, gain = m_gain, F = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Taking T as the floor makes the envelope settle at the threshold instead of silence, so
        // an attack starts from there. Gin reaches the detector only, not the audio.
        const float m = std::max(std::max(std::fabs(detL[i] * Gin), std::fabs(detR[i] * Gin)), T);
        const float c = m > env ? cA : cR;
        env = env + (m - env) * (1.0f - c);
        if (T > env)
            gain = 1.0f;
        else
        {
            const float x = 20.0f * std::log10(env);
            // y is the reduction in dB. At a -20 dB threshold and ratio 4, a 0 dB peak should
            // leave at -15 dB, so y = 15 and the gain is 0.178.
            const float y = x - ((x - thresholdDB) / R + thresholdDB);
            gain = Exp10(-0.05f * y);
            // The block's largest reduction drives the meter: 15 dB reads 1 - 15/60 = 0.75.
            F = std::max(F, y);
        }
        const float k = wetGain * gain + dry;
        outL[i] = inL[i] * k;
        if (outR) outR[i] = inR[i] * k;
    }
    m_env = env;
    m_gain = gain;
    *GetControlOutPtr(0) = std::max(0.0f, 1.0f - F / 60.0f);
}

} // namespace VDSP
