#pragma once
// The drawn dialogs' content, built in code from toolkit controls so no skin
// has to be found at run time: the alert and question box, and the file
// browser of the open, save and folder dialogs. Each is a control that fills
// its parent (a dialog window's root or an overlay in the editor's window)
// and records its answer; the window or overlay around it is DrawnDialogs'
// or InWindowDialogs'. Editor thread.

#include "CtrlButton.h"
#include "FileDialog.h"
#include "ICtrlListener.h"
#include "VFont.h"

#include <functional>
#include <string>
#include <vector>

namespace VCtrl {

class CtrlPopupEditBox;

// A push button with its caption drawn in the dialogs' look; the default
// one is filled.
class DialogButton : public CtrlButton
{
public:
    void Draw(GraphicsContext& context) override;
    void SetDefault(bool isDefault) { m_default = isDefault; }

private:
    bool m_default = false;
    VFoundation::VObjectRef<VFont> m_font;
};

// The alert and question box: the bold message text, the informative text
// wrapped under it, the buttons from the right in their order (the first is
// the default). Return presses the first, Escape the cancelling one.
class AlertPanel : public Ctrl, public ICtrlListener
{
public:
    static constexpr int kWidth = 420;

    AlertPanel() = default;
    ~AlertPanel() override;
    // Adds the controls under the root and sizes the panel; PreferredSize
    // is the size the window takes.
    void Build(Ctrl& parent, const VFoundation::SString& heading, const VFoundation::SString& text,
               const std::vector<VFoundation::SString>& buttons);
    TSize<int> PreferredSize() const { return {kWidth, m_height}; }
    // The size a box with the text takes.
    static TSize<int> SizeFor(const VFoundation::SString& text);
    // The pressed button's index, -1 while none is.
    int Answer() const { return m_answer; }
    // As a press of the button (the first press counts).
    void Press(int index);
    // Runs once, when the panel is answered.
    void SetAnsweredHook(std::function<void()> hook) { m_answered = std::move(hook); }
    // A box under a newer one leaves the keys to it.
    void SetTakesKeys(bool takes) { m_takesKeys = takes; }
    // "Cancel", else "No", else the last button.
    int CancelIndex() const;
    DialogButton* Button(size_t index) const;

    void Draw(GraphicsContext& context) override;
    bool OnKeyDown(int key, int modifiers) override;
    void HandleControlEvent(const CtrlEvent& event) override;

private:
    VFoundation::VObjectRef<VFont> m_font;
    VFoundation::VObjectRef<VFont> m_bold;
    VFoundation::SString m_heading;
    std::vector<std::string> m_lines;
    std::vector<VFoundation::SString> m_labels;
    std::vector<VObjectRef<DialogButton>> m_buttons;
    int m_height = 0;
    int m_answer = -1;
    bool m_takesKeys = true;
    std::function<void()> m_answered;
};

// One folder's entries as the file browser lists them: folders first, then
// the files the types allow, each group by name; hidden entries left out.
struct FolderEntry
{
    std::string name;
    bool isFolder = false;
};
std::vector<FolderEntry> ListFolder(const std::string& folder, const std::vector<std::string>& allowedTypes,
                                    bool allowsAllTypes, bool foldersOnly);

class FileBrowserPanel;

// The list of entries, rows of one height, scrolled by the wheel.
class FileListView : public Ctrl
{
public:
    static constexpr int kRowHeight = 20;
    explicit FileListView(FileBrowserPanel& owner) : m_owner(owner) {}
    void Draw(GraphicsContext& context) override;
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers) override;
    bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers) override;
    // The row's rectangle in the view; first visible row at the top.
    TRect<int> RowRect(size_t row) const;
    void ScrollTo(size_t row);
    size_t FirstRow() const { return m_first; }

private:
    int RowAt(const TPoint<int>& point) const;
    FileBrowserPanel& m_owner;
    size_t m_first = 0;
};

// The name field: draws the name; a press (or the dialog's start in a
// window) lays the root's edit box over it, whose text the name follows.
class FileNameField : public Ctrl, public ICtrlListener
{
public:
    explicit FileNameField(FileBrowserPanel& owner) : m_owner(owner) {}
    ~FileNameField() override;
    void Draw(GraphicsContext& context) override;
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    void HandleControlEvent(const CtrlEvent& event) override;
    // Shows the edit box over the field when the root has a host view.
    void BeginEditing();
    void EndEditing();
    // The edit box's text while it shows, else the panel's name.
    std::string CurrentText() const;

private:
    CtrlPopupEditBox* EditBox() const;
    FileBrowserPanel& m_owner;
    bool m_editing = false;
};

// The file browser: the title, a path bar of the folder's parents, the
// entries, the name field (not for folders), the type menu (a button that
// steps through the filters), "New Folder" when folders may be made, and
// "Cancel" and the confirming button. A double click opens a folder or
// confirms a file; Return confirms, Escape cancels.
class FileBrowserPanel : public Ctrl, public ICtrlListener
{
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 420;

    using Mode = FileDialog::PanelRequest::Mode;

    FileBrowserPanel() = default;
    ~FileBrowserPanel() override;
    void Build(Ctrl& parent, const FileDialog::PanelRequest& request);
    // Runs once, when the panel is confirmed or cancelled.
    void SetAnsweredHook(std::function<void()> hook) { m_answered = std::move(hook); }
    void SetTakesKeys(bool takes) { m_takesKeys = takes; }
    static TSize<int> PreferredSize() { return {kWidth, kHeight}; }

    // 0 while open, 1 confirmed (Chosen holds the paths), 2 cancelled.
    int State() const { return m_state; }
    const std::vector<VFoundation::SString>& Chosen() const { return m_chosen; }

    // --- What the user does, also for tests.
    void OpenFolder(const std::string& folder);
    const std::string& Folder() const { return m_folder; }
    const std::vector<FolderEntry>& Entries() const { return m_entries; }
    // A click on a row; with Command or Shift in the several-file dialog
    // the row joins or leaves the selection.
    void SelectRow(size_t row, int modifiers);
    void ActivateRow(size_t row);
    bool IsSelected(size_t row) const;
    const std::string& Name() const { return m_name; }
    void SetFileName(const std::string& name);
    // The type menu's choice; the list follows.
    void ChooseFilter(size_t index);
    size_t FilterIndex() const { return m_filterIndex; }
    // Makes "untitled folder" (numbered when taken) and selects it; false
    // when it could not be made.
    bool NewFolder();
    void Confirm();
    void Cancel();

    // The path bar: the folder and its parents, the top one first, each a
    // press target in the panel.
    struct PathSegment
    {
        std::string label;
        std::string folder;
        TRect<int> rect;
    };
    const std::vector<PathSegment>& PathSegments() const { return m_pathSegments; }
    DialogButton* ConfirmButton() const { return m_confirm.get(); }
    DialogButton* CancelButton() const { return m_cancel.get(); }
    DialogButton* NewFolderButton() const { return m_newFolder.get(); }
    DialogButton* TypeButton() const { return m_type.get(); }
    FileListView* List() const { return m_list.get(); }
    FileNameField* NameField() const { return m_nameField.get(); }
    bool HasNameField() const { return m_request.mode != Mode::kChooseFolder; }

    void Draw(GraphicsContext& context) override;
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnKeyDown(int key, int modifiers) override;
    void HandleControlEvent(const CtrlEvent& event) override;

private:
    void Relist();
    void BuildPathBar();
    void Finish(int state);
    std::string PathOf(const std::string& name) const;

    VFoundation::VObjectRef<VFont> m_font;
    VFoundation::VObjectRef<VFont> m_bold;
    FileDialog::PanelRequest m_request;
    std::string m_folder;
    std::vector<FolderEntry> m_entries;
    std::vector<bool> m_selected;
    std::string m_name;
    size_t m_filterIndex = 0;
    std::vector<std::string> m_allowedTypes;
    bool m_allowsAllTypes = true;
    int m_state = 0;
    bool m_takesKeys = true;
    std::function<void()> m_answered;
    std::vector<VFoundation::SString> m_chosen;
    std::vector<PathSegment> m_pathSegments;
    VObjectRef<FileListView> m_list;
    VObjectRef<FileNameField> m_nameField;
    VObjectRef<DialogButton> m_type;
    VObjectRef<DialogButton> m_newFolder;
    VObjectRef<DialogButton> m_cancel;
    VObjectRef<DialogButton> m_confirm;
    friend class FileListView;
    friend class FileNameField;
};

} // namespace VCtrl
