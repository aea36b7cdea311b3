// The style inspector over a headless root with styles registered here:
// adding by class (the candidate names, the "+" menu split into submenus
// for a subclass of a subclass), renaming, the parent pop-up's moves and
// its "+" list, deleting with the application style refused and the
// question answered both ways, controls reset after a delete, and the
// golden picture.
#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlTableColumn.h"
#include "CtrlTextBox.h"
#include "CtrlListBox.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPanel.h"
#include "CtrlRoot.h"
#include "CtrlStyleEditor.h"
#include "CtrlStyleInspector.h"
#include "CtrlTableView.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "RootDriver.h"
#include "ScriptedDialogs.h"
#include "Torva2_EditBox.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::CtrlStyleInspector;
using VCtrl::SColour;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Names = std::vector<std::string>;
using StyleRef = VObjectRef<CtrlStyle>;

// A style class two steps below the base, for the menu's submenus.
class InspectedOuterStyle : public CtrlStyle
{
public:
    // The constructor takes a class so that a subclass can hand its own up the chain. Built
    // directly, the object gets TheClass(); built as InspectedInnerStyle, it carries that class
    // through this constructor, and ClassName() reports the inner name.
    V_DECLARE_CLASS(InspectedOuterStyle)
    explicit InspectedOuterStyle(VFoundation::VClass* cls = nullptr) : CtrlStyle(cls ? cls : TheClass()) {}
};
class InspectedInnerStyle : public InspectedOuterStyle
{
public:
    V_DECLARE_CLASS(InspectedInnerStyle)
    explicit InspectedInnerStyle(VFoundation::VClass* cls = nullptr) : InspectedOuterStyle(cls ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS(InspectedOuterStyle, CtrlStyle)
V_IMPLEMENT_CLASS(InspectedInnerStyle, InspectedOuterStyle)

namespace {

// The root is handed a pointer to one of these when it is built. The tests do not react to scaling
// changes, so the callback is empty.
class Scaling : public CtrlRoot::IScalingFactorDelegate
{
public:
    void ScalingFactorChanged() override {}
};

// Registers a fresh style under the name and returns the same object that the registry now holds,
// so a test can compare it by pointer with what Find gives later. A style already registered under
// the name is displaced.
StyleRef Named(const char* name)
{
    StyleRef style = VFoundation::MakeRef<CtrlStyle>();
    style->SetObjectName(SString(name));
    VFoundation::NamedObject<CtrlStyle>::RegisterObject(style, VFoundation::NamedObject<CtrlStyle>::kNameClashReplace);
    return style;
}

StyleRef Find(const char* name) { return CtrlStyle::FindStyleWithName(SString(name)); }

Names Titles(const VCtrl::CtrlOptionMenu& menu)
{
    Names titles;
    for (size_t i = 0; i < menu.Count(); ++i) titles.push_back(menu.GetItem(i)->StringValue().StdString());
    return titles;
}

// Gives the first item with the title, or null. Two items can share a title, as a class and the
// submenu of its subclasses do, so a search for the submenu has to test for that as well.
VCtrl::CtrlOptionMenuItem* ItemTitled(const VCtrl::CtrlOptionMenu& menu, const std::string& title)
{
    for (size_t i = 0; i < menu.Count(); ++i)
        if (menu.GetItem(i)->StringValue().StdString() == title) return menu.GetItem(i);
    return nullptr;
}

} // namespace

class StyleInspector : public testing::Test
{
public:
    // The library comes first because the root and the styles depend on it. The root starts as one
    // pixel and gets its 1000 by 600 size once it is initialised. The driver is made last since it
    // works on the finished root.
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        m_root->InitializeWithNSView(&m_parent, TRect<int>(0, 0, 1000, 600));
        m_root->SetRectAndResizeParent(0, 0, 1000, 600);
        m_drive = std::make_unique<RootDriver>(*m_root);
    }
    // Undoes SetUp from the users down to what they use: the inspector sits in the root and the
    // driver was built on a reference to it, so both go before the root is uninitialised and
    // released. The library is closed last.
    void TearDown() override
    {
        m_inspector = nullptr;
        m_drive.reset();
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // A test that wants its own styles among the rows registers them before this call. The fixture
    // keeps the inspector in m_inspector, so the returned reference holds until TearDown or a
    // second Open.
    CtrlStyleInspector& Open()
    {
        m_inspector = CtrlStyleInspector::NewTyped();
        m_inspector->Init(0, {0, 0, 1000, 600}, m_root.get());
        m_inspector->SetRect(0, 0, 1000, 600);
        return *m_inspector;
    }
    // Gives the present row of a name, or -1 when it has none. Rows shift when styles are added,
    // renamed or deleted, so look the row up again after such a step. Callers that cast the result
    // to unsigned need the name to exist, as -1 would become 4294967295.
    int Row(const char* name) const
    {
        for (unsigned r = 0; r < m_inspector->GetRowCount(); ++r)
            if (m_inspector->GetRowName(r).StdString() == name) return static_cast<int>(r);
        return -1;
    }
    Names RowNames() const
    {
        Names names;
        for (unsigned r = 0; r < m_inspector->GetRowCount(); ++r) names.push_back(m_inspector->GetRowName(r).StdString());
        return names;
    }
    // Clearing first means that each toggle turns a row on; a name listed twice would end up off
    // again. The names must all have rows.
    void SelectRows(std::initializer_list<const char*> names)
    {
        m_inspector->GetStyleTable().ClearRowSelection();
        for (const char* name : names) m_inspector->GetStyleTable().ToggleRowSelection(static_cast<unsigned>(Row(name)));
        // What the table's panel tells on a click.
        Ctrl* panel = m_inspector->GetStyleTable().GetScrollingControl();
        // Sent once after all the toggles, so the inspector reacts to the finished selection and
        // not to the states in between.
        panel->NotifyListeners(CtrlEvent::eValueChanged);
    }
    // Column 0 holds its text boxes inside cell hosts, so the box is reached in two casts. The
    // name must belong to a row.
    VCtrl::CtrlTextBox& NameBox(const char* name) const
    {
        auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(
            m_inspector->GetStyleTable().GetColumnAt(0)->GetCellAt(static_cast<unsigned>(Row(name))).get());
        return *dynamic_cast<VCtrl::CtrlTextBox*>(host->GetHostedControl());
    }
    // Does what typing a name and confirming it does: the text is set, then the box announces the
    // change. The row is found by the old name, and the rows may stand in another order
    // afterwards.
    void Rename(const char* from, const char* to)
    {
        VCtrl::CtrlTextBox& box = NameBox(from);
        box.SetText(SString(to));
        box.NotifyListeners(CtrlEvent::eValueChanged);
    }
    // Presses the parents button of the row, which selects that row too. It throws where a test
    // would use ASSERT_TRUE, because the ASSERT macros need a function returning void and this one
    // returns a reference.
    CtrlStyleInspector::CtrlParentInspector& OpenParents(const char* name)
    {
        m_inspector->GetParentsButton(static_cast<unsigned>(Row(name)))->NotifyListeners(CtrlEvent::eValueChanged);
        if (!m_inspector->GetParentInspector()) throw std::runtime_error("no parent pop-up");
        return *m_inspector->GetParentInspector();
    }
    // Names the parents in the order in which the style holds them. A null parent shows as an
    // empty string, so it still takes its place in a comparison.
    static Names Parents(const CtrlStyle& style)
    {
        Names names;
        for (const StyleRef& p : style.GetParentStyles()) names.push_back(p ? p->GetObjectName().StdString() : "");
        return names;
    }

    // Members are destroyed in reverse order of declaration. The host and the scaling delegate
    // come before the root, so they outlive it even when a test ends early.
    VCtrl::TestSupport::HeadlessHostView m_host;
    Scaling m_scaling;
    int m_parent = 0;
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlStyleInspector> m_inspector;
    std::unique_ptr<RootDriver> m_drive;
};

TEST_F(StyleInspector, RowsAreTheNamedStylesInRegistryOrder)
{
    // Registered against the alphabet, so a list kept in order of registration would fail the
    // checks below.
    Named("ZetaStyle");
    Named("AlphaStyle");
    CtrlStyleInspector& inspector = Open();
    const Names names = RowNames();
    ASSERT_FALSE(names.empty());
    // std::string compares byte by byte, so capitals sort before small letters.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "byte order";
    EXPECT_GE(Row("AlphaStyle"), 0);
    EXPECT_GT(Row("ZetaStyle"), Row("AlphaStyle"));
    EXPECT_GE(Row(CtrlStyle::kApplicationStyleName), 0);
    EXPECT_EQ(inspector.GetStyleTable().GetColumnAt(1)->GetCellAt(static_cast<unsigned>(Row("AlphaStyle")))->GetText().StdString(),
              "CtrlStyle");
    EXPECT_TRUE(inspector.GetStyleTable().GetColumnAt(3)->GetCellAt(0)->GetText().IsEmpty()) << "no file record";
    EXPECT_FALSE(inspector.GetStyleEditor().GetEditedStyle());
}

TEST_F(StyleInspector, AddingTheBaseClassTwiceNumbersTheSecondAndOpensItsNameForEditing)
{
    CtrlStyleInspector& inspector = Open();
    inspector.AddNewStyle(CtrlStyle::TheClass());
    inspector.AddNewStyle(CtrlStyle::TheClass());
    // The first candidate is the class name plus "Style". Later ones add a further "Style-" and a
    // number to that, so the second is "CtrlStyleStyleStyle-1" and not "CtrlStyleStyle-1".
    const StyleRef first = Find("CtrlStyleStyle");
    const StyleRef second = Find("CtrlStyleStyleStyle-1");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_GE(Row("CtrlStyleStyle"), 0);
    EXPECT_GE(Row("CtrlStyleStyleStyle-1"), 0);
    EXPECT_EQ(Parents(*second), Names{CtrlStyle::kApplicationStyleName});
    EXPECT_EQ(inspector.GetStyleEditor().GetEditedStyle().get(), second.get()) << "the new style is shown";
    EXPECT_EQ(inspector.GetParentsButton(static_cast<unsigned>(Row("CtrlStyleStyle")))->GetText().StdString(),
              CtrlStyle::kApplicationStyleName);
    EXPECT_NE(VCtrl::Torva2_TextField::EditingIn(m_root->GetHostView()), nullptr) << "its name is open for typing";

    // Neither a null class nor a class outside the style family may add a row or register a name.
    inspector.AddNewStyle(nullptr);
    inspector.AddNewStyle(VCtrl::CtrlButton::TheClass());
    EXPECT_EQ(Row("CtrlButtonStyle"), -1) << "not a style class: nothing";
}

TEST_F(StyleInspector, WhenEveryCandidateNameIsTakenNothingIsAdded)
{
    Named("InspectedOuterStyleStyle");
    // Together with the plain name this takes 50 candidates, the unnumbered one and numbers 1 to
    // 49, which is all that the inspector tries before it gives up.
    for (int i = 1; i < 50; ++i) Named(("InspectedOuterStyleStyleStyle-" + std::to_string(i)).c_str());
    CtrlStyleInspector& inspector = Open();
    const unsigned rows = inspector.GetRowCount();
    inspector.AddNewStyle(InspectedOuterStyle::TheClass());
    EXPECT_EQ(inspector.GetRowCount(), rows);
}

TEST_F(StyleInspector, ThePlusMenuSplitsASubclassOfASubclassIntoASubmenuAndEndsWithTheBase)
{
    InspectedInnerStyle::TheClass(); // the records are made on first use
    CtrlStyleInspector& inspector = Open();
    m_drive->ClickOn(inspector.GetAddStyleButton());
    // The click has already opened the menu; this call fetches it from the root, and the IsOpen
    // check below confirms that it is the open one.
    VObjectRef<VCtrl::CtrlOptionMenu> menu = m_root->GetOptionMenu(false, false, false, StyleRef());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->IsOpen());
    const Names titles = Titles(*menu);
    EXPECT_EQ(titles.back(), "CtrlStyle");
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "CtrlStyle"), 1) << "the base only at the end";
    EXPECT_NE(std::find(titles.begin(), titles.end(), "InspectedOuterStyle"), titles.end());
    // The outer class is an item of its own and, beside it, the submenu of its subclasses.
    VCtrl::CtrlOptionMenu* sub = nullptr;
    // The class appears twice under the same title. The plain item has no submenu and leaves sub
    // null, so the loop goes on until it meets the item that has one.
    for (size_t i = 0; i < menu->Count() && !sub; ++i)
        if (menu->GetItem(i)->StringValue().StdString() == "InspectedOuterStyle") sub = menu->GetItem(i)->GetSubMenu();
    ASSERT_NE(sub, nullptr) << "the outer class holds the inner one";
    VCtrl::CtrlOptionMenuItem* inner = ItemTitled(*sub, "InspectedInnerStyle");
    ASSERT_NE(inner, nullptr);
    inner->FireEvent();
    const StyleRef added = Find("InspectedInnerStyleStyle");
    ASSERT_TRUE(added);
    // The name alone would not prove which class was built; the class name shows that the menu
    // item created the inner class and not its base.
    EXPECT_STREQ(added->ClassName(), "InspectedInnerStyle");
    EXPECT_GE(Row("InspectedInnerStyleStyle"), 0);
}

TEST_F(StyleInspector, RenamingMovesUnregistersOrCopiesIntoTheNamedStyle)
{
    const StyleRef moved = Named("BStyle");
    const StyleRef emptied = Named("CStyle");
    const StyleRef copied = Named("DStyle");
    // The colour marks this style's contents, so that the last rename can show they arrived in the
    // other object.
    copied->SetAttribute(CtrlStyle::colFill, SColour(1, 2, 3, 255));
    const StyleRef target = Named("EStyle");
    CtrlStyleInspector& inspector = Open();
    const unsigned rows = inspector.GetRowCount();

    // A free name moves the registration: the same object answers to the new name and the old one
    // finds nothing. "ZzStyle" sorts behind the other names, so its row goes from near the top to
    // the end.
    Rename("BStyle", "ZzStyle");
    EXPECT_FALSE(Find("BStyle"));
    EXPECT_EQ(Find("ZzStyle").get(), moved.get());
    EXPECT_EQ(inspector.GetRowCount(), rows) << "no rows added or removed";
    EXPECT_EQ(RowNames().back(), "ZzStyle") << "names refreshed in the new order";

    Rename("CStyle", "");
    EXPECT_FALSE(Find("CStyle")) << "an empty name unregisters";

    // The new name is taken here. The renamed style leaves the registry and its values go into the
    // object already registered, so whoever holds that object keeps a valid reference and sees the
    // new fill.
    Rename("DStyle", "EStyle");
    EXPECT_FALSE(Find("DStyle"));
    EXPECT_EQ(Find("EStyle").get(), target.get()) << "the other object stays registered";
    EXPECT_EQ(target->GetColourAttribute(CtrlStyle::colFill), SColour(1, 2, 3, 255)) << "and took the contents";
}

TEST_F(StyleInspector, TheClassCellsKeepTheRowsAsBuiltAfterARename)
{
    Named("AaStyle");
    // The neighbouring row needs another class, or the class cell would read "CtrlStyle" whether
    // it followed the names or not.
    VObjectRef<InspectedOuterStyle> outer = InspectedOuterStyle::NewTyped();
    outer->SetObjectName(SString("AbStyle"));
    VFoundation::NamedObject<CtrlStyle>::RegisterObject(outer, VFoundation::NamedObject<CtrlStyle>::kNameClashReplace);
    CtrlStyleInspector& inspector = Open();
    const unsigned row = static_cast<unsigned>(Row("AaStyle"));
    // The names were AaStyle, AbStyle and become AbStyle, AcStyle. The row that showed AaStyle now
    // shows AbStyle, an InspectedOuterStyle, while its class cell still says "CtrlStyle" from when
    // the rows were built.
    Rename("AaStyle", "AcStyle");
    EXPECT_EQ(inspector.GetRowName(row).StdString(), "AbStyle") << "names moved up";
    EXPECT_EQ(inspector.GetStyleTable().GetColumnAt(1)->GetCellAt(row)->GetText().StdString(), "CtrlStyle")
        << "the class cell as built";
}

TEST_F(StyleInspector, SelectionShowsOneStyleAndTwoRowsShowNone)
{
    const StyleRef a = Named("AaStyle");
    Named("AbStyle");
    CtrlStyleInspector& inspector = Open();
    SelectRows({"AaStyle"});
    EXPECT_EQ(inspector.GetStyleEditor().GetEditedStyle().get(), a.get());
    SelectRows({"AaStyle", "AbStyle"});
    EXPECT_FALSE(inspector.GetStyleEditor().GetEditedStyle());
    // The pressed row is itself one of the two selected, so the press does not reduce the
    // selection to one row.
    inspector.GetParentsButton(static_cast<unsigned>(Row("AaStyle")))->NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_EQ(inspector.GetParentInspector(), nullptr) << "no pop-up with two rows selected";
}

TEST_F(StyleInspector, TheParentPopUpMovesParentsButNotPastEitherEndAndListsTheOthers)
{
    const StyleRef a = Named("PaStyle");
    const StyleRef b = Named("PbStyle");
    const StyleRef c = Named("PcStyle");
    const StyleRef s = Named("PsStyle");
    for (const StyleRef& p : {a, b, c}) s->AddParentStyle(p);
    CtrlStyleInspector& inspector = Open();
    CtrlStyleInspector::CtrlParentInspector& pop = OpenParents("PsStyle");
    EXPECT_TRUE(inspector.GetStyleTable().IsRowSelected(static_cast<unsigned>(Row("PsStyle"))));
    const CtrlButton& button = *inspector.GetParentsButton(static_cast<unsigned>(Row("PsStyle")));
    EXPECT_EQ(pop.GetRect().width, std::max(button.Width(), 250)) << "as wide as the button, at least 250";
    EXPECT_EQ(pop.GetRect().height, 250);
    // Button and pop-up are compared in absolute coordinates because their own positions need not
    // share a parent.
    EXPECT_EQ(pop.AbsoluteRect().y, button.AbsoluteRect().y + button.Height()) << "under the button";
    EXPECT_EQ(pop.GetParentList().GetLabel()->GetItemCount(), 3u);

    struct Move
    {
        int line;
        // A pointer to the getter lets each table entry say which button to press, before any
        // button is at hand.
        CtrlButton& (CtrlStyleInspector::CtrlParentInspector::*button)() const;
        Names after;
        int selected;
    };
    const Move moves[] = {
        {0, &CtrlStyleInspector::CtrlParentInspector::GetUpButton, {"PaStyle", "PbStyle", "PcStyle"}, 0},
        {2, &CtrlStyleInspector::CtrlParentInspector::GetDownButton, {"PaStyle", "PbStyle", "PcStyle"}, 2},
        {0, &CtrlStyleInspector::CtrlParentInspector::GetDownButton, {"PbStyle", "PaStyle", "PcStyle"}, 1},
        {2, &CtrlStyleInspector::CtrlParentInspector::GetUpButton, {"PbStyle", "PcStyle", "PaStyle"}, 1},
    };
    for (const Move& m : moves)
    {
        SCOPED_TRACE(m.line);
        pop.GetParentList().SetSelectedItem(m.line);
        m_drive->ClickOn((pop.*m.button)());
        EXPECT_EQ(Parents(*s), m.after);
        EXPECT_EQ(pop.GetParentList().GetIndexOfSelectedItem(), m.selected);
    }
    EXPECT_EQ(inspector.GetParentsButton(static_cast<unsigned>(Row("PsStyle")))->GetText().StdString(),
              "PbStyle, PcStyle, PaStyle") << "the table follows";

    m_drive->ClickOn(pop.GetAddButton());
    VObjectRef<VCtrl::CtrlOptionMenu> menu = m_root->GetOptionMenu(false, false, false, StyleRef());
    ASSERT_TRUE(menu);
    EXPECT_EQ(ItemTitled(*menu, "PsStyle"), nullptr) << "never the style itself";
    VCtrl::CtrlOptionMenuItem* parent = ItemTitled(*menu, "PaStyle");
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(dynamic_cast<VCtrl::CtrlOptionMenuCheckItem*>(parent), nullptr);
    // A style that is a parent already stays in the list but is ticked and disabled, so it cannot
    // be chosen a second time.
    EXPECT_TRUE(dynamic_cast<VCtrl::CtrlOptionMenuCheckItem*>(parent)->IsChecked());
    EXPECT_FALSE(parent->IsEnabled());
    VCtrl::CtrlOptionMenuItem* other = ItemTitled(*menu, CtrlStyle::kApplicationStyleName);
    ASSERT_NE(other, nullptr);
    // The cast to a reference throws std::bad_cast when the item is of another kind, so it needs
    // no null check of its own.
    EXPECT_FALSE(dynamic_cast<VCtrl::CtrlOptionMenuCheckItem&>(*other).IsChecked());
    other->FireEvent();
    EXPECT_EQ(Parents(*s).back(), CtrlStyle::kApplicationStyleName);
    EXPECT_EQ(pop.GetParentList().GetLabel()->GetItemCount(), 4u);

    pop.GetParentList().SetSelectedItem(0);
    pop.GetRemoveButton().NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_EQ(Parents(*s), (Names{"PcStyle", "PaStyle", CtrlStyle::kApplicationStyleName}));
}

TEST_F(StyleInspector, DeleteRefusesTheApplicationStyleAndAsksForTheRest)
{
    const StyleRef doomed = Named("DoomedStyle");
    const StyleRef kept = Named("KeptStyle");
    const StyleRef other = Named("OtherDoomedStyle");
    // Both styles name the doomed one as parent, but OtherDoomedStyle is deleted along with it and
    // KeptStyle is not. The last two checks of the test depend on this difference.
    other->AddParentStyle(doomed);
    kept->AddParentStyle(doomed);
    VObjectRef<VCtrl::CtrlPanel> user = VCtrl::CtrlPanel::NewTyped();
    CtrlStyleInspector& inspector = Open();
    user->Init(0, {5, 5, 10, 10}, m_root.get());
    user->SetStyle(doomed);

    VCtrl::ScriptedDialogs dialogs;
    // The answer has to be waiting before the click, since the question is asked and answered
    // while the click is handled.
    dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    // With both selected, the application style gets the alert and drops out, and the question
    // that follows names just the remaining style.
    SelectRows({CtrlStyle::kApplicationStyleName, "DoomedStyle"});
    m_drive->ClickOn(inspector.GetRemoveStyleButton());
    auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "You cannot delete the application style. It is required!");
    auto questions = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Confirm");
    EXPECT_EQ(questions[0].text,
              "You are about to remove the styles named:\nDoomedStyle\nAre you sure you want to continue?");
    EXPECT_TRUE(Find("DoomedStyle")) << "No keeps it";
    EXPECT_EQ(user->GetAssignedStyle().get(), doomed.get());

    // Forgets the first round's alert, so the check for no alerts covers the second deletion
    // alone.
    dialogs.ClearCalls();
    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    SelectRows({"DoomedStyle", "OtherDoomedStyle"});
    m_drive->ClickOn(inspector.GetRemoveStyleButton());
    EXPECT_TRUE(dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
    EXPECT_FALSE(Find("DoomedStyle"));
    EXPECT_FALSE(Find("OtherDoomedStyle"));
    EXPECT_TRUE(Find(CtrlStyle::kApplicationStyleName));
    EXPECT_EQ(Row("DoomedStyle"), -1);
    EXPECT_FALSE(user->GetAssignedStyle()) << "the control falls back to its class style";
    // The test's own references keep the deleted styles alive, which is why their parents can
    // still be read here.
    EXPECT_TRUE(Parents(*other).empty()) << "deleted styles stop naming each other";
    EXPECT_EQ(Parents(*kept), Names{"DoomedStyle"}) << "a kept style keeps its reference";
}

TEST_F(StyleInspector, GoldenPictureOfTheInspectorWithAStyleSelected)
{
    // Gives the picture something to show in the parents column and in the editor. The second
    // style stays unselected, so both kinds of row appear.
    const StyleRef a = Named("AaStyle");
    a->AddParentStyle(Find(CtrlStyle::kApplicationStyleName));
    a->SetAttribute(CtrlStyle::colFill, SColour(60, 170, 90, 255));
    Named("AbStyle");
    Open();
    SelectRows({"AaStyle"});
    // Drawing has to happen before the image is read, and after the selection has been announced.
    m_host.DisplayAll();
    ASSERT_TRUE(m_host.GetImage());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_host.GetImage(), TORVA_VCTRL_GOLDEN_DIR, "style-inspector.png"));
}
