#pragma once
// Carries a loaded sample to the audio thread, which puts it into its layer:
// the file, the region of it to play and a second region (the preview's loop).

#include "AudioFile.h"
#include "AudioFileMarkers.h"
#include "Message.h"

class AudioFileAllocationMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(AudioFileAllocationMessage)

    AudioFileAllocationMessage();
    ~AudioFileAllocationMessage() override;

    // Holds the file; the file region becomes the whole file (empty without
    // one). Editor and job threads, before the message is posted.
    void SetAudioFile(const VFoundation::VObjectRef<AudioFile>& file) noexcept;
    const VFoundation::VObjectRef<AudioFile>& GetAudioFile() const noexcept { return m_audioFile; }
    AudioFileMarkers& GetFileRegion() noexcept { return m_fileRegion; }
    const AudioFileMarkers& GetFileRegion() const noexcept { return m_fileRegion; }
    AudioFileMarkers& GetSecondRegion() noexcept { return m_secondRegion; }
    const AudioFileMarkers& GetSecondRegion() const noexcept { return m_secondRegion; }
    // Drops the file: a message back in its pool holds none. The file cache
    // holds every file, so this never frees one. Any thread.
    void Uninitialize() override;

private:
    VFoundation::VObjectRef<AudioFile> m_audioFile;
    AudioFileMarkers m_fileRegion;
    AudioFileMarkers m_secondRegion;
};
