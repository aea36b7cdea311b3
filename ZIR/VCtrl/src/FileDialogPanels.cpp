/*
 * Builds and runs two drawn dialog panels, a message box with buttons and a file browser, from
 * plain controls. Build has to come first, since it makes the fonts, child controls and request
 * data the other methods read. Clicks and keys then arrive through the event handlers and end in
 * Press, Confirm or Cancel, which record the answer before a hook set from outside is run a single
 * time. The browser's list and name field keep a reference to the panel and read its entries,
 * selection and name directly, so a change to that state shows at their next draw.
 */
#include "FileDialogPanels.h"

#include "CtrlEvent.h"
#include "CtrlKeepAlive.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "GraphicsContext.h"
#include "Torva2_EditBox.h"
#include "VFont.h"
#include "VKeyCodes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

namespace VCtrl {

using VFoundation::SString;
namespace fs = std::filesystem;

namespace {

constexpr int kKeyEscape = 27;
const SColour kFace(236, 236, 236, 255);
const SColour kInk(28, 28, 30, 255);
const SColour kMuted(110, 110, 116, 255);
const SColour kEdge(170, 170, 176, 255);
const SColour kWhite(255, 255, 255, 255);
const SColour kAccent(52, 120, 246, 255);
const SColour kStripe(244, 245, 247, 255);
const SColour kFolder(96, 150, 220, 255);

// Each panel holds its own fonts: none outlives the library.
GraphicsContext::FontRef MakeFont(bool bold)
{
    return VFoundation::MakeRef<VFont>(SString(VFont::kDefaultFontName), bold ? 13 : 12, bold);
}

int TextWidth(const std::string& text, const VFont& font)
{
    return GraphicsContext::MeasureStringSize(SString(text), font).width;
}

// The text broken at blanks (and at its own line feeds) into lines no
// wider than width; a word wider than a line stands alone.
std::vector<std::string> Wrap(const std::string& text, int width, const VFont& font)
{
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    // Empty text yields no lines at all, while a blank line between paragraphs yields an empty
    // one: "a", a blank line and "b" give three lines. A line feed at the very end adds nothing.
    for (std::string paragraph; std::getline(paragraphs, paragraph);)
    {
        std::istringstream words(paragraph);
        std::string line;
        for (std::string word; words >> word;)
        {
            const std::string longer = line.empty() ? word : line + " " + word;
            // The test for an empty line lets an overlong first word through; without it an empty
            // line would be pushed ahead of that word.
            if (!line.empty() && TextWidth(longer, font) > width)
            {
                lines.push_back(line);
                line = word;
            }
            else
                line = longer;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string Lower(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127, hence the cast. The change is byte by byte, so it serves for comparing and sorting
    // names, not for showing them.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The control is initialised under the parent before the listener is attached. A listener added
// here has to be removed again by its owner, as both panels do in their destructors.
template <class T>
VObjectRef<T> Add(Ctrl& parent, const TRect<int>& rect, ICtrlListener* listener)
{
    VObjectRef<T> control = VFoundation::MakeRef<T>();
    control->Init(0, rect, &parent);
    if (listener) control->AddListener(listener, CtrlEvent::eValueChanged);
    return control;
}

// The caption doubles as the control's name; a caller wanting another name sets it afterwards, as
// the type button does.
VObjectRef<DialogButton> AddButton(Ctrl& parent, const TRect<int>& rect, const std::string& text,
                                   ICtrlListener* listener)
{
    VObjectRef<DialogButton> button = Add<DialogButton>(parent, rect, listener);
    button->SetIsMomentary(true);
    button->SetText(SString(text));
    button->SetName(SString(text));
    return button;
}

} // namespace

// --- DialogButton

void DialogButton::Draw(GraphicsContext& context)
{
    const TRect<int> bounds = GetBounds();
    // Dragging the pointer off a held button shows it as released again.
    const bool pressed = BoolValue() && IsPointerInside();
    const SColour fill = m_default ? (pressed ? SColour(34, 96, 210, 255) : kAccent)
                                   : (pressed ? SColour(210, 210, 214, 255) : kWhite);
    context.DrawRoundedRectSolid(bounds, 5, fill);
    if (!m_default) context.DrawRoundedRect(bounds, 5, kEdge, 1.0f, GraphicsContext::kLineStyleSolid);
    // Made at the first draw and kept, so later draws do not build a font again.
    if (!m_font) m_font = MakeFont(false);
    context.DrawText(bounds, GetText(), m_default ? kWhite : (IsEnabled() ? kInk : kMuted), m_font,
                     GraphicsContext::kAlignHCenter, GraphicsContext::kAlignVCenter);
}

// --- AlertPanel

namespace {
// The margin and the button height also place the file browser's controls, so a change here moves
// both panels.
constexpr int kMargin = 20;
constexpr int kLineHeight = 17;
constexpr int kButtonHeight = 24;
} // namespace

AlertPanel::~AlertPanel()
{
    // A button is held by reference and may outlive the panel if someone else holds it too, so the
    // panel takes itself off as listener.
    for (auto& button : m_buttons) button->RemoveListener(this);
}

namespace {
// The fixed parts add up to 104 and each line adds 17: three lines give 155. Draw starts the lines
// at 44, so they end at 95, and Build puts the buttons at 155 - 20 - 24 = 111. The 22 and 18 here
// must be kept in step with those two methods.
int AlertHeight(size_t lines)
{
    return kMargin + 22 + static_cast<int>(lines) * kLineHeight + 18 + kButtonHeight + kMargin;
}
} // namespace

TSize<int> AlertPanel::SizeFor(const SString& text)
{
    // Wraps with the same font and the same width of 380 as Build, so the size matches the
    // finished panel's without building one.
    return {kWidth, AlertHeight(Wrap(text.StdString(), kWidth - 2 * kMargin, *MakeFont(false)).size())};
}

void AlertPanel::Press(int index)
{
    // A second press, or an index outside the labels, changes nothing and does not run the hook.
    if (m_answer >= 0 || index < 0 || index >= static_cast<int>(m_labels.size())) return;
    // Stored before the hook runs, so the hook can already read Answer().
    m_answer = index;
    // The hook may take the panel out of the tree: it is held while it runs.
    const KeepAlive keep(this);
    std::function<void()> answered;
    // Moving the hook into a local empties the member, so it cannot run twice, and the function
    // stays alive for the call even if the hook sets another one.
    answered.swap(m_answered);
    if (answered) answered();
}

void AlertPanel::Build(Ctrl& parent, const SString& heading, const SString& text,
                       const std::vector<SString>& buttons)
{
    // The order matters: the font measures the text, the wrapped lines give the height, and the
    // height is needed by Init and for the button row.
    m_font = MakeFont(false);
    m_bold = MakeFont(true);
    m_heading = heading;
    m_labels = buttons;
    m_lines = Wrap(text.StdString(), kWidth - 2 * kMargin, *m_font);
    m_height = AlertHeight(m_lines.size());
    Init(0, {0, 0, kWidth, m_height}, &parent);
    // Buttons are laid out from the right edge towards the left. With two buttons of the minimum
    // width 80, the first sits at x = 320 and the second at 230, leaving a gap of 10.
    int right = kWidth - kMargin;
    const int top = m_height - kMargin - kButtonHeight;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const int width = std::max(80, TextWidth(buttons[i].StdString(), *m_font) + 28);
        VObjectRef<DialogButton> button = AddButton(*this, {right - width, top, width, kButtonHeight},
                                                    buttons[i].StdString(), this);
        button->SetDefault(i == 0);
        m_buttons.push_back(button);
        right -= width + 10;
    }
    // The root can only be found once Init has put the panel under its parent. Without a root the
    // panel is not registered for keys.
    if (CtrlRoot* root = GetRoot()) root->AddKeyEventControl(this);
}

int AlertPanel::CancelIndex() const
{
    return FileDialog::CancellingButton(m_labels);
}

DialogButton* AlertPanel::Button(size_t index) const
{
    // The panel keeps ownership; the pointer is only lent out.
    return index < m_buttons.size() ? m_buttons[index].get() : nullptr;
}

void AlertPanel::Draw(GraphicsContext& context)
{
    context.DrawRectSolid(GetBounds(), kFace);
    context.DrawText(TRect<int>(kMargin, kMargin, kWidth - 2 * kMargin, 20), m_heading, kInk, m_bold,
                     GraphicsContext::kAlignLeft, GraphicsContext::kAlignVCenter);
    int y = kMargin + 24;
    for (const std::string& line : m_lines)
    {
        context.DrawText(TRect<int>(kMargin, y, kWidth - 2 * kMargin, kLineHeight), SString(line), kInk, m_font,
                         GraphicsContext::kAlignLeft, GraphicsContext::kAlignVCenter);
        y += kLineHeight;
    }
    // The base class draws last, so that what it paints is not covered by the background.
    Ctrl::Draw(context);
}

bool AlertPanel::OnKeyDown(int key, int)
{
    // An answer may take the dialog away: it is held until this returns.
    const KeepAlive keep(this);
    // An answered panel, or one told not to take keys, reports the key as not handled.
    if (m_answer >= 0 || !m_takesKeys) return false;
    if (key == kKeyReturn) Press(0);
    else if (key == kKeyEscape) Press(CancelIndex());
    else return false;
    return true;
}

void AlertPanel::HandleControlEvent(const CtrlEvent& event)
{
    // An answer may take the dialog away: it is held until this returns.
    const KeepAlive keep(this);
    if (event.GetEventID() != CtrlEvent::eValueChanged || m_answer >= 0) return;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (event.GetSender() == m_buttons[i].get())
        {
            // Build fills the buttons in the order of the labels, so the position found here is
            // also the answer's index.
            Press(static_cast<int>(i));
            return;
        }
}

// --- Listing a folder

std::vector<FolderEntry> ListFolder(const std::string& folder, const std::vector<std::string>& allowedTypes,
                                    bool allowsAllTypes, bool foldersOnly)
{
    std::vector<std::string> types;
    // Types and file extensions are both lowered before they are compared, so case makes no
    // difference.
    for (const std::string& type : allowedTypes) types.push_back(Lower(type));
    std::vector<FolderEntry> entries;
    std::error_code error;
    // The error_code forms keep the iterator from throwing on file system errors: a folder that
    // cannot be opened gives an empty list, and an error midway ends the loop with the entries
    // found so far.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
    {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeError;
        // Links are followed, so a link to a folder is listed as a folder. The separate error code
        // keeps one unreadable entry from ending the whole loop; such an entry counts as a file.
        const bool isFolder = it->is_directory(typeError);
        if (!isFolder)
        {
            if (foldersOnly) continue;
            if (!allowsAllTypes &&
                std::find(types.begin(), types.end(), Lower(FileDialog::ExtensionOf(name))) == types.end())
                continue;
        }
        entries.push_back({std::move(name), isFolder});
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.isFolder != b.isFolder) return a.isFolder;
        const std::string la = Lower(a.name), lb = Lower(b.name);
        // Names that differ only in case fall back to the exact bytes, so "A.txt" comes before
        // "a.txt" whatever order the directory gave them in.
        return la != lb ? la < lb : a.name < b.name;
    });
    return entries;
}

// --- FileListView

TRect<int> FileListView::RowRect(size_t row) const
{
    // Both values become int before the subtraction, since unsigned ones would wrap for rows
    // scrolled off the top. With row 2 and first row 5 the result is -60.
    const int y = (static_cast<int>(row) - static_cast<int>(m_first)) * kRowHeight;
    return {0, y, GetRect().width, kRowHeight};
}

void FileListView::ScrollTo(size_t row)
{
    // Counts whole rows only, and at least one. The browser's list is 252 high and shows 12, so
    // scrolling to row 14 from the top makes row 3 the first one and row 14 the last whole one.
    const size_t visible = static_cast<size_t>(std::max(1, GetRect().height / kRowHeight));
    if (row < m_first) m_first = row;
    else if (row >= m_first + visible) m_first = row + 1 - visible;
    Invalidate();
}

int FileListView::RowAt(const TPoint<int>& point) const
{
    // Checked before dividing, because -5 / 20 rounds to 0 and would hit the first row.
    if (point.y < 0) return -1;
    const size_t row = m_first + static_cast<size_t>(point.y / kRowHeight);
    return row < m_owner.m_entries.size() ? static_cast<int>(row) : -1;
}

void FileListView::Draw(GraphicsContext& context)
{
    const TRect<int> bounds = GetBounds();
    context.DrawRectSolid(bounds, kWhite);
    const auto& entries = m_owner.m_entries;
    for (size_t row = m_first; row < entries.size(); ++row)
    {
        const TRect<int> rect = RowRect(row);
        // A row cut off by the lower edge is still drawn; only rows starting below it end the
        // loop.
        if (rect.y >= bounds.height) break;
        const bool selected = m_owner.IsSelected(row);
        if (selected) context.DrawRectSolid(rect, kAccent);
        else if (row % 2) context.DrawRectSolid(rect, kStripe);
        const SColour ink = selected ? kWhite : kInk;
        if (entries[row].isFolder)
            context.DrawRoundedRectSolid(TRect<int>(8, rect.y + 5, 14, 10), 2, selected ? kWhite : kFolder);
        else
            context.DrawRect(TRect<int>(10, rect.y + 4, 10, 12), selected ? kWhite : kMuted, 1.0f,
                             GraphicsContext::kLineStyleSolid);
        context.DrawText(TRect<int>(30, rect.y, rect.width - 36, rect.height), SString(entries[row].name), ink,
                         m_owner.m_font, GraphicsContext::kAlignLeft, GraphicsContext::kAlignVCenter);
    }
    context.DrawRect(bounds, kEdge, 1.0f, GraphicsContext::kLineStyleSolid);
}

bool FileListView::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    // An answer may take the dialog away: it is held until this returns.
    const KeepAlive keep(&m_owner);
    const int row = RowAt(point);
    // A press below the last entry is taken but leaves the selection as it is.
    if (row >= 0) m_owner.SelectRow(static_cast<size_t>(row), modifiers);
    return true;
}

bool FileListView::OnMouseLButtonDblClick(const TPoint<int>& point, int)
{
    // An answer may take the dialog away: it is held until this returns.
    const KeepAlive keep(&m_owner);
    const int row = RowAt(point);
    if (row >= 0) m_owner.ActivateRow(static_cast<size_t>(row));
    return true;
}

bool FileListView::OnMouseWheel(const TPoint<int>&, float delta, int)
{
    const size_t visible = static_cast<size_t>(std::max(1, GetRect().height / kRowHeight));
    const size_t count = m_owner.m_entries.size();
    // The last allowed first row leaves the list full: 30 entries with 12 visible give 18. When
    // all entries fit it is 0, as the unsigned subtraction would otherwise wrap.
    const size_t last = count > visible ? count - visible : 0;
    const int step = delta > 0 ? -3 : 3;
    // Signed arithmetic lets a step past the top go negative before it is clamped: from row 1,
    // three rows up gives -2 and then 0.
    const long next = std::clamp(static_cast<long>(m_first) + step, 0L, static_cast<long>(last));
    m_first = static_cast<size_t>(next);
    Invalidate();
    return true;
}

// --- FileNameField

FileNameField::~FileNameField()
{
    // The edit box was given this field as its listener, so it is put away before the field goes.
    // If the panel has already ended the editing, this does nothing.
    EndEditing();
}

CtrlPopupEditBox* FileNameField::EditBox() const
{
    // Null without a root or a host view. Callers treat that as no editing and fall back to the
    // panel's stored name.
    CtrlRoot* root = GetRoot();
    return root && root->GetHostView() ? root->GetPopupEditBox(false) : nullptr;
}

void FileNameField::Draw(GraphicsContext& context)
{
    const TRect<int> bounds = GetBounds();
    context.DrawRectSolid(bounds, kWhite);
    context.DrawRect(bounds, m_editing ? kAccent : kEdge, 1.0f, GraphicsContext::kLineStyleSolid);
    context.DrawText(TRect<int>(6, 0, bounds.width - 12, bounds.height), SString(m_owner.Name()), kInk, m_owner.m_font,
                     GraphicsContext::kAlignLeft, GraphicsContext::kAlignVCenter);
}

bool FileNameField::OnMouseLButtonDown(const TPoint<int>&, int)
{
    BeginEditing();
    return true;
}

void FileNameField::BeginEditing()
{
    CtrlPopupEditBox* box = EditBox();
    if (!box || m_editing) return;
    m_editing = true;
    // The edit box belongs to the root, so the offsets of the parents are added up to root
    // coordinates. The field at (70, 334) in a panel at (100, 50) directly under the root gives
    // (170, 384).
    TRect<int> rect = GetRect();
    for (Ctrl* parent = GetParent(); parent && parent != GetRoot(); parent = parent->GetParent())
    {
        rect.x += parent->GetRect().x;
        rect.y += parent->GetRect().y;
    }
    box->ShowEditBox(rect, nullptr, SString(m_owner.Name()), this);
    Invalidate();
}

void FileNameField::EndEditing()
{
    if (!m_editing) return;
    // Cleared before the box is hidden, so an event sent by the hiding finds the field no longer
    // editing and is ignored.
    m_editing = false;
    if (CtrlPopupEditBox* box = EditBox()) box->HideEditBox();
    Invalidate();
}

std::string FileNameField::CurrentText() const
{
    // While the box shows, the panel's stored name can lag behind the typing, so the text is read
    // from the platform field itself. The field is checked to be live before the pointer is used.
    if (CtrlPopupEditBox* box = m_editing ? EditBox() : nullptr)
        if (void* field = box->GetPlatformField(); field && Torva2_TextField::IsLive(field))
            return static_cast<Torva2_TextField*>(field)->Text();
    return m_owner.Name();
}

void FileNameField::HandleControlEvent(const CtrlEvent& event)
{
    // An answer may take the dialog away: it is held until this returns.
    const KeepAlive keep(&m_owner);
    if (!m_editing) return;
    if (event.GetEventID() == CtrlEvent::eValueChanged)
    {
        // Return in the field: the name as typed, then the dialog's confirm.
        m_owner.SetFileName(CurrentText());
        // This need not close the dialog: with an empty name, or the name of a folder, the panel
        // stays open and the field stays in editing.
        m_owner.Confirm();
    }
    else if (event.GetEventID() == CtrlEvent::eFocusLost)
    {
        // A press elsewhere or Escape: the name keeps what was typed, and
        // the next keys go to the dialog.
        m_owner.SetFileName(CurrentText());
        EndEditing();
    }
}

// --- FileBrowserPanel

namespace {
constexpr int kPathTop = 40;
constexpr int kListTop = 72;
// The 262 is the list's height of 252, set in Build, plus a gap of 10; the two have to change
// together.
constexpr int kRowTop = kListTop + 262;
constexpr int kButtonTop = FileBrowserPanel::kHeight - kMargin - kButtonHeight;
} // namespace

FileBrowserPanel::~FileBrowserPanel()
{
    // Done here while the panel's members still exist, because the field refers back to the panel
    // and may be held elsewhere.
    if (m_nameField) m_nameField->EndEditing();
    // Buttons that the mode or the request left out are null.
    for (DialogButton* button : {m_type.get(), m_newFolder.get(), m_cancel.get(), m_confirm.get()})
        if (button) button->RemoveListener(this);
}

void FileBrowserPanel::Build(Ctrl& parent, const FileDialog::PanelRequest& request)
{
    m_font = MakeFont(false);
    m_bold = MakeFont(true);
    // Copied before any control is made, since HasNameField and the filter code read the mode and
    // filters from it.
    m_request = request;
    m_allowedTypes = request.allowedTypes;
    m_allowsAllTypes = request.allowsAllTypes;
    // The several-file and folder modes take their answer from the rows, so a suggested name is
    // dropped there.
    m_name = request.mode == Mode::kOpenFiles || request.mode == Mode::kChooseFolder
                 ? std::string()
                 : request.suggestedName.StdString();
    Init(0, {0, 0, kWidth, kHeight}, &parent);
    m_list = VFoundation::MakeRef<FileListView>(*this);
    m_list->Init(0, {kMargin, kListTop, kWidth - 2 * kMargin, 252}, this);
    m_list->SetName(SString("list"));
    if (HasNameField())
    {
        m_nameField = VFoundation::MakeRef<FileNameField>(*this);
        m_nameField->Init(0, {kMargin + 50, kRowTop, 250, 22}, this);
        m_nameField->SetName(SString("name"));
    }
    if (!m_request.filters.empty() && m_request.mode != Mode::kChooseFolder)
    {
        m_type = AddButton(*this, {kWidth - kMargin - 190, kRowTop, 190, 22}, "", this);
        m_type->SetName(SString("type"));
        // Sets the types and the button's caption. The folder is still empty at this point, so no
        // listing is made until OpenFolder runs below.
        ChooseFilter(0);
    }
    int left = kMargin;
    if (m_request.canCreateFolders)
    {
        m_newFolder = AddButton(*this, {left, kButtonTop, 100, kButtonHeight}, "New Folder", this);
        left += 110;
    }
    const char* confirm = m_request.mode == Mode::kSaveFile ? "Save"
                          : m_request.mode == Mode::kChooseFolder ? "Choose"
                                                                   : "Open";
    m_confirm = AddButton(*this, {kWidth - kMargin - 90, kButtonTop, 90, kButtonHeight}, confirm, this);
    m_confirm->SetDefault(true);
    m_cancel = AddButton(*this, {kWidth - kMargin - 190, kButtonTop, 90, kButtonHeight}, "Cancel", this);
    if (CtrlRoot* root = GetRoot()) root->AddKeyEventControl(this);
    // Comes after the fonts and the list exist: it measures the path bar's labels and scrolls the
    // list to the top.
    OpenFolder(m_request.folder.StdString());
    // The suggested name, when it is an entry here, is selected.
    for (size_t row = 0; row < m_entries.size() && !m_name.empty(); ++row)
        if (m_entries[row].name == m_name && m_request.mode == Mode::kOpenFile) SelectRow(row, 0);
}

std::string FileBrowserPanel::PathOf(const std::string& name) const
{
    // Joining adds a separator only where one is needed, so "/" and "a" give "/a". An absolute
    // name would replace the folder altogether.
    return (fs::path(m_folder) / name).string();
}

void FileBrowserPanel::OpenFolder(const std::string& folder)
{
    std::error_code error;
    // Resolves links and ".." as far as the path exists, so "/a/../b" becomes "/b" when "/a" is a
    // plain folder, and the path bar shows real parents. On an error the text is used as given.
    // The file name is left alone, so a name typed for saving survives a change of folder.
    const fs::path canonical = fs::weakly_canonical(fs::path(folder), error);
    m_folder = error ? folder : canonical.string();
    Relist();
    BuildPathBar();
    Invalidate();
}

void FileBrowserPanel::Relist()
{
    m_entries = ListFolder(m_folder, m_allowedTypes, m_allowsAllTypes, m_request.mode == Mode::kChooseFolder);
    // The flags run parallel to the entries, and Confirm indexes both with one row number, so they
    // are renewed together. Every new listing therefore clears the selection.
    m_selected.assign(m_entries.size(), false);
    if (m_list)
    {
        m_list->ScrollTo(0);
        m_list->Invalidate();
    }
}

void FileBrowserPanel::BuildPathBar()
{
    m_pathSegments.clear();
    std::vector<std::string> folders;
    for (fs::path p(m_folder);; p = p.parent_path())
    {
        folders.push_back(p.string());
        // The root is its own parent and a relative path ends up empty; either one ends the loop.
        // "/a/b" gives "/a/b", "/a" and "/".
        if (p == p.parent_path() || p.empty()) break;
    }
    // The nearest parents when all do not fit.
    std::vector<PathSegment> segments;
    int width = 0;
    for (const std::string& folder : folders)
    {
        const std::string name = fs::path(folder).filename().string();
        PathSegment segment{name.empty() ? "/" : name, folder, {}};
        const int w = TextWidth(segment.label, *m_font) + 20;
        // Walks from the shown folder upwards and stops at the first label that would exceed 520.
        // With labels 200 wide, two fit, and the third would reach 608.
        if (width + w > kWidth - 2 * kMargin) break;
        width += w + 4;
        segment.rect = {0, kPathTop, w, 22};
        segments.push_back(segment);
    }
    // Collected nearest first, but shown with the top folder at the left, so the x positions can
    // only be given out after the reversal.
    std::reverse(segments.begin(), segments.end());
    int x = kMargin;
    for (PathSegment& segment : segments)
    {
        segment.rect.x = x;
        x += segment.rect.width + 4;
    }
    m_pathSegments = std::move(segments);
}

bool FileBrowserPanel::OnMouseLButtonDown(const TPoint<int>& point, int)
{
    // An answer may take the dialog away: it is held until this returns.
    const KeepAlive keep(this);
    for (const PathSegment& segment : m_pathSegments)
        if (point.x >= segment.rect.x && point.x < segment.rect.x + segment.rect.width && point.y >= segment.rect.y &&
            point.y < segment.rect.y + segment.rect.height)
        {
            // A copy, because OpenFolder rebuilds the segments that this loop and its reference
            // point into. For the same reason the method returns straight after the call.
            const std::string folder = segment.folder;
            OpenFolder(folder);
            return true;
        }
    return false;
}

void FileBrowserPanel::SelectRow(size_t row, int modifiers)
{
    if (row >= m_entries.size()) return;
    // Only the several-file mode can hold more than one selected row; in the others a click
    // replaces the selection whatever keys are held.
    const bool adds = m_request.mode == Mode::kOpenFiles &&
                      (modifiers & (CtrlEvent::kCommand | CtrlEvent::kShift)) != 0;
    if (adds)
        m_selected[row] = !m_selected[row];
    else
    {
        m_selected.assign(m_entries.size(), false);
        m_selected[row] = true;
    }
    const FolderEntry& entry = m_entries[row];
    // In the single-file and save modes the name decides the answer, so a click on a file copies
    // its name over. A click on a folder keeps the name already there.
    if (HasNameField() && !entry.isFolder && m_request.mode != Mode::kOpenFiles) SetFileName(entry.name);
    if (m_list)
    {
        m_list->ScrollTo(row);
        m_list->Invalidate();
    }
}

void FileBrowserPanel::ActivateRow(size_t row)
{
    if (row >= m_entries.size()) return;
    // Returns at once, since opening the folder replaces the entries and the row number no longer
    // means the same one.
    if (m_entries[row].isFolder) return OpenFolder(PathOf(m_entries[row].name));
    SelectRow(row, 0);
    Confirm();
}

bool FileBrowserPanel::IsSelected(size_t row) const
{
    // A row beyond the flags counts as not selected, which also covers a panel without a listing
    // yet.
    return row < m_selected.size() && m_selected[row];
}

void FileBrowserPanel::SetFileName(const std::string& name)
{
    m_name = name;
    if (m_nameField) m_nameField->Invalidate();
}

void FileBrowserPanel::ChooseFilter(size_t index)
{
    if (m_request.filters.empty()) return;
    // Wraps around, so the type button can pass the current index plus one: with three filters it
    // steps 0, 1, 2, 0. The check above keeps the divisor from being zero.
    m_filterIndex = index % m_request.filters.size();
    if (m_filterIndex == 0)
    {
        // The dialog's own rule: every filter's types, or all.
        m_allowedTypes = m_request.allowedTypes;
        m_allowsAllTypes = m_request.allowsAllTypes;
    }
    else
    {
        const FileDialog::FileFilter& filter = m_request.filters[m_filterIndex];
        m_allowsAllTypes = filter.IsAllFilesFilter();
        m_allowedTypes.assign(1, filter.extension.StdString());
    }
    if (m_type)
    {
        const FileDialog::FileFilter& filter = m_request.filters[m_filterIndex];
        m_type->SetText(filter.label.IsEmpty() ? filter.Pattern() : filter.label);
    }
    // Empty only while Build is still setting up; later a new filter lists the folder again and so
    // clears the selection.
    if (!m_folder.empty()) Relist();
}

bool FileBrowserPanel::NewFolder()
{
    if (!m_request.canCreateFolders) return false;
    std::string name = "untitled folder";
    std::error_code error;
    // Tries "untitled folder", then "untitled folder 2", "untitled folder 3" and so on. An error
    // while testing counts as a free name and ends the loop, leaving the failure to the creation
    // below.
    for (int n = 2; fs::exists(PathOf(name), error); ++n) name = "untitled folder " + std::to_string(n);
    // Creation also returns false when the folder has meanwhile come into being, so success means
    // that this call made it.
    if (!fs::create_directory(PathOf(name), error) || error) return false;
    Relist();
    // The new listing has sorted the folder in somewhere, so it is looked up by name. In the
    // folder mode, confirming next then chooses it.
    for (size_t row = 0; row < m_entries.size(); ++row)
        if (m_entries[row].name == name) SelectRow(row, 0);
    return true;
}

void FileBrowserPanel::Confirm()
{
    if (m_state) return;
    // Takes over text still being typed, so a click on the button counts the same as Return in the
    // field. The early returns below leave the dialog open.
    if (m_nameField) SetFileName(m_nameField->CurrentText());
    m_chosen.clear();
    switch (m_request.mode)
    {
    case Mode::kChooseFolder:
    {
        // The selected folder, else the folder shown.
        std::string chosen = m_folder;
        for (size_t row = 0; row < m_entries.size(); ++row)
            if (m_selected[row]) chosen = PathOf(m_entries[row].name);
        m_chosen.emplace_back(chosen);
        break;
    }
    case Mode::kOpenFiles:
        for (size_t row = 0; row < m_entries.size(); ++row)
            if (m_selected[row] && !m_entries[row].isFolder) m_chosen.emplace_back(PathOf(m_entries[row].name));
        // With only folders selected, or nothing, there is no answer to give yet.
        if (m_chosen.empty()) return;
        break;
    case Mode::kOpenFile:
    {
        if (m_name.empty()) return;
        // A typed path starting with a slash is used as it is, anything else is taken from the
        // shown folder: in "/tmp", "a.txt" becomes "/tmp/a.txt".
        const std::string path = m_name[0] == '/' ? m_name : PathOf(m_name);
        std::error_code error;
        // Naming a folder moves the browser into it instead of answering.
        if (fs::is_directory(path, error)) return OpenFolder(path);
        if (!fs::exists(path, error)) return;
        m_chosen.emplace_back(path);
        break;
    }
    case Mode::kSaveFile:
    {
        // A slash is refused, which keeps the typed name from pointing into another folder. Unlike
        // when opening, the file need not exist.
        if (m_name.empty() || m_name.find('/') != std::string::npos) return;
        const std::string path = PathOf(m_name);
        std::error_code error;
        if (fs::is_directory(path, error)) return OpenFolder(path);
        m_chosen.emplace_back(path);
        break;
    }
    }
    Finish(1);
}

void FileBrowserPanel::Cancel()
{
    if (m_state) return;
    // A cancelled dialog reports no paths.
    m_chosen.clear();
    Finish(2);
}

void FileBrowserPanel::Finish(int state)
{
    if (m_state != 0) return;
    if (m_nameField) m_nameField->EndEditing();
    // Set after the paths are filled in and before the hook, so the hook finds State() and
    // Chosen() complete. From here on Confirm, Cancel and further events are turned away.
    m_state = state;
    const KeepAlive keep(this);
    std::function<void()> answered;
    // Emptied before the call, as in AlertPanel::Press, so the hook runs at most once.
    answered.swap(m_answered);
    if (answered) answered();
}

void FileBrowserPanel::Draw(GraphicsContext& context)
{
    context.DrawRectSolid(GetBounds(), kFace);
    context.DrawText(TRect<int>(kMargin, 12, kWidth - 2 * kMargin, 20), m_request.title, kInk, m_bold,
                     GraphicsContext::kAlignLeft, GraphicsContext::kAlignVCenter);
    if (HasNameField())
        context.DrawText(TRect<int>(kMargin, kRowTop, 46, 22), SString("Name:"), kInk, m_font,
                         GraphicsContext::kAlignLeft, GraphicsContext::kAlignVCenter);
    for (size_t i = 0; i < m_pathSegments.size(); ++i)
    {
        const PathSegment& segment = m_pathSegments[i];
        // The last segment is the folder shown, so it gets the filled look.
        const bool last = i + 1 == m_pathSegments.size();
        context.DrawRoundedRectSolid(segment.rect, 5, last ? kAccent : kWhite);
        if (!last) context.DrawRoundedRect(segment.rect, 5, kEdge, 1.0f, GraphicsContext::kLineStyleSolid);
        context.DrawText(segment.rect, SString(segment.label), last ? kWhite : kInk, m_font,
                         GraphicsContext::kAlignHCenter, GraphicsContext::kAlignVCenter);
    }
    Ctrl::Draw(context);
}

bool FileBrowserPanel::OnKeyDown(int key, int)
{
    // An answer may take the dialog away: it is held until this returns.
    const KeepAlive keep(this);
    // False leaves the key unhandled once the dialog is answered or when keys are switched off for
    // it.
    if (m_state || !m_takesKeys) return false;
    if (key == kKeyReturn) Confirm();
    else if (key == kKeyEscape) Cancel();
    else return false;
    return true;
}

void FileBrowserPanel::HandleControlEvent(const CtrlEvent& event)
{
    // An answer may take the dialog away: it is held until this returns.
    const KeepAlive keep(this);
    if (event.GetEventID() != CtrlEvent::eValueChanged || m_state) return;
    const Ctrl* sender = event.GetSender();
    if (sender == m_confirm.get()) return Confirm();
    if (sender == m_cancel.get()) return Cancel();
    // The null test matters because this button may be absent, and an event without a sender would
    // otherwise match it.
    if (m_newFolder && sender == m_newFolder.get())
    {
        NewFolder();
        return;
    }
    if (m_type && sender == m_type.get()) return ChooseFilter(m_filterIndex + 1);
}

} // namespace VCtrl
