/*
 * Sums the stereo input into one mono ring buffer and reads four interpolated taps from it, which
 * are then weighted into a left and a right wet signal. PrepareStream must have sized the line
 * before ProcessBuffer does more than copy input to output. Within a block the depth, the mix, the
 * LFO phase and the wander advance sample by sample, and all of them live in the voice, so they
 * run on across block borders. The wander is a chain of straight segments between random targets.
 */
#include "VChorusS.h"

#include "ModulationPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VDSP {

V_IMPLEMENT_CLASS(VChorusS, VDSPNode)

void VChorusS::InitializePorts()
{
    AddPort(kFreq, MakeRef<VDSPPortControlIn>("Freq", 0.1f, 0.0f, 5.0f, sc_frequency.get(), nullptr, false));
    AddPort(kDepth, MakeRef<VDSPPortControlIn>("Depth", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kSpread, MakeRef<VDSPPortControlIn>("Spread", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    // Audio ports count from 0 again beside the control ports, and ProcessBuffer fetches them by
    // these same numbers.
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VChorusS::Voice::PrepareStream(SongInfo* info)
{
    if (!info) return;
    // 15 ms at the highest rate, so 720 samples at 48 kHz and a line of at least 1440.
    m_centre = std::max(0.015f * info->maxSampleRate, 2.0f);
    m_ready = Modulation::SizeLine(m_line, 2.0f * m_centre);
    if (m_ready) m_line.Clear();
    // Per-sample coefficient of a 1 Hz one-pole, which glides the sweep depth so that a moved
    // control does not jump the taps.
    m_kd = 6.2831855f * info->invOverSampleRate;
}

void VChorusS::Voice::DrawTargets(float* into) noexcept
{
    // white() is [-0.5, 0.5) from the same 23 bits, so twice it is the draw.
    for (int k = 0; k < kTaps; ++k) into[k] = 2.0f * m_random.white();
}

void VChorusS::Voice::Retime(float h) noexcept
{
    // A segment lasts 3 / h samples, three LFO cycles. Starting from the current position bends
    // the path without a jump.
    for (int k = 0; k < kTaps; ++k) m_step[k] = (m_target[k] - m_current[k]) * h / 3.0f;
}

void VChorusS::Voice::Reset() noexcept
{
    m_writeIndex = 0;
    // A zero last rate makes the next block with a moving LFO call Retime, which replaces the zero
    // steps set below.
    m_depth = m_phase = m_wanderPhase = m_lastRate = 0.0f;
    m_mix = 1.0f;
    DrawTargets(m_target);
    DrawTargets(m_current);
    std::fill(m_step, m_step + kTaps, 0.0f);
}

namespace {

// NaN fails the first comparison and comes out as lo.
inline float Clamp(float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

} // namespace

void VChorusS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float F = *GetControlInPtr(kFreq);
    const float Dp = *GetControlInPtr(kDepth);
    const float S = *GetControlInPtr(kSpread);
    const float W = *GetControlInPtr(kWetMix);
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
        return;
    }

    const float h = Clamp(F * info->invOverSampleRate, 0.0f, 0.5f);
    // The cube gives fine control at small settings: a depth of 0.5 sweeps by 0.125 of the centre
    // delay.
    const float Jt = Clamp(Dp * Dp * Dp, 0.0f, 1.0f) * m_centre;
    if (h != m_lastRate || std::isnan(h) || std::isnan(m_lastRate))
    {
        m_lastRate = h;
        Retime(h);
    }
    Modulation::ApplyGuard(m_guard, m_depth);
    const float dm = (Clamp(W, 0.0f, 1.0f) - m_mix) * info->invOverBlockLength;
    if (len <= 0) return;

    // Full spread gives 0 and keeps the two wet sums apart; zero spread gives 0.5 and makes both
    // sides equal.
    const float a = Clamp(0.5f - 0.5f * S, 0.0f, 1.0f);
    const float h3 = h / 3.0f;
    const int mask = static_cast<int>(m_line.Mask());
    float* line = m_line.Data();
    for (int n = 0; n < len; ++n)
    {
        const float xL = inL[n], xR = inR[n];
        m_mix += dm;
        m_phase += h;
        if (m_phase >= 1.0f) m_phase -= 1.0f;
        m_wanderPhase += h3;
        if (m_wanderPhase >= 1.0f)
        {
            m_wanderPhase -= 1.0f;
            DrawTargets(m_target);
            Retime(h);
        }
        m_writeIndex = (m_writeIndex + 1) & mask;
        m_depth += m_kd * (Jt - m_depth);
        for (int k = 0; k < kTaps; ++k) m_current[k] += m_step[k];

        const float w = static_cast<float>(m_writeIndex);
        const float base = w - m_centre;
        const float s = Modulation::SineReading(m_phase);
        const float co = Modulation::CosineReading(m_phase);
        // Held two samples behind the write position: a deeper tap would
        // read ahead of it and bring back audio a whole line old.
        const float newest = w - 2.0f;
        // Taps 0 and 3 share the sine and taps 1 and 2 the cosine, with opposite signs, so one of
        // a pair lengthens while the other shortens.
        const float p0 = std::min(base + (m_current[0] + s) * m_depth, newest);
        const float p1 = std::min(base + (m_current[1] + co) * m_depth, newest);
        const float p2 = std::min(base - (m_current[2] + co) * m_depth, newest);
        const float p3 = std::min(base - (m_current[3] + s) * m_depth, newest);
        const float t0 = Modulation::FourPointRead(m_line, p0);
        const float t1 = Modulation::FourPointRead(m_line, p1);
        const float t2 = Modulation::FourPointRead(m_line, p2);
        const float t3 = Modulation::FourPointRead(m_line, p3);
        const float wL = t0 + 0.75f * t1 + 0.25f * t2;
        const float wR = t3 + 0.75f * t2 + 0.25f * t1;
        const float half = 0.5f * m_mix;
        // Even at full mix half of the input stays in, as the wet branch is the average of input
        // and taps.
        outL[n] = (1.0f - m_mix) * xL + half * (xL + (1.0f - a) * wL + a * wR);
        outR[n] = (1.0f - m_mix) * xR + half * (xR + a * wL + (1.0f - a) * wR);
        line[m_writeIndex] = (xL + xR) * 0.5f;
    }
}

} // namespace VDSP
