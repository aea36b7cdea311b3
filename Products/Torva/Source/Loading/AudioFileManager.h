#pragma once
// Loads and caches the instance's sound files. Stand-in: LoadSample reads the
// file whole; no cache yet, so the unload of unused files does nothing.

#include "AudioFile.h"
#include "Message.h"
#include "MessagePort.h"
#include "VObject.h"

#include "IAudioFileManagerDelegate.h"

class AudioFileManager : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(AudioFileManager)
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    explicit AudioFileManager(IAudioFileManagerDelegate* delegate = nullptr);
    ~AudioFileManager() override;

    // Null clears the link (at shut-down, before the port goes). Main thread.
    void SetMessagePort(Port* port) { m_port = port; }
    Port* GetMessagePort() const { return m_port; }
    IAudioFileManagerDelegate* GetDelegate() const { return m_delegate; }

    // The file read as 32-bit floats; empty when it cannot be read. The two
    // options (keep in cache, load in the background) are taken for later.
    // Editor or loader thread.
    VFoundation::VObjectRef<AudioFile> LoadSample(const VFoundation::SString& path, bool keepInCache,
                                                  bool inBackground);
    // Drops cached files no one uses. Editor thread, once per tick.
    void UnloadUnusedFiles() {}

private:
    IAudioFileManagerDelegate* m_delegate;
    Port* m_port = nullptr;
};
