#pragma once
// The dialog backend of tests: installs itself for its lifetime, answers from
// queues the test fills and records every call (kind, title, text, buttons,
// folders as given and as settled, filters, allowed types). An empty queue
// answers the second button ("No", "Cancel") and cancels file dialogs.
// Safe from several threads (loaders raise alerts on job threads).

#include "FileDialog.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace VCtrl {

class ScriptedDialogs : public IDialogBackend
{
public:
    enum class Kind
    {
        Alert,
        Question,
        ChooseDirectory,
        SaveFile,
        OpenFile,
        OpenFiles,
    };

    struct Call
    {
        Kind kind = Kind::Alert;
        std::string title;
        std::string text; // the alert or question text, the directory dialog's message
        std::vector<std::string> buttons;
        std::string startFolder;
        std::string proposedName;
        std::vector<FileDialog::FileFilter> filters;
        bool canCreateFolders = false;
        // What the dialog was settled to show: its folder, the name it
        // starts with, the allowed extensions (none when all are allowed).
        std::string folder;
        std::string suggestedName;
        std::vector<std::string> allowedTypes;
        bool allowsAllTypes = false;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The index of the button the next question is answered with
    // (FileDialog::kYes or kNo for a yes/no question).
    void QueueAnswer(int button);
    // The next file dialog's chosen path; an empty path cancels it.
    void QueuePath(const std::string& path);
    // The next several-file dialog's chosen paths; none cancels it.
    void QueuePaths(const std::vector<std::string>& paths);

    std::vector<Call> Calls() const;
    // The calls of one kind, in order.
    std::vector<Call> Calls(Kind kind) const;
    void ClearCalls();

    void ShowAlert(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) override;
    int AskQuestion(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) override;
    bool RunFilePanel(const FileDialog::PanelRequest& request, std::vector<VFoundation::SString>& chosen) override;

private:
    static Call BoxCall(Kind kind, const char* title, const char* text,
                        const std::vector<VFoundation::SString>& buttons);

    mutable std::mutex m_lock;
    IDialogBackend* m_previous;
    std::deque<int> m_answers;
    std::deque<std::string> m_paths;
    std::deque<std::vector<std::string>> m_pathLists;
    std::vector<Call> m_calls;
};

} // namespace VCtrl
