/*
 * Blends each of two channels with the other by a width and scales the result by a gain. Both
 * targets are read once per block, the gain through AmpLogGain, and m_gain and m_width carry the
 * ramps from one block to the next.
 */
#include "VStereoMixer.h"

#include "SongInfo.h"
#include "VAmpS.h"

namespace VDSP {

V_IMPLEMENT_CLASS(VStereoMixer, VDSPNode)

VStereoMixer::~VStereoMixer() = default;

void VStereoMixer::InitializePorts()
{
    AddPort(kAmp, MakeRef<VDSPPortControlIn>("Amp", "0 dB", "-oo dB", "18 dB", sc_amp_log.get(), nullptr, false));
    AddPort(kWidth, MakeRef<VDSPPortControlIn>("Width", 1.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VStereoMixer::Voice::Reset() noexcept
{
    // The next block rises from silence, with the width gliding from full stereo.
    m_gain = 0.0f;
    m_width = 1.0f;
}

void VStereoMixer::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float gainTarget = AmpLogGain(*GetControlInPtr(kAmp));
    const float width = *GetControlInPtr(kWidth);
    const float widthTarget = width > 0.0f ? width : 0.0f;
    const int n = info->overBlockLength;
    if (n < 1) return;
    const float gainStep = (gainTarget - m_gain) * info->invOverBlockLength;
    const float widthStep = (widthTarget - m_width) * info->invOverBlockLength;
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    float g = m_gain, w = m_width;
    for (int i = 0; i < n; ++i)
    {
        w += widthStep;
        g += gainStep;
        // The weights b and 1 - b add up to 1, so a signal equal in both channels keeps its level
        // at any width. Width 0.5 gives 0.75 of the own channel and 0.25 of the other.
        const float b = 0.5f * w + 0.5f;
        // Both inputs are read first because each output needs both, even when the buffers are
        // shared.
        const float l = inL[i], r = inR[i];
        outL[i] = (l * b + r * (1.0f - b)) * g;
        outR[i] = (l * (1.0f - b) + r * b) * g;
    }
    m_gain = g;
    m_width = w;
}

} // namespace VDSP
