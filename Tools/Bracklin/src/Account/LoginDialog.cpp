/*
 * Shows the login form, turns its entries into a LoginJob on the connection server and reports how
 * that ended. Login checks the entries, then creates, watches and queues the job; ATC_Tick later
 * picks up its completion or abort, shows an error or hides the dialog, and drops the job. A
 * non-null m_loginJob means a login is running and blocks a second one. Dropped jobs stay in
 * m_dropped until they are pruned by a tick or waited for by the destructor.
 */
#include "LoginDialog.h"

#include "Bracklin.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "GUIHelper.h"
#include "Paths.h"
#include "Torva2_EditBox.h"
#include "VRegistry.h"
#include "VURL.h"
#include "WebEndpoints.h"

#include <chrono>
#include <thread>

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(LoginDialog, DialogBase)

namespace {

// The second argument decides what a missing setting means: RememberMe is read with "True" and so
// starts on, AutoLogin with "False" and so starts off. Text other than "True" counts as off.
bool SettingIsTrue(const char* key, const char* absent)
{
    return Bracklin::Settings().ReadStringForKey(key, absent) == "True";
}

void WriteSetting(const char* key, bool on)
{
    Bracklin::Settings().WriteStringForKey(key, on ? "True" : "False");
}

// A null control is skipped, so callers can show or hide parts without testing each one.
template <class T>
void Show(const VObjectRef<T>& control, bool shown)
{
    if (control) control->SetVisible(shown);
}

// The box must not be null; callers test that first.
bool HasText(const VObjectRef<VCtrl::CtrlTextBox>& box)
{
    return !box->GetText().IsEmpty();
}

} // namespace

// The timer starts after LoadSkin, so no tick comes before the controls are connected.
LoginDialog::LoginDialog(VFoundation::VClass* cls) : DialogBase(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    LoadSkin();
    StartTimerCallbacks();
}

LoginDialog::~LoginDialog()
{
    // Ticks stop first, so that ATC_Tick does not work on the job while it is being dropped.
    StopTimerCallbacks();
    // The client's limits and the abort flag end a running login.
    DropJob();
    m_dropped.WaitForRelease(5.0);
}

// Can be called with no job. A job still in its new state is simply released; one that has gone
// further is handed to m_dropped. The member is cleared last, as its reference keeps the job alive
// during the hand-over, and clearing it lets Login start again.
void LoginDialog::DropJob()
{
    WatchJob(nullptr);
    if (m_loginJob && m_loginJob->GetState() != VFoundation::VJob::kStateNew) m_dropped.Drop(m_loginJob.get());
    m_loginJob = nullptr;
}

void LoginDialog::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("LoginDialog.skin"), false, false, false, false);
    SetPanelSize(Width(), Height());

    Connect(m_userNameBox, "UserNameBox", [this](const VCtrl::CtrlEvent&) { m_userNameBox->EndEdit(); }, 0);
    Connect(m_passwordBox, "PasswordBox", [this](const VCtrl::CtrlEvent&) { m_passwordBox->EndEdit(); }, 0);
    Connect(m_rememberButton, "RememberButton",
            [this](const VCtrl::CtrlEvent&) { WriteSetting("RememberMe", m_rememberButton->BoolValue()); }, 0);
    Connect(m_forgotButton, "ForgotButton", [](const VCtrl::CtrlEvent&) { VInternet::VURL::OpenURL(kForgotPasswordURL); },
            0);
    Connect(m_newAccountButton, "NewAccountButton",
            [](const VCtrl::CtrlEvent&) { VInternet::VURL::OpenURL(kNoUserAccountURL); }, 0);
    Connect(m_loginButton, "LoginButton", [this](const VCtrl::CtrlEvent&) { Login(); }, 0);
    // Going offline closes the dialog with -1, where a successful login closes it with 0. Unless
    // the remember button is on, both entries are emptied first; a missing button counts as off.
    Connect(m_offlineButton, "OfflineButton",
            [this](const VCtrl::CtrlEvent&) {
                if (Bracklin::Exists()) Bracklin::GetBracklin()->online = false;
                if (!m_rememberButton || !m_rememberButton->BoolValue())
                {
                    if (m_userNameBox) m_userNameBox->SetText("");
                    if (m_passwordBox) m_passwordBox->SetText("");
                }
                NotifyAndHide(-1);
            },
            0);
    Connect(m_autoLoginButton, "AutoLoginButton",
            [this](const VCtrl::CtrlEvent&) {
                const bool on = m_autoLoginButton->BoolValue();
                WriteSetting("AutoLogin", on);
                // Logging in by itself needs stored details, so switching this on also ticks the
                // remember button. Switching it off leaves that button as it is.
                if (on && m_rememberButton) m_rememberButton->SetValue(true);
            },
            0);
    // From here on no listener is passed: these controls are driven by the dialog's own code.
    Connect(m_progressPanel, "ProgressPanel", 0, nullptr);
    Connect(m_progressBar, "ProgressBar", 0, nullptr);
    Connect(m_passwordPrompt, "PasswordPrompt", 0, nullptr);
    Connect(m_userNamePrompt, "UserNamePrompt", 0, nullptr);
    Connect(m_loginErrorMessage1, "LoginErrorMessage1", 0, nullptr);
    Connect(m_loginErrorMessage2, "LoginErrorMessage2", 0, nullptr);
    Connect(m_passwordErrorPointer, "PasswordErrorPointer", 0, nullptr);
    Connect(m_userNameErrorPointer, "UserNameErrorPointer", 0, nullptr);
    Connect(m_title, "Title", 0, nullptr);
    Connect(m_loginNotice, "LoginNotice", 0, nullptr);
    Connect(m_userNameLabel, "UserNameLabel", 0, nullptr);
    Connect(m_passwordLabel, "PasswordLabel", 0, nullptr);
    Connect(m_rememberLabel, "RememberLabel", 0, nullptr);

    if (m_title) m_title->SetValue(GUIHelper::Translate("Please log in"));
    if (m_loginNotice) m_loginNotice->SetValue(GUIHelper::Translate("Logging in... please wait..."));
    if (m_userNameLabel) m_userNameLabel->SetValue(GUIHelper::Translate("User name"));
    if (m_passwordLabel) m_passwordLabel->SetValue(GUIHelper::Translate("Password"));
    if (m_rememberLabel) m_rememberLabel->SetValue(GUIHelper::Translate("Remember my details"));
    if (m_offlineButton) m_offlineButton->SetText(GUIHelper::Translate("Offline"));
    if (m_loginButton) m_loginButton->SetText(GUIHelper::Translate("Log in"));
    if (m_newAccountButton) m_newAccountButton->SetText(GUIHelper::Translate("I don't have an Vendrasil user account"));
    if (m_forgotButton) m_forgotButton->SetText(GUIHelper::Translate("I forgot my password!"));

    if (m_autoLoginButton) m_autoLoginButton->SetValue(SettingIsTrue("AutoLogin", "False"));
    // A click on the label toggles the button beside it. This handler stores no setting itself;
    // ATC_Tick writes the button's state after a successful login.
    if (m_rememberLabel)
        m_rememberLabel->SetListener(VCtrl::CtrlEvent::eMouseLButtonDown, [this](const VCtrl::CtrlEvent&) {
            if (!m_rememberButton) return;
            m_rememberButton->SetValue(!m_rememberButton->BoolValue());
            m_rememberButton->Invalidate();
        });

    // Fills in the account's known details. If both are there, AnimatingInFinished can log in
    // without any typing.
    if (m_userNameBox && m_passwordBox && Bracklin::Exists())
    {
        const UserAccount* account = Bracklin::GetBracklin()->GetUserAccount();
        m_userNameBox->SetText(account->GetUserName());
        m_passwordBox->SetText(account->GetPassword());
    }
    // Both boxes commit what was typed when the keyboard moves on, so a
    // click on "Log in" never loses it; Tab goes to the other field and
    // Return logs in.
    for (const auto& [box, other] : {std::pair{m_userNameBox, m_passwordBox}, std::pair{m_passwordBox, m_userNameBox}})
    {
        if (!box) continue;
        box->SetSendOnFocusLost(true);
        // A plain pointer on purpose: were each box's listener to hold a reference to the other
        // box, the two would keep each other alive. The dialog's members hold both boxes.
        VCtrl::CtrlTextBox* next = other.get();
        box->SetListener(VCtrl::CtrlEvent::eReserved3, [next](const VCtrl::CtrlEvent&) {
            if (next) next->StartEdit();
        });
        box->SetListener(VCtrl::CtrlEvent::eChar, [this](const VCtrl::CtrlEvent& event) {
            if (event.GetKeyCode() == kReturnKey) Login();
        });
    }
    if (m_passwordBox) m_passwordBox->SetIsPassword(true);

    if (m_rememberButton) m_rememberButton->SetValue(SettingIsTrue("RememberMe", "True"));
    Show(m_progressPanel, false);
    if (m_passwordPrompt) m_passwordPrompt->SetValue(GUIHelper::Translate("Please enter a password"));
    if (m_userNamePrompt) m_userNamePrompt->SetValue(GUIHelper::Translate("Please enter a username"));
    if (m_loginErrorMessage1)
        m_loginErrorMessage1->SetValue(GUIHelper::Translate("An error has occurred, please check that"));
    HideMessages();
    SortChildrenByZOrder(true);
}

// Leaves the progress panel alone, since that follows the running job and not the last error.
void LoginDialog::HideMessages()
{
    Show(m_passwordPrompt, false);
    Show(m_userNamePrompt, false);
    Show(m_loginErrorMessage1, false);
    Show(m_loginErrorMessage2, false);
    Show(m_passwordErrorPointer, false);
    Show(m_userNameErrorPointer, false);
}

void LoginDialog::ClearEntries()
{
    if (m_userNameBox) m_userNameBox->SetText("");
    if (m_passwordBox) m_passwordBox->SetText("");
    if (m_rememberButton) m_rememberButton->SetValue(false);
    HideMessages();
}

// With both boxes empty the automatic login in AnimatingInFinished cannot start, even when its
// setting is on, and the user name box gets the keyboard.
void LoginDialog::ClearEntriesAndShowDialog()
{
    ClearEntries();
    ShowDialog();
}

bool LoginDialog::OnKeyDown(int key, int)
{
    if (key != kReturnKey) return false;
    m_returnDown = true;
    // Goes through the button's listener, which calls Login, so the key and a click take the same
    // path.
    if (m_loginButton) m_loginButton->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    return true;
}

bool LoginDialog::OnKeyUp(int key, int)
{
    if (key != kReturnKey) return false;
    // A release without a press seen here means that the press went elsewhere, for instance to a
    // text box, so the login starts now. After a press seen by OnKeyDown it has already been asked
    // for, and the release just resets the flag.
    if (!m_returnDown && IsEnabled()) Login();
    m_returnDown = false;
    return true;
}

void LoginDialog::AnimatingOutWillStart()
{
    // Ends an edit in progress; the dialog stays enabled while it slides out.
    if (m_userNameBox) m_userNameBox->AboutToBeDisconnectedFromRoot();
    if (m_passwordBox) m_passwordBox->AboutToBeDisconnectedFromRoot();
}

void LoginDialog::AnimatingInFinished()
{
    DialogBase::AnimatingInFinished();
    // Return reaches the dialog wherever the keyboard focus is; the root
    // drops it from the list when the dialog leaves the tree.
    if (VCtrl::CtrlRoot* root = GetRoot()) root->AddKeyEventControl(this);
    // A press whose release never arrived during an earlier showing would otherwise make OnKeyUp
    // ignore the next release.
    m_returnDown = false;
    if (!m_userNameBox || !m_passwordBox) return;
    // With both entries filled, either the automatic login starts or nothing is opened for
    // editing. Otherwise the first empty box gets the keyboard, the user name before the password.
    if (HasText(m_userNameBox) && HasText(m_passwordBox))
    {
        if (SettingIsTrue("AutoLogin", "False")) Login();
        return;
    }
    if (!HasText(m_userNameBox))
        m_userNameBox->StartEdit();
    else
        m_passwordBox->StartEdit();
}

// Does nothing for a null box or one not being edited. The open text field is confirmed before
// EndEdit, so that what was typed reaches the box before its edit is closed.
void LoginDialog::CommitOpenEdit(VCtrl::CtrlTextBox* box)
{
    if (!box || !box->IsEditing()) return;
    if (VCtrl::CtrlRoot* root = box->GetRoot())
        if (VCtrl::Torva2_TextField* field = VCtrl::Torva2_TextField::EditingIn(root->GetHostView()))
            field->EditingConfirmed();
    box->EndEdit();
}

void LoginDialog::Login()
{
    // The button, Return in a box, a key release and the automatic login all lead here, and one
    // key press may do so twice. While a job exists the extra calls end at this line.
    if (m_loginJob) return;
    // The typed text counts even when its edit is still open.
    CommitOpenEdit(m_userNameBox.get());
    CommitOpenEdit(m_passwordBox.get());
    HideMessages();
    // Read after the edits are committed, or the last typed text would be missed. A missing box
    // gives an empty string and so ends at one of the prompts below.
    const SString user = m_userNameBox ? m_userNameBox->GetText() : SString();
    const SString password = m_passwordBox ? m_passwordBox->GetText() : SString();
    if (user.IsEmpty())
    {
        Show(m_userNamePrompt, true);
        Show(m_userNameErrorPointer, true);
        Invalidate();
        return;
    }
    if (password.IsEmpty())
    {
        Show(m_passwordPrompt, true);
        Show(m_passwordErrorPointer, true);
        Invalidate();
        return;
    }
    Show(m_progressPanel, true);
    if (m_progressBar) m_progressBar->StartAnimation(2.5f);
    // Lowered before the new job is watched: a flag left from an earlier job would make the next
    // tick treat this one as finished.
    LowerJobFlags();
    Invalidate();

    auto job = LoginJob::NewTyped();
    // Delegate, details, member and watch are all set before the job is queued, because the
    // connection server may run it as soon as it has it.
    job->SetDelegate(this);
    job->Initialize(user, password, m_rememberButton && m_rememberButton->BoolValue());
    m_loginJob = job;
    WatchJob(job.get());
    if (Bracklin::Exists())
        Bracklin::GetBracklin()->GetConnectionServer().AddJobBlocking(VObjectRef<VFoundation::VJob>(job.get()), true);
}

// The second line completes the sentence set in LoadSkin: "An error has occurred, please check
// that" followed by, say, "your username and password are valid". The text passed in is the
// English one and is translated here.
void LoginDialog::ShowError(const char* secondLine)
{
    Show(m_loginErrorMessage1, true);
    if (m_loginErrorMessage2)
    {
        m_loginErrorMessage2->SetValue(GUIHelper::Translate(secondLine));
        m_loginErrorMessage2->SetVisible(true);
    }
}

// Error lines stay visible; the next Login hides them. Since the job is dropped, the user can try
// again at once.
void LoginDialog::EndLogin()
{
    DropJob();
    Show(m_progressPanel, false);
    Invalidate();
}

void LoginDialog::ATC_Tick()
{
    // Runs on every tick, with or without a login, so that jobs dropped earlier are let go.
    m_dropped.Prune();
    if (!m_loginJob) return;
    if (TakeJobCompleted())
    {
        // Failed, empty and unrun requests say nothing about the password, so they point to the
        // connection; a refusal points to the entries.
        switch (m_loginJob->GetResult())
        {
        case UserAccount::kRequestFailed:
        case UserAccount::kEmptyAnswer:
        case UserAccount::kNotRun: ShowError("you have an active internet connection"); break;
        case UserAccount::kRefused: ShowError("your username and password are valid"); break;
        case UserAccount::kLoggedIn:
            WriteSetting("RememberMe", m_rememberButton && m_rememberButton->BoolValue());
            NotifyAndHide(0);
            break;
        default: break;
        }
        // Comes after the result has been used, as it clears m_loginJob.
        EndLogin();
        return;
    }
    // An aborted job's result is not read; it is reported as a connection problem.
    if (TakeJobAborted())
    {
        ShowError("you have an active internet connection");
        EndLogin();
    }
}
