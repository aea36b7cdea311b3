#pragma once
// The product manager's download scheduler: the list of downloads (packages
// and single files by URL) and the one to four job servers that run their
// file jobs. It starts downloads on request, hands out one job per tick of
// the downloads panel, removes the downloads the user deleted, keeps the
// unfinished ones in the running-downloads folder for the next start and
// picks up URLs left in the scrape folder.
//
// Main thread: the list and the servers have no lock. The servers' worker
// threads touch only the downloads' own state, behind each download's lock.

#include "DownloadAggregate.h"
#include "SString.h"
#include "VJob.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class DownloadManager
{
public:
    static constexpr const char kConcurrentDownloadsKey[] = "ConcurrentDownloads";
    static constexpr unsigned kMostServers = 4;
    static constexpr unsigned kServerRingSlots = 10;
    // What the scrape inbox reads of a file at most.
    static constexpr int64_t kMostScrapeBytes = 4096;

    // "ConcurrentDownloads" servers (default 4), started.
    DownloadManager();
    // Saves the unfinished downloads, then stops the servers; running jobs
    // end aborted.
    virtual ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Once at start-up: the saved downloads, then the scrape inbox.
    void LoadJobs();
    // A source already on the list (byte for byte) is logged as ignored. A
    // local "qvfdownload" path opens as a package; anything else must be an
    // accepted URL (https, or http to 127.0.0.1) and is fetched as one file.
    void StartNewDownloads(const VFoundation::SString& source, const VFoundation::SString& folder,
                           const VFoundation::SString& fileName);
    // Every tick of the downloads panel: drops the downloads marked for
    // deletion whose jobs are done, opens the package files fetched by URL,
    // saves again when a pause or a failure changed, then hands out at most
    // one job: to an idle server only (a job queued behind a stalled
    // transfer would wait for it), from the active download with a pending
    // job and the fewest jobs under way, so a new download starts at once
    // beside a busy one.
    void UpdateJobs();
    // While held, UpdateJobs hands out nothing (the window holds the
    // downloads until the connection check and the login have answered).
    void SetJobsHeld(bool held) { m_held = held; }
    bool AreJobsHeld() const { return m_held; }
    // A finished download by URL of a package file is that package: it is
    // opened as one (into the download location) and its own entry goes.
    // False when the download is no such file or not complete.
    bool OpenFetchedPackage(DownloadAggregate& download);
    void SaveJobs();
    std::vector<VFoundation::SString> GetAvailablePIDs() const;
    // The average completion (0 to 1) of the downloads with these sources,
    // their bytes and whether one is checking files already on disk.
    void GetProgressForPids(const std::vector<VFoundation::SString>& ids, double& progress, int64_t& bytesDone,
                            int64_t& bytesTotal, bool& indeterminate) const;
    VFoundation::VObjectRef<DownloadAggregate> GetDownloadsWithPID(const VFoundation::SString& id) const;
    // Moves the download's saved copy to the Trash.
    static void DeleteDownloadSourceFile(const DownloadAggregate& download);
    // The name of the download's saved copy in the running-downloads folder.
    static std::string SavedCopyName(const DownloadAggregate& download);
    // Beside the saved copy: its pause and its failed files.
    static constexpr const char kSavedStateExtension[] = "state";

    size_t GetServerCount() const { return m_servers.size(); }
    VFoundation::VJobServer& GetServer(size_t i) const { return *m_servers[i]; }
    size_t GetDownloadCount() const { return m_downloads.size(); }

private:
    void LoadScrapedURLs();
    // The pause and the failed files saved beside a copy, given to the
    // download the copy started.
    void RestoreState(const VFoundation::SString& source, const std::string& text);
    // The list is emptied into m_retired: a server may still be releasing a
    // job of a removed download, so it lives until the servers stop.
    void Retire(size_t index);

    std::vector<VFoundation::VObjectRef<DownloadAggregate>> m_downloads;
    std::vector<VFoundation::VObjectRef<VFoundation::VJobServer>> m_servers;
    std::vector<VFoundation::VObjectRef<DownloadAggregate>> m_retired;
    // The saved-state texts as last written, by download.
    std::vector<std::pair<const DownloadAggregate*, std::string>> m_savedStates;
    bool m_held = false;
};
