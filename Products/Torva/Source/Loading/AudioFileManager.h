#pragma once
// The instance's one cache of loaded audio files: every layer, preview,
// slicer and sampler that uses a file shares one object and one copy of its
// samples. Loads WAV and AIFF files (REX loops by their own loader), keeps
// the byte total of the cached samples and tells the editor, drops the files
// nothing else holds, writes the used files into the whole-state tree and
// reads them back, reloads a file in place while it holds the audio thread,
// and keeps the missing-file requests.
//
// Loader threads and the editor thread, never the audio thread. One
// recursive critical section guards the cache and the total; files are read
// outside it.

#include "AudioFile.h"
#include "AudioFileLoadRequest.h"
#include "Message.h"
#include "MessagePort.h"
#include "VCriticalSection.h"
#include "VObject.h"

#include "IAudioFileManagerDelegate.h"
#include "PlatformREX.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Torva;
namespace VCtrl {
class Ctrl;
}

class SliceAnalysis;

class AudioFileManager : public VFoundation::VObject
{
public:
    // One rendered REX slice: its samples and where it sits in the loop.
    struct RexPosition
    {
        VFoundation::VObjectRef<VAudio::VAudioBuffer> buffer;
        int32_t ppqPosition = 0;    // ticks of 15360 per quarter note
        int32_t samplePosition = 0; // frames at 44.1 kHz and the loop's own tempo
    };
    // Every slice in a buffer of its own: the frames rendered, or -1 when a
    // slice fails to render.
    int RenderRexSlices(const REX::REXInfo* info, REX::REXHandle handle, std::vector<RexPosition>& positions);
    // Slices at their musical positions (summed where they overlap, cut at
    // the end), or back to back; one locked slice each in the analysis.
    bool RenderSlicesToCompositeTruncated(VAudio::VAudioBuffer* composite, const std::vector<RexPosition>& positions,
                                          VFoundation::VObjectRef<SliceAnalysis>& analysis, bool mono);
    bool RenderSlicesToCompositeNonTruncated(VAudio::VAudioBuffer* composite,
                                             const std::vector<RexPosition>& positions,
                                             VFoundation::VObjectRef<SliceAnalysis>& analysis, bool mono);
    // The largest REX file read (64 MiB) and the longest composite (10 minutes at 44.1 kHz).
    static constexpr uint64_t kMaximumREXFileSize = uint64_t{64} << 20;
    static constexpr int64_t kMaximumREXFrames = int64_t{10} * 60 * 44100;

    V_DECLARE_CLASS(AudioFileManager)
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    // The texts of a failed load (`GetLastError`) and of the reload alert.
    static constexpr const char kVSoundFailedText[] = "VSound failed to initialize the file";
    static constexpr const char kOutOfMemoryText[] =
        "A VException has occured whilst loading the sound. Usually this is because you have run out of memory!";
    static constexpr const char kREXFailedText[] = "REX DLL was unable to create REXHandle";
    static constexpr const char kNoControlText[] = "Failed to aquire control of the synth process thread";

    // The instrument holds the audio thread for reloads in place.
    explicit AudioFileManager(IAudioFileManagerDelegate* delegate = nullptr, Torva* instrument = nullptr);
    ~AudioFileManager() override;

    // Null clears the link (at shut-down, before the port goes). Main thread.
    void SetMessagePort(Port* port) { m_port.store(port, std::memory_order_release); }
    Port* GetMessagePort() const { return m_port.load(std::memory_order_acquire); }
    IAudioFileManagerDelegate* GetDelegate() const { return m_delegate; }

    // The cached file of that path (after separator conversion), else the
    // file loaded now; empty when it cannot be read, the reason in the last
    // error. Progress runs 0 to 1 while the file is read; abort may be raised
    // from any thread, and an aborted read returns a file without samples,
    // never cached. A file enters the cache only with addToCache and samples.
    VFoundation::VObjectRef<AudioFile> LoadSample(const VFoundation::SString& path, std::atomic<float>& progress,
                                                  std::atomic<bool>& abort, bool addToCache, bool withSliceAnalysis);
    // Cached, with the slice analysis, no progress or abort.
    VFoundation::VObjectRef<AudioFile> LoadSample(const VFoundation::SString& path);
    VFoundation::VObjectRef<AudioFile> LoadSample(const VFoundation::SString& path, bool addToCache,
                                                  bool withSliceAnalysis);
    // The same, with this call's reason of a failure in error (emptied on success).
    VFoundation::VObjectRef<AudioFile> LoadSample(const VFoundation::SString& path, bool addToCache,
                                                  bool withSliceAnalysis, std::string& error);
    // Fills the empty file from a WAV or AIFF file: a regular file only,
    // opened without waiting, up to the size limit, refused when cut short.
    bool LoadViaVSound(const VFoundation::SString& path, VFoundation::VObjectRef<AudioFile>& file,
                       std::atomic<float>& progress, std::atomic<bool>& abort);
    // Fills the empty file from a REX loop. Without the REX library: false.
    bool LoadViaREX(const VFoundation::SString& path, VFoundation::VObjectRef<AudioFile>& file);

    // The earliest cached file whose path is exactly this one (no conversion).
    VFoundation::VObjectRef<AudioFile> GetAudioFileWithNameFromCache(const VFoundation::SString& path) const;
    bool IsFileAtPathLoaded(const VFoundation::SString& path) const;
    // The file for a stored path or name: loaded (or found by path) when it
    // exists on disk, else the cached file of that name or path.
    VFoundation::VObjectRef<AudioFile> GetFileWithIdentity(const VFoundation::SString& identity);
    VFoundation::VObjectRef<AudioFile> GetAudioFileWithIdentityFromCache(const VFoundation::SString& identity) const;

    // Drops every cached file that only the cache holds, one memory notice
    // each. Editor thread, every tick.
    void UnloadSingleRefSamples();
    void UnloadUnusedFiles() { UnloadSingleRefSamples(); }

    // Reloads a cached file in place: the audio thread is held, the new
    // samples are swapped into the cached object and the audio side is told
    // (e_audioReplaced) before the hold ends. An uncached path is a plain
    // load. Empty when nothing could be swapped for want of a message, when
    // the audio thread did not answer (after an alert) or the cached file has
    // no samples; the unchanged file when the new one could not be read.
    // Editor thread.
    VFoundation::VObjectRef<AudioFile> LoadSampleReplacing(const VFoundation::SString& path);

    // The file at that path read as LoadSample reads it (its date, samples,
    // peak and slice analysis), neither taken from the cache nor put in it:
    // a worker reads it, the editor hands it over below. Empty when it cannot
    // be read or the read was aborted, the reason in error. Any thread but
    // the audio thread.
    VFoundation::VObjectRef<AudioFile> ReadSample(const VFoundation::SString& path, std::atomic<float>& progress,
                                                  std::atomic<bool>& abort, std::string& error);
    // LoadSampleReplacing of a file ReadSample has read, so that nothing is
    // read here: a path not cached takes the read file itself into the cache;
    // a cached one gets its samples swapped in while the audio thread is
    // held, as above, and the read file keeps the old ones. Empty when the
    // read file has no samples or nothing could be swapped. Editor thread.
    VFoundation::VObjectRef<AudioFile> LoadSampleReplacing(const VFoundation::VObjectRef<AudioFile>& read);

    // The whole-state child: "NumberOfSamples" and one "AudioFile%dPath" per
    // used file, in stored form. Editor and saving threads.
    void SerializeToData(VFoundation::SerializationNode& node) override;
    void SerializeFromData(VFoundation::SerializationNode& node) override;

    // The reason of the last failed load: the calling thread's own where it
    // failed one here, else the last of any thread's.
    VFoundation::SString GetLastError() const;
    // The same failure in the loader's own words, for the alert a musician
    // reads: what the reader found in the file (cut short, not a WAV or
    // AIFF file, no audio…) where the last error only says that it failed.
    VFoundation::SString GetLastReason() const;
    // The byte total of the cached samples, and the number of entries.
    int64_t GetMemoryUsage() const;
    size_t GetNumberOfCachedFiles() const;
    // The stored paths the last whole-state restore could not load.
    std::vector<VFoundation::SString> GetUnresolvedPaths() const;

    // The largest file a load opens (the setting, else 2 GiB).
    uint64_t GetMaximumFileSize() const { return m_maximumFileSize.load(std::memory_order_relaxed); }
    void SetMaximumFileSize(uint64_t bytes) { m_maximumFileSize.store(bytes, std::memory_order_relaxed); }

    // Missing-file requests.
    void RequestAudioFileLoad(const AudioFileLoadRequest& request);
    std::vector<AudioFileLoadRequest> GetAudioFileRequests() const;
    // Empties the requests and the unresolved paths.
    void ClearAudioFileRequests();
    // Asks the editor (e_runFindFile) to run the missing-file search when a
    // request is filed and the port is set.
    void StartFileRequestRoutine();
    // Closes the open request of each closed one given (same path and
    // layer place), then drops every closed request: the dialog's carry-back
    // of a search run on a copy, and of the files located by hand.
    void CloseAudioFileRequests(const std::vector<AudioFileLoadRequest>& closed);

    // Looks at the file behind every cached file: a newer date on disk is
    // offered for reloading in place, a file gone for locating or unloading.
    // With an owner inside a plug-in every question is an overlay in the
    // owner's window and the call returns at once: the cache lock is taken
    // for each answer, never while a question waits, and an answer is applied
    // only to the files it named that are still cached and still changed or
    // gone. Without an owner, or in a program that owns its process, the
    // questions are modal and the lock is held throughout. done runs once
    // the scan has ended; never when its question goes with the window, and
    // the files then keep their dates, so the next scan asks again. A scan
    // asked for while one is open ends at once. Editor thread.
    void ScanForFileChanges(VCtrl::Ctrl* owner = nullptr, std::function<void()> done = {});
    // A scan's question is open. Editor thread.
    bool IsScanOpen() const;
    // Dates the cached files of that path now, so that a write of our own
    // is not reported as a change. Editor thread.
    void ResetModificationDateForFile(const VFoundation::SString& path);

private:
    using Scope = VFoundation::VCriticalSectionScopeTmpl<VFoundation::VCriticalSection>;

    VFoundation::VObjectRef<AudioFile> Load(const VFoundation::SString& path, std::atomic<float>& progress,
                                            std::atomic<bool>& abort, bool addToCache, bool withSliceAnalysis,
                                            std::string& error);
    // The read both loading and ReadSample do: a new file with its date and
    // samples (and slice analysis), not cached; one without samples when the
    // read was aborted; empty on failure, with the reasons.
    VFoundation::VObjectRef<AudioFile> Read(const VFoundation::SString& path, std::atomic<float>& progress,
                                            std::atomic<bool>& abort, bool withSliceAnalysis, std::string& error,
                                            std::string& reason);
    // The reload in place of a cached file: the audio side held, fresh's
    // samples (read while it is held) swapped in and announced, released;
    // as LoadSampleReplacing answers.
    VFoundation::VObjectRef<AudioFile> ReplaceWhileHeld(const VFoundation::VObjectRef<AudioFile>& old,
                                                        const std::function<VFoundation::VObjectRef<AudioFile>()>& fresh);
    // Every sample read goes through these two, with this call's reason of a
    // failure in error (and the reader's own words in reason); the public
    // forms keep them as the last error.
    bool LoadViaVSound(const VFoundation::SString& path, VFoundation::VObjectRef<AudioFile>& file,
                       std::atomic<float>& progress, std::atomic<bool>& abort, std::string& error,
                       std::string& reason);
    bool LoadViaREX(const VFoundation::SString& path, VFoundation::VObjectRef<AudioFile>& file, std::string& error);
    // An empty reason: the error is its own reason.
    void SetLastError(const std::string& error, const std::string& reason);
    // e_updateMemoryUsage: the total saturated to 32 bits, and exactly.
    void PostMemoryNotice(int64_t total) const;
    // Takes the files out of the cache with their memory notice. Under the lock.
    void ForgetFiles(const std::vector<VFoundation::VObjectRef<AudioFile>>& files);
    // The token and the audio side within the poll budget (e_panic first);
    // false after the alert, with everything released.
    bool HoldSynthThread(Port& port);
    // The holder's release: unlock, remove the dialog, drain, token back.
    void ReleaseSynthThread(Port& port);

    // One scan, question by question (AudioFileManagerFileChanges.cpp).
    struct FileChangeScan;
    using FileList = std::vector<VFoundation::VObjectRef<AudioFile>>;
    // Reads the file at path into a new file, with its peak; empty on failure.
    VFoundation::VObjectRef<AudioFile> ReadForReplacement(const VFoundation::SString& path);
    // Swaps fresh into cached while the audio side is held and posts
    // e_audioReplaced; false, with nothing changed, without a message.
    // With newPath the cached file takes that path, name and identity too.
    bool SwapAndAnnounce(const VFoundation::VObjectRef<AudioFile>& cached, AudioFile& fresh, Port& port,
                         const VFoundation::SString* newPath);

    IAudioFileManagerDelegate* const m_delegate;
    Torva* const m_instrument;
    std::atomic<Port*> m_port{nullptr};
    std::atomic<uint64_t> m_maximumFileSize;
    // Recursive: the file-change scan calls back in while it holds it.
    const VFoundation::VObjectRef<VFoundation::VCriticalSection> m_lock;
    // Tells this manager's failures in a thread's record from another's,
    // even one made later at the same address.
    const uint64_t m_id;
    // Under m_lock.
    std::vector<VFoundation::VObjectRef<AudioFile>> m_files;
    int64_t m_memoryUsage = 0;
    std::string m_lastError;
    std::string m_lastReason;
    std::vector<AudioFileLoadRequest> m_requests;
    std::vector<VFoundation::SString> m_unresolvedPaths;
    // The scan whose question is open. Editor thread.
    std::weak_ptr<FileChangeScan> m_openScan;
};
