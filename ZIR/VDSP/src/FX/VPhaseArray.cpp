/*
 * Plays up to four parabolic-sine tones whose level follows the stereo input and whose phases that
 * input pushes. ProcessBuffer reads the controls once per block, has Pitches and Amplitudes work
 * out each oscillator's tuning and level, then sums the tones sample by sample through
 * ParabolicSine. The follower state and the four phases carry over between blocks, and Reset
 * clears both.
 */
#include "VPhaseArray.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VPhaseArray, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VPhaseArray::ConvertMode, VConvertEnum, "VPhaseArray::ConvertMode")

VPhaseArray::ConvertMode* VPhaseArray::ConvertMode::s_ConvertMode = nullptr;

VPhaseArray::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    // A name's position is its mode number, so the order must match the cases in Pitches.
    for (const char* name : {"A", "B", "C"}) AppendItem(name);
}

VPhaseArray::ConvertMode::~ConvertMode() = default;

VPhaseArray::ConvertMode* VPhaseArray::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

void VPhaseArray::InitializePorts()
{
    VDSPNode::InitializePorts();
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kPitch, MakeRef<VDSPPortControlIn>("Pitch", 0.0f, -3.0f, 3.0f, sc_pitch_relative.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kStack, MakeRef<VDSPPortControlIn>("Stack", 1.0f, 1.0f, 4.0f, sc_double.get(), nullptr, false));
    AddPort(kWidth, MakeRef<VDSPPortControlIn>("Width", 0.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kSpread, MakeRef<VDSPPortControlIn>("Spread", 0.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kAttack,
            MakeRef<VDSPPortControlIn>("Attack", 0.0464159f, 0.0464159f, 0.2154435f, sc_time_cube.get(), nullptr, false));
    AddPort(kRelease,
            MakeRef<VDSPPortControlIn>("Release", 0.1f, 0.1f, 0.4641589f, sc_time_cube.get(), nullptr, false));
    AddPort(kDepth, MakeRef<VDSPPortControlIn>("Depth", 0.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kDepthComp, MakeRef<VDSPPortControlIn>("DepthComp", 0.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

// Folds a phase in cycles to within a quarter cycle of zero, then evaluates the cubic there. For q
// = 0.4, t becomes 0.1 and u 0.232, giving about 0.571 where a true sine gives 0.588. The floor
// lets negative and large phases in, which the input's push relies on.
float VPhaseArray::ParabolicSine(float q) noexcept
{
    float t = q - std::floor(q);
    if (t > 0.5f) t -= 1.0f;
    if (t > 0.25f) t = 0.5f - t;
    if (t < -0.25f) t = -0.5f - t;
    const float u = 2.32f * t;
    return 2.6f * (u - u * u * u);
}

void VPhaseArray::Pitches(int mode, float P, float c, float out[kOscillators]) noexcept
{
    constexpr float kSemitone = 1.0f / 12.0f;
    out[0] = P;
    switch (mode)
    {
    case 0:
        out[1] = P - c, out[2] = P + c, out[3] = P - 0.5f * c;
        break;
    // The second oscillator stays at P until c passes one semitone, then falls: c = 1 puts it 11
    // semitones below P, the third an octave above and the fourth 7 semitones above.
    case 1:
        out[1] = P + std::clamp(kSemitone - c, -1.0f, 0.0f), out[2] = P + c, out[3] = P + 7.0f * c / 12.0f;
        break;
    default:
        out[1] = P + std::clamp(c - kSemitone, 0.0f, 1.0f), out[2] = P - c, out[3] = P - 5.0f * c / 12.0f;
        break;
    }
}

// A fractional stack fades in the next oscillator: T = 2.5 gives 0.632, 0.632, 0.316 and 0. At T =
// 4 no index equals n, and all four get 0.5. T must be above 0.
void VPhaseArray::Amplitudes(float T, float out[kOscillators]) noexcept
{
    const float n = std::floor(T);
    const float root = std::sqrt(T);
    const float full = 1.0f / root, part = (T - n) / root;
    for (int k = 0; k < kOscillators; ++k)
    {
        const float fk = static_cast<float>(k);
        out[k] = fk < n ? full : (fk == n ? part : 0.0f);
    }
}

void VPhaseArray::Voice::Reset() noexcept
{
    m_follower.m_state = 0.0f;
    std::fill(m_phase, m_phase + kOscillators, 0.0f);
}

void VPhaseArray::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const int mode = static_cast<int>(std::lround(std::clamp(*GetControlInPtr(kMode), 0.0f, 2.0f)));
    const float spread = *GetControlInPtr(kSpread);
    const float c = spread * spread * spread;
    const float depth = *GetControlInPtr(kDepth);
    const float kd = 8.0f * depth * depth * depth;
    const float wet = std::clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f);
    // Stack is held to its range so the amplitudes stay finite.
    const float stack = std::clamp(*GetControlInPtr(kStack), 1.0f, 4.0f);
    const float W = *GetControlInPtr(kWidth);
    m_follower.Initialize(0.05f, 0.25f, info->overSampleRate);

    float pitch[kOscillators], amp[kOscillators], step[kOscillators], left[kOscillators], right[kOscillators];
    Pitches(mode, *GetControlInPtr(kPitch), c, pitch);
    Amplitudes(stack, amp);
    // The two sides' shares add up to the amplitude. Width 0 centres all four; width 1 moves the
    // second to 0.9, the third hard left and the fourth to 0.65.
    const float pan[kOscillators] = {0.5f, 0.5f + 0.4f * W, 0.5f - 0.5f * W, 0.5f + 0.15f * W};
    for (int k = 0; k < kOscillators; ++k)
    {
        step[k] = std::exp2(pitch[k]) * info->tuning * info->invOverSampleRate;
        left[k] = (1.0f - pan[k]) * amp[k];
        right[k] = pan[k] * amp[k];
    }

    const int len = info->overBlockLength;
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    for (int n = 0; n < len; ++n)
    {
        const float xL = inL[n], xR = inR[n];
        for (int k = 0; k < kOscillators; ++k)
        {
            m_phase[k] += step[k];
            if (m_phase[k] > 1.0f) m_phase[k] -= 1.0f;
        }
        float E = m_follower.Step(std::fabs(xL) + std::fabs(xR));
        // The release would otherwise sink into subnormals; far below hearing, it ends.
        if (E < 1e-15f) E = m_follower.m_state = 0.0f;
        // The push shifts only the lookup and is not stored in the phase, so the pitch does not
        // drift. An input of 1 moves it 8 cycles at full depth, 1 cycle at half.
        const float pushL = kd * xL, pushR = kd * xR;
        float L = 0.0f, R = 0.0f;
        for (int k = 0; k < kOscillators; ++k)
        {
            const float o = ParabolicSine(m_phase[k] + ((k & 1) ? pushR : pushL));
            L += left[k] * o;
            R += right[k] * o;
        }
        // A centred oscillator has only half its amplitude on each side; the 2 restores it.
        const float g = 2.0f * E * wet;
        outL[n] = (1.0f - wet) * xL + g * L;
        outR[n] = (1.0f - wet) * xR + g * R;
    }
}

} // namespace VDSP
