/*
 * Shows the browser's places as a one-column tree: fixed category rows, filled with the delegate's
 * entries when they are expanded. UpdateTreeToMatchDelegate drops the tree and builds it again
 * from m_expanded, so cells and nodes belong to the tree of the moment, and actions that lead to a
 * rebuild work on copies. Row events reach HandleControlEvent, which opens the entry or its menu.
 * A rename starts in BeginNameEdit, keeps its cell in m_nameEditCell and finishes in EndNameEdit.
 * The open categories are read from the options at construction and written back at destruction.
 */
#include "BrowserSourceList.h"

#include "Browser.h"
#include "BrowserHeader.h"
#include "BrowserSearchPane.h"
#include "BrowserSourceListCell.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "CtrlScrollView.h"
#include "Defines.h"
#include "FileDialog.h"
#include "IBrowserDelegate.h"
#include "MenuConstructor.h"
#include "Options.h"
#include "Paths.h"

#include <filesystem>
#include <string>

using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

V_IMPLEMENT_CLASS(BrowserSourceList, VCtrl::CtrlPanel)

namespace {

// Bound as a reference to an array of exactly this size, so a table with another number of names
// does not compile.
constexpr const char* const (&kCategories)[BrowserSourceList::kNumberOfCategories] = Defines::kBrowserSourceListCategories;

// Positions in kCategories, in the same order: CategoryIndex returns a table index that is
// compared with these values. The menu also tests ranges of them, so reordering changes which
// actions a row offers.
enum Category : int
{
    kContent = 0,
    kPlaces,
    kDrives,
    kFavourites,
    kSearches,
    kShortlists,
};

// What the list hears from its rows: clicks, and drags moved over them.
constexpr uint64_t kCellEvents = CtrlEvent::eMouseLButtonDown | CtrlEvent::eMouseRButtonDown | CtrlEvent::eDragMoved;

// The constructor reads and the destructor writes under this key. The category must be a valid
// index, as it is not checked here.
SString ExpandedKey(int category)
{
    return SString::WithFormat<64>(BrowserSourceList::kExpandedKey, kCategories[category]);
}

// A menu text naming the entry: in double quotes, or in single quotes when
// the name holds double quotes itself. The name is put in as it is.
std::string Quoted(const std::string& name)
{
    const char mark = name.find('"') == std::string::npos ? '"' : '\'';
    return std::string(1, mark) + name + mark;
}

// The text with its one "%s" replaced by the name, never read as a format.
std::string WithName(const char* text, const std::string& name)
{
    std::string out(text);
    // A text without "%s" comes back unchanged.
    const size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}

// Tells entry rows from category rows: a heading's cell is made by the column and is no
// BrowserSourceListCell, so it gives null, as does a null control.
BrowserSourceListCell* AsItemCell(VCtrl::Ctrl* control)
{
    return control && control->IsKindOfClass(BrowserSourceListCell::TheClass()) ? static_cast<BrowserSourceListCell*>(control)
                                                                               : nullptr;
}

} // namespace

const char* BrowserSourceList::CategoryName(int index)
{
    return index >= 0 && index < kNumberOfCategories ? kCategories[index] : nullptr;
}

// Exact match against the table; -1 for any other name. The third name gives 2, which is kDrives.
int BrowserSourceList::CategoryIndex(const SString& name)
{
    for (int i = 0; i < kNumberOfCategories; ++i)
        if (name == kCategories[i]) return i;
    return -1;
}

BrowserSourceList::BrowserSourceList(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    // A category with no stored state starts open.
    for (int i = 0; i < kNumberOfCategories; ++i) m_expanded[static_cast<size_t>(i)] = Options::ReadBoolean(ExpandedKey(i), true);
    // The list's own ground below the rows: the rows' panel colour.
    if (VObjectRef<VCtrl::CtrlStyle> ground = VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserSourceListItemStyle")))
        SetStyle(ground);
    SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    SetStyleAttribute(VCtrl::CtrlStyle::optDrawShadow, false);
    m_tree = VFoundation::MakeRef<Tree>();
    // The tree asks this list for cells and children through the delegate pointer, which the
    // destructor has to clear again.
    m_tree->m_delegate = this;
    m_tree->Initialize(nullptr, nullptr);
    m_tree->SetAllowsRowSelection(true);
    m_tree->SetAllowsMultiRowSelection(false);
    m_tree->SetAllowsColumnSelection(false);
    m_tree->SetAllowsMultiColumnSelection(false);
    m_tree->SetScrollBarMajorDimension(10);
    m_tree->SetHeaderHeight(0);
    m_tree->RemoveHeader();
    m_tree->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    if (VCtrl::CtrlScrollView* view = m_tree->GetScrollView()) view->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    if (VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserSourceListStyle")))
        m_tree->GetTableViewPanel()->SetStyle(style);
    m_tree->UpdateVerticalScrollDelta(20.0f);
    m_tree->SetRect(0, 0, 10, 10);
    AddChild(m_tree.get());
    m_tree->SetBoundsResizeMode(3);
    // An empty root until the first rebuild, so that m_root can be compared with a node's parent
    // from the start.
    m_root = std::make_shared<Node>();
}

BrowserSourceList::~BrowserSourceList()
{
    // The open state is stored here and not on each click; until then it lives in m_expanded.
    for (int i = 0; i < kNumberOfCategories; ++i) Options::WriteBoolean(ExpandedKey(i), m_expanded[static_cast<size_t>(i)]);
    if (m_delegate) m_delegate->UnRegisterChangeDelegate(this);
    if (m_mappedRoot) m_mappedRoot->GetDragMapper().UnregisterFileImportMapper(this, VString(), nullptr, this);
    if (m_tree)
    {
        // Cut before the columns go, so that nothing the tree does from here on calls back into a
        // list being destroyed.
        m_tree->m_delegate = nullptr;
        m_tree->RemoveAllColumns();
    }
}

void BrowserSourceList::SetDelegate(IBrowserDelegate* delegate)
{
    if (m_delegate && m_delegate != delegate) m_delegate->UnRegisterChangeDelegate(this);
    m_delegate = delegate;
    if (delegate) delegate->RegisterChangeDelegate(this);
    // Rebuilds for a null delegate too: the category rows stay, but NodeIsAboutToExpand then gives
    // them no entries.
    UpdateTreeToMatchDelegate();
}

VCtrl::CtrlTableColumn* BrowserSourceList::GetColumn() const
{
    return m_tree ? m_tree->GetTreeColumn() : nullptr;
}

int BrowserSourceList::GetScrollPosition() const
{
    const VCtrl::Ctrl* content = m_tree ? m_tree->GetScrollingControl() : nullptr;
    // The content moves up as the list scrolls down, so its Y is negated: content at -60 means a
    // scroll position of 60. No content counts as 0.
    return content ? -content->Y() : 0;
}

void BrowserSourceList::SetScrollPosition(int y)
{
    if (m_tree) m_tree->ScrollTo(0, std::max(0, y));
}

// Rebuilds the whole tree from m_expanded and the delegate. Afterwards cells and nodes fetched
// earlier no longer belong to the tree, so callers look them up again or hold copies. The scroll
// position is not kept here; callers that care save and restore it.
void BrowserSourceList::UpdateTreeToMatchDelegate()
{
    if (!m_tree) return;
    // Set for the length of the rebuild, so each way out below has to clear it.
    m_rebuilding = true;
    // The cell being renamed belongs to the tree that is about to go.
    m_nameEditCell.reset();
    // The columns go before the root is replaced, because their cells refer to its nodes by plain
    // pointer.
    m_tree->RemoveAllColumns();
    m_root = std::make_shared<Node>();
    VObjectRef<Tree::Column> column = m_tree->AddRootColumn(m_root.get(), SString("Items"), kColumnWidth, 0,
                                                             VCtrl::CtrlTableColumn::kNoMaximumWidth);
    if (!column)
    {
        m_rebuilding = false;
        return;
    }
    column->SetChildDimension(kRowHeight);
    column->SetStyleAttribute(VCtrl::CtrlStyle::optDrawShadow, false);
    column->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    const VObjectRef<VCtrl::CtrlStyle> itemStyle =
        VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserSourceListItemStyle"));
    for (int i = 0; i < kNumberOfCategories; ++i)
    {
        Node* node = m_root->AddNewChild();
        // The table name serves as path and as name; the name is what later tells the category, in
        // CategoryIndex.
        node->payload.SetPath(SString(kCategories[i]));
        node->payload.SetName(SString(kCategories[i]));
        VObjectRef<VCtrl::CtrlCell> cell = column->MakeCellForNode(node);
        if (!cell) continue;
        cell->SetParent(column.get());
        if (itemStyle) cell->SetStyle(itemStyle);
        cell->SetText(SString(kCategories[i]));
        cell->AddListener(this, kCellEvents);
        // A closed category gets no entries yet: the delegate is asked for them in
        // NodeIsAboutToExpand.
        if (m_expanded[static_cast<size_t>(i)])
        {
            m_tree->ExpandCell(cell);
            // The disclosure button is set as well, so that it agrees with the open row.
            if (auto* header = dynamic_cast<Tree::Cell*>(cell.get()))
                if (VCtrl::CtrlDisclosureButton* button = header->GetDisclosureButton()) button->SetValue(true);
        }
    }
    m_rebuilding = false;
    Invalidate();
}

bool BrowserSourceList::DoesNodeHaveChildren(Node* node) const
{
    if (!node) return false;
    // A category counts as having children even when it turns out empty, since its entries are not
    // loaded before it is opened. The parent is tested as well, so an entry that happens to be
    // named like a category does not pass.
    if (CategoryIndex(SString(node->payload.GetName())) >= 0 && node->parent == m_root.get()) return true;
    const SString shortlists = Paths::GetShortlistsPath(false);
    const std::string path = node->payload.GetPath().StdString();
    std::error_code error;
    // Below the categories, a folder under the shortlists path can open. An empty shortlists path
    // is ruled out first, because every path begins with the empty string. With the error code, a
    // path that cannot be read gives false instead of throwing.
    return !shortlists.IsEmpty() && path.rfind(shortlists.StdString(), 0) == 0 &&
           std::filesystem::is_directory(path, error);
}

void BrowserSourceList::NodeIsAboutToExpand(Node* node)
{
    // Children already there are kept, so closing and opening a category again does not double its
    // entries. One that came back empty is asked for again at the next opening.
    if (!node || !m_delegate || node->parent != m_root.get() || !node->children.empty()) return;
    const SString category(node->payload.GetName());
    if (CategoryIndex(category) < 0) return;
    IBrowserDelegate::BrowserObjectArray objects;
    m_delegate->GetBrowserObjectsOfType(objects, category);
    for (size_t i = 0; i < objects.Count(); ++i)
        if (const BrowserObject* object = objects.ObjectPtrAtIndex(i)) node->AddNewChild(*object);
}

VObjectRef<VCtrl::CtrlCell> BrowserSourceList::GetCellForNodeAndColumn(Node* node, ColumnRef column)
{
    if (!node || !column) return {};
    VObjectRef<BrowserSourceListCell> cell = BrowserSourceListCell::NewTyped();
    cell->m_node = node;
    cell->UpdateDisclosureButton();
    cell->AddListener(this, kCellEvents);
    cell->SetRect(20, 0, m_tree ? m_tree->Width() : kColumnWidth, kRowHeight);
    cell->SetText(SString(node->payload.GetName()));
    if (VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserSourceListItemStyle")))
        cell->SetStyle(style);
    return VFoundation::VObjectRefCast<VCtrl::CtrlCell>(cell);
}

void BrowserSourceList::NodeDidExpand(Node* node)
{
    // Entries below a category give -1 here, even with a category's name, and leave the stored
    // state alone.
    const int category = node && node->parent == m_root.get() ? CategoryIndex(SString(node->payload.GetName())) : -1;
    if (category < 0) return;
    m_expanded[static_cast<size_t>(category)] = true;
    if (m_tree) m_tree->UpdateLayout();
}

void BrowserSourceList::NodeDidContract(Node* node)
{
    const int category = node && node->parent == m_root.get() ? CategoryIndex(SString(node->payload.GetName())) : -1;
    if (category < 0) return;
    m_expanded[static_cast<size_t>(category)] = false;
}

// The category is the name of the row's parent. A null cell, a cell without a node, a category row
// and an entry whose parent is no category all give kErrorCategory, so callers must be ready for
// that.
SString BrowserSourceList::GetSourceListCategoryStringForCell(const BrowserSourceListCell* cell) const
{
    const Node* node = cell ? cell->m_node : nullptr;
    if (!node || !node->parent || node->parent == m_root.get()) return SString(kErrorCategory);
    const SString parent(node->parent->payload.GetName());
    return CategoryIndex(parent) >= 0 ? parent : SString(kErrorCategory);
}

// ---- events

void BrowserSourceList::ClearRowHighlight()
{
    if (m_tree && m_tree->GetTableViewPanel())
    {
        // Row -1 stands for no row.
        m_tree->GetTableViewPanel()->HighlightRow(-1);
        m_tree->Invalidate();
    }
}

void BrowserSourceList::HighlightRowOf(VCtrl::Ctrl* cell)
{
    VCtrl::CtrlTableColumn* column = GetColumn();
    auto* asCell = dynamic_cast<VCtrl::CtrlCell*>(cell);
    // A column implies a tree, since GetColumn returns null without one, so m_tree needs no test
    // of its own here.
    if (!column || !asCell || !m_tree->GetTableViewPanel()) return;
    m_tree->GetTableViewPanel()->HighlightRow(static_cast<int>(column->GetRowIndexOfCell(VObjectRef<VCtrl::CtrlCell>(asCell))));
    m_tree->Invalidate();
}

void BrowserSourceList::HandleControlEvent(const CtrlEvent& event)
{
    VCtrl::Ctrl* sender = event.GetSender();
    switch (event.GetEventID())
    {
    case CtrlEvent::eMouseLButtonDown:
        ClearRowHighlight();
        // A click on a category row ends here with the highlight cleared; only entry rows open
        // something.
        if (AsItemCell(sender)) HandleObjectSelection(sender);
        return;
    case CtrlEvent::eMouseRButtonDown:
        // Category rows pass this test too, but LaunchItemMenu finds no entry in them and takes
        // the highlight off again.
        if (dynamic_cast<VCtrl::CtrlCell*>(sender) && sender->GetParent() == GetColumn())
        {
            HighlightRowOf(sender);
            LaunchItemMenu(event.GetPoint(), sender);
        }
        return;
    case CtrlEvent::eMouseRButtonUp:
    case CtrlEvent::eFocusLost: ClearRowHighlight(); return;
    case CtrlEvent::eDragMoved:
        // Several paths from outside are offered to every control, so the
        // mapper moves them over the row, not the list: the row tells us.
        if (sender && sender->GetParent() == GetColumn())
        {
            const VCtrl::TPoint<int> row = sender->AbsoluteOffset();
            const VCtrl::TPoint<int> me = AbsoluteOffset();
            // From the row's coordinates to the list's: with the row at (30, 80), the list at (10,
            // 20) and the pointer at (5, 6) in the row, the result is (25, 66).
            const VCtrl::TPoint<int> at(event.GetPoint().x + row.x - me.x, event.GetPoint().y + row.y - me.y);
            FollowDrag(nullptr, event.GetUserValue().ValueAsObject(), at);
        }
        return;
    default: break;
    }
    if (event.GetEventID() == CtrlEvent::eCustom || event.GetEventID() == CtrlEvent::eValueChanged)
    {
        SString text;
        event.GetUserValue().ValueAsString(text);
        // The header's other value changes (the search pane's switch) name
        // no shortlist and leave the tree as the musician set it.
        if (text.IsEmpty()) return;
        // The sender's class tells which category holds the new entry: the header names a
        // shortlist, the search pane a search.
        if (sender && sender->IsKindOfClass(BrowserHeader::TheClass()))
            BeginNameEdit(SString(Defines::kBrowserSourceListCategoryShortlists), text);
        else if (sender && sender->IsKindOfClass(BrowserSearchPane::TheClass()))
            BeginNameEdit(SString(Defines::kBrowserSourceListCategorySearches), text);
    }
}

void BrowserSourceList::HandleObjectSelection(VCtrl::Ctrl* control)
{
    BrowserSourceListCell* cell = AsItemCell(control);
    const BrowserObject* object = cell ? cell->GetObject() : nullptr;
    if (!object || !m_delegate) return;
    // The flag says how the path was when the entry was loaded; a folder that
    // went since is caught here too, rather than sending the list elsewhere.
    std::error_code error;
    // With the error code, a path that cannot be examined counts as missing instead of throwing.
    if (!object->GetPathExists() || !std::filesystem::exists(object->GetPath().StdString(), error))
    {
        VCtrl::FileDialog::AlertBox(this, WithName(kUnavailableAlert, object->GetPath().StdString()).c_str());
        return;
    }
    const SString category = GetSourceListCategoryStringForCell(cell);
    switch (CategoryIndex(category))
    {
    case kContent:
    case kPlaces:
    case kDrives:
    case kFavourites: m_delegate->NavigateToPath(SString(object->GetPath()), true); break;
    case kSearches: m_delegate->DisplaySearchResults(SString(object->GetPath())); break;
    // A shortlist is opened by its name, the other entries by their path.
    case kShortlists: m_delegate->DisplayShortlist(SString(object->GetName())); break;
    default: VCtrl::FileDialog::AlertBox(this, kNoParentAlert); break;
    }
}

void BrowserSourceList::LaunchItemMenu(const VCtrl::TPoint<int>& point, VCtrl::Ctrl* control)
{
    BrowserSourceListCell* cell = AsItemCell(control);
    VCtrl::CtrlRoot* root = GetRoot();
    const int category = cell ? CategoryIndex(GetSourceListCategoryStringForCell(cell)) : -1;
    if (!cell || category < 0 || !root || !cell->GetObject())
    {
        ClearRowHighlight();
        return;
    }
    const VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, {});
    if (!menu) return;
    // The entry as it is now: the tree is rebuilt under the menu's actions.
    const BrowserObject object = *cell->GetObject();
    const std::string name = object.GetName().StdString();
    const std::weak_ptr<Ctrl* const> self = WeakSelf();
    // Wraps a menu action: nothing runs if the list has gone by the time the item is chosen, and
    // the row's highlight is cleared after the action.
    const auto done = [this, self](std::function<void()> action) {
        return [this, self, action](const CtrlEvent&) {
            if (self.expired()) return;
            action();
            ClearRowHighlight();
        };
    };
    // What a row offers depends on its category. A drive can be revealed and nothing else; a
    // content folder can be removed, revealed and coloured, but not renamed; a favourite has all
    // four; searches and shortlists have all but the reveal, plus their own items below.
    const bool removes = category != kPlaces && category != kDrives;
    const bool reveals = category <= kFavourites;
    const bool names = category >= kFavourites;
    const bool colours = category == kContent || category >= kFavourites;
    if (removes)
        menu->AddItem(SString(("Remove " + Quoted(name)).c_str()), done([this, object] { RemoveNode(&object); }), true,
                      nullptr);
    if (reveals)
        menu->AddItem(SString(("Reveal " + Quoted(name) + " in " + Defines::kHostFileBrowserName).c_str()),
                      done([path = SString(object.GetPath())] { VCtrl::FileDialog::NavigateToItemInFileBrowser(path); }),
                      true, nullptr);
    if (names || colours) menu->AddDivider();
    // Keeps the cell alive until the item is chosen, which may be after the tree has dropped it.
    VObjectRef<BrowserSourceListCell> held(cell);
    if (names)
        menu->AddItem(SString("Set name..."), done([this, held]() mutable { BeginNameEdit(held); }), true, nullptr);
    // This callback receives the colour and not an event, so it cannot go through the wrapper and
    // does the same check and clearing itself.
    if (colours)
        MenuConstructor::AddColourLabelMenu(*menu, [this, self, object](const VCtrl::SColour& colour) {
            if (self.expired() || !m_delegate) return;
            m_delegate->SetColourOfBrowserObject(
                object, VCtrl::VColour(colour.iRed(), colour.iGreen(), colour.iBlue(), colour.iAlpha()));
            UpdateTreeToMatchDelegate();
            ClearRowHighlight();
        });
    if (category == kSearches)
    {
        menu->AddDivider();
        menu->AddItem(SString("Refresh search"), done([this, object] { RefreshSearch(&object); }), true, nullptr);
    }
    if (category == kShortlists)
    {
        menu->AddDivider();
        const SString shortlist = cell->GetText();
        for (bool favourite : {false, true})
            menu->AddItem(SString(favourite ? "Export to folder and add as favourite" : "Export to folder"),
                          done([this, shortlist, favourite] {
                              if (m_delegate) m_delegate->ExportShortlist(shortlist, favourite);
                          }),
                          true, nullptr);
    }
    menu->Appear(point, cell, 0);
    // Closed without a choice: the highlight goes too.
    if (VCtrl::Ctrl* blanker = menu->GetParent())
        blanker->SetListener(CtrlEvent::eFocusLost, [this, self](const CtrlEvent&) {
            if (!self.expired()) ClearRowHighlight();
        });
}

void BrowserSourceList::RemoveNode(const BrowserObject* object)
{
    if (!object || !m_delegate) return;
    // The question may be answered after the caller's object has gone, so the answer works on this
    // copy.
    const BrowserObject held = *object;
    const std::weak_ptr<Ctrl* const> self = WeakSelf();
    VCtrl::FileDialog::DialogYesNo(this, WithName(kRemoveQuestion, held.GetName().StdString()).c_str(),
                                   [this, self, held](int answer) {
                                       // List and delegate are both tested at the time of the
                                       // answer, as either may have changed while the question was
                                       // open.
                                       if (self.expired() || answer != VCtrl::FileDialog::kYes || !m_delegate) return;
                                       m_delegate->RemoveItemsFromBrowserObjectArrays(held);
                                       // The entry is taken from the delegate first; the rebuild
                                       // then reads the lists without it.
                                       UpdateTreeToMatchDelegate();
                                       Invalidate();
                                   });
}

void BrowserSourceList::RefreshSearch(const BrowserObject* object)
{
    if (!object) return;
    Browser* page = nullptr;
    // The list has no pointer to the search pane, so it climbs to the browser page and looks for
    // the pane among the page's descendants. Outside a page nothing happens.
    for (VCtrl::Ctrl* up = GetParent(); up && !page; up = up->GetParent())
        if (up->IsKindOfClass(Browser::TheClass())) page = static_cast<Browser*>(up);
    if (!page) return;
    // Listeners hear of the refresh before the search is started. The event carries no text.
    NotifyListeners(CtrlEvent::eValueChanged);
    std::vector<VObjectRef<VCtrl::Ctrl>> panes;
    page->GetChildrenWithClass(BrowserSearchPane::TheClass(), panes, true);
    if (!panes.empty()) static_cast<BrowserSearchPane*>(panes.front().get())->ResearchFile(object->GetPath());
}

// ---- renaming

VCtrl::CtrlCell* BrowserSourceList::FindCellWithText(const SString& text) const
{
    VCtrl::CtrlTableColumn* column = GetColumn();
    if (!column) return nullptr;
    for (unsigned row = 0; row < static_cast<unsigned>(column->ChildCtrlCount()); ++row)
    {
        VObjectRef<VCtrl::CtrlCell> cell = column->GetCellAt(row);
        // The first match from the top wins, and category rows count too. The pointer is not
        // owning and is good until the next rebuild.
        if (cell && cell->GetText() == text) return cell.get();
    }
    return nullptr;
}

VCtrl::CtrlCell* BrowserSourceList::FindHeaderCell(const SString& category) const
{
    VCtrl::CtrlTableColumn* column = GetColumn();
    if (!column) return nullptr;
    for (unsigned row = 0; row < static_cast<unsigned>(column->ChildCtrlCount()); ++row)
    {
        VObjectRef<VCtrl::CtrlCell> cell = column->GetCellAt(row);
        // Entry rows are passed over, so a folder named like a category is not taken for the
        // heading.
        if (cell && !AsItemCell(cell.get()) && cell->GetText() == category) return cell.get();
    }
    return nullptr;
}

void BrowserSourceList::BeginNameEdit(const SString& category, const SString& name)
{
    const int index = CategoryIndex(category);
    if (index < 0) return;
    // Opened before the rebuild, which reads this flag: in a closed category the entry would have
    // no row to edit.
    m_expanded[static_cast<size_t>(index)] = true;
    const int scroll = GetScrollPosition();
    UpdateTreeToMatchDelegate();
    SetScrollPosition(scroll);
    VCtrl::CtrlTableColumn* column = GetColumn();
    BrowserSourceListCell* found = nullptr;
    // Within the category: a favourite may share the new shortlist's name.
    for (unsigned row = 0; column && !found && row < static_cast<unsigned>(column->ChildCtrlCount()); ++row)
    {
        BrowserSourceListCell* cell = AsItemCell(column->GetCellAt(row).get());
        if (cell && cell->GetText() == name && GetSourceListCategoryStringForCell(cell) == category) found = cell;
    }
    // With no such entry the tree has still been rebuilt and the category stays open, but no edit
    // starts.
    if (!found) return;
    // Scrolled so that the cell's top shows.
    const int top = found->Y();
    const int visible = m_tree->GetScrollView() ? m_tree->GetScrollView()->Height() : Height();
    // A row cut off at either edge is brought to the top. With 100 visible from position 0, a row
    // 20 high at 90 ends at 110, so the list scrolls to 90; a row at 70 stays where it is.
    if (top < GetScrollPosition() || top + found->Height() > GetScrollPosition() + visible) SetScrollPosition(top);
    VObjectRef<BrowserSourceListCell> cell(found);
    BeginNameEdit(cell);
}

void BrowserSourceList::BeginNameEdit(VObjectRef<BrowserSourceListCell>& cell)
{
    VCtrl::CtrlRoot* root = GetRoot();
    VCtrl::CtrlPopupEditBox* box = root ? root->GetFieldEditor() : nullptr;
    if (!cell || !box) return;
    // Remembers which entry the typed name is for; EndNameEdit does nothing without it.
    m_nameEditCell = cell;
    const std::weak_ptr<Ctrl* const> self = WeakSelf();
    box->SetListener(CtrlEvent::eValueChanged, [this, self, root](const CtrlEvent& event) {
        if (self.expired()) return;
        SString typed;
        event.GetUserValue().ValueAsString(typed);
        // The name is applied before the box is hidden. Hiding it may take the focus, and the
        // listener below would then forget the cell before the name was used.
        EndNameEdit(typed);
        root->HideFieldEditBox();
    });
    box->SetListener(CtrlEvent::eFocusLost, [this, self, root](const CtrlEvent&) {
        // Losing the focus abandons the edit: the typed text is dropped.
        if (!self.expired()) m_nameEditCell.reset();
        root->HideFieldEditBox();
    });
    const VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString("FieldEditorStyle"));
    // Placed by the cell's position on the root, so any scrolling has to be done before this.
    box->ShowEditBox(cell->AbsRect(), cell->GetText(), style.get(), nullptr, false);
}

void BrowserSourceList::EndNameEdit(const SString& text)
{
    if (!m_nameEditCell || !m_delegate) return;
    const BrowserObject* object = m_nameEditCell->GetObject();
    if (!object)
    {
        m_nameEditCell.reset();
        return;
    }
    // Copied, and the cell released, before the delegate is called: a change of name may rebuild
    // the tree and take the entry with it.
    const BrowserObject copy = *object;
    m_nameEditCell.reset();
    const int scroll = GetScrollPosition();
    m_delegate->SetNameOfBrowserObject(copy, text);
    // Puts the list back where it was, should the renaming have moved it.
    SetScrollPosition(scroll);
}

// ---- drawing

void BrowserSourceList::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    // An empty name means that no category is marked as the drop target.
    if (m_dropHighlight.IsEmpty()) return;
    // Looked up by name on each drawing, so the mark survives a rebuild, which makes new cells.
    VCtrl::CtrlCell* cell = FindHeaderCell(m_dropHighlight);
    if (!cell) return;
    const VCtrl::TPoint<int> at = cell->AbsoluteOffset();
    const VCtrl::TPoint<int> me = AbsoluteOffset();
    // Drawn over the panel at half opacity, in the list's own coordinates.
    const VCtrl::SColour fill = VCtrl::SColour(VCtrl::VColour::StandardControlHighlight()).GetAlphaCopy(0.5f);
    context.DrawRectSolid(VCtrl::TRect<int>(at.x - me.x, at.y - me.y, cell->Width(), cell->Height()), fill);
}
