#pragma once
// The uninstaller's only window: names the product, asks before anything is
// removed, runs the removal job on its own job server with a progress bar and
// the item being removed, asks before a shared file goes, and at the end
// shows the outcome and lists what could not be removed.
//
// Threads: the window, its buttons, its questions and its 0.1 s callback run
// on the main thread. The job delegate runs on the job thread and only sets
// flags and references that the callback reads; a job that pauses for a
// question is queued again by the callback once the user has answered, so
// the job server is never waited on while a question is open.

#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlPanel.h"
#include "CtrlProgressBar.h"
#include "GuiCallback.h"
#include "UninstallerThread.h"
#include "VJob.h"
#include "VWindow.h"
#include "VWindowAttributes.h"
#include "VWindowDelegate.h"

#include <atomic>
#include <mutex>
#include <string>

class CUninstallScriptParser;

class CUninstallerUI : public VCtrl::VWindow, public VCtrl::VWindowDelegate, public VFoundation::IVJobDelegate
{
public:
    V_DECLARE_CLASS(CUninstallerUI)

    static constexpr int kWidth = 500;
    static constexpr int kHeight = 148;
    static constexpr int kMainButtonID = 0;
    static constexpr int kCancelButtonID = 1;

    static constexpr const char kCancelQuestion[] = "Are you sure you want to cancel the uninstall process?";
    static constexpr const char kAbortQuestion[] = "Are you sure you want to abort the uninstall process?";
    static constexpr const char kStartQuestion[] =
        "This will start the uninstallation process. Are you sure you want to continue?";
    static constexpr const char kFailureListName[] = "UninstallLogFailures.log";
    static constexpr const char kFailureListHeading[] =
        "The following items failed to uninstall properly, please manually delete them...";

    // Starts the job server; the parser outlives the window.
    explicit CUninstallerUI(CUninstallScriptParser* parser = nullptr);
    ~CUninstallerUI() override;

    // Kind 2 (titled, close and minimise boxes, fixed size), 500 by 148.
    static VCtrl::VWindowAttributes WindowAttributes(const VFoundation::SString& title);

    bool CreateControls() override;
    // The panel and its controls in a root of the caller's (off-screen use).
    bool BuildInRoot(VCtrl::CtrlRoot& root);

    // True when the user agreed and the window closed.
    virtual bool OnCancel();
    void OnMainButton();
    void StartThread();
    // The 0.1 s callback's work (tests call it directly).
    void Tick();

    // Window delegate: the close box makes the cancel request.
    bool WindowClosed(VCtrl::VWindow*) override;

    // Job delegate (the job thread).
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    // Whether a paused job waits for the callback to ask its question.
    bool IsQuestionPending() const { return m_questionPending.load(std::memory_order_acquire); }
    bool IsClosed() const { return m_closed; }
    bool HasFailures() const { return m_failuresPresent; }
    // Where the last failure list was written; empty when none was.
    const std::string& GetFailureListPath() const { return m_failureListPath; }
    VCtrl::CtrlLabel* GetFirstLine() const { return m_firstLine.get(); }
    VCtrl::CtrlLabel* GetSecondLine() const { return m_secondLine.get(); }
    VCtrl::CtrlLabel* GetThirdLine() const { return m_thirdLine.get(); }
    VCtrl::CtrlButton* GetMainButton() const { return m_mainButton.get(); }
    VCtrl::CtrlButton* GetCancelButton() const { return m_cancelButton.get(); }
    VCtrl::CtrlProgressBar* GetProgressBar() const { return m_progressBar.get(); }
    VCtrl::CtrlPanel* GetPanel() const { return m_panel.get(); }

private:
    void Close();
    void ShowOutcome();
    // Writes the list for the run's user; the path, or empty when it could
    // not be made.
    std::string WriteFailureList(const CUninstallerThread& job);
    void Redraw();
    VFoundation::VObjectRef<CUninstallerThread> CurrentJob() const;
    void AbortCurrentJob();

    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_firstLine;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_secondLine;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_thirdLine;
    CUninstallScriptParser* m_parser;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_mainButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_cancelButton;
    VFoundation::VObjectRef<VCtrl::CtrlProgressBar> m_progressBar;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_panel;
    VCtrl::CtrlRoot* m_root = nullptr;
    // Guards the job references the job thread sets.
    mutable std::mutex m_jobLock;
    VFoundation::VObjectRef<CUninstallerThread> m_currentJob;
    VFoundation::VObjectRef<CUninstallerThread> m_finishedJob;
    VFoundation::VObjectRef<CUninstallerThread> m_askingJob;
    VFoundation::VJobServer m_jobServer;
    VCtrl::GuiCallback m_timer;
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_succeeded {false};
    std::atomic<bool> m_finishPending {false};
    std::atomic<bool> m_questionPending {false};
    bool m_failuresPresent = false;
    bool m_closed = false;
    std::string m_failureListPath;
};

// Opens the window for the loaded parser, centred and in front, and runs the
// event loop until the window ends it; the loop's status.
int RunUninstallerWindow(CUninstallScriptParser& parser);
