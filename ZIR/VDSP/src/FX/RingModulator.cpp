/*
 * Multiplies the input by one oscillator reading per frame and passes the product through the DC
 * filter. Initialize stores the frequency and mode, while the block forms of Process move the
 * running increment towards TargetIncrement and take their samples from Modulator. The oscillator,
 * the increment and the filter carry over from block to block, and the mono and stereo forms share
 * them.
 */
#include "RingModulator.h"

#include "DSPUtility.h"

namespace VDSP {

namespace {

// clamp(x, 0, 0.5); a value that is not a number gives 0.
inline float HoldIncrement(float x) noexcept { return x > 0.0f ? (x < 0.5f ? x : 0.5f) : 0.0f; }

// The held value changes each time twice the accumulated increment crosses
// an integer.
inline bool AdvanceHold(VOscSingle& osc, float f) noexcept
{
    // At f = 0.01 the phase gains 0.02 per sample, so a new noise value comes every 50 samples,
    // two per cycle.
    osc.m_sawPhase += 2.0f * f;
    // Written as a negated test so that a phase that is not a number returns here and does not
    // reach the integer cast.
    if (!(osc.m_sawPhase >= 1.0f)) return false;
    osc.m_sawPhase -= static_cast<float>(static_cast<int>(osc.m_sawPhase));
    return true;
}

} // namespace

int RingModulator::OscillatorCode(int mode) noexcept
{
    static constexpr int kCodes[kModeCount] = {VOscSingle::kSine,     VOscSingle::kTriangle, VOscSingle::kSaw,
                                               VOscSingle::kSquare,   VOscSingle::kParabola, VOscSingle::kWhite,
                                               VOscSingle::kPink};
    return mode >= 0 && mode < kModeCount ? kCodes[mode] : -1;
}

float RingModulator::Modulator(VOscSingle& osc, int mode, float f) noexcept
{
    switch (mode)
    {
    case kSine:
    {
        osc.m_sawPhase += f;
        if (osc.m_sawPhase >= 1.0f) osc.m_sawPhase -= 1.0f;
        // Phase 0.25 gives position 1536. The blend also reads entry i + 1, so phases just below 1
        // touch entry 3072.
        const float position = 1024.0f + osc.m_sawPhase * 2048.0f;
        const int i = static_cast<int>(position);
        const float w = position - static_cast<float>(i);
        return VTrig::ms_sin_tab[i] + w * (VTrig::ms_sin_tab[i + 1] - VTrig::ms_sin_tab[i]);
    }
    case kTriangle: return osc.tickTri(f);
    case kSaw: return osc.tickSaw(f);
    case kSquare: return osc.tickSqrPwm(f, 0.5f);
    case kParabola: return osc.tickPrb(f);
    case kWhiteNoise:
        // In the noise modes the saw accumulator stores the held value between calls.
        if (AdvanceHold(osc, f)) osc.m_sawAccumulator = osc.Noise().white();
        return osc.m_sawAccumulator;
    case kPinkNoise:
        if (AdvanceHold(osc, f)) osc.m_sawAccumulator = osc.Noise().pink();
        return osc.m_sawAccumulator;
    default: return 0.0f;
    }
}

void RingModulator::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_dcFilter.SetSampleRate(rate, baseRate, overSampleFactor);
}

float RingModulator::TargetIncrement() const noexcept { return HoldIncrement(m_frequency * m_invSampleRate); }

void RingModulator::Initialize(float frequency, OscillatorMode mode) noexcept
{
    m_frequency = frequency;
    const int held = mode < kSine ? kSine : (mode > kPinkNoise ? kPinkNoise : mode);
    // An unchanged mode leaves the oscillator running, so a new frequency alone does not break its
    // phase.
    if (held == m_mode) return;
    m_mode = static_cast<OscillatorMode>(held);
    m_oscillator.init(OscillatorCode(held), TargetIncrement(), true);
}

void RingModulator::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                            float glide) noexcept
{
    const float step = (TargetIncrement() - m_currentIncrement) * glide;
    float f = m_currentIncrement;
    const int mode = m_mode;
    for (unsigned i = 0; i < count; ++i)
    {
        f += step;
        // Taken once per frame for both channels; a second call would advance the oscillator twice
        // and double the pitch.
        const float m = Modulator(m_oscillator, mode, f);
        outL[i] = inL[i] * m;
        outR[i] = inR[i] * m;
    }
    m_currentIncrement = f;
    m_dcFilter.Process(outL, outR, outL, outR, count);
}

void RingModulator::Process(const float* in, float* out, unsigned count, float glide) noexcept
{
    const float step = (TargetIncrement() - m_currentIncrement) * glide;
    float f = m_currentIncrement;
    const int mode = m_mode;
    for (unsigned i = 0; i < count; ++i)
    {
        f += step;
        out[i] = in[i] * Modulator(m_oscillator, mode, f);
    }
    m_currentIncrement = f;
    m_dcFilter.Process(out, out, count);
}

} // namespace VDSP
