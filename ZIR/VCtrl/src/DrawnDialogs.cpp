/*
 * Runs alert boxes and file panels as drawn windows under X11 and hands back the user's choice. A
 * blocking call from any thread ends up in RunModal on the editor thread, which spins a nested
 * event loop until the panel has an answer. Calls from other threads are queued under m_lock,
 * executed by the timer tick and waited for by the caller. Where the process belongs to a host,
 * the variants with a completion callback, and plain alerts when possible, are drawn inside the
 * editor window instead.
 */
#include "DrawnDialogs.h"

#include "CStaticTimer.h"
#include "CocoaConvertX11.h"
#include "CtrlRoot.h"
#include "FileDialogPanels.h"
#include "InWindowDialogs.h"
#include "VAppMenu.h"
#include "VWindow.h"
#include "VWindowDelegate.h"
#include "X11Display.h"
#include "X11EventLoop.h"
#include "X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>

namespace VCtrl {

using VFoundation::SString;
namespace X11 = VFoundation::Platform::X11;

namespace {

// A function-local static is built on first use, so it exists however early a caller sets the
// hook.
DrawnDialogs::ShownHook& Hook()
{
    static DrawnDialogs::ShownHook hook;
    return hook;
}

// The innermost open dialog, or null. RunModal saves the previous value and restores it, so nested
// dialogs unwind correctly.
VWindow* g_showing = nullptr; // editor thread

// The dialog's window: its content is built by the caller's function, and
// the close button answers as the cancelling choice.
class DialogWindow : public VWindow, public VWindowDelegate
{
public:
    // Both functions are set before CreateVWindow, because the content is built through m_build in
    // CreateControls.
    std::function<void(CtrlRoot&)> m_build;
    std::function<void()> m_closed;

    bool CreateControls() override
    {
        if (m_build) m_build(*GetRootControl());
        return true;
    }
    // Only records the cancelling answer. The loop in RunModal then sees that it is done and takes
    // the window down itself.
    bool WindowClosed(VWindow*) override
    {
        if (m_closed) m_closed();
        return false;
    }
};

// The editor's top-level window: the one holding the first of our views
// that is not a dialog's.
unsigned long EditorTopLevel(unsigned long exclude)
{
    // Returns 0 when no view has a top-level window; callers must then do without a parent.
    for (unsigned long view : CocoaConvertX11::Shared().ViewWindowIds())
    {
        const unsigned long top = X11::TopLevelOf(view);
        if (top && top != exclude) return top;
    }
    return 0;
}

// Where a window of the size goes: centred on the parent, else on the
// primary monitor.
TPoint<int> CentredOrigin(unsigned long parent, const TSize<int>& size)
{
    // A 400 by 200 dialog over a 1000 by 800 parent at (100, 50) goes to 100 + 600 / 2 = 400 and
    // 50 + 600 / 2 = 350. If the parent's geometry can't be read, the first monitor listed is
    // used, and without monitors the origin.
    Display* display = X11::SharedDisplay();
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    if (display && parent && XGetWindowAttributes(display, parent, &attributes) &&
        X11::WindowRootOrigin(parent, x, y))
        return {x + (attributes.width - size.width) / 2, y + (attributes.height - size.height) / 2};
    const std::vector<X11::PixelRect> monitors = X11::Monitors();
    if (monitors.empty()) return {0, 0};
    const X11::PixelRect& screen = monitors.front();
    return {screen.x + (screen.width - size.width) / 2, screen.y + (screen.height - size.height) / 2};
}

// Keeps the editor's idle work going while a dialog blocks its caller, and reports how soon the
// next timer is due.
double LoopIdle()
{
    CocoaConvertX11::Shared().Idle();
    return CStaticTimer::SecondsUntilDue();
}

// Shows the window modally and runs the nested loop until done answers;
// focused runs once the window has the keyboard focus.
void RunModal(const SString& title, const TSize<int>& size, const std::function<void(CtrlRoot&)>& build,
              const std::function<void()>& closed, const std::function<bool()>& done,
              const std::function<void()>& focused = {})
{
    // This reference keeps the window alive through the nested loop, whatever the event handlers
    // do.
    VFoundation::VObjectRef<DialogWindow> window = VFoundation::MakeRef<DialogWindow>();
    window->m_build = build;
    window->m_closed = closed;
    window->SetWindowDelegate(window.get());
    const unsigned long parent = EditorTopLevel(0);
    const TPoint<int> origin = CentredOrigin(parent, size);
    // On failure the loop never starts and nothing is answered, so callers must begin with a
    // result that means cancelled.
    if (!window->CreateVWindow(VWindowAttributes(title, VWindowAttributes::kFixedWindow,
                                                 TRect<int>(origin.x, origin.y, size.width, size.height), 0,
                                                 TSize<int>(-1, -1))))
        return;
    Display* display = X11::SharedDisplay();
    if (display && parent) XSetTransientForHint(display, window->GetWindowId(), parent);
    window->ShowModal(nullptr);
    VWindow* outer = g_showing;
    g_showing = window.get();
    bool told = false;
    bool hasFocus = false;
    const unsigned long self = window->GetWindowId();
    while (!done())
    {
        X11::RunLoopPass(&LoopIdle, 0.05);
        // Focus arrives some time after the window is shown, so it is checked after each pass
        // until it is there. The hook runs after the focus callback and just once, when the dialog
        // can already take keys.
        if (!hasFocus && X11::FocusedTopLevel() == X11::TopLevelOf(self))
        {
            // The name field edits only now: a field shown earlier would
            // end its editing as the focus moves over.
            hasFocus = true;
            if (focused) focused();
        }
        if (!told && hasFocus)
        {
            told = true;
            if (Hook()) Hook()(*window);
        }
    }
    g_showing = outer;
    window->HideModal(nullptr);
    window->SetWindowDelegate(nullptr);
    // The controls leave the root while the caller's panel, which built them, still exists.
    if (CtrlRoot* root = window->GetRootControl()) root->RemoveAllChildren();
    // Sends what Xlib still buffers, since the host may not touch this connection again soon.
    if (display) XFlush(display);
}

} // namespace

// One job waiting for the editor thread. The caller and the tick share ownership, and both flags
// are read and written under m_lock.
struct DrawnDialogs::Handed
{
    std::function<void()> job;
    bool started = false;
    bool done = false;
};

// The constructing thread becomes the editor thread for good, so the object must be created there.
DrawnDialogs::DrawnDialogs() : m_editorThread(std::this_thread::get_id())
{
    StartTimerCallbacks();
}

DrawnDialogs::~DrawnDialogs()
{
    StopTimerCallbacks();
    // Cleared only if this object is still the installed backend; another one is left in place.
    if (FileDialog::GetBackend() == this) FileDialog::SetBackend(nullptr);
    // A caller still waiting answers as without a display.
    std::lock_guard<std::mutex> guard(m_lock);
    m_handed.clear();
    m_answered.notify_all();
}

// Returns null without a display, and also when a backend is already set, so a second call after a
// successful one gives null too.
DrawnDialogs* DrawnDialogs::Install()
{
    if (!X11::SharedDisplay() || FileDialog::GetBackend()) return nullptr;
    static DrawnDialogs* backend = new DrawnDialogs(); // lives as long as the process
    if (!FileDialog::GetBackend()) FileDialog::SetBackend(backend);
    return backend;
}

void DrawnDialogs::SetShownHook(ShownHook hook)
{
    Hook() = std::move(hook);
}

VWindow* DrawnDialogs::ShowingWindow()
{
    return g_showing;
}

// Drops just the jobs not yet started. A running one has already left the queue and finishes
// normally.
void DrawnDialogs::CancelWaitingCalls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_handed.clear();
    m_answered.notify_all();
}

// Returns whether the job ran. On the editor thread it runs at once, because waiting there for the
// tick would block the very thread that delivers it. The jobs capture the caller's locals by
// reference, so this must not return while one is running.
bool DrawnDialogs::OnEditorThread(const std::function<void()>& job)
{
    if (std::this_thread::get_id() == m_editorThread)
    {
        job();
        return true;
    }
    auto handed = std::make_shared<Handed>();
    handed->job = job;
    std::unique_lock<std::mutex> lock(m_lock);
    m_handed.push_back(handed);
    while (!handed->done)
    {
        // The timeout is needed because closing the last view signals nothing here; the state is
        // looked at again every 100 ms.
        m_answered.wait_for(lock, std::chrono::milliseconds(100));
        // Once started, only done ends the wait, even if the views have gone meanwhile.
        if (handed->done || handed->started) continue;
        // Nobody to answer: no editor view is open, or the backend went.
        const bool queued = std::find(m_handed.begin(), m_handed.end(), handed) != m_handed.end();
        if (!queued || CocoaConvertX11::Shared().ViewCount() == 0)
        {
            // Removed under the same lock the tick takes, so the job can't start after its caller
            // has left.
            m_handed.erase(std::remove(m_handed.begin(), m_handed.end(), handed), m_handed.end());
            return false;
        }
    }
    return true;
}

// A job may run a nested loop whose ticks come back here; m_running turns those away, and the
// outer loop takes the next job when the current dialog is answered.
void DrawnDialogs::ATC_Tick()
{
    if (std::this_thread::get_id() != m_editorThread || m_running) return;
    m_running = true;
    for (;;)
    {
        std::shared_ptr<Handed> next;
        {
            // The lock covers only the queue and the flags. Held during the job, it would block
            // every other calling thread for as long as the dialog is open.
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_handed.empty()) break;
            next = m_handed.front();
            m_handed.pop_front();
            next->started = true;
        }
        next->job();
        std::lock_guard<std::mutex> guard(m_lock);
        next->done = true;
        // All callers wait on one condition, so all are woken and each checks its own job.
        m_answered.notify_all();
    }
    m_running = false;
}

// The answer starts as the cancelling button and changes only when the panel reports an index of 0
// or more. A job that could not run thus counts as cancelled, and its text is written out instead.
int DrawnDialogs::RunBox(const char* title, const char* text, const std::vector<SString>& buttons)
{
    int answer = FileDialog::CancellingButton(buttons);
    const bool ran = OnEditorThread([&] {
        VFoundation::VObjectRef<AlertPanel> panel = VFoundation::MakeRef<AlertPanel>();
        const TSize<int> size = AlertPanel::SizeFor(SString(text));
        RunModal(SString(title), size,
                 [&](CtrlRoot& root) { panel->Build(root, SString(title), SString(text), buttons); },
                 [&] { panel->Press(panel->CancelIndex()); }, [&] { return panel->Answer() >= 0; });
        if (panel->Answer() >= 0) answer = panel->Answer();
    });
    if (!ran) FileDialog::WriteUnshownText(text);
    return answer;
}

// Inside a host three outcomes are possible: drawn in the editor window, which ends the call; not
// run at all, which writes the text; or run without finding a root, which falls through to the
// modal box.
void DrawnDialogs::ShowAlert(const char* title, const char* text, const std::vector<SString>& buttons)
{
    if (!title) title = "";
    if (!text) text = "";
    if (!FileDialog::OwnsProcess())
    {
        // Inside a host an alert needs no answer: a job thread's goes to the
        // editor's window too, and waits only for it to be shown there.
        bool shown = false;
        const bool ran = OnEditorThread([&] {
            if (CtrlRoot* root = InWindowDialogs::AlertRoot())
            {
                InWindowDialogs::ShowBox(root, title, text, buttons, {});
                shown = true;
            }
        });
        if (shown) return;
        if (!ran)
        {
            FileDialog::WriteUnshownText(text);
            return;
        }
    }
    RunBox(title, text, buttons);
}

int DrawnDialogs::AskQuestion(const char* title, const char* text, const std::vector<SString>& buttons)
{
    return RunBox(title ? title : "", text ? text : "", buttons);
}

// Panel state 0 means still open, 1 confirmed, anything else cancelled. True is returned only with
// at least one path in chosen, which is emptied first so that old entries never look like a
// result.
bool DrawnDialogs::RunFilePanel(const FileDialog::PanelRequest& request, std::vector<SString>& chosen)
{
    chosen.clear();
    bool confirmed = false;
    OnEditorThread([&] {
        VAppMenu::VAppMenuModalDialogContext context;
        VFoundation::VObjectRef<FileBrowserPanel> panel = VFoundation::MakeRef<FileBrowserPanel>();
        RunModal(request.title, FileBrowserPanel::PreferredSize(),
                 [&](CtrlRoot& root) { panel->Build(root, request); }, [&] { panel->Cancel(); },
                 [&] { return panel->State() != 0; },
                 [&] {
                     if (FileNameField* field = panel->NameField()) field->BeginEditing();
                 });
        confirmed = panel->State() == 1;
        if (confirmed) chosen = panel->Chosen();
    });
    return confirmed && !chosen.empty();
}

// The in-window box takes the completion callback with it, so no nested loop is run here inside a
// host.
void DrawnDialogs::AskQuestionThen(Ctrl* owner, const char* title, const char* text,
                                   const std::vector<SString>& buttons, Answered done)
{
    if (FileDialog::OwnsProcess())
        IDialogBackend::AskQuestionThen(owner, title, text, buttons, std::move(done));
    else
        InWindowDialogs::ShowBox(owner, title, text, buttons, std::move(done));
}

void DrawnDialogs::RunFilePanelThen(Ctrl* owner, const FileDialog::PanelRequest& request, PanelAnswered done)
{
    if (FileDialog::OwnsProcess())
        IDialogBackend::RunFilePanelThen(owner, request, std::move(done));
    else
        InWindowDialogs::ShowFilePanel(owner, request, std::move(done));
}

// The box reports a button index, which an alert has no use for, so the wrapper drops it. An empty
// done is allowed and has to be tested, as calling an empty std::function throws.
void DrawnDialogs::ShowAlertThen(Ctrl* owner, const char* title, const char* text, const std::vector<SString>& buttons,
                                 std::function<void()> done)
{
    if (FileDialog::OwnsProcess())
        IDialogBackend::ShowAlertThen(owner, title, text, buttons, std::move(done));
    else
        InWindowDialogs::ShowBox(owner, title, text, buttons, [done = std::move(done)](int) {
            if (done) done();
        });
}

} // namespace VCtrl
