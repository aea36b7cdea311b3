#pragma once
// One loaded sound file: where it came from, its name, its identity, its
// audio, its own loop region and the tempos of its two slice analyses.
// Built and filled by the audio-file manager before anyone shares it; after
// that only read, from any thread.

#include "AudioFileMarkers.h"
#include "SString.h"
#include "VObject.h"
#include "VSound.h"

#include <cstdint>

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
    // extension: what a missing file is looked up by.
    const VFoundation::SString& GetIdentity() const { return m_identity; }
    VAudio::VSound* GetSound() const { return m_sound.get(); }

    // Whether the samples are there, and their frame count and rate (0
    // without). Audio thread.
    bool HasAudioBuffer() const noexcept { return m_hasBuffer; }
    uint32_t GetNumberOfFrames() const noexcept { return m_frames; }
    float GetSampleRate() const noexcept { return m_sampleRate; }

    // Sets path, name and identity; nothing else.
    void SetFileName(const VFoundation::SString& path);
    // The path and the samples; the loop region becomes the whole file.
    void SetSource(const VFoundation::SString& path, VFoundation::VObjectRef<VAudio::VSound> sound);

    // The file's own loop (a sampler loop in the file, else the whole file).
    const AudioFileMarkers& GetLoopMarkers() const noexcept { return m_loopMarkers; }
    void SetLoopMarkers(const AudioFileMarkers& markers) noexcept { m_loopMarkers = markers; }

    // The tempo recorded by each slice analysis; 0 when the file has none.
    float GetUserSliceAnalysisBPM() const noexcept { return m_userBPM; }
    float GetMasterSliceAnalysisBPM() const noexcept { return m_masterBPM; }
    void SetSliceAnalysisBPMs(float user, float master) noexcept;

    // A shortened copy made from the other file. No copies are made yet.
    bool IsTruncatedCopyOfAudioFile(const AudioFile& other) const noexcept;

private:
    VFoundation::SString m_path;
    VFoundation::SString m_name;
    VFoundation::SString m_identity;
    VFoundation::VObjectRef<VAudio::VSound> m_sound;
    bool m_hasBuffer = false;
    uint32_t m_frames = 0;
    float m_sampleRate = 0.0f;
    AudioFileMarkers m_loopMarkers;
    float m_userBPM = 0.0f;
    float m_masterBPM = 0.0f;
};
