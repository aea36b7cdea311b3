#pragma once
// The dialog backend of a toolkit with a display: each alert, question and
// file dialog is a modal window of its own (type 1, with a root), transient
// for the editor's top-level window when one is open and centred on it, else
// on the primary monitor. A nested loop drains our X events and pumps the
// tick until the dialog answers; the menu bar's modal context is alive
// around the file dialogs. A call from another thread is handed to the
// editor thread, and the caller waits for the answer there; when no editor
// view is open to answer it, the call answers as without a display.
// The completion forms show in the owner's window (InWindowDialogs) unless
// the program owns its process: then they run modally here too. Inside a
// host, an alert (from any thread) shows in the open editor's window and
// holds nobody; without one it is modal as before.

#include "CAutoTimerCallback.h"
#include "FileDialog.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace VCtrl {

class VWindow;

class DrawnDialogs : public IDialogBackend, public CAutoTimerCallback
{
public:
    // Made on the editor thread, which answers every dialog.
    DrawnDialogs();
    ~DrawnDialogs() override;
    DrawnDialogs(const DrawnDialogs&) = delete;
    DrawnDialogs& operator=(const DrawnDialogs&) = delete;

    // The process's backend, installed from the editor thread when the
    // toolkit has a display and no other backend is installed.
    static DrawnDialogs* Install();

    void ShowAlert(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) override;
    int AskQuestion(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) override;
    bool RunFilePanel(const FileDialog::PanelRequest& request, std::vector<VFoundation::SString>& chosen) override;
    void AskQuestionThen(Ctrl* owner, const char* title, const char* text,
                         const std::vector<VFoundation::SString>& buttons, Answered done) override;
    void RunFilePanelThen(Ctrl* owner, const FileDialog::PanelRequest& request, PanelAnswered done) override;
    void ShowAlertThen(Ctrl* owner, const char* title, const char* text,
                       const std::vector<VFoundation::SString>& buttons, std::function<void()> done) override;

    // Runs the calls handed over from other threads (editor thread only).
    void ATC_Tick() override;

    // Calls from other threads still waiting for the editor thread answer as
    // without a display (their cancel value): a window that goes away
    // releases a job that waits on it. Any thread.
    void CancelWaitingCalls();

    // Tests: told of each dialog window once it shows (null: none).
    using ShownHook = std::function<void(VWindow&)>;
    static void SetShownHook(ShownHook hook);
    // The dialog window showing now, or null (editor thread).
    static VWindow* ShowingWindow();

private:
    int RunBox(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons);
    // Runs job on the editor thread and answers whether it ran; false when
    // nobody was there to run it.
    bool OnEditorThread(const std::function<void()>& job);

    struct Handed;
    std::thread::id m_editorThread;
    std::mutex m_lock;
    std::condition_variable m_answered;
    std::deque<std::shared_ptr<Handed>> m_handed;
    bool m_running = false; // a handed call runs (editor thread)
};

} // namespace VCtrl
