/*
 * Limits each sample on its own, with no look-ahead and no gain envelope. ProcessBuffer cubes the
 * gain controls, ramps them across the block from the voice's stored values, and bends whatever
 * lies above the knee. While doing so it remembers the strongest shaped sample of the block, from
 * which the gain-reduction meter is worked out once at the end.
 */
#include "VDSPLimiter.h"

#include "VDSPPortArray.h"
#include "VDSPPortControlIn.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VDSPLimiter, VDSPNode)

void VDSPLimiter::InitializePorts()
{
    VDSPNode::InitializePorts();
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kHardness, MakeRef<VDSPPortControlIn>("Hardness", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kPreGain, MakeRef<VDSPPortControlIn>("PreGain", "0 dB", "-oo dB", "18 dB", sc_amp.get(), nullptr, false));
    AddPort(kPostGain, MakeRef<VDSPPortControlIn>("PostGain", "0 dB", "-oo dB", "0 dB", sc_amp.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortControlOut>("GR", false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VDSPLimiter::Voice::Reset() noexcept
{
    // A voice that was reset starts at unity, whereas a fresh one starts at the zeros of its
    // members.
    m_wet = 1.0f;
    m_pre = 1.0f;
    m_post = 1.0f;
}

void VDSPLimiter::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const int n = info->overBlockLength;
    const float invN = info->invOverBlockLength;
    const float W = std::clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f);
    const float pre = *GetControlInPtr(kPreGain), post = *GetControlInPtr(kPostGain);
    // The port holds a cube root: 18 dB is a gain of about 7.94, just under the limit of 8.
    const float P = std::clamp(pre * pre * pre, 0.0f, 8.0f);
    const float Q = std::clamp(post * post * post, 0.0f, 1.0f);
    // Hardness 0.5 gives h = 125 and 1 gives 1000; at 0 the knee vanishes and the curve is a plain
    // tanh.
    const float hard = 10.0f * std::clamp(*GetControlInPtr(kHardness), 0.0f, 1.0f);
    const float h = hard * hard * hard;
    const float dW = (W - m_wet) * invN, dP = (P - m_pre) * invN, dQ = (Q - m_post) * invN;

    const float* in[2] = {GetAudioInPtr(0), GetAudioInPtr(1)};
    float* out[2] = {GetAudioOutPtr(0), GetAudioOutPtr(1)};
    if (!in[0] || !out[0]) return;
    // Without a complete second pair only the first channel is processed.
    const int channels = in[1] && out[1] ? 2 : 1;

    float wetState = m_wet, preState = m_pre, postState = m_post;
    float u = 0.0f, o = 0.0f;
    const float h1 = h + 1.0f;
    for (int i = 0; i < n; ++i)
    {
        wetState += dW;
        preState += dP;
        postState += dQ;
        // The dry part skips the pre-gain but not the post-gain.
        const float dry = (1.0f - wetState) * postState;
        const float wet = postState * wetState;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float s = in[ch][i];
            const float x = preState * s;
            const float ax = std::fabs(x);
            const float a = h1 * ax;
            float shaped = x;
            // The knee lies at |x| = h / (h + 1), about 0.992 for h = 125; below it the sample
            // passes unchanged.
            if (a > h)
            {
                // Value and slope both match the straight line at the knee. For |x| = 1 and h =
                // 125, a - h is 1, tanh gives 0.762 and z is 0.998.
                const float z = (std::tanh(a - h) + h) / h1;
                if (z > o)
                {
                    o = z;
                    u = ax;
                }
                shaped = x > 0.0f ? z : -z;
            }
            out[ch][i] = s * dry + shaped * wet;
        }
    }
    if (n > 0)
    {
        m_wet = W;
        m_pre = P;
        m_post = Q;
    }

    float v = 1.0f;
    // Full scale is 48 dB: an input of 2 shaped to about 1 loses 6 dB and reads 0.875. With
    // nothing above the knee, u and o stay 0 and the reading is 1.
    if (o != 0.0f && u != 0.0f) v = 1.0f - std::min(20.0f * (std::log10(u) - std::log10(o)), 48.0f) / 48.0f;
    float* meter = GetControlOutPtr(0);
    // The meter drops to a lower reading at once and climbs back exponentially, covering about 63%
    // of the way in 83 ms.
    if (*meter > v)
        *meter = v;
    else
        *meter += (v - *meter) * (1.0f - std::exp(-12.0637159f * static_cast<float>(n) / info->overSampleRate));
}

} // namespace VDSP
