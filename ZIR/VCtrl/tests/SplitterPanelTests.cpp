// The splitter panel in a headless root: real drags against the pane limits,
// resizing, the double-click toggle and its animation, the position kept in
// the real preference store, skins, and the bar's grip dots.
#include "CtrlPanel.h"
#include "CtrlRoot.h"
#include "CtrlSplitterPanel.h"
#include "CtrlStyle.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VRegistry.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlPanel;
using VCtrl::CtrlRoot;
using VCtrl::CtrlSplitterPanel;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::SplitterPanelRenderer;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VRegistry;

namespace {

// The positions the panel announces while dragged.
class Announced : public VCtrl::ICtrlListener
{
public:
    // Keeps the points in the order they arrive, so back() is the position the panel announced
    // last. Events of other kinds are dropped.
    void HandleControlEvent(const CtrlEvent& e) override
    {
        if (e.GetEventID() == CtrlEvent::eRectChanged) points.push_back(e.GetPoint());
    }
    // The coordinate along the bar's travel holds the splitter position. The drag test expects 0
    // in the other one.
    std::vector<TPoint<int>> points;
};

// Collects the paths below the configuration directory, so that a snapshot taken before some work
// can be compared with one taken after it. The set holds paths, not file contents.
std::set<std::string> PreferenceFiles()
{
    std::set<std::string> files;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config) return files;
    // With the error code a directory that does not exist gives an empty set. Without it the
    // iterator's constructor would throw and end the test.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(config), error))
        files.insert(entry.path().string());
    return files;
}

// Gives each test an initialised library, a preference domain of its own, a 500 x 500 root and one
// unnamed splitter. TearDown undoes this in the opposite order, so controls go before the root,
// and the root before the registry and the library.
class SplitterPanel : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test's own name goes into the domain, so a position stored by one test is not read
        // back by another that happens to use the same key.
        const std::string domain = "com.test.splitter." + std::string(info->name());
        ASSERT_TRUE(VRegistry::InitRegistryWithKeyRoot(SString(domain.c_str())));
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 500, 500), nullptr);
        m_splitter = Make();
    }
    void TearDown() override
    {
        // The fixture's reference is dropped while root, registry and library are still up,
        // because a splitter may write its position when it is destroyed.
        m_splitter = nullptr;
        m_root->Uninitialize();
        m_root = nullptr;
        VRegistry::ReleaseApplicationRegistry();
        VCtrl::UninitializeLibrary();
    }
    // A vertical splitter 200 x 300 at the root's origin with two contents.
    VObjectRef<CtrlSplitterPanel> Make(const char* autoSaveName = "")
    {
        VObjectRef<CtrlSplitterPanel> s = CtrlSplitterPanel::NewTyped();
        // The name is set before Init, so the panel already has it when it gets its first size.
        // Even so the bar starts centred: a stored position is applied by ReadStateFromRegistry,
        // not here.
        s->SetAutoSaveName(SString(autoSaveName));
        // This is the first sizing, which centres the bar: (300 - 5) / 2 gives 147, so pane 1
        // starts at 152 and is 148 high.
        s->Init(1, {0, 0, 200, 300}, m_root.get());
        for (unsigned i : {0u, 1u}) {
            VObjectRef<CtrlPanel> content = CtrlPanel::NewTyped();
            content->SetName(SString(("content" + std::to_string(i)).c_str()));
            s->SetContent(i, content.get());
        }
        return s;
    }
    void Remove(VObjectRef<CtrlSplitterPanel>& s)
    {
        // The root holds the splitter as a child, so clearing the reference alone would leave it
        // at the origin, where the next one from Make goes too. Both steps are needed to have it
        // destroyed, which the storing test relies on.
        m_root->RemoveChild(s.get());
        s = nullptr;
    }
    // A press on the middle of the bar, moves and the release `by` further along.
    static void DragBar(RootDriver& drive, const CtrlSplitterPanel& s, int by)
    {
        // The distance is relative to the bar's current place, so the press point inside the bar
        // does not matter: from 147, a `by` of -47 ends at 100 if no limit steps in. A vertical
        // splitter stacks its panes and its bar travels in y, a horizontal one in x.
        const TPoint<int> from = RootDriver::CentreOf(*s.GetSplitterBar());
        const TPoint<int> to = s.IsVertical() ? TPoint<int>(from.x, from.y + by) : TPoint<int>(from.x + by, from.y);
        drive.Drag(from, to);
    }
    static int StoredPosition(const char* name)
    {
        // The default of -100 means the key does not exist. It has to differ from -1, which a read
        // of a missing position leaves in the store.
        return VRegistry::GetApplicationRegistry()->ReadIntegerForKey(SString(name), -100);
    }

    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlSplitterPanel> m_splitter;
};

TEST_F(SplitterPanel, BuildsABarAndTwoInvisibleDefaultPanesAndCentresTheBarOnFirstSizing)
{
    VObjectRef<CtrlSplitterPanel> bare = CtrlSplitterPanel::NewTyped();
    CtrlPanel* bar = bare->GetSplitterBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetName().StdString(), "Splitter");
    EXPECT_EQ(bar->GetRect(), TRect<int>(-5, -5, 100, 5));
    EXPECT_TRUE(bar->IsDynamicCtrl());
    EXPECT_EQ(bar->GetRenderer().get(), SplitterPanelRenderer::SharedRenderer());
    EXPECT_EQ(bar->GetEffectiveStyle()->GetObjectName().StdString(), "VCtrl::SplitterStyle");
    for (unsigned i : {0u, 1u}) {
        ASSERT_TRUE(bare->GetContent(i));
        EXPECT_TRUE(bare->GetContent(i)->IsDynamicCtrl());
        EXPECT_EQ(bare->GetContent(i)->GetEffectiveStyle().get(), CtrlStyle::GetInvisibleStyle().get());
    }
    // The first real size puts the bar in the middle of its travel. Rectangles are x, y, width,
    // height, so the two panes and the bar fill the height: 147 + 5 + 148 = 300.
    bare->SetRect(0, 0, 200, 300);
    EXPECT_EQ(bare->GetSplitterPosition(), 147);
    EXPECT_EQ(bar->GetRect(), TRect<int>(0, 147, 200, 5));
    EXPECT_EQ(bare->GetContent(0)->GetRect(), TRect<int>(0, 0, 200, 147));
    EXPECT_EQ(bare->GetContent(1)->GetRect(), TRect<int>(0, 152, 200, 148));

    // Along the width the travel is 200 - 5 = 195, whose middle is 97. Pane 1 then starts at 97 +
    // 5 = 102 and keeps 98.
    bare->SetIsVertical(false);
    EXPECT_EQ(bar->GetRect(), TRect<int>(97, 0, 5, 300));
    EXPECT_EQ(bare->GetContent(1)->GetRect(), TRect<int>(102, 0, 98, 300));
    bare->SetSplitterDimension(0, true);
    EXPECT_EQ(bare->GetSplitterDimension(), 1) << "never thinner than a pixel";
    // A registered bar style is shared by every new splitter.
    auto shared = VFoundation::MakeRef<CtrlStyle>();
    shared->SetObjectName(SString("VCtrl::SplitterStyle"));
    CtrlStyle::RegisterObject(shared, CtrlStyle::kNameClashReplace);
    // The earlier check compared the style's name; this one compares the pointer, which shows that
    // a new splitter takes the registered object itself and does not build its own.
    EXPECT_EQ(CtrlSplitterPanel::NewTyped()->GetSplitterBar()->GetEffectiveStyle().get(), shared.get());
}

TEST_F(SplitterPanel, DragsStopAtTheLimitsInTheirOrderAndAnnounceEachStep)
{
    // The limits apply in a fixed order: pane 1's minimum or snap, then pane 0's minimum or snap,
    // then pane 0's maximum. With minimums of 200 and 150, a drag to 190 is first held at 295 -
    // 150 = 145 and then pushed up to 200, so pane 0 wins.
    struct Case
    {
        const char* what;
        bool vertical;
        unsigned min0, min1;
        // Snapping shuts a pane once the drag leaves it less than half its minimum. With a minimum
        // of 50 for pane 1, 280 leaves 15, below 25, and the bar goes to 295; 260 leaves 35 and
        // the bar stops at 245.
        bool snap0, snap1;
        // A value of -1 sets no maximum. A real one overrides even a snap of pane 1: 280 would
        // shut that pane, yet a maximum of 100 brings the bar back to 100.
        int max0;
        // `to` is the position the pointer asks for, `want` the one left after the limits. Both
        // are measured from the panel's edge, not from where the drag starts.
        int to, want;
    };
    // 300 high (or 200 wide) with a 5-pixel bar: travel 295 (or 195).
    const Case cases[] = {
        {"pane 1 snaps shut past half its minimum", true, 0, 50, true, true, -1, 280, 295},
        {"pane 1 stops at its minimum", true, 0, 50, true, true, -1, 260, 245},
        {"pane 1 without snapping", true, 0, 50, true, false, -1, 290, 245},
        {"pane 0 snaps shut below half its minimum", true, 40, 0, true, true, -1, 15, 0},
        {"pane 0 stops at its minimum", true, 40, 0, true, true, -1, 25, 40},
        {"pane 0 without snapping", true, 40, 0, false, true, -1, 15, 40},
        {"pane 0's maximum", true, 0, 0, true, true, 100, 150, 100},
        {"pane 0's maximum over pane 1's limit", true, 0, 50, true, true, 100, 280, 100},
        {"pane 0's minimum over pane 1's limit", true, 200, 150, true, true, -1, 190, 200},
        {"beyond the panel", true, 0, 0, true, true, -1, 400, 295},
        {"horizontal", false, 0, 30, true, true, -1, 170, 165},
        {"horizontal, snapped", false, 0, 30, true, true, -1, 190, 195},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RootDriver drive(*m_root);
        VObjectRef<CtrlSplitterPanel> s = Make();
        // The axis comes first because changing it moves the bar, from 147 of 295 to 97 of 195.
        s->SetIsVertical(c.vertical);
        Announced heard;
        s->AddListener(&heard, CtrlEvent::eRectChanged);
        s->SetMinimumSize(0, c.min0);
        s->SetMinimumSize(1, c.min1);
        s->SetSnapCollapse(0, c.snap0);
        s->SetSnapCollapse(1, c.snap1);
        s->SetMaximumSize(0, c.max0);
        // Read after every setter, so that c.to - start leads to the wanted target wherever the
        // settings have left the bar.
        const int start = s->GetSplitterPosition();
        DragBar(drive, *s, c.to - start);
        EXPECT_EQ(s->GetSplitterPosition(), c.want);
        // The panel is modal at most while the drag lasts; the release has to end that, or later
        // input would still go to it.
        EXPECT_FALSE(s->IsModal());
        ASSERT_FALSE(heard.points.empty());
        // Earlier points may lie anywhere on the way. The last one must already be limited,
        // because a listener would otherwise keep a position the bar does not have.
        const TPoint<int> last = heard.points.back();
        EXPECT_EQ(c.vertical ? last.y : last.x, c.want);
        EXPECT_EQ(c.vertical ? last.x : last.y, 0);
        // A shut pane's content is hidden, the other shown.
        EXPECT_EQ(s->GetContent(1)->IsVisible(), c.want != (c.vertical ? 295 : 195));
        EXPECT_EQ(s->GetContent(0)->IsVisible(), c.want != 0);
        // `heard` is a local that would be destroyed before the splitter, so it must be taken off
        // the listener list while both still exist.
        s->RemoveListener(&heard);
        Remove(s);
    }
}

TEST_F(SplitterPanel, PaneOneMaximumIsKeptButNotApplied)
{
    RootDriver drive(*m_root);
    m_splitter->SetMaximumSize(1, 20);
    // The bar goes from 147 to 47 and leaves pane 1 248 high, far above its maximum of 20. The
    // setting can be read back but does not limit the drag.
    DragBar(drive, *m_splitter, -100);
    EXPECT_EQ(m_splitter->GetSplitterPosition(), 47);
    EXPECT_EQ(m_splitter->GetMaximumSize(1), 20);
}

TEST_F(SplitterPanel, LockedOrUndraggableBarsIgnorePresses)
{
    RootDriver drive(*m_root);
    m_splitter->SetSplitterLockState(true);
    DragBar(drive, *m_splitter, 50);
    EXPECT_EQ(m_splitter->GetSplitterPosition(), 147);
    drive.DoubleClickOn(*m_splitter->GetSplitterBar());
    // Ten frames last about 333 ms, longer than the 250 ms toggle, so an animation started in
    // spite of the lock would have moved the bar by now.
    drive.Tick(10);
    EXPECT_EQ(m_splitter->GetSplitterPosition(), 147);
    // The lock comes off before dragging is disabled, so the second drag tests the other flag by
    // itself.
    m_splitter->SetSplitterLockState(false);
    m_splitter->SetUserDraggable(false);
    DragBar(drive, *m_splitter, 50);
    EXPECT_EQ(m_splitter->GetSplitterPosition(), 147);
    EXPECT_FALSE(m_splitter->IsModal());
}

TEST_F(SplitterPanel, TheBarShowsTheResizeCursorOfItsAxisWhileDraggable)
{
    using VCtrl::VMouse;
    using VCtrl::VMouseCursor;
    RootDriver drive(*m_root);
    const auto shows = [](VMouseCursor::eCursorType type) {
        return VMouse::GetCursor() == VMouseCursor::SystemCursor(type);
    };
    // Starts over pane 0, well above the bar at 147, so that the next move really enters the bar.
    drive.Move({100, 20});
    drive.MoveTo(*m_splitter->GetSplitterBar());
    EXPECT_TRUE(shows(VMouseCursor::kUpDownCursor));
    drive.Move({100, 20});
    EXPECT_TRUE(shows(VMouseCursor::kArrowCursor));
    m_splitter->SetIsVertical(false);
    drive.MoveTo(*m_splitter->GetSplitterBar());
    EXPECT_TRUE(shows(VMouseCursor::kLeftRightCursor));
    // The end of a drag puts the arrow back.
    DragBar(drive, *m_splitter, 10);
    EXPECT_TRUE(shows(VMouseCursor::kArrowCursor));
    // The bar now stands upright at 107, ten past its middle of 97, so x = 20 is off it. The lock
    // is then set with the pointer away, and entering the bar decides the cursor.
    drive.Move({20, 20});
    m_splitter->SetSplitterLockState(true);
    drive.MoveTo(*m_splitter->GetSplitterBar());
    EXPECT_TRUE(shows(VMouseCursor::kArrowCursor)) << "a locked bar offers no drag";
}

// Growing the panel from 300 to 400 adds 100 pixels to one pane. If pane 1 keeps its 95, the bar
// moves to 400 - 5 - 95 = 300; if pane 0 keeps its 200, the bar stays and pane 1 grows to 195. The
// lock keeps pane 1 whatever the double-click flag says.
TEST_F(SplitterPanel, ResizingKeepsPaneOneWhenLockedOrCollapsingItElsePaneZero)
{
    struct Case
    {
        const char* what;
        bool doubleClickCollapses1;
        bool locked;
        int want;
    };
    const Case cases[] = {
        {"default flags", true, false, 300},
        {"double-click flag off", false, false, 200},
        {"locked, double-click flag off", false, true, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VObjectRef<CtrlSplitterPanel> s = Make();
        s->SetDoubleClickCollapsesPane1(c.doubleClickCollapses1);
        s->SetSplitterPosition(200, true, true, false);
        // The lock is set after the bar has been placed, and it does not stop the resize from
        // moving the bar.
        s->SetSplitterLockState(c.locked);
        s->SetRect(0, 0, 200, 400);
        EXPECT_EQ(s->GetSplitterPosition(), c.want);
        EXPECT_EQ(s->GetContent(1)->Height(), 400 - c.want - 5);
        Remove(s);
    }
}

// A toggle remembers where the bar was, runs to the end of its travel and returns there next time.
// Nothing moves until Tick supplies frames of about 33 ms, so eight of them, some 267 ms, cover
// the whole animation.
TEST_F(SplitterPanel, DoubleClickCollapsesOverAQuarterSecondAndComesBack)
{
    RootDriver drive(*m_root);
    m_splitter->SetSplitterPosition(200, true, true, false);
    drive.DoubleClickOn(*m_splitter->GetSplitterBar());
    EXPECT_EQ(m_splitter->GetSplitterPosition(), 200) << "not before the first frame";
    drive.Tick(4); // 133 ms of 250
    const int halfway = m_splitter->GetSplitterPosition();
    // The bounds are wide because they check that the bar is under way, not the shape of the
    // curve. An even pace would give about 250 here.
    EXPECT_GT(halfway, 230);
    EXPECT_LT(halfway, 295);
    EXPECT_EQ(m_splitter->GetContent(1)->Y(), halfway + 5) << "the panes follow every frame";
    drive.Tick(4);
    EXPECT_EQ(m_splitter->GetSplitterPosition(), 295);
    EXPECT_FALSE(m_splitter->GetContent(1)->IsVisible());
    drive.DoubleClickOn(*m_splitter->GetSplitterBar());
    drive.Tick(8);
    EXPECT_EQ(m_splitter->GetSplitterPosition(), 200);
    EXPECT_TRUE(m_splitter->GetContent(1)->IsVisible());

    // Collapsing pane 0 instead; without snapping only to the minimum.
    m_splitter->SetDoubleClickCollapsesPane1(false);
    // Called directly this does the same as the double click. Pane 0 has no minimum, so the bar
    // runs down to 0 and the pane is hidden.
    m_splitter->InvertCollapseStatus();
    drive.Tick(8);
    EXPECT_EQ(m_splitter->GetSplitterPosition(), 0);
    EXPECT_FALSE(m_splitter->GetContent(0)->IsVisible());
    m_splitter->InvertCollapseStatus();
    drive.Tick(8);
    EXPECT_EQ(m_splitter->GetSplitterPosition(), 200);
    m_splitter->SetDoubleClickCollapsesPane1(true);
    m_splitter->SetMinimumSize(1, 50);
    // Without snapping a toggle may not go below pane 1's minimum, so the collapse ends at 295 -
    // 50 = 245 and the pane keeps 50 pixels.
    m_splitter->SetSnapCollapse(1, false);
    m_splitter->InvertCollapseStatus();
    drive.Tick(8);
    EXPECT_EQ(m_splitter->GetSplitterPosition(), 245);
}

TEST_F(SplitterPanel, ABarThatStartsAtAnEndOpensToTheMiddleAndOffARootTogglesAtOnce)
{
    VObjectRef<CtrlSplitterPanel> loose = CtrlSplitterPanel::NewTyped();
    loose->SetRect(0, 0, 200, 300);
    // At 295 pane 1 is already shut and there is no earlier open position to return to, so the
    // toggle opens to the middle. The next one collapses the pane again.
    loose->SetSplitterPosition(295, true, true, false);
    loose->InvertCollapseStatus();
    EXPECT_EQ(loose->GetSplitterPosition(), 147);
    loose->InvertCollapseStatus();
    EXPECT_EQ(loose->GetSplitterPosition(), 295);
    bool ended = false;
    // With no root to drive frames the position is set within the call. The end callback must
    // still run, since a caller may be waiting for it, and it has done so before the call returns.
    loose->SetSplitterPositionAnimated(20, true, [&](VCtrl::Animation const*) { ended = true; });
    EXPECT_EQ(loose->GetSplitterPosition(), 20);
    EXPECT_TRUE(ended);
}

TEST_F(SplitterPanel, ThePositionIsStoredAfterADragAToggleAndOnDestructionAndReadBack)
{
    RootDriver drive(*m_root);
    VObjectRef<CtrlSplitterPanel> named = Make("PadPageSplit");
    DragBar(drive, *named, -47);
    EXPECT_EQ(StoredPosition("PadPageSplit"), 100);
    // The toggle stores where it goes, even while the bar is on its way.
    drive.DoubleClickOn(*named->GetSplitterBar());
    // No frame has run since the double click, so the bar is still at 100 while the store already
    // holds its target. Ending the program halfway would keep the toggled state.
    EXPECT_EQ(StoredPosition("PadPageSplit"), 295);
    drive.Tick(8);
    EXPECT_EQ(StoredPosition("PadPageSplit"), 295);
    drive.DoubleClickOn(*named->GetSplitterBar());
    drive.Tick(8);
    // Toggling back stores 100, the remembered place, and not the end the bar has just left.
    EXPECT_EQ(StoredPosition("PadPageSplit"), 100);
    named->SetSplitterPosition(120, true, true, false);
    // The 120 came from a call, not from a drag or a toggle. Destroying the panel is what must
    // leave it in the store.
    Remove(named);
    EXPECT_EQ(StoredPosition("PadPageSplit"), 120);

    VObjectRef<CtrlSplitterPanel> again = Make("PadPageSplit");
    // Having the same name is not enough: the new panel stays centred until ReadStateFromRegistry
    // is called, which then also lays out the panes.
    EXPECT_EQ(again->GetSplitterPosition(), 147);
    again->ReadStateFromRegistry();
    EXPECT_EQ(again->GetSplitterPosition(), 120);
    EXPECT_EQ(again->GetContent(0)->Height(), 120);
    // A stored negative value changes nothing; a large one is clamped.
    VRegistry::GetApplicationRegistry()->WriteIntegerForKey(SString("PadPageSplit"), -3);
    again->ReadStateFromRegistry();
    EXPECT_EQ(again->GetSplitterPosition(), 120);
    VRegistry::GetApplicationRegistry()->WriteIntegerForKey(SString("PadPageSplit"), 9000);
    again->ReadStateFromRegistry();
    EXPECT_EQ(again->GetSplitterPosition(), 295);
    // A name never stored reads as nothing and leaves -1 behind.
    VObjectRef<CtrlSplitterPanel> fresh = Make("NeverStored");
    fresh->ReadStateFromRegistry();
    EXPECT_EQ(fresh->GetSplitterPosition(), 147);
    // A -1 instead of the helper's -100 shows that the read has created the key. Being negative,
    // it changes nothing on later reads, so the bar stays centred.
    EXPECT_EQ(StoredPosition("NeverStored"), -1);
}

TEST_F(SplitterPanel, AnEmptyNameOrOneHoldingASlashNeverTouchesTheStore)
{
    RootDriver drive(*m_root);
    // Taken after SetUp, so whatever the fixture itself has written is in both snapshots.
    const std::set<std::string> before = PreferenceFiles();
    for (const char* name : {"", "com.other.app/Split"}) {
        SCOPED_TRACE(name);
        // The capture surrounds Make alone, because the name is set there and a name with a slash
        // is reported at that point. The empty name must be accepted silently.
        testing::internal::CaptureStderr();
        VObjectRef<CtrlSplitterPanel> s = Make(name);
        const std::string trace = testing::internal::GetCapturedStderr();
        EXPECT_EQ(trace.find("holds a '/'") != std::string::npos, *name != '\0') << trace;
        DragBar(drive, *s, -47);
        drive.DoubleClickOn(*s->GetSplitterBar());
        drive.Tick(8);
        s->ReadStateFromRegistry();
        // The drag goes to 100 and the toggle on to 295. The read must leave that alone, as there
        // is no usable key to read from.
        EXPECT_EQ(s->GetSplitterPosition(), 295);
        Remove(s);
    }
    EXPECT_EQ(PreferenceFiles(), before);
}

TEST_F(SplitterPanel, SkinsRestoreTheSettingsTheBarStyleAndTheNamedPanesAndWriteThemBack)
{
    // The style must be registered before the skin is loaded, because the skin refers to it by
    // name.
    auto grip = VFoundation::MakeRef<CtrlStyle>();
    grip->SetObjectName(SString("SplitterTestGrip"));
    CtrlStyle::RegisterObject(grip, CtrlStyle::kNameClashReplace);
    const std::string skin =
        "<root>\n"
        "  <CtrlSplitterPanel name=\"Bare\" rect=\"0, 0, 200, 300\"/>\n"
        "  <CtrlSplitterPanel name=\"Set\" rect=\"0, 0, 400, 100\" optIsVertical=\"false\" intMinSize0=\"30\""
        " intMinSize1=\"20\" intMaxSize0=\"300\" intMaxSize1=\"250\" optSnapCollapse0=\"false\""
        " optSnapCollapse1=\"false\" intSplitterDim=\"8\" optDbClkCollapse1=\"false\" optSplitterIsLocked=\"true\""
        " strAutoSaveName=\"BrowserSplit\" optIsUserDraggable=\"false\" intSplitPosition=\"390\""
        " SplitterPanelStyle=\"SplitterTestGrip\">\n"
        "    <CtrlPanel name=\"Right\" rect=\"0, 0, 10, 10\" displayName=\"SplitterPanel1\"/>\n"
        "    <CtrlPanel name=\"Other\" rect=\"0, 0, 10, 10\"/>\n"
        "  </CtrlSplitterPanel>\n"
        "</root>\n";
    SerializationNode node;
    ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(skin.data(), skin.size(), node));
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    panel->InitializeSkinFromSerializationNode(node, false, false, false, true);
    auto* bare = dynamic_cast<CtrlSplitterPanel*>(panel->GetChildWithName(SString("Bare"), false));
    auto* set = dynamic_cast<CtrlSplitterPanel*>(panel->GetChildWithName(SString("Set"), false));
    // A missing child or one of another class gives a null pointer from the cast, so this stops
    // the test before either is used.
    ASSERT_TRUE(bare && set);
    EXPECT_TRUE(bare->IsVertical());
    EXPECT_EQ(bare->GetSplitterPosition(), 147);
    EXPECT_TRUE(bare->GetAutoSaveName().IsEmpty());

    EXPECT_FALSE(set->IsVertical());
    EXPECT_EQ(set->GetMinimumSize(0), 30u);
    EXPECT_EQ(set->GetMinimumSize(1), 20u);
    EXPECT_EQ(set->GetMaximumSize(0), 300);
    EXPECT_EQ(set->GetMaximumSize(1), 250);
    EXPECT_FALSE(set->GetSnapCollapse(0));
    EXPECT_FALSE(set->GetSnapCollapse(1));
    EXPECT_EQ(set->GetSplitterDimension(), 8);
    EXPECT_FALSE(set->DoubleClickCollapsesPane1());
    EXPECT_TRUE(set->IsLocked());
    EXPECT_FALSE(set->IsUserDraggable());
    EXPECT_EQ(set->GetAutoSaveName().StdString(), "BrowserSplit");
    // The bar is 8 wide, so the travel is 400 - 8 = 392. Pane 1's minimum of 20 holds 390 at 372,
    // and pane 0's maximum then brings it down to 300.
    EXPECT_EQ(set->GetSplitterPosition(), 300) << "390 held at pane 1's minimum, then at pane 0's maximum";
    EXPECT_EQ(set->GetSplitterBar()->GetRect(), TRect<int>(300, 0, 8, 100));
    EXPECT_EQ(set->GetSplitterBar()->GetEffectiveStyle().get(), grip.get());
    EXPECT_TRUE(set->GetSplitterBar()->IsChildOf(set));
    ASSERT_TRUE(set->GetContent(1));
    // The pane is found by its displayName, SplitterPanel1, not by its name or its place among the
    // children. Its 10 x 10 rectangle from the skin gives way to the layout: 300 + 8 = 308, with
    // 92 left.
    EXPECT_EQ(set->GetContent(1)->GetName().StdString(), "Right");
    EXPECT_EQ(set->GetContent(1)->GetRect(), TRect<int>(308, 0, 92, 100));
    EXPECT_TRUE(set->GetContent(0)->IsDynamicCtrl()) << "no SplitterPanel0: the default pane";

    SerializationNode stored(SString("CtrlSplitterPanel"), SString());
    set->Serialize(stored, VFoundation::ISerializable::kSerializeStore);
    stored.RemoveDefaultAttributes(true);
    EXPECT_EQ(stored.GetAttributeAsString(SString("intSplitPosition")).StdString(), "300");
    EXPECT_EQ(stored.GetAttributeAsString(SString("SplitterPanelStyle")).StdString(), "SplitterTestGrip");
    EXPECT_EQ(stored.GetAttributeAsString(SString("strAutoSaveName")).StdString(), "BrowserSplit");
    // The two are Right and Other. Panes and bar that the panel makes for itself are left out,
    // since a restored panel builds its own and would otherwise have them twice.
    EXPECT_EQ(stored.GetChildCount(), 2u) << "the contents, not the bar or the default pane";
    VObjectRef<CtrlSplitterPanel> copy = CtrlSplitterPanel::NewTyped();
    // Restoring from the stored node closes the circle: the written form alone must give back
    // position, limits and the named pane.
    copy->Serialize(stored, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(copy->GetSplitterPosition(), 300);
    EXPECT_EQ(copy->GetMinimumSize(0), 30u);
    EXPECT_EQ(copy->GetMaximumSize(1), 250);
    EXPECT_EQ(copy->GetContent(1)->GetName().StdString(), "Right");

    SerializationNode plain(SString("CtrlSplitterPanel"), SString());
    bare->Serialize(plain, VFoundation::ISerializable::kSerializeStore);
    plain.RemoveDefaultAttributes(true);
    // The first splitter kept its default axis and the bar style it was built with, so neither
    // attribute may remain once defaults are stripped.
    EXPECT_FALSE(plain.HasAttributeNamed(SString("SplitterPanelStyle")));
    EXPECT_FALSE(plain.HasAttributeNamed(SString("optIsVertical")));
    // An unknown style name falls back to the shared bar style, when there is one.
    auto shared = VFoundation::MakeRef<CtrlStyle>();
    shared->SetObjectName(SString("VCtrl::SplitterStyle"));
    CtrlStyle::RegisterObject(shared, CtrlStyle::kNameClashReplace);
    stored.SetAttribute(SString("SplitterPanelStyle"), SString("NoSuchStyle"));
    VObjectRef<CtrlSplitterPanel> fallback = CtrlSplitterPanel::NewTyped();
    // The bar is given another style first. Otherwise it would have the shared one from its
    // construction, and the check could not tell a fallback from a restore that did nothing.
    fallback->GetSplitterBar()->SetStyle(grip);
    fallback->Serialize(stored, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(fallback->GetSplitterBar()->GetEffectiveStyle().get(), shared.get());
}

TEST_F(SplitterPanel, TheRendererDrawsTheBarThenSevenGripDotsAcrossItsLongSide)
{
    // Seven dots of 4 with gaps of 2 take up 40 pixels and are centred: in 100 they start at 30,
    // in 80 at 20. Across the bar, 6 leaves a margin of 1, and 5 rounds down to 0. A bar 3 thick
    // cannot hold a dot of 4 and gets none.
    struct Case
    {
        int w, h;
        std::vector<std::vector<float>> dots;
    };
    // Dots as x, y, 4, 4: a row when wider than high, else a column.
    const auto row = [](int y) {
        std::vector<std::vector<float>> dots;
        for (int x = 30; x <= 66; x += 6) dots.push_back({float(x), float(y), 4, 4});
        return dots;
    };
    const auto column = [](int x) {
        std::vector<std::vector<float>> dots;
        for (int y = 20; y <= 56; y += 6) dots.push_back({float(x), float(y), 4, 4});
        return dots;
    };
    const Case cases[] = {
        {100, 6, row(1)},
        {5, 80, column(0)},
        {100, 3, {}},
        {3, 100, {}},
    };
    const SColour white = static_cast<const SColour&>(VCtrl::VColour::White());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The bar of a splitter, with its own style's white grip.
        VObjectRef<CtrlSplitterPanel> splitter = CtrlSplitterPanel::NewTyped();
        CtrlPanel* bar = splitter->GetSplitterBar();
        // Sizes the bar directly, without giving the splitter a rectangle, so each shape can be
        // tried without a layout that would set the bar's size.
        bar->SetRect(0, 0, c.w, c.h);
        RecordingGraphicsContext context;
        SplitterPanelRenderer::SharedRenderer()->Draw(context, bar);
        std::vector<std::vector<float>> dots;
        // The renderer also draws the panel itself through this context, so the dots are picked
        // out by call name and their 4 x 4 size.
        for (const auto& call : context.GetCalls())
            if (call.name == "DrawRectSolid" && call.args.size() == 4 && call.args[2] == 4 && call.args[3] == 4) {
                dots.push_back(call.args);
                EXPECT_EQ(call.colours.front(), white);
            }
        EXPECT_EQ(dots, c.dots);
        // One call more than there are dots means that the panel was drawn as well, even for bars
        // too thin for a grip.
        EXPECT_GT(context.GetCalls().size(), c.dots.size()) << "the panel itself comes first";
    }
    const SColour grip(10, 20, 30, 255);
    VObjectRef<CtrlPanel> bar = CtrlPanel::NewTyped();
    bar->Init(0, {0, 0, 100, 6}, nullptr);
    // The dots take their colour from this attribute of the panel being drawn. An ordinary panel
    // outside any splitter shows that the renderer needs no splitter around it.
    bar->SetStyleAttribute(CtrlStyle::colAltBorder, grip);
    RecordingGraphicsContext context;
    SplitterPanelRenderer::SharedRenderer()->Draw(context, bar.get());
    // A bar of 100 x 6 has a grip and the dots are drawn last, so the final call is a dot.
    EXPECT_EQ(context.GetCalls().back().colours.front(), grip);
    EXPECT_TRUE(SplitterPanelRenderer::SharedRenderer()->CanRenderClass(CtrlSplitterPanel::TheClass()));
    EXPECT_FALSE(SplitterPanelRenderer::SharedRenderer()->CanRenderClass(Ctrl::TheClass()));
}

} // namespace
