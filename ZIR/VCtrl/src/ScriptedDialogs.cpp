/*
 * Answers every dialog at once from queues filled beforehand and keeps a record of each call,
 * showing nothing. The constructor swaps the object in as FileDialog's backend and the destructor
 * puts the previous one back, so nested instances must end in reverse order. Button answers,
 * single paths and path lists wait in three separate first-in, first-out queues. One mutex guards
 * the queues and the records.
 */
#include "ScriptedDialogs.h"

namespace VCtrl {

using VFoundation::SString;

namespace {

std::vector<std::string> Texts(const std::vector<SString>& buttons)
{
    std::vector<std::string> texts;
    for (const SString& button : buttons) texts.push_back(button.StdString());
    return texts;
}

} // namespace

ScriptedDialogs::ScriptedDialogs() : m_previous(FileDialog::SetBackend(this)) {}

ScriptedDialogs::~ScriptedDialogs()
{
    FileDialog::SetBackend(m_previous);
}

void ScriptedDialogs::QueueAnswer(int button)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.push_back(button);
}

void ScriptedDialogs::QueuePath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_paths.push_back(path);
}

void ScriptedDialogs::QueuePaths(const std::vector<std::string>& paths)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pathLists.push_back(paths);
}

std::vector<ScriptedDialogs::Call> ScriptedDialogs::Calls() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

std::vector<ScriptedDialogs::Call> ScriptedDialogs::Calls(Kind kind) const
{
    std::vector<Call> found;
    // The overload called here takes the lock and returns a copy. This one must not lock as well,
    // since std::mutex is not recursive; moving out of the copy leaves m_calls untouched.
    for (Call& call : Calls())
        if (call.kind == kind) found.push_back(std::move(call));
    return found;
}

// Forgets the records only; queued answers and paths stay.
void ScriptedDialogs::ClearCalls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
}

ScriptedDialogs::Call ScriptedDialogs::BoxCall(Kind kind, const char* title, const char* text,
                                               const std::vector<SString>& buttons)
{
    Call call;
    call.kind = kind;
    // A std::string cannot be built from a null pointer, so null is recorded as empty text.
    call.title = title ? title : "";
    call.text = text ? text : "";
    call.buttons = Texts(buttons);
    return call;
}

void ScriptedDialogs::ShowAlert(const char* title, const char* text, const std::vector<SString>& buttons)
{
    Call call = BoxCall(Kind::Alert, title, text, buttons);
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(std::move(call));
}

int ScriptedDialogs::AskQuestion(const char* title, const char* text, const std::vector<SString>& buttons)
{
    Call call = BoxCall(Kind::Question, title, text, buttons);
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(std::move(call));
    // The question is already recorded here, answered from the queue or not. A queued index is
    // returned as it is, without comparing it with the number of buttons.
    if (m_answers.empty()) return FileDialog::kNo;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

bool ScriptedDialogs::RunFilePanel(const FileDialog::PanelRequest& request, std::vector<SString>& chosen)
{
    using Mode = FileDialog::PanelRequest::Mode;
    Call call;
    switch (request.mode)
    {
    case Mode::kOpenFile: call.kind = Kind::OpenFile; break;
    case Mode::kOpenFiles: call.kind = Kind::OpenFiles; break;
    case Mode::kSaveFile: call.kind = Kind::SaveFile; break;
    case Mode::kChooseFolder: call.kind = Kind::ChooseDirectory; break;
    }
    call.title = request.title.StdString();
    call.text = request.message.StdString();
    call.startFolder = request.startFolder.StdString();
    if (request.mode != Mode::kChooseFolder) call.proposedName = request.proposedName.StdString();
    call.filters = request.filters;
    call.canCreateFolders = request.canCreateFolders;
    call.folder = request.folder.StdString();
    call.suggestedName = request.suggestedName.StdString();
    call.allowedTypes = request.allowedTypes;
    call.allowsAllTypes = request.allowsAllTypes;
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(std::move(call));
    chosen.clear();
    if (request.mode == Mode::kOpenFiles)
    {
        // Only QueuePaths feeds this mode; a path from QueuePath stays queued for the other file
        // dialogs.
        if (m_pathLists.empty()) return false;
        for (const std::string& path : m_pathLists.front()) chosen.emplace_back(path);
        m_pathLists.pop_front();
        return !chosen.empty();
    }
    if (m_paths.empty()) return false;
    chosen.emplace_back(m_paths.front());
    m_paths.pop_front();
    // An empty path is used up like any other: the result is false, though chosen then holds one
    // empty entry.
    return !chosen.back().IsEmpty();
}

} // namespace VCtrl
