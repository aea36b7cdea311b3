/*
 * Cuts a band out of a stereo signal, drives it through a saturator, holds and quantises it,
 * smooths the steps with a tone filter and adds it back to the rest of the input. The sum loses
 * its DC part and is mixed with the untouched input. Filter corners, level count and hold rate are
 * worked out once per block, while the four gains glide sample by sample. Filter, hold and gain
 * state carries over between blocks, so blocks must be run in order.
 */
#include "VBitCrusherS.h"

#include "SoftSaturator.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VBitCrusherS, VDSPNode)

void VBitCrusherS::InitializePorts()
{
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", "0db", "-oodb", "50db", sc_amp.get(), nullptr, false));
    AddPort(kFreq, MakeRef<VDSPPortControlIn>("Freq", "18KHz", "20Hz", "18KHz", sc_frequency_log.get(), nullptr, false));
    // The range runs from 16 down to 1, so turning the control up lowers the resolution.
    AddPort(kBits, MakeRef<VDSPPortControlIn>("Bits", 16.0f, 16.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kLPFreq, MakeRef<VDSPPortControlIn>("LPFreq", "18KHz", "20Hz", "18KHz", sc_frequency_log.get(), nullptr, false));
    AddPort(kHPFreq, MakeRef<VDSPPortControlIn>("HPFreq", "20Hz", "20Hz", "18KHz", sc_frequency_log.get(), nullptr, false));
    AddPort(kDirty, MakeRef<VDSPPortControlIn>("Dirty", "0db", "-oodb", "0db", sc_amp.get(), nullptr, false));
    AddPort(kClean, MakeRef<VDSPPortControlIn>("Clean", "0db", "-oodb", "0db", sc_amp.get(), nullptr, false));
    AddPort(kTone, MakeRef<VDSPPortControlIn>("Tone", "18KHz", "20Hz", "18KHz", sc_frequency_log.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VBitCrusherS::Voice::Reset() noexcept
{
    // A full phase makes the first sample after a reset take a fresh held value, so the zeros set
    // below are not held.
    m_holdPhase = 1.0f;
    m_heldL = m_heldR = 0.0f;
    m_bandLowL = m_bandLowR = m_bandHighL = m_bandHighR = 0.0f;
    m_dcL = m_dcR = m_toneL = m_toneR = 0.0f;
    m_drive = 0.0f;
    m_dirty = m_clean = m_wet = 1.0f;
    m_offset = 1e-8f;
}

namespace {

// A value that is not a number fails the first comparison and gives lo, which keeps bad port
// values out of the filter state.
inline float Clamp(float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

// The one-pole coefficient of a corner given as v (2^(v+1) Hz), held to the
// port's range.
inline float Corner(float v, float invRate) noexcept
{
    // The limits 3.321928 and 13.135709 give 20 Hz and about 18000 Hz.
    const float hz = exp2f(Clamp(v, 3.321928f, 13.135709f) + 1.0f);
    return 1.0f - std::exp(-6.2831855f * hz * invRate);
}

} // namespace

void VBitCrusherS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float invRate = info->invOverSampleRate;
    const int len = info->overBlockLength;
    const float k = info->invOverBlockLength;

    const float cLp = Corner(*GetControlInPtr(kLPFreq), invRate);
    const float cHp = Corner(*GetControlInPtr(kHPFreq), invRate);
    const float cTone = Corner(*GetControlInPtr(kTone), invRate);
    // 12.566 is 2 pi times 2, so the DC tracker has a 2 Hz corner.
    m_dcCoeff = 1.0f - std::exp(-12.566371f * invRate);
    const float levels = exp2f(Clamp(*GetControlInPtr(kBits), 1.0f, 16.0f));
    const float invLevels = 1.0f / levels;
    const float freq = Clamp(*GetControlInPtr(kFreq), 3.321928f, 13.135709f);
    // Two held values per cycle of Freq: 1000 Hz at 48000 Hz steps by about 0.0417, a new value
    // every 24 samples. The cap at 1 means at most one per sample.
    const float holdIncrement = Clamp(2.0f * exp2f(freq + 1.0f) * invRate, 0.0f, 1.0f);

    const auto cube = [](float v) { return std::fmax(v * v * v, 0.0f); };
    const float wet = Clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f);
    // The gain is the cube of the port value: 0.5 gives 0.125, and the limit 6.812921 gives about
    // 316, which is 50 dB.
    const float drive = cube(Clamp(*GetControlInPtr(kDrive), 0.0f, 6.812921f));
    const float dirty = cube(Clamp(*GetControlInPtr(kDirty), 0.0f, 1.0f));
    const float clean = cube(Clamp(*GetControlInPtr(kClean), 0.0f, 1.0f));
    const float dWet = (wet - m_wet) * k;
    const float dDrive = (drive - m_drive) * k;
    const float dDirty = (dirty - m_dirty) * k;
    const float dClean = (clean - m_clean) * k;

    // The recursions decay towards a tiny offset of alternating sign, never
    // into subnormals.
    m_offset = -m_offset;
    const float offset = m_offset;

    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    for (int n = 0; n < len; ++n)
    {
        m_drive += dDrive;
        m_dirty += dDirty;
        m_clean += dClean;
        m_wet += dWet;
        const float xL = inL[n], xR = inR[n];
        m_bandLowL += cLp * (xL + offset - m_bandLowL);
        m_bandLowR += cLp * (xR + offset - m_bandLowR);
        // The second low-pass is fed by the first, and taking it away leaves what lies between the
        // two corners; the band is formed again after the update so that it uses the new state.
        const float bL = m_bandLowL - m_bandHighL, bR = m_bandLowR - m_bandHighR;
        m_bandHighL += cHp * bL;
        m_bandHighR += cHp * bR;
        const float bandL = m_bandLowL - m_bandHighL, bandR = m_bandLowR - m_bandHighR;
        m_holdPhase += holdIncrement;
        if (m_holdPhase >= 1.0f)
        {
            m_holdPhase -= 1.0f; // the increment is at most 1: the whole part is 1
            // Adding 0.5 before the floor rounds to the nearest step of 1 / levels: at 2 bits, 0.3
            // becomes floor(1.7) / 4 = 0.25.
            m_heldL = std::floor(SoftSaturator::Saturate(m_drive * bandL) * levels + 0.5f) * invLevels;
            m_heldR = std::floor(SoftSaturator::Saturate(m_drive * bandR) * levels + 0.5f) * invLevels;
        }
        m_toneL += cTone * (m_heldL + offset - m_toneL);
        m_toneR += cTone * (m_heldR + offset - m_toneR);
        // The input less the band is what the crusher did not take, so Clean scales that remainder
        // and not the whole dry signal.
        const float yL = m_clean * (xL - bandL) + m_dirty * m_toneL;
        const float yR = m_clean * (xR - bandR) + m_dirty * m_toneR;
        const float eL = yL - m_dcL, eR = yR - m_dcR;
        m_dcL += m_dcCoeff * (eL + offset);
        m_dcR += m_dcCoeff * (eR + offset);
        // Both inputs were copied at the top of the loop, so writing the outputs in place does not
        // disturb the other channel.
        outL[n] = (1.0f - m_wet) * xL + m_wet * eL;
        outR[n] = (1.0f - m_wet) * xR + m_wet * eR;
    }
    // An empty block leaves the gains where they were, so the next real block still glides instead
    // of jumping.
    if (len > 0)
    {
        // Land exactly on the targets, so a dry mix of 0 is the input bit for bit.
        m_drive = drive;
        m_dirty = dirty;
        m_clean = clean;
        m_wet = wet;
    }
}

} // namespace VDSP
