#pragma once
// The advanced search pane: up to three criteria, all or any of them, run in
// the folder the browser last showed (with its sub-folders and the
// favourites by the settings). While a search runs the button reads "Abort"
// and the bar animates; the matches become the file list's rows on the tick
// after the job ends. Saves the last search and runs a saved one again.
// Editor thread, but for the two outcomes, which only record.

#include "BrowserSearchController.h"
#include "BrowserSearchJob.h"
#include "BrowserSearchLocations.h"
#include "BrowserSearchOptions.h"
#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlPanel.h"
#include "CtrlProgressBar.h"
#include "IBrowserChangeDelegate.h"
#include "IBrowserSearchDelegate.h"
#include "ICtrlListener.h"
#include "VObjectArray.h"

#include <atomic>
#include <mutex>

class BrowserSearchPaneOptionItem;
class IBrowserDelegate;

class BrowserSearchPane : public VCtrl::CtrlPanel,
                          public VCtrl::ICtrlListener,
                          public VCtrl::CAutoTimerCallback,
                          public IBrowserSearchDelegate,
                          public IBrowserChangeDelegate
{
public:
    V_DECLARE_CLASS(BrowserSearchPane)

    static constexpr const char kSkinFolder[] = "Browser";
    static constexpr const char kSkinName[] = "SearchPane.skin";
    static constexpr int kSearchButtonId = 1000;
    static constexpr int kNumberOfRows = 3;
    static constexpr float kAnimationSeconds = 2.5f;
    static constexpr const char kNothingToSearchAlert[] =
        "You cannot perform a search with no options / no locations. Please make sure that you have entered at least "
        "one location and one option";
    static constexpr const char kUnreadableSearchAlert[] = "Unabled to open the search file on path %s";
    enum State : int
    {
        kIdle = 0,
        kSearching = 1,
        kAborted = 2,
        kCompleted = 3,
    };

    BrowserSearchPane();
    ~BrowserSearchPane() override;

    void SetSearchController(BrowserSearchController* controller);
    void SetDelegate(IBrowserDelegate* delegate);

    void StartSearch();
    // The searching state without a search of its own (a repeated one).
    void StartSpinner();
    void SaveLastSearch();
    void ResearchFile(const VFoundation::VString& path);
    void GetSearchLocations(VFoundation::VObjectArrayTmpl<BrowserSearchLocations>& places) const;
    void GetSearchOptions(VFoundation::VObjectArrayTmpl<BrowserSearchOptions>& criteria) const;

    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    // Search thread: only recorded.
    void SearchCompleted(VFoundation::VObjectRef<BrowserSearchJob>& job) override;
    void SearchAborted(VFoundation::VObjectRef<BrowserSearchJob>& job) override;
    void ATC_Tick() override;

    void BrowserPathDidChange() override;
    void CurrentShortlistDidChange() override {}
    void ContentPacksDidChange() override {}
    void FavouritesDidChange() override {}
    void SearchesDidChange() override {}
    void ShortlistsDidChange() override {}
    void SearchFilterDidChange() override {}

    // For the page and tests.
    int GetState() const { return m_state.load(std::memory_order_acquire); }
    const VFoundation::VString& GetSearchFolder() const { return m_searchFolder; }
    BrowserSearchPaneOptionItem* GetRow(int index) const;
    VCtrl::CtrlButton* GetSearchButton() const { return m_searchButton; }
    VCtrl::CtrlButton* GetMatchAllButton() const { return m_matchAllButton; }
    VCtrl::CtrlProgressBar* GetProgressBar() const { return m_progressBar; }

private:
    void EnterSearching();
    void BackToIdle();
    // Waits for the controller's last job from now on; an end already
    // recorded for another job (one this search replaced) is dropped.
    void WaitForLastJob();

    VFoundation::VObjectRef<BrowserSearchController> m_searchController;
    IBrowserDelegate* m_delegate = nullptr; // not owned
    BrowserSearchPaneOptionItem* m_rows[kNumberOfRows] = {};
    VCtrl::CtrlButton* m_searchButton = nullptr;
    VCtrl::CtrlButton* m_matchAllButton = nullptr;
    VCtrl::CtrlProgressBar* m_progressBar = nullptr;
    VFoundation::VString m_searchFolder;
    // The search thread records its job, then the state (release, under the
    // lock); the tick reads the state (acquire), then the job. Only the end
    // of the job the pane waits for is acted on.
    std::atomic<int> m_state{kIdle};
    mutable std::mutex m_outcomeLock;
    VFoundation::VObjectRef<BrowserSearchJob> m_completedJob; // guarded by m_outcomeLock
    VFoundation::VObjectRef<BrowserSearchJob> m_waitingFor;   // editor thread
};
