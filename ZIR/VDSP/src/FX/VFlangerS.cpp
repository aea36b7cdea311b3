/*
 * Delays each channel in its own ring buffer by a swept time and feeds the tap back into that
 * buffer. PrepareStream sizes both lines and derives the rate constants, Reset empties them, and
 * ProcessBuffer passes its input through while either line is unavailable. In each sample the taps
 * are read and the outputs formed before the new value is stored, so the feedback uses older
 * samples alone. The spread control crosses the taps between the outputs, not between the feedback
 * loops.
 */
#include "VFlangerS.h"

#include "ModulationPrimitives.h"
#include "SoftSaturator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VDSP {

V_IMPLEMENT_CLASS(VFlangerS, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VFlangerS::ConvertMode, VConvertEnum, "VFlangerS::ConvertMode")

VFlangerS::ConvertMode* VFlangerS::ConvertMode::s_ConvertMode = nullptr;

VFlangerS::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    // The order matters: ProcessBuffer takes position 1, "-ve", as the inverted polarity.
    ClearItems();
    AppendItem("+ve");
    AppendItem("-ve");
}

VFlangerS::ConvertMode::~ConvertMode() = default;

VFlangerS::ConvertMode* VFlangerS::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

void VFlangerS::InitializePorts()
{
    AddPort(kFreq, MakeRef<VDSPPortControlIn>("Freq", 0.1f, 0.0f, 5.0f, sc_frequency.get(), nullptr, false));
    AddPort(kDepth, MakeRef<VDSPPortControlIn>("Depth", 0.2f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kPos, MakeRef<VDSPPortControlIn>("Pos", 0.0f, 0.0f, 0.01f, sc_time.get(), nullptr, false));
    AddPort(kFeedback, MakeRef<VDSPPortControlIn>("Feedback", 0.2f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kSpread, MakeRef<VDSPPortControlIn>("Spread", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kPhase, MakeRef<VDSPPortControlIn>("Phase", 0.5f, 0.0f, 1.0f, sc_angle.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortControlOut>("TimeOut", false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VFlangerS::Voice::PrepareStream(SongInfo* info)
{
    if (!info) return;
    // 10 ms at the highest rate, 480 samples at 48 kHz. The sweep range and the base delay may
    // each reach this value, hence the doubling in the requested length.
    m_capacity = std::max(0.01f * info->maxSampleRate, 2.0f);
    m_requestedLength = 2.0f * m_capacity + 4.0f;
    // Two separate results, because a direct && would skip sizing the right line when the left one
    // fails.
    const bool left = Modulation::SizeLine(m_lineL, m_requestedLength);
    const bool right = Modulation::SizeLine(m_lineR, m_requestedLength);
    m_ready = left && right;
    // 251.32742 is 2 pi times 40 Hz; at 48 kHz the coefficient is about 0.0052.
    m_k40 = std::min(251.32742f * info->invOverSampleRate, 1.0f);
}

void VFlangerS::Voice::Reset() noexcept
{
    m_writeIndex = 0;
    m_phase = 0.0f;
    m_delayL = m_delayR = 0.0f;
    m_trackerL = m_trackerR = 0.0f;
    // Reset may run before the lines have storage, so each is checked first.
    if (m_lineL.Data()) m_lineL.Clear();
    if (m_lineR.Data()) m_lineR.Clear();
}

namespace {

inline float Clamp(float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

} // namespace

void VFlangerS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float F = *GetControlInPtr(kFreq);
    const float Dp = *GetControlInPtr(kDepth);
    const float P = *GetControlInPtr(kPos);
    const float Fb = *GetControlInPtr(kFeedback);
    const float S = *GetControlInPtr(kSpread);
    const float Ph = *GetControlInPtr(kPhase);
    const float M = *GetControlInPtr(kMode);
    const float W = *GetControlInPtr(kWetMix);
    const float sr = info->overSampleRate;
    const float invSr = info->invOverSampleRate;
    const int len = info->overBlockLength;

    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);

    if (!m_ready)
    {
        // No line: pass the input until a later PrepareStream succeeds.
        if (len > 0)
        {
            if (outL != inL) std::memmove(outL, inL, sizeof(float) * static_cast<size_t>(len));
            if (outR != inR) std::memmove(outR, inR, sizeof(float) * static_cast<size_t>(len));
        }
        if (float* out = GetControlOutPtr(0)) *out = 0.0f;
        return;
    }

    // The clamp turns NaN into 0 before rounding. A value of 0.5 rounds up to the inverted mode.
    const float s = std::lround(Clamp(M, 0.0f, 1.0f)) == 1 ? -1.0f : 1.0f;
    Modulation::ApplyGuard(m_guard, m_delayL, m_delayR, m_trackerL, m_trackerR);

    if (len > 0)
    {
        const float inc = Clamp(Clamp(F, 0.0f, 5.0f) * invSr, 0.0f, 1.0f);
        // The delay smoothing scales with the LFO rate. At a rate of zero it is 0 too, so the
        // delays hold still even when Pos or Depth moves.
        const float k = std::min(8.0f * inc, 1.0f);
        const float B = std::min(sr * std::max(P, 0.0f), m_capacity);
        const float A = Clamp(Dp, 0.0f, 1.0f) * m_capacity;
        const float phi = Clamp(Ph, 0.0f, 1.0f);
        const float b = Clamp(0.5f - 0.5f * S, 0.0f, 1.0f);
        // Input gain falls as feedback rises, to hold the level in the loop: a feedback of 0.2
        // gives about 0.45 and 0.76, full feedback 1 and 0.22.
        const float gf = std::sqrt(Clamp(Fb, 0.0f, 1.0f));
        const float gi = std::sqrt(1.0f - 0.95f * gf);
        const float w = Clamp(W, 0.0f, 1.0f);
        const float dry = 1.0f - w;
        const float halfWet = 0.5f * w;
        const std::uint32_t mask = m_lineL.Mask();
        float* lineL = m_lineL.Data();
        float* lineR = m_lineR.Data();

        for (int n = 0; n < len; ++n)
        {
            const float xL = inL[n], xR = inR[n];
            m_writeIndex = (m_writeIndex + 1) & static_cast<int>(mask);
            m_phase = std::fmod(m_phase + inc, 1.0f);
            const float p2 = std::fmod(phi + m_phase, 1.0f);
            const float tL = (0.5f + Modulation::CosineReading(m_phase)) * A + B;
            const float tR = (0.5f + Modulation::CosineReading(p2)) * A + B;
            m_delayL += k * (tL - m_delayL);
            m_delayR += k * (tR - m_delayR);
            // The slot at the write index is filled at the end of the sample, so reads start two
            // samples behind it.
            const float w0 = static_cast<float>(m_writeIndex) - 2.0f;
            const float yL = s * Modulation::FourPointRead(m_lineL, w0 - m_delayL);
            const float yR = s * Modulation::FourPointRead(m_lineR, w0 - m_delayR);
            // The undelayed partner of the tap is taken from the line at the same two-sample
            // offset, so both meet at zero delay. The unsigned mask wraps index -1 to the last
            // slot.
            const std::uint32_t old = static_cast<std::uint32_t>(m_writeIndex - 2) & mask;
            outL[n] = dry * xL + halfWet * ((1.0f - b) * yL + b * yR + lineL[old]);
            outR[n] = dry * xR + halfWet * (b * yL + (1.0f - b) * yR + lineR[old]);

            // Subtracting a slow average of the saturated sum keeps an offset from building up in
            // the loop. The polarity is already in yL, so it inverts the feedback as well.
            const float hL = SoftSaturator::Saturate(gf * yL + gi * xL) - m_trackerL;
            m_trackerL += m_k40 * hL;
            lineL[m_writeIndex] = hL;
            const float hR = SoftSaturator::Saturate(gf * yR + gi * xR) - m_trackerR;
            m_trackerR += m_k40 * hR;
            lineR[m_writeIndex] = hR;
        }
    }
    // Left delay in seconds times 50, so 20 ms reads as 1. An empty block still reports it.
    if (float* out = GetControlOutPtr(0)) *out = 50.0f * m_delayL * invSr;
}

} // namespace VDSP
