/*
 * Applies one gain to two channels, ramped linearly across each block from the gain the previous
 * block ended on. The port value passes through AmpLogGain once per block, and m_gain carries the
 * ramp from block to block.
 */
#include "VAmpS.h"

#include "SongInfo.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VAmpS, VDSPNode)

float AmpLogGain(float value) noexcept
{
    // The converter adds the same offset when it turns decibels into values.
    constexpr float kOffset = 0.016367754f;
    // A NaN fails the first comparison and ends up at -10, which comes out as silence.
    const float v = value > -10.0f ? (value < 10.0f ? value : 10.0f) : -10.0f;
    // Values below about -5.93 fall under the offset and give exactly 0.
    const float g = std::exp2(v) - kOffset;
    return g > 0.0f ? g : 0.0f;
}

VAmpS::~VAmpS() = default;

void VAmpS::InitializePorts()
{
    AddPort(kAmp, MakeRef<VDSPPortControlIn>("Amp", "0 dB", "-oo dB", "36 dB", sc_amp_log.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VAmpS::Voice::Reset() noexcept { m_gain = 0.0f; }

void VAmpS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float target = AmpLogGain(*GetControlInPtr(kAmp));
    const int n = info->overBlockLength;
    if (n < 1) return;
    const float step = (target - m_gain) * info->invOverBlockLength;
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    float g = m_gain;
    for (int i = 0; i < n; ++i)
    {
        // Stepping before use lets the last sample reach the target: from 0 to 1 over four samples
        // the gains are 0.25, 0.5, 0.75 and 1.
        g += step;
        outL[i] = g * inL[i];
        outR[i] = g * inR[i];
    }
    m_gain = g;
}

} // namespace VDSP
