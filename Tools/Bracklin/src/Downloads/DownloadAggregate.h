#pragma once
// One entry of the download list: a download package turned into one file
// job per listed file. The job servers report on the jobs from their worker
// threads; the main thread hands jobs out, asks for progress and pauses,
// restarts or deletes. The job lists are behind the lock; the flags and
// the byte counts are atomic and read without it.
//
// Every job is in exactly one list, except while a server holds it queued
// (between AddJobToServer and JobStarted), when it is in none.

#include "CurlClient.h"
#include "DownloadJob.h"
#include "SString.h"
#include "VCriticalSection.h"
#include "VJob.h"
#include "VObject.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class DownloadAggregate : public VFoundation::IVJobDelegate, public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(DownloadAggregate)

    // A job is tried this many times before it is listed as failed.
    static constexpr uint32_t kAttempts = 4;

    // Main thread. Without a class the package at source is read at once; a
    // derived class passes its own and reads its source itself.
    DownloadAggregate(const VFoundation::SString& source, const VFoundation::SString& destinationFolder,
                      VFoundation::VClass* cls = nullptr);
    ~DownloadAggregate() override;

    // Worker threads of the download servers.
    void JobQueued(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobStarted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer* server, VFoundation::VJob* job) override;

    // Main thread; any thread for the three without the lock.
    virtual int64_t GetTotalSizeInBytesOfPIDGroup();
    virtual int64_t GetAmountDownloadedInBytes();
    virtual bool IsScanningCRCs();
    // Main thread: reads the package; a package that cannot be read shows
    // the alert and leaves the download without files (complete at once).
    virtual void Initialize(const VFoundation::SString& source, const VFoundation::SString& destinationFolder);

    // Main thread: hands the first pending job, if any, to the server.
    void AddJobToServer(VFoundation::VJobServer& server);

    bool AreAllDownloadsComplete() const;
    // Every job is pending, completed or failed: none queued or running.
    bool AreAllDownloadJobsFinished() const;
    // Not complete and nothing left to run: only failed files waiting for a
    // restart.
    bool IsStalled() const;
    bool AreThereAbortedDownloads() const;
    unsigned GetNumberOfAbortedDownloads() const;
    unsigned GetNumberOfCompletedDownloads() const;
    unsigned GetNumberOfPendingDownloads() const;
    // Jobs handed to a server and not yet reported finished.
    unsigned GetNumberOfActiveDownloads() const;
    // "URL -> error\n" for each failed job, in the order they failed.
    std::string GetListOfFailedDownloads() const;
    // The running jobs' progress records; none while marked for deletion or,
    // unless includeWhenPaused, while paused.
    std::vector<VInternet::CurlClient::ProgressInfo> GetRunningDownloadsStatus(bool includeWhenPaused) const;

    // Main thread. Running jobs are aborted without retry; the manager
    // removes the download once no job is queued or running.
    void MarkForDeletion(bool deleteData);
    // A pause stops the running transfers (their part files stay) and puts
    // them back at the front of the pending list without counting the
    // attempt, so the servers are free for other downloads; a resume lets
    // the manager hand them out again.
    void ChangePauseState();
    // The failed files go back to pending, last failed first, each with its
    // destination deleted and a fresh attempt count; ends unpaused.
    void RestartFailedDownloads();
    // The completed files and the part files of the others; the package
    // folder stays.
    void DeleteDownloadedData();

    // Set once by Initialize, before any job runs; read without the lock.
    const VFoundation::SString& GetExecutablePath() const { return m_executablePath; }
    const VFoundation::SString& GetSource() const { return m_source; }
    const VFoundation::SString& GetDescription() const { return m_description; }
    const VFoundation::SString& GetDestinationFolder() const { return m_destinationFolder; }
    const VFoundation::SString& GetPackageName() const { return m_packageName; }
    bool HasPackageBytes() const { return m_hasPackageBytes; }
    const std::string& GetPackageBytes() const { return m_packageBytes; }
    uint32_t GetJobCount() const { return m_jobCount; }

    bool IsPaused() const { return m_paused.load(); }
    bool IsMarkedForDeletion() const { return m_markedForDeletion.load(); }
    bool DeletesDataOnRemoval() const { return m_deleteDataOnRemoval.load(); }

    // What the next start needs beside the package: the pause and the files
    // given up on. One line "paused" when paused, then "failed URL<TAB>why"
    // per failed file; empty when neither. Main thread.
    std::string SavedStateText() const;
    // Main thread, before any job is handed out: the state a saved text
    // describes. A failed file stays failed until RestartFailedDownloads.
    void RestoreSavedState(const std::string& text);

    // Drops the jobs of a download the manager has taken off its list (the
    // object itself may still be told of a job a server is releasing).
    void ReleaseJobs();

protected:
    // Under the lock, in JobCompleted: counts the finished job's bytes.
    virtual void CountCompletedJob(DownloadJob& job);
    std::vector<VInternet::CurlClient::ProgressInfo> RunningRecords() const;
    void Lock() const { m_lock->Enter(); }
    void Unlock() const { m_lock->Leave(); }
    // Initialize only, under the lock: the one place the download's values
    // and jobs are set.
    void SetUp(const VFoundation::SString& source, const VFoundation::SString& description,
               const VFoundation::SString& destinationFolder, const VFoundation::SString& executablePath,
               const VFoundation::SString& packageName, const std::string& packageBytes,
               std::vector<VFoundation::VObjectRef<DownloadJob>> jobs);
    void SetTotalSize(int64_t bytes) { m_totalSize.store(bytes); }
    int64_t TotalSize() const { return m_totalSize.load(); }
    void SetDownloadedBytes(uint64_t bytes) { m_downloadedBytes.store(bytes); }
    uint64_t DownloadedBytes() const { return m_downloadedBytes.load(); }

private:
    static DownloadJob* AsDownloadJob(VFoundation::VJob* job);
    void RemoveFromRunning(DownloadJob* job);
    void AppendHistoryLine() const;

    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_markedForDeletion{false};
    std::atomic<bool> m_deleteDataOnRemoval{false};
    std::atomic<bool> m_checkingExistingFiles{true};

    // Behind m_lock.
    std::deque<VFoundation::VObjectRef<DownloadJob>> m_pending;
    std::vector<VFoundation::VObjectRef<DownloadJob>> m_completed;
    std::vector<VFoundation::VObjectRef<DownloadJob>> m_failed;
    std::vector<VFoundation::VObjectRef<DownloadJob>> m_running;

    VFoundation::SString m_description;
    VFoundation::SString m_source;
    VFoundation::SString m_executablePath;
    VFoundation::SString m_destinationFolder;
    VFoundation::SString m_packageName;
    VFoundation::SString m_historyPath; // taken on the main thread, written on a worker
    uint32_t m_jobCount = 0;
    std::atomic<uint64_t> m_downloadedBytes{0};
    std::atomic<int64_t> m_totalSize{0};
    bool m_hasPackageBytes = false;
    std::string m_packageBytes;
    VFoundation::VObjectRef<VFoundation::VCriticalSection> m_lock;
};
