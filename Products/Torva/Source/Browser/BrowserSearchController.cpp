#include "BrowserSearchController.h"

#include "BrowserNames.h"
#include "BrowserSearchPane.h"
#include "FileDialog.h"
#include "IBrowserDelegate.h"
#include "Paths.h"
#include "VLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

using VFoundation::SString;
using VFoundation::VJob;
using VFoundation::VJobServer;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(BrowserSearchController, VFoundation::VObject)

namespace {

// Cuts the name back, at a character boundary, so that it and the suffix
// make one file name the file systems take.
std::string FittedName(const std::string& name, const std::string& suffix)
{
    if (name.size() + suffix.size() <= BrowserNames::kMaximumFileNameBytes) return name + suffix;
    size_t length = BrowserNames::kMaximumFileNameBytes - suffix.size();
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    return name.substr(0, length) + suffix;
}

} // namespace

BrowserSearchController::BrowserSearchController() : VObject(TheClass()) {}

BrowserSearchController::~BrowserSearchController()
{
    VObjectRef<BrowserSearchJob> last;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_closing = true;
        m_searchDelegate = nullptr;
        last = m_lastJob;
    }
    if (m_server)
    {
        m_server->ClearPendingJobs();
        if (last) last->AbortJob();
        m_server->KillAllJobs();
        m_server->StopServer();
        m_server.reset();
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastJob.reset();
}

void BrowserSearchController::StartServer()
{
    if (m_server) return;
    m_server = VFoundation::MakeRef<VJobServer>(kServerName, 1, 1);
    m_server->SetPriority(VFoundation::VThread::kHighestPriority);
    m_server->StartServer();
}

bool BrowserSearchController::IsSearching() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_searching;
}

VObjectRef<BrowserSearchJob> BrowserSearchController::GetLastJob() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastJob;
}

IBrowserSearchDelegate* BrowserSearchController::GetSearchDelegate() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_searchDelegate;
}

void BrowserSearchController::StartSearch(const VObjectRef<LocationArray>& locations,
                                          const VObjectRef<OptionArray>& options, bool matchAll,
                                          IBrowserSearchDelegate* delegate)
{
    if (!delegate) return;
    AbortSearch();
    if (!locations || !options || locations->IsEmpty() || options->IsEmpty()) return;
    auto job = VFoundation::MakeRef<BrowserSearchJob>(this);
    job->SetLocations(locations);
    job->SetOptions(options);
    job->SetMatchAllTerms(matchAll);
    Queue(job, delegate);
}

void BrowserSearchController::Queue(const VObjectRef<BrowserSearchJob>& job, IBrowserSearchDelegate* delegate)
{
    StartServer();
    job->SetRequester(delegate);
    job->SetInFlight(true);
    job->SetGathering(true);
    {
        // One step, so that the end of a job replaced here is never taken
        // for the end of this one.
        std::lock_guard<std::mutex> guard(m_lock);
        m_searching = true;
        m_searchDelegate = delegate;
        m_lastJob = job;
    }
    // A refusal ends the job as aborted, which is reported as any end.
    m_server->AddJobBlocking(job, true);
}

void BrowserSearchController::AbortSearch()
{
    VObjectRef<BrowserSearchJob> job;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_searching || !m_lastJob) return;
        job = m_lastJob;
    }
    // Outside the lock: killing a queued job reports its end at once.
    job->AbortJob();
    if (m_server) m_server->KillJob(job.get());
}

void BrowserSearchController::JobCompleted(VJobServer*, VJob* job)
{
    ReportEnd(job, true);
}

void BrowserSearchController::JobAborted(VJobServer*, VJob* job)
{
    ReportEnd(job, false);
}

void BrowserSearchController::ReportEnd(VJob* job, bool completed)
{
    if (!job || !job->IsKindOfClass(BrowserSearchJob::TheClass())) return;
    VObjectRef<BrowserSearchJob> ended(static_cast<BrowserSearchJob*>(job));
    IBrowserSearchDelegate* target = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_closing) target = ended == m_lastJob ? m_searchDelegate : ended->GetRequester();
    }
    ended->SetGathering(false);
    if (target)
    {
        if (completed)
            target->SearchCompleted(ended);
        else
            target->SearchAborted(ended);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    ended->SetInFlight(false);
    if (ended == m_lastJob) m_searching = false;
}

void BrowserSearchController::AlertSaveFailed(const SString& name)
{
    VFoundation::VLog::Trace("Saving the search \"%s\" failed\n", name.CString());
    // The name is put in as it is, never read as a format.
    const std::string_view format(kSaveFailedAlert);
    const size_t at = format.find("%s");
    std::string text;
    text.reserve(format.size() + name.GetLength());
    text.append(format.substr(0, at)).append(name.StdString()).append(format.substr(at + 2));
    VCtrl::FileDialog::AlertBox(text.c_str());
}

SString BrowserSearchController::SaveLastSearch()
{
    const VObjectRef<BrowserSearchJob> job = GetLastJob();
    if (!job)
    {
        VCtrl::FileDialog::AlertBox(kNoJobAlert);
        return {};
    }
    // A typed term never names a folder: "/", control characters and leading
    // dots are replaced, so the file stays in the Searches folder.
    const std::string base = BrowserNames::SafeFileName(job->GetSearch().GetCurrentSearchTerm()).StdString();
    const std::string extension = std::string(".") + BrowserSearchObject::kFileExtension;
    // Its matches are still being gathered on the search thread.
    if (job->IsGathering())
    {
        AlertSaveFailed(SString(FittedName(base, "")));
        return {};
    }
    const std::string folder = Paths::GetSearchesPath().StdString();
    std::string name, path;
    bool reserved = false;
    for (int counter = 0; counter < kMaximumNameTries && !reserved; ++counter)
    {
        std::string suffix;
        if (counter > 0) suffix.append(" ").append(std::to_string(counter));
        const std::string file = FittedName(base, suffix + extension);
        name = file.substr(0, file.size() - extension.size());
        path = folder + "/" + file;
        // Created here, exclusively: a file that appears meanwhile is never written over.
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor >= 0)
        {
            ::close(descriptor);
            reserved = true;
        }
        else if (errno != EEXIST)
        {
            VFoundation::VLog::Trace("Cannot create \"%s\": %s\n", path.c_str(), std::strerror(errno));
            break;
        }
    }
    if (!reserved || !job->GetSearch().SaveToFile(SString(path)))
    {
        if (reserved) ::unlink(path.c_str());
        AlertSaveFailed(SString(name));
        return {};
    }
    if (m_browserDelegate)
    {
        IBrowserDelegate::PathArray paths;
        paths.AddObjectTyped(VFoundation::VString::NewString(path.c_str()));
        m_browserDelegate->AddItemsToBrowserObjectArrays(SString(kSearchesCategory), paths);
    }
    return SString(path);
}

void BrowserSearchController::RepeatLastSearch()
{
    VObjectRef<BrowserSearchJob> job;
    IBrowserSearchDelegate* delegate = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        job = m_lastJob;
        delegate = m_searchDelegate;
    }
    if (!job || !delegate) return;
    if (job->IsInFlight())
    {
        // Its scan may still append to its matches: the same search goes on
        // as a new job, and the old run ends unheard.
        VObjectRef<BrowserSearchJob> again = VFoundation::MakeRef<BrowserSearchJob>(this);
        again->SetLocations(job->GetSearch().SearchPaths);
        again->SetOptions(job->GetSearch().SearchOptions);
        again->SetMatchAllTerms(job->GetSearch().MatchAllTerms);
        job->SetRequester(nullptr);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lastJob = again;
        }
        job->AbortJob();
        if (m_server) m_server->KillJob(job.get());
        job = again;
    }
    else
        job->PrepareForRepeat();
    // Before the queue: the repeat's end may come in at once and must not
    // be cleared as the last run's.
    if (m_pane && static_cast<IBrowserSearchDelegate*>(m_pane) == delegate) m_pane->StartSpinner();
    Queue(job, delegate);
}
