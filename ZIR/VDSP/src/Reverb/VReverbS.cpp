/*
 * A stereo reverb with eight parallel damped combs and four all-passes in series per channel.
 * ProcessBuffer derives the delay lengths from size, pinch and squeeze, works out the feedback and
 * mix levels, and then runs both channels from one shared write position. PrepareStream allocates
 * the delay memory and sets m_ready, without which no audio is written. Reset clears the memory
 * and marks the lengths as stale.
 */
#include "VReverbS.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VReverbS, VDSPNode)

const float VReverbS::sc_combTuning[kCombs] = {
    0.0253061f, 0.0269388f, 0.0289569f, 0.0307483f, 0.0322449f, 0.0338095f, 0.0338095f, 0.0353061f,
    0.0258277f, 0.0274603f, 0.0294785f, 0.0312698f, 0.0327664f, 0.0343311f, 0.0343311f, 0.0358277f};
// In seconds, the first half for the left channel and the second for the right. Each right value
// is about 0.00052 s longer, 23 samples at 44100 Hz, so the channels do not ring alike; the combs
// follow the same pattern.
const float VReverbS::sc_allPassTuning[kAllPasses] = {0.0126077f, 0.01f,      0.00773243f, 0.00510204f,
                                                      0.0131293f, 0.0105215f, 0.00825397f, 0.00562358f};

void VReverbS::InitializePorts()
{
    AddPort(kSize, MakeRef<VDSPPortControlIn>("Size", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kDecayTime, MakeRef<VDSPPortControlIn>("Decay-Time", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kDamp, MakeRef<VDSPPortControlIn>("Damp", 0.1f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kPinch, MakeRef<VDSPPortControlIn>("Pinch", 0.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kSqueeze, MakeRef<VDSPPortControlIn>("Squeeze", 0.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kFreeze, MakeRef<VDSPPortControlIn>("Freeze", 0, sc_switch.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 0.25f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("AudIn1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("AudIn2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("AudOut1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("AudOut2", false));
}

namespace {

// Clamps without a branch: 1.5 gives (1.5 + 1 - 0.5) / 2 = 1, -0.5 gives (0.5 + 1 - 1.5) / 2 = 0,
// and 0.3 stays 0.3.
inline float Clamp01(float v) noexcept { return (std::fabs(v) + 1.0f - std::fabs(v - 1.0f)) * 0.5f; }

} // namespace

// s scales every delay, p shortens the combs alone, and q pulls each group towards one common
// length. With s = 1, p = q = 0 and 44100 Hz the first comb is 1116 + 5 = 1121 samples. The added
// 5 keeps a length from reaching 0 at size 0, where a read would hit the slot about to be written.
void VReverbS::ComputeLengths(float s, float p, float q, float rate, int combs[kCombs],
                              int allPasses[kAllPasses]) noexcept
{
    const float D = s * rate;
    const float E = Clamp01(1.0f - p) * D;
    for (int j = 0; j < kCombs; ++j)
        combs[j] = static_cast<int>(std::round((sc_combTuning[j] * (1.0f - q) + 0.03175f * q) * E + 5.0f));
    for (int j = 0; j < kAllPasses; ++j)
        allPasses[j] = static_cast<int>(std::round((sc_allPassTuning[j] * (1.0f - q) + 0.0091f * q) * D + 5.0f));
}

void VReverbS::Voice::PrepareStream(SongInfo* info)
{
    if (!info) return;
    m_maxDelay = 5.0f;
    const int n = static_cast<int>(std::round(info->overSampleRate * 5.0f));
    bool ok = true;
    // SetSize stands before && ok so that it still runs for the remaining buffers after one has
    // failed.
    for (VBufferPow2& b : m_combBuffers) ok = b.SetSize(static_cast<std::uint32_t>(n > 1 ? n : 1)) && ok;
    const int half = n / 2;
    for (VBufferPow2& b : m_allPassBuffers) ok = b.SetSize(static_cast<std::uint32_t>(half > 1 ? half : 1)) && ok;
    m_ready = ok;
}

void VReverbS::Voice::Reset() noexcept
{
    m_writePosition = 0;
    m_size = m_pinch = m_squeeze = 0.0f;
    for (int j = 0; j < kCombs; ++j)
    {
        m_combBuffers[j].Clear();
        m_combStates[j] = 0.0f;
    }
    for (VBufferPow2& b : m_allPassBuffers) b.Clear();
    m_damping = m_inputGain = m_feedback = 0.0f;
    // Forces new lengths in the next block, even if the controls come out equal to the zeros set
    // above.
    m_lengthsValid = false;
}

void VReverbS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    if (!info) return;
    const float size = Clamp01(*GetControlInPtr(kSize));
    // The cube spreads out the small sizes: 0.5 gives 0.375 and 1 gives 3. The longest comb is
    // then about 0.11 s, far below the 5 s allocated.
    const float s = size * size * size * 3.0f;
    const float p = Clamp01(*GetControlInPtr(kPinch)) * 0.98f;
    const float q = Clamp01(*GetControlInPtr(kSqueeze)) * 0.98f;
    if (!m_lengthsValid || s != m_size || p != m_pinch || q != m_squeeze)
    {
        m_size = s;
        m_pinch = p;
        m_squeeze = q;
        ComputeLengths(s, p, q, info->overSampleRate, m_combLengths, m_allPassLengths);
        m_lengthsValid = true;
    }
    m_allPassGain = 0.5f;
    if (*GetControlInPtr(kFreeze) >= 0.5f)
    {
        // With feedback and damping both at 1 a comb writes back exactly what it read, so the tail
        // neither fades nor darkens, and the zero input gain keeps new sound out.
        m_feedback = 1.0f;
        m_inputGain = 0.0f;
        m_damping = 1.0f;
    }
    else
    {
        m_feedback = Clamp01(*GetControlInPtr(kDecayTime)) * 0.99f;
        m_inputGain = 1.0f;
        // This is the smoothing factor of the low-pass in each comb: 1 passes the signal
        // unchanged, smaller values dull it.
        m_damping = 1.0f - Clamp01(*GetControlInPtr(kDamp));
    }
    const float wetMix = *GetControlInPtr(kWetMix);
    // Both shares are full at 0.5; below it the wet share falls, above it the dry one. At 0.25 the
    // dry share is 1 and the wet 0.5, times 0.125 to make up for the sum of eight combs.
    const float wet = Clamp01(2.0f * wetMix) * 0.125f;
    const float dry = Clamp01(2.0f - 2.0f * wetMix);
    const int len = info->overBlockLength;
    if (len < 1) return;

    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    if (!m_ready || !outL || !outR) return;

    float* comb[kCombs];
    std::uint32_t combMask[kCombs], combLength[kCombs];
    for (int j = 0; j < kCombs; ++j)
    {
        comb[j] = m_combBuffers[j].Data();
        combMask[j] = m_combBuffers[j].Mask();
        combLength[j] = static_cast<std::uint32_t>(m_combLengths[j]);
    }
    float* allPass[kAllPasses];
    std::uint32_t allPassMask[kAllPasses], allPassLength[kAllPasses];
    for (int j = 0; j < kAllPasses; ++j)
    {
        allPass[j] = m_allPassBuffers[j].Data();
        allPassMask[j] = m_allPassBuffers[j].Mask();
        allPassLength[j] = static_cast<std::uint32_t>(m_allPassLengths[j]);
    }
    const float feedback = m_feedback, damping = m_damping, inputGain = m_inputGain, g = m_allPassGain;
    float guard = m_antiDenormal;
    std::uint32_t n = static_cast<std::uint32_t>(m_writePosition);

    // One channel's combs and all-passes from its cross-mixed input.
    auto channel = [&](int firstComb, int firstAllPass, float x) noexcept {
        float sum = 0.0f;
        for (int j = firstComb; j < firstComb + 8; ++j)
        {
            // The subtraction may wrap below zero; the mask brings it back into the buffer. With
            // mask 7, position 2 and length 5 the read lands on slot 5.
            const float y = comb[j][(n - combLength[j]) & combMask[j]];
            m_combStates[j] = m_combStates[j] + (y - m_combStates[j]) * damping;
            comb[j][n & combMask[j]] = m_combStates[j] * feedback + x;
            // The sum takes the delayed sample before damping, so the low-pass is heard from the
            // next pass on.
            sum += y;
        }
        float a = sum;
        for (int j = firstAllPass; j < firstAllPass + 4; ++j)
        {
            // Storing a + g * y with the same g makes this a true all-pass: it smears the sound in
            // time and leaves the level of each frequency alone.
            const float y = allPass[j][(n - allPassLength[j]) & allPassMask[j]] - g * a;
            allPass[j][n & allPassMask[j]] = a + g * y;
            a = y;
        }
        return a;
    };

    for (int i = 0; i < len; ++i)
    {
        const float o = guard;
        guard = -guard;
        // Advanced once per frame, ahead of both channels, which must use the same position. The
        // combs are all sized alike, so one comb's mask serves for the wrap, and the all-passes
        // apply their own.
        n = (n + 1u) & combMask[0];
        // Both inputs are read before either output is written, so a frame still comes out right
        // when they share memory.
        const float L = inL[i], R = inR[i];
        const float dryL = 0.8f * L + 0.2f * R;
        const float dryR = 0.2f * L + 0.8f * R;
        const float aL = channel(0, 0, inputGain * dryL - o);
        const float aR = channel(8, 4, inputGain * dryR - o);
        outL[i] = (0.8f * aL + 0.2f * aR) * wet + dryL * dry;
        outR[i] = (0.2f * aL + 0.8f * aR) * wet + dryR * dry;
    }
    m_antiDenormal = guard;
    m_writePosition = static_cast<int>(n);
}

} // namespace VDSP
