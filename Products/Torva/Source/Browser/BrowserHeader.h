#pragma once
// The strip at the top of the browser page: the search box, the spinner of a
// running search, the tool button with the browser's tool menu (new
// shortlists, preview output, lock all pads or patterns, pads following the
// browser) and two lock buttons that only MIDI learn shows. A committed term
// filters the folder, or, with the search widened to sub-folders or
// favourites, runs a full search whose matches the file list shows on the
// tick after the job ends. Keeps the box's recent terms in the settings and
// turns Return and the arrows into file-list and history moves.
// Editor thread, but for the two search outcomes, which only record.

#include "BrowserSearchController.h"
#include "BrowserSearchJob.h"
#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlPanel.h"
#include "CtrlProgressBar.h"
#include "CtrlSearchBox.h"
#include "EditorDelegateUser.h"
#include "IBrowserChangeDelegate.h"
#include "IBrowserSearchDelegate.h"
#include "ICtrlListener.h"
#include "ICtrlSearchBoxMenuDelegate.h"
#include "ILearnDelegate.h"
#include "Message.h"
#include "PortRegistration.h"
#include "VObjectArray.h"

#include <atomic>
#include <mutex>
#include <vector>

class Browser;
class BrowserFileList;
class IBrowserDelegate;
class IBrowserInterfaceDelegate;

class BrowserHeader : public VCtrl::CtrlPanel,
                      public VCtrl::ICtrlListener,
                      public IBrowserChangeDelegate,
                      public IBrowserSearchDelegate,
                      public VCtrl::CAutoTimerCallback,
                      public EditorDelegateUser,
                      public VMessaging::IMessageHandler,
                      public VCtrl::ICtrlSearchBoxMenuDelegate,
                      public ILearnDelegate
{
public:
    V_DECLARE_CLASS(BrowserHeader)

    static constexpr const char kSkinFolder[] = "Browser";
    static constexpr const char kSkinName[] = "Header.skin";
    static constexpr const char kBindingPath[] = "Browser";
    static constexpr const char kRecentSearchesKey[] = "RecentSearches%d";
    static constexpr int kRecentSearches = VCtrl::CtrlSearchBox::kRecentSearches;
    static constexpr float kAnimationSeconds = 2.5f;
    // The preview can go to the master pair or one of 31 sub output pairs.
    static constexpr int kPreviewOutputPairs = 32;
    // The user ids of the custom events the header answers.
    static constexpr int kToggleSubFoldersId = 1000;
    static constexpr int kToggleFavouritesId = 1001;
    static constexpr int kToggleSearchPaneId = 1002;
    // Toolkit key codes.
    static constexpr int kKeyReturn = 13;
    static constexpr int kKeyLeft = 37;
    static constexpr int kKeyUp = 38;
    static constexpr int kKeyRight = 39;
    static constexpr int kKeyDown = 40;
    enum State : int
    {
        kIdle = 0,
        kSearching = 1,
        kAborted = 2,
        kCompleted = 3,
    };

    BrowserHeader();
    // Writes the recent terms; waits (bounded) for a search of its own to end.
    ~BrowserHeader() override;

    void LoadControls();
    // Registers the header as a change delegate when not null.
    void SetBrowserDelegate(IBrowserDelegate* delegate);
    // Registers for the instrument's editor messages and the lock buttons for learning.
    void SetDelegate(IEditorDelegate* delegate) override;
    void SetFileList(BrowserFileList* list) { m_fileList = list; }
    void SetInterfaceDelegate(IBrowserInterfaceDelegate* delegate) { m_interfaceDelegate = delegate; }
    void SetPage(Browser* page) { m_page = page; }
    void SetSearchController(BrowserSearchController* controller) { m_searchController = controller; }

    void HandleMessage(VMessaging::Message* message) override;
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    void AppendMenuItems(VCtrl::CtrlOptionMenu* menu) override;

    // An empty shortlist, or one holding the file list's selection; the
    // header then raises a custom event with the shortlist's name.
    void CreateNewShortlist(bool fromSelection);
    void LaunchFullSearch();
    void ShowToolMenu();

    // Search thread: only recorded.
    void SearchCompleted(VFoundation::VObjectRef<BrowserSearchJob>& job) override;
    void SearchAborted(VFoundation::VObjectRef<BrowserSearchJob>& job) override;
    void ATC_Tick() override;

    void SearchFilterDidChange() override;
    void BrowserPathDidChange() override {}
    void CurrentShortlistDidChange() override {}
    void ContentPacksDidChange() override {}
    void FavouritesDidChange() override {}
    void SearchesDidChange() override {}
    void ShortlistsDidChange() override {}

    bool OnKeyDown(int key, int modifiers) override;
    bool OnKeyUp(int, int) override { return false; }

    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;

    // For the page and tests.
    int GetState() const { return m_searchState.load(std::memory_order_acquire); }
    const VFoundation::VString& GetSearchRoot() const { return m_searchRoot; }
    VCtrl::CtrlSearchBox* GetSearchBox() const { return m_searchBox; }
    VCtrl::CtrlProgressBar* GetSpinner() const { return m_spinner; }
    VCtrl::CtrlButton* GetToolButton() const { return m_toolButton; }
    VCtrl::CtrlButton* GetLockPadsButton() const { return m_lockPadsButton; }
    VCtrl::CtrlButton* GetLockPatternsButton() const { return m_lockPatternsButton; }

private:
    void SearchBoxChanged();
    void LoadRecentSearches();
    void SaveRecentSearches();
    void ShowSpinner();
    void HideSpinner();
    void ToggleSetting(const char* key);
    void RaiseValueChanged();
    bool IsLearning() const;
    void PostToSynth(uint32_t type, int32_t index0, const VFoundation::SValue& value0);

    BrowserFileList* m_fileList = nullptr;
    IBrowserDelegate* m_browserDelegate = nullptr; // not owned
    IBrowserInterfaceDelegate* m_interfaceDelegate = nullptr;
    Browser* m_page = nullptr;
    VFoundation::VObjectRef<BrowserSearchController> m_searchController;
    VCtrl::CtrlButton* m_lockPadsButton = nullptr;
    VCtrl::CtrlButton* m_lockPatternsButton = nullptr;
    VCtrl::CtrlButton* m_toolButton = nullptr;
    VCtrl::CtrlSearchBox* m_searchBox = nullptr;
    VCtrl::CtrlProgressBar* m_spinner = nullptr;
    // The search thread records its job, then the state (release, under the
    // lock); the tick reads the state (acquire), then the job. Only the end
    // of the job the header waits for is acted on: the pane shares the
    // controller, and a search of its may replace the header's.
    std::atomic<int> m_searchState{kIdle};
    mutable std::mutex m_outcomeLock;
    VFoundation::VObjectRef<BrowserSearchJob> m_completedJob; // guarded by m_outcomeLock
    VFoundation::VObjectRef<BrowserSearchJob> m_waitingFor;   // editor thread
    // Every job started here and maybe not yet reported (editor thread).
    std::vector<VFoundation::VObjectRef<BrowserSearchJob>> m_startedJobs;
    bool m_searchSubFolders = false;
    bool m_searchFavourites = false;
    VFoundation::VString m_searchRoot;
    PortRegistration m_registration;
};
