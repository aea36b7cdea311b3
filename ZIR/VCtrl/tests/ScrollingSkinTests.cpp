// The scrolling and splitting classes made by name from a fixture skin,
// written back and read again, and through the skin lint; and the golden
// picture of a page of them drawn in a headless root.
#include "CtrlFocusPanel.h"
#include "CtrlPanel.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlScrollView.h"
#include "CtrlSplitterPanel.h"
#include "CtrlStyle.h"
#include "CtrlWindowSizer.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "RootDriver.h"
#include "SkinLint.h"
#include "VCtrlLibrary.h"
#include "VImage.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using VCtrl::Ctrl;
using VCtrl::CtrlPanel;
using VCtrl::CtrlRoot;
using VCtrl::CtrlScrollBar;
using VCtrl::CtrlScrollContainer;
using VCtrl::CtrlSplitterPanel;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// The lint entry further down names this same skin by its path under the source root, so moving
// the file means changing both places.
const std::string kFixture = std::string(TORVA_SOURCE_ROOT) + "/ZIR/VCtrl/tests/fixtures/scrolling.skin";

struct Expected
{
    const char* name;
    const char* className;
};
// CheckPage walks this table and the lint gets it as its connections, so a row added here is
// tested in both ways. GripBar is a plain CtrlPanel by class; what makes it a splitter grip is its
// renderer, which CheckPage looks at separately.
const Expected kControls[] = {
    {"Browser", "CtrlScrollContainer"}, {"PlainView", "CtrlScrollView"},  {"LooseBar", "CtrlScrollBar"},
    {"PatternSplit", "CtrlSplitterPanel"}, {"GripBar", "CtrlPanel"},     {"PopupCover", "CtrlFocusPanel"},
    {"Grip", "CtrlWindowSizer"},
};

class ScrollingSkin : public testing::Test
{
protected:
    // The library is up only between SetUp and TearDown. References held as locals of a test body
    // are gone before TearDown runs, so controls must not be kept in members that outlive it.
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }

    // Runs twice in the first test, on the page made from the fixture and on the page read back
    // from the written copy, so a value lost in writing fails the second run. An ASSERT here
    // leaves only this helper; the calling test goes on.
    static void CheckPage(const Ctrl& page)
    {
        for (const Expected& e : kControls) {
            SCOPED_TRACE(e.name);
            const Ctrl* c = page.GetChildWithName(SString(e.name), false);
            ASSERT_TRUE(c);
            EXPECT_STREQ(c->ClassName(), e.className);
        }
        // The cast gives null both for a missing child and for one of another class, so the single
        // assertion after it covers both.
        const auto* browser =
            dynamic_cast<const CtrlScrollContainer*>(page.GetChildWithName(SString("Browser"), false));
        ASSERT_TRUE(browser);
        EXPECT_FALSE(browser->OverlaysScrollBars());
        EXPECT_EQ(browser->GetScrollbarMajorDimension(), 12);
        // The parts stay the container's, and the skin's child is not one of them.
        EXPECT_TRUE(browser->GetScrollView()->IsChildOf(browser));
        EXPECT_TRUE(browser->GetVerticalScrollBar()->IsChildOf(browser));
        EXPECT_TRUE(browser->GetHorizontalScrollBar()->IsChildOf(browser));
        const auto* split =
            dynamic_cast<const CtrlSplitterPanel*>(page.GetChildWithName(SString("PatternSplit"), false));
        ASSERT_TRUE(split);
        EXPECT_EQ(split->GetMinimumSize(1), 20u);
        EXPECT_EQ(split->GetAutoSaveName().StdString(), "PatternSplit");
        // The panes are reached by index and not by name: the skin's Grid must have become content
        // 0 and Lanes content 1.
        EXPECT_EQ(split->GetContent(0)->GetName().StdString(), "Grid");
        EXPECT_EQ(split->GetContent(1)->GetName().StdString(), "Lanes");
        EXPECT_EQ(split->GetSplitterPosition(), 72);
        // Used without a null check because the loop at the top has already returned if any name
        // in the table, GripBar included, was not found.
        const Ctrl* grip = page.GetChildWithName(SString("GripBar"), false);
        EXPECT_STREQ(grip->GetRenderer()->ClassName(), "SplitterPanelRenderer");
    }
};

TEST_F(ScrollingSkin, EveryClassIsMadeByNameWrittenBackAndReadAgainAndPassesTheLint)
{
    VObjectRef<CtrlPanel> holder = CtrlPanel::NewTyped();
    // With the last flag true the file's top controls become children of the holder, which is why
    // the page is then looked up by name. The page is a bare pointer, so the holder has to stay
    // alive while it is used.
    ASSERT_TRUE(holder->InitializeSkinFromXMLDefinitionFileNamed(SString(kFixture), false, false, false, true));
    const Ctrl* page = holder->GetChildWithName(SString("ScrollingPage"), false);
    ASSERT_TRUE(page);
    CheckPage(*page);

    // The element has to be called root, since the skin reader refuses a file with any other top
    // element.
    SerializationNode root(SString("root"), SString());
    root.AddChildNode(page->GetName(), const_cast<Ctrl*>(page));
    // What equals a default is left out of the copy, so the second CheckPage also shows that a
    // missing attribute reads back as its default.
    root.RemoveDefaultAttributes(true);
    // The process id keeps two runs at the same time from writing over each other's copy in the
    // shared temporary folder.
    const std::string copy = testing::TempDir() + "scrolling-copy-" + std::to_string(::getpid()) + ".skin";
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(copy), root));
    VObjectRef<CtrlPanel> again = CtrlPanel::NewTyped();
    ASSERT_TRUE(again->InitializeSkinFromXMLDefinitionFileNamed(SString(copy), false, false, false, true));
    const Ctrl* read = again->GetChildWithName(SString("ScrollingPage"), false);
    ASSERT_TRUE(read);
    CheckPage(*read);

    SkinLint::Entry entry{"ZIR/VCtrl/tests/fixtures/scrolling.skin", {}};
    for (const Expected& e : kControls) entry.connections.push_back({e.name, e.className});
    // Each problem becomes a failure of its own and none stops the loop, so one run lists them
    // all.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    for (const std::string& problem : SkinLint::CheckFile(copy)) ADD_FAILURE() << problem;
    ::unlink(copy.c_str());
}

// A container with both bars beside its content, one whose overlaid bar has
// faded in after a wheel, a vertical and a horizontal splitter with their
// grips, and the window grip.
TEST_F(ScrollingSkin, GoldenPictureOfScrollingAndSplitting)
{
    VObjectRef<CtrlStyle> frame = CtrlStyle::NewTyped();
    frame->SetAttribute(CtrlStyle::optDrawBorder, true);
    frame->SetAttribute(CtrlStyle::colFill, SColour(210, 214, 222, 255));
    frame->SetAttribute(CtrlStyle::colBorder, SColour(120, 120, 130, 255));
    VObjectRef<CtrlStyle> rows = CtrlStyle::NewTyped();
    rows->SetAttribute(CtrlStyle::optDrawBorder, true);
    rows->SetAttribute(CtrlStyle::colFill, SColour(250, 236, 200, 255));
    rows->SetAttribute(CtrlStyle::colBorder, SColour(200, 120, 40, 255));
    VObjectRef<CtrlStyle> pane = CtrlStyle::NewTyped();
    pane->SetAttribute(CtrlStyle::colFill, SColour(190, 210, 235, 255));

    // The size must agree with the one given to StartDrawing below, or the picture would crop the
    // page or leave a margin.
    VObjectRef<CtrlRoot> root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 320, 200), nullptr);
    root->SetStyle(frame);
    {
        // The driver refers to the root, and the inner block ends it and the control references
        // before the root is uninitialized.
        RootDriver drive(*root);
        // Makes a panel of the given size with a bordered row 18 high every 30 pixels, so the
        // scroll offset can be seen in the picture. A height of 300 gives ten rows, at 10, 40 and
        // so on up to 280; a height of 400 gives thirteen, the last at 370.
        const auto content = [&](int w, int h) {
            VObjectRef<CtrlPanel> c = CtrlPanel::NewTyped();
            c->SetStyle(rows);
            c->SetRect(0, 0, w, h);
            for (int y = 10; y < h; y += 30) {
                VObjectRef<CtrlPanel> row = CtrlPanel::NewTyped();
                row->SetStyle(frame);
                row->Init(0, {6, y, w - 12, 18}, c.get());
            }
            return c;
        };
        VObjectRef<CtrlScrollContainer> beside = CtrlScrollContainer::NewTyped();
        beside->Init(0, {8, 8, 140, 90}, root.get());
        beside->SetShouldOverlayScrollBars(false);
        // 260 by 300 is larger than the 140 by 90 container on both axes, so both bars are needed.
        // The reference content() returns ends with this statement; the container has to hold the
        // panel from here on.
        beside->SetScrollingControl(content(260, 300).get());
        beside->ScrollTo(30, 60);

        VObjectRef<CtrlScrollContainer> over = CtrlScrollContainer::NewTyped();
        over->Init(0, {8, 104, 140, 88}, root.get());
        // 120 fits the width of 140 while 400 is far more than 88, so this one scrolls only up and
        // down.
        over->SetScrollingControl(content(120, 400).get());
        over->UpdateVerticalScrollDelta(20.0f);
        // The point lies inside the second container, which covers 8 to 148 across and 104 to 192
        // down, so the first one keeps the offset set by ScrollTo.
        drive.Wheel({60, 140}, -2.0f);
        // Gives the fade time to end. The alpha is checked as exactly full below; a bar caught
        // halfway would make the picture depend on timing.
        drive.Tick(10);

        VObjectRef<CtrlSplitterPanel> upDown = CtrlSplitterPanel::NewTyped();
        upDown->SetStyle(frame);
        upDown->Init(0, {156, 8, 70, 184}, root.get());
        upDown->SetSplitterDimension(8, true);
        upDown->SetSplitterPosition(110, true, true, false);
        VObjectRef<CtrlSplitterPanel> leftRight = CtrlSplitterPanel::NewTyped();
        leftRight->SetStyle(frame);
        leftRight->Init(0, {232, 8, 80, 160}, root.get());
        leftRight->SetIsVertical(false);
        leftRight->SetSplitterDimension(8, true);
        for (CtrlSplitterPanel* s : {upDown.get(), leftRight.get()})
            for (unsigned i : {0u, 1u}) {
                VObjectRef<CtrlPanel> p = CtrlPanel::NewTyped();
                p->SetStyle(pane);
                s->SetContent(i, p.get());
            }

        VObjectRef<VCtrl::CtrlWindowSizer> grip = VCtrl::CtrlWindowSizer::NewTyped();
        grip->Init(0, {300, 180, 15, 15}, root.get());
        // The state of the bars is checked before drawing, so a bar that is hidden or half faded
        // is reported by name and not only as a picture that differs.
        EXPECT_FLOAT_EQ(over->GetVerticalScrollBar()->GetAlpha(), 1.0f);
        EXPECT_TRUE(beside->GetVerticalScrollBar()->IsVisible());
        EXPECT_TRUE(beside->GetHorizontalScrollBar()->IsVisible());

        VCtrl::OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(320, 200, 1.0f, 0, 0));
        root->GetRenderer()->Draw(*offscreen.GetGraphicsContext(), root.get());
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR, "scrolling.png"));
    }
    root->Uninitialize();
}

} // namespace
