#include "FileDialog.h"

#include "PlatformProcess.h"
#include "PlatformUsers.h"
#include "VLog.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace VCtrl {

using VFoundation::SString;

namespace {

std::atomic<IDialogBackend*> g_backend{nullptr};

void WriteLine(const char* text)
{
    if (!text) text = "";
    const size_t length = std::strlen(text);
    std::fprintf(stderr, "%s%s", text, length && text[length - 1] == '\n' ? "" : "\n");
}

} // namespace

std::vector<FileDialog::FileFilter> FileDialog::FileFilter::GetSingleFilters(const SString& extension,
                                                                             const SString& label)
{
    return {FileFilter{label, extension}};
}

FileDialog::FileFilter FileDialog::FileFilter::GetAllFilesFilter()
{
    return FileFilter{SString("All Files"), SString()};
}

SString FileDialog::FileFilter::Pattern() const
{
    return extension.IsEmpty() ? SString("*") : SString(("*." + extension.StdString()).c_str());
}

void FileDialog::OpenFileOnPath(const SString& path, const SString& forUser)
{
    namespace Platform = VFoundation::Platform;
    const std::string opener = Platform::OpenerProgram();
    if (opener.empty() || path.IsEmpty())
    {
        VFoundation::VLog::Trace("OpenFileOnPath: no opener for %s\n", path.CString());
        return;
    }
    Platform::ReapFinishedChildren();
    int error = 0;
    pid_t pid = 0;
    if (geteuid() == 0)
    {
        Platform::UserAccount account;
        if (!Platform::LookUpUser(forUser.StdString(), account))
        {
            VFoundation::VLog::Trace("OpenFileOnPath: %s not opened, no user to open it for\n", path.CString());
            return;
        }
        pid = Platform::SpawnProgramAsUser(account, opener, {path.StdString()}, error);
    }
    else
        pid = Platform::SpawnProgram(opener, {path.StdString()}, error);
    if (pid <= 0)
        VFoundation::VLog::Trace("OpenFileOnPath: cannot open %s: %s\n", path.CString(), std::strerror(error));
}

IDialogBackend* FileDialog::SetBackend(IDialogBackend* backend)
{
    return g_backend.exchange(backend);
}

IDialogBackend* FileDialog::GetBackend()
{
    return g_backend.load();
}

void FileDialog::AlertBox(const char* text)
{
    if (!text) text = "";
    if (IDialogBackend* backend = GetBackend())
        backend->ShowAlert(kAlertTitle, text, {SString("OK")});
    else
        WriteLine(text);
}

int FileDialog::DialogYesNo(const char* text)
{
    if (!text) text = "";
    if (IDialogBackend* backend = GetBackend())
        return backend->AskQuestion(kConfirmTitle, text, {SString("Yes"), SString("No")}) == kYes ? kYes : kNo;
    WriteLine(text);
    return kNo; // nobody can answer: the destructive choice is not taken
}

bool FileDialog::ConfirmationDialog(const char* title, const char* text, const char* confirmButton,
                                    const char* cancelButton)
{
    if (!text) text = "";
    if (IDialogBackend* backend = GetBackend())
        return backend->AskQuestion(title ? title : kConfirmTitle, text,
                                    {SString(confirmButton ? confirmButton : "OK"),
                                     SString(cancelButton ? cancelButton : "Cancel")}) == 0;
    WriteLine(text);
    return false;
}

int FileDialog::DialogSaveDontCancel(const char* text)
{
    if (!text) text = "";
    IDialogBackend* backend = GetBackend();
    if (!backend)
    {
        WriteLine(text);
        return kCancel;
    }
    switch (backend->AskQuestion(kSaveChangesTitle, text, {SString("Save"), SString("Cancel"), SString("Don't Save")}))
    {
    case 0: return kSave;
    case 2: return kDontSave;
    default: return kCancel;
    }
}

bool FileDialog::RunChooseDirectoryDialog(const SString& title, const SString& startFolder, const SString& message,
                                          SString& result, bool canCreateFolders)
{
    IDialogBackend* backend = GetBackend();
    SString chosen;
    if (!backend || !backend->ChooseDirectory(title, startFolder, message, chosen, canCreateFolders) ||
        chosen.IsEmpty())
        return false;
    result = chosen;
    return true;
}

bool FileDialog::RunSaveFileDialogWithForcedExtension(const SString& title, const SString& startFolder,
                                                      const std::vector<FileFilter>& filters, SString& pathInOut,
                                                      const SString& extension)
{
    IDialogBackend* backend = GetBackend();
    SString chosen = pathInOut;
    if (!backend || !backend->ChooseSavePath(title, startFolder, filters, chosen) || chosen.IsEmpty()) return false;
    std::string path = chosen.StdString();
    if (!extension.IsEmpty())
    {
        const std::string suffix = "." + extension.StdString();
        if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
            path += suffix;
    }
    pathInOut = SString(path.c_str());
    return true;
}

bool FileDialog::RunOpenFileDialog(const SString& title, const SString& startFolder,
                                   const std::vector<FileFilter>& filters, SString& pathInOut)
{
    IDialogBackend* backend = GetBackend();
    SString chosen = pathInOut;
    if (!backend || !backend->ChooseOpenPath(title, startFolder, filters, chosen) || chosen.IsEmpty()) return false;
    pathInOut = chosen;
    return true;
}

} // namespace VCtrl
