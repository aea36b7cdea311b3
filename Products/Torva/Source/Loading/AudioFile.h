#pragma once
// One sample in memory: the decoded audio of a WAV or AIFF file (or of a
// sampler take), where it came from, its name and identity, its region, its
// file markers, its loudest sample and when its file last changed. Filled by
// one thread before the audio-file manager publishes it; afterwards its
// samples are read by the audio thread through the layers that hold it, and
// only `Swap` changes them, while the manager holds the audio thread. A
// writer of samples in place sets the buffer again, so that the verdicts on
// its frames are made anew.

#include "AudioFileMarkers.h"
#include "SString.h"
#include "VAudioBuffer.h"
#include "VFixedString.h"
#include "VObject.h"
#include "VSound.h"

#include <atomic>
#include <cstdint>
#include <vector>

class SliceAnalysis;

class AudioFile : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(AudioFile)

    AudioFile();
    ~AudioFile() override;

    const VFoundation::SString& GetPath() const { return m_path; }
    // The last path component without its extension ("Kick 01" for "Kick 01.wav").
    const VFoundation::SString& GetName() const { return m_name; }
    const VFoundation::SString& GetNameOfFile() const { return m_name; }
    // The last path component, at most 63 bytes, without a "truncated"
    // extension: a REX loop and its truncated copy share it.
    const VFoundation::VFixedString<64>& GetIdentity() const { return m_identity; }

    // The samples: 32-bit float, one block per channel; empty until loaded.
    // Audio thread.
    const VFoundation::VObjectRef<VAudio::VAudioBuffer>& GetAudioBuffer() const noexcept { return m_buffer; }
    // Whether the samples are there, and their frame count and rate (0
    // without). Audio thread.
    bool HasAudioBuffer() const noexcept { return static_cast<bool>(m_buffer); }
    uint32_t GetNumberOfFrames() const noexcept { return m_buffer ? m_buffer->GetLengthInSampleFrames() : 0; }
    float GetSampleRate() const noexcept { return m_buffer ? m_buffer->GetSampleRate() : 0.0f; }
    // The byte size of the sample data; 0 without.
    uint64_t GetSampleDataSize() const noexcept;
    // Moves each time any file's samples are set or exchanged: a voice that
    // found its file's buffer at one value need not look at the file again
    // (a cold line a chunk) until it moves. Any thread.
    static uint32_t BufferGeneration() noexcept { return s_bufferGeneration.load(std::memory_order_acquire); }
    // Which frames the voices' plain read may copy as stored
    // (VoiceSampleRead::JudgeFrames), judged as the buffer was set; null
    // unless channel0 and frames are the buffer's as judged then. Audio
    // thread, as it reads the samples.
    const uint64_t* GetCopyableFrames(const float* channel0, uint32_t frames) const noexcept
    {
        return channel0 && channel0 == m_judgedChannel && frames == m_judgedFrames ? m_copyableFrames.data()
                                                                                 : nullptr;
    }

    // Sets path, name and identity; nothing else.
    void SetFileName(const VFoundation::SString& path);
    // The buffer; the file markers become the whole of it.
    void SetAudioBuffer(VFoundation::VObjectRef<VAudio::VAudioBuffer> buffer);
    // The path and a sound's buffer, laid out one block per channel.
    void SetSource(const VFoundation::SString& path, const VFoundation::VObjectRef<VAudio::VSound>& sound);

    // 0 to the buffer's length since the last load: what the waveform shows
    // and what a layer's loop starts as.
    const AudioFileMarkers& GetFileMarkers() const noexcept { return m_fileMarkers; }
    const AudioFileMarkers& GetLoopMarkers() const noexcept { return m_fileMarkers; }
    void SetFileMarkers(const AudioFileMarkers& markers) noexcept { m_fileMarkers = markers; }
    // The part of the file that slicing uses.
    AudioFileMarkers& GetRegion() noexcept { return m_region; }
    const AudioFileMarkers& GetRegion() const noexcept { return m_region; }

    // The largest absolute sample: channel 0, and channel 1 of a stereo
    // buffer only. 0 until computed.
    void ComputePeak();
    float GetPeak() const noexcept { return m_peak; }

    // Seconds since 1970 of the file's last change as last seen; 0 unset.
    int64_t GetModificationDate() const noexcept { return m_modificationDate; }
    void SetModificationDate(int64_t seconds) noexcept { m_modificationDate = seconds; }

    // The two slice analyses: every transient found, and the user's slices.
    // Editor and loader threads; the audio thread reads only the tempos.
    const VFoundation::VObjectRef<SliceAnalysis>& GetMasterSliceAnalysis() const noexcept { return m_masterAnalysis; }
    const VFoundation::VObjectRef<SliceAnalysis>& GetUserSliceAnalysis() const noexcept { return m_userAnalysis; }
    // Each also takes the analysis' tempo for the voices.
    void SetMasterSliceAnalysis(VFoundation::VObjectRef<SliceAnalysis> analysis);
    void SetUserSliceAnalysis(VFoundation::VObjectRef<SliceAnalysis> analysis);

    // The tempo recorded by each slice analysis; 0 when the file has none.
    float GetUserSliceAnalysisBPM() const noexcept { return m_userBPM.load(std::memory_order_relaxed); }
    float GetMasterSliceAnalysisBPM() const noexcept { return m_masterBPM.load(std::memory_order_relaxed); }
    void SetSliceAnalysisBPMs(float user, float master) noexcept;
    // Reads the slice-analysis file beside the path, or, without one, sets
    // the region and guesses the metadata of a new master analysis. The
    // progress runs from `from` to `to`.
    void LoadSliceAnalysis(const VFoundation::SString& audioPath, float* progress, float from, float to);
    // Writes both analyses and the region beside the path; false when the
    // file cannot be written.
    bool SaveSliceAnalysis();
    // Drops the slices past the end of the buffer and holds the region to
    // it (a stored analysis or a replaced file can reach past it). Loader
    // threads.
    void HoldAnalysesToFile();
    // Slices the file by its transients into the master analysis and saves.
    bool ConstructMasterSliceAnalysis();

    // Both have the same identity (a REX loop and its truncated copy).
    bool IsTruncatedCopyOfAudioFile(const AudioFile& other) const noexcept;

    // Exchanges buffer, file markers, region and peak with the other file;
    // path, names, identity, analyses and date stay. Editor thread, with the
    // audio thread held.
    void Swap(AudioFile& other) noexcept;

private:
    static void BufferChanged() noexcept { s_bufferGeneration.fetch_add(1, std::memory_order_acq_rel); }
    // The verdicts on the buffer's frames, or none (no buffer, not float,
    // no memory for them).
    void JudgeFrames() noexcept;

    static inline std::atomic<uint32_t> s_bufferGeneration{0};
    VFoundation::VObjectRef<VAudio::VAudioBuffer> m_buffer;
    // Exchanged with the buffer: 1 bit a frame.
    std::vector<uint64_t> m_copyableFrames;
    const float* m_judgedChannel = nullptr;
    uint32_t m_judgedFrames = 0;
    VFoundation::SString m_path;
    VFoundation::SString m_name;
    VFoundation::VFixedString<64> m_identity;
    AudioFileMarkers m_region;
    AudioFileMarkers m_fileMarkers;
    float m_peak = 0.0f;
    int64_t m_modificationDate = 0;
    std::atomic<float> m_userBPM{0.0f};
    std::atomic<float> m_masterBPM{0.0f};
    VFoundation::VObjectRef<SliceAnalysis> m_masterAnalysis;
    VFoundation::VObjectRef<SliceAnalysis> m_userAnalysis;
};
