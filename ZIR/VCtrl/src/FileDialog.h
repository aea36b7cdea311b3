#pragma once
// Host dialogs of the toolkit: the alert, the yes/no question and the folder,
// save and open dialogs. Every call goes through one dialog backend: the toolkit's
// real dialogs once it draws them, a ScriptedDialogs in tests. With no
// backend the alert and the question go to standard error (a host's plug-in
// scan never waits on a window nobody sees), the question answers "No" and
// the file dialogs are cancelled. Editor and job threads.

#include "SString.h"

#include <vector>

namespace VCtrl {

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
        static FileFilter GetAllFilesFilter();
        VFoundation::SString Pattern() const;
    };

    static constexpr const char kAlertTitle[] = "ALERT!";
    static constexpr const char kConfirmTitle[] = "Confirm";
    static constexpr int kYes = 0;
    static constexpr int kNo = 1;
    static constexpr const char kSaveChangesTitle[] = "Save changes?";
    static constexpr int kSave = 0;
    static constexpr int kDontSave = 1;
    static constexpr int kCancel = 2;

    // Modal: heading "ALERT!", the text, one "OK" button.
    static void AlertBox(const char* text);
    // Modal question titled "Confirm": 0 for "Yes", 1 for "No".
    static int DialogYesNo(const char* text);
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
    // The save dialog: pathInOut holds the proposed name going in and the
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
    virtual bool ChooseDirectory(const VFoundation::SString& title, const VFoundation::SString& startFolder,
                                 const VFoundation::SString& message, VFoundation::SString& result,
                                 bool canCreateFolders) = 0;
    virtual bool ChooseSavePath(const VFoundation::SString& title, const VFoundation::SString& startFolder,
                                const std::vector<FileDialog::FileFilter>& filters,
                                VFoundation::SString& pathInOut) = 0;
    virtual bool ChooseOpenPath(const VFoundation::SString& title, const VFoundation::SString& startFolder,
                                const std::vector<FileDialog::FileFilter>& filters,
                                VFoundation::SString& pathInOut) = 0;
};

} // namespace VCtrl
