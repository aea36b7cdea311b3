/*
 * Shifts all frequencies of a signal by the same number of hertz. Each sample is modulated to half
 * the rate by an alternating sign, split into two all-pass branches, multiplied by carriers and
 * recombined by two further sections. Both channels share the sign, phase and gain but keep their
 * own filter states, and Reset restarts the shared values alone.
 */
#include "VFreqShifterS.h"

#include "DSPUtility.h"
#include "ModulationPrimitives.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VFreqShifterS, VDSPNode)

void VFreqShifterS::InitializePorts()
{
    AddPort(kPitch, MakeRef<VDSPPortControlIn>("Pitch", 0.0f, -3.0f, 3.0f, sc_pitch_relative.get(), nullptr, false));
    AddPort(kAmp, MakeRef<VDSPPortControlIn>("Amp", 0.75f, 0.0f, 1.0f, sc_amp.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

float VFreqShifterS::ChainA::Tick(float e) noexcept
{
    const float* c = VDownsampler2Flt::_coef_arr;
    // The innermost call runs first, so the signal passes stages 0 to 3 in order.
    return s[3].Tick(s[2].Tick(s[1].Tick(s[0].Tick(e, c[0]), c[2]), c[4]), c[6]);
}

float VFreqShifterS::ChainB::Tick(float e) noexcept
{
    const float* c = VDownsampler2Flt::_coef_arr;
    return s[2].Tick(s[1].Tick(s[0].Tick(e, c[1]), c[3]), c[5]);
}

void VFreqShifterS::Voice::Reset() noexcept
{
    m_sign = 1.0f;
    m_phase = 0.0f;
    // Starting at zero makes the wet signal fade in over the next block.
    m_gain = 0.0f;
}

void VFreqShifterS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const int len = info->overBlockLength;
    if (len < 1) return;
    const float pitch = *GetControlInPtr(kPitch);
    const float amp = *GetControlInPtr(kAmp);
    const float wet = std::clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f);
    // The 0.5 undoes the alternating sign, and the rest is the shift. With a tuning of 440, pitch
    // 1 shifts up by 440 Hz, pitch -1 down by 220 Hz and pitch 0 not at all.
    const float inc =
        std::clamp(0.5f + info->tuning * (std::exp2(pitch) - 1.0f) * info->invOverSampleRate, 0.0f, 1.0f);
    const float gainStep = (std::max(amp * amp * amp, 0.0f) - m_gain) * info->invOverBlockLength;
    const float halfInc = 0.5f * inc;
    // The filters are never cleared; a tiny offset of alternating sign per
    // block keeps their states out of the subnormal range in silence.
    const float guard = m_guard;
    m_guard = -m_guard;
    const float* in[2] = {GetAudioInPtr(0), GetAudioInPtr(1)};
    float* out[2] = {GetAudioOutPtr(0), GetAudioOutPtr(1)};

    for (int n = 0; n < len; ++n)
    {
        m_sign = -m_sign;
        m_gain += gainStep;
        m_phase += inc;
        // The step is at most 1 and the phase below 1, so one subtraction is enough.
        if (m_phase >= 1.0f) m_phase -= 1.0f;
        const float cA = Modulation::CosineReading(m_phase);
        const float sA = Modulation::SineReading(m_phase);
        const float cB = Modulation::CosineReading(m_phase + halfInc);
        const float sB = Modulation::SineReading(m_phase + halfInc);
        const float wetGain = m_gain * wet;
        for (int ch = 0; ch < 2; ++ch)
        {
            Channel& c = m_channel[ch];
            const float x = in[ch][n];
            const float z = m_sign * (x + guard);
            // Branch B takes the preceding sample and branch A the current one, so this must run
            // before previous is overwritten.
            const float f1 = c.splitB.Tick(c.previous);
            const float f2 = c.splitA.Tick(z);
            c.previous = z;
            const float g = c.g1.Tick(f2 * cB, f1 * cA) + c.g2.Tick(f2 * sB, f1 * sA);
            // The Amp gain acts on the shifted signal alone; the dry part follows the mix.
            out[ch][n] = (1.0f - wet) * x + wetGain * g;
        }
    }
}

} // namespace VDSP
