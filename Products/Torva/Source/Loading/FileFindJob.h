#pragma once
// The search for missing audio files: walks a folder tree the user chose,
// matches file names against the requests, loads what it finds through the
// audio-file manager and hands each found file to the layer that waits for
// it. Runs on the "FindServer" job thread on a copy of the manager's
// requests; the missing-files dialog reads the path, progress and abort from
// the editor thread while the job runs, and the requests and found files
// once it has ended.

#include "AudioFile.h"
#include "AudioFileLoadRequest.h"
#include "AudioFileMarkers.h"
#include "SString.h"
#include "VJob.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

class Torva;

class FileFindJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(FileFindJob)

    using Found = std::pair<VFoundation::VObjectRef<AudioFile>, AudioFileLoadRequest>;

    // Deeper folders are not entered: a tree the user picked may nest
    // without end (links are never followed, but bind mounts can loop).
    static constexpr int kMaximumDepth = 64;

    explicit FileFindJob(VFoundation::IVJobDelegate* delegate = nullptr);
    ~FileFindJob() override;

    // Set by the creator before the job is queued.
    void SetInstrument(Torva* instrument) { m_instrument = instrument; }
    void SetSearchRoot(const VFoundation::SString& folder) { m_searchRoot = folder; }
    void SetRequests(std::vector<AudioFileLoadRequest> requests) { m_requests = std::move(requests); }
    // The job's copy, those resolved or given up closed. After the job ended.
    const std::vector<AudioFileLoadRequest>& GetRequests() const { return m_requests; }
    const std::vector<Found>& GetFound() const { return m_found; }

    // Searches from the root, then hands out what it found, in that order,
    // even after an abort. Job thread.
    bool DoJob() override;
    // Editor thread, while the job runs.
    float JobProgress() override { return m_progress.load(std::memory_order_relaxed); }
    bool AbortJob() override;
    // The folder or file being looked at, for the dialog to show.
    VFoundation::SString GetCurrentPath() const;

    // Visits the folder's entries from the last listed to the first; weight
    // is the folder's share of the progress. Job thread.
    void SearchLocation(const VFoundation::SString& folder, float weight);

    // Records a found file with a copy of the request it resolves.
    void SendAllocationMessage(const VFoundation::VObjectRef<AudioFile>& file, const AudioFileLoadRequest& request);
    // Hands a file to the request's layer: the new layer (through the
    // allocation manager), its loop, the waiting layer's envelopes and, when
    // asked, the waiting layer's settings. Job thread, or the editor thread
    // when the user located the file by hand.
    static void SendAllocationMessage(Torva* instrument, const VFoundation::VObjectRef<AudioFile>& file,
                                      const AudioFileLoadRequest& request, const AudioFileMarkers& sampleRegion,
                                      const AudioFileMarkers& loopRegion);

private:
    void SearchLocation(const VFoundation::SString& folder, float weight, int depth);
    // A file entry: every open request that names it. False once none is open.
    bool MatchFile(const VFoundation::SString& path);
    bool AnyRequestOpen() const;
    void SetCurrentPath(const VFoundation::SString& path);
    bool Aborted() const { return abortRequested.load(std::memory_order_relaxed); }

    Torva* m_instrument = nullptr;
    VFoundation::SString m_searchRoot;
    // Job thread only while the job runs.
    std::vector<AudioFileLoadRequest> m_requests;
    std::vector<Found> m_found;
    std::atomic<float> m_progress{0.0f};
    mutable std::mutex m_pathLock;
    VFoundation::SString m_currentPath; // under m_pathLock
};
