#pragma once
// Loads the instance's sound files and keeps one object per path, and files
// the requests of layers whose samples could not be found. Stand-in: the
// missing-file search itself comes later. Editor and loader threads; the
// cache and the request list are behind their own lock.

#include "AudioFile.h"
#include "AudioFileLoadRequest.h"
#include "Message.h"
#include "MessagePort.h"
#include "VObject.h"

#include "IAudioFileManagerDelegate.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class AudioFileManager : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(AudioFileManager)
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    explicit AudioFileManager(IAudioFileManagerDelegate* delegate = nullptr);
    ~AudioFileManager() override;

    // Null clears the link (at shut-down, before the port goes). Main thread.
    void SetMessagePort(Port* port) { m_port.store(port, std::memory_order_release); }
    Port* GetMessagePort() const { return m_port.load(std::memory_order_acquire); }
    IAudioFileManagerDelegate* GetDelegate() const { return m_delegate; }

    // The file at the path as 32-bit floats, the one already loaded from that
    // path if there is one; empty when it cannot be read, with one "Error:"
    // trace line saying why. The two options (keep in cache, load in the
    // background) are taken for later.
    VFoundation::VObjectRef<AudioFile> LoadSample(const VFoundation::SString& path, bool keepInCache,
                                                  bool inBackground);
    // The same, with the reason of a failure in error (emptied on success).
    VFoundation::VObjectRef<AudioFile> LoadSample(const VFoundation::SString& path, bool keepInCache,
                                                  bool inBackground, std::string& error);
    // The file at the path (without a "truncated" extension), loaded now,
    // when a regular file is there; otherwise a loaded file of the same
    // identity (last path component); otherwise empty.
    VFoundation::VObjectRef<AudioFile> GetFileWithIdentity(const VFoundation::SString& path);
    // Drops loaded files no one else holds. Editor thread, once per tick.
    void UnloadUnusedFiles();

    // The largest file a load opens (the setting, else 2 GiB).
    uint64_t GetMaximumFileSize() const { return m_maximumFileSize.load(std::memory_order_relaxed); }
    void SetMaximumFileSize(uint64_t bytes) { m_maximumFileSize.store(bytes, std::memory_order_relaxed); }

    // Missing-file requests.
    void RequestAudioFileLoad(const AudioFileLoadRequest& request);
    std::vector<AudioFileLoadRequest> GetAudioFileRequests() const;
    void ClearAudioFileRequests();
    // Asks the editor (e_runFindFile) to run the missing-file search when a
    // request is filed and the port is set.
    void StartFileRequestRoutine();

private:
    VFoundation::VObjectRef<AudioFile> FindLoaded(const VFoundation::SString& path, bool byIdentity) const;

    IAudioFileManagerDelegate* m_delegate;
    std::atomic<Port*> m_port{nullptr};
    std::atomic<uint64_t> m_maximumFileSize;
    mutable std::mutex m_mutex;
    std::vector<VFoundation::VObjectRef<AudioFile>> m_files;
    std::vector<AudioFileLoadRequest> m_requests;
};
