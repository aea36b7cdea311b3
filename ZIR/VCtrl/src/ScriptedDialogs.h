#pragma once
// The dialog backend of tests: installs itself for its lifetime, answers from
// queues the test fills and records every call (kind, title, text, buttons,
// folders, filters). An empty queue answers "No" and cancels file dialogs.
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
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The next question's answer, FileDialog::kYes or kNo.
    void QueueAnswer(int button);
    // The next file dialog's chosen path; an empty path cancels it.
    void QueuePath(const std::string& path);

    std::vector<Call> Calls() const;
    // The calls of one kind, in order.
    std::vector<Call> Calls(Kind kind) const;
    void ClearCalls();

    void ShowAlert(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) override;
    int AskQuestion(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) override;
    bool ChooseDirectory(const VFoundation::SString& title, const VFoundation::SString& startFolder,
                         const VFoundation::SString& message, VFoundation::SString& result,
                         bool canCreateFolders) override;
    bool ChooseSavePath(const VFoundation::SString& title, const VFoundation::SString& startFolder,
                        const std::vector<FileDialog::FileFilter>& filters,
                        VFoundation::SString& pathInOut) override;
    bool ChooseOpenPath(const VFoundation::SString& title, const VFoundation::SString& startFolder,
                        const std::vector<FileDialog::FileFilter>& filters,
                        VFoundation::SString& pathInOut) override;

private:
    bool NextPath(VFoundation::SString& path);
    static Call BoxCall(Kind kind, const char* title, const char* text,
                        const std::vector<VFoundation::SString>& buttons);
    // The save and open pickers differ only in the kind they record.
    bool ChooseFilePath(Kind kind, const VFoundation::SString& title, const VFoundation::SString& startFolder,
                        const std::vector<FileDialog::FileFilter>& filters, VFoundation::SString& pathInOut);

    mutable std::mutex m_lock;
    IDialogBackend* m_previous;
    std::deque<int> m_answers;
    std::deque<std::string> m_paths;
    std::vector<Call> m_calls;
};

} // namespace VCtrl
