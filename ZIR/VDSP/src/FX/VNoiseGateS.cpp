/*
 * Turns the signal down when a filtered detector signal stays below a threshold. The detector
 * listens to the main input or to a side input, passes a low-pass and a high-pass, and drives one
 * gain for both channels through a hold counter. ProcessBuffer works on local copies of the
 * voice's state and stores them at the end, so the gate continues smoothly from block to block.
 */
#include "VNoiseGateS.h"

#include "SideInput.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VNoiseGateS, VDSPNode)

void VNoiseGateS::InitializePorts()
{
    auto add = [this](int index, const char* name, const char* value, const char* lo, const char* hi,
                      VDSPPortConvert* convert) {
        AddPort(index, MakeRef<VDSPPortControlIn>(name, value, lo, hi, convert, nullptr, false));
    };
    add(kAttack, "Attack", "1ms", "0.1ms", "1s", sc_time_log.get());
    add(kHold, "Hold", "10ms", "0.1ms", "1s", sc_time_log.get());
    add(kRelease, "Release", "100ms", "1ms", "10s", sc_time_log.get());
    add(kThreshold, "Threshold", "-40dB", "-96dB", "0dB", sc_amp.get());
    add(kSidechain, "Sidechain", "Off", "Off", "On", sc_switch.get());
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    add(kHysteresis, "Hysteresis", "-6dB", "-12dB", "0dB", sc_amp.get());
    add(kLPFreq, "LPFreq", "100KHz", "1Hz", "100KHz", sc_frequency_log.get());
    add(kHPFreq, "HPFreq", "1Hz", "1Hz", "100KHz", sc_frequency_log.get());
    add(kPreview, "Preview", "Off", "Off", "On", sc_switch.get());
    AddPort(0, MakeRef<VDSPPortControlOut>("GateEnv", false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(2, MakeRef<VDSPPortAudioIn>("SideIn1", false));
    AddPort(3, MakeRef<VDSPPortAudioIn>("SideIn2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VNoiseGateS::Voice::Reset() noexcept
{
    m_holdCounter = 0;
    m_peak = 0.0f;
    m_gate = 0.0f;
    m_lowPass[0] = m_lowPass[1] = 0.0f;
    m_highPass[0] = m_highPass[1] = 0.0f;
}

void VNoiseGateS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    if (!info) return;
    constexpr float kTwoPi = 6.2831855f;
    const float r = info->sampleRate;
    const int n = info->blockLength;
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    if (!inL) return;
    if (!inR) inR = inL; // a mono slot connects "In1" alone
    const float* detL = inL;
    const float* detR = inR;
    if (*GetControlInPtr(kSidechain) >= 0.5f)
    {
        const float* sideL = GetAudioInPtr(2);
        const float* sideR = GetAudioInPtr(3);
        // Each side is checked separately, so an unconnected one falls back to the main input of
        // its channel.
        if (IsSideInputConnected(sideL, info)) detL = sideL;
        if (IsSideInputConnected(sideR, info)) detR = sideR;
    }

    // Times and frequencies arrive as base-2 logarithms with an offset: a port value of 1 is one
    // second, and -1 is 1 Hz in the lambda below.
    auto seconds = [this](int port) { return std::exp2(*GetControlInPtr(port) - 1.0f); };
    auto hertz = [this](int port) { return std::exp2(*GetControlInPtr(port) + 1.0f); };
    auto cube = [](float v) { return v * v * v; };
    const float ta = seconds(kAttack), th = seconds(kHold), tr = seconds(kRelease);
    const int hold = static_cast<int>(std::lround(th * r));
    const float threshold = cube(*GetControlInPtr(kThreshold));
    // The hysteresis is a factor on the threshold: 0.01 with a factor of 0.5 gives a lower limit
    // of 0.005.
    const float lower = threshold * cube(*GetControlInPtr(kHysteresis));
    // The 2 pi in the exponent means that about 0.2 percent of the distance is left after the set
    // time.
    const float ka = std::exp(-kTwoPi / (ta * r));
    const float kr = std::exp(-kTwoPi / (tr * r));
    const float clp = 1.0f - std::exp(-kTwoPi * hertz(kLPFreq) / r);
    const float khp = std::exp(-kTwoPi * hertz(kHPFreq) / r);
    const float chp = 1.0f - khp;
    const float w = std::clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f);
    const bool preview = *GetControlInPtr(kPreview) >= 0.5f;

    // Starts at the incoming gain and is raised while the gate is open, so the port reports the
    // highest gain of the block.
    float meter = m_gate;
    float g = m_gate, peak = m_peak, d = m_denormal;
    float lpL = m_lowPass[0], lpR = m_lowPass[1], hpL = m_highPass[0], hpR = m_highPass[1];
    int counter = m_holdCounter;
    for (int i = 0; i < n; ++i)
    {
        d = -d;
        lpL -= d, lpR -= d, hpL -= d, hpR -= d;
        lpL += (detL[i] - lpL) * clp;
        lpR += (detR[i] - lpR) * clp;
        // Uses the high-pass state before its update; the factor khp makes this equal to
        // subtracting the updated state.
        const float yL = (lpL - hpL) * khp, yR = (lpR - hpR) * khp;
        hpL += chp * (lpL - hpL);
        hpR += chp * (lpR - hpR);
        // The louder channel decides for both, which keeps the stereo image in place.
        const float m = std::max(std::fabs(yL), std::fabs(yR));
        peak = std::max(m, peak * kr);
        // Opening takes a sample above the threshold. While the hold still runs, a peak above the
        // lower limit is enough to renew it, which stops chatter around the threshold.
        if (m > threshold || (counter > 1 && peak > lower))
            counter = hold;
        else
            counter = std::max(counter - 2, -2); // falls by 2 a frame; held off overflow
        // From a hold of 480 the counter reaches 0 after 240 frames and the gate closes on the
        // next one.
        if (counter >= 0)
        {
            g += (1.0f - g) * (1.0f - ka);
            meter = std::max(meter, g);
        }
        else
            g *= kr;
        // Preview lets the filtered detector signal be heard. The gate keeps running meanwhile, so
        // switching back resumes at its current gain.
        if (preview)
        {
            outL[i] = yL;
            if (outR) outR[i] = yR;
        }
        else
        {
            // With a mix of 0.75 a closed gate still lets a quarter of the input through.
            outL[i] = inL[i] * (1.0f - w) + inL[i] * w * g;
            if (outR) outR[i] = inR[i] * (1.0f - w) + inR[i] * w * g;
        }
    }
    m_gate = g, m_peak = peak, m_denormal = d, m_holdCounter = counter;
    m_lowPass[0] = lpL, m_lowPass[1] = lpR, m_highPass[0] = hpL, m_highPass[1] = hpR;
    if (float* out = GetControlOutPtr(0)) *out = meter;
}

} // namespace VDSP
