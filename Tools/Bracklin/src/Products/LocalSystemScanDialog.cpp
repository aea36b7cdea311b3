/*
 * Runs one scan job at a time for the dialog and hands its result to the application.
 * AnimatingInFinished creates and queues the job, the server's observer calls raise a flag, and
 * the next tick acts on that flag. Every way out of a scan goes through DropJob, which cuts the
 * job off from the flags and leaves it with m_dropped until the server is done with it.
 */
#include "LocalSystemScanDialog.h"

#include "Bracklin.h"
#include "GUIHelper.h"
#include "LocalSystem.h"
#include "Paths.h"

V_IMPLEMENT_CLASS(LocalSystemScanDialog, DialogBase)

LocalSystemScanDialog::LocalSystemScanDialog(VFoundation::VClass* cls)
    : DialogBase(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    LoadSkin();
    StartTimerCallbacks();
}

LocalSystemScanDialog::~LocalSystemScanDialog()
{
    // Ticks stop first, so none can run while the job is dropped and waited for.
    StopTimerCallbacks();
    DropJob();
    // A dropped scan stops at its next product or program file.
    m_dropped.WaitForRelease(5.0);
}

void LocalSystemScanDialog::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("LocalScanDialog.skin"), false, false, false, false);
    SetPanelSize(Width(), Height());
    Connect(m_progressBar, "ProgressBar", 0, nullptr);
    Connect(m_scanDetails, "ScanDetails", 0, nullptr);
    Connect(m_title, "Title", 0, nullptr);
    Connect(m_noticeLabel, "NoticeLabel", 0, nullptr);
    if (m_scanDetails) m_scanDetails->SetValue(VFoundation::VString(" "));
    if (m_title) m_title->SetValue(GUIHelper::Translate("System scan in progress..."));
    if (m_noticeLabel)
        m_noticeLabel->SetValue(
            GUIHelper::Translate("We are currently scanning your system, this should only take a moment..."));
}

void LocalSystemScanDialog::AnimatingInFinished()
{
    if (!GetParent()) return;
    DialogBase::AnimatingInFinished();
    m_completed.store(false);
    m_aborted.store(false);
    DropJob();
    auto job = VFoundation::MakeRef<LocalSystemScanJob>(this);
    job->Initialize();
    m_job = job;
    // Set before queueing: the worker may finish at once, and JobCompleted ignores a job that is
    // not current.
    m_current.store(job.get());
    if (Bracklin::Exists())
        Bracklin::GetBracklin()->GetScanningServer().AddJobBlocking(VFoundation::VObjectRef<VFoundation::VJob>(job.get()),
                                                                    true);
}

// Also for a finished job: the server may still tell it goes.
void LocalSystemScanDialog::DropJob()
{
    // Cleared first, so that a call arriving from here on no longer matches. The job is handed to
    // m_dropped before the dialog gives up its own reference.
    m_current.store(nullptr);
    m_dropped.Drop(m_job.get());
    m_job = nullptr;
}

void LocalSystemScanDialog::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    if (job && job == m_current.load()) m_completed.store(true);
}

void LocalSystemScanDialog::JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    if (job && job == m_current.load()) m_aborted.store(true);
}

void LocalSystemScanDialog::ATC_Tick()
{
    // Comes before the test for a job, so dropped jobs are also let go between scans.
    m_dropped.Prune();
    if (!m_job) return;
    if (m_completed.load())
    {
        // The products have to be taken before DropJob, which clears m_job.
        if (Bracklin::Exists()) Bracklin::GetBracklin()->GetLocalSystem()->SetSoftware(m_job->GetProducts());
        DropJob();
        NotifyAndHide();
        return;
    }
    if (m_aborted.load())
    {
        // The application keeps the list of its last completed scan.
        DropJob();
        NotifyAndHide();
        return;
    }
    if (m_scanDetails) m_scanDetails->SetValue(m_job->GetStatusText());
    if (m_progressBar) m_progressBar->SetValue(m_job->JobProgress());
}
