#include "ConnectionDialog.h"

#include "Bracklin.h"
#include "CtrlEvent.h"
#include "GUIHelper.h"
#include "Paths.h"
#include "VRegistry.h"
#include "WebEndpoints.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(ConnectionDialog, DialogBase)

ConnectionDialog::ConnectionDialog(VFoundation::VClass* cls)
    : DialogBase(cls ? cls : TheClass()), CAutoTimerCallback(1), m_watch(false), m_checkURL(kConnectionURL)
{
    LoadSkin();
    m_timeout = Bracklin::Settings().ReadDoubleForKey("TimeoutTime", kDefaultTimeout);
    StartTimerCallbacks();
}

ConnectionDialog::~ConnectionDialog()
{
    StopTimerCallbacks();
    DropJob();
    // The abort flag ends a dropped transfer at its next progress callback,
    // within about a second.
    m_dropped.WaitForRelease(5.0);
}

void ConnectionDialog::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("ConnectionDialog.skin"), false, false, false, false);
    SetPanelSize(Width(), Height());
    Connect(m_offlineButton, "OfflineButton",
            [this](const VCtrl::CtrlEvent&) {
                if (Bracklin::Exists()) Bracklin::GetBracklin()->online = false;
                NotifyAndHide(1);
            },
            0);
    Connect(m_retryButton, "RetryButton", [this](const VCtrl::CtrlEvent&) { CheckConnection(); }, 0);
    Connect(m_errorLabel1, "ErrorLabel1", 0, nullptr);
    Connect(m_errorLabel2, "ErrorLabel2", 0, nullptr);
    Connect(m_title, "Title", 0, nullptr);
    Connect(m_progressBar, "ProgressBar", 0, nullptr);

    if (m_title) m_title->SetValue(GUIHelper::Translate("Checking internet connection..."));
    if (m_errorLabel1) m_errorLabel1->SetValue(GUIHelper::Translate("An error has occurred while connecting"));
    if (m_errorLabel2) m_errorLabel2->SetString(GUIHelper::Translate("Please check you have internet connectivity"));
    if (m_retryButton) m_retryButton->SetText(GUIHelper::Translate("Retry"));
    if (m_offlineButton) m_offlineButton->SetText(GUIHelper::Translate("Offline"));
    ShowErrorControls(false);
}

bool ConnectionDialog::SetCheckURL(const SString& url)
{
    if (!WebEndpoints::IsAcceptedBaseAddress(url.StdString())) return false;
    m_checkURL = url;
    return true;
}

void ConnectionDialog::ShowErrorControls(bool shown)
{
    for (VCtrl::Ctrl* control : {static_cast<VCtrl::Ctrl*>(m_retryButton.get()),
                                 static_cast<VCtrl::Ctrl*>(m_offlineButton.get()),
                                 static_cast<VCtrl::Ctrl*>(m_errorLabel1.get()),
                                 static_cast<VCtrl::Ctrl*>(m_errorLabel2.get())})
        if (control) control->SetVisible(shown);
}

void ConnectionDialog::AnimatingInFinished()
{
    DialogBase::AnimatingInFinished();
    if (m_progressBar) m_progressBar->StartAnimation(2.5f);
    if (std::fabs(m_timeout) <= 0.000001)
        DisplayConnectionError();
    else
        CheckConnection();
}

void ConnectionDialog::CheckConnection()
{
    ShowErrorControls(false);
    Invalidate();
    DropJob();
    LowerJobFlags();
    auto job = VFoundation::MakeRef<VInternet::DataDownloadJob>(this);
    job->Initialize(m_checkURL);
    m_checkJob = job;
    WatchJob(job.get());
    m_watch.StartTimer();
    if (Bracklin::Exists())
        Bracklin::GetBracklin()->GetConnectionServer().AddJobBlocking(VObjectRef<VFoundation::VJob>(job.get()), true);
}

void ConnectionDialog::DropJob()
{
    WatchJob(nullptr);
    m_dropped.Drop(m_checkJob.get());
    m_checkJob = nullptr;
}

void ConnectionDialog::DisplayConnectionError()
{
    m_watch.StopTimer();
    // Only the client's message: the address never shows.
    m_reason = m_checkJob ? SString(m_checkJob->GetDownloader().GetErrorText()) : SString(kTimedOutText);
    DropJob();
    LowerJobFlags();
    ShowErrorControls(true);
    if (m_errorLabel2) m_errorLabel2->SetString(m_reason);
    Invalidate();
}

bool ConnectionDialog::HasCompleted()
{
    if (!m_checkJob || !TakeJobCompleted()) return false;
    m_watch.StopTimer();
    const SString body = m_checkJob->GetDownloader().GetReceivedText();
    if (!body.IsEmpty() && body.StdString().find(kCheckText) != std::string::npos)
    {
        if (Bracklin::Exists()) Bracklin::GetBracklin()->online = true;
        DropJob();
        NotifyAndHide();
    }
    else
    {
        DisplayConnectionError();
    }
    DropJob();
    Invalidate();
    return true;
}

void ConnectionDialog::ATC_Tick()
{
    m_dropped.Prune();
    if (m_watch.IsRunning() && m_watch.GetElapsedTime() >= m_timeout)
    {
        m_watch.StopTimer();
        DropJob();
        DisplayConnectionError();
        return;
    }
    if (JobWasAborted() && m_checkJob)
    {
        DisplayConnectionError();
        return;
    }
    HasCompleted();
}
