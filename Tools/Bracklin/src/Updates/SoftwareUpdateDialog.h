#pragma once
// "Check For Software Updates": once slid in, a version update job runs on
// the "ConnectionServer" while the dialog shows its status text; then either
// the "All software is up to date" alert (result -1) or, grown to 550 x 430,
// the list of updates with a check box each, whose Confirm hands the checked
// ones to the download manager (result 1). Cancel stops a running check,
// or closes the list (result 0).
//
// The job's notices arrive on the worker thread and only set the atomic
// flag; the tick takes the result over on the main thread. A dropped job is
// kept until the server has let it go, since it still names this dialog.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlProgressBar.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "DialogBase.h"
#include "DroppedJobs.h"
#include "VImage.h"
#include "VersionUpdateJob.h"

#include <atomic>
#include <vector>

class SoftwareUpdateDialog : public DialogBase, public VFoundation::IVJobDelegate, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(SoftwareUpdateDialog)

    static constexpr int kCheckingHeight = 170;
    static constexpr int kChoosingWidth = 550;
    static constexpr int kChoosingHeight = 430;
    static constexpr float kGrowMs = 300.0f;
    static constexpr int kRowHeight = 24;

    explicit SoftwareUpdateDialog(VFoundation::VClass* cls = nullptr);
    ~SoftwareUpdateDialog() override;

    void ShowDialog() override;
    void LoadSkin() override;
    void AnimatingInWillStart() override;
    // Only in a control tree: a new job, queued.
    void AnimatingInFinished() override;
    // A dialog hidden while it checks stops the check; nothing of it shows later.
    void AnimatingOutWillStart() override;
    // Main thread.
    void ATC_Tick() override;

    // Worker thread: the flag only, and only for the current job.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

    void StartUpdateJob();
    void DoCheckJobCompleteUpdate();
    void BuildTable();
    void DownloadUpdates();

    // "CheckForBetaUpdates" read lower-cased: "true" or "yes".
    static bool IncludeBetaFromSetting(const VFoundation::SString& value);

    // Benchmarks: the list as a finished check leaves it, every box checked.
    void SetUpdateList(std::vector<VersionUpdateJob::SoftwareVersionCheck> list);

    // Tests and the window.
    VersionUpdateJob* GetJob() const { return m_job.get(); }
    const std::vector<VersionUpdateJob::SoftwareVersionCheck>& GetUpdateList() const { return m_updateList; }
    const std::vector<bool>& GetSelection() const { return m_selection; }
    VCtrl::CtrlButton* GetCancelButton() const { return m_cancelButton.get(); }
    VCtrl::CtrlButton* GetConfirmButton() const { return m_confirmButton.get(); }
    VCtrl::CtrlLabel* GetProgressLabel() const { return m_progressLabel.get(); }
    VCtrl::CtrlLabel* GetInstructionLabel() const { return m_instructionLabel.get(); }
    VCtrl::CtrlProgressBar* GetProgressBar() const { return m_progressBar.get(); }
    VCtrl::CtrlTableView* GetTable() const { return m_table.get(); }
    VCtrl::CtrlTableColumn* GetColumn(int i) const { return m_columns[i].get(); }

private:
    void OnCancel();
    void OnConfirm();
    void OnCheckBox(size_t row);
    void ShowChoosingForm();
    void DropJob();

    std::vector<bool> m_selection;
    std::vector<VersionUpdateJob::SoftwareVersionCheck> m_updateList;
    VFoundation::VObjectRef<VersionUpdateJob> m_job;
    DroppedJobs m_dropped;
    // The job the flag belongs to; compared on the worker thread, never
    // dereferenced there.
    std::atomic<VFoundation::VJob*> m_current{nullptr};
    std::atomic<bool> m_jobFinished{false};
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_cancelButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_confirmButton;
    VFoundation::VObjectRef<VCtrl::CtrlProgressBar> m_progressBar;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_progressLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_instructionLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_title;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_divider;
    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_table;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_columns[5];
    VFoundation::VObjectRef<VCtrl::VImage> m_betaImage;
};
