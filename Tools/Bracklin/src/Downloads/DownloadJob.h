#pragma once
// The download of one file of a download: the file download job with the
// source of the download it belongs to. Its delegate is that download.

#include "FileDownloader.h"
#include "SString.h"

#include <atomic>
#include <string>

class DownloadJob : public VInternet::FileDownloadJob
{
public:
    V_DECLARE_CLASS(DownloadJob)

    explicit DownloadJob(VFoundation::IVJobDelegate* delegate = nullptr, VFoundation::VClass* cls = nullptr);

    // Before the job is queued. The checks are those the package gives (none
    // for a URL download); the destination must stay inside folder.
    void Initialize(const VFoundation::SString& url, const VFoundation::SString& destination,
                    const VInternet::FileChecks& checks, const VFoundation::SString& downloadSource,
                    const VFoundation::SString& folder);

    const VFoundation::SString& GetDownloadSource() const { return m_downloadSource; }
    const VFoundation::VString& GetURL() const { return m_url; }
    // Any thread.
    VInternet::CurlClient::ProgressInfo GetProgressRecord() const;
    // Any thread: asks the transfer to pause (it takes hold at its next
    // data block) or resume, without Pause's wait, so the user-interface
    // thread never waits on a transfer.
    void RequestPause(bool pause);
    // Before the job is queued again: an abort of an earlier run is forgotten.
    void ClearAbort() { StartedJob(); }

    // Whether the destination was already there when the job last started.
    void SetFoundOnDisk(bool found) { m_foundOnDisk.store(found); }
    bool WasFoundOnDisk() const { return m_foundOnDisk.load(); }

    // Any thread: ends the running transfer so its server is free while the
    // download is paused; the part file stays and the attempt is not
    // counted. TakeStoppedForPause tells the delegate which abort this was.
    void StopForPause();
    bool TakeStoppedForPause() { return m_stoppedForPause.exchange(false); }

    // Why the file failed: the transfer's last error, or the reason saved
    // with a failed file of an earlier run. Not while the job runs.
    std::string GetFailureText();
    void SetSavedFailureText(const std::string& text) { m_savedFailure = text; }

private:
    VFoundation::SString m_downloadSource;
    std::atomic<bool> m_foundOnDisk{false};
    std::atomic<bool> m_stoppedForPause{false};
    std::string m_savedFailure;
};
