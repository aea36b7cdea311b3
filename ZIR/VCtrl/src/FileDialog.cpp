/*
 * Turns each dialog call into one request to the installed backend and its answer into the
 * caller's terms. Questions go through Ask, which yields a button index that each caller maps to
 * its own constant; file dialogs build a request with Request, adjust it, and pass it to RunPanel,
 * which settles the types and normalizes the result. Without a backend, both helpers answer at
 * once with the caller's fallback or a cancel. The backend pointer is the only state kept here.
 * Opening a path or its folder bypasses the backend and starts the desktop's opener instead.
 */
#include "FileDialog.h"

#include "ApplicationFolders.h"
#include "CtrlRoot.h"
#include "InWindowDialogs.h"
#include "PlatformProcess.h"
#include "PlatformUsers.h"
#include "VLog.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace VCtrl {

using VFoundation::SString;

namespace {

// Atomic because job threads read it too; the object it points to is not owned here and must
// outlive its installation.
std::atomic<IDialogBackend*> g_backend{nullptr};

bool IsDirectory(const std::string& path)
{
    // The error_code overload keeps a failed lookup from throwing; such a path simply counts as no
    // directory.
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// True for whatever exists and is not a directory; a failed lookup gives false.
bool IsFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

// Buttons in order; the answer is the pressed one's index (the platform's
// codes 1000, 1001, 1002 less 1000).
int Ask(const char* title, const char* text, std::initializer_list<const char*> buttons, int nobody)
{
    // Null becomes empty text here, before either the backend or the standard error path uses it.
    // The fallback is a button index, like the backend's own answer, so callers map both the same
    // way.
    if (!text) text = "";
    IDialogBackend* backend = FileDialog::GetBackend();
    if (!backend)
    {
        FileDialog::WriteUnshownText(text);
        return nobody;
    }
    std::vector<SString> labels;
    for (const char* button : buttons) labels.emplace_back(button);
    return backend->AskQuestion(title, text, labels);
}

bool RunPanel(FileDialog::PanelRequest& request, std::vector<SString>& chosen)
{
    IDialogBackend* backend = FileDialog::GetBackend();
    // Emptied before the backend check, so a cancel without a backend never leaves old paths
    // behind.
    chosen.clear();
    if (!backend) return false;
    // AllowedTypes answers true when the list restricts, hence the negation: one "mid" filter
    // gives allowsAllTypes false and allowedTypes {"mid"}.
    request.allowsAllTypes = !FileDialog::AllowedTypes(request.filters, request.allowedTypes);
    if (!backend->RunFilePanel(request, chosen)) return false;
    while (!chosen.empty() && chosen.back().IsEmpty()) chosen.pop_back();
    // Trailing empty paths were dropped above, and a confirmation with nothing left counts as a
    // cancel. Callers rely on this when they take chosen.front() after true.
    return !chosen.empty();
}

} // namespace

void FileDialog::WriteUnshownText(const char* text)
{
    if (!text) text = "";
    const size_t length = std::strlen(text);
    // A newline is added only when the text lacks one. The length test comes first because empty
    // text has no last character to look at.
    std::fprintf(stderr, "%s%s", text, length && text[length - 1] == '\n' ? "" : "\n");
}

int FileDialog::CancellingButton(const std::vector<SString>& buttons)
{
    // The names form the outer loop, so "Cancel" wins wherever it stands: {"Yes", "No", "Cancel"}
    // gives 2, {"Yes", "No"} gives 1. The match is exact, and an empty list gives 0.
    for (const char* name : {"Cancel", "No"})
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].StdString() == name) return static_cast<int>(i);
    return buttons.empty() ? 0 : static_cast<int>(buttons.size()) - 1;
}

SString FileDialog::ResolveStartFolder(const SString& start)
{
    return IsDirectory(start.StdString()) ? start : VFoundation::ApplicationFolders::GetUserDocumentsFolder();
}

bool FileDialog::AllowedTypes(const std::vector<FileFilter>& filters, std::vector<std::string>& types)
{
    types.clear();
    for (const FileFilter& filter : filters)
    {
        if (filter.IsAllFilesFilter())
        {
            // Types collected from earlier filters are dropped as well: "mid" followed by an
            // all-files filter leaves an empty list, not {"mid"}.
            types.clear();
            return false;
        }
        types.push_back(filter.extension.StdString());
    }
    // No types at all restrict nothing, in every dialog.
    return !types.empty();
}

std::string FileDialog::ExtensionOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, while
    // "/a/x.tar.gz" gives "gz". The result has no dot, as in the filters.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(dot + 1);
}

std::vector<FileDialog::FileFilter> FileDialog::FileFilter::GetSingleFilters(const SString& extension,
                                                                             const SString& label)
{
    return {FileFilter{label, extension}};
}

void FileDialog::FileFilter::GetSingleFilters(std::vector<FileFilter>& filters, const SString& extension,
                                              const SString& description)
{
    filters.push_back(FileFilter{description, extension});
}

FileDialog::FileFilter FileDialog::FileFilter::GetAllFilesFilter()
{
    return FileFilter{SString(ms_allFilesDescription), SString()};
}

bool FileDialog::FileFilter::GetAllFilesFilter(std::vector<FileFilter>&)
{
    return true;
}

bool FileDialog::FileFilter::IsAllFilesFilter() const
{
    return extension.IsEmpty() || extension.StdString() == ms_allFilesExtension;
}

SString FileDialog::FileFilter::Pattern() const
{
    return IsAllFilesFilter() ? SString("*") : SString(("*." + extension.StdString()).c_str());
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
    // Openers are started without waiting, so those that have ended are collected before another
    // one starts.
    Platform::ReapFinishedChildren();
    int error = 0;
    pid_t pid = 0;
    // The effective user decides, so a program raised by its file mode counts too. The account
    // must be found before anything is started.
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
    // Checks both ways of starting; error is the code that the spawn call filled in.
    if (pid <= 0)
        VFoundation::VLog::Trace("OpenFileOnPath: cannot open %s: %s\n", path.CString(), std::strerror(error));
}

IDialogBackend* FileDialog::SetBackend(IDialogBackend* backend)
{
    // Swapped in one step, so the returned pointer is exactly the one replaced and a caller can
    // put it back.
    return g_backend.exchange(backend);
}

IDialogBackend* FileDialog::GetBackend()
{
    return g_backend.load();
}

void FileDialog::AlertBox(const char* text)
{
    if (!text) text = "";
    // Inside a host, an alert nobody owns shows in the editor's window and
    // holds nothing.
    if (!OwnsProcess())
        if (CtrlRoot* root = InWindowDialogs::AlertRoot())
        {
            AlertBox(root, text);
            return;
        }
    // Reached when the program owns its process or no editor window can take the alert.
    if (IDialogBackend* backend = GetBackend())
        backend->ShowAlert(kAlertTitle, text, {SString("OK")});
    else
        FileDialog::WriteUnshownText(text);
}

// The fallback kNo is 1, which is also the index of "No". Only index 0 counts as a yes.
int FileDialog::DialogYesNo(const char* text)
{
    // Nobody to answer: the destructive choice is not taken.
    return Ask(kConfirmTitle, text, {"Yes", "No"}, kNo) == 0 ? kYes : kNo;
}

int FileDialog::DialogYesNoCancel(const char* text)
{
    // kCancel is 2, the index of "Cancel" in this list, so it serves as the fallback index;
    // reordering the buttons would break that.
    const int answer = Ask(kConfirmTitle, text, {"Yes", "No", "Cancel"}, kCancel);
    return answer == 0 ? kYes : answer == 1 ? kNo : kCancel;
}

bool FileDialog::ConfirmationDialog(const char* text)
{
    return Ask(kConfirmTitle, text, {"OK", "Cancel"}, 1) == 0;
}

bool FileDialog::ConfirmationDialog(const char* title, const char* text, const char* confirmButton,
                                    const char* cancelButton)
{
    // Null labels and a null title fall back to the standard ones. The fallback index 1 is the
    // second button, whatever its label.
    return Ask(title ? title : kConfirmTitle, text, {confirmButton ? confirmButton : "OK",
                                                     cancelButton ? cancelButton : "Cancel"},
               1) == 0;
}

int FileDialog::DialogSaveDontCancel(const char* text)
{
    // The second button is "Cancel", the third "Don't Save"; nobody to ask
    // is a cancel, so no unsaved work is thrown away.
    switch (Ask(kSaveChangesTitle, text, {"Save", "Cancel", "Don't Save"}, 1))
    {
    case 0: return kSave;
    case 1: return kCancel;
    default: return kDontSave;
    }
}

bool FileDialog::RunChooseDirectoryDialog(const SString& title, const SString& startFolder, const SString& message,
                                          SString& result, bool canCreateFolders)
{
    return RunChooseDirectoryDialog(title, startFolder, message, result, canCreateFolders, nullptr);
}

namespace {

// A request as the caller asked it, opening in the start folder when it
// exists.
FileDialog::PanelRequest Request(FileDialog::PanelRequest::Mode mode, const SString& title, const SString& start,
                                 const SString& proposedName, const std::vector<FileDialog::FileFilter>& filters)
{
    // Keeps the caller's start and name beside the settled folder and suggestion, which start out
    // from them. The allowed types are left to RunPanel.
    FileDialog::PanelRequest request;
    request.mode = mode;
    request.title = title;
    request.startFolder = start;
    request.proposedName = proposedName;
    request.suggestedName = proposedName;
    request.filters = filters;
    request.folder = FileDialog::ResolveStartFolder(start);
    return request;
}

} // namespace

bool FileDialog::RunChooseDirectoryDialog(const SString& title, const SString& startFolder, const SString& message,
                                          SString& result, bool canCreateFolders, void*)
{
    // result is read as the proposed name before the answer overwrites it.
    PanelRequest request = Request(PanelRequest::Mode::kChooseFolder, title, startFolder, result, {});
    request.message = message;
    request.canCreateFolders = canCreateFolders;
    std::vector<SString> chosen;
    const bool confirmed = RunPanel(request, chosen);
    result = confirmed ? chosen.front() : SString();
    return confirmed;
}

bool FileDialog::RunOpenFileDialog(const SString& title, const SString& startFolder,
                                   const std::vector<FileFilter>& filters, SString& pathInOut)
{
    PanelRequest request = Request(PanelRequest::Mode::kOpenFile, title, startFolder, pathInOut, filters);
    std::vector<SString> chosen;
    // A cancel leaves pathInOut with its proposed name, unlike the save and folder dialogs, which
    // empty it.
    if (!RunPanel(request, chosen)) return false;
    pathInOut = chosen.front();
    return true;
}

bool FileDialog::RunOpenFilesDialog(const SString& title, const SString& startFolder,
                                    const std::vector<FileFilter>& filters, std::vector<SString>& paths)
{
    paths.clear();
    // No name is proposed; paths is filled directly, and true means it holds at least one.
    PanelRequest request = Request(PanelRequest::Mode::kOpenFiles, title, startFolder, SString(), filters);
    return RunPanel(request, paths);
}

bool FileDialog::RunSaveFileDialog(const SString& title, const SString& startLocation,
                                   const std::vector<FileFilter>& filters, SString& pathInOut)
{
    PanelRequest request = Request(PanelRequest::Mode::kSaveFile, title, startLocation, pathInOut, filters);
    request.canCreateFolders = true;
    const std::string start = startLocation.StdString();
    // Request has already fallen back to the documents folder here, as a file is no directory. For
    // "/m/song.mid" the folder becomes "/m" and the suggestion "song.mid", replacing the caller's
    // name.
    if (IsFile(start))
    {
        // Beside the file, with its name suggested.
        const std::filesystem::path file(start);
        request.suggestedName = SString(file.filename().string());
        request.folder = ResolveStartFolder(SString(file.parent_path().string()));
    }
    std::vector<SString> chosen;
    const bool confirmed = RunPanel(request, chosen);
    pathInOut = confirmed ? chosen.front() : SString();
    return confirmed;
}

bool FileDialog::RunSaveFileDialogWithForcedExtension(const SString& title, const SString& startFolder,
                                                      const std::vector<FileFilter>& filters, SString& pathInOut,
                                                      const SString& extension)
{
    // Working copies change with each round of the loop; pathInOut is written only on success, so
    // a cancel leaves it as it was.
    SString start = startFolder;
    SString suggested = pathInOut;
    for (;;)
    {
        SString chosen = suggested;
        if (!RunSaveFileDialog(title, start, filters, chosen)) return false;
        std::string path = chosen.StdString();
        // The dialog itself asked about a name that already had the extension.
        if (extension.IsEmpty() || ExtensionOf(path) == extension.StdString())
        {
            pathInOut = chosen;
            return true;
        }
        // The extension is appended, not exchanged: "/m/song.txt" with "mid" becomes
        // "/m/song.txt.mid".
        path += "." + extension.StdString();
        std::error_code error;
        // The dialog saw only the typed name, so the extended path needs its own overwrite
        // question.
        if (!std::filesystem::exists(path, error) || ConfirmationDialog(kOverwriteQuestion))
        {
            pathInOut = SString(path);
            return true;
        }
        // Again, in that file's folder with its name suggested.
        start = SString(path);
        // The suggestion can be empty because start now names an existing file, from which
        // RunSaveFileDialog takes both folder and name.
        suggested = SString();
    }
}

void FileDialog::NavigateToItemInFileBrowser(const SString& path)
{
    namespace Platform = VFoundation::Platform;
    const std::string item = path.StdString();
    std::error_code error;
    // The leading slash is required, so nothing is resolved against the working directory.
    if (item.empty() || item[0] != '/' || !std::filesystem::exists(item, error)) return;
    // "/m/song.mid" opens "/m", while "/m" itself is opened as it is.
    const std::string folder = IsDirectory(item) ? item : std::filesystem::path(item).parent_path().string();
    const std::string opener = Platform::OpenerProgram();
    if (opener.empty()) return;
    Platform::ReapFinishedChildren();
    int spawnError = 0;
    if (Platform::SpawnProgram(opener, {folder}, spawnError) <= 0)
        VFoundation::VLog::Trace("NavigateToItemInFileBrowser: cannot open %s: %s\n", folder.c_str(),
                                 std::strerror(spawnError));
}

} // namespace VCtrl
