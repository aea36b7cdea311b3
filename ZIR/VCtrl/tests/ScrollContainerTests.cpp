// The scroll view and container in a headless root: the wheel with and
// without Shift, ScrollTo's clamping, which bars show and where, the fade
// of overlaid bars on the driver's clock, the visible children, and skins.
#include "CtrlPanel.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlPanel;
using VCtrl::CtrlRoot;
using VCtrl::CtrlScrollBar;
using VCtrl::CtrlScrollContainer;
using VCtrl::CtrlScrollView;
using VCtrl::CtrlStyle;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Puts a 200 x 100 scroll container in a headless root and checks how wheel turns and ScrollTo
// calls end up as the position of one content panel. A wheel turn goes from the view to the bar of
// its axis, whose knob then gives the content's offset; ScrollTo works the other way, and the bars
// follow the content. Scrolled content has a negative X or Y. Tests size the panel through Content
// first, and those that depend on time advance the fades with RootDriver's Pump.
class ScrollContainer : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 300, 300), nullptr);
        m_container = CtrlScrollContainer::NewTyped();
        m_container->Init(1, {0, 0, 200, 100}, m_root.get());
        m_content = CtrlPanel::NewTyped();
    }
    // Undoes SetUp from the inside out: the controls are let go while the root still works, and
    // the library is closed only when no control is held here.
    void TearDown() override
    {
        m_container = nullptr;
        m_content = nullptr;
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // Puts the panel back at 0, 0 and hands it over again, even if it is the content already, so
    // one test can run several sizes from the same start.
    void Content(int width, int height)
    {
        m_content->SetRect(0, 0, width, height);
        m_container->SetScrollingControl(m_content.get());
    }
    CtrlScrollBar& VBar() const { return *m_container->GetVerticalScrollBar(); }
    CtrlScrollBar& HBar() const { return *m_container->GetHorizontalScrollBar(); }
    CtrlScrollView& View() const { return *m_container->GetScrollView(); }

    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlScrollContainer> m_container;
    VObjectRef<CtrlPanel> m_content;
};

TEST_F(ScrollContainer, PartsAreDynamicNamedAndDrawnViewFirst)
{
    const auto* children = m_container->GetChildCtrlArray();
    ASSERT_TRUE(children);
    std::vector<std::string> names;
    for (const VObjectRef<Ctrl>& c : *children) {
        names.push_back(c->GetName().StdString());
        EXPECT_TRUE(c->IsDynamicCtrl());
    }
    // The view comes first, so the bars lie above it where they overlay it.
    EXPECT_EQ(names, (std::vector<std::string>{"ScrollView", "DynVBar", "DynHBar"}));
    EXPECT_EQ(m_container->GetScrollbarMajorDimension(), 12);
    EXPECT_EQ(View().GetVerticalScrollBar(), &VBar());
    EXPECT_EQ(View().GetHorizontalScrollBar(), &HBar());
}

TEST_F(ScrollContainer, WheelMovesTheVerticalBarByTheRowStepAndShiftTheHorizontal)
{
    RootDriver drive(*m_root);
    Content(300, 1000);
    // Steps are rounded to the nearest pixel with halves away from zero, and keep their sign: 19.6
    // gives 20 and -9.5 gives -10, where truncation would give 19 and -9.
    m_container->UpdateVerticalScrollDelta(19.6f);
    m_container->UpdateHorizontalScrollDelta(-9.5f);
    EXPECT_EQ(VBar().GetWheelDelta(), 20);
    EXPECT_EQ(HBar().GetWheelDelta(), -10);
    m_container->UpdateHorizontalScrollDelta(10.0f);
    // Both bars over the content, the vertical one 88 long with a knob of 8.
    EXPECT_TRUE(drive.Wheel({50, 50}, -1.0f));
    EXPECT_EQ(VBar().GetKnobRect().y, 20);
    EXPECT_EQ(m_content->Y(), -225); // 900 of travel at 20 of 80
    EXPECT_EQ(m_content->Y(), VBar().GetComputedViewPortRect().y);
    EXPECT_TRUE(drive.Wheel({50, 50}, 3.0f));
    // Only the sign of the turn counts: 3.0 moves the knob one step of 20, from 20 back to 0.
    EXPECT_EQ(m_content->Y(), 0);
    drive.Hold(CtrlEvent::kShift);
    EXPECT_TRUE(drive.Wheel({50, 50}, -1.0f));
    EXPECT_EQ(HBar().GetKnobRect().x, 10);
    // Compared with the bar's own figure because the division is not even: the knob is 188 * 200 /
    // 300 = 125 long, which leaves 63 of travel for 100 pixels of content, so 10 stands for about
    // 15.9.
    EXPECT_EQ(m_content->X(), HBar().GetComputedViewPortRect().x);
    EXPECT_LT(m_content->X(), 0);
    EXPECT_EQ(m_content->Y(), 0);
}

TEST_F(ScrollContainer, AViewWithoutTheBarOfTheWheelLeavesItToItsParents)
{
    // The view takes a wheel turn only if it has the bar for that axis. With this one gone, a
    // Shift turn returns false while a plain turn is still consumed.
    View().SetHorizontalScrollBar(nullptr);
    Content(300, 1000);
    EXPECT_FALSE(View().OnMouseWheel({5, 5}, -1.0f, CtrlEvent::kShift));
    EXPECT_TRUE(View().OnMouseWheel({5, 5}, -1.0f, 0));
}

TEST_F(ScrollContainer, ScrollToStopsAtTheContentsEndsAndANegativeCoordinateKeepsItsAxis)
{
    Content(400, 300); // the view is the whole 200 x 100
    struct Case
    {
        int x, y, wantX, wantY;
    };
    // The order matters, since a negative coordinate keeps what the row before it left: {-1, 0}
    // finds X at -200 from {500, 500}. The furthest offsets are 400 - 200 and 300 - 100, both 200.
    const Case cases[] = {
        {50, 20, -50, -20},   {500, 500, -200, -200}, {-1, 0, -200, 0},
        {10, -1, -10, 0},     {0, 200, 0, -200},      {-1, -1, 0, -200},
    };
    for (const Case& c : cases) {
        m_container->ScrollTo(c.x, c.y);
        EXPECT_EQ(m_content->X(), c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(m_content->Y(), c.wantY) << c.x << "," << c.y;
    }
    // The bars follow: at the end the vertical knob sits at its end, but for
    // the truncations.
    EXPECT_NEAR(VBar().GetKnobRect().y + VBar().GetKnobRect().height, VBar().Height(), 1);
    // Content narrower than the view goes back to 0 whatever is asked.
    m_content->SetRect(-20, -30, 100, 300);
    m_container->ScrollTo(50, 10);
    EXPECT_EQ(m_content->X(), 0);
    // ScrollTo takes absolute positions: the -30 set directly on the panel does not add to the 10.
    EXPECT_EQ(m_content->Y(), -10);
}

TEST_F(ScrollContainer, GrowingTheViewAfterScrollingToTheEndLeavesTheOffset)
{
    Content(200, 300);
    m_container->ScrollTo(0, 1000);
    EXPECT_EQ(m_content->Y(), -200);
    m_container->SetRect(0, 0, 200, 250);
    // Resizing the container does not clamp the offset. The furthest one is now 300 - 250 = 50,
    // yet the content stays at -200.
    EXPECT_EQ(m_content->Y(), -200);
    // Negative coordinates keep the current offset but still pass through the clamp, which brings
    // -200 to -50.
    m_container->ScrollTo(-1, -1);
    EXPECT_EQ(m_content->Y(), -50);
}

TEST_F(ScrollContainer, WhichBarsShowAndWhereFollowOverlayShowFlagsAndContent)
{
    struct Case
    {
        bool overlay, showH;
        int cw, ch;
        bool v, h;
        TRect<int> view, vbar, hbar;
    };
    const TRect<int> full(0, 0, 200, 100);
    // Stands for the rect of a hidden bar, which is not compared.
    const TRect<int> any;
    // With overlay off, the vertical bar shows even for content that fits, and the view gives up
    // 12 pixels per bar: 200 - 12 = 188 and 100 - 12 = 88. With overlay on, a bar shows only when
    // the content is larger along its axis, and the view keeps its full size. When both show, each
    // stops 12 short of the corner.
    const Case cases[] = {
        {false, true, 300, 1000, true, true, {0, 0, 188, 88}, {188, 0, 12, 88}, {0, 88, 188, 12}},
        {true, true, 300, 1000, true, true, full, {188, 0, 12, 88}, {0, 88, 188, 12}},
        {true, true, 100, 1000, true, false, full, {188, 0, 12, 100}, any},
        {true, true, 300, 50, false, true, full, any, {0, 88, 200, 12}},
        {true, true, 100, 50, false, false, full, any, any},
        {false, false, 100, 1000, true, false, {0, 0, 188, 100}, {188, 0, 12, 100}, any},
        {false, false, 100, 50, true, false, {0, 0, 188, 100}, {188, 0, 12, 100}, any}, // shown always
        {false, true, 100, 50, true, true, {0, 0, 188, 88}, {188, 0, 12, 88}, {0, 88, 188, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "overlay " << c.overlay << " showH " << c.showH << " " << c.cw << "x"
                                        << c.ch);
        m_container->SetShouldOverlayScrollBars(c.overlay);
        m_container->SetShouldShowHorizontalScrollBar(c.showH);
        Content(c.cw, c.ch);
        bool v = false, h = false;
        m_container->NeedsScrollbars(v, h);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(VBar().IsVisible(), c.v);
        EXPECT_EQ(HBar().IsVisible(), c.h);
        EXPECT_EQ(View().GetRect(), c.view);
        if (c.v) {
            EXPECT_EQ(VBar().GetRect(), c.vbar);
        }
        if (c.h) {
            EXPECT_EQ(HBar().GetRect(), c.hbar);
        }
        // Being visible and being seen are separate: an overlaid bar that is needed counts as
        // visible but stays at alpha 0 until something fades it in.
        EXPECT_FLOAT_EQ(VBar().GetAlpha(), c.overlay ? 0.0f : 1.0f);
        // Overlaid bars take no room.
        const TRect<int> room = m_container->GetMinRect();
        // The vertical bar costs width and the horizontal one height, so the row with only a
        // vertical bar and no overlay gives 188 x 100.
        EXPECT_EQ(room.width, c.overlay || !c.v ? 200 : 188);
        EXPECT_EQ(room.height, c.overlay || !c.h ? 100 : 88);
    }
    // The thickness moves the bars.
    m_container->SetScrollBarMajorDimension(20);
    // Builds on the last row, where both bars show without overlay: X is 200 - 20 and the height
    // is 100 - 20.
    EXPECT_EQ(VBar().GetRect(), TRect<int>(180, 0, 20, 80));
}

TEST_F(ScrollContainer, OverlaidBarsFadeInOnWheelAndOutASecondAfterTheLast)
{
    RootDriver drive(*m_root);
    Content(300, 1000);
    EXPECT_FLOAT_EQ(VBar().GetAlpha(), 0.0f);
    drive.Wheel({50, 50}, -1.0f);
    // One pump is a thirtieth of a second, so the fade is at about 0.53 here, and the next four
    // pumps take it past its 250 ms.
    drive.Pump(4); // 133 of 250 ms
    EXPECT_GT(VBar().GetAlpha(), 0.4f);
    EXPECT_LT(VBar().GetAlpha(), 0.7f);
    drive.Pump(4);
    EXPECT_FLOAT_EQ(VBar().GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(HBar().GetAlpha(), 0.0f) << "only the bar that wheeled";
    drive.Pump(21); // 0.97 s since the wheel
    EXPECT_FLOAT_EQ(VBar().GetAlpha(), 1.0f);
    // The first pump completes the second since the wheel, and the other nine give the fade-out
    // 0.3 s to finish.
    drive.Pump(1 + 9);
    EXPECT_FLOAT_EQ(VBar().GetAlpha(), 0.0f);

    // Entering stops the fade-out, leaving fades out.
    drive.Wheel({50, 50}, -1.0f);
    drive.Pump(8);
    VBar().OnMouseEntered();
    // Two seconds, well past the point where the bar would have faded without the pointer on it.
    drive.Pump(60);
    EXPECT_FLOAT_EQ(VBar().GetAlpha(), 1.0f);
    VBar().OnMouseExited();
    // Leaving starts the fade-out at once, with no second of waiting: 8 pumps are only 0.27 s.
    drive.Pump(8);
    EXPECT_FLOAT_EQ(VBar().GetAlpha(), 0.0f);

    // A bar that is not needed does not fade.
    Content(100, 1000);
    // The content is 100 wide in a view of 200, so there is nothing to scroll sideways.
    HBar().OnMouseEntered();
    drive.Pump(8);
    EXPECT_FLOAT_EQ(HBar().GetAlpha(), 0.0f);
}

TEST_F(ScrollContainer, VisibleControlsAreTheContentsChildrenInOrOverTheView)
{
    Content(200, 1000);
    std::vector<VObjectRef<CtrlPanel>> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(CtrlPanel::NewTyped());
        rows.back()->Init(i, {0, i * 100, 200, 100}, m_content.get());
    }
    auto visible = [&] {
        std::vector<int> ids;
        for (Ctrl* c : View().GetVisibleControls()) ids.push_back(c->ID());
        return ids;
    };
    EXPECT_EQ(visible(), (std::vector<int>{0}));
    m_container->ScrollTo(0, 150);
    // The view covers rows of pixels 150 to 249, which cut through child 1 (100 to 199) and child
    // 2 (200 to 299).
    EXPECT_EQ(visible(), (std::vector<int>{1, 2}));
    m_container->ScrollTo(0, 200);
    // Child 1 ends exactly where the view begins, and touching edges do not count as overlap.
    EXPECT_EQ(visible(), (std::vector<int>{2}));
}

TEST_F(ScrollContainer, SkinsSetFlagsThicknessAndKnownStylesAndWriteBackOnlyChanges)
{
    auto named = VFoundation::MakeRef<CtrlStyle>();
    named->SetObjectName(SString("ScrollTestBars"));
    // Registered before the skin is loaded, because the skin refers to the style by name.
    // Replacing on a clash lets the test run again in the same process.
    CtrlStyle::RegisterObject(named, CtrlStyle::kNameClashReplace);
    const std::string skin = "<root>\n"
                             "  <CtrlScrollContainer name=\"Bare\" rect=\"0, 0, 200, 100\"/>\n"
                             "  <CtrlScrollContainer name=\"Set\" rect=\"0, 0, 200, 100\" optOverlay=\"false\""
                             " optShowVBar=\"false\" intScrollBarDim=\"10\" VScrollBarStyle=\"ScrollTestBars\""
                             " HScrollBarStyle=\"NoSuchStyle\"/>\n"
                             "</root>\n";
    SerializationNode node;
    ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(skin.data(), skin.size(), node));
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    panel->InitializeSkinFromSerializationNode(node, false, false, false, true);
    auto* bare = dynamic_cast<CtrlScrollContainer*>(panel->GetChildWithName(SString("Bare"), false));
    auto* set = dynamic_cast<CtrlScrollContainer*>(panel->GetChildWithName(SString("Set"), false));
    // The casts give null for a child that is missing or of another type, and both pointers are
    // dereferenced from here on.
    ASSERT_TRUE(bare && set);
    // Differs from the 12 of a container made in code, so loading a skin changes the thickness
    // even when the key is absent.
    EXPECT_EQ(bare->GetScrollbarMajorDimension(), 15) << "a skin without the key gets 15";
    EXPECT_TRUE(bare->OverlaysScrollBars());
    EXPECT_FALSE(set->OverlaysScrollBars());
    EXPECT_FALSE(set->ShowsVerticalAlways());
    EXPECT_EQ(set->GetScrollbarMajorDimension(), 10);
    EXPECT_EQ(set->GetVerticalScrollBar()->GetEffectiveStyle().get(), named.get());
    // An unknown style name does not stop the load; the bar just does not get the registered
    // style.
    EXPECT_NE(set->GetHorizontalScrollBar()->GetEffectiveStyle().get(), named.get());
    // Kept for the last check, that storing one container and restoring another leaves this one's
    // style alone.
    const VObjectRef<CtrlStyle> before = bare->GetHorizontalScrollBar()->GetEffectiveStyle();

    SerializationNode stored(SString("CtrlScrollContainer"), SString());
    set->Serialize(stored, VFoundation::ISerializable::kSerializeStore);
    // Drops the attributes that hold their default, so optShowHBar, which the skin never set, must
    // be gone while the changed ones remain.
    stored.RemoveDefaultAttributes(true);
    EXPECT_EQ(stored.GetAttributeAsString(SString("optOverlay")).StdString(), "false");
    EXPECT_EQ(stored.GetAttributeAsString(SString("intScrollBarDim")).StdString(), "10");
    EXPECT_EQ(stored.GetAttributeAsString(SString("VScrollBarStyle")).StdString(), "ScrollTestBars");
    EXPECT_FALSE(stored.HasAttributeNamed(SString("optShowHBar")));
    // A new container starts with other values, such as a thickness of 12, so the matches below
    // can only come from the stored node.
    VObjectRef<CtrlScrollContainer> copy = CtrlScrollContainer::NewTyped();
    copy->Serialize(stored, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_FALSE(copy->OverlaysScrollBars());
    EXPECT_FALSE(copy->ShowsVerticalAlways());
    EXPECT_EQ(copy->GetScrollbarMajorDimension(), 10);
    EXPECT_EQ(copy->GetVerticalScrollBar()->GetEffectiveStyle().get(), named.get());
    EXPECT_EQ(bare->GetHorizontalScrollBar()->GetEffectiveStyle().get(), before.get());
}

} // namespace
