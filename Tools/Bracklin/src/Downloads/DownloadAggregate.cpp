/*
 * Carries the files of one download package through four lists: pending, running, completed and
 * failed. Initialize turns the package into pending jobs, AddJobToServer hands over the front one,
 * and the server's calls move it on, back to pending for another attempt if need be. m_lock guards
 * the lists, while the pause, removal and byte counters are atomics that can be read without it.
 * m_jobCount is fixed at set-up, and the state queries compare list sizes against it. A job handed
 * over but not yet started is in no list, so those sums fall short by it.
 */
#include "DownloadAggregate.h"

#include "Bracklin.h"
#include "DownloadNames.h"
#include "DownloadPackage.h"
#include "GUIHelper.h"
#include "LogFile.h"
#include "Paths.h"

#include <algorithm>
#include <cstdio>

using VFoundation::SString;
using VFoundation::VObjectRef;
using Scope = VFoundation::VCriticalSectionScopeTmpl<VFoundation::VCriticalSection>;

V_IMPLEMENT_ABSTRACT_CLASS(DownloadAggregate, VFoundation::VObject)

namespace {

void Log(const char* line)
{
    // The line is dropped when there is no application object or it has no log file, so a package
    // can be read without either.
    if (Bracklin::Exists())
        if (LogFile* log = Bracklin::GetBracklin()->GetLogFile()) log->AddStringToLogFile(line);
}

} // namespace

DownloadAggregate::DownloadAggregate(const SString& source, const SString& destinationFolder, VFoundation::VClass* cls)
    : VObject(cls ? cls : DownloadAggregate::TheClass()),
      m_historyPath(Paths::GetHistoryFilePath()),
      m_lock(VFoundation::MakeRef<VFoundation::VCriticalSection>())
{
    // A caller that passes a class gets empty lists and has to fill them through Initialize or
    // SetUp.
    if (!cls) Initialize(source, destinationFolder);
}

DownloadAggregate::~DownloadAggregate() = default;

void DownloadAggregate::Initialize(const SString& source, const SString& destinationFolder)
{
    DownloadPackage package;
    // On failure the user gets an alert and the lists stay as they were.
    if (!ReadDownloadPackage(source, destinationFolder, package, [](const char* line) { Log(line); }))
    {
        ShowPackageFailedAlert(source, SString(GUIHelper::Translate("Something went wrong!")).CString());
        return;
    }
    std::vector<VObjectRef<DownloadJob>> jobs;
    for (const DownloadPackageFile& file : package.files)
    {
        auto job = VFoundation::MakeRef<DownloadJob>(this);
        job->Initialize(file.url, file.localPath, file.checks, package.source, package.packageFolder);
        jobs.push_back(job);
    }
    // Reading the package and building the jobs need no lock. SetUp takes none itself and relies
    // on its caller holding this one.
    Scope lock(m_lock);
    SetUp(package.source, package.description, package.packageFolder, package.executablePath, package.packageName,
          package.packageBytes, std::move(jobs));
    SetTotalSize(package.totalSize);
}

void DownloadAggregate::SetUp(const SString& source, const SString& description, const SString& destinationFolder,
                              const SString& executablePath, const SString& packageName,
                              const std::string& packageBytes, std::vector<VObjectRef<DownloadJob>> jobs)
{
    m_pending.assign(jobs.begin(), jobs.end());
    m_completed.clear();
    m_failed.clear();
    // The jobs were copied, not moved, into m_pending, so the size is still right here. With no
    // jobs the count is 0 and AreAllDownloadsComplete is true at once.
    m_jobCount = static_cast<uint32_t>(jobs.size());
    m_source = source;
    m_description = description;
    m_executablePath = executablePath;
    m_destinationFolder = destinationFolder;
    m_packageBytes = packageBytes;
    m_hasPackageBytes = true;
    m_packageName = packageName;
}

DownloadJob* DownloadAggregate::AsDownloadJob(VFoundation::VJob* job)
{
    // Gives null for a job of another kind, which the observer methods then ignore.
    return dynamic_cast<DownloadJob*>(job);
}

void DownloadAggregate::RemoveFromRunning(DownloadJob* job)
{
    // The caller holds m_lock. Finding nothing is normal: a job the server refused was never
    // started and so never entered m_running.
    auto found = std::find_if(m_running.begin(), m_running.end(),
                              [job](const VObjectRef<DownloadJob>& running) { return running.get() == job; });
    if (found != m_running.end()) m_running.erase(found);
}

void DownloadAggregate::AddJobToServer(VFoundation::VJobServer& server)
{
    // Keeps the job alive between leaving m_pending and being taken by the server.
    VObjectRef<DownloadJob> job;
    {
        Scope lock(m_lock);
        if (m_pending.empty()) return;
        job = m_pending.front();
        m_pending.pop_front();
    }
    // Outside the lock: a refused add reports the job aborted, which takes it.
    server.AddJobBlocking(job, true);
}

void DownloadAggregate::JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) {}

void DownloadAggregate::JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) {}

void DownloadAggregate::JobStarted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    DownloadJob* download = AsDownloadJob(job);
    if (!download) return;
    // Checked before the lock is taken, so other threads do not wait on the disk. The answer is
    // stored because, once the download is done, the file would be there either way.
    const bool found = download->DoesFileAlreadyExistOnUsersDisk();
    download->SetFoundOnDisk(found);
    {
        Scope lock(m_lock);
        // Adding the job and testing the flags share one lock, and MarkForDeletion and
        // ChangePauseState raise their flag before taking it. So either the flag is seen here or
        // their loop finds the job in m_running. Removal is tested first, as it outranks a pause.
        m_running.push_back(VObjectRef<DownloadJob>(download));
        // A job queued just before a pause or a removal must not run on.
        if (m_markedForDeletion.load()) download->AbortJobWithoutRetrying();
        else if (m_paused.load()) download->StopForPause();
    }
    m_checkingExistingFiles.store(found);
}

void DownloadAggregate::CountCompletedJob(DownloadJob& job)
{
    // A file that was there already was not transferred.
    if (job.WasFoundOnDisk()) return;
    const VInternet::CurlClient::ProgressInfo info = job.GetProgressRecord();
    // A total of zero or less adds nothing. With files of 300 and 200 bytes transferred and one of
    // 1000 found on disk, the counter ends at 500.
    if (info.total > 0) m_downloadedBytes.fetch_add(static_cast<uint64_t>(info.total));
}

void DownloadAggregate::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    DownloadJob* download = AsDownloadJob(job);
    if (!download) return;
    Scope lock(m_lock);
    m_completed.push_back(VObjectRef<DownloadJob>(download));
    RemoveFromRunning(download);
    CountCompletedJob(*download);
    // Reached when the last file completes. With three jobs and one failed the size stays at 2,
    // and the line is written only after that one is restarted and succeeds.
    if (m_completed.size() == m_jobCount) AppendHistoryLine();
}

void DownloadAggregate::AppendHistoryLine() const
{
    // Opened for appending, so earlier lines stay. If it cannot be opened the entry is lost
    // without notice and the downloads are unaffected.
    FILE* file = std::fopen(m_historyPath.CString(), "a");
    if (!file) return;
    const std::string line = DownloadNames::HistoryField(m_description.StdString()) + "," +
                             DownloadNames::HistoryField(m_destinationFolder.StdString()) + "," +
                             DownloadNames::HistoryField(m_executablePath.StdString()) + "\n";
    std::fputs(line.c_str(), file);
    std::fflush(file);
    std::fclose(file);
}

void DownloadAggregate::JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    DownloadJob* download = AsDownloadJob(job);
    if (!download) return;
    Scope lock(m_lock);
    RemoveFromRunning(download);
    const uint32_t attempts = download->GetAttemptCount();
    // A pause gives the interrupted attempt back: a count of 2 becomes 1, and 0 stays 0 instead of
    // wrapping round. A count of 0xFFFFFFFF is kept out of this branch, so such a job is not put
    // back at the front.
    if (download->TakeStoppedForPause() && attempts != 0xFFFFFFFFu)
    {
        // Stopped by a pause, not failed: first again once resumed.
        download->SetAttemptCount(attempts > 0 ? attempts - 1 : 0);
        // Both requests are withdrawn before the job is queued again, or it would start with the
        // old stop still standing.
        download->ClearAbort();
        download->RequestPause(false);
        m_pending.push_front(VObjectRef<DownloadJob>(download));
    }
    else if (attempts < kAttempts)
    {
        // A retry goes to the back, so with B and C pending, a failed A runs after them.
        download->ClearAbort();
        m_pending.push_back(VObjectRef<DownloadJob>(download));
    }
    else
        m_failed.push_back(VObjectRef<DownloadJob>(download));
}

bool DownloadAggregate::AreAllDownloadsComplete() const
{
    Scope lock(m_lock);
    // A failed file keeps this false, even when nothing is left to run.
    return m_completed.size() == m_jobCount;
}

bool DownloadAggregate::AreAllDownloadJobsFinished() const
{
    Scope lock(m_lock);
    // True when no job is with the server, which includes jobs still waiting. Of five, 2 pending,
    // 2 completed and 1 failed add up to 5, so the answer is true although two have yet to run.
    return m_pending.size() + m_completed.size() + m_failed.size() == m_jobCount;
}

bool DownloadAggregate::IsStalled() const
{
    Scope lock(m_lock);
    // Nothing waits or runs, and failures alone stand in the way. Two completed and one failed of
    // three is stalled; while the third still runs, the sum is 2 and it is not.
    return m_completed.size() < m_jobCount && m_pending.empty() && !m_failed.empty() &&
           m_completed.size() + m_failed.size() == m_jobCount;
}

unsigned DownloadAggregate::GetNumberOfActiveDownloads() const
{
    Scope lock(m_lock);
    // Worked out by difference rather than from m_running, so jobs queued but not yet started
    // count too. The comparison below keeps the unsigned subtraction from wrapping.
    const size_t settled = m_pending.size() + m_completed.size() + m_failed.size();
    return settled < m_jobCount ? static_cast<unsigned>(m_jobCount - settled) : 0u;
}

std::string DownloadAggregate::SavedStateText() const
{
    std::string text = m_paused.load() ? "paused\n" : "";
    Scope lock(m_lock);
    for (const VObjectRef<DownloadJob>& job : m_failed)
    {
        std::string why = job->GetFailureText();
        // RestoreSavedState splits at line ends and at the tab after the URL, so a reason
        // containing them would break the format.
        for (char& c : why)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        text += "failed " + job->GetURL().StdString() + "\t" + why + "\n";
    }
    return text;
}

void DownloadAggregate::RestoreSavedState(const std::string& text)
{
    // Needs the jobs set up first, since it finds them in m_pending by URL. Unknown lines and URLs
    // are skipped, and a last line without a line end is still read.
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line == "paused")
        {
            m_paused.store(true);
            continue;
        }
        if (line.compare(0, 7, "failed ") != 0) continue;
        // 7 is the length of "failed ". For "failed U", a tab and "timeout", the tab is at 8, so
        // the URL is the one character from 7 and the reason starts at 9. Without a tab the rest
        // of the line is the URL.
        const size_t tab = line.find('\t', 7);
        const std::string url = line.substr(7, tab == std::string::npos ? std::string::npos : tab - 7);
        Scope lock(m_lock);
        auto found = std::find_if(m_pending.begin(), m_pending.end(), [&url](const VObjectRef<DownloadJob>& job) {
            return job->GetURL().StdString() == url;
        });
        if (found == m_pending.end()) continue;
        VObjectRef<DownloadJob> job = *found;
        m_pending.erase(found);
        // Marks the attempts as used up; RestartFailedDownloads sets the count back to 0.
        job->SetAttemptCount(kAttempts);
        job->SetSavedFailureText(tab == std::string::npos ? std::string() : line.substr(tab + 1));
        m_failed.push_back(job);
    }
}

bool DownloadAggregate::AreThereAbortedDownloads() const
{
    Scope lock(m_lock);
    // Jobs put back for another attempt are in m_pending and do not count here.
    return !m_failed.empty();
}

unsigned DownloadAggregate::GetNumberOfAbortedDownloads() const
{
    Scope lock(m_lock);
    return static_cast<unsigned>(m_failed.size());
}

unsigned DownloadAggregate::GetNumberOfCompletedDownloads() const
{
    Scope lock(m_lock);
    return static_cast<unsigned>(m_completed.size());
}

unsigned DownloadAggregate::GetNumberOfPendingDownloads() const
{
    Scope lock(m_lock);
    return static_cast<unsigned>(m_pending.size());
}

std::string DownloadAggregate::GetListOfFailedDownloads() const
{
    Scope lock(m_lock);
    std::string text;
    for (const VObjectRef<DownloadJob>& job : m_failed)
        text += job->GetURL().StdString() + " -> " + job->GetFailureText() + "\n";
    return text;
}

std::vector<VInternet::CurlClient::ProgressInfo> DownloadAggregate::RunningRecords() const
{
    Scope lock(m_lock);
    std::vector<VInternet::CurlClient::ProgressInfo> records;
    records.reserve(m_running.size());
    // Records are copied under the lock, so the caller can read them while jobs start and end.
    for (const VObjectRef<DownloadJob>& job : m_running) records.push_back(job->GetProgressRecord());
    return records;
}

std::vector<VInternet::CurlClient::ProgressInfo> DownloadAggregate::GetRunningDownloadsStatus(
    bool includeWhenPaused) const
{
    // Removal hides the records even when the caller asks for them during a pause.
    if (m_markedForDeletion.load() || (m_paused.load() && !includeWhenPaused)) return {};
    return RunningRecords();
}

void DownloadAggregate::MarkForDeletion(bool deleteData)
{
    m_markedForDeletion.store(true);
    // Only records the wish; no file is deleted here. Pending jobs are left alone, and one that
    // still gets started is stopped in JobStarted.
    m_deleteDataOnRemoval.store(deleteData);
    Scope lock(m_lock);
    for (const VObjectRef<DownloadJob>& job : m_running) job->AbortJobWithoutRetrying();
}

void DownloadAggregate::ChangePauseState()
{
    const bool paused = !m_paused.load();
    m_paused.store(paused);
    // Resuming has nothing to restart: the stopped jobs return to the front of m_pending through
    // JobAborted and wait for AddJobToServer.
    if (!paused) return;
    Scope lock(m_lock);
    for (const VObjectRef<DownloadJob>& job : m_running) job->StopForPause();
}

void DownloadAggregate::RestartFailedDownloads()
{
    // The flag ends up false, so this also resumes downloads that were paused before. A job
    // starting while it is up is stopped and queued again.
    m_paused.store(true);
    {
        Scope lock(m_lock);
        while (!m_failed.empty())
        {
            // Taken from the back, so failed A, B, C join m_pending as C, B, A. Each loses its
            // file, count and old reason and begins anew.
            VObjectRef<DownloadJob> job = m_failed.back();
            m_failed.pop_back();
            job->DeleteFile();
            job->SetAttemptCount(0);
            job->SetSavedFailureText(std::string());
            job->ClearAbort();
            job->RequestPause(false);
            m_pending.push_back(job);
        }
    }
    m_paused.store(false);
}

void DownloadAggregate::DeleteDownloadedData()
{
    Scope lock(m_lock);
    // Completed files go whole, including those found on disk beforehand. Running jobs are not
    // touched, so their files stay.
    for (const VObjectRef<DownloadJob>& job : m_completed) job->DeleteFile();
    // A pending job may hold a part file of an earlier attempt as well.
    for (const VObjectRef<DownloadJob>& job : m_failed) job->DeletePartDownloadFile();
    for (const VObjectRef<DownloadJob>& job : m_pending) job->DeletePartDownloadFile();
}

void DownloadAggregate::ReleaseJobs()
{
    Scope lock(m_lock);
    // m_jobCount keeps its value, so the state queries no longer describe the package after this.
    m_pending.clear();
    m_failed.clear();
    m_completed.clear();
    m_running.clear();
}

int64_t DownloadAggregate::GetTotalSizeInBytesOfPIDGroup()
{
    return m_totalSize.load();
}

int64_t DownloadAggregate::GetAmountDownloadedInBytes()
{
    // Grows by whole files as they complete; bytes of a file still running are not in it.
    return static_cast<int64_t>(m_downloadedBytes.load());
}

bool DownloadAggregate::IsScanningCRCs()
{
    // Gives what JobStarted last stored: whether that job found its file on disk.
    return m_checkingExistingFiles.load();
}
