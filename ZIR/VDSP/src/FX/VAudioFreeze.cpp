#include "VAudioFreeze.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VAudioFreeze, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VAudioFreeze::ConvertLoopLength, VConvertEnum, "VAudioFreeze::ConvertLoopLength")

VAudioFreeze::ConvertLoopLength* VAudioFreeze::ConvertLoopLength::s_ConvertLoopLength = nullptr;

// Stored presets hold the item's index, so "1", "2" and "3" keep their 3, 4
// and 8 beats.
const float VAudioFreeze::sc_loopBeats[kLoopLengthItems] = {
    0.041666877f, 0.0625f, 0.08333375f, 0.125f, 0.1666675f, 0.25f, 0.333335f, 0.5f,
    0.66667f,     1.0f,    2.0f,        3.0f,   4.0f,       8.0f,  16.0f,     32.0f};

VAudioFreeze::ConvertLoopLength::ConvertLoopLength(VClass* cls)
    : VConvertEnum(cls ? cls : ConvertLoopLength::TheClass())
{
    ClearItems();
    for (const char* name : {"1/64T", "1/64", "1/32T", "1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4T", "1/4", "1/2",
                             "1", "2", "3", "4", "8"})
        AppendItem(name);
}

VAudioFreeze::ConvertLoopLength::~ConvertLoopLength() = default;

VAudioFreeze::ConvertLoopLength* VAudioFreeze::ConvertLoopLength::GetConvertor()
{
    return MakeClassWideConvertor(s_ConvertLoopLength);
}

VAudioFreeze::VAudioFreeze(VClass* cls)
    : VDSPNodeTmpl<VAudioFreeze>(cls), m_grainConvert(VFoundation::MakeRef<VConvertTimeBeat>())
{
}

void VAudioFreeze::InitializePorts()
{
    VObjectRef<VDSPPortControlIn> sync =
        MakeRef<VDSPPortControlIn>("Sync", 1, VConvertTimeBeat::ConvertMode::GetConvertor(), nullptr, false);
    AddPort(kGate, MakeRef<VDSPPortControlIn>("Gate", 0, sc_switch.get(), nullptr, false));
    AddPort(kLoopLength, MakeRef<VDSPPortControlIn>("LoopLength", 1, ConvertLoopLength::GetConvertor(), nullptr, false));
    AddPort(kGrainLength, MakeRef<VDSPPortControlIn>("GrainLength", 0.0f, -8.0f, 2.0f, m_grainConvert.get(),
                                                     sync->GetValuePtr(), false));
    AddPort(kSync, sync);
    AddPort(kSmooth, MakeRef<VDSPPortControlIn>("Smooth", 0.1f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kScratch, MakeRef<VDSPPortControlIn>("Scratch", 1.0f, -1.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kSpeed, MakeRef<VDSPPortControlIn>("Speed", 0.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kJumpManual, MakeRef<VDSPPortControlIn>("JumpManual", 0.0f, 0.0f, 16.0f, sc_int.get(), nullptr, false));
    AddPort(kJumpRand, MakeRef<VDSPPortControlIn>("JumpRand", 0.0f, 0.0f, 16.0f, sc_int.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

VAudioFreeze::Voice::Voice() { m_random.seed(); }

void VAudioFreeze::Voice::PrepareStream(SongInfo* info)
{
    if (info) SetMaxDelay(2.0f * info->maxSampleRate);
}

void VAudioFreeze::Voice::SetMaxDelay(float samples)
{
    m_maxDelay = samples;
    const long n = std::lround(samples);
    m_loop.SetSize(static_cast<std::uint32_t>(n > 1 ? n : 1));
    m_loop.Clear();
}

void VAudioFreeze::Voice::Reset() noexcept
{
    m_loop.Clear();
    m_gateWasOpen = m_armed = m_crossFading = false;
    m_recording = true;
    m_writePosition = m_recordedCount = m_loopLengthSamples = 0;
    m_startPosition = 0.0;
    m_previousInput = m_crossFadePosition = m_crossFadeLength = 0.0f;
    m_invCrossFadeLength = m_loopLength = m_invLoopLength = 1.0f;
    m_basePosition = m_grainCounter = m_readPosition = m_oldReadPosition = 0.0f;
    m_wetMuted = 1.0f;
    m_dryGain = 1.0f;
    m_wetGain = 0.0f;
}

void VAudioFreeze::Voice::ComputeLoopLength(float beats, const SongInfo& info) noexcept
{
    const float L = std::min(beats * info.secondsPerBeat * info.overSampleRate, m_loop.SizeAsFloat());
    m_loopLength = L;
    m_loopLengthSamples = static_cast<int>(std::round(L));
}

// Four-point third-order Lagrange read.
float VAudioFreeze::Voice::Read(float p) const noexcept
{
    const float fi = std::floor(p);
    const float t = p - fi;
    const std::uint32_t i = static_cast<std::uint32_t>(static_cast<int>(fi));
    const float ym1 = m_loop[i - 1u], y0 = m_loop[i], y1 = m_loop[i + 1u], y2 = m_loop[i + 2u];
    const float c1 = y1 - ym1 * 0.33333334f - y0 * 0.5f - y2 * 0.16666667f;
    const float c2 = (ym1 + y1) * 0.5f - y0;
    const float c3 = (y0 - y1) * 0.5f + (y2 - ym1) * 0.16666667f;
    return ((c3 * t + c2) * t + c1) * t + y0;
}

namespace {

inline float Clamp(float v, float lo, float hi) noexcept { return v > lo ? (v < hi ? v : hi) : lo; }

inline float Wrap(float p, float inverse, float length) noexcept
{
    const float r = p * inverse;
    return (r - std::floor(r)) * length;
}

} // namespace

void VAudioFreeze::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    if (!info || !m_loop.Data()) return;
    const float fs = info->overSampleRate;
    const bool gate = *GetControlInPtr(kGate) >= 0.5f;
    const int loopIndex = static_cast<int>(std::round(Clamp(*GetControlInPtr(kLoopLength), 0.0f, 16.0f)));
    const float beats = sc_loopBeats[std::min(loopIndex, kLoopLengthItems - 1)];
    const float grain = Clamp(VConvertTimeBeat::ConvertToUnits(*GetControlInPtr(kGrainLength), *GetControlInPtr(kSync),
                                                               info->secondsPerBeat) *
                                  fs,
                              2.0f, m_maxDelay);
    const float crossFade = Clamp(*GetControlInPtr(kSmooth), 0.0f, 1.0f) * grain;
    if (crossFade != m_crossFadeLength)
    {
        m_crossFadeLength = crossFade;
        m_invCrossFadeLength = std::fabs(crossFade) < 1e-6f ? 1.0f : 1.0f / crossFade;
    }
    const double H = info->songPhase * 4.0;
    if (!gate)
    {
        m_wetMuted = 1.0f;
        m_recording = true;
        ComputeLoopLength(beats, *info);
    }
    else if (!m_gateWasOpen)
    {
        m_startPosition = H;
        m_armed = true;
        m_recording = true;
        ComputeLoopLength(beats, *info);
    }
    m_gateWasOpen = gate;
    if (m_armed && (static_cast<float>(m_startPosition - std::floor(H)) < 0.1f || H - std::floor(m_startPosition) > 1.0))
    {
        m_wetMuted = 0.0f;
        m_armed = false;
        m_recordedCount = 0;
        m_invLoopLength = m_loopLength < 1.0f ? 1.0f : 1.0f / m_loopLength;
        m_basePosition = static_cast<float>(m_writePosition - 1);
        m_grainCounter = 0.0f;
        m_readPosition = m_oldReadPosition = m_basePosition;
    }
    // Kept inside the loop so a long creep does not run out of float steps;
    // every read wraps into the loop anyway.
    m_basePosition = Wrap(m_basePosition, m_invLoopLength, m_loopLength);
    m_wetGain = (m_wetGain + 1e-8f) - 1e-8f;
    m_dryGain = (m_dryGain + 1e-8f) - 1e-8f;
    const float k = std::min(62.831856f / fs, 1.0f);
    const float w = Clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f);
    const float speed = *GetControlInPtr(kSpeed);
    const float scratch = *GetControlInPtr(kScratch);
    const float absScratch = std::fabs(scratch);
    const float jumpManual = *GetControlInPtr(kJumpManual);
    const float jumpRand = *GetControlInPtr(kJumpRand);

    const float* in = GetAudioInPtr(0);
    float* out = GetAudioOutPtr(0);
    if (!in || !out) return;
    const int len = info->overBlockLength;
    for (int i = 0; i < len; ++i)
    {
        const float x = in[i];
        if (++m_writePosition >= m_loopLengthSamples) m_writePosition = 0;
        if (m_recording)
        {
            m_loop[static_cast<std::uint32_t>(m_writePosition)] = x;
            if (gate)
            {
                const int before = m_recordedCount++;
                if (before >= m_loopLengthSamples) m_recording = false;
            }
        }
        if (m_grainCounter > grain)
        {
            m_crossFading = true;
            m_crossFadePosition = 0.0f;
            m_grainCounter = 0.0f;
            m_oldReadPosition = m_readPosition;
            const float n = std::round(jumpManual + jumpRand * m_random.white());
            m_readPosition = m_basePosition + n * grain;
        }
        m_readPosition = Wrap(m_readPosition, m_invLoopLength, m_loopLength);
        m_oldReadPosition = Wrap(m_oldReadPosition, m_invLoopLength, m_loopLength);
        float value;
        if (m_crossFading)
        {
            m_crossFadePosition += m_invCrossFadeLength;
            const float f = m_crossFadePosition;
            if (f < 1.0f)
                value = Read(m_readPosition) * f + Read(m_oldReadPosition) * (1.0f - f);
            else
            {
                m_crossFading = false;
                value = Read(m_readPosition);
            }
        }
        else
            value = Read(m_readPosition);
        const float wt = (1.0f - m_wetMuted) * w;
        m_wetGain += (wt - m_wetGain) * k;
        m_dryGain += ((1.0f - wt) - m_dryGain) * k;
        out[i] = m_wetGain * value + m_dryGain * m_previousInput;
        m_previousInput = x;
        m_basePosition += speed;
        m_grainCounter += absScratch;
        m_readPosition += scratch;
        m_oldReadPosition += scratch;
    }
}

} // namespace VDSP
