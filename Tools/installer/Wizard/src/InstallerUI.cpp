/*
 * Runs the installer's wizard window: builds the pages from the parsed script, moves between them,
 * starts the install job and shows how it ended. The controls belong to the main thread, while the
 * job runs on the job server and reports back through shared fields. The state goes from kWizard
 * to kInstalling in StartInstall, to kFinished or kFailed when the job ends, and to kOver in
 * ATC_Tick or Quit. ATC_Tick is the main thread's end of this: it picks up notifications,
 * messages, progress and the end of the job and turns them into changes on screen.
 */
#include "InstallerUI.h"

#include "Application.h"
#include "CtrlEvent.h"
#include "DrawnDialogs.h"
#include "FileDialog.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstallerPages.h"
#include "InstallerStyleSheet.h"
#include "VException.h"
#include "VFileManager.h"
#include "VLog.h"

#include <cctype>
#include <cstdio>
#include <exception>

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::TRect;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(CInstallerUI, VCtrl::VWindow)

namespace {

// Throws the type that Guarded turns into an alert. Being noreturn, it lets the code after a
// failed check rely on that check having held.
[[noreturn]] void Raise(const char* text)
{
    throw VFoundation::VException(0, nullptr, text, -1);
}

// Arguments go top, left, bottom, right, each mode followed by its distance. FixedNear measures
// from the edge's own side of the parent and FixedFar from the opposite side, which is how the
// buttons tie their left edge to the right of the bar.
void Edges(Ctrl& control, Ctrl::AxisResizeMode top, float topValue, Ctrl::AxisResizeMode left, float leftValue,
           Ctrl::AxisResizeMode bottom, float bottomValue, Ctrl::AxisResizeMode right, float rightValue)
{
    control.SetAxisResizeMode(Ctrl::Top, top, topValue);
    control.SetAxisResizeMode(Ctrl::Left, left, leftValue);
    control.SetAxisResizeMode(Ctrl::Bottom, bottom, bottomValue);
    control.SetAxisResizeMode(Ctrl::Right, right, rightValue);
}

// A button's action runs inside the toolkit's event dispatch, which has no
// one to hand an error to: the user is told instead.
template <class Action> void Guarded(Action action)
{
    // Handles the toolkit's exception and the standard ones; a thrown object of another type
    // passes through.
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

} // namespace

CInstallerUI::CInstallerUI(CInstallScriptParser* parser)
    : VWindow(this, TheClass()), CAutoTimerCallback(1), m_parser(parser), m_jobServer("Job Server", 1, 1)
{
    RegisterSetMessageHandler(this);
    SetWindowDelegate(this);
    try
    {
        if (!m_jobServer.StartServer()) Raise("Failed to start the thread server. Cannot continue");
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor threw, so the handler
        // registered above has to be taken out here. The new error replaces the first one's text.
        UnregisterSetMessageHandler(this);
        Raise("Caught an unknown exception in the constructor of CInstallerUI");
    }
    // Started last, once the job server is running and the constructor can no longer fail on it.
    StartTimerCallbacks();
}

CInstallerUI::~CInstallerUI()
{
    // Ticks stop first, as ATC_Tick uses the pages, the job and the parser that are let go below.
    StopTimerCallbacks();
    try
    {
        // Nothing may wait on this window's main thread any more: a posted
        // notification counts as seen, the hooks go (a waiting NotifyUser
        // stops asking), and a question handed to the main thread answers
        // its cancel value, so the install job can wind down.
        UnregisterSetMessageHandler(this);
        m_notificationDone.store(true, std::memory_order_release);
        if (auto* drawn = dynamic_cast<VCtrl::DrawnDialogs*>(VCtrl::FileDialog::GetBackend()))
            drawn->CancelWaitingCalls();
        // The job is told to abort before the server is stopped. Its reference, the pages and the
        // parser go afterwards, because the job was given this window and the parser to work with.
        if (VObjectRef<CInstallerThread> job = InstallJob()) job->AbortJob();
        m_jobServer.StopServer();
        DropInstallJob();
        if (m_currentPage && m_background) m_background->RemoveChild(m_currentPage.get());
        m_currentPage = nullptr;
        m_pages.clear();
        m_parser = nullptr;
    }
    catch (...)
    {
        std::fputs("Caught an unknown exception in the destructor of CInstallerUI\n", stderr);
        // A destructor is noexcept by default, so an exception leaving it would end the program
        // anyway; this way a line on stderr says where it happened.
        std::terminate();
    }
}

VCtrl::VWindowAttributes CInstallerUI::WindowAttributes(const SString& title)
{
    return VCtrl::VWindowAttributes(title, VCtrl::VWindowAttributes::kResizableWindow,
                                    TRect<int>(0, 0, kMinimumWidth, kMinimumHeight), 1,
                                    {kMinimumWidth, kMinimumHeight});
}

bool CInstallerUI::CreateControls()
{
    return GetRootControl() && BuildInRoot(*GetRootControl());
}

VObjectRef<CtrlButton> CInstallerUI::AddButton(const char* text, int x, float leftFromRight, float rightFromRight)
{
    // The two distances fix the width: Back gets 245 - 170 = 75, the same as given to Init, and
    // Next's left edge at 165 leaves a gap of 5 beside it. The x value is a starting place until
    // the layout at the end of BuildInRoot.
    auto button = MakeRef<CtrlButton>();
    button->Init(0, TRect<int>(x, 5, 75, 20), m_buttonBar.get());
    button->SetStyle(GetButtonStyle());
    button->SetIsMomentary(true);
    button->SetText(SString(text));
    Edges(*button, Ctrl::FixedNear, 5, Ctrl::FixedFar, leftFromRight, Ctrl::FixedNear, 5, Ctrl::FixedNear,
          rightFromRight);
    return button;
}

bool CInstallerUI::BuildInRoot(VCtrl::CtrlRoot& root)
{
    m_root = &root;
    root.SetWindowKeyHook([this](int key) { return HandleKey(key); });
    root.SetBoundsResizeMode(3);
    const int width = root.Width(), height = root.Height();

    // Built from the back forward, since a parent has to exist before it is passed to a child's
    // Init. The background holds the stage list, the button bar and the current page; the bar
    // holds the buttons and the message line.
    m_background = MakeRef<VCtrl::CtrlPanel>(GetRootStyle(), nullptr);
    m_background->SetBoundsResizeMode(3);
    m_background->Init(0, TRect<int>(0, 0, width, height), &root);

    m_stageList = MakeRef<CStageDisplayPanel>(GetButtonStyle());
    m_stageList->Init(7, TRect<int>(0, 0, kStageListWidth, height), m_background.get());
    Edges(*m_stageList, Ctrl::FixedNear, 0, Ctrl::FixedNear, 0, Ctrl::FixedNear, 0, Ctrl::None, 0);

    const int stageWidth = m_stageList->Width();
    m_buttonBar = MakeRef<VCtrl::CtrlPanel>(VCtrl::CtrlStyle::GetInvisibleStyle(), nullptr);
    // Starts 35 above the bottom and is 30 high, which leaves 5 below it.
    m_buttonBar->Init(0, TRect<int>(stageWidth, height - 35, width - stageWidth, 30), m_background.get());
    Edges(*m_buttonBar, Ctrl::FixedFar, 35, Ctrl::FixedNear, static_cast<float>(stageWidth), Ctrl::FixedNear, 5,
          Ctrl::FixedNear, 0);

    // Done and Abort share Cancel's place, Install shares Next's; the button
    // rules never show two of one place together.
    m_back = AddButton("Back", 225, 245, 170);
    m_next = AddButton("Next", 310, 165, 90);
    m_cancel = AddButton("Cancel", 395, 85, 10);
    m_done = AddButton("Done", 395, 85, 10);
    m_install = AddButton("Install", 310, 165, 90);
    m_abort = AddButton("Abort", 395, 85, 10);
    m_back->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { Guarded([&] { PreviousPage(); }); });
    m_next->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { Guarded([&] { NextPage(); }); });
    m_cancel->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { Guarded([&] { OnCancel(); }); });
    m_abort->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { Guarded([&] { OnAbort(); }); });
    m_install->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { Guarded([&] { OnInstall(); }); });
    m_done->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { Guarded([&] { OnDone(); }); });

    m_messageLine = MakeRef<VCtrl::CtrlLabel>();
    m_messageLine->Init(0, TRect<int>(0, 5, 220, 20), m_buttonBar.get());
    m_messageLine->SetStyle(GetLabelStyle(true));
    // The right edge stops 250 short of the bar's right end, 5 before Back's left edge at 245, so
    // that a long message does not run under the buttons.
    Edges(*m_messageLine, Ctrl::FixedNear, 5, Ctrl::FixedNear, 0, Ctrl::FixedNear, 5, Ctrl::FixedNear, 250);
    m_messageLine->SetValue(VFoundation::VString(" "));

    // Comes after the stage list and the buttons, because BuildPages adds to the first and sets
    // the second.
    BuildPages();

    m_buttonBar->LayoutChildrenUsingAutoSizing();
    root.LayoutChildrenUsingAutoSizing();
    return true;
}

bool CInstallerUI::IsCompletionPage(const IInstallerUIPanel* page) const
{
    // Null answers false, so m_currentPage can be passed unchecked. A true answer is what
    // FinishInstall's static_cast rests on.
    return page && page->IsKindOfClass(CCompletionViewPanel::TheClass());
}

bool CInstallerUI::IsProgressPage(const IInstallerUIPanel* page) const
{
    return page && page->IsKindOfClass(CInstallProcessPanel::TheClass());
}

size_t CInstallerUI::CurrentIndex() const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].get() == m_currentPage.get()) return i;
    // The page count stands for "not found", which is also the answer while there is no current
    // page.
    return m_pages.size();
}

bool CInstallerUI::IsLastPage() const
{
    return m_currentPage && !m_pages.empty() && m_pages.back().get() == m_currentPage.get();
}

void CInstallerUI::Redraw(Ctrl* control)
{
    if (control) control->Invalidate();
}

void CInstallerUI::BuildPages()
{
    if (!m_parser) return;
    const uint64_t count = m_parser->pages.Count();
    bool haveProgressPage = false;
    for (uint64_t i = 0; i < count; ++i)
    {
        // A declaration that makes no page is left out of both the stage list and m_pages, which
        // keeps their positions in step.
        VObjectRef<IInstallerUIPanel> page = CreateInstallerPage(*m_parser->pages[i], m_parser);
        if (!page) continue;
        m_stageList->AddStage(page->GetStageTitle());
        // Counted by declarations: a later one that makes no page still counts.
        if (IsCompletionPage(page.get()) && i + 1 != count)
            Raise("You may only have a completion panel as the last panel");
        if (IsProgressPage(page.get()))
        {
            if (haveProgressPage) Raise("Only a single InstallProcessPanel is allowed");
            haveProgressPage = true;
        }
        m_pages.push_back(page);
    }
    // With no pages the current page is null and UpdateButtons ends at Cancel and Next; Next then
    // does nothing, as NextPage refuses a null page.
    m_currentPage = m_pages.empty() ? VObjectRef<IInstallerUIPanel>() : m_pages.front();
    ShowCurrentPage();
    UpdateButtons();
}

void CInstallerUI::ShowCurrentPage()
{
    // A page can decline through WillShow: it stays the current page but is not put on the
    // background. The first page comes through here when the pages are built and again when the
    // window opens.
    if (!m_currentPage || !m_background || !m_currentPage->WillShow()) return;
    const int stageWidth = m_stageList ? m_stageList->Width() : kStageListWidth;
    // The page starts 15 down and is 50 shorter than the background, so it ends where the button
    // bar begins: at a height of 600, 15 + 550 = 565 = 600 - 35.
    m_currentPage->Init(1000,
                        TRect<int>(stageWidth, 15, m_background->Width() - stageWidth - 10,
                                   m_background->Height() - 50),
                        m_background.get());
    Edges(*m_currentPage, Ctrl::FixedNear, 15, Ctrl::FixedNear, static_cast<float>(stageWidth), Ctrl::FixedNear, 40,
          Ctrl::FixedNear, 10);
    m_currentPage->Shown();
    Redraw(m_currentPage.get());
}

void CInstallerUI::UpdateButtons()
{
    if (!m_back) return;
    // All off first, so that the branches below name just the buttons they want and nothing is
    // left over from the previous page.
    for (CtrlButton* button : {m_back.get(), m_next.get(), m_cancel.get(), m_done.get(), m_install.get(),
                               m_abort.get()})
    {
        button->SetVisible(false);
        button->SetEnabled(false);
    }
    auto show = [](CtrlButton& button) {
        button.SetVisible(true);
        button.SetEnabled(true);
    };
    IInstallerUIPanel* current = m_currentPage.get();
    const size_t index = CurrentIndex();
    // The order of the tests matters: being last wins over being the progress page. With two plain
    // pages, a progress page and a completion page, page 0 shows Next and Cancel, page 1 Back,
    // Cancel and Install, page 2 Abort and page 3 Done.
    if (current && (IsCompletionPage(current) || IsLastPage()))
        show(*m_done);
    // A first page that is the progress page installs at once: it shows Abort,
    // never a Next that would leave it while the install runs.
    else if (current && index == 0 && m_pages.size() >= 2 && !IsProgressPage(current) &&
             !IsProgressPage(m_pages[1].get()))
    {
        show(*m_next);
        show(*m_cancel);
    }
    else if (IsProgressPage(current))
        show(*m_abort);
    else
    {
        // A first page directly before the progress page also lands here: it gets no Back, and
        // Install in the place of Next.
        if (current && index != 0) show(*m_back);
        show(*m_cancel);
        if (index + 1 < m_pages.size() && IsProgressPage(m_pages[index + 1].get()))
            show(*m_install);
        else
            show(*m_next);
    }
    Redraw(m_root);
}

void CInstallerUI::ClearMessageLine()
{
    if (!m_messageLine) return;
    m_messageLine->SetValue(VFoundation::VString(""));
    Redraw(m_messageLine.get());
}

void CInstallerUI::MoveTo(size_t index)
{
    // The old page is detached first, as both use the same area. Callers make sure that index is
    // below m_pages.size().
    if (m_background && m_currentPage) m_background->RemoveChild(m_currentPage.get());
    m_currentPage = m_pages[index];
    ShowCurrentPage();
}

bool CInstallerUI::NextPage()
{
    // The page may refuse through CanGoNext. The last-page test keeps CurrentIndex() + 1 inside
    // m_pages, and the answer tells OnInstall whether the move was made.
    if (!m_currentPage || !m_currentPage->CanGoNext()) return false;
    if (IsLastPage()) return false;
    MoveTo(CurrentIndex() + 1);
    Redraw(m_currentPage.get());
    m_stageList->NextStage();
    UpdateButtons();
    ClearMessageLine();
    return true;
}

void CInstallerUI::PreviousPage()
{
    // The state is tested here and not left to the Back button, because Escape comes in through
    // HandleKey whatever buttons are shown. Once the install has begun there is no way back.
    if (GetState() != kWizard || !m_currentPage) return;
    const size_t index = CurrentIndex();
    if (index == 0)
    {
        UpdateButtons();
        return;
    }
    MoveTo(index - 1);
    m_stageList->PreviousStage();
    UpdateButtons();
    ClearMessageLine();
}

bool CInstallerUI::HandleKey(int key)
{
    if (key == kKeyEscape)
    {
        PreviousPage();
        return true;
    }
    if (key == kKeyReturn)
    {
        // Only what a shown, enabled button would do: never past the
        // progress page while the install runs.
        auto usable = [](const CtrlButton* button) { return button && button->IsVisible() && button->IsEnabled(); };
        // Install is tried before Next because it does more: it moves on and then starts the job.
        if (usable(m_install.get()))
            Guarded([&] { OnInstall(); });
        else if (usable(m_next.get()))
            Guarded([&] { NextPage(); });
        return true;
    }
    return false;
}

void CInstallerUI::OnCancel()
{
    if (GetState() != kWizard) return;
    if (VCtrl::FileDialog::DialogYesNo(kQuitQuestion) == VCtrl::FileDialog::kYes) Quit();
}

void CInstallerUI::OnAbort()
{
    if (GetState() != kInstalling) return;
    if (VCtrl::FileDialog::DialogYesNo(kAbortQuestion) != VCtrl::FileDialog::kYes) return;
    // The job may end while the question is open. Its reference has then been dropped and there is
    // nothing left to abort.
    VObjectRef<CInstallerThread> job = InstallJob();
    if (!job) return;
    // Told to abort before the queue is searched, so that a job which leaves the queue in between
    // has already been told.
    job->AbortJob();
    // A job still waiting in the queue would be dropped without a word and
    // leave the wizard installing for ever: take it out and end it here.
    if (m_jobServer.RemoveJobFromPendingQueue(job.get()))
    {
        JobAborted(&m_jobServer, job.get());
        return;
    }
    // Reached when the job was no longer pending. The state is not changed here; that is left to
    // JobAborted or JobCompleted.
    m_jobServer.KillAllJobs();
}

void CInstallerUI::OnInstall()
{
    // The move comes first: StartInstallLog hands the log the current page as its process panel,
    // and a page that refuses to go on keeps the install from starting.
    if (NextPage()) StartInstall();
}

void CInstallerUI::OnDone()
{
    // After FinishInstall the state is kOver, not kFinished, so this comparison needs kOver to be
    // numbered above kFinished.
    if (GetState() >= kFinished) Quit();
}

void CInstallerUI::Quit()
{
    {
        std::lock_guard<std::mutex> guard(m_messageLock);
        // A message left here would still be put on the label by the next tick.
        m_message.clear();
    }
    // Set before the loop ends: a job that finishes later no longer finds kInstalling, and its
    // exchange changes nothing. A job still running is aborted by the destructor, not here.
    m_state.store(kOver, std::memory_order_release);
    HideVWindow();
    VFoundation::ApplicationRunLoop::EndEventLoop();
}

void CInstallerUI::WindowOpened(VCtrl::VWindow*)
{
    if (m_root) m_root->EnabledKeyboardSupport(false);
    ShowCurrentPage();
    // With the progress page first there is no Install button to press, so opening the window
    // starts the job.
    if (m_currentPage && std::string(m_currentPage->ClassName()) == "CInstallProcessPanel")
        Guarded([&] { StartInstall(); });
}

bool CInstallerUI::WindowClosed(VCtrl::VWindow*)
{
    const int state = GetState();
    // An install in progress and an open wizard each have their own question; once the job has
    // ended there is none. Answering no returns false and skips Quit, so the install or the wizard
    // goes on.
    const char* question = state == kInstalling ? kAbortQuestion : state == kWizard ? kQuitQuestion : nullptr;
    if (!question) return true;
    if (VCtrl::FileDialog::DialogYesNo(question) != VCtrl::FileDialog::kYes) return false;
    Quit();
    return true;
}

void CInstallerUI::WindowSized(const VCtrl::TSize<int>& size, VCtrl::VWindow*)
{
    // The root takes the window's new size, and the edge distances set in BuildInRoot place the
    // rest from there.
    if (m_root) m_root->SetRect(0, 0, size.width, size.height);
}

void CInstallerUI::SplashScreenClosed()
{
    // Undoes the HideVWindow that ShowSplash calls on its owner.
    ShowVWindow();
}

VObjectRef<CInstallLog> CInstallerUI::StartInstallLog()
{
    CInstallerVariable* nameVariable = m_parser ? m_parser->FindVariable("APPLICATION_NAME") : nullptr;
    CInstallerVariable* pathVariable = m_parser ? m_parser->FindVariable("APPLICATION_LOGPATH") : nullptr;
    if (!nameVariable || !pathVariable)
        Raise("The application name or log path is NULL. Impossible to start thread without it!");
    // Expanded in local strings, so the script's own variables keep their unexpanded text.
    SString name(nameVariable->value.CString());
    SString folder(pathVariable->value.CString());
    m_parser->ExpandVariables(name, true);
    m_parser->ExpandVariables(folder, true);

    // Remembers whether this run made the folder: only then is it listed for the uninstaller, and
    // a folder that was there before is left out.
    bool created = false;
    if (!VFoundation::VFileManager::DirectoryExistsAtPath(folder))
    {
        // Readable by all, writable by the installer only: the log folder is
        // not a drop box.
        if (!VFoundation::VFileManager::CreateFullDirectoryAtPathWithAttributes(folder, 0755))
            Raise("Failed to create the log file folder path");
        created = true;
    }
    auto log = MakeRef<CInstallLog>(m_parser);
    // Nothing may be installed that the uninstall record cannot list.
    if (!log->Open(folder, name)) Raise("Failed to open the install log. The installation cannot start");
    log->WriteHostProperties();
    log->WriteVariables(m_parser);
    log->WritePages(m_parser->pages);
    log->WriteSections(m_parser->sections);
    log->WriteTableHeader();
    log->SetProcessPanel(m_currentPage);
    // Added after the table header, as it is a row of that table.
    if (created) log->AddUninstallEntry(folder, UninstallEntryKind::Folder);
    return log;
}

void CInstallerUI::StartInstall()
{
    // A second call after the install has begun does nothing. The log is opened while the state is
    // still kWizard, so an error there leaves the state unchanged and no job behind.
    if (GetState() != kWizard) return;
    VObjectRef<CInstallLog> log = StartInstallLog();
    auto job = MakeRef<CInstallerThread>(this, m_parser, log);
    // Set before the job is queued, because JobCompleted and JobAborted move the state on from
    // kInstalling and from nothing else. If a quick job ended while the state was still kWizard,
    // its end would be lost and a later store would leave the window installing for good.
    m_state.store(kInstalling, std::memory_order_release);
    // Held before it is queued: the job may end before AddJobBlocking returns.
    {
        std::lock_guard<std::mutex> guard(m_jobLock);
        m_installJob = job;
    }
    if (!m_jobServer.AddJobBlocking(job, true))
    {
        DropInstallJob();
        Raise("Failed to start the installation thread. Please try rerunning the installer");
    }
}

void CInstallerUI::DropInstallJob()
{
    // Released outside the lock: the last reference closes the log.
    VObjectRef<CInstallerThread> dropped;
    {
        std::lock_guard<std::mutex> guard(m_jobLock);
        dropped = m_installJob;
        m_installJob = nullptr;
    }
}

VObjectRef<CInstallerThread> CInstallerUI::InstallJob() const
{
    // Returns a reference of its own, so the job stays alive for the caller even if DropInstallJob
    // runs on another thread right after.
    std::lock_guard<std::mutex> guard(m_jobLock);
    return m_installJob;
}

bool CInstallerUI::HasInstallJob() const
{
    return static_cast<bool>(InstallJob());
}

void CInstallerUI::JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job)
{
    // A job that was asked to stop may still come back as completed. It is counted as aborted, so
    // that the completion page gets a failure result.
    auto* thread = dynamic_cast<CInstallerThread*>(job);
    if (thread && thread->IsStopRequested())
    {
        JobAborted(server, job);
        return;
    }
    // Only from installing: a window already closing (4) stays over.
    int installing = kInstalling;
    m_state.compare_exchange_strong(installing, kFinished, std::memory_order_acq_rel);
    DropInstallJob();
}

void CInstallerUI::JobAborted(VFoundation::VJobServer*, VFoundation::VJob*)
{
    // A variable and not the constant, because compare_exchange_strong writes the actual state
    // into it when the exchange fails. OnAbort also calls this method directly for a job it took
    // out of the queue.
    int installing = kInstalling;
    m_state.compare_exchange_strong(installing, kFailed, std::memory_order_acq_rel);
    DropInstallJob();
}

void CInstallerUI::SetMessage(const SString& text)
{
    // Keeps the latest text: of two messages set between two ticks, the second is shown. The label
    // itself is left to ATC_Tick on the main thread.
    std::lock_guard<std::mutex> guard(m_messageLock);
    m_message = text.StdString();
}

void CInstallerUI::SetRebootRequired()
{
    m_rebootRequired.store(true, std::memory_order_release);
}

void CInstallerUI::PostNotification(const SString& text)
{
    // The text first: the pending flag hands it to the main thread.
    m_notificationText = text.StdString();
    // Cleared before the pending flag is set. The other way round, a tick could show the text and
    // set done in between, and this store would wipe that out and leave the poster waiting. The
    // text has no lock, so the next one may be posted only after IsNotificationDone answers true.
    m_notificationDone.store(false, std::memory_order_release);
    m_notificationPending.store(true, std::memory_order_release);
}

bool CInstallerUI::IsNotificationDone()
{
    return m_notificationDone.load(std::memory_order_acquire);
}

void CInstallerUI::ATC_Tick()
{
    // The exchange takes and clears the flag in one step, so a tick that runs while the box is
    // open does not show the text again. An empty text opens no box but still counts as done.
    if (m_notificationPending.exchange(false, std::memory_order_acq_rel))
    {
        if (!m_notificationText.empty())
        {
            const std::string text = m_notificationText;
            m_notificationText.clear();
            VCtrl::FileDialog::AlertBox(text.c_str());
        }
        // Set after AlertBox returns, so the poster is held until then.
        m_notificationDone.store(true, std::memory_order_release);
    }
    if (m_messageLine)
    {
        std::string shown;
        {
            std::lock_guard<std::mutex> guard(m_messageLock);
            // The swap takes the text and empties m_message, so the label is set once per message,
            // and outside the lock. An empty text counts as nothing new; blanking the label is the
            // work of ClearMessageLine.
            shown.swap(m_message);
        }
        if (!shown.empty())
        {
            m_messageLine->SetValue(VFoundation::VString(shown.c_str()));
            Redraw(m_messageLine.get());
        }
    }
    int state = GetState();
    if (state == kFinished || state == kFailed)
    {
        // Moved to kOver before FinishInstall, so that ticks during its question box do not finish
        // the install a second time. A successful exchange leaves the local state as it was, and
        // it still tells finished from failed.
        if (m_state.compare_exchange_strong(state, kOver, std::memory_order_acq_rel))
            Guarded([&] { FinishInstall(state == kFinished); });
    }
    else if (state == kInstalling)
        UpdateProgress();
}

void CInstallerUI::UpdateProgress()
{
    // The page test is what makes the static_cast below valid. The job can be gone by now, as it
    // is dropped when it ends, and the progress then stays as it was.
    if (GetState() != kInstalling || !IsProgressPage(m_currentPage.get())) return;
    if (VObjectRef<CInstallerThread> job = InstallJob()) static_cast<CInstallProcessPanel*>(m_currentPage.get())->SetProgress(job->GetProgress());
}

void CInstallerUI::FinishInstall(bool succeeded)
{
    // When the progress page is the last one, nothing moves and no update is offered. The Done
    // button it already shows works from now on, since the state is kOver.
    if (!m_currentPage || !m_currentPage->CanGoNext() || IsLastPage()) return;
    MoveTo(CurrentIndex() + 1);
    if (IsCompletionPage(m_currentPage.get()))
    {
        // Outcome and reboot go into one number: 0 is success, 1 success with a reboot, 2 failure
        // and 3 failure with a reboot.
        const bool reboot = IsRebootRequired();
        static_cast<CCompletionViewPanel*>(m_currentPage.get())->SetResult(succeeded ? (reboot ? 1 : 0)
                                                                                     : (reboot ? 3 : 2));
    }
    Redraw(m_currentPage.get());
    m_stageList->NextStage();
    UpdateButtons();
    ClearMessageLine();
    // Comes last because it may open a question box: the new page and its buttons are then already
    // in place behind it.
    CheckForUpdates();
}

bool CInstallerUI::IsUpdateAddress(const std::string& value)
{
    bool blank = true;
    // Taken as unsigned char because std::isspace is undefined for negative values, which a plain
    // char can hold for bytes above 127.
    for (unsigned char c : value)
        if (!std::isspace(c)) blank = false;
    return !blank && value.find("http://www.") != std::string::npos;
}

void CInstallerUI::CheckForUpdates()
{
    try
    {
        CInstallerVariable* page = m_parser ? m_parser->FindVariable("APPLICATION_UPDATEPAGE") : nullptr;
        CInstallerVariable* name = m_parser ? m_parser->FindVariable("APPLICATION_NAME") : nullptr;
        // Both variables are needed, the page to open and the name for the question; a script that
        // lacks one is not asked about updates.
        if (!page || !name) return;
        const std::string address = page->value.StdString();
        if (!IsUpdateAddress(address)) return;
        SString product(name->value.CString());
        m_parser->ExpandVariables(product, false);
        char question[1024];
        // A long product name is cut: at most 1023 characters and the terminator fit.
        std::snprintf(question, sizeof question, kUpdateQuestion, product.CString());
        if (VCtrl::FileDialog::DialogYesNo(question) != VCtrl::FileDialog::kYes) return;
        // As the user who started the installer, never as root.
        const CInstallerVariable* user = m_parser->FindVariable("UNAME");
        VCtrl::FileDialog::OpenFileOnPath(SString(address.c_str()),
                                          user ? SString(user->value.CString()) : SString());
    }
    catch (...)
    {
        // Travels up through FinishInstall to the Guarded call in ATC_Tick, which shows this text
        // in an alert.
        Raise("Caught an unknown exception in the CheckForUpdates of CInstallerUI");
    }
}
