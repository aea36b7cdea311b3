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

std::vector<ScriptedDialogs::Call> ScriptedDialogs::Calls() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

std::vector<ScriptedDialogs::Call> ScriptedDialogs::Calls(Kind kind) const
{
    std::vector<Call> found;
    for (Call& call : Calls())
        if (call.kind == kind) found.push_back(std::move(call));
    return found;
}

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
    if (m_answers.empty()) return FileDialog::kNo;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

bool ScriptedDialogs::NextPath(SString& path)
{
    if (m_paths.empty()) return false;
    path = SString(m_paths.front().c_str());
    m_paths.pop_front();
    return !path.IsEmpty();
}

bool ScriptedDialogs::ChooseDirectory(const SString& title, const SString& startFolder, const SString& message,
                                      SString& result, bool canCreateFolders)
{
    Call call;
    call.kind = Kind::ChooseDirectory;
    call.title = title.StdString();
    call.text = message.StdString();
    call.startFolder = startFolder.StdString();
    call.canCreateFolders = canCreateFolders;
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(std::move(call));
    return NextPath(result);
}

bool ScriptedDialogs::ChooseFilePath(Kind kind, const SString& title, const SString& startFolder,
                                     const std::vector<FileDialog::FileFilter>& filters, SString& pathInOut)
{
    Call call;
    call.kind = kind;
    call.title = title.StdString();
    call.startFolder = startFolder.StdString();
    call.proposedName = pathInOut.StdString();
    call.filters = filters;
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(std::move(call));
    return NextPath(pathInOut);
}

bool ScriptedDialogs::ChooseSavePath(const SString& title, const SString& startFolder,
                                     const std::vector<FileDialog::FileFilter>& filters, SString& pathInOut)
{
    return ChooseFilePath(Kind::SaveFile, title, startFolder, filters, pathInOut);
}

bool ScriptedDialogs::ChooseOpenPath(const SString& title, const SString& startFolder,
                                     const std::vector<FileDialog::FileFilter>& filters, SString& pathInOut)
{
    return ChooseFilePath(Kind::OpenFile, title, startFolder, filters, pathInOut);
}

} // namespace VCtrl
