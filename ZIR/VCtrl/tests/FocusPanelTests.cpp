// The focus panel over a headless root: presses outside and on its child,
// who hears of the lost focus, and what is left in the root. The window
// grip: the sizes a drag asks for from a scripted pointer, with minima and
// scaling, and its three lines; and under Xvfb the same drag from the real
// pointer moved through XTest.
#include "CtrlFocusPanel.h"
#include "CtrlPanel.h"
#include "CtrlWindowSizer.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"
#include "VMouse.h"
#include "VRect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Xlib last: its macros would rename names in the headers above.
#include "XServerFixture.h"
#include "XServerTest.h"

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlFocusPanel;
using VCtrl::CtrlPanel;
using VCtrl::CtrlRoot;
using VCtrl::CtrlWindowSizer;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TSize;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;

// "<event>:<sender name>@x,y" for lost focus, sizes for value changes.
class Recorder : public VCtrl::ICtrlListener
{
public:
    // Any event other than these two is logged as its bare id, such as "2" for a left press, "16"
    // for a right press and "4" for a release. A value change that carries no VSize is logged as
    // "no size", since the cast then gives null.
    void HandleControlEvent(const CtrlEvent& e) override
    {
        if (e.GetEventID() == CtrlEvent::eFocusLost) {
            log.push_back("lost:" + e.GetSender()->GetName().StdString() + "@" + std::to_string(e.GetPoint().x) + "," +
                          std::to_string(e.GetPoint().y));
        } else if (e.GetEventID() == CtrlEvent::eValueChanged) {
            const auto* size = dynamic_cast<const VCtrl::VSize*>(e.GetUserValue().ValueAsObject());
            log.push_back(size ? std::to_string(size->width) + "x" + std::to_string(size->height) : "no size");
        } else {
            log.push_back(std::to_string(e.GetEventID()));
        }
    }
    Log log;
};

// A delegate that ignores the news. The window grip tests hand it to their roots, and some of them
// change the root's scaling factor.
struct Scale : CtrlRoot::IScalingFactorDelegate
{
    void ScalingFactorChanged() override {}
};

class FocusPanel : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 300, 300), nullptr);
    }
    void TearDown() override
    {
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // A panel over the root holding a pop-up at (50, 50, 100, 100).
    VObjectRef<CtrlFocusPanel> Open(bool hold)
    {
        // The panel covers the whole root, so a press beside the pop-up lands on the panel. The
        // caller gets a reference of its own, which keeps the panel alive for the checks after it
        // has left the root.
        auto panel = CtrlFocusPanel::NewTyped();
        panel->SetName(VFoundation::SString("Focus"));
        panel->Init(0, m_root->GetBounds(), m_root.get());
        // The mask has every bit set, so the logs also gather events that the tests have to filter
        // out.
        panel->AddListener(&m_panelHears, ~0ull);
        m_popup = CtrlPanel::NewTyped();
        m_popup->SetName(VFoundation::SString("Popup"));
        m_popup->Init(0, {50, 50, 100, 100}, panel.get());
        m_popup->AddListener(&m_popupHears, ~0ull);
        // Without this the pop-up is a plain child of the panel, and nobody is told when a press
        // outside closes it.
        if (hold) panel->SetFocusedCtrl(m_popup.get());
        return panel;
    }
    bool InRoot(const Ctrl* c) const { return c->GetParent() == m_root.get(); }

    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlPanel> m_popup;
    Recorder m_panelHears;
    Recorder m_popupHears;
};

// With a pop-up held, a left press outside tells both the panel's and the pop-up's listeners, a
// right press only the panel's. With nothing held the panel closes without a word. The lost event
// names the pop-up as sender and carries the point of the press.
TEST_F(FocusPanel, PressesOutsideCloseAndTellWhoTheyShouldAPressOnTheChildClosesNothing)
{
    struct Case
    {
        const char* what;
        bool right, hold;
        TPoint<int> at;
        Log panelHears, popupHears;
        bool closed;
    };
    const Case cases[] = {
        {"left outside", false, true, {10, 20}, {"lost:Popup@10,20"}, {"lost:Popup@10,20"}, true},
        {"right outside", true, true, {10, 20}, {"lost:Popup@10,20"}, {}, true},
        {"left outside, nothing held", false, false, {10, 20}, {}, {}, true},
        {"left on the pop-up", false, true, {60, 60}, {}, {"2"}, false},
        {"right on the pop-up", true, true, {60, 60}, {}, {"16"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both recorders serve all cases, so they are emptied before the next panel opens.
        m_panelHears.log.clear();
        m_popupHears.log.clear();
        RootDriver drive(*m_root);
        const VObjectRef<CtrlFocusPanel> panel = Open(c.hold);
        if (c.right)
            drive.RightPress(c.at);
        else
            drive.Press(c.at);
        Log panelEvents;
        for (const std::string& e : m_panelHears.log)
            if (e.rfind("lost", 0) == 0) panelEvents.push_back(e);
        // The pop-up's ids 2 and 16 are kept as well, to show that a press on it really arrived
        // there.
        Log popupEvents;
        for (const std::string& e : m_popupHears.log)
            if (e.rfind("lost", 0) == 0 || e == "2" || e == "16") popupEvents.push_back(e);
        EXPECT_EQ(panelEvents, c.panelHears);
        EXPECT_EQ(popupEvents, c.popupHears);
        EXPECT_EQ(InRoot(panel.get()), !c.closed);
        // Closing takes a held pop-up out of the panel, but one that was not held stays its child.
        // So the parent is still the panel when nothing closed, or when nothing was held.
        EXPECT_EQ(m_popup->GetParent() == panel.get(), !c.closed || !c.hold);
        if (c.closed) {
            EXPECT_EQ(panel->GetFocusedCtrl(), nullptr);
        } else {
            // A press on the pop-up left the panel open, so it is closed by hand; otherwise it
            // would still cover the root in the next case.
            panel->RemoveFocusedCtrlFromRoot();
        }
        EXPECT_FALSE(InRoot(panel.get()));
        drive.Release(c.at);
    }
}

TEST_F(FocusPanel, HidingWithoutPropagatingSetsTheFlagAlone)
{
    const VObjectRef<CtrlFocusPanel> panel = Open(true);
    panel->SetVisible(false, false);
    EXPECT_FALSE(panel->IsVisible());
    panel->SetVisible(true, true);
    EXPECT_TRUE(panel->IsVisible());
}

// The grip is 15 by 15 in the bottom right corner of a 420 x 320 root: 405 + 15 = 420 and 305 + 15
// = 320. A drag is measured by the pointer's place on the screen, which these tests script through
// VMouse.
class WindowSizer : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scale, TRect<int>(0, 0, 420, 320), nullptr);
        m_sizer = CtrlWindowSizer::NewTyped();
        m_sizer->Init(0, {405, 305, 15, 15}, m_root.get());
        m_sizer->AddListener(&m_hears, ~0ull);
    }
    void TearDown() override
    {
        // The scripted position is set through a static call and would outlast this test, so it is
        // reset before anything else.
        VCtrl::VMouse::SetTestPosition(nullptr);
        m_sizer = nullptr;
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // The pointer somewhere on the screen, and the move that reports it.
    void PointerAt(TPoint<int> p, RootDriver& drive)
    {
        VCtrl::VMouse::SetTestPosition(&p);
        // The move reports the same point every time, so the sizes can only come from the screen
        // position set above.
        drive.Move({410, 310});
    }
    Log Sizes() const
    {
        Log sizes;
        // Sizes are the entries with an x between two numbers; presses, releases and other events
        // are logged as digits alone.
        for (const std::string& e : m_hears.log)
            if (e.find('x') != std::string::npos) sizes.push_back(e);
        return sizes;
    }

    Scale m_scale;
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlWindowSizer> m_sizer;
    Recorder m_hears;
};

// Nobody carries out the sizes asked for, so the root stays 420 x 320 and each request is that
// plus the travel since the side last followed. First 420 - 10 and 320 - 10. Then 420 - 30 = 390
// is under 400, so the width stays 420 while the height gives 315. Then 990 to 975 gives 405, and
// last 975 to 1000 gives 445.
TEST_F(WindowSizer, ADragAsksForTheRootSizePlusThePointersTravelHeldAtTheMinimum)
{
    RootDriver drive(*m_root);
    m_sizer->SetMinDimension({400, 300});
    TPoint<int> start{1000, 800};
    VCtrl::VMouse::SetTestPosition(&start);
    drive.Press({410, 310});
    EXPECT_TRUE(m_sizer->IsModal());
    PointerAt({990, 790}, drive);  // 410 x 310
    PointerAt({960, 785}, drive);  // 30 further left: below 400, the width holds
    PointerAt({975, 780}, drive);  // measured from 990, where the width last followed
    PointerAt({1000, 780}, drive);
    EXPECT_EQ(Sizes(), (Log{"410x310", "420x315", "405x315", "445x320"}));
    drive.Release({410, 310});
    EXPECT_FALSE(m_sizer->IsModal());
    EXPECT_EQ(m_hears.log.front(), "2");
    EXPECT_EQ(m_hears.log.back(), "4");
}

TEST_F(WindowSizer, AMinimumWithASideBelowOneAppliesNoneAndTheScaleMultiplies)
{
    RootDriver drive(*m_root);
    // A width of 0 switches off the whole minimum, the 300 for the height included: 420 - 400 = 20
    // and 320 - 200 = 120 both pass.
    m_sizer->SetMinDimension({0, 300});
    TPoint<int> start{500, 500};
    VCtrl::VMouse::SetTestPosition(&start);
    drive.Press({410, 310});
    PointerAt({100, 300}, drive);
    EXPECT_EQ(Sizes(), (Log{"20x120"}));
    drive.Release({410, 310});

    m_hears.log.clear();
    m_root->SetRect(0, 0, 400, 320);
    // Moves the grip into the corner of the narrower root, 385 + 15 = 400, so that the press at
    // (390, 310) hits it.
    m_sizer->SetRect(385, 305, 15, 15);
    m_root->SetScalingFactor(2.0f);
    drive.Press({390, 310});
    PointerAt({110, 300}, drive);
    // The pointer moves 10 to the right from (100, 300), where the first drag left it: (400 + 10)
    // * 2 = 820 and 320 * 2 = 640.
    EXPECT_EQ(Sizes(), (Log{"820x640"}));
}

// The real pointer, on a display of its own.
class XServerWindowSizer : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XServerTest::SetUp();
        // A skip or a failed assertion in the base SetUp only returns from that function, so it
        // has to be checked here. TearDown still runs afterwards, which is why it tests the root
        // and the library before closing them.
        if (IsSkipped() || HasFatalFailure()) return;
        VCtrl::InitializeLibrary();
        m_client = std::make_unique<TorvaTest::XTestClient>();
        ASSERT_NE(m_client->GetDisplay(), nullptr);
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scale, TRect<int>(0, 0, 420, 320), nullptr);
        m_sizer = CtrlWindowSizer::NewTyped();
        m_sizer->Init(0, {405, 305, 15, 15}, m_root.get());
        // Hears value changes only, so the tests can compare the whole log without filtering it.
        m_sizer->AddListener(&m_hears, CtrlEvent::eValueChanged);
    }
    void TearDown() override
    {
        m_sizer = nullptr;
        if (m_root) m_root->Uninitialize();
        m_root = nullptr;
        if (VCtrl::IsLibraryInitialized()) VCtrl::UninitializeLibrary();
    }
    void PointerAt(TPoint<int> p, RootDriver& drive)
    {
        m_client->MoveTo(p.x, p.y);
        // Waits until the server has handled the motion, so that the sizer reads the new position
        // when the move arrives.
        m_client->Sync();
        drive.Move({410, 310});
    }

    std::unique_ptr<TorvaTest::XTestClient> m_client;
    Scale m_scale;
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlWindowSizer> m_sizer;
    Recorder m_hears;
};

TEST_F(XServerWindowSizer, TheRealPointersTravelSizesTheWindowWithMinimaAndScale)
{
    RootDriver drive(*m_root);
    m_sizer->SetMinDimension({400, 300});
    m_client->MoveTo(1000, 800);
    m_client->Sync();
    // Makes sure that VMouse reads the real pointer before any size is judged by it.
    ASSERT_EQ(VCtrl::VMouse::GetPosition(), TPoint<int>(1000, 800));
    drive.Press({410, 310});
    PointerAt({990, 790}, drive);
    PointerAt({960, 785}, drive);
    PointerAt({975, 780}, drive);
    PointerAt({1000, 780}, drive);
    drive.Release({410, 310});
    // The same path as in the scripted drag must give the same four sizes.
    EXPECT_EQ(m_hears.log, (Log{"410x310", "420x315", "405x315", "445x320"}));

    // No minimum with a side below one; the root's scale multiplies.
    m_hears.log.clear();
    m_sizer->SetMinDimension({0, 300});
    m_root->SetScalingFactor(2.0f);
    m_client->MoveTo(500, 500);
    m_client->Sync();
    drive.Press({410, 310});
    PointerAt({100, 300}, drive);
    drive.Release({410, 310});
    // 420 - 400 = 20 and 320 - 200 = 120, each doubled by the scale.
    EXPECT_EQ(m_hears.log, (Log{"40x240"}));
}

TEST_F(WindowSizer, DrawsThreeDiagonalLines)
{
    RecordingGraphicsContext context;
    m_sizer->Draw(context);
    Log lines;
    for (const auto& call : context.GetCalls())
        if (call.name.find("Line") != std::string::npos) {
            std::string points;
            // The cast drops any fraction, so the comparison is in whole units.
            for (float a : call.args) points += std::to_string(static_cast<int>(a)) + " ";
            lines.push_back(points);
        }
    // The points count from the grip's own corner, not the root's. Each line runs from the right
    // edge to the bottom edge, and each starts 4 further in than the one before: 0, 4, 8.
    EXPECT_EQ(lines, (Log{"15 0 0 15 ", "15 4 4 15 ", "15 8 8 15 "}));
}

} // namespace
