#pragma once
// The maker's tool that writes a download package: the folder to scan, the
// address its files will be served from, the texts and installer paths, and
// a package file chosen to save to. The scan runs on the dialog's own
// "DeveloperServer"; the tick follows its progress, and once the scan has
// ended (by itself or by Abort) says "Job finished!" and closes.
//
// The job's observer calls run on the worker thread and only set the atomic
// flag, for the current job only; a dropped job is held, its abort flag
// raised, until the server has let it go.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlProgressBar.h"
#include "CtrlTextBox.h"
#include "DialogBase.h"
#include "DroppedJobs.h"
#include "ScanJob.h"

#include <atomic>

class DeveloperDialog : public DialogBase, public VFoundation::IVJobDelegate, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(DeveloperDialog)

    static constexpr const char kBundleAlert[] =
        "Mac applications should specify the *executable* not the app bundle.\nNormally you get this by adding "
        "\"Contents/MacOs/<NAMEOFAPP>\" to the end. We have done this for you. Please check!";
    static constexpr const char kFinishedAlert[] = "Job finished!";
    static constexpr const char kPackageExtension[] = "qvfdownload";

    explicit DeveloperDialog(VFoundation::VClass* cls = nullptr);
    ~DeveloperDialog() override;

    void LoadSkin() override;
    // Main thread: the folder chooser fills the root path.
    void BrowseForFolder();
    // Main thread: the file chooser fills the box; a bundle becomes the
    // executable inside it, with the alert.
    static void BrowseForExecutable(VCtrl::CtrlTextBox* box);
    // Main thread: asks where to save, then queues a new scan.
    void StartJob();
    // Main thread.
    void ATC_Tick() override;

    // "<bundle>/Contents/x86_64-linux/<bundle name without extension>".
    static VFoundation::SString ExecutableInBundle(const VFoundation::SString& bundle);
    // Less one trailing "/".
    static VFoundation::SString WithoutTrailingSlash(const VFoundation::SString& location);

    // Worker thread: flags only, and only for the current job.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    // The running scan; null when none.
    ScanJob* GetJob() const { return m_job.get(); }
    VFoundation::VJobServer& GetJobServer() const { return *m_server; }
    VCtrl::CtrlButton* GetScanButton() const { return m_scanButton.get(); }
    VCtrl::CtrlButton* GetCancelButton() const { return m_cancelButton.get(); }
    VCtrl::CtrlButton* GetBrowseButton() const { return m_browseButton.get(); }
    VCtrl::CtrlButton* GetExeW32BrowseButton() const { return m_exeW32BrowseButton.get(); }
    VCtrl::CtrlButton* GetExeW64BrowseButton() const { return m_exeW64BrowseButton.get(); }
    VCtrl::CtrlButton* GetExeMacBrowseButton() const { return m_exeMacBrowseButton.get(); }
    VCtrl::CtrlTextBox* GetRootPath() const { return m_rootPath.get(); }
    VCtrl::CtrlTextBox* GetWebLocation() const { return m_webLocation.get(); }
    VCtrl::CtrlTextBox* GetUserText() const { return m_userText.get(); }
    VCtrl::CtrlTextBox* GetExecutableW64() const { return m_executableW64.get(); }
    VCtrl::CtrlTextBox* GetExecutableW32() const { return m_executableW32.get(); }
    VCtrl::CtrlTextBox* GetExecutableMac() const { return m_executableMac.get(); }
    VCtrl::CtrlTextBox* GetDownloadName() const { return m_downloadName.get(); }
    VCtrl::CtrlProgressBar* GetProgressBar() const { return m_progressBar.get(); }

private:
    void ScanPressed();
    void DropJob();

    VFoundation::VObjectRef<VCtrl::CtrlButton> m_scanButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_cancelButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_browseButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_exeW32BrowseButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_exeW64BrowseButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_exeMacBrowseButton;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_rootPath;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_webLocation;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_userText;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_executableW64;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_executableW32;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_executableMac;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_downloadName;
    VFoundation::VObjectRef<VCtrl::CtrlProgressBar> m_progressBar;
    VFoundation::VObjectRef<ScanJob> m_job;
    VFoundation::VObjectRef<VFoundation::VJobServer> m_server;
    DroppedJobs m_dropped;
    // The job the flag belongs to; compared on the worker thread, never
    // dereferenced there.
    std::atomic<VFoundation::VJob*> m_current{nullptr};
    // Set when the current scan has ended, completed or not.
    std::atomic<bool> m_ended{false};
};
