#pragma once
// One run of a search on the search server: walks the places depth first,
// tests each directory entry against the criteria and collects the matches
// (a folder's matches before the folder itself). Set up on the editor thread
// before it is queued; DoJob and what it calls run on the search thread.

#include "BrowserSearchObject.h"
#include "VFileInfo.h"
#include "VJob.h"

#include <atomic>

class IBrowserSearchDelegate;

class BrowserSearchJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(BrowserSearchJob)

    using LocationArray = BrowserSearchObject::LocationArray;
    using OptionArray = BrowserSearchObject::OptionArray;

    explicit BrowserSearchJob(VFoundation::IVJobDelegate* delegate = nullptr);
    ~BrowserSearchJob() override;

    // Search thread. False without places or criteria (the server then ends
    // the job as aborted).
    bool DoJob() override;
    // No progress is measured.
    float JobProgress() override { return 1.0f; }
    // Any thread: the scan stops at its next check.
    bool AbortJob() override;

    // Editor thread, never while the job runs: the very arrays given, shared.
    void SetLocations(const VFoundation::VObjectRef<LocationArray>& locations) { m_search.SearchPaths = locations; }
    void SetOptions(const VFoundation::VObjectRef<OptionArray>& options) { m_search.SearchOptions = options; }
    void SetMatchAllTerms(bool matchAll) { m_search.MatchAllTerms = matchAll; }
    // Editor thread, never while the job runs: a fresh empty list of matches
    // (whoever shows the old list keeps it as it was) and the abort flags
    // cleared, for a run again.
    void PrepareForRepeat();

    // Read it on the editor thread only once the job has ended.
    BrowserSearchObject& GetSearch() { return m_search; }
    const BrowserSearchObject& GetSearch() const { return m_search; }
    // Aborted through AbortJob, or by the server (killed or stopped). Any thread.
    bool IsAborted() const noexcept
    {
        return m_aborted.load(std::memory_order_relaxed) || abortRequested.load(std::memory_order_relaxed);
    }

    // Search thread. A place that is no readable folder adds nothing; links
    // are listed, never entered, and no folder (by device and inode) is
    // entered twice in one place, so link loops and bind mounts of a parent
    // end. The walk keeps its own stack.
    void ScanLocation(const BrowserSearchLocations& place);
    // Search thread. With match-all the first failing criterion decides;
    // without it every criterion is tested and one match is enough.
    bool DoesItemMatchTerms(const VFoundation::VFileInfo& entry) const;

    // Kept by the search controller: who asked for the run (told of its end
    // when another search has replaced it) and whether the run has been
    // queued and its end not yet reported. Any thread.
    void SetRequester(IBrowserSearchDelegate* requester) noexcept { m_requester.store(requester); }
    IBrowserSearchDelegate* GetRequester() const noexcept { return m_requester.load(); }
    void SetInFlight(bool inFlight) noexcept { m_inFlight.store(inFlight); }
    bool IsInFlight() const noexcept { return m_inFlight.load(); }
    // Whether the scan may still add matches: false from the moment its end
    // is about to be reported, so a save asked from that report is taken.
    void SetGathering(bool gathering) noexcept { m_gathering.store(gathering); }
    bool IsGathering() const noexcept { return m_gathering.load(); }

private:
    BrowserSearchObject m_search;
    // Written on the editor thread, read by the scan: it only ends the scan
    // early, so relaxed ordering is enough.
    std::atomic<bool> m_aborted{false};
    std::atomic<IBrowserSearchDelegate*> m_requester{nullptr};
    std::atomic<bool> m_inFlight{false};
    std::atomic<bool> m_gathering{false};
};
