/*
 * Runs the browser's header panel: a search box with its spinner, a tool menu, and two lock
 * buttons that show only during MIDI learn. A changed term goes to the browser delegate as a
 * filter or, with a search option on, to the search controller as a job. The search callbacks only
 * record a job's end under m_outcomeLock and in m_searchState; the timer tick picks it up, hides
 * the spinner and hands over the results. m_waitingFor tells the awaited job from those it
 * replaced. Both delegates and the controls may be null, so the methods test them before use.
 */
#include "BrowserHeader.h"

#include "AudioOutputs.h"
#include "Binding.h"
#include "Browser.h"
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "BrowserObject.h"
#include "BrowserSearchLocations.h"
#include "BrowserSearchOptions.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "IBrowserDelegate.h"
#include "IBrowserInterfaceDelegate.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "RootControl.h"

#include <chrono>
#include <string_view>
#include <thread>

using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using MainMessage = VMessaging::TMessage<6, 3>;
namespace MT = MessageType;

V_IMPLEMENT_CLASS(BrowserHeader, VCtrl::CtrlPanel)

namespace {

constexpr const char* kSubFoldersKey = OptionKeys::kOptionKeyBrowserSearchSubFolders;
constexpr const char* kFavouritesKey = OptionKeys::kOptionKeyBrowserSearchFavourites;
constexpr const char* kPadsTrackKey = OptionKeys::kOptionKeyBrowserPadsTrackBrowser;

bool ReadSetting(const char* key)
{
    return Options::ReadBoolean(SString(key), false);
}

// The slot number n counts from 0, and slot 0 holds the newest term. Loading and saving both build
// their keys here, so the two cannot drift apart.
SString RecentKey(int n)
{
    return SString::WithFormat<32>(BrowserHeader::kRecentSearchesKey, n);
}

} // namespace

// The timer starts last, so that no tick comes before the controls are connected.
BrowserHeader::BrowserHeader() : CtrlPanel(TheClass()), CAutoTimerCallback(1)
{
    m_searchSubFolders = ReadSetting(kSubFoldersKey);
    m_searchFavourites = ReadSetting(kFavouritesKey);
    LoadControls();
    StartTimerCallbacks();
}

// The order matters: ticks stop first, then the search is brought to an end, and only then are the
// registrations that hold a pointer to this header taken back.
BrowserHeader::~BrowserHeader()
{
    StopTimerCallbacks();
    SaveRecentSearches();
    // The search thread must not report to a header that is gone: its own
    // search is aborted, and every job it started is waited for (bounded).
    if (m_searchController)
    {
        // The controller may be running a search that somebody else started. Only when its last
        // job is the one this header waits for is the search aborted.
        if (m_waitingFor && m_searchController->GetLastJob() == m_waitingFor && m_searchController->IsSearching())
            m_searchController->AbortSearch();
        // One deadline covers all the jobs together: with three still in flight the wait is about
        // two seconds in total, not two for each. Replaced jobs are in the list too, since they
        // also report to this header.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (const VObjectRef<BrowserSearchJob>& job : m_startedJobs)
            while (job->IsInFlight() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_browserDelegate) m_browserDelegate->UnRegisterChangeDelegate(this);
    if (ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr)
        for (VCtrl::CtrlButton* button : {m_lockPadsButton, m_lockPatternsButton})
            if (button) learning->RemoveLearnableControl(button, false);
    m_registration.Reset();
    // The search box was given this header as its menu delegate in LoadControls, so the pointer is
    // cleared here.
    if (m_searchBox) m_searchBox->SetMenuDelegate(nullptr);
    const std::lock_guard<std::mutex> hold(m_outcomeLock);
    m_completedJob.reset();
}

void BrowserHeader::LoadControls()
{
    SString skin = Paths::GetResourcePath();
    // With no resource path the skin is not loaded, but the connecting below still runs. A control
    // that was not found stays null, which is why later code tests each one.
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), true, true, false, false);
    }
    Connect(&m_spinner, SString("Spinner"), -1, nullptr);
    if (Connect(&m_searchBox, SString("SearchBox"), [this](const CtrlEvent&) { SearchBoxChanged(); }, -1))
    {
        m_searchBox->SetMenuDelegate(this);
        LoadRecentSearches();
    }
    Connect(&m_toolButton, SString("ToolButton"), [this](const CtrlEvent&) { ShowToolMenu(); }, -1);
    Connect(&m_lockPadsButton, SString("LockPadsButton"), -1, nullptr);
    Connect(&m_lockPatternsButton, SString("LockPatternsButton"), -1, nullptr);
    // The hidden state is the resting one: ShowSpinner brings the spinner up for a search, and the
    // learn message brings up the lock buttons.
    for (VCtrl::Ctrl* control : {static_cast<VCtrl::Ctrl*>(m_spinner), static_cast<VCtrl::Ctrl*>(m_lockPadsButton),
                                 static_cast<VCtrl::Ctrl*>(m_lockPatternsButton)})
        if (control)
        {
            control->SetVisible(false);
            control->SetUserEnableState(false);
        }
}

void BrowserHeader::SetBrowserDelegate(IBrowserDelegate* delegate)
{
    // A delegate that is being replaced must forget this header now, because the destructor
    // unregisters only from the current one.
    if (m_browserDelegate && m_browserDelegate != delegate) m_browserDelegate->UnRegisterChangeDelegate(this);
    m_browserDelegate = delegate;
    if (delegate) delegate->RegisterChangeDelegate(this);
}

void BrowserHeader::SetDelegate(IEditorDelegate* delegate)
{
    // Fetched before the base class takes the new delegate, since afterwards the old learning
    // controller could no longer be reached through m_delegate.
    ILearningController* before = m_delegate ? m_delegate->GetLearningController() : nullptr;
    // The buttons leave the old controller only when it really changes or goes; two delegates that
    // share one controller cause no removal.
    if (before && (!delegate || delegate->GetLearningController() != before))
        for (VCtrl::CtrlButton* button : {m_lockPadsButton, m_lockPatternsButton})
            if (button) before->RemoveLearnableControl(button, false);
    EditorDelegateUser::SetDelegate(delegate);
    m_registration.Register(delegate ? delegate->GetMessagePort() : nullptr, MainMessage::TheClass(), this);
    if (ILearningController* learning = delegate ? delegate->GetLearningController() : nullptr)
        for (VCtrl::CtrlButton* button : {m_lockPadsButton, m_lockPatternsButton})
            if (button) learning->AddLearnableControl(button, this, false);
}

// ---- recent searches

void BrowserHeader::LoadRecentSearches()
{
    if (!m_searchBox) return;
    std::vector<SString> stored;
    // Reading stops at the first empty slot. With "kick" in slot 0, "snare" in slot 1 and slot 2
    // empty, "snare" is added first and "kick" second, which leaves "kick" in front as it was
    // saved.
    for (int n = 0; n < kRecentSearches; ++n)
    {
        SString term = Options::ReadString(RecentKey(n), SString());
        if (term.IsEmpty()) break;
        stored.push_back(term);
    }
    // Each added term goes in front: the oldest first, so the newest ends in front again.
    for (auto term = stored.rbegin(); term != stored.rend(); ++term) m_searchBox->AddRecentSearch(*term);
}

void BrowserHeader::SaveRecentSearches()
{
    if (!m_searchBox) return;
    const auto recent = m_searchBox->GetRecentSearchList();
    for (int n = 0; n < kRecentSearches; ++n)
    {
        const SString& term = recent[static_cast<size_t>(n)];
        // The list is filled from the front, so the first empty term marks its end.
        if (term.IsEmpty()) break;
        Options::WriteString(RecentKey(n), term);
    }
}

// ---- searching

void BrowserHeader::SearchBoxChanged()
{
    // Three ways lead on from here: emptying the box during a search stops that search, a term
    // with either search option on starts a full search, and otherwise the text becomes the filter
    // of the shown listing.
    if (!m_searchBox) return;
    const SString term(m_searchBox->StringValue());
    if (GetState() == kSearching && term.IsEmpty())
    {
        // Only a search of the header's own: the pane may have started the running one.
        if (m_searchController && m_waitingFor && m_searchController->GetLastJob() == m_waitingFor)
            m_searchController->AbortSearch();
        // Nothing else is done here: the abort is reported through SearchAborted, and the next
        // tick puts the header back to idle.
        return;
    }
    // Read again rather than taken from the members, because Options is where the settings are
    // kept and something other than this header may have changed them.
    m_searchSubFolders = ReadSetting(kSubFoldersKey);
    m_searchFavourites = ReadSetting(kFavouritesKey);
    if (m_searchSubFolders || m_searchFavourites)
        LaunchFullSearch();
    else if (m_browserDelegate)
        m_browserDelegate->SetSearchFilter(term);
}

void BrowserHeader::LaunchFullSearch()
{
    if (!m_searchController || !m_browserDelegate || !m_searchBox) return;
    const SString path(m_browserDelegate->GetCurrentPath());
    const SString term(m_searchBox->StringValue());
    // Reached when the box is emptied with a search option on and no search running: instead of
    // searching for nothing, the browser leaves the current listing.
    if (term.IsEmpty())
    {
        m_browserDelegate->NavigateToParentOfPath();
        return;
    }
    // Only a real folder replaces the remembered root. If "/Samples/Drums" was searched and a
    // pseudo path is shown now, the next term still searches "/Samples/Drums".
    if (!path.IsEmpty() && !BrowserController::IsPseudoPath(path)) m_searchRoot = VString(path);
    m_searchSubFolders = ReadSetting(kSubFoldersKey);
    m_searchFavourites = ReadSetting(kFavouritesKey);

    // The places are the remembered root and, if wanted, each favourite. The sub-folder setting
    // applies to all of them alike. A favourite that lies inside the root is not filtered out
    // here.
    auto places = BrowserSearchController::LocationArray::NewTyped();
    if (!m_searchRoot.IsEmpty())
    {
        auto root = BrowserSearchLocations::NewTyped();
        root->Location = m_searchRoot;
        root->Recursive = m_searchSubFolders;
        places->AddObjectTyped(root);
    }
    if (m_searchFavourites)
    {
        IBrowserDelegate::BrowserObjectArray favourites;
        m_browserDelegate->GetFavouriteBrowserObjects(favourites);
        for (size_t i = 0; i < favourites.Count(); ++i)
        {
            const BrowserObject* favourite = favourites.ObjectPtrAtIndex(i);
            if (!favourite) continue;
            auto place = BrowserSearchLocations::NewTyped();
            place->Location = VString(favourite->GetPath());
            place->Recursive = m_searchSubFolders;
            places->AddObjectTyped(place);
        }
    }
    // No place at all (no folder was ever shown, no favourite): the
    // controller would start nothing and report nothing.
    if (places->Count() == 0) return;
    // A single criterion: the file name contains the term.
    auto criteria = BrowserSearchController::OptionArray::NewTyped();
    auto name = BrowserSearchOptions::NewTyped();
    name->SearchType = BrowserSearchOptions::kSearchTypeFileName;
    name->SubOption = VString("Contains");
    name->SearchFor = VString(term);
    criteria->AddObjectTyped(name);

    // Searching before the job can end: a quick end is recorded after this, not overwritten by it.
    m_searchState.store(kSearching, std::memory_order_release);
    m_searchController->StartSearch(places, criteria, false, this);
    // The job is known only after StartSearch returns, yet its end may already have been reported
    // by then. The block below sorts that out.
    m_waitingFor = m_searchController->GetLastJob();
    {
        const std::lock_guard<std::mutex> hold(m_outcomeLock);
        // Say job B replaces job A. If A's end was recorded, it is dropped and the state goes back
        // to searching. If B itself has already ended, the two are equal and its outcome stays for
        // the next tick. If nothing was recorded, writing the searching state again changes
        // nothing.
        if (m_completedJob != m_waitingFor)
        {
            // The replaced search's end, reported while this one started.
            m_completedJob.reset();
            m_searchState.store(kSearching, std::memory_order_release);
        }
    }
    // Finished jobs are dropped here, so the list does not grow with every search and holds just
    // those the destructor may have to wait for.
    std::erase_if(m_startedJobs, [](const VObjectRef<BrowserSearchJob>& job) { return !job || !job->IsInFlight(); });
    if (m_waitingFor) m_startedJobs.push_back(m_waitingFor);
    ShowSpinner();
}

// Called from the search side, so it touches no control and only leaves the outcome for ATC_Tick.
// Job and state change under one lock, which keeps the tick from pairing one job with another's
// state while it takes them.
void BrowserHeader::SearchCompleted(VObjectRef<BrowserSearchJob>& job)
{
    const std::lock_guard<std::mutex> hold(m_outcomeLock);
    m_completedJob = job;
    m_searchState.store(kCompleted, std::memory_order_release);
}

// Same hand-over as SearchCompleted. The differing state is what later keeps an aborted job's
// matches from being displayed.
void BrowserHeader::SearchAborted(VObjectRef<BrowserSearchJob>& job)
{
    const std::lock_guard<std::mutex> hold(m_outcomeLock);
    m_completedJob = job;
    m_searchState.store(kAborted, std::memory_order_release);
}

// Polls the recorded outcome and does the control work that the search callbacks leave alone. One
// end is handled once: taking the job also sets the state to idle, so the following ticks return
// early.
void BrowserHeader::ATC_Tick()
{
    const int state = m_searchState.load(std::memory_order_acquire);
    if (state == kSearching)
    {
        // Brings the spinner back if it was hidden while the search still runs; a visible one is
        // left alone, as ShowSpinner would restart its animation from zero.
        if (m_spinner && !m_spinner->IsVisible()) ShowSpinner();
        return;
    }
    if (state != kAborted && state != kCompleted) return;
    VObjectRef<BrowserSearchJob> job;
    {
        const std::lock_guard<std::mutex> hold(m_outcomeLock);
        // Moved out under the lock and used after it is released, so displaying the results does
        // not hold up a search callback.
        job = std::move(m_completedJob);
        m_completedJob.reset();
        // Another job's end (a search this one replaced): keep waiting.
        if (m_waitingFor && job != m_waitingFor)
        {
            m_searchState.store(kSearching, std::memory_order_release);
            return;
        }
        // Set under the same lock as the job is taken, so an end reported right afterwards is not
        // overwritten by this idle state.
        m_searchState.store(kIdle, std::memory_order_release);
    }
    m_waitingFor.reset();
    HideSpinner();
    Invalidate();
    // Both endings hide the spinner, but only a completed search replaces the listing; after an
    // abort the shown rows stay.
    if (state == kCompleted && job && m_browserDelegate) m_browserDelegate->DisplaySearchResults(job->GetSearch().MatchedItems);
}

void BrowserHeader::ShowSpinner()
{
    if (!m_spinner) return;
    m_spinner->SetVisible(true);
    m_spinner->SetUserEnableState(true);
    m_spinner->SetIndeterminate(true);
    // Each run of the spinner starts from the top.
    m_spinner->SetValue(0.0f);
    m_spinner->StartAnimation(kAnimationSeconds);
    m_spinner->Invalidate();
}

void BrowserHeader::HideSpinner()
{
    if (!m_spinner) return;
    m_spinner->SetIsIndeterminate(false);
    m_spinner->SetUserEnableState(false);
    m_spinner->SetVisible(false);
}

void BrowserHeader::SearchFilterDidChange()
{
    if (!m_browserDelegate || !m_searchBox) return;
    const VString& filter = m_browserDelegate->GetSearchFilter();
    // When the filter came from this box, the two already match and the text is left untouched.
    // Only a filter set elsewhere is written into the box.
    if (filter == m_searchBox->StringValue()) return;
    m_searchBox->SetText(SString(filter));
    m_searchBox->Invalidate();
}

// ---- menus

void BrowserHeader::ToggleSetting(const char* key)
{
    // The new value is worked out from the stored one, not from the member, so the toggle is right
    // even if the setting was changed elsewhere. The members are then brought in line; a key that
    // matches neither changes only the stored setting.
    const bool on = !ReadSetting(key);
    Options::WriteBoolean(SString(key), on);
    if (std::string_view(key) == kSubFoldersKey) m_searchSubFolders = on;
    if (std::string_view(key) == kFavouritesKey) m_searchFavourites = on;
}

// The header does not open the search pane itself. The "Advanced search..." item, the
// kToggleSearchPaneId event and the start-find message all end in this one event, and acting on it
// is left to the listeners.
void BrowserHeader::RaiseValueChanged()
{
    NotifyListeners(CtrlEvent::eValueChanged);
}

void BrowserHeader::AppendMenuItems(CtrlOptionMenu* menu)
{
    if (!menu) return;
    // The root's menu may outlive the header: a pick after it went does nothing.
    const std::weak_ptr<Ctrl* const> self = WeakSelf();
    // Builds one handler per key. The key is kept as a bare pointer, which is fine for the string
    // constants passed below; a pointer to a temporary string would dangle by the time an item is
    // chosen.
    const auto toggle = [this, self](const char* key) {
        return [this, self, key](const CtrlEvent&) {
            if (!self.expired()) ToggleSetting(key);
        };
    };
    menu->AddCheckItem(ReadSetting(kSubFoldersKey), SString("Search within sub folders"), toggle(kSubFoldersKey), true);
    menu->AddCheckItem(ReadSetting(kFavouritesKey), SString("Search within favourites"), toggle(kFavouritesKey), true);
    menu->AddCheckItem(m_page && m_page->IsSearchPaneOpen(), SString("Advanced search..."),
                       [this, self](const CtrlEvent&) {
                           if (!self.expired()) RaiseValueChanged();
                       },
                       true);
}

void BrowserHeader::ShowToolMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_toolButton) return;
    const VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    menu->SetIsAttachedMenu();
    const std::weak_ptr<Ctrl* const> self = WeakSelf();
    menu->AddItem(SString("New shortlist"),
                  [this, self](const CtrlEvent&) {
                      if (!self.expired()) CreateNewShortlist(false);
                  },
                  m_browserDelegate != nullptr, nullptr);
    menu->AddItem(SString("New shortlist from selection"),
                  [this, self](const CtrlEvent&) {
                      if (!self.expired()) CreateNewShortlist(true);
                  },
                  m_browserDelegate != nullptr, nullptr);
    menu->AddDivider();

    auto outputs = VFoundation::MakeRef<CtrlOptionMenu>(menu.get(), nullptr);
    // Without a delegate this is -1, which matches no pair, so no output is ticked.
    const int current = m_browserDelegate ? m_browserDelegate->GetPreviewOutputLocation() : -1;
    // Locations count from 1, while the name lookup takes the first channel of a pair counted from
    // 0: n = 1 asks for channel 0, n = 3 for channel 4. The message below carries n itself, which
    // is also what the tick compares.
    for (int n = 1; n <= kPreviewOutputPairs; ++n)
        outputs->AddCheckItem(n == current, AudioOutputs::GetNameOfOutputPair(static_cast<unsigned>(2 * (n - 1)), false),
                              [this, self, n](const CtrlEvent&) {
                                  if (self.expired() || !m_browserDelegate) return;
                                  if (IBrowserDelegate::Port* port = m_browserDelegate->GetMessagePort())
                                      port->PostMessageToSynth(MT::e_setPreviewOutputLocation, {-1, -1, -1, -1, -1, -1},
                                                               {SValue(n), SValue(), SValue()});
                              },
                              m_browserDelegate != nullptr);
    menu->AddSubMenu(SString("Preview output"), outputs, true, nullptr);
    menu->AddDivider();

    const bool editor = m_delegate && m_delegate->GetMessagePort();
    // The engine index is read when the item is chosen, not when the menu is built, so the message
    // goes to the engine that is current at the click. A learned binding differs: it keeps its
    // engine.
    const auto lockAll = [this, self](uint32_t type) {
        return [this, self, type](const CtrlEvent&) {
            if (self.expired() || !m_delegate) return;
            PostToSynth(type, m_delegate->GetCurrentEngineIndex(), SValue());
        };
    };
    menu->AddItem(SString("(Un)Lock all pads"), lockAll(MT::e_lockAllPads), editor, nullptr);
    menu->AddItem(SString("(Un)Lock all patterns"), lockAll(MT::e_lockAllPatterns), editor, nullptr);
    menu->AddDivider();
    menu->AddCheckItem(ReadSetting(kPadsTrackKey), SString("Pads track browser location"),
                       [this, self](const CtrlEvent&) {
                           if (self.expired()) return;
                           // The setting is written before the message goes out, so that panels
                           // reading it in answer find the new value.
                           Options::WriteBoolean(SString(kPadsTrackKey), !ReadSetting(kPadsTrackKey));
                           // Every editor panel reads its settings again.
                           if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
                               port->PostMessageToEditor(MT::e_registryOptionsChanged, {}, {});
                       },
                       true);
    // Opens at the button's lower left corner, in the coordinates of the button's parent: a button
    // at Y 4 with height 20 puts the menu at 24.
    menu->Appear({m_toolButton->X(), m_toolButton->Y() + m_toolButton->Height()}, m_toolButton->GetParent(), 0);
}

// Fills only the first index and the first value; the other indexes are -1 and the other values
// empty. Without a message port nothing is sent.
void BrowserHeader::PostToSynth(uint32_t type, int32_t index0, const SValue& value0)
{
    if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
        port->PostMessageToSynth(type, {index0, -1, -1, -1, -1, -1}, {value0, SValue(), SValue()});
}

// Also called from the file list's row menu, with fromSelection true. An empty selection or a
// missing file list still leaves the new shortlist in place, just without entries.
void BrowserHeader::CreateNewShortlist(bool fromSelection)
{
    if (!m_browserDelegate) return;
    const SString name = m_browserDelegate->CreateNewShortlist();
    // Nothing was made (its alert or trace said why).
    if (name.IsEmpty()) return;
    if (fromSelection && m_fileList)
    {
        const VObjectRef<BrowserFileList::Entries> selected = m_fileList->GetSelectedItems();
        if (selected && selected->Count() > 0) m_browserDelegate->AddToShortlist(*selected, name);
    }
    // Sent after the selection has been added, so a listener that opens the shortlist by this name
    // finds it filled.
    NotifyListeners(CtrlEvent(this, SValue(0), SValue(VString(name))));
}

// ---- events, messages and keys

void BrowserHeader::HandleControlEvent(const CtrlEvent& event)
{
    // Other events and those without a sender are dropped before the identifier is read, because
    // the identifiers below have a meaning only for custom events.
    if (event.GetEventID() != CtrlEvent::eCustom || !event.GetSender()) return;
    switch (event.GetUserID().ValueAsInt())
    {
    case kToggleSubFoldersId: ToggleSetting(kSubFoldersKey); break;
    case kToggleFavouritesId: ToggleSetting(kFavouritesKey); break;
    case kToggleSearchPaneId: RaiseValueChanged(); break;
    default: break;
    }
    Invalidate();
}

// Gives false when there is no root, or when the root is of another kind than RootControl.
bool BrowserHeader::IsLearning() const
{
    const auto* root = dynamic_cast<const RootControl*>(GetRoot());
    return root && root->GetMIDILearnState();
}

void BrowserHeader::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MT::e_updateBrowserStartFind:
        // The search box is hidden and disabled while learning, so neither a find nor a filter
        // request is followed then.
        if (!IsLearning()) RaiseValueChanged();
        break;
    case MT::e_updateBrowserStartFilter:
        if (!IsLearning() && m_searchBox) m_searchBox->StartEdit();
        break;
    case MT::e_updateMIDILearnStateChanged:
    {
        // A message without a value counts as learning switched off, which brings the search box
        // back and hides the lock buttons.
        const bool learning = message->GetNumberOfMessageValues() > 0 && message->GetMessageValue(0).ValueAsBool();
        if (m_searchBox)
        {
            m_searchBox->SetUserEnableState(!learning);
            m_searchBox->SetVisible(!learning);
        }
        // The lock buttons are there to be learned, nothing else.
        for (VCtrl::CtrlButton* button : {m_lockPadsButton, m_lockPatternsButton})
            if (button)
            {
                button->SetUserEnableState(learning);
                button->SetVisible(learning);
            }
        Invalidate();
        break;
    }
    default: break;
    }
}

// True means the key was used. An unknown key gives false, and so does a known one whose delegate
// is missing, so nothing is claimed that was not carried out.
bool BrowserHeader::OnKeyDown(int key, int modifiers)
{
    switch (key)
    {
    case kKeyReturn:
        if (!m_interfaceDelegate) return false;
        m_interfaceDelegate->EnterSelectedFileFolder();
        return true;
    case kKeyLeft:
        if (!m_browserDelegate) return false;
        if (modifiers & CtrlEvent::kShift)
            m_browserDelegate->NavigateToParentOfPath();
        else
            m_browserDelegate->MoveToNextLocation();
        return true;
    case kKeyUp:
        if (!m_interfaceDelegate) return false;
        m_interfaceDelegate->SelectPreviousFile();
        return true;
    case kKeyRight:
        if (!m_browserDelegate) return false;
        m_browserDelegate->MoveToPreviousLocation();
        return true;
    case kKeyDown:
        if (!m_interfaceDelegate) return false;
        m_interfaceDelegate->SelectNextFile();
        return true;
    default: return false;
    }
}

void BrowserHeader::GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding)
{
    // The caller always gets a fresh binding, whatever it passed in. For a control other than the
    // two lock buttons it has the path, the range and the value functions, but no name and no
    // message prototype.
    binding.reset();
    binding = Binding::NewTyped();
    binding->SetPath(kBindingPath);
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    const char* name = nullptr;
    uint32_t type = 0;
    if (control && control == m_lockPadsButton)
    {
        name = "Lock all pads";
        type = MT::e_lockAllPads;
    }
    else if (control && control == m_lockPatternsButton)
    {
        name = "Lock all patterns";
        type = MT::e_lockAllPatterns;
    }
    if (!name) return;
    binding->SetName(name);
    binding->SetBindingType(Binding::kTrigger);
    binding->SetEditorOnly(false);
    // The engine that is current while learning, fixed in the binding.
    const int engine = m_delegate ? m_delegate->GetCurrentEngineIndex() : 0;
    // Uses the same index layout as PostToSynth, engine first and -1 in the rest, so a learned
    // trigger addresses the synth as the menu's lock items do.
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(MainMessage::NewTyped());
    prototype->SetMessageIndicies({engine, -1, -1, -1, -1, -1});
    prototype->SetMessageType(type);
    binding->SetMessagePrototype(prototype);
}
