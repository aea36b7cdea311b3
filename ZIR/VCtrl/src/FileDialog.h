#pragma once
// Host dialogs of the toolkit: the alert and question boxes and the open,
// save and folder dialogs. This side settles what a dialog is asked (start
// folder, suggested name, allowed types) and what its answer means; one
// dialog backend shows it: the drawn dialogs once the toolkit has a display
// (DrawnDialogs), a ScriptedDialogs in tests. With no backend the alert and
// the questions go to standard error (a host's plug-in scan never waits on a
// window nobody sees), questions answer their safe choice ("No", "Cancel")
// and the file dialogs are cancelled. Editor and job threads: the drawn
// backend hands a job thread's call to the editor thread.
//
// The forms with an owner and a completion are the editor's: inside a
// plug-in the host's idle call must never wait on the user, so they show the
// dialog as an overlay in the owner's window and return at once; the answer
// arrives through the completion. A program that owns its process (the
// standalone) says so once, and then the same calls run modally and complete
// before they return. The owner is held until the answer; closing the window
// (InWindowDialogs::CloseAll) drops the dialog and its completion unrun.

#include "SString.h"

#include <functional>
#include <string>
#include <vector>

namespace VCtrl {

class Ctrl;
class IDialogBackend;

class FileDialog
{
public:
    // One entry of a file dialog's type menu: a label and a pattern such as
    // "*.mid"; an empty extension list matches every file.
    struct FileFilter
    {
        VFoundation::SString label;
        VFoundation::SString extension; // without the dot; empty for all files

        // The one filter for files with the extension, shown with the label.
        static std::vector<FileFilter> GetSingleFilters(const VFoundation::SString& extension,
                                                        const VFoundation::SString& label);
        // Appends the one filter for the extension.
        static void GetSingleFilters(std::vector<FileFilter>& filters, const VFoundation::SString& extension,
                                     const VFoundation::SString& description);
        static FileFilter GetAllFilesFilter();
        // Adds nothing: every dialog here offers all files on its own.
        static bool GetAllFilesFilter(std::vector<FileFilter>& filters);
        // "*" or no extension.
        bool IsAllFilesFilter() const;
        const VFoundation::SString& GetFilterExtension() const { return extension; }
        VFoundation::SString Pattern() const;

        static constexpr const char ms_allFilesExtension[] = "*";
        static constexpr const char ms_allFilesDescription[] = "All Files";
    };

    // What a file dialog is asked, settled from the caller's arguments.
    struct PanelRequest
    {
        enum class Mode
        {
            kOpenFile,
            kOpenFiles,
            kSaveFile,
            kChooseFolder,
        };
        Mode mode = Mode::kOpenFile;
        VFoundation::SString title;
        VFoundation::SString message; // the folder dialog's second prompt (not shown)
        // As the caller gave them.
        VFoundation::SString startFolder;
        VFoundation::SString proposedName;
        std::vector<FileFilter> filters;
        // Settled: an existing folder, the name the dialog starts with.
        VFoundation::SString folder;
        VFoundation::SString suggestedName;
        // Extensions without the dot; ignored when allowsAllTypes.
        std::vector<std::string> allowedTypes;
        bool allowsAllTypes = false;
        bool canCreateFolders = false;
    };

    // The folder a dialog opens in: start when it names an existing
    // directory, else the user's documents folder.
    static VFoundation::SString ResolveStartFolder(const VFoundation::SString& start);
    // The types a list allows: each filter's extension in order until an
    // all-files filter, which lifts every restriction, as an empty list
    // does. False: all allowed.
    static bool AllowedTypes(const std::vector<FileFilter>& filters, std::vector<std::string>& types);
    // The answer of a box nobody can press: "Cancel", else "No", else the
    // last button.
    static int CancellingButton(const std::vector<VFoundation::SString>& buttons);
    // A box's text where no box can show: one line on standard error.
    static void WriteUnshownText(const char* text);
    // The extension of a path: the text after the last "." of its last part.
    static std::string ExtensionOf(const std::string& path);

    static constexpr const char kAlertTitle[] = "ALERT!";
    static constexpr const char kConfirmTitle[] = "Confirm";
    static constexpr int kYes = 0;
    static constexpr int kNo = 1;
    static constexpr const char kSaveChangesTitle[] = "Save changes?";
    static constexpr const char kOverwriteQuestion[] = "File specified already exists, would you like to overwrite?";
    static constexpr int kSave = 0;
    static constexpr int kDontSave = 1;
    static constexpr int kCancel = 2;

    // Modal: heading "ALERT!", the text, one "OK" button.
    static void AlertBox(const char* text);
    // Modal question titled "Confirm": 0 for "Yes", 1 for "No".
    static int DialogYesNo(const char* text);
    // "Confirm" with "Yes", "No" and "Cancel": kYes, kNo or kCancel; nobody
    // to ask is a cancel.
    static int DialogYesNoCancel(const char* text);
    // "Confirm" with "OK" and "Cancel": true only for "OK".
    static bool ConfirmationDialog(const char* text);
    // Modal question with two buttons, the first the default: true when the
    // user chose the first. Nobody to ask is the second (the safe answer).
    static bool ConfirmationDialog(const char* title, const char* text, const char* confirmButton,
                                   const char* cancelButton);
    // Modal question titled "Save changes?" with the buttons "Save",
    // "Cancel" and "Don't Save": kSave, kCancel or kDontSave. Nobody to ask
    // is a cancel, so no unsaved work is thrown away.
    static int DialogSaveDontCancel(const char* text);
    // The folder dialog; true, with result set, when the user confirmed.
    static bool RunChooseDirectoryDialog(const VFoundation::SString& title, const VFoundation::SString& startFolder,
                                         const VFoundation::SString& message, VFoundation::SString& result,
                                         bool canCreateFolders);
    // The same; the parent window is accepted and not used. A cancel empties
    // the folder argument.
    static bool RunChooseDirectoryDialog(const VFoundation::SString& title, const VFoundation::SString& startFolder,
                                         const VFoundation::SString& message, VFoundation::SString& result,
                                         bool canCreateFolders, void* parentWindow);
    // The save dialog: pathInOut holds the name to suggest going in and the
    // chosen path coming out; a cancel empties it. A start location naming
    // an existing file opens in its folder with its name suggested.
    static bool RunSaveFileDialog(const VFoundation::SString& title, const VFoundation::SString& startLocation,
                                  const std::vector<FileFilter>& filters, VFoundation::SString& pathInOut);
    // The open dialog for several files: the chosen ones in their order; a
    // cancel leaves the list empty.
    static bool RunOpenFilesDialog(const VFoundation::SString& title, const VFoundation::SString& startFolder,
                                   const std::vector<FileFilter>& filters, std::vector<VFoundation::SString>& paths);
    // Shows an existing absolute path in the desktop's file browser: a
    // folder is opened, for a file its folder (the opener cannot select an
    // item). Nothing for a relative or missing path.
    static void NavigateToItemInFileBrowser(const VFoundation::SString& path);
    // The forced-extension save: pathInOut holds the proposed name going in and the
    // chosen path coming out, which always ends in "." + extension (added
    // when the user typed another one or none). False when cancelled.
    static bool RunSaveFileDialogWithForcedExtension(const VFoundation::SString& title,
                                                     const VFoundation::SString& startFolder,
                                                     const std::vector<FileFilter>& filters,
                                                     VFoundation::SString& pathInOut,
                                                     const VFoundation::SString& extension);
    // The open dialog for one file: pathInOut holds the proposed name going
    // in and the chosen path coming out. False when cancelled.
    static bool RunOpenFileDialog(const VFoundation::SString& title, const VFoundation::SString& startFolder,
                                  const std::vector<FileFilter>& filters, VFoundation::SString& pathInOut);

    // Opens the file or folder with the program the desktop associates with
    // it (the platform's opener, given the path as its one argument, without
    // waiting). A raised process opens it as the user named forUser, with
    // that user's groups and a trimmed environment, and opens nothing when
    // no such user exists: a document is never opened as root. Without
    // rights it opens as the process. The outcome is traced, not reported.
    static void OpenFileOnPath(const VFoundation::SString& path,
                               const VFoundation::SString& forUser = VFoundation::SString());

    // --- The completion forms (editor thread). owner: the control whose
    // window shows the dialog and whose object the completion belongs to.
    using Answered = std::function<void(int button)>;
    // confirmed false: cancelled (the path is then empty).
    using PathChosen = std::function<void(bool confirmed, const VFoundation::SString& path)>;
    static void AlertBox(Ctrl* owner, const char* text, std::function<void()> done = {});
    // kYes or kNo.
    static void DialogYesNo(Ctrl* owner, const char* text, Answered done);
    // kYes, kNo or kCancel; nobody to ask (or Escape) is kCancel.
    static void DialogYesNoCancel(Ctrl* owner, const char* text, Answered done);
    // 1 for "OK", 0 for "Cancel".
    static void ConfirmationDialog(Ctrl* owner, const char* text, Answered done);
    // kSave, kCancel or kDontSave.
    static void DialogSaveDontCancel(Ctrl* owner, const char* text, Answered done);
    static void RunOpenFileDialog(Ctrl* owner, const VFoundation::SString& title,
                                  const VFoundation::SString& startFolder, const std::vector<FileFilter>& filters,
                                  const VFoundation::SString& proposedName, PathChosen done);
    // As the blocking form, the overwrite question and the reopened dialog
    // included.
    static void RunSaveFileDialogWithForcedExtension(Ctrl* owner, const VFoundation::SString& title,
                                                     const VFoundation::SString& startFolder,
                                                     const std::vector<FileFilter>& filters,
                                                     const VFoundation::SString& proposedName,
                                                     const VFoundation::SString& extension, PathChosen done);
    static void RunChooseDirectoryDialog(Ctrl* owner, const VFoundation::SString& title,
                                         const VFoundation::SString& startFolder, const VFoundation::SString& message,
                                         const VFoundation::SString& proposedName, bool canCreateFolders,
                                         PathChosen done);

    // The program owns its process and its event loop (the standalone): the
    // completion forms run modally. Off (the plug-in) by default.
    static void SetOwnsProcess(bool owns);
    static bool OwnsProcess();

    // Installs the backend (null: none); returns the previous one.
    static IDialogBackend* SetBackend(IDialogBackend* backend);
    static IDialogBackend* GetBackend();
};

// What stands behind FileDialog.
class IDialogBackend
{
public:
    virtual ~IDialogBackend() = default;
    virtual void ShowAlert(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) = 0;
    // The index of the chosen button.
    virtual int AskQuestion(const char* title, const char* text, const std::vector<VFoundation::SString>& buttons) = 0;
    // A file dialog; true with the chosen paths (one but for kOpenFiles)
    // when the user confirmed.
    virtual bool RunFilePanel(const FileDialog::PanelRequest& request, std::vector<VFoundation::SString>& chosen) = 0;

    // The completion forms; by default the blocking call, then the
    // completion (so a test's backend answers them from its queues).
    using Answered = FileDialog::Answered;
    using PanelAnswered = std::function<void(bool confirmed, const std::vector<VFoundation::SString>& chosen)>;
    virtual void AskQuestionThen(Ctrl* owner, const char* title, const char* text,
                                 const std::vector<VFoundation::SString>& buttons, Answered done);
    virtual void RunFilePanelThen(Ctrl* owner, const FileDialog::PanelRequest& request, PanelAnswered done);
    virtual void ShowAlertThen(Ctrl* owner, const char* title, const char* text,
                               const std::vector<VFoundation::SString>& buttons, std::function<void()> done);
};

} // namespace VCtrl
