#include "VDelayStereo.h"

#include "DelayBuffer.h"
#include "SoftSaturator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VDSP {

V_IMPLEMENT_CLASS(VDelayStereo, VDSPNode)

VDelayStereo::VDelayStereo(VClass* cls)
    : VDSPNodeTmpl<VDelayStereo>(cls), m_timeConvert(VFoundation::MakeRef<VConvertTimeBeat>())
{
}

VDelayStereo& VDelayStereo::operator=(const VDelayStereo& other)
{
    if (this == &other) return *this;
    VDSPNode::operator=(other);
    m_timeConvert = other.m_timeConvert;
    LinkModeOfControlIn(kTime, kSync);
    return *this;
}

void VDelayStereo::InitializePorts()
{
    // Time reads its mode from Sync, so Sync exists first and joins after it.
    VObjectRef<VDSPPortControlIn> sync =
        MakeRef<VDSPPortControlIn>("Sync", 1, VConvertTimeBeat::ConvertMode::GetConvertor(), nullptr, false);
    AddPort(kTime, MakeRef<VDSPPortControlIn>("Time", "1/64 note", "1/64 note", "2 note", m_timeConvert.get(),
                                              sync->GetValuePtr(), false));
    AddPort(kSync, sync);
    AddPort(kFeedback, MakeRef<VDSPPortControlIn>("Feedback", 0.5f, 0.0f, 0.99f, sc_percentage.get(), nullptr, false));
    AddPort(kSwing, MakeRef<VDSPPortControlIn>("Swing", 1.0f, -1.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kSumInput, MakeRef<VDSPPortControlIn>("SumInput", 0, sc_switch.get(), nullptr, false));
    AddPort(kLowCut, MakeRef<VDSPPortControlIn>("LowCut", "400Hz", "20Hz", "18KHz", sc_frequency_log.get(), nullptr,
                                                false));
    AddPort(kHighCut, MakeRef<VDSPPortControlIn>("HighCut", "4KHz", "20Hz", "18KHz", sc_frequency_log.get(), nullptr,
                                                 false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 0.3f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VDelayStereo::Voice::PrepareStream(SongInfo* info)
{
    if (!info) return;
    SetMaxDelay(8.0f * info->maxSampleRate);
    m_factorSmoothing = 0.03125f;
}

void VDelayStereo::Voice::SetMaxDelay(float samples)
{
    m_maxDelay = samples;
    const long rounded = std::lround(samples);
    const auto n = static_cast<std::uint32_t>(std::clamp(rounded, 1L, 1L << 30));
    for (auto& ring : m_ring)
    {
        // SetSize zeroes even at an unchanged length: keep a ring that fits.
        if (ring.Size() >= n && ring.Size() / 2 < n) continue;
        if (!ring.SetSize(n)) ring.Free();
    }
    if (m_ring[0].Size() == 0 || m_ring[1].Size() == 0)
    {
        m_ring[0].Free();
        m_ring[1].Free();
        m_maxDelay = 0.0f;
    }
}

void VDelayStereo::Voice::ClearBuffers() noexcept
{
    for (auto& ring : m_ring) ring.Clear();
}

void VDelayStereo::Voice::Reset() noexcept
{
    m_tapFactor[0] = m_tapFactor[1] = 1.0f;
    m_currentDelay = m_lastDelayTarget = 5.0f;
    m_delayIncrement = 0.0f;
    m_highCut[0] = m_highCut[1] = m_lowCut[0] = m_lowCut[1] = 0.0f;
    m_wet = m_dry = 1.0f;
    m_feedback = 0.0f;
    m_writeIndex = 0;
    m_sumState = 2;
    ClearBuffers();
}

namespace {

inline float Clamp(float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

// The one-pole coefficient of a frequency port (2^(v+1) Hz), held to its range.
inline float Corner(float v, float invRate) noexcept
{
    const float hz = exp2f(Clamp(v, 3.321928f, 13.135709f) + 1.0f);
    return 1.0f - std::exp(-6.2831855f * hz * invRate);
}

inline int RoundToInt(float x) noexcept { return static_cast<int>(std::lround(x)); }

} // namespace

struct VDelayStereo::Voice::Block
{
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    int count;
    float target;
    float factorTarget[2];
    float cHigh, cLow;
    float wetStep, dryStep, feedbackStep;
};

template <bool kGliding, bool kSum>
void VDelayStereo::Voice::Run(const Block& b) noexcept
{
    VBufferPow2& ringL = m_ring[0];
    VBufferPow2& ringR = m_ring[1];
    const std::uint32_t mask = ringL.Mask();
    float* const dataL = ringL.Data();
    float* const dataR = ringR.Data();
    const float cHigh = b.cHigh, cLow = b.cLow, lowGain = 1.0f - cLow;
    const float smoothing = m_factorSmoothing;
    float delay = m_currentDelay, increment = m_delayIncrement;
    float factorL = m_tapFactor[0], factorR = m_tapFactor[1];
    float wet = m_wet, dry = m_dry, feedback = m_feedback;
    float highL = m_highCut[0], highR = m_highCut[1], lowL = m_lowCut[0], lowR = m_lowCut[1];
    auto w = static_cast<std::uint32_t>(m_writeIndex);
    // Fast cuts decay within a block: the offset also enters every sample.
    const float offset = m_antiDenormal;

    // The steady path reads whole samples, rounded once for the block.
    const auto d = static_cast<std::uint32_t>(RoundToInt(delay));
    const auto dL = static_cast<std::uint32_t>(RoundToInt(factorL * delay));
    const auto dR = static_cast<std::uint32_t>(RoundToInt(factorR * delay));

    for (int i = 0; i < b.count; ++i)
    {
        w = (w + 1u) & mask;
        wet += b.wetStep;
        dry += b.dryStep;
        feedback += b.feedbackStep;
        if constexpr (kGliding)
        {
            if (increment != 0.0f)
            {
                if (std::fabs(b.target - delay) <= std::fabs(increment))
                {
                    delay = b.target;
                    increment = 0.0f;
                }
                else
                {
                    delay += increment;
                }
            }
            factorL += (b.factorTarget[0] - factorL) * smoothing;
            factorR += (b.factorTarget[1] - factorR) * smoothing;
        }
        const float x1 = b.inL[i], x2 = b.inR[i];

        // The loop: the saturated feedback read through the high cut, then
        // the low cut into the ring.
        float readL, readR = 0.0f;
        if constexpr (kGliding)
        {
            const double p = static_cast<double>(w) - static_cast<double>(delay);
            readL = DelayBuffer::Interpolate(ringL, p);
            if constexpr (!kSum) readR = DelayBuffer::Interpolate(ringR, p);
        }
        else
        {
            readL = dataL[(w - d) & mask];
            if constexpr (!kSum) readR = dataR[(w - d) & mask];
        }
        const float loopInL = (kSum ? (x1 + x2) * 0.5f : x1) + offset;
        highL += cHigh * (feedback * SoftSaturator::Saturate(readL) + loopInL - highL);
        const float hL = (highL - lowL) * lowGain;
        lowL += cLow * (highL - lowL);
        dataL[w] = hL;
        if constexpr (!kSum)
        {
            highR += cHigh * (feedback * SoftSaturator::Saturate(readR) + x2 + offset - highR);
            const float hR = (highR - lowR) * lowGain;
            lowR += cLow * (highR - lowR);
            dataR[w] = hR;
        }

        // The taps: in sum mode both read the one line.
        float tapL, tapR;
        if constexpr (kGliding)
        {
            tapL = DelayBuffer::Interpolate(ringL, static_cast<double>(w) - static_cast<double>(factorL * delay));
            tapR = DelayBuffer::Interpolate(kSum ? ringL : ringR,
                                            static_cast<double>(w) - static_cast<double>(factorR * delay));
        }
        else
        {
            tapL = dataL[(w - dL) & mask];
            tapR = (kSum ? dataL : dataR)[(w - dR) & mask];
        }
        b.outL[i] = wet * tapL + dry * x1;
        b.outR[i] = wet * tapR + dry * x2;
    }

    m_currentDelay = delay;
    m_delayIncrement = increment;
    m_tapFactor[0] = factorL;
    m_tapFactor[1] = factorR;
    m_highCut[0] = highL;
    m_highCut[1] = highR;
    m_lowCut[0] = lowL;
    m_lowCut[1] = lowR;
    m_writeIndex = static_cast<int>(w);
}

void VDelayStereo::Voice::CopyLiveLine() noexcept
{
    // Every later read lies at or after write index - current delay (minus
    // the interpolation's reach): the delay grows by less than a sample per
    // sample and the taps read at most the full delay back. Older samples
    // are overwritten before anything reads them, so copying the live part
    // gives what copying the whole ring would.
    const std::uint32_t size = m_ring[0].Size();
    const auto live = static_cast<std::uint32_t>(std::min(static_cast<double>(m_currentDelay) + 8.0, double(size)));
    const std::uint32_t mask = m_ring[0].Mask();
    const std::uint32_t first = (static_cast<std::uint32_t>(m_writeIndex) + 4u - live) & mask;
    const std::uint32_t head = std::min(live, size - first);
    std::memcpy(m_ring[1].Data() + first, m_ring[0].Data() + first, sizeof(float) * head);
    std::memcpy(m_ring[1].Data(), m_ring[0].Data(), sizeof(float) * (live - head));
}

void VDelayStereo::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    if (!info) return;
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    const int count = info->overBlockLength;
    if (!inL || !inR || !outL || !outR || count <= 0) return;
    if (m_maxDelay < 2.0f || !m_ring[0].Data() || !m_ring[1].Data())
    {
        std::memmove(outL, inL, sizeof(float) * static_cast<size_t>(count));
        std::memmove(outR, inR, sizeof(float) * static_cast<size_t>(count));
        return;
    }
    const float fs = info->overSampleRate;
    const float k = info->invOverBlockLength;

    // 1. The delay target and, when it moved, the constant speed ratio.
    const float seconds =
        VConvertTimeBeat::ConvertToUnits(*GetControlInPtr(kTime), *GetControlInPtr(kSync), info->secondsPerBeat);
    const float target = Clamp(seconds * fs, 2.0f, m_maxDelay);
    if (target != m_lastDelayTarget)
    {
        m_delayIncrement = 1.0f - m_currentDelay / target;
        m_lastDelayTarget = target;
    }

    Block b{};
    b.inL = inL;
    b.inR = inR;
    b.outL = outL;
    b.outR = outR;
    b.count = count;
    b.target = target;
    // 2. The cuts.
    b.cHigh = Corner(*GetControlInPtr(kHighCut), info->invOverSampleRate);
    b.cLow = Corner(*GetControlInPtr(kLowCut), info->invOverSampleRate);
    // 3. Full dry up to a mix of 0.5, full wet from 0.5 on.
    const float mix = *GetControlInPtr(kWetMix);
    const float dryTarget = Clamp(2.0f - 2.0f * mix, 0.0f, 1.0f);
    const float wetTarget = Clamp(2.0f * mix, 0.0f, 1.0f);
    const float feedbackTarget = Clamp(*GetControlInPtr(kFeedback), 0.0f, 0.99f);
    b.wetStep = (wetTarget - m_wet) * k;
    b.dryStep = (dryTarget - m_dry) * k;
    b.feedbackStep = (feedbackTarget - m_feedback) * k;
    // 4. Swing shortens one side's tap, down to half the delay.
    const float swing = *GetControlInPtr(kSwing);
    b.factorTarget[0] = Clamp(1.0f + swing * 0.5f, 0.5f, 1.0f);
    b.factorTarget[1] = Clamp(1.0f - swing * 0.5f, 0.5f, 1.0f);

    // 5. Leaving sum mode: the right line takes over the one line's echoes.
    // After Reset both rings are already zero.
    const bool sum = *GetControlInPtr(kSumInput) >= 0.5f;
    if (!sum && m_sumState == 1) CopyLiveLine();
    m_sumState = sum ? 1 : 0;

    // 6. The recursions decay towards a tiny offset of alternating sign.
    m_antiDenormal = -m_antiDenormal;
    for (float* s : {&m_highCut[0], &m_highCut[1], &m_lowCut[0], &m_lowCut[1]}) *s -= m_antiDenormal;

    // 8. Interpolated reads only while the delay or a tap moves.
    const bool gliding = m_delayIncrement != 0.0f || std::fabs(m_tapFactor[0] - b.factorTarget[0]) > 0.01f ||
                         std::fabs(m_tapFactor[1] - b.factorTarget[1]) > 0.01f;
    if (gliding)
    {
        m_tapFactor[0] -= m_antiDenormal;
        m_tapFactor[1] -= m_antiDenormal;
        sum ? Run<true, true>(b) : Run<true, false>(b);
    }
    else
    {
        sum ? Run<false, true>(b) : Run<false, false>(b);
    }
    // The ramps land on their targets, so a full mix is exactly dry or wet.
    m_wet = wetTarget;
    m_dry = dryTarget;
    m_feedback = feedbackTarget;

    // 9. Without swing the taps settle on their targets.
    if (std::fabs(swing) < 0.0001f && (std::fabs(m_tapFactor[0] - b.factorTarget[0]) < 0.0001f ||
                                       std::fabs(m_tapFactor[1] - b.factorTarget[1]) < 0.0001f))
    {
        m_tapFactor[0] = b.factorTarget[0];
        m_tapFactor[1] = b.factorTarget[1];
    }
}

} // namespace VDSP
