#pragma once
// Asks the audio thread to play a file through the preview voice, and carries
// the voice's notices (position, end) back to the editor.
//
// The preview voice's playback messages pass whatever the current pad is: the
// browser and the sampler page wait for them, so the voice engine posts them
// without a pad test where voices post.

#include "AudioFile.h"
#include "Message.h"

class PlaybackMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(PlaybackMessage)

    PlaybackMessage();
    ~PlaybackMessage() override;

    // Takes over the reference; `file` is empty afterwards. Editor thread.
    void SetAudioFile(VFoundation::VObjectRef<AudioFile>&& file) noexcept { m_file = std::move(file); }
    AudioFile* GetAudioFile() const noexcept { return m_file.get(); }
    // Hands the file out, leaving the message empty. Audio thread.
    VFoundation::VObjectRef<AudioFile> TakeAudioFile() noexcept { return std::move(m_file); }

    // The port recycles messages on the editor thread: the file goes there.
    void Uninitialize() override;

private:
    VFoundation::VObjectRef<AudioFile> m_file;
};
