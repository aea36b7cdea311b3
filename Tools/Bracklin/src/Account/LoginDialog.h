#pragma once
// Asks for the account's user name and password, runs the login on the
// "ConnectionServer" job server and shows why a login failed. With
// "AutoLogin" on and both fields filled it logs in as soon as it has slid
// in. Ends with 0 after a successful login and -1 after "Offline".
//
// The job's observer calls run on the worker thread and only set the atomic
// flags, and only for the current job; the tick takes the result over on
// the main thread. The password box draws bullets and its text goes to no
// label, tooltip or log.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlImageView.h"
#include "CtrlLabel.h"
#include "CtrlPanel.h"
#include "CtrlProgressBar.h"
#include "CtrlTextBox.h"
#include "DialogBase.h"
#include "DroppedJobs.h"
#include "JobFlags.h"
#include "LoginJob.h"

class LoginDialog : public DialogBase, public JobFlags, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(LoginDialog)

    static constexpr int kReturnKey = 13;

    explicit LoginDialog(VFoundation::VClass* cls = nullptr);
    ~LoginDialog() override;

    void LoadSkin() override;
    bool OnKeyDown(int key, int modifiers) override;
    // A Return whose press a field took (it committed the text there) logs
    // in when it is released.
    bool OnKeyUp(int key, int modifiers) override;
    void AnimatingOutWillStart() override;
    void AnimatingInFinished() override;

    // Starts a login with the two fields; nothing while one runs.
    void Login();
    void ClearEntries();
    void ClearEntriesAndShowDialog();

    void ATC_Tick() override;

    bool IsLoggingIn() const { return m_loginJob != nullptr; }
    VCtrl::CtrlTextBox* GetUserNameBox() const { return m_userNameBox.get(); }
    VCtrl::CtrlTextBox* GetPasswordBox() const { return m_passwordBox.get(); }
    VCtrl::CtrlButton* GetRememberButton() const { return m_rememberButton.get(); }
    VCtrl::CtrlButton* GetAutoLoginButton() const { return m_autoLoginButton.get(); }
    VCtrl::CtrlButton* GetLoginButton() const { return m_loginButton.get(); }
    VCtrl::CtrlButton* GetOfflineButton() const { return m_offlineButton.get(); }
    VCtrl::CtrlPanel* GetProgressPanel() const { return m_progressPanel.get(); }
    VCtrl::CtrlLabel* GetPasswordPrompt() const { return m_passwordPrompt.get(); }
    VCtrl::CtrlLabel* GetUserNamePrompt() const { return m_userNamePrompt.get(); }
    VCtrl::CtrlLabel* GetErrorLine1() const { return m_loginErrorMessage1.get(); }
    VCtrl::CtrlLabel* GetErrorLine2() const { return m_loginErrorMessage2.get(); }
    VCtrl::CtrlImageView* GetPasswordErrorPointer() const { return m_passwordErrorPointer.get(); }
    VCtrl::CtrlImageView* GetUserNameErrorPointer() const { return m_userNameErrorPointer.get(); }
    VCtrl::CtrlLabel* GetRememberLabel() const { return m_rememberLabel.get(); }

private:
    void HideMessages();
    void ShowError(const char* secondLine);
    void EndLogin();
    // The held job to the dropped ones (a job never queued is just let go).
    void DropJob();
    // The typed text of a box whose edit is still open, taken as its value.
    static void CommitOpenEdit(VCtrl::CtrlTextBox* box);

    VFoundation::VObjectRef<LoginJob> m_loginJob;
    // Ended jobs still name this dialog as their delegate until the server
    // lets them go.
    DroppedJobs m_dropped;
    bool m_returnDown = false; // the dialog saw this Return's press itself
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_userNameBox;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_passwordBox;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_rememberButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_autoLoginButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_forgotButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_newAccountButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_loginButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_offlineButton;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_progressPanel;
    VFoundation::VObjectRef<VCtrl::CtrlProgressBar> m_progressBar;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_passwordPrompt;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_userNamePrompt;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_loginErrorMessage1;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_loginErrorMessage2;
    VFoundation::VObjectRef<VCtrl::CtrlImageView> m_passwordErrorPointer;
    VFoundation::VObjectRef<VCtrl::CtrlImageView> m_userNameErrorPointer;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_title;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_loginNotice;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_userNameLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_passwordLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_rememberLabel;
};
