#pragma once
// The installer's one window and the controller of the whole install: the
// column of stages, the page area and a bar with the message line and six
// buttons; it makes the pages the script declares, moves between them, runs
// the install on its own job server, follows its progress on the toolkit's
// timer and hands the outcome to the completion page.
//
// Threads: everything runs on the main thread except JobCompleted and
// JobAborted (the job server's worker) and the four message-handler calls
// (the installer thread, while instructions run). Those only write the
// state, the job reference, the message, the reboot flag and the
// notification fields, which the timer reads; each is atomic or behind a
// small lock of its own.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlPanel.h"
#include "IInstallerUIPanel.h"
#include "InstallLog.h"
#include "InstallerSplashScreen.h"
#include "InstallerThread.h"
#include "SetMessageHandler.h"
#include "StageDisplayPanel.h"
#include "VJob.h"
#include "VWindow.h"
#include "VWindowDelegate.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class CInstallScriptParser;

class CInstallerUI : public VCtrl::VWindow,
                     public VCtrl::VWindowDelegate,
                     public VFoundation::IVJobDelegate,
                     public CInstallerSplashScreenDelegate,
                     public CSetMessageHandler,
                     public VCtrl::IWindowKeyHook,
                     public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(CInstallerUI)

    enum State : int
    {
        kWizard = 0,
        kInstalling = 1,
        kFinished = 2,
        kFailed = 3,
        kOver = 4,
    };

    static constexpr int kMinimumWidth = 670;
    static constexpr int kMinimumHeight = 420;
    static constexpr int kStageListWidth = 180;
    static constexpr int kKeyEscape = 27;
    static constexpr int kKeyReturn = 13;

    static constexpr const char kQuitQuestion[] = "Are you sure you wish to quit the installation process?";
    static constexpr const char kAbortQuestion[] =
        "Installation is in progress, are you sure you want to abort this process?";
    static constexpr const char kUpdateQuestion[] = "Would you like to check for %s updates online?";

    // Registers the message hooks and starts the job server; the parser
    // outlives the window.
    explicit CInstallerUI(CInstallScriptParser* parser = nullptr);
    ~CInstallerUI() override;

    // The window's attributes: kind 0, the minimum size, centred later.
    static VCtrl::VWindowAttributes WindowAttributes(const VFoundation::SString& title);

    bool CreateControls() override;
    // The frame and the pages in a root of the caller's (off-screen use);
    // CreateControls builds into the window's own root this way.
    bool BuildInRoot(VCtrl::CtrlRoot& root);

    // Window delegate.
    void WindowOpened(VCtrl::VWindow*) override;
    bool WindowClosed(VCtrl::VWindow*) override;
    void WindowSized(const VCtrl::TSize<int>& size, VCtrl::VWindow*) override;

    // Job delegate (the job server's worker).
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    void SplashScreenClosed() override;
    void ATC_Tick() override;

    // Message handler (the installer thread).
    void SetMessage(const VFoundation::SString& text) override;
    void SetRebootRequired() override;
    void PostNotification(const VFoundation::SString& text) override;
    bool IsNotificationDone() override;

    // Escape goes back, Return goes on; true when the key was used.
    bool HandleKey(int key) override;

    VFoundation::VObjectRef<CInstallLog> StartInstallLog();
    void StartInstall();
    // True when the current page changed.
    bool NextPage();
    void PreviousPage();
    void FinishInstall(bool succeeded);
    void CheckForUpdates();
    void Quit();
    void BuildPages();
    void ShowCurrentPage();
    void UpdateButtons();
    void UpdateProgress();

    // The buttons' actions.
    void OnCancel();
    void OnAbort();
    void OnInstall();
    void OnDone();

    int GetState() const { return m_state.load(std::memory_order_acquire); }
    bool IsRebootRequired() const { return m_rebootRequired.load(std::memory_order_acquire); }
    const std::vector<VFoundation::VObjectRef<IInstallerUIPanel>>& GetPages() const { return m_pages; }
    IInstallerUIPanel* GetCurrentPage() const { return m_currentPage.get(); }
    CStageDisplayPanel* GetStageList() const { return m_stageList.get(); }
    VCtrl::CtrlLabel* GetMessageLine() const { return m_messageLine.get(); }
    VCtrl::Ctrl* GetBackground() const { return m_background.get(); }
    VCtrl::CtrlButton* GetBackButton() const { return m_back.get(); }
    VCtrl::CtrlButton* GetNextButton() const { return m_next.get(); }
    VCtrl::CtrlButton* GetCancelButton() const { return m_cancel.get(); }
    VCtrl::CtrlButton* GetDoneButton() const { return m_done.get(); }
    VCtrl::CtrlButton* GetInstallButton() const { return m_install.get(); }
    VCtrl::CtrlButton* GetAbortButton() const { return m_abort.get(); }
    // Whether an install job is held (the job server still holds it too).
    bool HasInstallJob() const;

    // Whether an update page value is one the offer is made for: a plain-HTTP
    // address whose host begins with "www.", not empty and not all blanks.
    static bool IsUpdateAddress(const std::string& value);

private:
    bool IsCompletionPage(const IInstallerUIPanel* page) const;
    bool IsProgressPage(const IInstallerUIPanel* page) const;
    size_t CurrentIndex() const;
    bool IsLastPage() const;
    // Takes the current page out and shows the one at index.
    void MoveTo(size_t index);
    void ClearMessageLine();
    void Redraw(VCtrl::Ctrl* control);
    VFoundation::VObjectRef<VCtrl::CtrlButton> AddButton(const char* text, int x, float leftFromRight,
                                                         float rightFromRight);
    void DropInstallJob();
    // A reference of our own: the job thread may drop the window's at any time.
    VFoundation::VObjectRef<CInstallerThread> InstallJob() const;

    std::atomic<int> m_state {kWizard};
    std::mutex m_messageLock;
    std::string m_message;
    VCtrl::CtrlRoot* m_root = nullptr;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_background;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_buttonBar;
    std::vector<VFoundation::VObjectRef<IInstallerUIPanel>> m_pages;
    VFoundation::VObjectRef<IInstallerUIPanel> m_currentPage;
    VFoundation::VObjectRef<CStageDisplayPanel> m_stageList;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_back;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_next;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_cancel;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_done;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_install;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_abort;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_messageLine;
    CInstallScriptParser* m_parser;
    VFoundation::VJobServer m_jobServer;
    mutable std::mutex m_jobLock;
    VFoundation::VObjectRef<CInstallerThread> m_installJob;
    std::atomic<bool> m_rebootRequired {false};
    std::atomic<bool> m_notificationDone {false};
    std::atomic<bool> m_notificationPending {false};
    std::string m_notificationText;
};
