/*
 * Runs a stereo ring modulator block by block. Each block clamps the controls and redesigns the
 * tone shelf; each sample then builds one carrier value shared by both channels, bends the input
 * halves against it, filters the difference and adds the dry signal. Phase, increment and shelf
 * state are kept in the voice between blocks, so the carrier runs on without a break until Reset.
 */
#include "VRingModAnalogS.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VRingModAnalogS, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VRingModAnalogS::ConvertMode, VConvertEnum, "VRingModAnalogS::ConvertMode")

VRingModAnalogS::ConvertMode* VRingModAnalogS::ConvertMode::s_ConvertMode = nullptr;

VRingModAnalogS::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    // The order is tied to the switch in ProcessBuffer: Tri, second here, is mode value 1 and so
    // case 1.
    for (const char* name : {"Sin", "Tri", "Sin3", "Sin9"}) AppendItem(name);
}

VRingModAnalogS::ConvertMode::~ConvertMode() = default;

VRingModAnalogS::ConvertMode* VRingModAnalogS::ConvertMode::GetConvertor()
{
    return MakeClassWideConvertor(s_ConvertMode);
}

void VRingModAnalogS::InitializePorts()
{
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kPitch, MakeRef<VDSPPortControlIn>("Pitch", 0.0f, -6.0f, 6.0f, sc_pitch_relative.get(), nullptr, false));
    AddPort(kTone, MakeRef<VDSPPortControlIn>("Tone", 0.5f, -1.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    // Audio ports are numbered apart from the control ports, so index 0 does not clash with
    // kDrive.
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VRingModAnalogS::Voice::Reset() noexcept
{
    m_phase = 0.0f;
    m_increment = 0.0f;
    m_firstBlock = true;
    m_tone.ClearState();
}

namespace {

// A NaN fails the first comparison and comes out as lo.
inline float Clamp(float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

} // namespace

void VRingModAnalogS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float drive = Clamp(*GetControlInPtr(kDrive), 0.0f, 1.0f);
    const float modeValue = *GetControlInPtr(kMode);
    const float pitch = Clamp(*GetControlInPtr(kPitch), -6.0f, 6.0f);
    const float tone = Clamp(*GetControlInPtr(kTone), -1.0f, 1.0f);
    const float wetValue = *GetControlInPtr(kWetMix);
    const int shape = static_cast<int>(lroundf(Clamp(modeValue, 0.0f, 3.0f)));
    const int len = info->overBlockLength;
    const float invLen = info->invOverBlockLength;

    // Carrier cycles per sample; pitch counts octaves, so 1 doubles the frequency and -1 halves
    // it.
    const float f = info->tuning * info->invOverSampleRate * exp2f(pitch);
    if (m_firstBlock)
    {
        m_phase = 0.0f;
        m_firstBlock = false;
    }
    // After Reset the increment is 0, and the floor keeps 1/F below finite.
    float c = std::fmax(1e-8f, m_increment);
    m_tone.SetCoeffs(VFilterEQCommonSingle::kHighShelf, 3.0f * f, 0.75f, 24.0f * tone);
    if (len <= 0)
    {
        m_increment = c;
        return;
    }
    // The increment glides in a straight line to the new frequency over the block, held to half a
    // cycle per sample.
    const float dC = (Clamp(f, 0.0f, 0.5f) - m_increment) * invLen;
    const float wet = Clamp(wetValue, 0.0f, 1.0f);
    const float F = 4.0f * c;
    const float h = 1.0f - 1.0f / F;
    // The 0.025 keeps E above 0 for the division in K. K equals 16/E, so drive 1 gives E 0.5125
    // and K about 31.2, drive 0 gives 0.0125 and 1280.
    const float E = (drive * drive * drive + 0.025f) * 0.5f;
    const float K = 1.0f / (0.25f * E) * 4.0f;
    const float rest = 1.0f - wet;
    const float wetGain = m_tone.m_compensation * wet;
    // A local copy: the output stores cannot alias it, so its state stays in registers.
    VFilterEQCommonSingle shelf = m_tone;

    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    float phase = m_phase;
    for (int n = 0; n < len; ++n)
    {
        const float N = RoundedTriangle(phase, F, h);
        // The cubic rounds the triangle towards a sine: at N = 1, v is 0.58, close to where v -
        // v^3 peaks, and O is about 1.0.
        const float v = N * 1.16f * 0.5f;
        const float O = 2.6f * (v - v * v * v);
        float w;
        switch (shape)
        {
        case 0: w = O; break;
        case 1: w = N; break;
        case 2: w = 2.0f * O - O * O * O; break;
        default:
        {
            const float s3 = 2.0f * O - O * O * O;
            w = s3 * s3 * s3;
            break;
        }
        }
        const float m = E * w;
        // What the branches give without input; subtracting it makes silence yield 0 whatever the
        // carrier does.
        const float r = PositiveBranch(m + 1.0f) + NegativeBranch(m - 1.0f);
        const float xL = inL[n], xR = inR[n];
        const float qL = xL * 0.25f, qR = xR * 0.25f;
        // With m = -0.5 and input 0.8 the upper branch moves from 0.375 to 0.42, so 0.045 is
        // scaled by K; the lower one stays clipped and cancels.
        const float sL = (PositiveBranch((qL > 0.0f ? qL : 0.0f) * 0.5f + m + 1.0f) +
                          NegativeBranch((qL < 0.0f ? qL : 0.0f) * 0.5f + m - 1.0f) - r) *
                         K;
        const float sR = (PositiveBranch((qR > 0.0f ? qR : 0.0f) * 0.5f + m + 1.0f) +
                          NegativeBranch((qR < 0.0f ? qR : 0.0f) * 0.5f + m - 1.0f) - r) *
                         K;
        float yL, yR;
        shelf.Tick(sL, sR, yL, yR);
        outL[n] = yL * wetGain + xL * rest;
        outR[n] = yR * wetGain + xR * rest;
        phase += c;
        // RoundedTriangle folds the phase only once, so it must stay within 0..1.
        if (phase > 1.0f) phase -= 1.0f;
        c += dC;
    }
    m_tone = shelf;
    m_phase = phase;
    m_increment = c;
}

} // namespace VDSP
