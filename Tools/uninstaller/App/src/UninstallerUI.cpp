/*
 * Shows the uninstaller's window and drives the removal job behind it. The job server's callbacks
 * touch no control: they store the job under m_jobLock and set atomic flags, and Tick, run by a
 * 0.1 second timer, acts on those flags. A job with a question leaves the server, Tick asks the
 * user, stores the answer and queues the job again. When the job ends, Tick writes the list of
 * failed items, if there are any, and shows the outcome. Close stops a run still in progress and
 * ends the event loop.
 */
#include "UninstallerUI.h"

#include "Application.h"
#include "CtrlEvent.h"
#include "FileDialog.h"
#include "InstallerStyleSheet.h"
#include "PlatformFolders.h"
#include "PlatformUsers.h"
#include "UIDScope.h"
#include "UninstallScriptParser.h"
#include "VException.h"
#include "VLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::TRect;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace Platform = VFoundation::Platform;

V_IMPLEMENT_CLASS(CUninstallerUI, VCtrl::VWindow)

namespace {

// From a button or a tick the error ends in Guarded's alert; from the constructor it goes to
// whoever is making the window.
[[noreturn]] void Raise(const char* text)
{
    throw VFoundation::VException(0, nullptr, text, -1);
}

// A button's action runs inside the toolkit's event dispatch, which has no
// one to hand an error to: the user is told instead.
template <class Action> void Guarded(Action action)
{
    try
    {
        action();
    }
    catch (const VFoundation::VException& error)
    {
        VCtrl::FileDialog::AlertBox(error.Text().CString());
    }
    catch (const std::exception& error)
    {
        VCtrl::FileDialog::AlertBox(error.what());
    }
}

// The facts of the user the list is written for: that user's id, and the
// process's runtime folder only when it is that user's own. With an install
// root the folder lies under R/tmp.
class RunUserFolderFacts : public Platform::IFolderFacts
{
public:
    RunUserFolderFacts(uid_t uid, bool ownRuntime) : m_uid(uid), m_ownRuntime(ownRuntime) {}
    // With an install root /r, TMPDIR reads as /r/tmp and XDG_RUNTIME_DIR as unset. Without a
    // root, XDG_RUNTIME_DIR is withheld if the process's runtime folder is not this user's own,
    // and TMPDIR passes through unchanged.
    std::optional<std::string> GetEnvironment(const char* name) const override
    {
        const std::string root = Platform::InstallRoot(Platform::SystemFolderFacts());
        const std::string key(name);
        if (key == "XDG_RUNTIME_DIR" && (!m_ownRuntime || !root.empty())) return std::nullopt;
        if (key == "TMPDIR" && !root.empty()) return root + "/tmp";
        return Platform::SystemFolderFacts().GetEnvironment(name);
    }
    std::string AccountHomeFolder() const override { return Platform::SystemFolderFacts().AccountHomeFolder(); }
    bool ReadTextFile(const std::string& path, std::string& text) const override
    {
        return Platform::SystemFolderFacts().ReadTextFile(path, text);
    }
    // The id given by the caller, which may differ from the process's own; the home folder and
    // file reads still come from the system facts.
    uid_t UserID() const override { return m_uid; }

private:
    uid_t m_uid;
    bool m_ownRuntime;
};

VObjectRef<VCtrl::CtrlLabel> AddLabel(const char* text, int y, bool bold, Ctrl* parent)
{
    auto label = MakeRef<VCtrl::CtrlLabel>();
    label->Init(0, TRect<int>(15, y, 470, 20), parent);
    label->SetStyle(GetLabelStyle(bold));
    label->SetValue(VFoundation::VString(text));
    return label;
}

// Buttons share one row and differ in x. Cancel at 325 ends at 400 and the main button at 410 ends
// at 485, the same right edge as the labels, which are 470 wide from 15.
VObjectRef<VCtrl::CtrlButton> AddButton(int id, const char* text, int x, Ctrl* parent)
{
    auto button = MakeRef<VCtrl::CtrlButton>();
    button->Init(id, TRect<int>(x, 115, 75, 23), parent);
    button->SetStyle(GetButtonStyle());
    button->SetIsMomentary(true);
    button->SetText(SString(text));
    return button;
}

} // namespace

CUninstallerUI::CUninstallerUI(CUninstallScriptParser* parser)
    : VWindow(nullptr, TheClass()), m_parser(parser), m_jobServer("Job Server", 1, 1)
{
    SetWindowDelegate(this);
    // The server's thread must be up before StartThread queues a job. A failure throws out of the
    // constructor, so no window exists without a server.
    if (!m_jobServer.StartServer()) Raise("Failed to start the thread server. Cannot continue");
}

CUninstallerUI::~CUninstallerUI()
{
    // The order matters: the timer stops first so that no tick starts new work, then the job is
    // told to abort, and then the server stops.
    m_timer.Stop();
    try
    {
        AbortCurrentJob();
        m_jobServer.StopServer();
        // Taken only after the server has stopped. The job callbacks lock the same mutex, so
        // holding it during the stop could block both sides.
        std::lock_guard<std::mutex> guard(m_jobLock);
        m_currentJob = nullptr;
        m_finishedJob = nullptr;
        m_askingJob = nullptr;
    }
    catch (...)
    {
        // An exception may not leave a destructor, and after a failed stop a job could still call
        // into this object, so the process ends.
        std::fputs("Caught an unknown exception in the destructor of CUninstallerUI\n", stderr);
        std::terminate();
    }
}

VCtrl::VWindowAttributes CUninstallerUI::WindowAttributes(const SString& title)
{
    return VCtrl::VWindowAttributes(title, VCtrl::VWindowAttributes::kFixedWindow2, TRect<int>(0, 0, kWidth, kHeight),
                                    0, {kWidth, kHeight});
}

bool CUninstallerUI::CreateControls()
{
    // BuildInRoot needs only a root control, not a window, and can be called directly with an
    // off-screen one.
    return GetRootControl() && BuildInRoot(*GetRootControl());
}

bool CUninstallerUI::BuildInRoot(VCtrl::CtrlRoot& root)
{
    m_root = &root;
    root.SetBoundsResizeMode(3);
    m_panel = MakeRef<VCtrl::CtrlPanel>(GetRootStyle(), nullptr);
    m_panel->SetBoundsResizeMode(3);
    m_panel->Init(0, TRect<int>(0, 0, root.Width(), root.Height()), &root);

    // Without a parser the name is empty and the first line reads "This will uninstall '' from
    // your system".
    const SString name = m_parser ? m_parser->GetApplicationName() : SString();
    m_firstLine = AddLabel(SString::WithFormat<1023>("This will uninstall '%s' from your system", name.CString())
                               .CString(),
                           15, true, m_panel.get());
    m_secondLine = AddLabel("All of its components and files will be removed", 35, false, m_panel.get());
    m_thirdLine = AddLabel("If you are sure you wish to continue, please click the 'Uninstall' button", 55, false,
                           m_panel.get());

    m_progressBar = MakeRef<VCtrl::CtrlProgressBar>();
    m_progressBar->Init(0, TRect<int>(15, 85, 470, 20), m_panel.get());
    m_progressBar->SetStyle(GetProgressBarStyle());
    m_progressBar->SetValue(0.0f);
    m_progressBar->SetVisible(false);

    m_cancelButton = AddButton(kCancelButtonID, "Cancel", 325, m_panel.get());
    m_mainButton = AddButton(kMainButtonID, "Uninstall", 410, m_panel.get());
    m_mainButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { Guarded([&] { OnMainButton(); }); });
    m_cancelButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { Guarded([&] { OnCancel(); }); });
    return true;
}

bool CUninstallerUI::OnCancel()
{
    if (!VCtrl::FileDialog::ConfirmationDialog(kCancelQuestion)) return false;
    Close();
    return true;
}

bool CUninstallerUI::WindowClosed(VCtrl::VWindow*)
{
    // The window goes only through Close, which ends the run.
    OnCancel();
    // False after a yes as well: Close has by then hidden the window and ended the event loop
    // itself.
    return false;
}

// One button with three roles. The running test must come first: during a run the text is "Abort",
// which the second test would take for a finished window and close without asking.
void CUninstallerUI::OnMainButton()
{
    if (IsRunning())
    {
        if (!VCtrl::FileDialog::ConfirmationDialog(kAbortQuestion)) return;
        AbortCurrentJob();
        // If the server cannot clear its jobs the window stays open, and the timer goes on so that
        // Tick can still show the outcome.
        if (!m_jobServer.KillAllJobs()) return;
        Close();
        return;
    }
    if (m_mainButton->GetText() != SString("Uninstall"))
    {
        Close();
        return;
    }
    // Asked before anything changes, so a no leaves the window as it was.
    if (!VCtrl::FileDialog::ConfirmationDialog(kStartQuestion)) return;
    m_mainButton->SetText(SString("Abort"));
    m_panel->RemoveChild(m_thirdLine.get());
    m_panel->RemoveChild(m_cancelButton.get());
    m_firstLine->SetValue(VFoundation::VString("Currently Uninstalling:"));
    m_secondLine->SetValue(VFoundation::VString(" "));
    m_progressBar->SetVisible(true);
    StartThread();
    Redraw();
}

void CUninstallerUI::StartThread()
{
    m_timer.Start([this] { Guarded([&] { Tick(); }); }, std::chrono::duration<float>(0.1f), true, false);
    auto job = MakeRef<CUninstallerThread>(this, m_parser);
    // Set before the job is queued: a quick job may report its end at once.
    m_finishPending.store(false, std::memory_order_release);
    m_running.store(true, std::memory_order_release);
    if (!m_jobServer.AddJobBlocking(job, true))
    {
        // Undoes the start: IsRunning must not report a run that was never queued, and the timer
        // would have nothing to follow.
        m_running.store(false, std::memory_order_release);
        m_timer.Stop();
        Raise("Failed to start the installation thread. Please try rerunning the uninstaller");
    }
}

void CUninstallerUI::Tick()
{
    // Reading and clearing the flag is one step, so one end is handled once. It pairs with the
    // release store in the job callbacks, which makes the results written before it visible here.
    if (m_finishPending.exchange(false, std::memory_order_acq_rel))
    {
        VObjectRef<CUninstallerThread> finished;
        {
            std::lock_guard<std::mutex> guard(m_jobLock);
            // Only the reference is copied under the lock. Writing the list and opening it can
            // take long, and a callback would otherwise wait on the mutex.
            finished = m_finishedJob;
        }
        if (finished)
        {
            // Reached only after a completed job: JobAborted stores none, so an aborted run gets
            // no failure list.
            m_failuresPresent = finished->GetFailures().Count() > 0;
            if (m_failuresPresent)
            {
                m_failureListPath = WriteFailureList(*finished);
                // An empty path means the list could not be made. The outcome still mentions the
                // failed items, because m_failuresPresent is already set.
                if (!m_failureListPath.empty())
                    VCtrl::FileDialog::OpenFileOnPath(SString(m_failureListPath.c_str()),
                                                      m_parser ? m_parser->GetUserName() : SString());
            }
        }
        ShowOutcome();
        m_timer.Stop();
        return;
    }
    if (m_questionPending.exchange(false, std::memory_order_acq_rel))
    {
        VObjectRef<CUninstallerThread> asking;
        {
            std::lock_guard<std::mutex> guard(m_jobLock);
            asking = m_askingJob;
            m_askingJob = nullptr;
        }
        // The job is off the server while it waits: nothing blocks here.
        if (asking && !asking->IsAbortRequested())
        {
            // The answer is stored before the job is queued again, so the job finds it as soon as
            // it runs.
            asking->SetAnswer(VCtrl::FileDialog::ConfirmationDialog(asking->GetQuestion().CString()));
            if (!m_jobServer.AddJobBlocking(asking, true))
                Raise("Failed to start the installation thread. Please try rerunning the uninstaller");
        }
        return;
    }
    if (!IsRunning()) return;
    m_progressBar->SetVisible(true);
    m_progressBar->SetValue(m_jobServer.CurrentJobProgress());
    // The reference is null while no job is on the server; the line then keeps its last item.
    if (VObjectRef<CUninstallerThread> job = CurrentJob())
        m_secondLine->SetValue(VFoundation::VString(job->GetCurrentItem().CString()));
}

void CUninstallerUI::JobStarted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    std::lock_guard<std::mutex> guard(m_jobLock);
    m_currentJob = VObjectRef<CUninstallerThread>(dynamic_cast<CUninstallerThread*>(job));
}

// Completed here means that the job has left the server, either at its end or to wait for an
// answer. In the second case m_running stays true, so the main button still offers to abort and
// Close still ends the run.
void CUninstallerUI::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    auto* removal = dynamic_cast<CUninstallerThread*>(job);
    std::lock_guard<std::mutex> guard(m_jobLock);
    m_currentJob = nullptr;
    if (removal && !removal->IsFinished() && removal->IsAsking())
    {
        // The main thread asks and queues the job again.
        m_askingJob = VObjectRef<CUninstallerThread>(removal);
        m_questionPending.store(true, std::memory_order_release);
        return;
    }
    m_finishedJob = VObjectRef<CUninstallerThread>(removal);
    m_running.store(false, std::memory_order_release);
    // Set for any job that ran to its end, even when some items failed; those are counted
    // separately in Tick.
    m_succeeded.store(true, std::memory_order_release);
    // Stored last: once Tick sees this flag it reads the job and the result set above.
    m_finishPending.store(true, std::memory_order_release);
}

// Keeps no finished job. Tick therefore skips the failure list and ShowOutcome takes its failed or
// aborted branch.
void CUninstallerUI::JobAborted(VFoundation::VJobServer*, VFoundation::VJob*)
{
    std::lock_guard<std::mutex> guard(m_jobLock);
    m_currentJob = nullptr;
    m_running.store(false, std::memory_order_release);
    m_succeeded.store(false, std::memory_order_release);
    m_finishPending.store(true, std::memory_order_release);
}

// Returns a counted reference taken under the lock, so the job stays alive for the caller even if
// a callback clears the member straight after.
VObjectRef<CUninstallerThread> CUninstallerUI::CurrentJob() const
{
    std::lock_guard<std::mutex> guard(m_jobLock);
    return m_currentJob;
}

// Covers both places a job can be: on the server, or put aside with a question. AbortJob is called
// after the lock is released, because std::mutex cannot be locked twice by one thread and a job
// callback would need it.
void CUninstallerUI::AbortCurrentJob()
{
    VObjectRef<CUninstallerThread> current, asking;
    {
        std::lock_guard<std::mutex> guard(m_jobLock);
        current = m_currentJob;
        asking = m_askingJob;
    }
    if (current) current->AbortJob();
    if (asking) asking->AbortJob();
}

void CUninstallerUI::Close()
{
    if (IsRunning() || m_questionPending.load(std::memory_order_acquire))
    {
        // The job is asked to stop before the server is cleared and stopped, so one in the middle
        // of its work knows that it should end.
        AbortCurrentJob();
        m_jobServer.KillAllJobs();
        m_jobServer.StopServer();
    }
    m_timer.Stop();
    m_closed = true;
    HideVWindow();
    // Makes RunEventLoop return in RunUninstallerWindow, which then releases the window.
    VFoundation::ApplicationRunLoop::EndEventLoop();
}

void CUninstallerUI::ShowOutcome()
{
    // Any text other than "Uninstall" makes the next click close the window, now that no job is
    // running.
    m_mainButton->SetText(SString("Done"));
    m_panel->RemoveChild(m_progressBar.get());
    if (m_succeeded.load(std::memory_order_acquire))
    {
        m_firstLine->SetValue(VFoundation::VString("Uninstallation completed successfully"));
        m_secondLine->SetValue(VFoundation::VString("We recommend that you now restart your operating system"));
    }
    else
        m_firstLine->SetValue(VFoundation::VString("Uninstallation failed or was aborted. Please try again"));
    // Comes after the success text and replaces its second line. A run with 3 failed items still
    // says it completed, but asks for those to be deleted by hand instead of advising a restart.
    if (m_failuresPresent)
        m_secondLine->SetValue(
            VFoundation::VString("Some items could not be uninstalled. Please manually delete these items"));
    Redraw();
}

std::string CUninstallerUI::WriteFailureList(const CUninstallerThread& job)
{
    // Made as the run's user: the folder and the list are that user's, and
    // no link of theirs can turn a write as root elsewhere.
    const SString userName = m_parser ? m_parser->GetUserName() : SString();
    const std::optional<uid_t> invoking = Platform::InvokingUserID();
    Platform::UserAccount account;
    // True when the process acts as root for someone else: effective id 0 with invoking user 1000
    // counts. Root working for itself does not, and the list is then written without switching
    // users.
    const bool raised = geteuid() == 0 && invoking && *invoking != 0;
    if (raised && !Platform::LookUpUser(userName.StdString(), account)) return std::string();
    // An install root's own temporary folder is made as the machine's is.
    const std::string root = Platform::InstallRoot(Platform::SystemFolderFacts());
    std::error_code ignored;
    // create_directories returns true only when it made the folder, so an existing one keeps its
    // mode. The explicit chmod is needed because the umask cuts the mode at creation. It has to
    // happen before the switch to the user, who may not be allowed to write in the root.
    if (!root.empty() && std::filesystem::create_directories(root + "/tmp", ignored))
        chmod((root + "/tmp").c_str(), 01777);
    // Lives until the function returns, so the folder, the unlink, the open and the writes below
    // all fall under it. If the switch did not take, nothing is written.
    UIDScope scope(userName, raised);
    if (raised && !scope.IsActingAs()) return std::string();

    // In a raised run the process's runtime folder is not counted as the user's own, hence the
    // second argument.
    const RunUserFolderFacts facts(raised ? account.uid : geteuid(), !raised);
    const std::string folder = Platform::PrivateTemporaryFolder(facts, "Quillet");
    if (folder.empty()) return std::string();
    const std::string path = folder + kFailureListName;
    // Removes the list of an earlier run, since O_EXCL below refuses a name that exists. It fails
    // without consequence when there is none.
    unlink(path.c_str());
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) return std::string();
    // The mode given to open is reduced by the umask: with 077 the 0644 would end as 0600. This
    // sets it in full.
    fchmod(descriptor, 0644);
    std::string text = std::string(kFailureListHeading) + "\n";
    for (const auto& failed : job.GetFailures()) text += failed->GetDisplayText().StdString() + "\n";
    bool written = true;
    // write may take only part of the text. If 4096 of 5000 bytes go out, the next round starts at
    // 4096 and sends the remaining 904.
    for (size_t done = 0; done < text.size();)
    {
        const ssize_t n = write(descriptor, text.data() + done, text.size() - done);
        if (n <= 0)
        {
            written = false;
            break;
        }
        done += size_t(n);
    }
    close(descriptor);
    if (!written) VFoundation::VLog::Trace("The failure list %s is incomplete\n", path.c_str());
    // Returned after a failed write too: the user then gets the part that was written, and the log
    // notes that it is incomplete.
    return path;
}

void CUninstallerUI::Redraw()
{
    // The panel does not exist until BuildInRoot has run.
    if (m_panel) m_panel->Invalidate();
}

// The window keeps the parser's address, so the caller must keep the parser alive until this
// returns. A window that cannot be created is thrown as an error, not reported through the status.
int RunUninstallerWindow(CUninstallScriptParser& parser)
{
    const SString title = parser.GetApplicationName() + " Uninstaller";
    VObjectRef<CUninstallerUI> window = MakeRef<CUninstallerUI>(&parser);
    if (!window->InitialiseWindow(CUninstallerUI::WindowAttributes(title), false))
        throw VFoundation::VException(0, nullptr, "Failed to create the uninstaller window", -1);
    window->CenterWindow();
    window->ShowVWindow();
    Application::SetAsForegroundProcess();
    // Blocks until Close ends the loop. The local reference holds the window for that time, and
    // its release on return lets the destructor stop the server.
    return VFoundation::ApplicationRunLoop::RunEventLoop();
}
