#pragma once
// The editor's dialogs inside its own window: each alert, question and file
// dialog is a panel on a dimmed layer over the owner's root, which takes
// every press, and the call returns at once; the answer runs the completion
// once the layer is gone. A newer dialog stacks over an older one (a file
// dialog over the preferences) and takes the keys. Nothing waits in a loop,
// so the host's idle call is never held. The owner is held until the answer;
// CloseAll (the editor's window closing) takes the dialogs of a root away
// and drops their completions unrun, so nothing they captured is touched
// after the editor has gone.
//
// As a backend (tests and programs without a display): the completion forms
// show here, the blocking ones answer as without a display. Editor thread.

#include "FileDialog.h"

#include <cstddef>

namespace VCtrl {

class CtrlRoot;

class InWindowDialogs : public IDialogBackend
{
public:
    // Installs itself for its lifetime.
    InWindowDialogs();
    ~InWindowDialogs() override;
    InWindowDialogs(const InWindowDialogs&) = delete;
    InWindowDialogs& operator=(const InWindowDialogs&) = delete;

    void ShowAlert(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) override;
    int AskQuestion(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) override;
    bool RunFilePanel(const FileDialog::PanelRequest& request, std::vector<VFoundation::SString>& chosen) override;
    void AskQuestionThen(Ctrl* owner, const char* title, const char* text,
                         const std::vector<VFoundation::SString>& buttons, Answered done) override;
    void RunFilePanelThen(Ctrl* owner, const FileDialog::PanelRequest& request, PanelAnswered done) override;
    void ShowAlertThen(Ctrl* owner, const char* title, const char* text,
                       const std::vector<VFoundation::SString>& buttons, std::function<void()> done) override;

    // The overlays themselves. An owner without a root answers at once as
    // nobody there (the cancelling button, a cancel).
    static void ShowBox(Ctrl* owner, const char* title, const char* text,
                        const std::vector<VFoundation::SString>& buttons, Answered done);
    static void ShowFilePanel(Ctrl* owner, const FileDialog::PanelRequest& request, PanelAnswered done);
    // Every dialog over the root goes; no completion runs.
    static void CloseAll(CtrlRoot* root);
    // The dialogs open over the root, and the frontmost one's panel (an
    // AlertPanel or a FileBrowserPanel), or null.
    static size_t OpenCount(const CtrlRoot* root);
    static Ctrl* Frontmost(const CtrlRoot* root);

    // The editor windows open in a host (most recent last): an alert that no
    // control owns, raised on their thread, shows in the newest of them
    // instead of a window of its own. A window that closes leaves the list.
    static void WindowOpened(CtrlRoot* root);
    static void WindowClosed(CtrlRoot* root);
    // The root such an alert goes to: null off that thread or with none open.
    static CtrlRoot* AlertRoot();

private:
    IDialogBackend* m_previous;
};

} // namespace VCtrl
