// The time-stretch voice: its two stretching engines, the note's engine,
// the time and pitch factors per chunk, and the read callback through which
// the engine pulls the sample at its own rate.

#include "TorvaVoice.h"

#include "AudioFile.h"
#include "AudioFileMetaData.h"
#include "IVoiceDelegate.h"
#include "TimeStretch.h"
#include "VoiceSampleRead.h"

#include <algorithm>
#include <cmath>

namespace {
// Without a slice analysis or a tempo guess.
constexpr double kDefaultFileTempo = 120.0;
} // namespace

bool TorvaVoice::PrepareTimeStretch(int which)
{
    if (!m_timeStretchVoice) return false;
    std::atomic<DiracEngine*>& slot = m_timeStretchEngines[which & 1];
    if (slot.load(std::memory_order_acquire)) return true;
    // The kit has no counterpart for the settings 103 and 104.
    DiracEngine* engine = DiracCreate((which & 1) ? kDiracEngineFast : kDiracEngineDefault, 2,
                                      &TorvaVoice::DiracCallback, this, m_sampleRate);
    // Published whole: the audio thread reads the slot at a note's start.
    slot.store(engine, std::memory_order_release);
    return engine != nullptr;
}

void TorvaVoice::DestroyTimeStretch() noexcept
{
    m_activeTimeStretch = nullptr;
    m_usesTimeStretch = false;
    for (std::atomic<DiracEngine*>& slot : m_timeStretchEngines)
        DiracDestroy(slot.exchange(nullptr, std::memory_order_acq_rel));
}

void TorvaVoice::SetupTimeStretch() noexcept
{
    m_activeTimeStretch = nullptr;
    m_timestretchReadEnded = false;
    m_usesTimeStretch = m_layer && m_layer->UsesTimeStretch();
    if (m_usesTimeStretch && m_timeStretchVoice)
    {
        m_activeTimeStretch = m_timeStretchEngines[m_layer->GetTimeStretchOptions() == Layer::Fast ? 1 : 0].load(
            std::memory_order_acquire);
        if (m_activeTimeStretch) DiracReset(m_activeTimeStretch);
    }
    // A normal voice, or one without engines, plays the note unstretched.
    if (!m_activeTimeStretch) m_usesTimeStretch = false;
}

double TorvaVoice::TimestretchFileTempo() const noexcept
{
    const AudioFile* file = m_audioFile.get();
    if (!file) return kDefaultFileTempo;
    if (file->GetUserSliceAnalysisBPM() > 0.0f) return file->GetUserSliceAnalysisBPM();
    if (file->GetMasterSliceAnalysisBPM() > 0.0f) return file->GetMasterSliceAnalysisBPM();
    const VAudio::VAudioBuffer* buffer = file->HasAudioBuffer() ? file->GetAudioBuffer().get() : nullptr;
    if (!buffer) return kDefaultFileTempo;
    const float guess = AudioFileMetaData::GuessBPMFromAudioBuffer(buffer, AudioFileMarkers(0, file->GetNumberOfFrames()));
    // A length that fits no tempo guesses 0, which would stop the note dead.
    return guess > 0.0f ? guess : kDefaultFileTempo;
}

void TorvaVoice::UpdateTimestretchParameters() noexcept
{
    if (!m_usesTimeStretch) return;
    if (!m_activeTimeStretch)
    {
        m_usesTimeStretch = false;
        return;
    }
    double timeFactor = 1.0;
    if (m_layer->DoesTimeStretchTrackHostBPM())
    {
        const double tempo = m_delegate->GetTempo();
        if (tempo > 0.0) timeFactor = TimestretchFileTempo() / tempo;
    }
    else
    {
        const float a = Modulated(Layer::TimestretchAmount);
        Report(Layer::TimestretchAmount, a);
        timeFactor = a < 0.5f ? 2.0 * a : 14.0 * a - 6.0;
    }
    DiracSetProperty(kDiracPropertyTimeFactor, m_activeTimeStretch, timeFactor);
    DiracSetProperty(kDiracPropertyPitchFactor, m_activeTimeStretch, std::exp2(m_playback.m_pitchOffset / 12.0));
    m_playback.m_increment = 1.0;
}

float TorvaVoice::TimestretchTimeScale() const noexcept
{
    return static_cast<float>(DiracGetProperty(kDiracPropertyTimeFactor, m_activeTimeStretch));
}

unsigned TorvaVoice::ProcessAudioTimestretch(unsigned n) noexcept
{
    if (!m_activeTimeStretch) return 0;
    float* channels[2] = {m_buffers[0], m_buffers[1]};
    // The kit may make objects of its own while it stretches.
    void* forbidden = VFoundation::VObject::GetForbiddenObjectCreationThreadID();
    VFoundation::VObject::SetForbiddenObjectCreationThreadID(nullptr);
    DiracProcess(channels, static_cast<long>(n), m_activeTimeStretch);
    VFoundation::VObject::SetForbiddenObjectCreationThreadID(forbidden);
    return n;
}

long TorvaVoice::DiracCallback(float** channels, long count, void* userData) noexcept
{
    if (!channels || !userData) return 0;
    return static_cast<TorvaVoice*>(userData)->DiracProc(channels, count);
}

long TorvaVoice::DiracProc(float** channels, long count) noexcept
{
    using VoiceSampleRead::Hermite;
    using VoiceSampleRead::Wrap;
    float* left = channels[0];
    float* right = channels[1];
    if (count <= 0 || !left || !right) return 0;
    std::fill(left, left + count, 0.0f);
    std::fill(right, right + count, 0.0f);

    VoicePlaybackInfo& p = m_playback;
    const float* d0 = p.m_channelData[0];
    const float* d1 = p.m_channelData[1];
    if (!d0 || p.m_frameCount == 0) return count;
    const bool stereo = !p.m_mono;
    const ReadRules rules = CurrentReadRules();
    if (!rules.crossfade) p.m_crossfading = false;
    const auto stride = static_cast<int64_t>(p.m_stride);
    const bool releasedLoop = IsLayerLooping() && m_released;
    for (long i = 0; i < count; ++i)
    {
        const auto f = static_cast<int64_t>(p.m_position);
        const auto t = static_cast<float>(p.m_position - static_cast<double>(f));
        const auto regionStart = static_cast<int64_t>(p.m_regionStart);
        const auto last = static_cast<int64_t>(p.m_regionLastFrame);
        const bool reversed = p.m_reversed;
        const auto at = static_cast<unsigned>(i);
        if (m_timestretchReadEnded || (reversed ? f < regionStart : f > last))
        {
            // Past the region: silence from here, unless the wrap brings
            // the next call back into it.
            if (rules.crossfade) ProcessXFade(rules, f, at, left, right);
            WrapInLoop(rules, f);
            break;
        }
        int64_t i1, i2;
        if (!reversed)
        {
            i1 = Wrap(f + 1, last + 1);
            i2 = Wrap(f + 2, last + 1);
        }
        else
        {
            i1 = std::max(f - 1, regionStart);
            i2 = std::max(f - 2, regionStart);
        }
        const int64_t s0 = f * stride, s1 = i1 * stride, s2 = i2 * stride;
        left[i] = Hermite(p.m_previousFrameValues[0], d0[s0], d0[s1], d0[s2], t);
        p.m_previousFrameValues[0] = d0[s0];
        if (stereo)
        {
            right[i] = Hermite(p.m_previousFrameValues[1], d1[s0], d1[s1], d1[s2], t);
            p.m_previousFrameValues[1] = d1[s0];
        }
        if (rules.crossfade) ProcessXFade(rules, f, at, left, right);
        const double before = p.m_position;
        p.AdvancePlaybackPositionTimestretch();
        WrapInLoop(rules, f);
        // Held at the file's first or last frame: the region is read out.
        if (p.m_position == before) m_timestretchReadEnded = true;
        // A released loop that plays out fades before the region's end.
        if (releasedLoop && !m_cutting &&
            (reversed ? f <= regionStart + kCutTime : f + kCutTime >= last))
            DoStartCutPhase(kCutTime, static_cast<int>(i));
    }
    return count;
}
