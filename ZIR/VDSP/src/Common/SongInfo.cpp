/*
 * Fills the stream record and owns the life of its buffers. Each setter writes its raw value and,
 * in the same call, recomputes what depends on it, so readers never have to derive anything.
 * Initialize has to come before the rate and voice setters, because the oversampling factor is
 * measured against maxSampleRate and the voice count against maxVoiceCount. Rate, oversampling and
 * block length meet in overBlockLength, which is why three setters rewrite it.
 */
#include "SongInfo.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace VDSP {

namespace {

float* NewZeroedFloats(int n)
{
    // A negative count fails with the platform's out-of-memory exception.
    float* p = new float[static_cast<size_t>(n)];
    std::memset(p, 0, sizeof(float) * static_cast<size_t>(n));
    return p;
}

} // namespace

SongInfo::~SongInfo()
{
    for (float*& values : voiceValues)
    {
        delete[] values;
        values = nullptr;
    }
    delete[] auxBuffer;
    delete[] silentBuffer;
}

void SongInfoSetter::Initialize(int reservedCount, int maxVoices, int maxBlockLength, float maxSampleRate)
{
    if (!m_info) return;
    m_info->reservedCount = reservedCount;
    m_info->maxVoiceCount = maxVoices;
    m_info->maxSampleRate = maxSampleRate;
    for (float*& values : m_info->voiceValues)
    {
        // Cleared before the new allocation: if that throws, the destructor finds null rather than
        // a freed pointer.
        delete[] values;
        values = nullptr;
        values = NewZeroedFloats(maxVoices);
    }
    SetBlockLengthMax(maxBlockLength);
}

void SongInfoSetter::SetBlockLengthMax(int n)
{
    if (!m_info) return;
    // Both buffers are replaced, so pointers taken from the record earlier are invalid after this
    // call.
    delete[] m_info->silentBuffer;
    m_info->silentBuffer = nullptr;
    delete[] m_info->auxBuffer;
    m_info->auxBuffer = nullptr;
    m_info->maxBlockLength = n;
    m_info->silentBuffer = NewZeroedFloats(n);
    m_info->auxBuffer = NewZeroedFloats(n);
}

int SongInfoSetter::EffectiveFactor(int requested, float rate) const
{
    // Halves the request until the oversampled rate fits: 8 at 48000 with a maximum of 192000
    // gives 384000, too high, then 4 gives 192000, which is allowed.
    int f = requested;
    while (static_cast<float>(f) * rate > m_info->maxSampleRate) f >>= 1;
    return f;
}

void SongInfoSetter::SetRateDependentValues(float r)
{
    SongInfo& s = *m_info;
    s.overSampleRate = r;
    const float inv = 1.0f / r;
    s.invOverSampleRate = inv;
    static constexpr float kCoeff[4] = {-15.707964f, -31.415928f, -62.831856f, -125.66371f};
    for (int i = 0; i < 4; ++i) s.smoothingCoeff[i] = 1.0f - std::exp(kCoeff[i] * inv);
    // At an oversampled rate of 44100 this gives 0.5 and rateRatio 1; at 176400 it gives 1 and
    // rateRatio 0.25.
    s.rateScale = 0.5f * std::sqrt(r / 44100.0f);
    s.invRateScale = 1.0f / s.rateScale;
    s.rateRatio = 44100.0f * inv;
}

void SongInfoSetter::SetSampleRate(float rate)
{
    if (!m_info) return;
    SongInfo& s = *m_info;
    s.sampleRate = rate;
    // Starts again from the stored request, not from the factor in force, so a factor reduced at a
    // high rate recovers when the rate drops.
    const int f = EffectiveFactor(m_requestedFactor, rate);
    SetRateDependentValues(rate * static_cast<float>(f));
    s.overSampleFactor = f;
    s.invOverSampleFactor = 1.0f / static_cast<float>(f);
    s.overBlockLength = s.blockLength * f;
    s.invOverBlockLength = 1.0f / static_cast<float>(s.overBlockLength);
}

void SongInfoSetter::SetOversample(int requestedFactor)
{
    // Kept even with no record attached, so a later SetSampleRate still applies it.
    m_requestedFactor = requestedFactor;
    if (!m_info) return;
    SongInfo& s = *m_info;
    const int f = EffectiveFactor(requestedFactor, s.sampleRate);
    s.overSampleFactor = f;
    s.invOverSampleFactor = 1.0f / static_cast<float>(f);
    s.overBlockLength = s.blockLength * f;
    s.invOverBlockLength = 1.0f / static_cast<float>(s.overBlockLength);
    SetRateDependentValues(s.sampleRate * static_cast<float>(f));
}

void SongInfoSetter::SetBlockLength(int n)
{
    if (!m_info) return;
    m_info->blockLength = n;
    m_info->overBlockLength = n * m_info->overSampleFactor;
    m_info->invOverBlockLength = 1.0f / static_cast<float>(m_info->overBlockLength);
}

void SongInfoSetter::SetBpm(float tempo)
{
    if (!m_info) return;
    SongInfo& s = *m_info;
    // Zero, negative and NaN tempos all fail the comparison and become 1e-8, which keeps the
    // divisions below finite. 120 gives 2 beats per second and 0.5 seconds per beat.
    const float bpm = tempo > 1e-8f ? tempo : 1e-8f;
    // The editor's waveform ruler reads the tempo while the audio thread sets it.
    std::atomic_ref<float>(s.tempo).store(bpm, std::memory_order_relaxed);
    s.invTempo = 1.0f / bpm;
    s.beatsPerSecond = bpm / 60.0f;
    s.secondsPerBeat = 1.0f / s.beatsPerSecond;
}

void SongInfoSetter::SetTune(float tuning)
{
    if (!m_info) return;
    m_info->tuning = tuning;
    m_info->invTuning = 1.0f / tuning;
}

void SongInfoSetter::SetTimeSig(int numerator, int denominator)
{
    if (!m_info) return;
    SongInfo& s = *m_info;
    s.timeSigNumerator = numerator;
    s.invTimeSigNumerator = 1.0f / static_cast<float>(numerator);
    s.timeSigDenominator = denominator;
    s.invTimeSigDenominator = 1.0f / static_cast<float>(denominator);
    // Length in quarter notes: 4/4 gives 4, 6/8 gives 3.
    s.barLength = (1.0f / static_cast<float>(denominator)) * static_cast<float>(numerator) * 4.0f;
    s.invBarLength = 1.0f / s.barLength;
}

void SongInfoSetter::SetSongPhase(double phase)
{
    if (m_info) m_info->songPhase = phase;
}

void SongInfoSetter::SetSongGate(float gate)
{
    if (m_info) m_info->songGate = gate;
}

void SongInfoSetter::SetVoiceCount(int n)
{
    // Capped at the length Initialize gave each voiceValues array.
    if (m_info) m_info->voiceCount = n < m_info->maxVoiceCount ? n : m_info->maxVoiceCount;
}

} // namespace VDSP
