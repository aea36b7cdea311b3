/*
 * Gathers places and criteria, starts or aborts a search through the controller and passes the
 * matches to the browser delegate. The end of a search can be reported from the search thread, so
 * SearchCompleted and SearchAborted merely store job and state under m_outcomeLock, and a later
 * ATC_Tick updates the controls. The state goes from idle to searching, then to completed or
 * aborted, and the tick returns it to idle. m_waitingFor names the job whose end counts, so the
 * end of a replaced search is dropped.
 */
#include "BrowserSearchPane.h"

#include "BrowserObject.h"
#include "BrowserSearchObject.h"
#include "BrowserSearchPaneOptionItem.h"
#include "CtrlEvent.h"
#include "Defines.h"
#include "FileDialog.h"
#include "IBrowserDelegate.h"
#include "Options.h"
#include "Paths.h"

#include <chrono>
#include <thread>

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

V_IMPLEMENT_CLASS(BrowserSearchPane, VCtrl::CtrlPanel)

namespace {

constexpr const char kSearchSubFoldersKey[] = "SearchSubFolders";
constexpr const char kSearchFavouritesKey[] = "SearchFavourites";

// The shortlist test is a prefix compare, so everything below that path counts as well.
bool IsPseudoPath(const std::string& path)
{
    const std::string shortlist = Defines::kPathShortlistPath;
    return path == Defines::kPathNavigatorNoPath || path == Defines::kPathSearchPath ||
           path.compare(0, shortlist.size(), shortlist) == 0;
}

} // namespace

BrowserSearchPane::BrowserSearchPane() : CtrlPanel(TheClass()), CAutoTimerCallback(1)
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), true, true, false, false);
    }
    // Controls are looked up by name, so the skin has to be loaded first. The other methods check
    // each control pointer before use; new code must do the same. Only the search button has this
    // pane as its listener.
    Connect(&m_searchButton, SString("DoSearchButton"), kSearchButtonId, this);
    Connect(&m_matchAllButton, SString("MatchAllButton"), -1, nullptr);
    Connect(&m_progressBar, SString("ProgressBar"), -1, nullptr);
    static const char* const kRowNames[kNumberOfRows] = {"Option1", "Option2", "Option3"};
    for (int i = 0; i < kNumberOfRows; ++i) Connect(&m_rows[i], SString(kRowNames[i]), -1, nullptr);
    if (m_progressBar) m_progressBar->SetUserEnableState(false);
    StartTimerCallbacks();
}

BrowserSearchPane::~BrowserSearchPane()
{
    StopTimerCallbacks();
    // The search thread must not report to a pane that is gone: its own
    // search ends first (the scan checks often; bounded in any case).
    if (m_searchController && m_searchController->GetSearchDelegate() == this && m_searchController->IsSearching())
    {
        m_searchController->AbortSearch();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (m_searchController->IsSearching() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_delegate) m_delegate->UnRegisterChangeDelegate(this);
    // The controller may meanwhile belong to another pane, whose link must stay.
    if (m_searchController && m_searchController->GetPane() == this) m_searchController->SetPane(nullptr);
    if (m_searchButton) m_searchButton->RemoveListener(this);
}

BrowserSearchPaneOptionItem* BrowserSearchPane::GetRow(int index) const
{
    return index >= 0 && index < kNumberOfRows ? m_rows[index] : nullptr;
}

// The controller is borrowed, not owned. Set it before the delegate, since SetDelegate is where
// the controller receives the browser delegate.
void BrowserSearchPane::SetSearchController(BrowserSearchController* controller)
{
    m_searchController = controller;
    if (controller) controller->SetPane(this);
}

void BrowserSearchPane::SetDelegate(IBrowserDelegate* delegate)
{
    if (m_delegate && m_delegate != delegate) m_delegate->UnRegisterChangeDelegate(this);
    m_delegate = delegate;
    if (m_searchController) m_searchController->SetBrowserDelegate(delegate);
    if (delegate) delegate->RegisterChangeDelegate(this);
}

// Favourites follow the current folder and share its subfolder setting. With no folder visited yet
// and favourites switched off nothing is added, and StartSearch then refuses to run.
void BrowserSearchPane::GetSearchLocations(VFoundation::VObjectArrayTmpl<BrowserSearchLocations>& places) const
{
    const bool recursive = Options::ReadBoolean(SString(kSearchSubFoldersKey), false);
    auto first = BrowserSearchLocations::NewTyped();
    first->Location = m_searchFolder;
    first->Recursive = recursive;
    if (!m_searchFolder.IsEmpty()) places.AddObjectTyped(first);
    if (!m_delegate || !Options::ReadBoolean(SString(kSearchFavouritesKey), false)) return;
    IBrowserDelegate::BrowserObjectArray favourites;
    m_delegate->GetFavouriteBrowserObjects(favourites);
    for (size_t i = 0; i < favourites.Count(); ++i)
    {
        const BrowserObject* favourite = favourites.ObjectPtrAtIndex(i);
        if (!favourite) continue;
        auto place = BrowserSearchLocations::NewTyped();
        place->Location = VString(favourite->GetPath());
        place->Recursive = recursive;
        places.AddObjectTyped(place);
    }
}

void BrowserSearchPane::GetSearchOptions(VFoundation::VObjectArrayTmpl<BrowserSearchOptions>& criteria) const
{
    for (BrowserSearchPaneOptionItem* row : m_rows)
    {
        if (!row) continue;
        // Each row fills a new object, because the job shares the criteria it is given and reads
        // them on the search thread.
        auto criterion = BrowserSearchOptions::NewTyped();
        if (row->GetAsSearchOptions(*criterion)) criteria.AddObjectTyped(criterion);
    }
}

void BrowserSearchPane::StartSearch()
{
    if (!m_searchController || !m_delegate) return;
    auto places = BrowserSearchController::LocationArray::NewTyped();
    auto criteria = BrowserSearchController::OptionArray::NewTyped();
    GetSearchLocations(*places);
    GetSearchOptions(*criteria);
    // Checked before the state or the controls change, so a refused start leaves the pane as it
    // was.
    if (places->Count() == 0 || criteria->Count() == 0)
    {
        VCtrl::FileDialog::AlertBox(this, kNothingToSearchAlert);
        return;
    }
    // Searching before the job can end: a quick end is recorded after this, not overwritten by it.
    m_state.store(kSearching, std::memory_order_release);
    m_searchController->StartSearch(places, criteria, m_matchAllButton && m_matchAllButton->BoolValue(), this);
    WaitForLastJob();
    EnterSearching();
}

// Shows a run that is queued elsewhere; nothing is started here. Clearing m_completedJob keeps the
// next tick from taking the earlier end, whose job pointer equals m_waitingFor, for the end of the
// repeat.
void BrowserSearchPane::StartSpinner()
{
    // Told before the repeat is queued: an end held now is an earlier run's,
    // and a repeated job is the same object as the run it repeats.
    m_waitingFor = m_searchController ? m_searchController->GetLastJob() : VObjectRef<BrowserSearchJob>();
    {
        const std::lock_guard<std::mutex> hold(m_outcomeLock);
        m_completedJob.reset();
        m_state.store(kSearching, std::memory_order_release);
    }
    EnterSearching();
}

// Three cases when job B has replaced job A: a held end of A is dropped and the state returns to
// searching; a held end of B equals m_waitingFor and stays for the next tick; with nothing held,
// searching is simply stored again. The lock keeps a report from landing between the compare and
// the store.
void BrowserSearchPane::WaitForLastJob()
{
    m_waitingFor = m_searchController ? m_searchController->GetLastJob() : VObjectRef<BrowserSearchJob>();
    const std::lock_guard<std::mutex> hold(m_outcomeLock);
    if (m_completedJob != m_waitingFor)
    {
        // The replaced search's end (reported while this one started).
        m_completedJob.reset();
        m_state.store(kSearching, std::memory_order_release);
    }
}

void BrowserSearchPane::EnterSearching()
{
    if (m_progressBar)
    {
        m_progressBar->SetUserEnableState(true);
        // The job measures no progress, so the bar can only show that a search is running.
        m_progressBar->SetIndeterminate(true);
        m_progressBar->StartAnimation(kAnimationSeconds);
    }
    if (m_searchButton) m_searchButton->SetText(SString("Abort"));
    Invalidate();
}

void BrowserSearchPane::BackToIdle()
{
    if (m_progressBar)
    {
        m_progressBar->SetIsIndeterminate(false);
        m_progressBar->SetUserEnableState(false);
    }
    if (m_searchButton) m_searchButton->SetText(SString("Search"));
    Invalidate();
}

// May run on the search thread, so no control is touched here. Job and state change under one lock
// and stay a matching pair; the stored reference keeps the matches alive until a tick collects
// them.
void BrowserSearchPane::SearchCompleted(VObjectRef<BrowserSearchJob>& job)
{
    const std::lock_guard<std::mutex> hold(m_outcomeLock);
    m_completedJob = job;
    m_state.store(kCompleted, std::memory_order_release);
}

void BrowserSearchPane::SearchAborted(VObjectRef<BrowserSearchJob>& job)
{
    const std::lock_guard<std::mutex> hold(m_outcomeLock);
    m_completedJob = job;
    m_state.store(kAborted, std::memory_order_release);
}

void BrowserSearchPane::ATC_Tick()
{
    const int state = m_state.load(std::memory_order_acquire);
    if (state != kAborted && state != kCompleted) return;
    VObjectRef<BrowserSearchJob> job;
    {
        const std::lock_guard<std::mutex> hold(m_outcomeLock);
        job = std::move(m_completedJob);
        m_completedJob.reset();
        // Another job's end (a search this one replaced): keep waiting.
        if (m_waitingFor && job != m_waitingFor)
        {
            m_state.store(kSearching, std::memory_order_release);
            return;
        }
        m_state.store(kIdle, std::memory_order_release);
    }
    m_waitingFor.reset();
    BackToIdle();
    // Called with the lock released and the state idle, so a delegate that starts another run from
    // here does not block on m_outcomeLock. An aborted run hands over none of its partial matches.
    if (state == kCompleted && job && m_delegate) m_delegate->DisplaySearchResults(job->GetSearch().MatchedItems);
}

// One button both starts and aborts. A click between the end of a run and the tick that collects
// it does nothing, because the state is then completed or aborted.
void BrowserSearchPane::HandleControlEvent(const CtrlEvent& event)
{
    if (event.GetEventID() != CtrlEvent::eValueChanged || !event.GetSender() ||
        event.GetSender()->ID() != kSearchButtonId)
        return;
    const int state = m_state.load(std::memory_order_acquire);
    if (state == kIdle)
        StartSearch();
    else if (state == kSearching && m_searchController)
        m_searchController->AbortSearch();
}

// A pseudo path leaves the last real folder in place: after browsing /Loops and then opening the
// search results, a new search still looks in /Loops.
void BrowserSearchPane::BrowserPathDidChange()
{
    if (!m_delegate) return;
    const VString& path = m_delegate->GetCurrentPath();
    if (!IsPseudoPath(path.StdString())) m_searchFolder = path;
}

void BrowserSearchPane::SaveLastSearch()
{
    if (!m_searchController) return;
    const SString saved = m_searchController->SaveLastSearch();
    if (saved.IsEmpty()) return;
    // A search saved as Drums.searchcache is announced to the listeners as Drums.
    SString name = saved.GetLastPathComponent();
    name.DeletePathExtension();
    NotifyListeners(CtrlEvent::eValueChanged, VFoundation::SValue(VString(name)), 0);
}

// Takes the match-all switch and the criteria from the file; the places come from the pane, as in
// a search started by the button. StartSearch is called whatever the state, so this can replace a
// running search.
void BrowserSearchPane::ResearchFile(const VString& path)
{
    auto search = BrowserSearchObject::NewTyped();
    if (!search->LoadFromFile(SString(path)))
    {
        VCtrl::FileDialog::AlertBox(this, SString::WithFormat<1024>(kUnreadableSearchAlert, SString(path).CString()).CString());
        return;
    }
    if (m_matchAllButton) m_matchAllButton->SetValue(search->MatchAllTerms);
    for (int i = 0; i < kNumberOfRows; ++i)
    {
        if (!m_rows[i]) continue;
        // With three rows and a file of two criteria, rows 0 and 1 get them and row 2 gets null.
        // The count is tested first so that no index past the end is asked for.
        const BrowserSearchOptions* saved = search->SearchOptions && static_cast<size_t>(i) < search->SearchOptions->Count()
                                                ? search->SearchOptions->ObjectPtrAtIndex(static_cast<size_t>(i))
                                                : nullptr;
        m_rows[i]->SetFromSearchOptions(saved);
    }
    StartSearch();
}
