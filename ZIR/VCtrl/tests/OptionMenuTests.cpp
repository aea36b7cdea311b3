// Option menus over an off-screen root driven by scripted events and the
// tick: rows, layout and placement, sub menus after their rest, choices,
// closing without a choice, the slider and colour rows, paths of titles,
// the popup button and its stepper, skins, and the golden picture.
#include "CtrlButton.h"
#include "CtrlColourOptionMenu.h"
#include "CtrlFocusPanel.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlOptionMenuSliderItem.h"
#include "CtrlOptionMenuStyle.h"
#include "CtrlPanel.h"
#include "CtrlPopupButton.h"
#include "CtrlPopupButtonStepper.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlSlider.h"
#include "FixedWidthTextMeasure.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "RootDriver.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"
#include "VColour.h"
#include "VImage.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlColourOptionMenu;
using VCtrl::CtrlColourOptionMenuItem;
using VCtrl::CtrlEvent;
using VCtrl::CtrlFocusPanel;
using VCtrl::CtrlOptionMenu;
using VCtrl::CtrlOptionMenuCheckItem;
using VCtrl::CtrlOptionMenuDivider;
using VCtrl::CtrlOptionMenuItem;
using VCtrl::CtrlOptionMenuSliderItem;
using VCtrl::CtrlPopupButton;
using VCtrl::CtrlPopupButtonStepper;
using VCtrl::CtrlRoot;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TSize;
using VCtrl::VColour;
using VCtrl::TestSupport::RootDriver;
using VCtrl::TestSupport::ScopedFixedWidthMeasure;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;

// A square of one colour, given as alpha, red, green, blue from the top byte down, so 0xFF3070C0
// is opaque. Menu rows lay out by the side length, which is why the tests pick it with care.
VObjectRef<VCtrl::VImage> Icon(unsigned side, uint32_t argb)
{
    auto image = VFoundation::MakeRef<VCtrl::VImage>(side, side);
    image->FillRect(0, 0, side, side, argb);
    return image;
}

// Hears events built for menu rows and the menu's own listeners.
class Recorder : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& e) override
    {
        // An entry reads "event id:user id". A row built with user id 77 logs eCustom's number and
        // ":77", and an event without a user id logs ":0".
        log.push_back(std::to_string(e.GetEventID()) + ":" + std::to_string(e.GetUserID().ValueAsInt()));
    }
    Log log;
};

// Opens the root's shared menu where it is right-clicked, and counts left clicks.
class Pad : public Ctrl
{
public:
    bool OnMouseRButtonDown(const TPoint<int>& point, int) override
    {
        // The rows have to be in place before Appear, which lays the menu out. The call with all
        // flags set readies the shared menu for filling; the call with none hands back the same
        // menu with the rows just added.
        if (fill) fill(*GetRoot()->GetOptionMenu(true, true, true, {}));
        GetRoot()->GetOptionMenu(false, false, false, {})->Appear(point, this, 0);
        return true;
    }
    bool OnMouseLButtonDown(const TPoint<int>&, int) override
    {
        ++leftPresses;
        return true;
    }
    // Runs again on each right click, so the rows are rebuilt for every opening. What it captures
    // by reference must live as long as the test goes on clicking.
    std::function<void(CtrlOptionMenu&)> fill;
    int leftPresses = 0;
};

// Gives each test a started library and an empty 400 x 300 root with a driver that feeds it mouse,
// key and tick input. A test that needs another window size calls Make again.
class OptionMenus : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        Make(400, 300);
    }
    void TearDown() override
    {
        // The driver refers to the root, so it goes first. The root is then uninitialized while
        // the library is still up, and the library is shut down last.
        m_driver.reset();
        if (m_root) m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // Swaps in an empty root of the given size, taking the old one down in the same order as
    // TearDown. Controls added to the earlier root and references to the earlier driver are of no
    // use afterwards.
    void Make(int w, int h)
    {
        m_driver.reset();
        if (m_root) m_root->Uninitialize();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, w, h), nullptr);
        m_driver = std::make_unique<RootDriver>(*m_root);
    }
    // Counts the blanking panels directly under the root. One open chain of menus shares one
    // panel, so the tests expect 1 while a menu shows and 0 once it is closed; a leftover panel
    // would swallow later clicks.
    size_t FocusPanels() const
    {
        size_t n = 0;
        for (const auto& child : m_root->Children())
            if (dynamic_cast<CtrlFocusPanel*>(child.get())) ++n;
        return n;
    }
    // The top-level menu its blanking panel holds, without touching the
    // shared menu's flags.
    CtrlOptionMenu* ShownMenu() const
    {
        // Looks at the first blanking panel alone. The result is null when no panel is there or
        // when the panel's focused control is not an option menu.
        for (const auto& child : m_root->Children())
            if (auto* panel = dynamic_cast<CtrlFocusPanel*>(child.get()))
                return dynamic_cast<CtrlOptionMenu*>(panel->GetFocusedCtrl());
        return nullptr;
    }
    static TPoint<int> Centre(const Ctrl& c) { return RootDriver::CentreOf(c); }
    // The pad becomes a child of the root, and the reference returned lets the test set fill and
    // read leftPresses.
    VObjectRef<Pad> AddPad(const TRect<int>& rect)
    {
        auto pad = VFoundation::MakeRef<Pad>();
        pad->Init(0, rect, m_root.get());
        return pad;
    }

    // As a fixture member it is in force before SetUp starts the library and until after TearDown
    // has stopped it, so every text size in these tests comes from it and not from a real font.
    ScopedFixedWidthMeasure m_measure; // 10 per character, 14 high
    VObjectRef<CtrlRoot> m_root;
    std::unique_ptr<RootDriver> m_driver;
};

// --- Rows, layout, placement -------------------------------------------------------------

TEST_F(OptionMenus, RowSizesRectsLayoutAndPlacement)
{
    // One opening of a menu in a root of its own size. The menu rectangle is in root coordinates;
    // the row rectangles are compared just as far as the list goes, so an empty list leaves the
    // rows unchecked.
    struct Case
    {
        const char* name;
        TSize<int> root;
        std::function<void(CtrlOptionMenu&)> fill;
        TPoint<int> at;
        int minimumWidth;
        TRect<int> menu;
        std::vector<TRect<int>> rows; // in the port
    };
    const auto none = [](CtrlOptionMenu&) {};
    // The longest title, "Snare drum", is 100 wide plus 10 of padding, so all rows are 110 wide.
    // Three rows of 20 make 60, and the frame of 4 on each side gives a menu of 118 x 68.
    const auto two = [](CtrlOptionMenu& m) {
        m.AddItem(SString("Kit 1"), [](const CtrlEvent&) {}, true, nullptr); // 50 x 14: (60, 20)
        m.AddDivider();
        m.AddItem(SString("Snare drum"), [](const CtrlEvent&) {}, true, nullptr);
    };
    VObjectRef<VCtrl::VImage> icon = Icon(16, 0xFF3070C0u);
    const auto icons = [icon](CtrlOptionMenu& m) {
        m.AddItem(SString("Pad"), [](const CtrlEvent&) {}, true, icon.get()); // icon (18, 18)
        m.AddItem(SString("Loop"), [](const CtrlEvent&) {}, true, nullptr);
    };
    // The two rows ask for icon columns of 18 and 20, and the wider one holds for the whole menu:
    // 20 + 50 + 8 = 78, against 76 with the icon alone.
    const auto iconsAndChecks = [icon](CtrlOptionMenu& m) {
        m.AddItem(SString("Pad"), [](const CtrlEvent&) {}, true, icon.get());
        m.AddCheckItem(false, SString("Loop"), [](const CtrlEvent&) {}, true); // column 20
    };
    // "Row" asks for 30 + 10 = 40, so the menu is 48 wide. The rows need 60 x 20 = 1200, well past
    // nine tenths of a 900 high window, which is 810; with the frame that makes 818.
    const auto sixty = [](CtrlOptionMenu& m) {
        for (int i = 0; i < 60; ++i) m.AddItem(SString("Row"), [](const CtrlEvent&) {}, true, nullptr);
    };
    // Placement keeps a menu 2 short of the right edge but lets it touch the bottom: 400 - 118 - 2
    // = 280 across, 300 - 68 = 232 down. The left and top win when it cannot fit, so the 118 x 53
    // menu in the 100 x 50 window lands at 0, 0. A minimum width counts the frame too, so 200
    // leaves 192 for the rows.
    const std::vector<Case> cases = {
        {"empty, minimum width 100", {400, 300}, none, {10, 10}, 100, {10, 10, 100, 8}, {}},
        {"empty, no minimum", {400, 300}, none, {10, 10}, 0, {10, 10, 8, 8}, {}},
        {"rows and a divider (20 high)", {400, 300}, two, {10, 10}, 0, {10, 10, 118, 68},
         {{0, 0, 110, 20}, {0, 20, 110, 20}, {0, 40, 110, 20}}},
        {"the minimum widens the text column", {400, 300}, two, {10, 10}, 200, {10, 10, 200, 68},
         {{0, 0, 192, 20}, {0, 20, 192, 20}, {0, 40, 192, 20}}},
        {"icons", {400, 300}, icons, {0, 0}, 0, {0, 0, 18 + 50 + 8, 48}, {{0, 0, 68, 20}, {0, 20, 68, 20}}},
        {"icons beside a check item", {400, 300}, iconsAndChecks, {0, 0}, 0, {0, 0, 20 + 50 + 8, 48},
         {{0, 0, 70, 20}, {0, 20, 70, 20}}},
        {"past the right edge: 2 inside", {400, 300}, two, {350, 10}, 0, {400 - 118 - 2, 10, 118, 68}, {}},
        {"past the bottom: flush", {400, 300}, two, {10, 280}, 0, {10, 300 - 68, 118, 68}, {}},
        {"above and left of the origin", {400, 300}, two, {-30, -20}, 0, {0, 0, 118, 68}, {}},
        {"taller than 0.9 of the window: scrolls", {100, 50}, two, {10, 10}, 0, {0, 0, 118, 45 + 8}, {}},
        {"60 rows in 900: 810 visible", {400, 900}, sixty, {10, 0}, 0, {10, 0, 48, 818}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(c.root.width, c.root.height);
        auto menu = VFoundation::MakeRef<CtrlOptionMenu>();
        c.fill(*menu);
        menu->Appear(c.at, m_root.get(), c.minimumWidth);
        EXPECT_EQ(menu->GetRect(), c.menu);
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(menu->GetItem(i)->GetRect(), c.rows[i]) << i;
        menu->Disappear();
    }

    // The row's own sizes and rectangles.
    auto menu = VFoundation::MakeRef<CtrlOptionMenu>();
    iconsAndChecks(*menu);
    auto orphan = CtrlOptionMenuItem::NewTyped();
    // This row is initialized but not added to a menu. Its text size depends on the menu that owns
    // it, so it has to answer zero instead of reaching for a font.
    orphan->Initialize(true, SString("No menu"), [](const CtrlEvent&) {}, nullptr);
    EXPECT_EQ(orphan->GetRequestedTextSize(), (TSize<int>(0, 0))) << "no delegate, no font";
    EXPECT_EQ(menu->GetItem(0)->GetRequestedIconSize(), (TSize<int>(18, 18)));
    EXPECT_EQ(menu->GetItem(0)->GetRequestedTextSize(), (TSize<int>(40, 20)));
    EXPECT_EQ(menu->GetItem(1)->GetRequestedIconSize(), (TSize<int>(20, 20)));
    menu->Appear({0, 0}, m_root.get(), 0);
    // "Pad" asked for a text width of 40 but gets 50, since "Loop" sets the column for both rows.
    // The icon column starts 2 in and is 20 wide, so the text begins at 22.
    CtrlOptionMenuItem& pad = *menu->GetItem(0);
    EXPECT_EQ(pad.GetIconRect(), (TRect<int>(2, 0, 20, 20)));
    EXPECT_EQ(pad.GetTextRect(), (TRect<int>(22, 0, 50, 20)));
    EXPECT_EQ(pad.GetAdditionalAreaRect(), (TRect<int>(72, 0, 4, 20)));
    EXPECT_EQ(CtrlOptionMenuDivider::NewTyped()->GetRequestedTextSize(), (TSize<int>(0, 10)));
    auto divider = CtrlOptionMenuDivider::NewTyped();
    // The layout table shows a divider row 20 high although it asks for just 10, because rows have
    // a minimum height. Enabling it must have no effect, or it could be chosen like a row.
    divider->SetEnabled(true);
    EXPECT_FALSE(divider->IsEnabled()) << "a divider stays disabled";
    menu->Disappear();

    // Sixty rows scroll by one row per wheel step.
    Make(400, 900);
    // The scroll container sits inside the frame at 4, 4 and shows 810 of the port's 1200. Its
    // wheel step equals the row height of 20, so a step does not stop in the middle of a row.
    menu = VFoundation::MakeRef<CtrlOptionMenu>();
    sixty(*menu);
    menu->Appear({10, 0}, m_root.get(), 0);
    VCtrl::CtrlScrollContainer* scroll = menu->GetScrollContainer();
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->IsVisible());
    EXPECT_EQ(scroll->GetRect(), (TRect<int>(4, 4, 40, 810)));
    ASSERT_TRUE(scroll->GetVerticalScrollBar());
    EXPECT_EQ(scroll->GetVerticalScrollBar()->GetWheelDelta(), 20);
    EXPECT_EQ(menu->GetPort()->GetRect().height, 1200);
    menu->Disappear();
}

// A chain of three opened from the top (menu at x, rows in the port at 4).
TEST_F(OptionMenus, SubMenusOpenToTheRightAndTurnLeftForTheRestOfTheChain)
{
    // Built from the deepest menu up, because a sub menu must exist before the row that opens it
    // is added. Menus 0 to 2 have "Leaf" at index 0 and "Deeper" at index 1; menu 3 has the leaf
    // alone.
    const auto chain = [](VObjectRef<CtrlOptionMenu> menus[4]) {
        for (int i = 3; i >= 0; --i)
        {
            menus[i] = VFoundation::MakeRef<CtrlOptionMenu>();
            menus[i]->AddItem(SString("Leaf"), [](const CtrlEvent&) {}, true, nullptr);
            if (i < 3) menus[i]->AddSubMenu(SString("Deeper"), menus[i + 1], true, nullptr);
        }
    };
    // The wide root has room to the right for the whole chain. The narrow one starts at 150 of
    // 300, and once the first sub menu has turned left the later ones keep going left.
    for (bool narrow : {false, true})
    {
        SCOPED_TRACE(narrow ? "narrow: turns left" : "wide: opens right");
        Make(narrow ? 300 : 800, 400);
        VObjectRef<CtrlOptionMenu> menus[4];
        chain(menus);
        menus[0]->Appear({narrow ? 150 : 10, 20}, m_root.get(), 0);
        for (int i = 0; i < 3; ++i)
        {
            CtrlOptionMenu& m = *menus[i];
            CtrlOptionMenuItem& row = *m.GetItem(1);
            // Telling the menu directly that the row is its target opens the sub menu at once,
            // with no pointer and no ticks to wait for.
            m.ItemBecameTarget(&row);
            CtrlOptionMenu& sub = *menus[i + 1];
            ASSERT_TRUE(sub.IsOpen()) << i;
            EXPECT_EQ(sub.GetParentMenu(), &m);
            EXPECT_EQ(sub.GetParent(), m.GetParent()) << "held by the one blanking panel";
            // To the right, a sub menu starts 2 before the row's right edge; to the left, its
            // right edge ends 2 inside the parent. The small overlap is the same for every link of
            // the chain.
            EXPECT_EQ(sub.Y(), m.Y() + row.Y()) << "4 above the row, which sits 4 down";
            if (narrow)
                EXPECT_EQ(sub.X(), m.X() - sub.Width() + 2) << i;
            else
                EXPECT_EQ(sub.X(), m.X() + 4 + row.Width() - 2) << i;
        }
        EXPECT_EQ(FocusPanels(), 1u);
        menus[0]->Disappear();
        for (auto& m : menus) EXPECT_FALSE(m->IsOpen()) << "the chain closed";
        EXPECT_EQ(FocusPanels(), 0u);
    }
}

// --- Through the root ---------------------------------------------------------------------

TEST_F(OptionMenus, RightClickHoverAndRestOpenSubMenusAndALeafFiresOnceThenAllCloses)
{
    Log fired;
    Recorder heard;
    VObjectRef<Pad> pad = AddPad({0, 0, 400, 300});
    pad->fill = [&](CtrlOptionMenu& menu) {
        // Must come before the rows: a title is split at its slashes as it is added. Both kit
        // paths then end in the same "Acoustic" menu, so the top menu has two rows, "Kits" and
        // "Undo".
        menu.SetTokenise(true);
        menu.AddItem(SString("Kits/Acoustic/Kit 1"),
                     [&](const CtrlEvent& e) {
                         // Logs the sender's class, its title and the event id. The title is the
                         // last part of the path alone, so the expected text begins with
                         // "CtrlOptionMenuItem:Kit 1:".
                         fired.push_back(e.GetSender()->Class()->Name() + std::string(":") +
                                         static_cast<CtrlOptionMenuItem*>(e.GetSender())->StringValue().StdString() +
                                         ":" + std::to_string(e.GetEventID()));
                     },
                     true, nullptr);
        menu.AddItem(SString("Kits/Acoustic/Kit 2"), [&](const CtrlEvent&) { fired.push_back("Kit 2"); }, true,
                     nullptr);
        // This row carries a ready-made event instead of a function. Choosing it must send that
        // event, with its user id 77, to the listener named in it.
        menu.AddItem(SString("Undo"), CtrlEvent(nullptr, 77, &heard), true, nullptr);
    };
    RootDriver& drive = *m_driver;
    drive.RightClick({20, 20});
    ASSERT_TRUE(m_root->OptionMenuIsVisible());
    VObjectRef<CtrlOptionMenu> top = m_root->GetOptionMenu(false, false, false, {});
    EXPECT_EQ(top->GetRect().Origin(), (TPoint<int>(20, 20)));
    ASSERT_EQ(top->Count(), 2u);
    CtrlOptionMenuItem& kits = *top->GetItem(0);
    CtrlOptionMenuItem& undo = *top->GetItem(1);

    // Leaving before 0.05 s of rest opens nothing.
    drive.Move(Centre(kits));
    drive.Pump(1);
    EXPECT_FALSE(top->GetOpenSubMenu());
    drive.Move(Centre(undo));
    EXPECT_EQ(top->GetTargetItem(), &undo) << "a plain row is the target at once";
    // Three ticks would be long enough to open the sub menu of "Kits", so this shows that moving
    // away cancels the wait.
    drive.Pump(3);
    EXPECT_FALSE(top->GetOpenSubMenu());

    // Resting opens it on the first tick after 0.05 s.
    drive.Move(Centre(kits));
    // The wait starts afresh when the pointer returns. If the tick spent on the row earlier still
    // counted, the sub menu would already be open here and not one tick later.
    drive.Pump(1);
    EXPECT_FALSE(top->GetOpenSubMenu());
    drive.Pump(1);
    CtrlOptionMenu* acousticMenu = top->GetOpenSubMenu();
    ASSERT_TRUE(acousticMenu);
    EXPECT_EQ(top->GetTargetItem(), &kits);
    // The pointer goes on into the sub menu, which opens its own sub menu by the same rule of
    // resting. The top menu must stay open meanwhile.
    drive.Move(Centre(*acousticMenu->GetItem(0)));
    drive.Pump(2);
    CtrlOptionMenu* kitMenu = acousticMenu->GetOpenSubMenu();
    ASSERT_TRUE(kitMenu);
    ASSERT_EQ(kitMenu->Count(), 2u);

    // Pressing a sub-menu row and releasing on it fires nothing.
    drive.Click(Centre(*acousticMenu->GetItem(0)));
    EXPECT_TRUE(m_root->OptionMenuIsVisible());
    EXPECT_TRUE(fired.empty());

    drive.Move(Centre(*kitMenu->GetItem(0)));
    // A choice in the deepest menu closes all three menus and their one panel, and the action has
    // run exactly once by then.
    drive.Click(Centre(*kitMenu->GetItem(0)));
    EXPECT_EQ(fired, (Log{"CtrlOptionMenuItem:Kit 1:" + std::to_string(CtrlEvent::eCustom)}));
    EXPECT_FALSE(m_root->OptionMenuIsVisible());
    EXPECT_FALSE(acousticMenu->IsOpen());
    EXPECT_FALSE(kitMenu->IsOpen());
    EXPECT_EQ(FocusPanels(), 0u);
    EXPECT_EQ(m_root->ChildCtrlCount(), 1u) << "only the pad is left";

    // An event-built row reaches its own listener.
    drive.RightClick({30, 30});
    // The right click has filled the shared menu anew, so it is fetched again and its rows are
    // looked up again; row references from the first opening are not used any more.
    top = m_root->GetOptionMenu(false, false, false, {});
    drive.Click(Centre(*top->GetItem(1)));
    EXPECT_EQ(heard.log, (Log{std::to_string(CtrlEvent::eCustom) + ":77"}));
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(FocusPanels(), 0u);
}

TEST_F(OptionMenus, ARowsActionHearsTheKeysHeldAtTheReleaseThatChoseIt)
{
    std::vector<int> heard;
    VObjectRef<Pad> pad = AddPad({0, 0, 400, 300});
    pad->fill = [&](CtrlOptionMenu& menu) {
        menu.AddItem(SString("Remove"), [&](const CtrlEvent& e) { heard.push_back(e.GetModifiers()); }, true, nullptr);
    };
    for (int held : std::vector<int>{0, CtrlEvent::kOption, CtrlEvent::kOption | CtrlEvent::kShift})
    {
        // The menu is opened with no keys held and the keys go down afterwards, so the modifiers
        // heard can come only from the click that chooses the row and not from the one that opened
        // the menu.
        m_driver->Hold(0);
        m_driver->RightClick({20, 20});
        VObjectRef<CtrlOptionMenu> top = m_root->GetOptionMenu(false, false, false, {});
        ASSERT_TRUE(top && top->Count() == 1u);
        m_driver->Hold(held);
        m_driver->Click(Centre(*top->GetItem(0)));
    }
    m_driver->Hold(0);
    EXPECT_EQ(heard, (std::vector<int>{0, CtrlEvent::kOption, CtrlEvent::kOption | CtrlEvent::kShift}));
    // Fired from code, a row hears no keys.
    m_driver->RightClick({20, 20});
    // The last choice was made with Option and Shift. Hearing 0 here shows that those modifiers
    // are not kept in the row and sent again.
    m_root->GetOptionMenu(false, false, false, {})->GetItem(0)->FireEvent();
    EXPECT_EQ(heard.back(), 0);
}

TEST_F(OptionMenus, ClickingElsewhereOrEscapeClosesWithoutAChoice)
{
    Log fired;
    VObjectRef<Pad> pad = AddPad({0, 0, 400, 300});
    pad->fill = [&](CtrlOptionMenu& menu) {
        menu.AddItem(SString("Kit 1"), [&](const CtrlEvent&) { fired.push_back("Kit 1"); }, true, nullptr);
        menu.AddItem(SString("Off"), [&](const CtrlEvent&) { fired.push_back("Off"); }, false, nullptr);
    };
    // One way to dismiss an open menu and what the menu's listeners hear from it. A left press
    // outside is reported as lost focus with user id 0; a right press and Escape (27) are silent.
    struct Way
    {
        const char* name;
        std::function<void(RootDriver&)> close;
        Log heard;
    };
    const std::vector<Way> ways = {
        {"left press outside", [](RootDriver& d) { d.Click({300, 250}); }, {std::to_string(CtrlEvent::eFocusLost) + ":0"}},
        {"right press outside", [](RootDriver& d) { d.RightClick({300, 250}); }, {}},
        {"escape", [](RootDriver& d) { d.Key(27); }, {}},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        m_driver->RightClick({20, 20});
        VObjectRef<CtrlOptionMenu> menu = m_root->GetOptionMenu(false, false, false, {});
        ASSERT_TRUE(m_root->OptionMenuIsVisible());
        Recorder heard;
        // The mask has every bit set, so the recorder hears all kinds of events and an unexpected
        // one shows up in the log.
        menu->AddListener(&heard, ~0ull);
        // A disabled row and a press dragged off a row fire nothing.
        m_driver->Click(Centre(*menu->GetItem(1)));
        m_driver->Press(Centre(*menu->GetItem(0)));
        m_driver->Move({300, 200});
        m_driver->Release({300, 200});
        EXPECT_TRUE(m_root->OptionMenuIsVisible());
        // Drops whatever the presses above sent, so that the comparison below covers the closing
        // action alone.
        heard.log.clear();
        // The pad fills the whole root, so a closing press that leaked through the blanking panel
        // would raise this count.
        const int presses = pad->leftPresses;
        way.close(*m_driver);
        EXPECT_TRUE(fired.empty());
        EXPECT_EQ(heard.log, way.heard);
        EXPECT_FALSE(m_root->OptionMenuIsVisible());
        EXPECT_EQ(FocusPanels(), 0u);
        EXPECT_EQ(pad->leftPresses, presses) << "the closing press went to the blanking panel";
        // The recorder lives for one round of the loop while the shared menu lives on into the
        // next, so it has to be taken off the menu before it goes out of scope.
        menu->RemoveListener(&heard);
    }
    // The dragged-off row still completes a later click.
    m_driver->RightClick({20, 20});
    m_driver->Click(Centre(*m_root->GetOptionMenu(false, false, false, {})->GetItem(0)));
    EXPECT_EQ(fired, (Log{"Kit 1"}));
}

// A direct close, or taking the shared menu with hide, leaves no blanking
// panel: the next click reaches the control beneath.
TEST_F(OptionMenus, ClosingFromCodeTakesTheBlankingPanelAlong)
{
    VObjectRef<Pad> pad = AddPad({0, 0, 400, 300});
    pad->fill = [](CtrlOptionMenu& menu) { menu.AddItem(SString("Kit"), [](const CtrlEvent&) {}, true, nullptr); };
    for (int way = 0; way < 2; ++way)
    {
        SCOPED_TRACE(way == 0 ? "Disappear" : "GetOptionMenu(hide)");
        m_driver->RightClick({20, 20});
        ASSERT_EQ(FocusPanels(), 1u);
        // Showing a menu that is already open must reuse the panel it lies on. A second panel
        // would be left behind when the menu closes and would keep blocking the window.
        m_root->GetOptionMenu(false, false, false, {})->Appear({40, 40}, pad.get(), 0);
        ASSERT_EQ(FocusPanels(), 1u) << "shown again on the panel it lies on";
        if (way == 0)
            m_root->GetOptionMenu(false, false, false, {})->Disappear();
        else
            m_root->GetOptionMenu(false, true, false, {});
        EXPECT_EQ(FocusPanels(), 0u);
        EXPECT_FALSE(m_root->OptionMenuIsVisible());
        // The press at this same spot is swallowed in the test above, where it closes the menu.
        // Here the menu is closed already, so the pad must get the press.
        const int presses = pad->leftPresses;
        m_driver->Click({300, 250});
        EXPECT_EQ(pad->leftPresses, presses + 1);
    }
}

// --- Titles as paths ------------------------------------------------------------------------

std::string Tree(const CtrlOptionMenu& menu)
{
    // Writes a menu as one line to compare: titles joined by commas, a star after a row with an
    // icon, and the rows of a sub menu in brackets, by recursion. "Kits[Kit 1*],Snare" is a sub
    // menu of one row with an icon, followed by a plain row.
    std::string out;
    for (size_t i = 0; i < menu.Count(); ++i)
    {
        const CtrlOptionMenuItem& item = *menu.GetItem(i);
        if (!out.empty()) out += ",";
        out += item.StringValue().StdString();
        if (item.GetIcon()) out += "*";
        if (item.GetSubMenu())
        {
            out += '[';
            out += Tree(*item.GetSubMenu());
            out += ']';
        }
    }
    return out;
}

TEST_F(OptionMenus, TokenisedTitlesBuildAndReuseSubMenus)
{
    VObjectRef<VCtrl::VImage> icon = Icon(8, 0xFF000000u);
    const auto noop = [](const CtrlEvent&) {};
    struct Case
    {
        const char* name;
        std::function<void(CtrlOptionMenu&)> fill;
        std::string tree;
    };
    const std::vector<Case> cases = {
        {"a path, its sibling and a single token",
         [&](CtrlOptionMenu& m) {
             m.SetTokenise(true);
             // The first path makes the rows "Kits" and "Acoustic"; the next two find them and add
             // to them. The icon goes to the last row of the path, which is why "Kits" and
             // "Acoustic" have no star.
             m.AddItem(SString("Kits/Acoustic/Kit 1"), noop, true, icon.get());
             m.AddItem(SString("Kits/Acoustic/Kit 2"), noop, true, nullptr);
             m.AddCheckItem(true, SString("Kits/Electric"), noop, true);
             m.AddItem(SString("Snare"), noop, true, nullptr);
         },
         "Kits[Acoustic[Kit 1*,Kit 2],Electric],Snare"},
        {"untokenised: one row with its slashes",
         [&](CtrlOptionMenu& m) { m.AddItem(SString("Kits/Acoustic/Kit 1"), noop, true, nullptr); },
         "Kits/Acoustic/Kit 1"},
        {"a plain row of the same title is found first and has no sub menu",
         [&](CtrlOptionMenu& m) {
             // Added before splitting is switched on, this is an ordinary row with an action of
             // its own. The path below needs a sub menu, so it gets a second "Kits" row and the
             // first stays as it is.
             m.AddItem(SString("Kits"), noop, true, nullptr);
             m.SetTokenise(true);
             m.AddItem(SString("Kits/Kit 1"), noop, true, nullptr);
         },
         "Kits,Kits[Kit 1]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto menu = VFoundation::MakeRef<CtrlOptionMenu>();
        c.fill(*menu);
        EXPECT_EQ(Tree(*menu), c.tree);
    }
    auto menu = VFoundation::MakeRef<CtrlOptionMenu>();
    // The colour is set before the path is added, and the menu made for "A" must show it, so that
    // a styled menu looks the same at every depth.
    menu->SetStyleAttribute(VCtrl::CtrlStyle::colAltFill, SColour(1, 2, 3, 255));
    menu->SetTokenise(true);
    menu->AddItem(SString("A/B"), noop, false, nullptr);
    CtrlOptionMenu* sub = menu->GetItem(0)->GetSubMenu();
    ASSERT_TRUE(sub);
    EXPECT_FALSE(menu->GetItem(0)->IsEnabled()) << "the sub-menu row takes the enabled state";
    EXPECT_TRUE(sub->GetTokenise());
    EXPECT_EQ(sub->GetHighlightColour(), SColour(1, 2, 3, 255)) << "the sub menu shares the top's style";
    // The shared menu taken with the first flag set does not split titles. A caller that wants
    // paths therefore has to switch splitting on at each filling, as the pad's fill does above.
    EXPECT_FALSE(m_root->GetOptionMenu(true, false, false, {})->GetTokenise());
}

// --- Slider and colour rows ----------------------------------------------------------------------

TEST_F(OptionMenus, TheSliderRowKeepsTheMenuOpenAndTheColourRowDeliversItsSwatch)
{
    std::vector<float> values;
    std::vector<SColour> colours;
    int colourCalls = 0;
    VObjectRef<VCtrl::VImage> icon = Icon(16, 0xFF808080u);
    VObjectRef<CtrlOptionMenuSliderItem> sliderRow;
    // Builds and shows a fresh menu each time, because clicking a swatch closes it. It also
    // replaces sliderRow, so references taken from an earlier menu must not be used after another
    // call.
    const auto open = [&]() {
        auto menu = VFoundation::MakeRef<CtrlColourOptionMenu>();
        menu->AddItem(SString("Pad"), [](const CtrlEvent&) {}, true, icon.get());
        sliderRow = VFoundation::MakeRef<CtrlOptionMenuSliderItem>(
            SString("Volume"), TSize<int>(120, 30),
            [&](const CtrlEvent& e) { values.push_back(e.GetSender()->FloatValue()); }, nullptr, nullptr, 0.25f);
        menu->AddItem(VObjectRefCast<CtrlOptionMenuItem>(sliderRow));
        // Three swatches in one row of three columns. Swatches are 12 wide and 14 apart, so the
        // row asks for 3 x 14 + 6 = 48 by 14 + 2 = 16, as checked below.
        menu->AddColourMenuItem({SColour(VColour::Red()), SColour(VColour::Transparent()), SColour(0, 200, 0, 255)}, 1,
                                3, [&](const CtrlEvent& e) {
                                    // Calls are counted apart from the colours, so an event that
                                    // arrives without a colour object still shows. The colour
                                    // travels as an object in the event's user value.
                                    ++colourCalls;
                                    if (auto* c = dynamic_cast<const VColour*>(e.GetUserValue().ValueAsObject()))
                                        colours.push_back(*c);
                                });
        menu->Appear({10, 10}, m_root.get(), 0);
        return menu;
    };
    VObjectRef<CtrlColourOptionMenu> menu = open();
    ASSERT_EQ(menu->Count(), 3u);
    EXPECT_EQ(sliderRow->GetRect().height, 30) << "taller than the 20 minimum";
    // The icon of 16 above makes a column of 18, which the slider row leaves free. Its height of
    // 30 is split evenly, 15 for the caption and 15 for the slider below it.
    VCtrl::CtrlSlider& slider = *sliderRow->GetSlider();
    EXPECT_EQ(slider.GetRect(), (TRect<int>(18, 15, 120, 15))) << "below the caption, after the icon column";
    EXPECT_EQ(sliderRow->GetLabel()->GetRect(), (TRect<int>(18, 0, 120, 15)));

    const TRect<int> s = slider.AbsRect();
    // Dragging from 10 to 100 on a slider 120 wide ends well past the middle, whatever the size of
    // the knob. The last value sent must equal the slider's own, and the menu must still be open.
    m_driver->Drag({s.x + 10, s.y + 7}, {s.x + 100, s.y + 7});
    ASSERT_FALSE(values.empty());
    EXPECT_GT(values.back(), 0.5f);
    EXPECT_FLOAT_EQ(values.back(), slider.FloatValue());
    EXPECT_TRUE(menu->IsOpen());
    m_driver->Click({sliderRow->AbsRect().x + 5, sliderRow->AbsRect().y + 20}); // the icon column's background
    EXPECT_TRUE(menu->IsOpen()) << "never a choice";
    EXPECT_EQ(colourCalls, 0);

    auto& swatches = static_cast<CtrlColourOptionMenuItem&>(*menu->GetItem(2));
    EXPECT_EQ(swatches.GetRequestedTextSize(), (TSize<int>(3 * 14 + 6, 16)));
    // Index 1 is the transparent colour, which must be delivered as a choice like any other and
    // not be taken for no colour.
    for (size_t k : {size_t(2), size_t(1)})
    {
        const auto& shown = static_cast<const CtrlColourOptionMenuItem&>(*menu->GetItem(2));
        const TRect<int> row = shown.AbsRect();
        const TRect<int> r = shown.GetSwatchRect(k);
        // The swatch rectangle is relative to its row, so the row's absolute origin is added.
        // Another 6 reaches the middle of a swatch 12 wide.
        const TPoint<int> at(row.x + r.x + 6, row.y + r.y + 6);
        m_driver->Move(at);
        m_driver->Click(at);
        EXPECT_FALSE(menu->IsOpen());
        menu = open();
    }
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], SColour(0, 200, 0, 255));
    EXPECT_EQ(colours[1], SColour(VColour::Transparent()));
    // Between two swatches: nothing fires, but the click completes and closes.
    auto& again = static_cast<CtrlColourOptionMenuItem&>(*menu->GetItem(2));
    const TRect<int> first = again.GetSwatchRect(0);
    // The first x past swatch 0 lies in the gap of 2 before swatch 1. The count below must stay at
    // the 2 calls of the loop above.
    const TPoint<int> gap(again.AbsRect().x + first.Right(), again.AbsRect().y + first.y + 5);
    m_driver->Move(gap);
    m_driver->Click(gap);
    EXPECT_EQ(colourCalls, 2);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(FocusPanels(), 0u);

    // The standard palette.
    EXPECT_EQ(VFoundation::MakeRef<CtrlColourOptionMenuItem>()->GetRequestedTextSize(), (TSize<int>(118, 58)));
    EXPECT_EQ(CtrlColourOptionMenu::GetColourFromIndex(31), SColour(VColour::VendrasilBlue()));
    EXPECT_EQ(CtrlColourOptionMenu::GetColourFromIndex(-1), SColour(VColour::Transparent()));
    EXPECT_EQ(CtrlColourOptionMenu::GetColourFromIndex(32), SColour(VColour::Transparent()));
    // Eight rows of eight ask for 8 x 14 + 2 = 114 in height. Swatch 63 is in row 7 and column 7,
    // so it starts at 2 + 7 x 14 = 100 both ways.
    std::vector<SColour> many(64, SColour(1, 1, 1, 255));
    CtrlColourOptionMenuItem big(many, 8, 8);
    EXPECT_EQ(big.GetRequestedTextSize(), (TSize<int>(118, 114)));
    EXPECT_EQ(big.GetSwatchRect(63), (TRect<int>(100, 100, 12, 12)));

    // An empty caption: the slider takes the whole row and the label is gone.
    auto bare = VFoundation::MakeRef<CtrlOptionMenuSliderItem>(SString(), TSize<int>(120, 30), nullptr, nullptr,
                                                               nullptr, 0.0f);
    // Sets the widths of the icon, text and end columns by hand, since no menu lays this row out.
    // With no caption the slider keeps the full height of 30 instead of half.
    bare->SetActualSizes({0, 30}, {120, 30}, {4, 30});
    EXPECT_EQ(bare->GetSlider()->GetRect(), (TRect<int>(0, 0, 120, 30)));
    EXPECT_FALSE(bare->GetLabel()->GetParent());
}

// --- Popup button and stepper -----------------------------------------------------------------

TEST_F(OptionMenus, PopupButtonValuesAndTitles)
{
    // A fresh button for each case. Nothing selects an item here, so the first case shows that
    // adding the first item selects it.
    auto three = [] {
        auto b = CtrlPopupButton::NewTyped();
        for (const char* t : {"Master", "Out 1", "Out 2"}) b->AddItem(SString(t));
        return b;
    };
    struct Case
    {
        const char* name;
        std::function<void(CtrlPopupButton&)> act;
        int index;
        const char* title;
    };
    // A normalized value is scaled by the count less one and rounded: with three items 0.25 gives
    // 0.5, which rounds to 1, and 0.24 gives 0.48, which rounds to 0. Values past the end stop at
    // the last item, while negative ones stay negative and mean no item. In an empty button the
    // last index is -1, so SetValue(1) ends there.
    const std::vector<Case> cases = {
        {"the first item added is selected", [](CtrlPopupButton&) {}, 0, "Master"},
        {"0.25 of three rounds up", [](CtrlPopupButton& b) { b.SelectItemWithNormalizedFloat(0.25f); }, 1, "Out 1"},
        {"0.24 of three", [](CtrlPopupButton& b) { b.SelectItemWithNormalizedFloat(0.24f); }, 0, "Master"},
        {"1.7 of three", [](CtrlPopupButton& b) { b.SelectItemWithNormalizedFloat(1.7f); }, 2, "Out 2"},
        {"-0.5 of three", [](CtrlPopupButton& b) { b.SelectItemWithNormalizedFloat(-0.5f); }, -1, "No item"},
        {"7 clamps", [](CtrlPopupButton& b) { b.SetValue(7); }, 2, "Out 2"},
        {"-3 is kept", [](CtrlPopupButton& b) { b.SetValue(-3); }, -3, "No item"},
        {"by title", [](CtrlPopupButton& b) { b.SetValue(VFoundation::VString("Out 2")); }, 2, "Out 2"},
        {"an unknown title", [](CtrlPopupButton& b) { b.SetValue(VFoundation::VString("Out 9")); }, -1, "No item"},
        {"after RemoveAllItems and two adds",
         [](CtrlPopupButton& b) {
             b.RemoveAllItems();
             b.AddItem(SString("A"));
             b.AddItem(SString("B"));
         },
         0, "A"},
        {"empty after RemoveAllItems, then SetValue(1)",
         [](CtrlPopupButton& b) {
             b.RemoveAllItems();
             b.SetValue(1);
         },
         -1, "No item"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto b = three();
        c.act(*b);
        EXPECT_EQ(b->IntValue(), c.index);
        EXPECT_EQ(b->GetTitleOfSelectedItem().StdString(), c.title);
    }
    auto b = three();
    // A bad index answers with a fixed text instead of failing, so a caller cannot tell from the
    // call itself that the index was wrong.
    EXPECT_EQ(b->GetTitleOfItemAtIndex(-1).StdString(), "Negative index");
    EXPECT_EQ(b->GetTitleOfItemAtIndex(3).StdString(), "Out of range");
    EXPECT_EQ(b->GetIndexOfItemWithTitle(SString("Out 1")), 1);
    EXPECT_FALSE(b->SetSelectionToItemWithTitle(SString("none")));
    EXPECT_TRUE(b->SetSelectionToItemWithTitle(SString("Out 1")));
    // The reverse mapping divides the index by the count less one: 1 / 2 = 0.5 here and 3 / 4 =
    // 0.75 for the five below. A single item would divide by zero and must give 0.
    EXPECT_FLOAT_EQ(b->FloatValue(), 0.5f);
    auto one = CtrlPopupButton::NewTyped();
    one->AddItem(SString("Only"), Icon(8, 0xFF000000u).get());
    EXPECT_FLOAT_EQ(one->FloatValue(), 0.0f);
    auto five = CtrlPopupButton::NewTyped();
    for (int i = 0; i < 5; ++i) five->AddItem(SString(std::to_string(i)));
    five->SetValue(3);
    EXPECT_FLOAT_EQ(five->FloatValue(), 0.75f);

    // Stepping wraps, and notifies only when asked.
    int changes = 0;
    b->SetListener(CtrlEvent::eValueChanged, [&](const CtrlEvent&) { ++changes; });
    // SetValue sends no event, and neither does stepping with false. From 2 the steps go to 0,
    // back to 2 and then to 1, and the two made with true account for both changes.
    b->SetValue(2);
    b->SelectNextItem(true);
    EXPECT_EQ(b->IntValue(), 0);
    b->SelectPreviousItem(true);
    EXPECT_EQ(b->IntValue(), 2);
    b->SelectPreviousItem(false);
    EXPECT_EQ(b->IntValue(), 1);
    EXPECT_EQ(changes, 2);
    // With nothing selected the two directions differ: stepping back stays at -1 instead of
    // wrapping to the last item, while stepping forward starts at the first.
    b->SetValue(-1);
    b->SelectPreviousItem(true);
    EXPECT_EQ(b->IntValue(), -1) << "nothing to step back from";
    b->SelectNextItem(true);
    EXPECT_EQ(b->IntValue(), 0);
}

TEST_F(OptionMenus, PopupButtonOpensTheSharedMenuBelowItselfAndAChoiceNotifiesOnce)
{
    Make(300, 200);
    auto button = CtrlPopupButton::NewTyped();
    // The button ends at 192 in a window 200 high, so the menu cannot fit below it and has to be
    // moved up.
    button->Init(0, {20, 170, 120, 22}, m_root.get());
    VObjectRef<VCtrl::VImage> icon = Icon(12, 0xFF205080u);
    button->AddItem(SString("Kits/One"));
    button->AddItem(SString("Two"), icon.get());
    button->AddItem(SString("Three"), icon.get());
    // The bool says whether the returned image replaces the item's own. It is false for row 1,
    // which keeps its icon, and true with a null image for row 2, which loses it.
    button->m_menuItemImageFunction = [](unsigned i, const SString&, VObjectRef<CtrlOptionMenu>&) {
        return std::make_pair(VObjectRef<VCtrl::VImage>(), i == 2); // the third row without its icon
    };
    Log heard;
    button->SetListener(CtrlEvent::eValueChanged, [&](const CtrlEvent& e) {
        // The button's value is read inside the listener, so the log also shows that the new index
        // is in place before the event goes out.
        heard.push_back(std::to_string(e.GetPoint().x) + "," + std::to_string(button->IntValue()));
    });
    int presses = 0;
    button->SetListener(CtrlEvent::eMouseLButtonDown, [&](const CtrlEvent&) { ++presses; });

    m_driver->ClickOn(*button);
    ASSERT_TRUE(m_root->OptionMenuIsVisible());
    EXPECT_EQ(presses, 1) << "the press still reaches the button's listeners";
    // Held by reference, because the checks after the choice still use this menu's rows to work
    // out where to click.
    VObjectRef<CtrlOptionMenu> menu(ShownMenu());
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->IsPopupMenu()) << "attached: square top corners";
    EXPECT_EQ(menu->Count(), 3u) << "a title with a slash stays one row";
    EXPECT_EQ(menu->GetItem(0)->StringValue().StdString(), "Kits/One");
    // The row of the selected item is a check item with its mark set, which is how the open menu
    // shows the current choice.
    auto* checked = dynamic_cast<CtrlOptionMenuCheckItem*>(menu->GetItem(0));
    ASSERT_TRUE(checked);
    EXPECT_TRUE(checked->IsChecked());
    EXPECT_EQ(menu->GetItem(1)->GetIcon(), icon.get());
    EXPECT_EQ(menu->GetItem(2)->GetIcon(), nullptr);
    EXPECT_GE(menu->Width(), 120);
    EXPECT_EQ(menu->GetRect().Bottom(), 200) << "moved up flush with the window's bottom";
    EXPECT_EQ(menu->X(), 20);

    // The pointer moves onto the row before the click, so the row is the menu's target when it is
    // pressed. One choice must give one event, not one from the row and another from the button.
    m_driver->Move(Centre(*menu->GetItem(2)));
    m_driver->Click(Centre(*menu->GetItem(2)));
    EXPECT_EQ(heard, (Log{"0,2"}));
    EXPECT_FALSE(m_root->OptionMenuIsVisible());
    EXPECT_EQ(FocusPanels(), 0u);

    // A click elsewhere changes nothing.
    m_driver->ClickOn(*button);
    m_driver->Click({250, 20});
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(button->IntValue(), 2);

    button->SetEnabled(false);
    m_driver->ClickOn(*button);
    EXPECT_FALSE(m_root->OptionMenuIsVisible()) << "a disabled button opens nothing";
}

TEST_F(OptionMenus, StepperPlacesItsPartsAndSendsOneEventPerStep)
{
    auto stepper = CtrlPopupButtonStepper::NewTyped();
    stepper->Init(0, {10, 10, 100, 20}, m_root.get());
    // The step buttons form a column as wide as the stepper is high, 20, and share its height, 10
    // each. The popup button gets the remaining 80.
    CtrlPopupButton& popup = *stepper->GetPopupButton();
    EXPECT_EQ(popup.GetRect(), (TRect<int>(0, 0, 80, 20)));
    EXPECT_EQ(stepper->GetPreviousButton()->GetRect(), (TRect<int>(80, 0, 20, 10)));
    EXPECT_EQ(stepper->GetNextButton()->GetRect(), (TRect<int>(80, 10, 20, 10)));

    int changes = 0;
    stepper->SetListener(CtrlEvent::eValueChanged, [&](const CtrlEvent&) { ++changes; });
    popup.SetValue(-1);
    m_driver->ClickOn(*stepper->GetPreviousButton());
    EXPECT_EQ(stepper->IntValue(), -1) << "no items yet";
    for (const char* t : {"A", "B", "C"}) popup.AddItem(SString(t));
    // Set again because adding "A" to the empty button has selected it. Without this line the next
    // click would step back from item 0.
    stepper->SetValue(-1);
    m_driver->ClickOn(*stepper->GetPreviousButton());
    EXPECT_EQ(stepper->IntValue(), -1) << "nothing selected: previous does nothing";
    EXPECT_EQ(changes, 0);
    m_driver->ClickOn(*stepper->GetNextButton());
    EXPECT_EQ(stepper->IntValue(), 0) << "and next selects the first";
    EXPECT_EQ(changes, 1);
    // SetValue is silent, so the count of 3 below is made up of three clicks: the one that
    // selected the first item, the wrap from 2 to 0 and the wrap back to 2.
    stepper->SetValue(2);
    m_driver->ClickOn(*stepper->GetNextButton());
    EXPECT_EQ(stepper->IntValue(), 0);
    m_driver->ClickOn(*stepper->GetPreviousButton());
    EXPECT_EQ(stepper->IntValue(), 2);
    EXPECT_EQ(changes, 3) << "one event per step";

    // A choice in the menu reaches the stepper's listeners once too.
    m_driver->ClickOn(popup);
    VObjectRef<CtrlOptionMenu> menu = m_root->GetOptionMenu(false, false, false, {});
    ASSERT_TRUE(m_root->OptionMenuIsVisible());
    // Choosing in the popup's own menu takes another path than the step buttons. The stepper
    // passes the popup's event on, and it must arrive once.
    m_driver->Move(Centre(*menu->GetItem(1)));
    m_driver->Click(Centre(*menu->GetItem(1)));
    EXPECT_EQ(stepper->IntValue(), 1);
    EXPECT_EQ(changes, 4);

    // Kept while another title is asked for. The text must still be the same afterwards, which it
    // would not be if both calls answered through one shared buffer.
    const SString title = stepper->GetTitleOfItemAtIndex(5);
    EXPECT_EQ(stepper->GetTitleOfSelectedItem().StdString(), "B");
    EXPECT_EQ(title.StdString(), "Out of range") << "a value of its own";
    EXPECT_EQ(stepper->GetIndexOfItemWithTitle("C"), 2);
    stepper->SetValue(VFoundation::VString("C"));
    EXPECT_EQ(stepper->IntValue(), 2);
}

// --- Skins, the block image ------------------------------------------------------------------

TEST_F(OptionMenus, EachClassIsMadeByNameFromASkinAndWrittenBack)
{
    // The class names double as the element names in the skin. The position in this list gives
    // each control its name and its place: entry 3 becomes "c3" at y = 60.
    const std::vector<std::string> names = {
        "CtrlOptionMenu",          "CtrlColourOptionMenu",     "CtrlOptionMenuItem",       "CtrlOptionMenuCheckItem",
        "CtrlOptionMenuDivider",   "CtrlOptionMenuSliderItem", "CtrlColourOptionMenuItem", "CtrlPopupButton",
        "CtrlPopupButtonStepper"};
    std::string skin = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n <CtrlPanel name=\"P\" rect=\"0, 0, 300, 300\">\n";
    for (size_t i = 0; i < names.size(); ++i)
    {
        std::ostringstream node;
        node << "  <" << names[i] << " name=\"c" << i << "\" rect=\"0, " << i * 20 << ", 100, 20\"/>\n";
        skin += node.str();
    }
    skin += " </CtrlPanel>\n</root>\n";
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::string folder = TestTools::TempPath("option-menu-skins-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TestTools::WriteText(folder + "/Menus.skin", skin);
    // Loads a skin and checks that each child has its class and rectangle, then returns the panel
    // so that it can be written out. It uses EXPECT and ADD_FAILURE because the ASSERT macros do
    // not work in a function that returns a value.
    const auto check = [&](const std::string& path) -> VObjectRef<VCtrl::CtrlPanel> {
        VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
        EXPECT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
        for (size_t i = 0; i < names.size(); ++i)
        {
            std::ostringstream name;
            name << 'c' << i;
            Ctrl* c = panel->GetChildWithName(SString(name.str()), false);
            if (!c)
            {
                ADD_FAILURE() << names[i];
                // A class that could not be made is reported by name and the others are still
                // checked.
                continue;
            }
            EXPECT_EQ(c->Class()->Name(), names[i]);
            EXPECT_EQ(c->GetRect(), (TRect<int>(0, static_cast<int>(i) * 20, 100, 20)));
        }
        return panel;
    };
    VObjectRef<VCtrl::CtrlPanel> panel = check(folder + "/Menus.skin");
    VFoundation::SerializationNode root(SString("root"), SString());
    // The loaded panel is stored under a new root and pruned of default attributes. Reading the
    // result with the same check shows that class, name and rectangle survive the round trip.
    root.AddChildNode(panel->GetName(), panel.get());
    root.RemoveDefaultAttributes(true);
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(folder + "/Written.skin"), root));
    check(folder + "/Written.skin");
    std::filesystem::remove_all(folder);

    // The style class and its two keys.
    VFoundation::VClass* styleClass = VFoundation::VClass::ClassForClassName("CtrlOptionMenuStyle");
    ASSERT_TRUE(styleClass);
    auto style = VFoundation::VObjectRefCast<VCtrl::CtrlOptionMenuStyle>(styleClass->NewInstance());
    ASSERT_TRUE(style);
    // The range is half open: keys 32 and 33 belong to this class, and 34 is the first one past
    // them.
    unsigned first = 0, end = 0;
    style->GetAttributeRange(first, end);
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(end, 34u);
    EXPECT_STREQ(style->GetAttributeInformation(33), "colDivider");
    EXPECT_EQ(style->GetColourAttribute(32), SColour(VColour::DarkGrey()));
    auto classStyle = VCtrl::CtrlStyle::GetClassStyle(CtrlOptionMenu::TheClass());
    EXPECT_FLOAT_EQ(classStyle->GetFloatAttribute(VCtrl::CtrlStyle::realCornerRounding), 5.0f);
    EXPECT_FLOAT_EQ(classStyle->GetFloatAttribute(VCtrl::CtrlStyle::realShadowOpacity), 0.85f);
}

// A sheet with a dark fill lightens the rows: the style's text colour, the
// alternate one on the highlighted row, half alpha for a disabled row; a
// menu without a style keeps the standard text.
TEST_F(OptionMenus, RowsTakeTheStylesTextColoursElseTheStandardOne)
{
    auto plain = VFoundation::MakeRef<CtrlOptionMenu>();
    const SColour ink(VColour::StandardControlText());
    EXPECT_EQ(plain->GetTextColour(false, true), ink);
    // Without a style a highlighted row has the same text colour as any other. A disabled row
    // keeps the colour but drops to alpha 128, about half of 255.
    EXPECT_EQ(plain->GetTextColour(true, true), ink);
    EXPECT_EQ(plain->GetTextColour(false, false).iAlpha(), 128);

    auto styled = VFoundation::MakeRef<CtrlOptionMenu>();
    styled->SetStyleAttribute(VCtrl::CtrlStyle::colText, SColour(228, 231, 235, 255));
    styled->SetStyleAttribute(VCtrl::CtrlStyle::colAltText, SColour(18, 20, 23, 255));
    struct Case
    {
        bool highlighted, enabled;
        SColour expected;
    };
    // Being highlighted picks the colour and being disabled changes its alpha alone, so the four
    // combinations are two colours with two alphas each.
    for (const Case& c : {Case{false, true, SColour(228, 231, 235, 255)}, Case{true, true, SColour(18, 20, 23, 255)},
                          Case{false, false, SColour(228, 231, 235, 128)}, Case{true, false, SColour(18, 20, 23, 128)}})
        EXPECT_EQ(styled->GetTextColour(c.highlighted, c.enabled), c.expected)
            << "highlighted " << c.highlighted << " enabled " << c.enabled;
}

TEST_F(OptionMenus, TheBlockImageIsDrawnOnceAndShared)
{
    auto menu = VFoundation::MakeRef<CtrlOptionMenu>();
    VObjectRef<VCtrl::VImage> block = menu->GetBlockImage();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->GetWidth(), 10u);
    EXPECT_EQ(block->GetHeight(), 10u);
    // The second call must return the very same object, not an equal copy. The pixels below then
    // show a 6 x 6 square, from 2 to 7 both ways, inside a clear border of 2.
    EXPECT_EQ(menu->GetBlockImage().get(), block.get());
    const SColour ink(VColour::StandardControlText());
    EXPECT_EQ(block->GetPixel(0, 0) >> 24, 0u) << "transparent around";
    EXPECT_EQ(block->GetPixel(1, 5) >> 24, 0u);
    EXPECT_EQ(block->GetPixel(2, 2) >> 24, static_cast<uint32_t>(ink.iAlpha()));
    EXPECT_EQ(block->GetPixel(7, 7) >> 24, static_cast<uint32_t>(ink.iAlpha()));
    EXPECT_EQ(block->GetPixel(8, 8) >> 24, 0u);
}

// --- The golden picture ----------------------------------------------------------------------

TEST(OptionMenuGolden, Menus)
{
    // This test has no fixture, so it starts and stops the library itself. The inner block makes
    // sure that the roots, menus and text measure are gone before the library is stopped.
    VCtrl::InitializeLibrary();
    {
        // Seven per character and 12 high, not the 10 and 14 of the other tests. The golden
        // picture depends on these numbers, so changing them means a new picture.
        ScopedFixedWidthMeasure measure(VCtrl::TestSupport::FixedWidthTextMeasure(7, 12));
        const auto noop = [](const CtrlEvent&) {};
        // The menus: opened near the right edge, so the colour sub menu turns left.
        auto menus = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 300, 260), nullptr);
        auto colourMenu = VFoundation::MakeRef<CtrlColourOptionMenu>();
        // The first sixteen palette colours in 2 rows of 8.
        colourMenu->AddColourMenuItem(
            [] {
                std::vector<SColour> c;
                for (int i = 0; i < 16; ++i) c.push_back(CtrlColourOptionMenu::GetColourFromIndex(i));
                return c;
            }(),
            2, 8, noop);
        VObjectRef<CtrlOptionMenu> menu = menus->GetOptionMenu(true, true, true, {});
        VObjectRef<VCtrl::VImage> icon = Icon(12, 0xFF3A78C8u);
        menu->AddItem(SString("Load kit"), noop, true, icon.get());
        menu->AddCheckItem(true, SString("Auto play"), noop, true);
        menu->AddDivider();
        menu->AddItem(SString("Disabled"), noop, false, icon.get());
        menu->AddItem(VObjectRefCast<CtrlOptionMenuItem>(VFoundation::MakeRef<CtrlOptionMenuSliderItem>(
            SString("Volume"), TSize<int>(110, 30), nullptr, nullptr, nullptr, 0.6f)));
        menu->AddSubMenu(SString("Colour"), VObjectRefCast<CtrlOptionMenu>(colourMenu), true, nullptr);
        menu->Appear({170, 30}, menus.get(), 0);
        // Index 5 is the "Colour" row, counting the divider as a row. Adding or removing a row
        // above it must change this number too. The call opens the sub menu without any ticks, so
        // the picture does not depend on time.
        menu->ItemBecameTarget(menu->GetItem(5));
        ASSERT_TRUE(colourMenu->IsOpen());
        ASSERT_LT(colourMenu->X(), menu->X()) << "opened to the left";

        // The popup button open, with a stepper and a closed button beside it.
        auto buttons = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 200, 260), nullptr);
        RootDriver press(*buttons);
        auto closed = CtrlPopupButton::NewTyped();
        closed->Init(0, {10, 10, 120, 22}, buttons.get());
        auto stepper = CtrlPopupButtonStepper::NewTyped();
        stepper->Init(0, {10, 40, 120, 22}, buttons.get());
        auto open = CtrlPopupButton::NewTyped();
        open->Init(0, {10, 80, 120, 22}, buttons.get());
        // All three buttons get the same items. The closed one shows "Master", the first item
        // added, while the stepper is moved to "Out 1", so the picture has two different titles.
        for (CtrlPopupButton* b : {closed.get(), stepper->GetPopupButton(), open.get()})
            for (const char* t : {"Master", "Out 1", "Out 2"}) b->AddItem(SString(t));
        stepper->SetValue(1);
        press.ClickOn(*open);
        ASSERT_TRUE(buttons->OptionMenuIsVisible());

        VCtrl::OffscreenGraphicsContext offscreen;
        // The canvas is as wide as both roots together, 300 + 200, at a scale of 1, so one picture
        // covers both scenes.
        ASSERT_TRUE(offscreen.StartDrawing(500, 260, 1.0f, 0, 0));
        VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
        g.DrawRectSolid(VCtrl::GraphicsRect(0, 0, 500, 260), SColour(214, 216, 220, 255));
        // The offset sets the two roots side by side: the menus from x = 0 and the buttons from x
        // = 300. The qualified Draw calls run the version in Ctrl itself, whatever a derived class
        // does.
        g.SetOffset(0, 0);
        menus->Ctrl::Draw(g);
        g.SetOffset(300, 0);
        buttons->Ctrl::Draw(g);
        // Drawing must be finished before the image is read for the comparison.
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR, "menus.png"));
        // Both roots are taken down by hand, as the fixture does in TearDown, while the library is
        // still running.
        menus->Uninitialize();
        buttons->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}

} // namespace
