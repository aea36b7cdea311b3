#pragma once
// Where and how fast a voice reads its file: the played region, the loop
// region and its crossfade, the direction, the fractional position and its
// increment, the channel data and the frame values the 4-point read keeps
// from the previous output sample. One per voice; audio thread only once the
// sample rate is set.

#include "VoiceSampleRead.h"

#include <cstdint>

class AudioFile;
class AudioFileMarkers;

class VoicePlaybackInfo
{
public:
    // Fewer crossfade frames than this are not heard as a fade.
    static constexpr unsigned kMinimumCrossfade = 8;

    VoicePlaybackInfo() noexcept { Clear(); }

    // Set-up: the output rate.
    void SetSampleRate(float rate) noexcept { m_outputSampleRate = rate > 0.0f ? static_cast<double>(rate) : 1.0; }
    // Positions 0, increments 1, no file. Audio thread.
    void Clear() noexcept;
    // The file's channels, frame count and base ratio; the region, kept
    // inside the file; unless crossfading, the loop. Audio thread.
    void Init(const AudioFile* file, const AudioFileMarkers& region, const AudioFileMarkers& loop) noexcept;
    // Unless crossfading. Audio thread.
    void UpdateLoopPositions(const AudioFileMarkers& loop) noexcept;
    void UpdateLoopPositions(int start, int end) noexcept;
    // The region start, or its last frame - 1 when reversed. Audio thread.
    void InitPlaybackPosition() noexcept;
    // Unless crossfading: length max(time x 0.5 x loop length, 8), at most
    // the frames before the loop start; the curve exponent from its value.
    // Audio thread.
    void InitXFade(float curve, float time) noexcept;
    // increment = 2^(semitones / 12) x base ratio. Audio thread.
    void InitPitchOffset(double semitones) noexcept
    {
        // Most chunks keep their pitch: inline, and the power only on a change.
        if (semitones == m_pitchOffset && m_ratioApplied) return;
        SetPitchOffset(semitones);
    }
    // One step on, kept inside the file. Audio thread.
    void AdvancePlaybackPosition() noexcept { Advance(m_increment); }
    // The same step at the file's own rate: a stretching engine does the
    // pitch. Audio thread.
    void AdvancePlaybackPositionTimestretch() noexcept { Advance(m_baseRatio); }
    // The wrap after reading frame f: a jump (the increment's fraction is
    // dropped), or a mirror and a turn of direction when alternating. Audio thread.
    void AdvancePlaybackInLoop(int64_t f, bool alternate) noexcept;
    // The crossfade exponent of a curve value. Any thread.
    static float CurveExponent(float k) noexcept;

    // The verdicts asked of the file again at this generation. Audio thread.
    void SeeCopyableFrames(uint32_t generation) noexcept;

    // What a plain chunk reads and writes, on the first two lines (the voice
    // starts the info on a line of its own); the rest is read at set-up, on
    // a change of pitch or file, and by the read's frame-by-frame checks.
    double m_position;
    double m_increment;
    double m_pitchOffset;
    const float* m_channelData[2];
    // Samples from one frame to the next: the channel count of an
    // interleaved buffer, else 1.
    unsigned m_stride;
    float m_previousFrameValues[2];
    int m_regionLength;
    unsigned m_frameCount;
    bool m_inLoop;
    bool m_crossfading;
    bool m_reversed;
    bool m_mono;
    // The plain runs' lengths, kept by the read's length check.
    mutable VoiceSampleRead::RunMemo m_runs;
    // The file the channel data came from, its verdicts on the frames
    // (AudioFile::GetCopyableFrames) and the files' buffer generation they
    // were asked at: while it stands they hold. Audio thread.
    const AudioFile* m_file;
    const uint64_t* m_copyableFrames;
    uint32_t m_copyableGeneration;
    unsigned m_regionStart;
    unsigned m_regionLastFrame;
    int m_loopStart;
    int m_loopEnd;
    unsigned m_crossfadeLength;

private:
    // m_baseRatio == m_incrementBaseRatio, kept with each write of either:
    // a chunk's pitch check reads no further line.
    bool m_ratioApplied;

public:
    float m_crossfadeCurve;
    int m_loopLength;
    // In double precision and divided, not multiplied by a rounded period:
    // a file at the output's own rate then reads at exactly 1.
    double m_outputSampleRate = 44100.0;

private:
    // The power taken anew. Audio thread.
    void SetPitchOffset(double semitones) noexcept;
    void Advance(double step) noexcept
    {
        if (m_reversed)
        {
            m_position -= step;
            if (m_position < 0.0) m_position = 0.0;
        }
        else
        {
            m_position += step;
            if (m_position > m_maxPosition) m_position = m_maxPosition;
        }
    }
    void Limit() noexcept
    {
        if (m_position < 0.0) m_position = 0.0;
        if (m_position > m_maxPosition) m_position = m_maxPosition;
    }

    // The file's rate over the output's.
    double m_baseRatio;
    double m_maxPosition;
    // The base ratio the increment was computed with.
    double m_incrementBaseRatio;
};
