/*
 * Splits off the upper part of a low-passed signal, multiplies it by a triangle oscillator, adds
 * it back and blends the result with the dry input. The Frequency control sets the oscillator, and
 * the filter corners follow it. Filter states, phase and increment live in the voice and carry
 * over from block to block, so the oscillator runs on without a break.
 */
#include "VDirtyDAC.h"

#include "VRingModAnalogS.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VDirtyDAC, VDSPNode)

void VDirtyDAC::InitializePorts()
{
    AddPort(kFrequency,
            MakeRef<VDSPPortControlIn>("Frequency", "5000 Hz", "1000 Hz", "10000 Hz", sc_frequency.get(), nullptr, false));
    AddPort(kAntiAlias, MakeRef<VDSPPortControlIn>("AntiAlias", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VDirtyDAC::Voice::Reset() noexcept
{
    m_lowPass.ClearState();
    for (VFilterEQCommonSingle& hp : m_highPass) hp.ClearState();
    m_phase = 0.0f;
    // Small but not zero, since the increment is used as a divisor. The first block glides up from
    // here.
    m_increment = 0.0001f;
}

namespace {

// The order of the tests sends NaN to the lower limit.
inline float Clamp(float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

} // namespace

void VDirtyDAC::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float rate = Clamp(*GetControlInPtr(kFrequency), 1000.0f, 10000.0f);
    const float antiAlias = Clamp(*GetControlInPtr(kAntiAlias), 0.0f, 1.0f);
    const float wetValue = *GetControlInPtr(kWetMix);
    const float invRate = info->invOverSampleRate;
    const int len = info->overBlockLength;
    const float invLen = info->invOverBlockLength;

    // AntiAlias moves the corner from 1.5 down to 0.5 times the frequency: at 5000 Hz, from 7500
    // to 2500 Hz.
    m_lowPass.SetCoeffs(VFilterEQCommonSingle::kLowPass, (1.5f - antiAlias) * invRate * rate, 0.707f, 0.0f);
    for (VFilterEQCommonSingle& hp : m_highPass)
        hp.SetCoeffs(VFilterEQCommonSingle::kHighPass, 0.7f * invRate * rate, 0.707f, 0.0f);
    // The floor keeps F above zero for the division that gives h.
    float c = std::fmax(1e-8f, m_increment);
    if (len <= 0)
    {
        m_increment = c;
        return;
    }
    const float wet = Clamp(wetValue, 0.0f, 1.0f);
    const float rest = 1.0f - wet;
    // Spreads the change of frequency evenly over the block to avoid a step. At 5000 Hz and a rate
    // of 48000 the target is about 0.104.
    const float dC = (rate * invRate - m_increment) * invLen;
    // F and h come from the increment at the start of the block and stay fixed while c glides.
    const float F = 4.0f * c;
    const float h = (F - 1.0f) / F;

    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    // Local copies: the output stores cannot alias them, so their state
    // stays in registers.
    VFilterEQCommonSingle low = m_lowPass, high0 = m_highPass[0], high1 = m_highPass[1], high2 = m_highPass[2];
    float phase = m_phase;
    for (int n = 0; n < len; ++n)
    {
        // Both inputs are read before either output is written, so processing in place works.
        const float xL = inL[n], xR = inR[n];
        float lL, lR, hL, hR;
        low.Tick(xL, xR, lL, lR);
        high0.Tick(lL, lR, hL, hR);
        high1.Tick(hL, hR, hL, hR);
        high2.Tick(hL, hR, hL, hR);
        const float g = 4.0f * RoundedTriangle(phase, F, h);
        outL[n] = (hL * g + lL) * wet + xL * rest;
        outR[n] = (hR * g + lR) * wet + xR * rest;
        phase += c;
        // One subtraction is enough as long as the increment stays below 1.
        if (phase > 1.0f) phase -= 1.0f;
        c += dC;
    }
    // The filter copies, phase and increment go back so that the next block continues where this
    // one ended.
    m_lowPass = low;
    m_highPass[0] = high0;
    m_highPass[1] = high1;
    m_highPass[2] = high2;
    m_phase = phase;
    m_increment = c;
}

} // namespace VDSP
