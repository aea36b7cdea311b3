#pragma once
// The first dialog of a run: fetches the service's check page on the
// "ConnectionServer" job server and looks for the check text in it. Found:
// the application goes online and the dialog ends with -1. Not found, a
// failed transfer or no answer within "TimeoutTime" seconds: the error lines
// with "Retry" and "Offline" (which ends with 1, offline).
//
// The job's observer calls run on the worker thread and only set the atomic
// flags; the tick takes the result over on the main thread. A dropped job's
// late notifications are ignored, and an abandoned job gets its abort flag,
// so its transfer ends at the next progress callback and frees the worker.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlProgressBar.h"
#include "DataDownloader.h"
#include "DialogBase.h"
#include "DroppedJobs.h"
#include "JobFlags.h"
#include "VStopWatch.h"

#include <vector>

class ConnectionDialog : public DialogBase, public JobFlags, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(ConnectionDialog)

    static constexpr const char kCheckText[] = "QV Server Connection Check: OK";
    static constexpr const char kTimedOutText[] = "The connection timed out";
    static constexpr double kDefaultTimeout = 10.0;

    explicit ConnectionDialog(VFoundation::VClass* cls = nullptr);
    ~ConnectionDialog() override;

    void LoadSkin() override;
    void AnimatingInFinished() override;

    void CheckConnection();
    void DisplayConnectionError();
    bool HasCompleted();

    void ATC_Tick() override;

    double GetTimeout() const { return m_timeout; }
    // The page asked for: the service's check page; the tests' server
    // takes its place. Refused (left as it was) unless https, or http to
    // 127.0.0.1, without a user part.
    bool SetCheckURL(const VFoundation::SString& url);
    const VFoundation::SString& GetCheckURL() const { return m_checkURL; }
    bool IsChecking() const { return m_checkJob != nullptr; }

    VCtrl::CtrlLabel* GetTitle() const { return m_title.get(); }
    VCtrl::CtrlLabel* GetErrorLabel1() const { return m_errorLabel1.get(); }
    VCtrl::CtrlMultiLineLabel* GetErrorLabel2() const { return m_errorLabel2.get(); }
    VCtrl::CtrlButton* GetOfflineButton() const { return m_offlineButton.get(); }
    VCtrl::CtrlButton* GetRetryButton() const { return m_retryButton.get(); }
    VCtrl::CtrlProgressBar* GetProgressBar() const { return m_progressBar.get(); }
    // The reason last shown under the first error line.
    const VFoundation::SString& GetErrorReason() const { return m_reason; }

private:
    void ShowErrorControls(bool shown);
    // Raises the abort flag of the held job and lets it go.
    void DropJob();

    DroppedJobs m_dropped;

    VFoundation::VObjectRef<VInternet::DataDownloadJob> m_checkJob;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_title;
    VFoundation::VObjectRef<VCtrl::CtrlProgressBar> m_progressBar;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_errorLabel1;
    VFoundation::VObjectRef<VCtrl::CtrlMultiLineLabel> m_errorLabel2;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_offlineButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_retryButton;
    VFoundation::VStopWatch m_watch;
    double m_timeout = kDefaultTimeout;
    VFoundation::SString m_checkURL;
    VFoundation::SString m_reason;
};
