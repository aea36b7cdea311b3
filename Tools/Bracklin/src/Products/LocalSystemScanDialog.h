#pragma once
// The overlay dialog that runs the scan of the installed products: once it
// has slid in it queues a new scan job on the "ScanningServer" and shows the
// job's status text and progress on every tick. A completed scan is
// published to the application's LocalSystem on the next tick, then the
// dialog notifies once and slides out; an aborted one publishes nothing.
//
// The job's observer calls run on the worker thread and only set the atomic
// flags; a dropped job's late calls are ignored, and a dropped job is kept
// (with its abort flag raised) until the server has let it go, since it
// still names this dialog as its observer.

#include "CAutoTimerCallback.h"
#include "CtrlLabel.h"
#include "CtrlProgressBar.h"
#include "DialogBase.h"
#include "DroppedJobs.h"
#include "LocalSystemScanJob.h"

#include <atomic>

class LocalSystemScanDialog : public DialogBase, public VFoundation::IVJobDelegate, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(LocalSystemScanDialog)

    explicit LocalSystemScanDialog(VFoundation::VClass* cls = nullptr);
    ~LocalSystemScanDialog() override;

    void LoadSkin() override;
    // Only in a control tree: a new job, queued.
    void AnimatingInFinished() override;
    // Main thread.
    void ATC_Tick() override;

    // Worker thread: flags only, and only for the current job.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    // The running scan; null between scans.
    LocalSystemScanJob* GetJob() const { return m_job.get(); }
    VCtrl::CtrlProgressBar* GetProgressBar() const { return m_progressBar.get(); }
    VCtrl::CtrlLabel* GetScanDetails() const { return m_scanDetails.get(); }
    VCtrl::CtrlLabel* GetTitle() const { return m_title.get(); }
    VCtrl::CtrlLabel* GetNoticeLabel() const { return m_noticeLabel.get(); }

private:
    void DropJob();

    VFoundation::VObjectRef<LocalSystemScanJob> m_job;
    DroppedJobs m_dropped;
    // The job the flags belong to; compared on the worker thread, never
    // dereferenced there.
    std::atomic<VFoundation::VJob*> m_current{nullptr};
    std::atomic<bool> m_completed{false};
    std::atomic<bool> m_aborted{false};
    VFoundation::VObjectRef<VCtrl::CtrlProgressBar> m_progressBar;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_scanDetails;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_title;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_noticeLabel;
};
