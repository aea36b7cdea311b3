#pragma once
// Runs the browser's searches on a job server of its own ("SearchServer",
// one worker thread), aborts them, reports each end to whoever asked, and
// saves or repeats the last one. Everything but the job reports runs on the
// editor thread; the reports come on the search thread (or, for a job killed
// while still queued, on the thread that killed it), and the fields they
// read are guarded by one lock that is never held while a delegate is
// called or the server is asked anything.

#include "BrowserSearchJob.h"
#include "IBrowserSearchDelegate.h"
#include "SString.h"
#include "VJob.h"
#include "VObject.h"

#include <mutex>

class BrowserSearchPane;
class IBrowserDelegate;

class BrowserSearchController : public VFoundation::VObject, public VFoundation::IVJobDelegate
{
public:
    V_DECLARE_CLASS(BrowserSearchController)

    using LocationArray = BrowserSearchJob::LocationArray;
    using OptionArray = BrowserSearchJob::OptionArray;

    static constexpr const char kServerName[] = "SearchServer";
    static constexpr const char kSearchesCategory[] = "Searches";
    static constexpr const char kNoJobAlert[] = "Unable to save the search results as the search job is NULL!\n";
    // With the saved search's name.
    static constexpr const char kSaveFailedAlert[] =
        "Failed to save the search results to %s. More information can be found in the run time log";
    // Names tried before a save gives up ('snare', 'snare 1', ...).
    static constexpr int kMaximumNameTries = 10000;

    BrowserSearchController();
    // Clears the server's queue, kills its jobs and stops it before the last
    // job goes; no delegate is called from then on.
    ~BrowserSearchController() override;
    BrowserSearchController(const BrowserSearchController&) = delete;
    BrowserSearchController& operator=(const BrowserSearchController&) = delete;

    // Editor thread. Aborts a running search first. Without a delegate, or
    // with no places or no criteria, nothing starts and nothing is reported.
    // The arrays are shared with the job: never change them afterwards.
    void StartSearch(const VFoundation::VObjectRef<LocationArray>& locations,
                     const VFoundation::VObjectRef<OptionArray>& options, bool matchAll,
                     IBrowserSearchDelegate* delegate);
    // Editor thread. A queued job ends as aborted at once, a running one
    // when its scan next checks.
    void AbortSearch();
    // Editor thread. Made and started on first use; lives as long as this.
    void StartServer();
    // Editor thread. The saved file's path (a unique name in the Searches
    // folder, made from the first usable term), or empty after an alert:
    // no last job, the last job still running, or the file not written.
    VFoundation::SString SaveLastSearch();
    // Editor thread. Runs the last search again for the current delegate,
    // its matches emptied first. A run still under way is aborted and its
    // end not reported: the same search goes on as a new job.
    void RepeatLastSearch();

    // Editor thread; neither is owned.
    void SetBrowserDelegate(IBrowserDelegate* delegate) { m_browserDelegate = delegate; }
    IBrowserDelegate* GetBrowserDelegate() const { return m_browserDelegate; }
    void SetPane(BrowserSearchPane* pane) { m_pane = pane; }
    BrowserSearchPane* GetPane() const { return m_pane; }

    // Any thread.
    bool IsSearching() const;
    VFoundation::VObjectRef<BrowserSearchJob> GetLastJob() const;
    IBrowserSearchDelegate* GetSearchDelegate() const;
    // Null before the first search. Editor thread.
    VFoundation::VJobServer* GetJobServer() const { return m_server.get(); }

    // Job server reports; only the ends do anything.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

private:
    // The job that ended is reported: to the current delegate when it is the
    // last job (which also ends the searching state), else to whoever asked
    // for it.
    void ReportEnd(VFoundation::VJob* job, bool completed);
    // Queues the job as the last job for the delegate.
    void Queue(const VFoundation::VObjectRef<BrowserSearchJob>& job, IBrowserSearchDelegate* delegate);
    static void AlertSaveFailed(const VFoundation::SString& name);

    mutable std::mutex m_lock;
    // Guarded by m_lock.
    IBrowserSearchDelegate* m_searchDelegate = nullptr;
    bool m_searching = false;
    VFoundation::VObjectRef<BrowserSearchJob> m_lastJob;
    bool m_closing = false;

    // Editor thread only.
    IBrowserDelegate* m_browserDelegate = nullptr;
    BrowserSearchPane* m_pane = nullptr;
    VFoundation::VObjectRef<VFoundation::VJobServer> m_server;
};
