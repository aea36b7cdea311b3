/*
 * Lists the registry's named styles in a table and turns clicks there into changes on the live
 * style objects. BuildStyleTable makes one row per style, with a text box that renames it and a
 * button that opens a pop-up for its parents; selecting a single row puts that style in the editor
 * alongside. Cells refer to styles by name and row number, so handlers look the style up again
 * when they run. Adding and deleting rebuild the table, while renames and parent changes rewrite
 * its texts in place. Controls call back into the panel, which is why the destructors unhook them.
 */
#include "CtrlStyleInspector.h"

#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlLayoutBox.h"
#include "CtrlListBox.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlStyleEditor.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTableViewPanel.h"
#include "CtrlTextBox.h"
#include "DynamicChildren.h"
#include "FileDialog.h"

#include <algorithm>
#include <functional>
#include <string>

namespace VCtrl {

using VFoundation::SString;
using VFoundation::VClass;
using StyleRef = VObjectRef<CtrlStyle>;
using Registry = VFoundation::NamedObject<CtrlStyle>;

V_IMPLEMENT_CLASS(CtrlStyleInspector, CtrlPanel)
V_IMPLEMENT_CLASS_NAMED(CtrlStyleInspector::CtrlParentInspector, CtrlPanel, "CtrlParentInspector")

namespace {

// Counts the plain name as well as the numbered ones, so AddNewStyle forms at most 49 numbered
// names.
constexpr int kMaxCandidates = 50;

VObjectRef<CtrlButton> MakeSmallButton(const char* text, Ctrl* parent)
{
    VObjectRef<CtrlButton> button = MakeDynamicChild<CtrlButton>({0, 0, 15, 15}, parent);
    button->SetText(SString(text));
    // These buttons give commands and hold no state, so a press must not leave them switched on.
    button->SetIsMomentary(true);
    return button;
}

// A row of small buttons side by side.
VObjectRef<CtrlLayoutBox> MakeButtonRow(const TRect<int>& rect, Ctrl* parent)
{
    VObjectRef<CtrlLayoutBox> row = MakeDynamicChild<CtrlLayoutBox>(rect, parent);
    row->SetSpacing(2, 0, 0, 0, 0, false);
    return row;
}

// A cell hosting the control, after the column's last row.
void AppendHost(CtrlTableColumn& column, Ctrl& hosted) { AppendCellHost(column).SetHostedControl(&hosted); }

// The named styles in registry order, the unnamed skipped.
std::vector<StyleRef> NamedStyles()
{
    // Holding references keeps the listed styles alive while a caller changes the registry or the
    // table.
    std::vector<StyleRef> styles;
    const auto all = Registry::GetAllRegisteredObjects();
    for (uint64_t i = 0; i < all.Count(); ++i)
    {
        StyleRef style = all[i];
        if (style && !style->GetObjectName().IsEmpty()) styles.push_back(style);
    }
    return styles;
}

// The empty name is ruled out before the lookup, so an unnamed style can't count as a match.
bool IsNamedStyle(const SString& name) { return !name.IsEmpty() && CtrlStyle::FindStyleWithName(name); }

// The shared menu of the root, hidden and emptied.
VObjectRef<CtrlOptionMenu> FreshMenu(const Ctrl& owner)
{
    // A control outside a root gets an empty reference, and the callers then show no menu. The
    // menu belongs to the root, so filling it replaces whatever it offered before.
    CtrlRoot* root = owner.GetRoot();
    return root ? root->GetOptionMenu(true, true, true, StyleRef()) : VObjectRef<CtrlOptionMenu>();
}

void ShowBelow(CtrlOptionMenu& menu, const CtrlButton& button)
{
    // The rectangle is relative to the button's parent, so that parent is passed along with the
    // point. A button at y 0 and 15 high gives a point at y 15.
    const TRect<int> r = button.GetRect();
    menu.Appear({r.x, r.y + r.height}, button.GetParent(), 0);
}

// Walks the whole tree under the control but leaves the control's own style alone. Only the
// directly assigned style is compared, so a control whose style merely has a dead one among its
// parents is untouched. Clearing the assignment matters because the control's reference would keep
// a deleted style in use after it left the registry.
void ResetStylesBelow(Ctrl& control, const std::vector<StyleRef>& dead)
{
    for (const auto& child : control.Children())
    {
        if (!child) continue;
        const StyleRef& assigned = child->GetAssignedStyle();
        if (assigned && std::find(dead.begin(), dead.end(), assigned) != dead.end()) child->SetStyle(StyleRef());
        ResetStylesBelow(*child, dead);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The parent pop-up

CtrlStyleInspector::CtrlParentInspector::CtrlParentInspector(VClass* cls)
    : CtrlAnchorPanel(StyleRef(), cls ? cls : TheClass())
{
    SetAnchorPoint(10, Top, 20);
    m_parentList = MakeDynamicChild<CtrlListBox>({10, 10, 100, 100}, this);
    m_parentList->SetAxisResizeModes({{FixedNear, 25.0f}, {FixedNear, 5.0f}, {FixedNear, 25.0f}, {FixedNear, 5.0f}});
    m_parentList->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    m_parentList->SetShowsSelectedLine(true);
    m_parentList->SetSupportsMouseSelection(true);
    m_parentList->SetLineHeight(16);
    m_parentList->SetWrapsText(false, 0);

    VObjectRef<CtrlLayoutBox> row = MakeButtonRow({10, 20, 64, 15}, this);
    // The list stops 25 above the bottom edge. The row starts 20 above it and is 15 high, which
    // leaves a gap of 5 both over and under the buttons.
    row->SetAxisResizeModes({{FixedFar, 20.0f}, {FixedNear, 5.0f}, {FixedNear, 5.0f}, {None, 0.0f}});
    m_addParentButton = MakeSmallButton("+", row.get());
    m_removeParentButton = MakeSmallButton("-", row.get());
    m_moveParentUpButton = MakeSmallButton("^", row.get());
    m_moveParentDownButton = MakeSmallButton("v", row.get());
    for (CtrlButton* button :
         {m_addParentButton.get(), m_removeParentButton.get(), m_moveParentUpButton.get(), m_moveParentDownButton.get()})
        button->AddListener(this, CtrlEvent::eValueChanged);
}

CtrlStyleInspector::CtrlParentInspector::~CtrlParentInspector()
{
    // The buttons are reference counted and may outlive the pop-up, so its address must not stay
    // in their listener lists.
    for (CtrlButton* button :
         {m_addParentButton.get(), m_removeParentButton.get(), m_moveParentUpButton.get(), m_moveParentDownButton.get()})
        if (button) button->RemoveListener(this);
}

// Refills the list from the style's current parents; with no style inspected it is left empty.
void CtrlStyleInspector::CtrlParentInspector::UpdateList()
{
    m_parentList->ClearList();
    if (m_inspectedStyle)
        for (const StyleRef& parent : m_inspectedStyle->GetParentStyles())
            if (parent) m_parentList->AddString(parent->GetObjectName());
    m_parentList->Invalidate();
}

void CtrlStyleInspector::CtrlParentInspector::ShowParentMenu()
{
    if (!m_inspectedStyle) return;
    VObjectRef<CtrlOptionMenu> menu = FreshMenu(*this);
    if (!menu) return;
    const auto& parents = m_inspectedStyle->GetParentStyles();
    for (const StyleRef& style : NamedStyles())
    {
        // A style is not offered as its own parent.
        if (style == m_inspectedStyle) continue;
        const bool isParent = std::find(parents.begin(), parents.end(), style) != parents.end();
        menu->AddCheckItem(isParent, style->GetObjectName(),
                           [this, style](const CtrlEvent&) {
                               // The choice comes after ShowParentMenu has returned, and the
                               // pop-up may have no style by then, since losing focus clears it.
                               // The chosen style is captured as a reference so that it lasts
                               // until the click.
                               if (!m_inspectedStyle) return;
                               m_inspectedStyle->AddParentStyle(style);
                               UpdateList();
                               NotifyListeners(CtrlEvent::eValueChanged);
                           },
                           !isParent);
    }
    ShowBelow(*menu, *m_addParentButton);
}

void CtrlStyleInspector::CtrlParentInspector::Swap(int i, int j)
{
    auto& parents = m_inspectedStyle->GetParentStyles();
    std::swap(parents[static_cast<size_t>(i)], parents[static_cast<size_t>(j)]);
    UpdateList();
    // Selected after the refill, since UpdateList empties the list first.
    m_parentList->SetSelectedItem(j);
    NotifyListeners(CtrlEvent::eValueChanged);
}

void CtrlStyleInspector::CtrlParentInspector::MoveUpList()
{
    if (!m_inspectedStyle) return;
    const int i = m_parentList->GetIndexOfSelectedItem();
    const int count = static_cast<int>(m_inspectedStyle->GetParentStyles().size());
    // Rejects the first line, which has nothing above it, and any negative index.
    if (i < 1 || i >= count) return;
    Swap(i, i - 1);
}

void CtrlStyleInspector::CtrlParentInspector::MoveDownList()
{
    if (!m_inspectedStyle) return;
    const int i = m_parentList->GetIndexOfSelectedItem();
    const int count = static_cast<int>(m_inspectedStyle->GetParentStyles().size());
    // With three parents this lets 0 and 1 through. With none, count - 1 is -1 and every index is
    // turned away.
    if (i < 0 || i >= count - 1) return;
    Swap(i, i + 1);
}

void CtrlStyleInspector::CtrlParentInspector::RemoveSelectedParent()
{
    if (!m_inspectedStyle) return;
    const int i = m_parentList->GetIndexOfSelectedItem();
    auto& parents = m_inspectedStyle->GetParentStyles();
    if (i < 0 || i >= static_cast<int>(parents.size())) return;
    parents.erase(parents.begin() + i);
    UpdateList();
    NotifyListeners(CtrlEvent::eValueChanged);
}

// The four buttons share this listener and are told apart by address. A successful action then
// sends a value change of the pop-up itself, by which the inspector learns that the parents
// changed.
void CtrlStyleInspector::CtrlParentInspector::HandleControlEvent(const CtrlEvent& event)
{
    if (event.GetEventID() != CtrlEvent::eValueChanged) return;
    const Ctrl* sender = event.GetSender();
    if (sender == m_addParentButton.get())
        ShowParentMenu();
    else if (sender == m_removeParentButton.get())
        RemoveSelectedParent();
    else if (sender == m_moveParentUpButton.get())
        MoveUpList();
    else if (sender == m_moveParentDownButton.get())
        MoveDownList();
}

// ---------------------------------------------------------------------------
// The inspector

CtrlStyleInspector::CtrlStyleInspector(VClass* cls) : CtrlPanel(StyleRef(), cls ? cls : TheClass())
{
    SetBoundsResizeMode(3);
    ConstructControls();
}

// Cuts two kinds of ties: RemoveListener takes the panel out of the controls it observes as a
// listener object, and RemoveAllListeners drops callbacks that captured its address. The controls
// are reference counted, so one held elsewhere could otherwise call into a destroyed panel. The
// pop-up may be null here, because it is not made until a Parents button first opens it.
CtrlStyleInspector::~CtrlStyleInspector()
{
    if (m_parentInspector)
    {
        m_parentInspector->RemoveListener(this);
        m_parentInspector->RemoveAllListeners();
    }
    if (m_styleTable)
    {
        m_styleTable->RemoveListener(this);
        if (CtrlTableViewPanel* panel = TablePanel()) panel->RemoveListener(this);
        if (CtrlScrollBar* bar = m_styleTable->GetVerticalScrollBar()) bar->RemoveListener(this);
    }
    for (const VObjectRef<CtrlTableColumn>& column : m_columns)
        if (column)
            for (const auto& cell : column->Children())
                if (auto* host = dynamic_cast<CtrlCellHost*>(cell.get()))
                    if (Ctrl* hosted = host->GetHostedControl()) hosted->RemoveAllListeners();
    if (m_addStyleButton) m_addStyleButton->RemoveAllListeners();
    if (m_removeStyleButton) m_removeStyleButton->RemoveAllListeners();
}

// Row selection lives in the table's inner panel and its events come from there, not from the
// table. The result is null if the scrolling control is of another type, which callers allow for.
CtrlTableViewPanel* CtrlStyleInspector::TablePanel() const
{
    return m_styleTable ? dynamic_cast<CtrlTableViewPanel*>(m_styleTable->GetScrollingControl()) : nullptr;
}

void CtrlStyleInspector::ConstructControls()
{
    // The editor and the columns must exist before BuildStyleTable runs at the end, as it uses
    // both straight away.
    m_styleEditor = MakeDynamicChild<CtrlStyleEditor>({0, 10, 245, 400}, this);
    // Top, Left, Bottom, Right: a column 300 wide on the right.
    m_styleEditor->SetAxisResizeModes({{FixedNear, 10.0f}, {FixedFar, 310.0f}, {FixedNear, 10.0f}, {FixedNear, 10.0f}});

    m_styleTable = MakeDynamicChild<CtrlTableView>({0, 10, 245, 400}, this);
    m_styleTable->AddListener(this, CtrlEvent::GetDefaultEventList());
    if (CtrlTableViewPanel* panel = TablePanel()) panel->AddListener(this, CtrlEvent::GetDefaultEventList());
    // The 320 on the right leaves 10 between the table and the editor, which starts 310 from that
    // edge. The 30 at the bottom makes room for the button row, which starts 25 above the edge
    // and, being 15 high, ends 10 above it.
    m_styleTable->SetAxisResizeModes({{FixedNear, 10.0f}, {FixedNear, 10.0f}, {FixedNear, 30.0f}, {FixedNear, 320.0f}});
    m_styleTable->SetAllowsRowSelection(true);
    m_styleTable->SetAllowsMultiRowSelection(true);
    m_styleTable->SetAllowsColumnSelection(false);
    m_styleTable->SetAllowsMultiColumnSelection(false);
    const char* titles[4] = {"Name", "Class", "Parents", "Filename"};
    const int widths[4] = {350, 200, 350, 350};
    for (int i = 0; i < 4; ++i)
    {
        m_columns[i] = m_styleTable->AddColumn(SString(titles[i]), widths[i], 0, CtrlTableColumn::kNoMaximumWidth);
        m_columns[i]->SetDynamicCtrl(true);
        m_columns[i]->SetIsResizable(true);
    }

    VObjectRef<CtrlLayoutBox> row = MakeButtonRow({10, Height() - 5, 32, 15}, this);
    row->SetAxisResizeModes({{FixedFar, 25.0f}, {FixedNear, 10.0f}, {FixedNear, 10.0f}, {None, 0.0f}});
    m_addStyleButton = MakeSmallButton("+", row.get());
    m_removeStyleButton = MakeSmallButton("-", row.get());
    m_addStyleButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { ShowAddStyleMenu(); });
    m_removeStyleButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { DeleteSelectedStyles(); });

    BuildStyleTable();
    m_styleTable->UpdateScrollDelta();
}

// Throws the rows away and makes them again from the registry. Each pass of the loop appends one
// cell to all four columns, so a row number means the same style in each of them. The editor is
// emptied first, so a caller that wants a style shown there must set it afterwards, as AddNewStyle
// does.
void CtrlStyleInspector::BuildStyleTable()
{
    m_styleEditor->EditThisStyle(StyleRef());
    const std::vector<StyleRef> styles = NamedStyles();
    for (const VObjectRef<CtrlTableColumn>& column : m_columns)
    {
        // The callbacks go before the cells, so that a control being dropped can't start a rename
        // or open the pop-up while the table is half built.
        for (const auto& cell : column->Children())
            if (auto* host = dynamic_cast<CtrlCellHost*>(cell.get()))
                if (Ctrl* hosted = host->GetHostedControl()) hosted->RemoveAllListeners();
        column->RemoveAllChildren();
        // Held back until the loop below has added its cells, so that the column isn't laid out
        // again for each one.
        column->PreventChildRectsBeingUpdated(true);
    }
    int r = 0;
    for (const StyleRef& style : styles)
    {
        const SString& name = style->GetObjectName();
        VObjectRef<CtrlTextBox> box = CtrlTextBox::NewTyped();
        box->SetDynamicCtrl(true);
        box->Init(0, {0, 0, 10, 10}, nullptr, nullptr);
        box->SetShouldEditOnSingleClick(false);
        SetUpCellEditor(*box);
        box->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
        box->SetText(name);
        // The display name keeps the name the style is registered under, while the text is what
        // the user edits. Rename needs the former to find the style once the text has changed.
        box->SetDisplayName(name);
        // A raw pointer, because the callback is stored in the box itself: a counted reference
        // there would keep the box alive.
        CtrlTextBox* renamed = box.get();
        box->SetListener(CtrlEvent::eValueChanged, [this, renamed](const CtrlEvent&) { Rename(*renamed); });
        AppendHost(*m_columns[0], *box);

        m_columns[1]->AddCell(SString(style->ClassName()));

        VObjectRef<CtrlButton> parents = CtrlButton::NewTyped();
        parents->SetDynamicCtrl(true);
        parents->Init(r, {0, 0, 10, 10}, nullptr, nullptr);
        SetUpCellEditor(*parents);
        parents->SetIsMomentary(true);
        parents->SetText(GetParentStringForStyle(style.get()));
        CtrlButton* pressed = parents.get();
        parents->SetListener(CtrlEvent::eValueChanged, [this, pressed](const CtrlEvent&) { OpenParentInspector(*pressed); });
        AppendHost(*m_columns[2], *parents);
        // The id a cell host gives its control is the row's.
        parents->SetID(r);

        m_columns[3]->AddCell(FilenameText(style.get()));
        ++r;
    }
    for (const VObjectRef<CtrlTableColumn>& column : m_columns) column->PreventChildRectsBeingUpdated(false);
    m_styleTable->UpdateScrollDelta();
    // Every rebuild passes here, so the flag prevents a second subscription. If there is no bar
    // yet, the flag stays false and the next build tries again.
    if (!m_listensToScrollBar)
        if (CtrlScrollBar* bar = m_styleTable->GetVerticalScrollBar())
        {
            bar->AddListener(this, CtrlEvent::GetDefaultEventList());
            m_listensToScrollBar = true;
        }
}

// Changes texts and leaves the cells in place, because Rename gets here from a callback of one of
// the text boxes, which a rebuild would drop in the middle of its own event. The loop stops at the
// shorter of the registry's list and the table.
void CtrlStyleInspector::UpdateStyleTable()
{
    const std::vector<StyleRef> styles = NamedStyles();
    const unsigned rows = GetRowCount();
    for (unsigned r = 0; r < styles.size() && r < rows; ++r)
    {
        const SString& name = styles[r]->GetObjectName();
        if (auto* host = dynamic_cast<CtrlCellHost*>(m_columns[0]->GetCellAt(r).get()))
            if (auto* box = dynamic_cast<CtrlTextBox*>(host->GetHostedControl()))
            {
                box->SetText(name);
                box->SetDisplayName(name);
            }
        if (CtrlButton* button = GetParentsButton(r)) button->SetText(GetParentStringForStyle(styles[r].get()));
    }
    Invalidate();
}

unsigned CtrlStyleInspector::GetRowCount() const { return static_cast<unsigned>(m_columns[0]->ChildCtrlCount()); }

SString CtrlStyleInspector::GetRowName(unsigned row) const
{
    // A null cell or one of another type fails the cast and ends in the empty string.
    if (auto* host = dynamic_cast<CtrlCellHost*>(m_columns[0]->GetCellAt(row).get()))
        if (auto* box = dynamic_cast<CtrlTextBox*>(host->GetHostedControl())) return box->GetText();
    return SString();
}

CtrlButton* CtrlStyleInspector::GetParentsButton(unsigned row) const
{
    auto* host = dynamic_cast<CtrlCellHost*>(m_columns[2]->GetCellAt(row).get());
    return host ? dynamic_cast<CtrlButton*>(host->GetHostedControl()) : nullptr;
}

SString CtrlStyleInspector::GetParentStringForStyle(CtrlStyle* style)
{
    SString text;
    if (!style) return text;
    for (const StyleRef& parent : style->GetParentStyles())
    {
        // Skipped entries leave no stray comma: parents A, an empty reference and B give "A, B".
        if (!parent || parent->GetObjectName().IsEmpty()) continue;
        if (!text.IsEmpty()) text = text + ", ";
        text = text + parent->GetObjectName();
    }
    return text;
}

// Compares addresses and not names, so a renamed style still finds its file. A style held by two
// files lists both, in the path order of the map. Without a record the text is empty.
SString CtrlStyleInspector::FilenameText(const CtrlStyle* style) const
{
    SString text;
    if (!m_styleFileRecord) return text;
    for (const auto& [path, styles] : *m_styleFileRecord)
    {
        const bool holds = std::any_of(styles.begin(), styles.end(), [style](const StyleRef& s) { return s.get() == style; });
        if (!holds) continue;
        if (!text.IsEmpty()) text = text + ", ";
        text = text + path.GetLastPathComponent();
    }
    return text;
}

// Sorted, so that DeleteSelectedStyles asks about the styles in table order, and without negative
// entries, which the cast would turn into huge row numbers.
std::vector<unsigned> CtrlStyleInspector::SelectedRows() const
{
    std::vector<unsigned> rows;
    if (const CtrlTableViewPanel* panel = TablePanel())
    {
        std::vector<int> selected;
        panel->GetRowSelections().GetSelected(selected);
        std::sort(selected.begin(), selected.end());
        for (int row : selected)
            if (row >= 0) rows.push_back(static_cast<unsigned>(row));
    }
    return rows;
}

void CtrlStyleInspector::HandleControlEvent(const CtrlEvent& event)
{
    const Ctrl* sender = event.GetSender();
    switch (event.GetEventID())
    {
    case CtrlEvent::eValueChanged:
        if (sender && sender == TablePanel())
        {
            const std::vector<unsigned> rows = SelectedRows();
            // The editor takes one style, so no row or several rows empty it. If a single row's
            // name finds no style, the editor keeps what it had.
            if (rows.size() != 1)
                m_styleEditor->EditThisStyle(StyleRef());
            else if (const StyleRef style = CtrlStyle::FindStyleWithName(GetRowName(rows[0])))
                m_styleEditor->EditThisStyle(style);
        }
        break;
    case CtrlEvent::eRectChanged: m_styleTable->UpdateScrollDelta(); break;
    case CtrlEvent::eFocusLost:
        if (sender && sender == m_parentInspector.get())
        {
            m_parentInspector->Disappear();
            // Keeps the hidden pop-up from holding on to a style that is deleted later, and makes
            // a late choice from its menu do nothing.
            m_parentInspector->SetInspectedStyle(StyleRef());
            m_parentInspector->UpdateList();
        }
        break;
    default: break;
    }
}

void CtrlStyleInspector::ShowAddStyleMenu()
{
    VObjectRef<CtrlOptionMenu> menu = FreshMenu(*this);
    if (!menu) return;
    VClass* base = CtrlStyle::TheClass();
    std::vector<VClass*> classes;
    VClass::AllClassesArray(classes);
    for (VClass* cls : classes)
    {
        if (!cls || cls == base || !cls->IsSubClassOfClass(base)) continue;
        std::string title = cls->Name();
        // Puts the ancestors below the base in front of the name: if C derives from B and B from
        // the base, C is titled "B/C". A direct subclass keeps its bare name and needs no
        // splitting.
        for (VClass* up = cls->Parent(); up && up != base; up = up->Parent()) title = std::string(up->Name()) + "/" + title;
        if (title.find('/') != std::string::npos) menu->SetTokenise(true);
        menu->AddItem(SString(title.c_str()), [this, cls](const CtrlEvent&) { AddNewStyle(cls); }, true, nullptr);
    }
    menu->AddDivider();
    // The last item never splits.
    const bool splits = menu->GetTokenise();
    menu->SetTokenise(false);
    menu->AddItem(SString(base->Name()), [this, base](const CtrlEvent&) { AddNewStyle(base); }, true, nullptr);
    menu->SetTokenise(splits);
    ShowBelow(*menu, *m_addStyleButton);
}

void CtrlStyleInspector::AddNewStyle(const VClass* cls)
{
    if (!cls) return;
    const StyleRef style = VFoundation::VObjectRefCast<CtrlStyle>(cls->NewInstance());
    if (!style) return;
    const SString base = SString(cls->Name()) + "Style";
    SString candidate = base;
    // Tries the plain name, then numbered ones from 1 to 49. Leaving the loop does not prove the
    // last candidate free, as the limit may have ended it, so the name is tested once more below.
    for (int tried = 1; IsNamedStyle(candidate) && tried < kMaxCandidates; ++tried)
        candidate = SString::WithFormat<256>("%sStyle-%d", base.CString(), tried);
    // Every candidate taken: nothing is added.
    if (IsNamedStyle(candidate)) return;
    style->SetObjectName(candidate);
    // Appended as it is, an empty entry when there is no application style.
    style->GetParentStyles().push_back(CtrlStyle::FindStyleWithName(SString(CtrlStyle::kApplicationStyleName)));
    Registry::RegisterObject(style, Registry::kNameClashCopyContents);
    // The style has to be registered by now, because the rebuild lists what the registry holds.
    // The editor is filled after it, since the rebuild empties the editor.
    BuildStyleTable();
    m_styleEditor->EditThisStyle(style);
    for (unsigned row = 0; row < GetRowCount(); ++row)
    {
        // The new row's position follows the registry's order, so it is found by name.
        if (GetRowName(row) != candidate) continue;
        auto* host = dynamic_cast<CtrlCellHost*>(m_columns[0]->GetCellAt(row).get());
        if (auto* box = host ? dynamic_cast<CtrlTextBox*>(host->GetHostedControl()) : nullptr) box->StartEdit();
        break;
    }
}

void CtrlStyleInspector::Rename(Ctrl& control)
{
    auto& box = static_cast<CtrlTextBox&>(control);
    const StyleRef style = CtrlStyle::FindStyleWithName(box.GetDisplayName());
    if (!style) return;
    // The style leaves the registry under its old name and goes back in under the new one; the
    // local reference keeps it alive in between. An empty new name is not registered.
    if (!style->GetObjectName().IsEmpty()) Registry::UnregisterObject(style);
    const SString name = box.GetText();
    style->SetObjectName(name);
    if (!name.IsEmpty()) Registry::RegisterObject(style, Registry::kNameClashCopyContents);
    // Kept for the next rename, which looks the style up by it.
    box.SetDisplayName(style->GetObjectName());
    UpdateStyleTable();
}

void CtrlStyleInspector::OpenParentInspector(CtrlButton& button)
{
    if (SelectedRows().size() > 1) return;
    // BuildStyleTable gave the button its row number as id.
    const unsigned row = static_cast<unsigned>(button.ID());
    const StyleRef style = CtrlStyle::FindStyleWithName(GetRowName(row));
    if (!style || GetRowName(row).IsEmpty()) return;
    // Toggling would turn an already selected row off, so the selection is cleared first.
    m_styleTable->ClearRowSelection();
    m_styleTable->ToggleRowSelection(row);

    if (!m_parentInspector)
    {
        m_parentInspector = CtrlParentInspector::NewTyped();
        // The pop-up edits the style itself; the panel only refreshes its texts when told and
        // hides the pop-up when focus is lost.
        m_parentInspector->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { UpdateStyleTable(); });
        m_parentInspector->AddListener(this, CtrlEvent::eFocusLost);
    }
    const TRect<int> mine = AbsoluteRect();
    const TRect<int> at = button.AbsoluteRect();
    const TRect<int> b(at.x - mine.x, at.y - mine.y, at.width, at.height);
    const int width = std::max(b.width, 250);
    // Centres the pop-up under the button in the panel's own coordinates, at least 250 wide. A
    // button at x 300, y 50, 200 wide and 16 high gives x 300 + 100 - 125 = 275 and y 66, with the
    // anchor at 125, the button's middle.
    const TRect<int> rect(b.x + b.width / 2 - width / 2, b.y + b.height, width, 250);
    m_parentInspector->SetInspectedStyle(style);
    m_parentInspector->UpdateList();
    m_parentInspector->SetAnchorPoint(width / 2);
    m_parentInspector->Appear(rect, this, width / 2, Top, 20);
}

void CtrlStyleInspector::DeleteSelectedStyles()
{
    const std::vector<unsigned> rows = SelectedRows();
    if (rows.empty() || !m_columns[0]) return;
    std::vector<StyleRef> doomed;
    for (unsigned row : rows)
    {
        const SString name = GetRowName(row);
        // The application style is left out without stopping the rest: if it is selected with two
        // others, the question names those two.
        if (name == SString(CtrlStyle::kApplicationStyleName))
        {
            FileDialog::AlertBox("You cannot delete the application style. It is required!");
            continue;
        }
        if (name.IsEmpty()) continue;
        if (const StyleRef style = CtrlStyle::FindStyleWithName(name)) doomed.push_back(style);
    }
    if (doomed.empty()) return;
    std::string question = "You are about to remove the styles named:\n";
    for (const StyleRef& style : doomed) question += style->GetObjectName().StdString() + "\n";
    question += "Are you sure you want to continue?";
    if (FileDialog::DialogYesNo(question.c_str()) != FileDialog::kYes) return;

    // Nothing changes before the answer is yes. Controls then let go of the styles, and only after
    // that do the styles leave the registry.
    if (CtrlRoot* root = GetRoot()) ResetStylesBelow(*root, doomed);
    // The deleted styles stop naming each other as parents; styles that stay
    // keep theirs.
    for (const StyleRef& style : doomed)
    {
        // Two deleted styles that are each other's parents would otherwise hold references in a
        // circle and never be freed.
        auto& parents = style->GetParentStyles();
        parents.erase(std::remove_if(parents.begin(), parents.end(),
                                     [&doomed](const StyleRef& p) {
                                         return p && std::find(doomed.begin(), doomed.end(), p) != doomed.end();
                                     }),
                      parents.end());
    }
    for (const StyleRef& style : doomed) Registry::UnregisterObject(style);
    // Gives up the references held here before the rebuild, which also empties the editor in case
    // it shows one of these styles.
    doomed.clear();
    BuildStyleTable();
}

} // namespace VCtrl
