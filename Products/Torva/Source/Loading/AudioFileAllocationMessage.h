#pragma once
// Carries an audio file and two regions to the audio side: a reload in place
// (e_audioReplaced), a preview (e_previewVoice, the second region its loop)
// and a sample allocation (e_allocateSample). The file goes back to the
// editor side with the message, which drops it when it returns to its pool.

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

    // Holds the file; with a file the file region becomes the whole of it.
    // Editor and loader threads.
    void SetAudioFile(const VFoundation::VObjectRef<AudioFile>& file);
    // Audio thread.
    AudioFile* GetAudioFile() const noexcept { return m_audioFile.get(); }
    const VFoundation::VObjectRef<AudioFile>& GetAudioFileRef() const noexcept { return m_audioFile; }
    AudioFileMarkers& GetFileRegion() noexcept { return m_fileRegion; }
    AudioFileMarkers& GetSecondRegion() noexcept { return m_secondRegion; }

    // Back in the pool: the file is dropped (on the editor side).
    void Uninitialize() override;

private:
    VFoundation::VObjectRef<AudioFile> m_audioFile;
    AudioFileMarkers m_fileRegion;
    AudioFileMarkers m_secondRegion;
};
