// The completion forms of FileDialog: what they are asked is settled as for
// the blocking forms; the backend decides how the dialog shows.
#include "FileDialog.h"

#include "Ctrl.h"
#include "CtrlKeepAlive.h"

#include <atomic>
#include <filesystem>
#include <memory>

namespace VCtrl {

using VFoundation::SString;

namespace {

// Atomic, so one thread can set it while another reads it without a lock. It stays false until
// SetOwnsProcess() says otherwise.
std::atomic<bool> g_ownsProcess{false};

// The error_code forms do not throw: a path that cannot be looked up makes exists() return false
// and so counts as no file. An empty path and a directory give false too.
bool IsExistingFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

// The order of the labels is the numbering of the answers: the callbacks below compare against the
// index, with the first label as button 0.
std::vector<SString> Labels(std::initializer_list<const char*> buttons)
{
    std::vector<SString> labels;
    for (const char* button : buttons) labels.emplace_back(button);
    return labels;
}

// Nobody to ask answers at once, as the blocking forms do without a display.
void Ask(Ctrl* owner, const char* title, const char* text, std::initializer_list<const char*> buttons,
         FileDialog::Answered done)
{
    // Done before the backend is looked up, so that both the backend and WriteUnshownText() get a
    // real string.
    if (!text) text = "";
    const std::vector<SString> labels = Labels(buttons);
    IDialogBackend* backend = FileDialog::GetBackend();
    if (!backend)
    {
        // Here the callback runs before Ask() returns, so a caller must have its state ready
        // beforehand. The index goes through the same mapping as a real answer.
        FileDialog::WriteUnshownText(text);
        if (done) done(FileDialog::CancellingButton(labels));
        return;
    }
    backend->AskQuestionThen(owner, title, text, labels, std::move(done));
}

// The proposed name is stored twice: SaveRequest() may later replace suggestedName, while
// proposedName keeps what the caller passed. In the same way startFolder keeps the raw value and
// folder the resolved one.
FileDialog::PanelRequest Request(FileDialog::PanelRequest::Mode mode, const SString& title, const SString& start,
                                 const SString& proposedName, const std::vector<FileDialog::FileFilter>& filters)
{
    FileDialog::PanelRequest request;
    request.mode = mode;
    request.title = title;
    request.startFolder = start;
    request.proposedName = proposedName;
    request.suggestedName = proposedName;
    request.filters = filters;
    request.folder = FileDialog::ResolveStartFolder(start);
    // Reads request.filters, so the filters must be assigned before this line. A false result from
    // AllowedTypes() is what opens the panel to all types.
    request.allowsAllTypes = !FileDialog::AllowedTypes(request.filters, request.allowedTypes);
    return request;
}

// Cuts the backend's list of paths down to the single path that PathChosen takes.
void RunPanel(Ctrl* owner, const FileDialog::PanelRequest& request, FileDialog::PathChosen done)
{
    IDialogBackend* backend = FileDialog::GetBackend();
    if (!backend)
    {
        // Without a backend the panel counts as cancelled, and the caller hears so before
        // RunPanel() returns.
        if (done) done(false, SString());
        return;
    }
    backend->RunFilePanelThen(owner, request, [done = std::move(done)](bool confirmed,
                                                                       const std::vector<SString>& chosen) {
        // A confirmation without a usable first path is turned into a cancel, so a true answer
        // comes with a non-empty path and a false one with an empty path.
        const bool answered = confirmed && !chosen.empty() && !chosen.front().IsEmpty();
        if (done) done(answered, answered ? chosen.front() : SString());
    });
}

// Start may name a folder or an existing file; the second case is what lets a later round reopen
// beside the file just refused.
FileDialog::PanelRequest SaveRequest(const SString& title, const SString& start, const SString& proposedName,
                                     const std::vector<FileDialog::FileFilter>& filters)
{
    FileDialog::PanelRequest request =
        Request(FileDialog::PanelRequest::Mode::kSaveFile, title, start, proposedName, filters);
    request.canCreateFolders = true;
    // With an existing "/docs/report.txt" as start, the suggested name becomes "report.txt" and
    // the folder is resolved from "/docs", whatever name was proposed.
    if (IsExistingFile(start.StdString()))
    {
        // Beside the file, with its name suggested.
        const std::filesystem::path file(start.StdString());
        request.suggestedName = SString(file.filename().string());
        request.folder = FileDialog::ResolveStartFolder(SString(file.parent_path().string()));
    }
    return request;
}

// One round of the forced-extension save: the dialog, then the overwrite
// question; a "Cancel" there starts the next round beside that file.
struct ForcedSave : std::enable_shared_from_this<ForcedSave>
{
    // Not owned; handed on to each panel and question of this save.
    Ctrl* owner = nullptr;
    SString title;
    std::vector<FileDialog::FileFilter> filters;
    SString extension;
    // Full until Finish() empties it.
    FileDialog::PathChosen done;

    // Needs the object to be held by a shared_ptr already, or shared_from_this() throws. The first
    // round gets the caller's folder and name, a later one the refused path and no name.
    void Round(const SString& start, const SString& suggested)
    {
        // The captured self keeps this object alive while the panel is open; the function that
        // started the save drops its own reference as soon as it returns.
        RunPanel(owner, SaveRequest(title, start, suggested, filters),
                 [self = shared_from_this()](bool confirmed, const SString& chosen) { self->Chosen(confirmed, chosen); });
    }

    // Ends the save through Finish(), or puts the overwrite question, whose answer either finishes
    // or starts another Round().
    void Chosen(bool confirmed, const SString& chosen)
    {
        if (!confirmed)
        {
            Finish(false, SString());
            return;
        }
        std::string path = chosen.StdString();
        // The dialog itself asked about a name that already had the extension.
        if (extension.IsEmpty() || FileDialog::ExtensionOf(path) == extension.StdString())
        {
            Finish(true, chosen);
            return;
        }
        // The extension is added, not exchanged: with "txt", "/docs/report" becomes
        // "/docs/report.txt" and "/docs/report.md" becomes "/docs/report.md.txt". It is therefore
        // expected without its dot.
        path += "." + extension.StdString();
        std::error_code error;
        if (!std::filesystem::exists(path, error))
        {
            Finish(true, SString(path));
            return;
        }
        // The path is captured by value because this call may have returned before the answer
        // comes. On a refusal the empty suggestion does no harm: the path names an existing file,
        // so SaveRequest() takes the name from it.
        Ask(owner, FileDialog::kConfirmTitle, FileDialog::kOverwriteQuestion, {"OK", "Cancel"},
            [self = shared_from_this(), path](int button) {
                if (button == 0)
                    self->Finish(true, SString(path));
                else
                    self->Round(SString(path), SString());
            });
    }

    void Finish(bool confirmed, const SString& path)
    {
        // The callback is moved out before it is called, so a second Finish() finds nothing to
        // call, even when it comes from inside the callback.
        FileDialog::PathChosen finished;
        finished.swap(done);
        if (finished) finished(confirmed, path);
    }
};

} // namespace

// Falls back on the blocking question: the callback has already run when this returns, and the
// owner is not used.
void IDialogBackend::AskQuestionThen(Ctrl*, const char* title, const char* text, const std::vector<SString>& buttons,
                                     Answered done)
{
    const int answer = AskQuestion(title, text, buttons);
    if (done) done(answer);
}

// The callback takes no argument, so it learns that the alert is over but not which button closed
// it.
void IDialogBackend::ShowAlertThen(Ctrl*, const char* title, const char* text, const std::vector<SString>& buttons,
                                   std::function<void()> done)
{
    ShowAlert(title, text, buttons);
    if (done) done();
}

void IDialogBackend::RunFilePanelThen(Ctrl*, const FileDialog::PanelRequest& request, PanelAnswered done)
{
    // Empty entries are stripped from the end of this list: {"/a", "", ""} becomes {"/a"}, and
    // {""} becomes an empty list, which is reported as not confirmed. An empty entry in front of a
    // filled one stays.
    std::vector<SString> chosen;
    const bool confirmed = RunFilePanel(request, chosen);
    while (!chosen.empty() && chosen.back().IsEmpty()) chosen.pop_back();
    if (done) done(confirmed && !chosen.empty(), chosen);
}

void FileDialog::SetOwnsProcess(bool owns)
{
    g_ownsProcess.store(owns);
}

bool FileDialog::OwnsProcess()
{
    return g_ownsProcess.load();
}

// Goes to the backend directly and not through Ask(), because with a single button there is no
// answer to map.
void FileDialog::AlertBox(Ctrl* owner, const char* text, std::function<void()> done)
{
    if (!text) text = "";
    IDialogBackend* backend = GetBackend();
    if (!backend)
    {
        WriteUnshownText(text);
        if (done) done();
        return;
    }
    backend->ShowAlertThen(owner, kAlertTitle, text, {SString("OK")}, std::move(done));
}

// Translates the button index into the dialog's constants; an index other than 0 counts as No.
void FileDialog::DialogYesNo(Ctrl* owner, const char* text, Answered done)
{
    Ask(owner, kConfirmTitle, text, {"Yes", "No"}, [done = std::move(done)](int button) {
        if (done) done(button == 0 ? kYes : kNo);
    });
}

// An index other than 0 or 1 counts as Cancel.
void FileDialog::DialogYesNoCancel(Ctrl* owner, const char* text, Answered done)
{
    Ask(owner, kConfirmTitle, text, {"Yes", "No", "Cancel"}, [done = std::move(done)](int button) {
        if (done) done(button == 0 ? kYes : button == 1 ? kNo : kCancel);
    });
}

// The result is a truth value and not the button index: OK is button 0 and gives 1, Cancel is
// button 1 and gives 0.
void FileDialog::ConfirmationDialog(Ctrl* owner, const char* text, Answered done)
{
    Ask(owner, kConfirmTitle, text, {"OK", "Cancel"}, [done = std::move(done)](int button) {
        if (done) done(button == 0 ? 1 : 0);
    });
}

// Cancel sits in the middle here, so index 1 means kCancel and 2 means kDontSave, unlike the Yes,
// No, Cancel form. Labels and mapping must be changed together.
void FileDialog::DialogSaveDontCancel(Ctrl* owner, const char* text, Answered done)
{
    Ask(owner, kSaveChangesTitle, text, {"Save", "Cancel", "Don't Save"}, [done = std::move(done)](int button) {
        if (done) done(button == 0 ? kSave : button == 1 ? kCancel : kDontSave);
    });
}

void FileDialog::RunOpenFileDialog(Ctrl* owner, const SString& title, const SString& startFolder,
                                   const std::vector<FileFilter>& filters, const SString& proposedName,
                                   PathChosen done)
{
    RunPanel(owner, Request(PanelRequest::Mode::kOpenFile, title, startFolder, proposedName, filters),
             std::move(done));
}

void FileDialog::RunSaveFileDialogWithForcedExtension(Ctrl* owner, const SString& title, const SString& startFolder,
                                                      const std::vector<FileFilter>& filters,
                                                      const SString& proposedName, const SString& extension,
                                                      PathChosen done)
{
    // The fields must be filled before Round(), since without a backend the save finishes inside
    // that call.
    auto save = std::make_shared<ForcedSave>();
    save->owner = owner;
    save->title = title;
    save->filters = filters;
    save->extension = extension;
    save->done = std::move(done);
    save->Round(startFolder, proposedName);
}

void FileDialog::RunChooseDirectoryDialog(Ctrl* owner, const SString& title, const SString& startFolder,
                                          const SString& message, const SString& proposedName, bool canCreateFolders,
                                          PathChosen done)
{
    // Folders have no file types, hence the empty filter list. The message and the folder
    // permission are not among Request()'s parameters and are set afterwards.
    PanelRequest request = Request(PanelRequest::Mode::kChooseFolder, title, startFolder, proposedName, {});
    request.message = message;
    request.canCreateFolders = canCreateFolders;
    RunPanel(owner, request, std::move(done));
}

} // namespace VCtrl
