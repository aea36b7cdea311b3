/*
 * Saturates a driven stereo input and multiplies it by one modulator shared by both sides.
 * ProcessBuffer reads the controls once per block and ramps gain and oscillator increment linearly
 * from where the last block ended, so control changes do not step. Reset makes the next block
 * start the oscillator afresh.
 */
#include "VRingModS.h"

#include "RingModulator.h"
#include "SoftSaturator.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VRingModS, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VRingModS::ConvertMode, VConvertEnum, "VRingModS::ConvertMode")

VRingModS::ConvertMode* VRingModS::ConvertMode::s_ConvertMode = nullptr;

VRingModS::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    // The order sets the mode numbers 0 to 6 that ProcessBuffer clamps to and passes to
    // RingModulator.
    for (const char* name : {"Sin", "Tri", "Saw", "Sqr", "Prb", "White", "Pink"}) AppendItem(name);
}

VRingModS::ConvertMode::~ConvertMode() = default;

VRingModS::ConvertMode* VRingModS::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

void VRingModS::InitializePorts()
{
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", 1.0f, 0.0f, 3.0f, sc_amp.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kPitch, MakeRef<VDSPPortControlIn>("Pitch", 0.0f, -6.0f, 6.0f, sc_pitch_relative.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VRingModS::Voice::Reset() noexcept
{
    m_mode = -1;
    m_currentIncrement = 0.0f;
    m_gain = 1.0f;
    m_firstBlock = true;
}

namespace {

// A NaN fails the first comparison and comes out as lo, so the rounding to a mode number gets a
// finite value.
inline float Clamp(float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

} // namespace

void VRingModS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float drive = Clamp(*GetControlInPtr(kDrive), 0.0f, 3.0f);
    const float modeValue = *GetControlInPtr(kMode);
    const float pitch = Clamp(*GetControlInPtr(kPitch), -6.0f, 6.0f);
    const float wetValue = *GetControlInPtr(kWetMix);
    const int len = info->overBlockLength;
    const float invLen = info->invOverBlockLength;

    const int mode = static_cast<int>(lroundf(Clamp(modeValue, 0.0f, 6.0f)));
    // Cycles per sample, held to half the sample rate. With a tuning of 440 and a rate of 44100,
    // pitch 1 gives about 0.01995, while pitch 6 would give 0.639 and is held at 0.5.
    const float target = Clamp(exp2f(pitch) * info->tuning * info->invOverSampleRate, 0.0f, 0.5f);
    if (mode != m_mode || m_firstBlock)
    {
        m_oscillator.init(RingModulator::OscillatorCode(mode), target, true);
        m_mode = mode;
        m_firstBlock = false;
    }
    const float gainTarget = std::fmax(drive * drive * drive, 0.0f);
    // The steps are added before use, so the last sample of the block reaches the target. After
    // Reset, a drive of 2 ramps the gain from 1 to 8.
    const float dg = (gainTarget - m_gain) * invLen;
    const float df = (target - m_currentIncrement) * invLen;
    const float wet = Clamp(wetValue, 0.0f, 1.0f);

    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    float f = m_currentIncrement;
    float gain = m_gain;
    for (int n = 0; n < len; ++n)
    {
        f += df;
        gain += dg;
        const float yL = SoftSaturator::Saturate(inL[n] * gain);
        const float yR = SoftSaturator::Saturate(inR[n] * gain);
        const float m = RingModulator::Modulator(m_oscillator, mode, f);
        // Wet 0 gives a factor of 1; at wet 0.5 a modulator value of -1 cancels the signal.
        const float k = wet * m + 1.0f - wet;
        outL[n] = yL * k;
        outR[n] = yR * k;
    }
    // An empty block leaves the ramp's starting points alone.
    if (len > 0)
    {
        m_currentIncrement = f;
        m_gain = gain;
    }
}

} // namespace VDSP
