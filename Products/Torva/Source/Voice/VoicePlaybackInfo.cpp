/*
 * Sets up and moves the position from which a voice reads its file. Init takes the channels, frame
 * count and base ratio from the file's buffer, then the region and loop. The start position,
 * crossfade and pitch have calls of their own, which work from what Init stored and so come after
 * it. Writes to the position here end in Limit, which keeps it between 0 and the last frame.
 */
#include "VoicePlaybackInfo.h"

#include "AudioFile.h"
#include "AudioFileMarkers.h"

#include <algorithm>
#include <cmath>

// The output sample rate is left alone, so it survives a reset.
void VoicePlaybackInfo::Clear() noexcept
{
    m_regionLength = 0;
    m_loopLength = 0;
    m_frameCount = 0;
    m_regionStart = 0;
    m_regionLastFrame = 0;
    m_loopStart = 0;
    m_loopEnd = 0;
    m_inLoop = false;
    m_crossfadeLength = 0;
    m_crossfadeCurve = 0.5f;
    m_crossfading = false;
    m_pitchOffset = 0.0;
    m_position = 0.0;
    m_increment = 1.0;
    m_baseRatio = 1.0;
    m_incrementBaseRatio = 1.0;
    m_ratioApplied = true;
    m_reversed = false;
    m_mono = true;
    m_channelData[0] = m_channelData[1] = nullptr;
    m_stride = 1;
    m_previousFrameValues[0] = m_previousFrameValues[1] = 0.0f;
    m_maxPosition = 0.0;
    m_file = nullptr;
    m_copyableFrames = nullptr;
    m_copyableGeneration = AudioFile::BufferGeneration();
}

void VoicePlaybackInfo::Init(const AudioFile* file, const AudioFileMarkers& region,
                             const AudioFileMarkers& loop) noexcept
{
    // Before the buffer is read: a change after it moves the generation.
    const uint32_t generation = AudioFile::BufferGeneration();
    m_channelData[0] = m_channelData[1] = nullptr;
    m_frameCount = 0;
    m_mono = true;
    VAudio::VAudioBuffer* buffer = file ? file->GetAudioBuffer().get() : nullptr;
    if (buffer)
    {
        m_mono = buffer->GetChannelCount() < 2;
        m_channelData[0] = buffer->MutableChanDataAsFloat32s(0);
        m_channelData[1] = m_mono ? m_channelData[0] : buffer->MutableChanDataAsFloat32s(1);
        // A second channel without data reads the first one's, though m_mono stays false.
        if (!m_channelData[1]) m_channelData[1] = m_channelData[0];
        if (m_channelData[0]) m_frameCount = buffer->GetLengthInSampleFrames();
        m_stride = std::max(buffer->GetSampleInterleaveStepForChan(0), 1u);
        m_baseRatio = static_cast<double>(file->GetSampleRate()) / m_outputSampleRate;
        // False when the new ratio differs from the increment's: InitPitchOffset then recomputes
        // the increment even at an unchanged pitch.
        m_ratioApplied = m_baseRatio == m_incrementBaseRatio;
    }
    if (m_frameCount == 0) m_channelData[0] = m_channelData[1] = nullptr;
    m_file = file;
    // Asks with the channel pointer and frame count, so both must be settled first.
    SeeCopyableFrames(generation);
    // A region past the end of a shorter file is read only as far as the file goes.
    const unsigned end = std::min(region.GetEndSample(), m_frameCount);
    // With 3000 frames, a region 100 to 5000 gets last frame 2999, and a start of 4000 becomes
    // 2999. An empty file gives 0 for both.
    m_regionStart = std::min(region.GetStartSample(), end > 0 ? end - 1 : 0u);
    m_regionLastFrame = end > 0 ? end - 1 : 0;
    // The markers' own length, not shortened to the file.
    m_regionLength = static_cast<int>(region.GetSampleLength());
    m_maxPosition = m_frameCount > 0 ? static_cast<double>(m_frameCount - 1) : 0.0;
    UpdateLoopPositions(loop);
    Limit();
}

void VoicePlaybackInfo::SeeCopyableFrames(uint32_t generation) noexcept
{
    m_copyableGeneration = generation;
    m_copyableFrames = m_file ? m_file->GetCopyableFrames(m_channelData[0], m_frameCount) : nullptr;
}

void VoicePlaybackInfo::UpdateLoopPositions(const AudioFileMarkers& loop) noexcept
{
    UpdateLoopPositions(static_cast<int>(loop.GetStartSample()), static_cast<int>(loop.GetEndSample()));
}

void VoicePlaybackInfo::UpdateLoopPositions(int start, int end) noexcept
{
    if (m_crossfading) return;
    m_loopStart = start;
    m_loopEnd = end;
    m_loopLength = end - start;
}

void VoicePlaybackInfo::InitPlaybackPosition() noexcept
{
    // Reversed with last frame 0 this gives -1, which Limit raises to 0.
    m_position = m_reversed ? static_cast<double>(m_regionLastFrame) - 1.0 : static_cast<double>(m_regionStart);
    Limit();
}

float VoicePlaybackInfo::CurveExponent(float k) noexcept
{
    if (std::fabs(k - 0.5f) <= 1e-6f) return 1.0f;
    // Both lines meet at 1 for k = 0.5; k = 0 gives 0.5 and k = 1 gives 3.
    return k >= 0.5f ? 4.0f * k - 1.0f : k + 0.5f;
}

void VoicePlaybackInfo::InitXFade(float curve, float time) noexcept
{
    if (m_crossfading) return;
    double length = std::floor(std::max(static_cast<double>(time) * 0.5 * m_loopLength,
                                        static_cast<double>(kMinimumCrossfade)));
    // Subtracted as doubles, since the unsigned region start would wrap a negative result. Time
    // 0.5 over a 1000-frame loop asks for 250 frames; a room of 200 cuts that to 200, and a room
    // below 8 overrides the minimum too.
    const double room = static_cast<double>(m_loopStart) - static_cast<double>(m_regionStart);
    length = std::max(std::min(length, room), 0.0);
    m_crossfadeLength = static_cast<unsigned>(length);
    m_crossfadeCurve = CurveExponent(curve);
}

void VoicePlaybackInfo::SetPitchOffset(double semitones) noexcept
{
    m_pitchOffset = semitones;
    m_incrementBaseRatio = m_baseRatio;
    m_ratioApplied = m_baseRatio == m_incrementBaseRatio;
    // At base ratio 1, 12 semitones give 2 and -12 give 0.5.
    m_increment = std::exp2(semitones / 12.0) * m_baseRatio;
}

void VoicePlaybackInfo::AdvancePlaybackInLoop(int64_t f, bool alternate) noexcept
{
    // Both ends count as inside, and nothing here clears the flag.
    if (m_loopStart <= f && f <= m_loopEnd) m_inLoop = true;
    if (alternate)
    {
        if (!m_reversed && f >= m_loopEnd)
        {
            m_reversed = true;
            // Mirrored about the loop end: with the end at 1000, frame 1003 becomes 997.
            m_position = 2.0 * m_loopEnd - static_cast<double>(f);
        }
        else if (m_reversed && f <= m_loopStart)
        {
            m_reversed = false;
            m_position = 2.0 * m_loopStart - static_cast<double>(f);
        }
    }
    else
    {
        if (!m_reversed && f >= m_loopEnd)
            m_position = static_cast<double>(f + m_loopStart - m_loopEnd);
        else if (m_reversed && f <= m_loopStart)
            m_position = static_cast<double>(f + m_loopEnd - m_loopStart);
    }
    // A mirror can overshoot a short loop: end 12 and frame 30 give -6, held at 0.
    Limit();
}
