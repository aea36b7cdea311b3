// The scroll bar: the knob from the view's rects and the offset back from
// the knob, presses in and beside the knob, drags, the wheel, and paging
// that repeats on the driver's clock until the knob reaches the pointer.
#include "CtrlScrollBar.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlScrollBar;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::VObjectRef;

namespace {

// Value changes with the knob start the listener reads, and the other events.
class BarListener : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& e) override
    {
        const auto* bar = static_cast<const CtrlScrollBar*>(e.GetSender());
        if (e.GetEventID() == CtrlEvent::eValueChanged) {
            starts.push_back(bar->IsVertical() ? bar->GetKnobRect().y : bar->GetKnobRect().x);
            if (clock) times.push_back(clock->GetElapsedTime());
        } else {
            others.push_back(e.GetEventID());
        }
    }
    std::vector<int> starts;
    std::vector<double> times;
    std::vector<uint32_t> others;
    const VFoundation::VStopWatch* clock = nullptr;
};

class ScrollBar : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 300, 300), nullptr);
        m_bar = VFoundation::MakeRef<CtrlScrollBar>();
        m_bar->Init(1, {0, 0, 12, 200}, m_root.get());
        m_bar->AddListener(&m_listener, ~0ull);
    }
    void TearDown() override
    {
        m_bar = nullptr;
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // A vertical bar over 400 pixels of content seen 100 at a time: the knob
    // is 50 long and travels 150.
    void Content(int offset = 0, int content = 400, int view = 100)
    {
        m_bar->SetViewPortRect({0, 0, 50, view});
        m_bar->SetBackingRect({0, offset, 50, content});
    }

    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlScrollBar> m_bar;
    BarListener m_listener;
};

TEST_F(ScrollBar, KnobFollowsTheRectsAlongTheAxisItsShapeGives)
{
    struct Case
    {
        int view, content, offset, start, length;
    };
    const Case cases[] = {
        {100, 50, 0, 0, 200},            // content smaller: the knob fills the bar
        {100, 100, 0, 0, 200},           // equal
        {100, 400, -100, 50, 50},        // larger
        {100, 400, -300, 150, 50},       // at the end
        {100, 400, -390, 150, 50},       // past the end stops at the far edge
        {100, 0, 0, 0, 200},             // no content: ratio 1
        {1, 1000000, -500000, 100, 0},   // the ratio floor still truncates to 0 pixels
        {3, 1000, 0, 0, 0},              // ratio 0.003 of 200 is 0.6
    };
    for (const bool vertical : {true, false}) {
        m_bar->SetRect(0, 0, vertical ? 12 : 200, vertical ? 200 : 12);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (vertical ? "vertical " : "horizontal ") << c.view << "/" << c.content
                                            << " at " << c.offset);
            m_bar->SetViewPortRect(vertical ? TRect<int>(0, 0, 50, c.view) : TRect<int>(0, 0, c.view, 50));
            m_bar->SetBackingRect(vertical ? TRect<int>(0, c.offset, 50, c.content)
                                           : TRect<int>(c.offset, 0, c.content, 50));
            const TRect<int> want =
                vertical ? TRect<int>(0, c.start, 12, c.length) : TRect<int>(c.start, 0, c.length, 12);
            EXPECT_EQ(m_bar->GetKnobRect(), want);
        }
    }
    // Recomputing the knob is no user action.
    EXPECT_TRUE(m_listener.starts.empty());
    m_bar->SetKnobRect({5, 0, 20, 12});
    EXPECT_EQ(m_bar->GetKnobRect(), TRect<int>(5, 0, 20, 12));
    EXPECT_TRUE(m_listener.starts.empty());
}

TEST_F(ScrollBar, ASquareBarIsHorizontal)
{
    m_bar->SetRect(0, 0, 20, 20);
    EXPECT_FALSE(m_bar->IsVertical());
    m_bar->SetViewPortRect({0, 0, 10, 100});
    m_bar->SetBackingRect({-10, 0, 20, 100});
    EXPECT_EQ(m_bar->GetKnobRect(), TRect<int>(10, 0, 10, 20));
}

TEST_F(ScrollBar, TheOffsetAKnobStandsForMapsBackToTheSameKnob)
{
    for (const int content : {400, 1234, 100000}) {
        for (int i = 0; i <= 40; ++i) {
            const int offset = -((content - 100) * i / 40);
            Content(offset, content);
            const TRect<int> knob = m_bar->GetKnobRect();
            const TRect<int> back = m_bar->GetComputedViewPortRect();
            SCOPED_TRACE(testing::Message() << content << " at " << offset);
            EXPECT_EQ(back.x, 0);
            EXPECT_EQ(back.height, content);
            EXPECT_LE(back.y, 0);
            // Within the content one knob pixel stands for, both ways.
            EXPECT_LE(std::abs(back.y - offset), content / 200 + 2);
            Content(back.y, content);
            EXPECT_NEAR(m_bar->GetKnobRect().y, knob.y, 1);
            EXPECT_EQ(m_bar->GetKnobRect().height, knob.height);
        }
    }
    Content(0, 50);
    EXPECT_EQ(m_bar->GetComputedViewPortRect().y, 0); // everything visible
}

TEST_F(ScrollBar, PressesInsideTheKnobGrabItAndBesideItPageOnce)
{
    RootDriver drive(*m_root);
    Content(-100); // knob 50..99
    struct Case
    {
        int y, start;
        bool pages;
    };
    const Case cases[] = {{50, 50, false}, {99, 50, false}, {100, 100, true}, {49, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Content(-100);
        m_listener.starts.clear();
        drive.Press({5, c.y});
        EXPECT_EQ(m_bar->GetKnobRect().y, c.start);
        EXPECT_EQ(m_listener.starts.size(), c.pages ? 1u : 0u);
        drive.Release({5, c.y});
        EXPECT_FALSE(m_bar->IsAutoRepeating());
    }
}

TEST_F(ScrollBar, DraggingTheKnobKeepsTheGrabOffsetAndStaysInTheTrack)
{
    RootDriver drive(*m_root);
    Content(-100); // knob 50..99
    drive.Press({5, 60});
    for (const auto& [y, start] : std::vector<std::pair<int, int>>{{70, 60}, {500, 150}, {-40, 0}, {30, 20}}) {
        drive.Move({5, y});
        EXPECT_EQ(m_bar->GetKnobRect().y, start) << y;
    }
    EXPECT_EQ(m_listener.starts, (std::vector<int>{60, 150, 0, 20}));
    // The listener's offset comes from the knob.
    EXPECT_EQ(m_bar->GetComputedViewPortRect().y, -40);
    drive.Release({5, 30});
    drive.Move({5, 100});
    EXPECT_EQ(m_bar->GetKnobRect().y, 20);
}

TEST_F(ScrollBar, WheelMovesByItsDeltaByTheSignAndLeavesTheWheelToParents)
{
    Content(-100);
    m_bar->SetWheelDelta(30);
    EXPECT_FALSE(m_bar->OnMouseWheel({5, 5}, 0.01f, 0));
    EXPECT_EQ(m_bar->GetKnobRect().y, 20);
    EXPECT_FALSE(m_bar->OnMouseWheel({5, 5}, 7.0f, 0));
    EXPECT_EQ(m_bar->GetKnobRect().y, 0);
    EXPECT_FALSE(m_bar->OnMouseWheel({5, 5}, -3.0f, 0));
    EXPECT_EQ(m_bar->GetKnobRect().y, 30);
    Content(-300);
    EXPECT_FALSE(m_bar->OnMouseWheel({5, 5}, -1.0f, 0));
    EXPECT_EQ(m_bar->GetKnobRect().y, 150);
    EXPECT_EQ(m_listener.starts, (std::vector<int>{20, 0, 30, 150}));
    EXPECT_EQ(std::count(m_listener.others.begin(), m_listener.others.end(), CtrlEvent::eMouseWheel), 4);
    // Everything visible: consumed, and nothing sent.
    Content(0, 80);
    m_listener.starts.clear();
    m_listener.others.clear();
    EXPECT_TRUE(m_bar->OnMouseWheel({5, 5}, -1.0f, 0));
    EXPECT_TRUE(m_listener.starts.empty());
    EXPECT_TRUE(m_listener.others.empty());
}

TEST_F(ScrollBar, HoldingBesidesTheKnobRepeatsAtHalfASecondThenEveryTickThenDrags)
{
    RootDriver drive(*m_root);
    Content(0, 4000); // knob 5 long: 39 pages to reach the pointer
    VFoundation::VStopWatch sincePress(false);
    m_listener.clock = &sincePress;
    sincePress.StartTimer();
    drive.Press({5, 195});
    for (int tick = 0; tick < 90 && m_bar->IsAutoRepeating(); ++tick) drive.Pump();
    ASSERT_FALSE(m_bar->IsAutoRepeating());
    const std::vector<double>& t = m_listener.times;
    ASSERT_GE(t.size(), 4u);
    const double tick = 1.0 / 30.0;
    EXPECT_EQ(t[0], 0.0);
    EXPECT_GE(t[1], 0.5);
    EXPECT_LT(t[1], 0.5 + tick);
    EXPECT_GE(t[2], 0.7071);
    EXPECT_LT(t[2], 0.7071 + tick);
    for (size_t i = 3; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], tick, 1e-6) << i;
    // The knob stopped under the pointer, which now drags it with no grab offset.
    EXPECT_EQ(m_bar->GetKnobRect().y, 195);
    EXPECT_EQ(m_listener.starts.size(), 39u);
    drive.Move({5, 100});
    EXPECT_EQ(m_bar->GetKnobRect().y, 100);
    drive.Release({5, 100});
    drive.Move({5, 150});
    EXPECT_EQ(m_bar->GetKnobRect().y, 100);
}

TEST_F(ScrollBar, DoubleClickBesidesTheKnobPagesOnce)
{
    RootDriver drive(*m_root);
    Content(-100); // knob 50..99
    // The press pages to 100, the double click once more, onto the pointer.
    drive.DoubleClick({5, 150});
    EXPECT_EQ(m_listener.starts, (std::vector<int>{100, 150}));
    EXPECT_FALSE(m_bar->IsModal());
}

} // namespace
