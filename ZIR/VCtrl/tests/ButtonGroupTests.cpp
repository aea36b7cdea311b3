// The button group and the tab panel in a headless root, driven by real
// clicks: how the group numbers its buttons, what each click tells its
// listeners, and the order of the events a tab panel sends its pages.
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "CtrlLayoutBox.h"
#include "CtrlMatrix.h"
#include "CtrlTabPanel.h"
#include "GoldenImage.h"
#include "GraphicsRenderer.h"
#include "OffscreenGraphicsContext.h"
#include "RootDriver.h"
#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlButtonGroup;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlTabPanel;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;

constexpr uint32_t kV = CtrlEvent::eValueChanged;
constexpr uint32_t kGained = CtrlEvent::eFocusGained;
constexpr uint32_t kLost = CtrlEvent::eFocusLost;

// Appended piece by piece: one line as the recorder writes it.
std::string Heard(const char* who, uint32_t id)
{
    std::string line(who);
    line += ':';
    line += std::to_string(id);
    return line;
}

// Matches a recorder made with withValue set; the value is the event's user value, for a group the
// number or ID of the chosen button.
std::string Heard(const char* who, uint32_t id, int value)
{
    std::string line = Heard(who, id);
    line += ':';
    line += std::to_string(value);
    return line;
}

std::string Numbered(const char* prefix, int i)
{
    std::string text(prefix);
    text += std::to_string(i);
    return text;
}

// "who:event[:value]" for each event heard.
class Recorder : public VCtrl::ICtrlListener
{
public:
    // The log is held by reference and can be shared: several recorders writing into one list let
    // a test compare the order of events across different senders.
    Recorder(Log& log, std::string who, bool withValue = false)
        : m_log(log), m_who(std::move(who)), m_withValue(withValue)
    {
    }
    void HandleControlEvent(const CtrlEvent& e) override
    {
        std::string line = m_withValue ? Heard(m_who.c_str(), e.GetEventID(), e.GetUserValue().ValueAsInt())
                                       : Heard(m_who.c_str(), e.GetEventID());
        m_log.push_back(line);
        // The event is copied, so its sender and point can still be read after the click has been
        // handled.
        last = e;
    }
    CtrlEvent last;

private:
    Log& m_log;
    std::string m_who;
    bool m_withValue;
};

// A group of 300 x 40 at (20, 30) in a bare root. With its default layout and three buttons, each
// gets a slice 100 wide.
class Group : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 400, 200), nullptr);
        m_group = CtrlButtonGroup::NewTyped();
        m_group->Init(5, {20, 30, 300, 40}, m_root.get());
        // Value changes alone are logged, so an empty log means that the group announced no new
        // choice.
        m_group->AddListener(&m_recorder, CtrlEvent::eValueChanged);
    }
    void TearDown() override
    {
        // The group goes while the root and the recorder it points to still exist; the recorder is
        // a member and lives until the fixture is destroyed.
        m_group = nullptr;
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    VObjectRef<CtrlButton> AddButton(int id = 0, const TRect<int>& rect = {0, 0, 10, 10})
    {
        auto b = CtrlButton::NewTyped();
        // Made without a parent, because AddChild is what puts the button into the group and lays
        // it out.
        b->Init(id, rect, nullptr);
        // Momentary on purpose, so that a test can see the group turn its members into toggles.
        b->SetIsMomentary(true);
        m_group->AddChild(b.get());
        return b;
    }
    // One digit for each button in the group's numbering, which can differ from the order in which
    // the children were added.
    std::string Lit() const
    {
        std::string s;
        for (const auto& b : m_group->GetButtons()) s += b->BoolValue() ? '1' : '0';
        return s;
    }

    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlButtonGroup> m_group;
    // Declared before the recorder, which binds a reference to it on construction.
    Log m_log;
    Recorder m_recorder{m_log, "g", true};
};

TEST_F(Group, NumbersItsButtonsByPlaceWithEqualKeysInChildOrderOrByID)
{
    // Laid out from the right, the first child lies rightmost and is numbered last.
    m_group->SetShouldLayoutFromTop(false);
    auto a = AddButton(30);
    auto b = AddButton(10);
    auto c = AddButton(20);
    // From the right, the first child gets the last slice: 300 - 100 = 200.
    EXPECT_EQ(a->GetRect(), TRect<int>(200, 0, 100, 40));
    ASSERT_EQ(m_group->GetButtons().size(), 3u);
    EXPECT_EQ(m_group->GetButtons()[0], c);
    EXPECT_EQ(m_group->GetButtons()[2], a);
    EXPECT_FALSE(a->IsMomentary()) << "members become toggles";
    // Without any click the group already has a choice, number 0, which is c, the leftmost button.
    EXPECT_EQ(Lit(), "100");

    RootDriver drive(*m_root);
    drive.ClickOn(*a);
    EXPECT_EQ(m_log, Log({Heard("g", kV, 2)}));
    EXPECT_EQ(Lit(), "001");
    EXPECT_EQ(m_group->IntValue(), 2);
    // The point moves into the group's coordinates, the sender is the group.
    EXPECT_EQ(m_recorder.last.GetSender(), m_group.get());
    // The middle of a's slice in the group: 200 + 100 / 2 = 250 across and 40 / 2 = 20 down. In
    // the button's own coordinates it would be (50, 20).
    EXPECT_EQ(m_recorder.last.GetPoint(), TPoint<int>(250, 20));

    // Numbered by ID, the value is the ID.
    m_group->SetUseChildIDs(true);
    m_log.clear();
    drive.ClickOn(*b);
    EXPECT_EQ(m_log, Log({Heard("g", kV, 10)}));
    EXPECT_TRUE(b->BoolValue());
    EXPECT_FALSE(a->BoolValue());
    // SetValue reads its argument by the same rule as the clicks report it: 20 is the ID of c, not
    // a place.
    m_group->SetValue(20);
    EXPECT_TRUE(c->BoolValue());
    EXPECT_FALSE(b->BoolValue());

    // Equal keys keep the child-array order.
    m_group->SetUseChildIDs(false);
    // Locked, so that the rects given to the next buttons stand and are not replaced by equal
    // slices.
    m_group->PreventChildRectsBeingUpdated(true);
    m_group->RemoveAllChildren();
    auto p = AddButton(0, {10, 0, 5, 5});
    auto q = AddButton(0, {0, 10, 5, 5});
    auto r = AddButton(0, {0, 0, 5, 5});
    // r was added last but lies at the origin, so it is numbered first; p and q follow in the
    // order they were added.
    EXPECT_EQ(m_group->GetButtons(), (std::vector<VObjectRef<CtrlButton>>{r, p, q}));
}

TEST_F(Group, RefusesSwitchingTheChoiceOffUnlessAllOffIsAllowed)
{
    auto a = AddButton();
    auto b = AddButton();
    RootDriver drive(*m_root);
    // Button 0 is chosen from the start, so this click switches it off and the group has to switch
    // it on again.
    drive.ClickOn(*a);
    EXPECT_TRUE(m_log.empty()) << "already chosen: switched back on, nothing sent";
    EXPECT_EQ(Lit(), "10");
    drive.ClickOn(*b);
    drive.ClickOn(*b);
    // One entry for two clicks: the first moved the choice to b, the second was refused without an
    // event.
    EXPECT_EQ(m_log, Log({Heard("g", kV, 1)}));
    EXPECT_EQ(Lit(), "01");

    m_group->SetAllOffAllowed(true);
    m_log.clear();
    drive.ClickOn(*b);
    // With no button lit the value is -1, and unlike a refused click this counts as a change that
    // is sent.
    EXPECT_EQ(m_log, Log({Heard("g", kV, -1)}));
    EXPECT_EQ(Lit(), "00");
    EXPECT_EQ(m_group->IntValue(), -1);
}

TEST_F(Group, SettingTheValueFromCodeSendsNothingAndARescanLimitsIt)
{
    auto a = AddButton();
    auto b = AddButton();
    auto c = AddButton();
    m_group->SetValue(2);
    EXPECT_EQ(Lit(), "001");
    m_group->SetValue(-1);
    EXPECT_EQ(Lit(), "000");
    // A value past the last button is accepted and lights nothing. The rescan is what limits it to
    // the last index, 2 of three buttons.
    m_group->SetValue(5);
    EXPECT_EQ(Lit(), "000");
    m_group->RescanButtons();
    EXPECT_EQ(m_group->IntValue(), 2);
    EXPECT_EQ(Lit(), "001");
    // Removing a button rescans by itself: with two left, the value drops from 2 to 1.
    m_group->RemoveChild(c.get());
    EXPECT_EQ(m_group->IntValue(), 1);
    EXPECT_TRUE(m_log.empty());

    // SetEnabled reaches every member.
    m_group->SetEnabled(false);
    EXPECT_FALSE(a->IsEnabled());
    EXPECT_FALSE(b->IsEnabled());
    m_group->SetEnabled(true);
    EXPECT_TRUE(b->IsEnabled());
}

TEST_F(Group, ANonButtonChildTakesItsSliceButNeverChooses)
{
    auto a = AddButton();
    auto plain = Ctrl::NewTyped();
    m_group->AddChild(plain.get());
    auto b = AddButton();
    // The plain control gets the middle slice like a button would, yet it is missing from
    // GetButtons, so b in the third slice is number 1 and not 2.
    EXPECT_EQ(plain->GetRect(), TRect<int>(100, 0, 100, 40));
    EXPECT_EQ(m_group->GetButtons().size(), 2u);
    RootDriver drive(*m_root);
    drive.ClickOn(*plain);
    drive.ClickOn(*b);
    EXPECT_EQ(m_log, Log({Heard("g", kV, 1)}));
    // Other events of the members pass on without a point.
    m_log.clear();
    Recorder all(m_log, "all", true);
    // The mask has all bits set, so this recorder hears the focus event that the fixture's own
    // recorder does not subscribe to.
    m_group->AddListener(&all, ~0ull);
    b->NotifyListeners(CtrlEvent::eFocusGained, TPoint<int>(3, 3), 0);
    EXPECT_EQ(m_log, Log({Heard("all", kGained, 0)}));
    // The button sent (3, 3), but the group passes the event on under its own name with the point
    // at zero.
    EXPECT_EQ(all.last.GetPoint(), TPoint<int>(0, 0));
    EXPECT_EQ(all.last.GetSender(), m_group.get());
    // The recorder is a local while the group lives until TearDown, so it has to be taken off
    // before it goes out of scope.
    m_group->RemoveListener(&all);
}

TEST_F(Group, AButtonThatLeftAndOutlivedTheGroupNeverCallsIntoIt)
{
    auto kept = AddButton();
    auto left = AddButton();
    m_group->RemoveChild(left.get());
    // Leaving the group must also take the group off the button's listeners; otherwise the click
    // below would call into a destroyed object.
    EXPECT_TRUE(left->GetListeners().empty());
    // Placed in the root at y = 100, below the area the group covered, so that it can be clicked
    // on its own.
    left->Init(0, {0, 100, 40, 20}, m_root.get());
    m_root->RemoveChild(m_group.get());
    m_group = nullptr; // destroyed here
    EXPECT_TRUE(kept->GetListeners().empty()) << "a member outliving its group";
    RootDriver drive(*m_root);
    drive.ClickOn(*left);
    // The button stays lit after the click because its time in the group made it a toggle, and
    // that outlasts the membership.
    EXPECT_TRUE(left->BoolValue());
    // Sent directly, since kept no longer has a parent through which a click could reach it.
    kept->NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(Group, ASkinKeepsTheFlagsAndNumbersTheRestoredButtonsByID)
{
    const std::string path = TestTools::TempPath("Group.xml");
    // The IDs run against the child order, 7 before 3, so numbering by ID gives a different result
    // from numbering by place or by child order.
    TestTools::WriteText(path, "<root><CtrlPanel name=\"P\" rect=\"0, 0, 300, 100\">"
                               "<CtrlButtonGroup name=\"g\" rect=\"0, 0, 90, 20\" optUseChildID=\"true\" "
                               "optAllOffAllowed=\"true\">"
                               "<CtrlButton name=\"a\" id=\"7\"/><CtrlButton name=\"b\" id=\"3\"/></CtrlButtonGroup>"
                               "<CtrlTabPanel name=\"t\" rect=\"0, 30, 100, 50\"/>"
                               "</CtrlPanel></root>");
    VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
    ASSERT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
    auto* group = dynamic_cast<CtrlButtonGroup*>(panel->GetChildWithName(SString("g"), true));
    ASSERT_TRUE(group);
    auto* tabs = dynamic_cast<CtrlTabPanel*>(panel->GetChildWithName(SString("t"), true));
    ASSERT_TRUE(tabs);
    VFoundation::SerializationNode tabNode(SString("CtrlTabPanel"), SString("t"));
    tabs->Serialize(tabNode, VFoundation::ISerializable::kSerializeStore);
    // The tab panel is stored and restored without pages; its rect shows that the container's
    // attributes come through.
    auto freshTabs = CtrlTabPanel::NewTyped();
    freshTabs->Serialize(tabNode, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(freshTabs->GetRect(), TRect<int>(0, 30, 100, 50));
    EXPECT_TRUE(group->GetUseChildIDs());
    EXPECT_TRUE(group->GetAllOffAllowed());
    ASSERT_EQ(group->GetButtons().size(), 2u);
    // ID 3 sorts before ID 7, so the second child in the skin is the first button.
    EXPECT_EQ(group->GetButtons()[0]->GetName().StdString(), "b");

    VFoundation::SerializationNode out(SString("CtrlButtonGroup"), SString("g"));
    group->Serialize(out, VFoundation::ISerializable::kSerializeStore);
    auto fresh = CtrlButtonGroup::NewTyped();
    fresh->Serialize(out, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_TRUE(fresh->GetUseChildIDs());
    EXPECT_TRUE(fresh->GetAllOffAllowed());
    // Not allowing all off is the default, so the key has to disappear from the node once defaults
    // are removed.
    group->SetAllOffAllowed(false);
    VFoundation::SerializationNode dropped(SString("CtrlButtonGroup"), SString("g"));
    group->Serialize(dropped, VFoundation::ISerializable::kSerializeStore);
    dropped.RemoveDefaultAttributes(false);
    EXPECT_FALSE(dropped.HasAttributeNamed(SString("optAllOffAllowed")));
}

// --- The tab panel ------------------------------------------------------------------

class Tabs : public Group
{
protected:
    void SetUp() override
    {
        Group::SetUp();
        m_tabs = CtrlTabPanel::NewTyped();
        m_tabs->Init(0, {0, 80, 300, 100}, m_root.get());
        m_tabs->AddListener(&m_panelRecorder, ~0ull);
    }
    void TearDown() override
    {
        // The panel goes before the base TearDown, which uninitializes the root and shuts the
        // library down.
        m_tabs = nullptr;
        Group::TearDown();
    }
    // Numbering starts at 0 on each call, so a page added by a later call is again named "Page 0"
    // and logged as "p0", whatever its index in the panel.
    void AddPages(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            auto page = VCtrl::CtrlPanel::NewTyped();
            page->SetName(SString((Numbered("Page ", i)).c_str()));
            page->SetRect(0, 0, 300, 100);
            // The page keeps a plain pointer to its recorder. Holding the recorders by unique_ptr
            // keeps their addresses fixed when the vector grows.
            m_pageRecorders.push_back(std::make_unique<Recorder>(m_log, Numbered("p", i)));
            page->AddListener(m_pageRecorders.back().get(), ~0ull);
            m_tabs->AddPanel(page.get());
        }
    }
    VObjectRef<CtrlTabPanel> m_tabs;
    Recorder m_panelRecorder{m_log, "t"};
    std::vector<std::unique_ptr<Recorder>> m_pageRecorders;
};

TEST_F(Tabs, AddingAndShowingPagesSendTheirEventsInOrder)
{
    // An index of 0 does not prove that a page exists: an empty panel reports it too, and
    // GetVisiblePanel then returns null.
    EXPECT_EQ(m_tabs->GetIndexOfVisiblePanel(), 0u);
    EXPECT_EQ(m_tabs->GetVisiblePanel(), nullptr);
    // The first page is shown on being added; the next two join hidden and add nothing to the log.
    AddPages(3);
    // The listener joins before the page: the first page hears its showing.
    EXPECT_EQ(m_log, Log({Heard("p0", kGained), Heard("t", kV)}));
    EXPECT_EQ(m_tabs->GetVisiblePanel(), m_tabs->GetPanels()[0].get());
    EXPECT_FALSE(m_tabs->GetPanels()[2]->IsVisible());
    EXPECT_EQ(m_tabs->GetPanels()[1]->ParentCtrl(), m_tabs.get());

    m_log.clear();
    m_tabs->MakePanelAtIndexVisible(1);
    // Each page hears of its own change before the panel reports a new value, so a listener of the
    // panel finds the pages already switched.
    EXPECT_EQ(m_log, Log({Heard("p0", kLost), Heard("p1", kGained), Heard("t", kV)}));
    m_log.clear();
    m_tabs->MakePanelAtIndexVisible(1);
    EXPECT_EQ(m_log, Log({Heard("p1", kGained), Heard("t", kV)})) << "shown again: 0x400 once more";
    m_log.clear();
    // With three pages the last index is 2. An index past it is ignored: no events, and the
    // visible page stays.
    m_tabs->MakePanelAtIndexVisible(3);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_tabs->GetIndexOfVisiblePanel(), 1u);

    // The pages' own flags decide: the first visible one counts.
    m_tabs->GetPanels()[0]->SetVisible(true);
    EXPECT_EQ(m_tabs->GetIndexOfVisiblePanel(), 0u);
    // A null page is not added, so the count stays at three.
    m_tabs->AddPanel(nullptr);
    EXPECT_EQ(m_tabs->GetPanels().size(), 3u);
}

TEST_F(Tabs, ABarAttachedToPagesGetsOneTitledButtonPerPageAndSwitchesThem)
{
    AddPages(3);
    // Moves away from page 0 first, so that attaching the bar causes a visible switch.
    m_tabs->MakePanelAtIndexVisible(2);
    m_group->SetSpacing(0, 0, 0, 0, 0, false);
    m_log.clear();
    m_tabs->SetTabButtons(m_group);
    // Attaching the bar shows the page of its value, 0. The events follow the page index, not lost
    // before gained: page 0 is told it gained before page 2 is told it lost.
    EXPECT_EQ(m_log, Log({Heard("p0", kGained), Heard("p2", kLost), Heard("t", kV)}));
    ASSERT_EQ(m_group->GetButtons().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const CtrlButton& button = *m_group->GetButtons()[i];
        EXPECT_EQ(button.ID(), i);
        EXPECT_EQ(button.GetText().StdString(), Numbered("Page ", i));
        EXPECT_EQ(button.GetRect(), TRect<int>(100 * i, 0, 100, 40)) << "laid out by the group";
    }

    // Clicking the third tab shows page 2; the bar's listener is the panel alone.
    m_log.clear();
    RootDriver drive(*m_root);
    drive.ClickOn(*m_group->GetButtons()[2]);
    // No "g" entry appears although SetUp added a recorder to the group: attaching it as the bar
    // removed that listener.
    EXPECT_EQ(m_log, Log({Heard("p0", kLost), Heard("p2", kGained), Heard("t", kV)}));
    EXPECT_EQ(m_tabs->GetIndexOfVisiblePanel(), 2u);

    // MakePanelVisible sets the bar, which sends nothing.
    m_log.clear();
    // Goes through the bar's value, so the lit tab and the visible page stay in step when the
    // switch comes from code.
    m_tabs->MakePanelVisible(m_tabs->GetPanels()[1].get());
    EXPECT_EQ(m_group->IntValue(), 1);
    EXPECT_EQ(m_log, Log({Heard("p1", kGained), Heard("p2", kLost), Heard("t", kV)}));
    m_log.clear();
    auto stranger = Ctrl::NewTyped();
    // A control that is not one of the pages changes neither the bar nor the visible page.
    m_tabs->MakePanelVisible(stranger.get());
    EXPECT_TRUE(m_log.empty());

    // A fourth page rebuilds the bar from scratch; a detached bar switches nothing.
    AddPages(1);
    EXPECT_EQ(m_group->GetButtons().size(), 4u);
    // Button IDs are page indices, so the fourth page gets ID 3 even though AddPages names it
    // "Page 0".
    EXPECT_EQ(m_group->GetButtons()[3]->ID(), 3);
    m_tabs->SetTabButtons({});
    // Added again because attaching the bar had dropped it; its entry below shows that the
    // detached group still works on its own.
    m_group->AddListener(&m_recorder, CtrlEvent::eValueChanged);
    m_log.clear();
    drive.ClickOn(*m_group->GetButtons()[3]);
    EXPECT_EQ(m_log, Log({Heard("g", kV, 3)}));
    EXPECT_EQ(m_tabs->GetIndexOfVisiblePanel(), 0u) << "detaching showed page 0; the click changed nothing";
}

// --- The picture --------------------------------------------------------------------

TEST(BoxPictures, AMatrixTwoLayoutBoxesAGroupAndATabPanel)
{
    // There is no fixture here, so the test starts and stops the library itself. The inner block
    // releases the controls, styles and image before the shutdown at the end.
    VCtrl::InitializeLibrary();
    {
        using VCtrl::CtrlStyle;
        using VCtrl::SColour;
        VObjectRef<CtrlStyle> look = CtrlStyle::NewTyped();
        look->SetAttribute(CtrlStyle::optDrawBorder, true);
        look->SetAttribute(CtrlStyle::realCornerRounding, 3.0f);
        look->SetAttribute(CtrlStyle::colFill, SColour(70, 90, 130, 255));
        look->SetAttribute(CtrlStyle::colAltFill, SColour(220, 150, 40, 255));
        look->SetAttribute(CtrlStyle::colBorder, SColour(40, 50, 80, 255));
        look->SetAttribute(CtrlStyle::colText, SColour(240, 240, 240, 255));
        look->SetAttribute(CtrlStyle::colAltText, SColour(30, 30, 30, 255));
        VObjectRef<CtrlStyle> frame = CtrlStyle::NewTyped();
        frame->SetAttribute(CtrlStyle::optDrawBorder, true);
        frame->SetAttribute(CtrlStyle::colFill, SColour(210, 214, 222, 255));
        frame->SetAttribute(CtrlStyle::colBorder, SColour(120, 120, 130, 255));

        auto top = VCtrl::CtrlPanel::NewTyped();
        top->SetStyle(frame);
        top->SetRect(0, 0, 320, 200);
        // Returns the button so that the caller can still set its value or rect after it has
        // joined its parent.
        const auto button = [&](Ctrl& parent, const char* text) {
            auto b = CtrlButton::NewTyped();
            b->SetStyle(look);
            b->SetText(SString(text));
            // Added after Init: Init's own rect would undo the box's layout.
            b->Init(0, {0, 0, 10, 10}, nullptr);
            parent.AddChild(b.get());
            return b;
        };
        // A 4 x 2 pad matrix, the second pad lit.
        auto matrix = VCtrl::CtrlMatrix::NewTyped();
        matrix->SetStyle(frame);
        matrix->Init(0, {8, 8, 140, 60}, top.get());
        matrix->SetNumberOfRowsAndColumns(2, 4);
        // The expression i == 1 is the value set, so the second pad is lit and the others are
        // switched off explicitly.
        for (int i = 0; i < 8; ++i) button(*matrix, std::to_string(i + 1).c_str())->SetValue(i == 1);
        // A vertical and a horizontal layout box.
        auto column = VCtrl::CtrlLayoutBox::NewTyped();
        column->SetStyle(frame);
        column->Init(0, {156, 8, 60, 100}, top.get());
        for (const char* t : {"Kick", "Snare", "Hat"}) button(*column, t);
        auto row = VCtrl::CtrlLayoutBox::NewTyped();
        row->SetStyle(frame);
        row->Init(0, {224, 8, 88, 30}, top.get());
        // The last argument makes this box horizontal; the column above keeps its default
        // direction and spacing.
        row->SetSpacing(4, 4, 4, 4, 4, false);
        for (const char* t : {"M", "S"}) button(*row, t);
        // A group with its third choice lit.
        auto group = CtrlButtonGroup::NewTyped();
        group->Init(0, {8, 76, 140, 24}, top.get());
        for (const char* t : {"Mix", "Aux", "Out"}) button(*group, t);
        // Set after the buttons are in, so that there is a third one, number 2, to light.
        group->SetValue(2);
        // A tab panel with its bar, the second page showing.
        auto bar = CtrlButtonGroup::NewTyped();
        bar->Init(0, {8, 116, 200, 22}, top.get());
        auto tabs = CtrlTabPanel::NewTyped();
        tabs->SetStyle(frame);
        tabs->Init(0, {8, 138, 200, 54}, top.get());
        for (const char* name : {"Pads", "Layers", "FX"})
        {
            auto page = VCtrl::CtrlPanel::NewTyped();
            page->SetName(SString(name));
            page->SetStyle(frame);
            // Inset by 4 on each side of the 200 x 54 panel: 200 - 8 = 192 and 54 - 8 = 46, which
            // leaves the panel's frame visible around the page.
            page->SetRect(4, 4, 192, 46);
            // A plain panel does not arrange its children, so this rect, set after the button was
            // added, stands.
            button(*page, name)->SetRect(8, 8, 80, 24);
            tabs->AddPanel(page.get());
        }
        // Attached after the pages are in and named, since each tab takes its title from the
        // page's name. The style follows because the tabs are made by this call.
        tabs->SetTabButtons(bar);
        bar->SetButtonStyle(look);
        // Also moves the bar's value to 1, so the picture shows the second tab lit together with
        // its page.
        tabs->MakePanelVisible(tabs->GetPanels()[1].get());

        VCtrl::OffscreenGraphicsContext offscreen;
        // The drawing area has the size of the top panel, 320 x 200. The panel is drawn straight
        // through its renderer, with no root involved.
        ASSERT_TRUE(offscreen.StartDrawing(320, 200, 1.0f, 0, 0));
        VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
        top->GetRenderer()->Draw(g, top.get());
        // Drawing has to be finished before the image is fetched and compared.
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR,
                                                      "boxes-and-tabs.png"));
    }
    VCtrl::UninitializeLibrary();
}

} // namespace
