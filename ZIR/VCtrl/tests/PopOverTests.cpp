// The callout: its pointed outline and inner area for each edge, opening
// from a button over a headless root and closing on a press outside, both
// ways of closing from code, its anchor keys through a skin file. The
// disclosure button: its turn on the root's animations, its triangle, its
// skin keys. The collapse panel: double clicks on and off its header with
// the animation advanced, its notifications, the immediate change and the
// sideways title. The labeller's caption boxes. The golden picture of them
// all.
#include "Animation.h"
#include "AnimationCurves.h"
#include "CtrlAnchorPanel.h"
#include "CtrlButton.h"
#include "CtrlCollapsePanel.h"
#include "CtrlDisclosureButton.h"
#include "CtrlFocusPanel.h"
#include "CtrlLabeller.h"
#include "CtrlRoot.h"
#include "GoldenImage.h"
#include "GraphicsContextPath.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "SkinPanel.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"
#include "VColour.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlAnchorPanel;
using VCtrl::CtrlCollapsePanel;
using VCtrl::CtrlDisclosureButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlFocusPanel;
using VCtrl::CtrlLabeller;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Op = VFoundation::Platform::CairoPathOp;

namespace {

// Shorthands for the edge values the cases repeat. Top and Left appear as plain Ctrl::Top and
// Ctrl::Left.
constexpr auto kRight = Ctrl::AxisResizeEdge::Right;
constexpr auto kBottom = Ctrl::AxisResizeEdge::Bottom;
// One past the four named edges. The skin tests below show that this is the value an unrecognised
// edge name reads back as, so tests use it both as an input and as an expected result.
constexpr auto kNoEdge = static_cast<Ctrl::AxisResizeEdge>(4);

// Keeps the operations of every filled path, which the plain recorder
// forgets once the path is released.
class OutlineContext : public RecordingGraphicsContext
{
public:
    // The handle is weak, so it is locked and the operations are copied before the call is passed
    // on; a path that has already expired adds no entry here. Passing the call to the base keeps
    // it in GetCalls as well, which the order check in the outline test depends on.
    void DrawPathSolid(PathHandle path, const SColour& c) override
    {
        if (auto p = path.lock()) fills.push_back(p->GetPlatformPath()->Ops());
        RecordingGraphicsContext::DrawPathSolid(path, c);
    }
    // One entry for each filled path that was still alive, in drawing order. Tests assert the size
    // or use at() before reading an entry, so a control that fills nothing fails the test cleanly.
    std::vector<std::vector<Op>> fills;
};

// "M x,y", "L x,y", "A cx,cy r" and "Z", pixel-aligned coordinates as drawn.
std::vector<std::string> Describe(const std::vector<Op>& ops)
{
    // std::to_string writes six decimals, so 0.5 arrives as "0.500000" and leaves as "0.5". The
    // decimal point stops the stripping of zeros: "100.000000" becomes "100." and then "100", with
    // the zeros of the whole part intact.
    const auto n = [](double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    };
    std::vector<std::string> out;
    for (const Op& op : ops)
    {
        switch (op.kind)
        {
        case Op::kMoveTo: out.push_back("M " + n(op.v[0]) + "," + n(op.v[1])); break;
        case Op::kLineTo: out.push_back("L " + n(op.v[0]) + "," + n(op.v[1])); break;
        // Both arc directions give the same text, and the angles are left out. Comparisons
        // therefore pin an arc's centre and radius, not its sweep.
        case Op::kArc:
        case Op::kArcNegative: out.push_back("A " + n(op.v[0]) + "," + n(op.v[1]) + " " + n(op.v[2])); break;
        case Op::kClose: out.push_back("Z"); break;
        // Any other operation shows up as "?" instead of vanishing, so an unexpected step makes an
        // outline comparison fail.
        default: out.push_back("?"); break;
        }
    }
    return out;
}

// A temporary folder for skin files, removed with the helper.
class SkinFolder
{
public:
    // The process id keeps test processes that run at the same time out of each other's folders.
    // An old folder of the same name is deleted first, so a test starts with an empty one.
    explicit SkinFolder(const std::string& name)
        : m_folder(TestTools::TempPath(name + "-skins-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    ~SkinFolder() { std::filesystem::remove_all(m_folder); }
    std::string Path(const std::string& file) const { return m_folder + "/" + file; }
    // The panel's children stored as a skin without their defaults; the file's text.
    std::string Store(VCtrl::CtrlPanel& panel, const std::string& path) const
    {
        // The panel goes under a root node by its own name, giving the same shape as the skins
        // written by hand in the tests, so the result can be loaded again with LoadSkinPanel.
        // Default removal is asked for before saving, because the tests look at which keys are
        // absent from the text.
        VFoundation::SerializationNode root(SString("root"), SString());
        root.AddChildNode(panel.GetName(), &panel);
        root.RemoveDefaultAttributes(true);
        // A failed save is reported without ending the helper, so the text is still read and
        // returned for the caller's own checks to print.
        EXPECT_TRUE(VFoundation::VXMLFile::Save(SString(path), root));
        return TestTools::ReadText(path);
    }

private:
    std::string m_folder;
};

// A callout with no parent or root, for checking geometry and drawing alone. The pointer is
// centred 50 pixels along the edge and reaches 20 pixels out of the box; the expected coordinates
// in the outline tests are worked out from these two numbers.
VObjectRef<CtrlAnchorPanel> Callout(Ctrl::AxisResizeEdge edge, int width = 200, int height = 100)
{
    auto panel = CtrlAnchorPanel::NewTyped();
    panel->SetRect(0, 0, width, height);
    panel->SetAnchorPoint(50, edge, 20);
    return panel;
}

} // namespace

class Callouts : public testing::Test
{
protected:
    // Runs before each test body, and TearDown after it. Locals of a test are gone by the time
    // TearDown runs, but fixture members are not, which is why derived fixtures clear their
    // references before calling this TearDown.
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }
};

TEST_F(Callouts, ANewPanelAndItsClassStyle)
{
    // Nothing is set on this panel, so these are the values of the class itself. The anchor point
    // differs from the default used by the skin loader, which the skin test checks separately.
    auto panel = CtrlAnchorPanel::NewTyped();
    EXPECT_EQ(panel->GetAnchorEdge(), kRight);
    EXPECT_EQ(panel->GetAnchorDimension(), 20);
    EXPECT_EQ(panel->GetAnchorPoint(), 50) << "50 in code, 10 from a skin";
    EXPECT_TRUE(panel->GetDrawShadow()) << "the shadow outside the rect is repainted";
    const auto style = CtrlAnchorPanel::GetClassStyle();
    EXPECT_NEAR(style->GetColourAttribute(CtrlStyle::colFill).fAlpha(), 0.75f, 0.01f);
    EXPECT_TRUE(style->GetBoolAttribute(CtrlStyle::optDrawBorder));
    EXPECT_FLOAT_EQ(style->GetFloatAttribute(CtrlStyle::realShadowOpacity), 0.85f);
}

TEST_F(Callouts, TheOutlineCarriesThePointerOnEachEdge)
{
    // 200 x 100, D 20, P 50; the box is pixel-aligned onto half pixels (the
    // top strip's box moves both its edges of an axis inwards).
    struct Case
    {
        Ctrl::AxisResizeEdge edge;
        std::vector<std::string> outline;
        TRect<int> inner;
    };
    // Outlines start at the top left and run clockwise. For the right edge, the box ends at 200 -
    // 20 = 180, the pointer's base spans 50 - 10 to 50 + 10, and its tip touches the full width:
    // 179.5, 40.5 and 60.5, and 199.5 after alignment. The inner area then loses the margin of 5
    // on both sides: 200 - 20 - 10 = 170 by 100 - 10 = 90.
    const Case cases[] = {
        {Ctrl::Top,
         {"M 0.5,20.5", "L 40.5,20.5", "L 50.5,0.5", "L 60.5,20.5", "L 198.5,20.5", "L 198.5,98.5", "L 0.5,98.5", "Z"},
         {5, 25, 190, 70}},
        {Ctrl::Left,
         {"M 20.5,0.5", "L 199.5,0.5", "L 199.5,99.5", "L 20.5,99.5", "L 20.5,60.5", "L 0.5,50.5", "L 20.5,40.5", "Z"},
         {25, 5, 170, 90}},
        {kBottom,
         {"M 0.5,0.5", "L 199.5,0.5", "L 199.5,79.5", "L 60.5,79.5", "L 50.5,99.5", "L 40.5,79.5", "L 0.5,79.5", "Z"},
         {5, 5, 190, 70}},
        {kRight,
         {"M 0.5,0.5", "L 179.5,0.5", "L 179.5,40.5", "L 199.5,50.5", "L 179.5,60.5", "L 179.5,99.5", "L 0.5,99.5",
          "Z"},
         {5, 5, 170, 90}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Ctrl::EdgeToString(c.edge).StdString());
        auto panel = Callout(c.edge);
        // Without this option the order check below would have no shadow calls to compare.
        panel->SetStyleAttribute(CtrlStyle::optDrawShadow, true);
        OutlineContext context;
        panel->Draw(context);
        ASSERT_EQ(context.fills.size(), 1u);
        EXPECT_EQ(Describe(context.fills[0]), c.outline);
        // For the top and left edges the origin moves as well as the size, because the pointer
        // takes its strip from that side: with a margin of 5, the top case starts at y = 20 + 5 =
        // 25.
        EXPECT_EQ(panel->GetInnerPanelArea(5), c.inner);
        // Filled inside the shadow, then stroked at the border width.
        std::vector<std::string> order;
        // State saves and restores are left out, so the comparison covers only the calls that put
        // something on the canvas. The border comes after EndShadow, so it casts no shadow of its
        // own.
        for (const auto& call : context.GetCalls())
            if (call.name != "SaveState" && call.name != "RestoreState") order.push_back(call.name);
        EXPECT_EQ(order, (std::vector<std::string>{"BeginShadow", "DrawPathSolid", "EndShadow", "DrawPath"}));
    }
}

TEST_F(Callouts, RoundingFollowsTheCornerOptions)
{
    struct Case
    {
        const char* what;
        float rounding;
        bool corners[4]; // top left, top right, bottom left, bottom right
        int arcs;
        std::string first;
    };
    // Rounding needs both a radius above zero and the corner's own option. The first step tells
    // which form the top-left corner took: a rounded one starts the path one radius below the
    // corner, at 0.5 + 6 = 6.5, while a square one starts in the corner itself.
    const Case cases[] = {
        {"rounding 0, every corner on", 0.0f, {true, true, true, true}, 0, "M 0.5,0.5"},
        {"rounding 6, every corner off", 6.0f, {false, false, false, false}, 0, "M 0.5,0.5"},
        {"rounding 6, every corner on", 6.0f, {true, true, true, true}, 4, "M 0.5,6.5"},
        {"rounding 6, top left alone", 6.0f, {true, false, false, false}, 1, "M 0.5,6.5"},
        {"rounding 6, bottom right alone", 6.0f, {false, false, false, true}, 1, "M 0.5,0.5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto panel = Callout(kRight);
        panel->SetStyleAttribute(CtrlStyle::realCornerRounding, c.rounding);
        panel->SetStyleAttribute(CtrlStyle::optRoundTopLeft, c.corners[0]);
        panel->SetStyleAttribute(CtrlStyle::optRoundTopRight, c.corners[1]);
        panel->SetStyleAttribute(CtrlStyle::optRoundBottomLeft, c.corners[2]);
        panel->SetStyleAttribute(CtrlStyle::optRoundBottomRight, c.corners[3]);
        OutlineContext context;
        panel->Draw(context);
        ASSERT_EQ(context.fills.size(), 1u);
        const auto outline = Describe(context.fills[0]);
        int arcs = 0;
        // rfind with position 0 matches only at the start of the string, so this counts the steps
        // that begin with "A ".
        for (const auto& step : outline) arcs += step.rfind("A ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(arcs, c.arcs);
        EXPECT_EQ(outline.front(), c.first);
        // The pointer stays on the right edge between the corners.
        EXPECT_NE(std::find(outline.begin(), outline.end(), "L 199.5,50.5"), outline.end());
    }
    // The top-left option is left untouched while the other three are switched off, so the arc at
    // index 1 also shows that this corner is rounded by default.
    auto one = Callout(kRight);
    one->SetStyleAttribute(CtrlStyle::realCornerRounding, 6.0f);
    one->SetStyleAttribute(CtrlStyle::optRoundTopRight, false);
    one->SetStyleAttribute(CtrlStyle::optRoundBottomLeft, false);
    one->SetStyleAttribute(CtrlStyle::optRoundBottomRight, false);
    OutlineContext context;
    one->Draw(context);
    EXPECT_EQ(Describe(context.fills.at(0))[1], "A 6.5,6.5 6") << "the top-left arc about the point r inside";
}

TEST_F(Callouts, NoEdgeDrawsNothingAndTheAnchorIsNeverClamped)
{
    // With an edge outside the four, the panel has no outline to fill, and the inner area is an
    // empty rectangle rather than the full panel. A caller that places content by
    // GetInnerPanelArea gets zero size here.
    auto none = Callout(kNoEdge);
    RecordingGraphicsContext context;
    none->Draw(context);
    EXPECT_TRUE(CallsNamed(context, "DrawPathSolid").empty());
    EXPECT_EQ(none->GetInnerPanelArea(5), TRect<int>(0, 0, 0, 0));

    auto off = Callout(kRight);
    off->SetAnchorPoint(4);
    OutlineContext outline;
    off->Draw(outline);
    EXPECT_EQ(off->GetAnchorPoint(), 4);
    // The pointer's base starts half its dimension before the anchor point: 4 - 10 = -6, drawn at
    // -5.5 after alignment. Index 2 is the step after the start and the top-right corner.
    EXPECT_EQ(Describe(outline.fills.at(0))[2], "L 179.5,-5.5") << "half the pointer lies above the box";
}

// --- Opening and closing through the root -------------------------------------------

namespace {

class Heard : public VCtrl::ICtrlListener
{
public:
    // Only the event's id is kept, in order of arrival. Got answers whether an id came at all, not
    // when or how often.
    void HandleControlEvent(const CtrlEvent& e) override { events.push_back(e.GetEventID()); }
    bool Got(uint64_t id) const { return std::find(events.begin(), events.end(), id) != events.end(); }
    std::vector<uint64_t> events;
};

} // namespace

class CalloutsInARoot : public Callouts
{
protected:
    // A root built without a window, holding a panel at (100, 80) with a button at (20, 10) inside
    // it. The nesting makes the button's position in the root (120, 90), so a callout placed from
    // local coordinates without conversion would land in the wrong spot.
    void SetUp() override
    {
        Callouts::SetUp();
        m_root = MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 400, 300), nullptr);
        m_holder = VCtrl::CtrlPanel::NewTyped();
        m_holder->Init(0, {100, 80, 200, 150}, m_root.get());
        m_button = VCtrl::CtrlButton::NewTyped();
        m_button->Init(1, {20, 10, 40, 20}, m_holder.get());
    }
    // The button and holder references go first, then the root is uninitialised and released, and
    // the library is shut down last, because the root still needs it until then.
    void TearDown() override
    {
        m_button = nullptr;
        m_holder = nullptr;
        m_root->Uninitialize();
        m_root = nullptr;
        Callouts::TearDown();
    }
    // A callout to the button's right with a content panel at its inner area.
    VObjectRef<CtrlAnchorPanel> OpenFromButton()
    {
        auto callout = CtrlAnchorPanel::NewTyped();
        // The listener goes on before Appear, so events sent while opening are recorded too. The
        // mask has all bits set and filters nothing out.
        callout->AddListener(&m_calloutHears, ~0ull);
        // The rectangle is relative to the button. With x = 40, the button's width, the pointer's
        // tip touches the button's right side; y = -40 and an anchor point of 50 put the tip at 10
        // below the button's top, half of its height of 20.
        callout->Appear({40, -40, 150, 100}, m_button.get(), 50, Ctrl::Left, 20);
        m_content = VCtrl::CtrlPanel::NewTyped();
        // The inner area has to be read after Appear, which sets the size, edge and pointer length
        // it is derived from. Here it gives x = 20 + 5 = 25 and a width of 150 - 20 - 10 = 120.
        m_content->Init(0, callout->GetInnerPanelArea(5), callout.get());
        m_content->AddListener(&m_contentHears, ~0ull);
        return callout;
    }
    // Null means that the callout has no parent or that its parent is not a focus panel. The tests
    // use this to tell whether the callout is still open.
    CtrlFocusPanel* FocusOf(const Ctrl& callout) const { return dynamic_cast<CtrlFocusPanel*>(callout.GetParent()); }

    VObjectRef<CtrlRoot> m_root;
    VObjectRef<VCtrl::CtrlPanel> m_holder;
    VObjectRef<VCtrl::CtrlButton> m_button;
    VObjectRef<VCtrl::CtrlPanel> m_content;
    Heard m_calloutHears;
    Heard m_contentHears;
};

TEST_F(CalloutsInARoot, AppearCoversTheRootAndPlacesThePanelBesideItsOwner)
{
    auto callout = OpenFromButton();
    CtrlFocusPanel* focus = FocusOf(*callout);
    ASSERT_NE(focus, nullptr);
    // The focus panel is a child of the root itself, not of the button or the holder, and covers
    // the whole root, so presses anywhere in the root meet it first.
    EXPECT_EQ(focus->GetParent(), m_root.get());
    EXPECT_EQ(focus->GetRect(), m_root->GetRect());
    EXPECT_EQ(focus->GetFocusedCtrl(), callout.get());
    // The button sits at (120, 90) in the root.
    EXPECT_EQ(callout->GetRect(), TRect<int>(160, 50, 150, 100));
    EXPECT_TRUE(callout->IsVisible());
    EXPECT_EQ(callout->GetAnchorEdge(), Ctrl::Left);
    EXPECT_EQ(callout->GetAnchorPoint(), 50);
    EXPECT_EQ(m_content->GetRect(), TRect<int>(25, 5, 120, 90));
}

TEST_F(CalloutsInARoot, APressInsideReachesTheContentAPressOutsideClosesIt)
{
    auto callout = OpenFromButton();
    RootDriver drive(*m_root);
    // In the callout this is (200 - 160, 100 - 50) = (40, 50), inside the content area that starts
    // at (25, 5).
    drive.Click({200, 100}); // on the content
    EXPECT_TRUE(m_contentHears.Got(CtrlEvent::eMouseLButtonDown));
    EXPECT_NE(FocusOf(*callout), nullptr) << "still open";
    EXPECT_FALSE(m_calloutHears.Got(CtrlEvent::eFocusLost));

    // A press with no release: closing must happen on the way down. The point lies outside both
    // the callout and the holder.
    drive.Press({10, 10});
    EXPECT_TRUE(m_calloutHears.Got(CtrlEvent::eFocusLost));
    EXPECT_EQ(callout->GetParent(), nullptr) << "the focus panel left the root and let the callout go";
    for (const auto& child : m_root->Children()) EXPECT_EQ(dynamic_cast<CtrlFocusPanel*>(child.get()), nullptr);
}

TEST_F(CalloutsInARoot, AppearWithoutAnOwnerOrARootDoesNothing)
{
    // First no owner at all, then an owner that is in no tree. The edge and length passed differ
    // from the class defaults, so finding the defaults afterwards shows that Appear gave up before
    // changing the anchor.
    auto callout = CtrlAnchorPanel::NewTyped();
    callout->Appear({0, 0, 100, 50}, nullptr, 10, kBottom, 12);
    auto loose = VCtrl::CtrlButton::NewTyped();
    callout->Appear({0, 0, 100, 50}, loose.get(), 10, kBottom, 12);
    EXPECT_EQ(callout->GetParent(), nullptr);
    EXPECT_EQ(callout->GetAnchorEdge(), kRight);
    EXPECT_EQ(callout->GetAnchorDimension(), 20);
}

TEST_F(CalloutsInARoot, DisappearRemovesTheFocusPanelOrThePanelAlone)
{
    auto callout = OpenFromButton();
    // Counted while the callout is open, so the count includes the focus panel and must drop by
    // exactly one.
    const size_t before = m_root->Children().size();
    callout->Disappear();
    EXPECT_EQ(m_root->Children().size(), before - 1);
    for (const auto& child : m_root->Children()) EXPECT_EQ(dynamic_cast<CtrlFocusPanel*>(child.get()), nullptr);

    // This panel was placed by Init in an ordinary parent, with no focus panel around it.
    // Disappear must then detach the panel alone and not take away the parent it finds there.
    auto placed = CtrlAnchorPanel::NewTyped();
    placed->Init(0, {0, 0, 50, 50}, m_holder.get());
    placed->Disappear();
    EXPECT_EQ(placed->GetParent(), nullptr);
    EXPECT_EQ(m_holder->GetParent(), m_root.get()) << "only the panel goes";
    placed->Disappear(); // no parent: nothing
}

// --- Skins ----------------------------------------------------------------------------

TEST_F(Callouts, AnchorKeysComeFromASkinAndGoBackWithTheirDefaultsDropped)
{
    // Three panels cover the three cases of a key: absent, valid and unknown. Edge names are case
    // sensitive, so "top" is unknown and is read as no edge, not as Top and not as the default.
    const SkinFolder skins("callout");
    TestTools::WriteText(skins.Path("Callouts.skin"), R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <CtrlPanel name="P" rect="0, 0, 400, 300">
  <CtrlAnchorPanel name="Bare" rect="0, 0, 100, 60"/>
  <CtrlAnchorPanel name="Set" rect="0, 70, 100, 60" intAnchorPoint="30" intAnchorDimension="12" enumAnchorEdge="Top"/>
  <CtrlAnchorPanel name="Odd" rect="0, 140, 100, 60" enumAnchorEdge="top"/>
 </CtrlPanel>
</root>
)");
    // Run on the skin as written by hand and again on the stored copy, so a key lost or changed on
    // the way fails the second run. "Odd" is left out because its edge does change: no edge is
    // written as Right.
    const auto check = [](VCtrl::CtrlPanel& panel) {
        using VCtrl::TestSupport::SkinChild;
        const auto& bare = SkinChild<CtrlAnchorPanel>(panel, "Bare");
        EXPECT_EQ(bare.GetAnchorPoint(), 10);
        EXPECT_EQ(bare.GetAnchorDimension(), 20);
        EXPECT_EQ(bare.GetAnchorEdge(), kRight);
        const auto& set = SkinChild<CtrlAnchorPanel>(panel, "Set");
        EXPECT_EQ(set.GetAnchorPoint(), 30);
        EXPECT_EQ(set.GetAnchorDimension(), 12);
        EXPECT_EQ(set.GetAnchorEdge(), Ctrl::Top);
    };
    VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::TestSupport::LoadSkinPanel(skins.Path("Callouts.skin"));
    check(*panel);
    EXPECT_EQ(VCtrl::TestSupport::SkinChild<CtrlAnchorPanel>(*panel, "Odd").GetAnchorEdge(), kNoEdge);

    const std::string written = skins.Path("Written.skin");
    const std::string text = skins.Store(*panel, written);
    // Cuts out one element's opening tag: from the name attribute back to the nearest '<' and on
    // to the next '>'. The checks then look at one panel's keys and cannot match those of a
    // neighbour.
    const auto lineOf = [&text](const char* name) {
        const size_t at = text.find(std::string("name=\"") + name + "\"");
        const size_t start = text.rfind('<', at);
        return text.substr(start, text.find('>', at) - start);
    };
    const std::string bare = lineOf("Bare");
    EXPECT_NE(bare.find("enumAnchorEdge=\"Right\""), std::string::npos) << bare;
    // The common prefix covers both number keys. The edge behaves differently: it is written even
    // when it equals the default.
    EXPECT_EQ(bare.find("intAnchor"), std::string::npos) << "point 10 and dimension 20 are defaults\n" << bare;
    EXPECT_NE(lineOf("Set").find("intAnchorPoint=\"30\""), std::string::npos);
    EXPECT_NE(lineOf("Odd").find("enumAnchorEdge=\"Right\""), std::string::npos) << "no edge is written as the default";

    panel = nullptr;
    // The temporary reference returned by LoadSkinPanel lives until the end of the full
    // expression, so the panel stays alive while check reads it.
    check(*VCtrl::TestSupport::LoadSkinPanel(written));
}

// --- Disclosure button -----------------------------------------------------------------

class Disclosures : public Callouts
{
protected:
    // A root with no controls in it, for tests that need its animation clock. The collapse panel
    // tests build on this fixture as well.
    void SetUp() override
    {
        Callouts::SetUp();
        m_root = MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 200, 100), nullptr);
    }
    void TearDown() override
    {
        m_root->Uninitialize();
        m_root = nullptr;
        Callouts::TearDown();
    }
    VObjectRef<CtrlRoot> m_root;
};

TEST_F(Disclosures, TheTriangleTurnsOver175MsInATreeForEachEdgePair)
{
    struct Case
    {
        Ctrl::AxisResizeEdge off, on;
        float offAngle, onAngle;
    };
    // Pointing down is 0 degrees, right -90, left 90 and up 180. The turn runs straight between
    // the two numbers and does not look for the shorter way: from left to right it goes from 90
    // through 0 to -90.
    const Case cases[] = {
        {kRight, kBottom, -90.0f, 0.0f},
        {Ctrl::Top, Ctrl::Left, 180.0f, 90.0f},
        {Ctrl::Left, kRight, 90.0f, -90.0f},
        {kBottom, Ctrl::Top, 0.0f, 180.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.off) + " to " + std::to_string(c.on));
        RootDriver drive(*m_root);
        drive.Tick(); // the root's animation clock runs from here
        auto button = CtrlDisclosureButton::NewTyped();
        button->SetOffEdge(c.off);
        button->SetOnEdge(c.on);
        button->Init(0, {10, 10, 20, 20}, m_root.get());
        // The button is off already, so no turn is started and the angle is brought in line with
        // the off edge set above.
        button->SetValue(false);
        EXPECT_FLOAT_EQ(button->GetAngle(), c.offAngle) << "no change: at once";
        button->SetValue(true);
        EXPECT_EQ(m_root->AnimationCount(), 1u);
        // A tick is a thirtieth of a second. For right to bottom, three ticks give -90 + (100 /
        // 175) * 90 = -38.57, and three more pass the 175 ms, so the angle must then equal the end
        // value exactly rather than overshoot.
        drive.Tick(3); // 100 ms of 175
        EXPECT_NEAR(button->GetAngle(), c.offAngle + (100.0f / 175.0f) * (c.onAngle - c.offAngle), 0.05f);
        drive.Tick(3);
        EXPECT_FLOAT_EQ(button->GetAngle(), c.onAngle);
        button->SetValue(false);
        drive.Tick(1);
        EXPECT_NEAR(button->GetAngle(), c.onAngle + (100.0f / 3.0f / 175.0f) * (c.offAngle - c.onAngle), 0.05f)
            << "back from the on edge";
        // Removal happens in the middle of the way back. The turn is dropped without being
        // finished, so the triangle stays at its in-between angle however far the clock runs on.
        m_root->RemoveChild(button.get());
        EXPECT_EQ(m_root->AnimationCount(), 0u) << "leaving the root drops the turn";
        const float kept = button->GetAngle();
        drive.Tick(3);
        EXPECT_FLOAT_EQ(button->GetAngle(), kept);
    }
}

TEST_F(Disclosures, OutsideATreeItTurnsAtOnceAndOddEdgesPointDown)
{
    auto button = CtrlDisclosureButton::NewTyped();
    EXPECT_FLOAT_EQ(button->GetAngle(), -90.0f) << "points right";
    button->SetValue(true);
    EXPECT_FLOAT_EQ(button->GetAngle(), 0.0f);
    // The value is on already; setting it again makes the button work out its angle from the new
    // edge. Bottom gave 0 too, so the angle does not move here, and the direct AngleOf call checks
    // the mapping on its own.
    button->SetOnEdge(kNoEdge);
    button->SetValue(true);
    EXPECT_FLOAT_EQ(button->GetAngle(), 0.0f) << "an edge of 4 points down";
    EXPECT_FLOAT_EQ(CtrlDisclosureButton::AngleOf(kNoEdge), 0.0f);
    // The request is ignored: this button stays a toggle whatever is asked. The skin test checks
    // the same for the key.
    button->SetIsMomentary(true);
    EXPECT_FALSE(button->IsMomentary());
}

TEST_F(Disclosures, APressThroughTheRootReportsAtOnceAndAPausedTurnSurvivesLeaving)
{
    RootDriver drive(*m_root);
    drive.Tick();
    auto button = CtrlDisclosureButton::NewTyped();
    button->Init(0, {10, 10, 20, 20}, m_root.get());
    Heard heard;
    button->AddListener(&heard, ~0ull);
    // The event and the new value must be there after the press alone. The release that follows
    // must not send the value back.
    drive.Press({20, 20});
    EXPECT_TRUE(heard.Got(CtrlEvent::eValueChanged)) << "before the release";
    EXPECT_TRUE(button->BoolValue());
    drive.Release({20, 20});
    EXPECT_TRUE(button->BoolValue()) << "a toggle";

    // In the turn test, leaving the root brought the count of animations down to 0. With the
    // animations paused first, the same removal leaves one registered.
    button->PauseAnimation();
    button->SetValue(false);
    m_root->RemoveChild(button.get());
    EXPECT_EQ(m_root->AnimationCount(), 1u) << "paused: still registered";
}

TEST_F(Disclosures, TheTriangleScalesAboutTheCentre)
{
    struct Case
    {
        int w, h;
        float scaling;
        bool on;
        std::vector<float> points; // x, y of the three corners
    };
    // The triangle's size is the scaling times the shorter side, about the centre: for 30 x 20 at
    // 0.3 that is 6, so it spans 12 to 18 across and 7 to 13 down around (15, 10). Switched off,
    // the same corners are turned by -90 degrees about that centre, which moves the tip from (15,
    // 13) to (18, 10).
    const Case cases[] = {
        {30, 20, 0.3f, true, {12, 7, 18, 7, 15, 13}},
        {30, 20, 1.0f, true, {5, 0, 25, 0, 15, 20}},
        {40, 40, 0.5f, true, {10, 10, 30, 10, 20, 30}},
        {30, 20, 0.3f, false, {12, 13, 12, 7, 18, 10}}, // pointing right
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.scaling));
        auto button = CtrlDisclosureButton::NewTyped();
        button->SetRect(0, 0, c.w, c.h);
        button->SetArrowScaling(c.scaling);
        button->SetValue(c.on);
        OutlineContext context;
        // DrawArrow is called directly so that the triangle is the only fill recorded. The button
        // is in no tree, so SetValue has already put it at its final angle and no ticks are
        // needed.
        button->DrawArrow(context);
        ASSERT_EQ(context.fills.size(), 1u);
        const auto& ops = context.fills[0];
        // A move, two lines and the close. The close carries no corner, so the loop compares only
        // the first three.
        ASSERT_EQ(ops.size(), 4u);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(ops[i].v[0], c.points[2 * i], 1e-4) << i;
            EXPECT_NEAR(ops[i].v[1], c.points[2 * i + 1], 1e-4) << i;
        }
    }
}

TEST_F(Disclosures, SkinEdgesShowAtOnceAndNoEdgeIsWrittenAsTheDefault)
{
    // "Set" also carries the momentary and send-on-press keys with values this button does not
    // accept: after loading it is still a toggle that reports on the press.
    const SkinFolder skins("disclosure");
    TestTools::WriteText(skins.Path("Disclosures.skin"), R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <CtrlPanel name="P" rect="0, 0, 200, 100">
  <CtrlDisclosureButton name="Bare" rect="0, 0, 20, 20"/>
  <CtrlDisclosureButton name="Set" rect="30, 0, 20, 20" enumOffEdge="Top" enumOnEdge="Left" realScaling="0.5" optIsMomentary="true" optSendOnMouseDown="false"/>
  <CtrlDisclosureButton name="Odd" rect="60, 0, 20, 20" enumOnEdge="Middle"/>
 </CtrlPanel>
</root>
)");
    VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::TestSupport::LoadSkinPanel(skins.Path("Disclosures.skin"));
    using VCtrl::TestSupport::SkinChild;
    const auto& bare = SkinChild<CtrlDisclosureButton>(*panel, "Bare");
    EXPECT_EQ(bare.GetOffEdge(), kRight);
    EXPECT_EQ(bare.GetOnEdge(), kBottom);
    EXPECT_FLOAT_EQ(bare.GetArrowScaling(), 0.3f);
    const auto& set = SkinChild<CtrlDisclosureButton>(*panel, "Set");
    // The off edge from the skin is Top, so the angle must already be 180 with no SetValue call
    // after loading.
    EXPECT_FLOAT_EQ(set.GetAngle(), 180.0f) << "recomputed right after the restore";
    EXPECT_FLOAT_EQ(set.GetArrowScaling(), 0.5f);
    EXPECT_FALSE(set.IsMomentary());
    EXPECT_TRUE(set.GetSendOnMouseDown());
    EXPECT_EQ(SkinChild<CtrlDisclosureButton>(*panel, "Odd").GetOnEdge(), kNoEdge);

    const std::string written = skins.Path("Written.skin");
    const std::string text = skins.Store(*panel, written);
    for (const char* key : {"enumOffEdge=\"Top\"", "enumOnEdge=\"Left\"", "realScaling=\"0.5\""})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    EXPECT_EQ(text.find("Middle"), std::string::npos) << "no edge goes back as the default\n" << text;
    // This replaces the first panel, so the references bare and set taken from it must not be used
    // from here on. "Odd" went out with the default name, so it now comes back as Bottom instead
    // of no edge.
    panel = VCtrl::TestSupport::LoadSkinPanel(written);
    EXPECT_EQ(SkinChild<CtrlDisclosureButton>(*panel, "Odd").GetOnEdge(), kBottom);
}

TEST_F(Disclosures, TheTrianglesLayerIsNamedByItsWholeDegrees)
{
    auto button = CtrlDisclosureButton::NewTyped();
    button->SetRect(0, 0, 20, 20);
    // No layers are reported until the button has a cache name. After that there are two, the box
    // and the arrow.
    EXPECT_TRUE(button->GetLayerStateInfo().empty());
    button->SetDrawingCacheUID(SString("Tree"));
    const auto info = button->GetLayerStateInfo();
    ASSERT_EQ(info.size(), 2u);
    const std::string box = info[0].first.StdString();
    // The arrow's name is the box's name plus the angle, here -90 for a new button pointing right.
    // The name thus changes as the triangle turns, while the box's part does not carry the angle.
    EXPECT_EQ(info[1].first.StdString(), box + "arrow_-90");
}

// --- Collapse panel --------------------------------------------------------------------

class Collapses : public Disclosures
{
protected:
    // 200 x 150 at (10, 10) in the root, every notification logged.
    VObjectRef<CtrlCollapsePanel> Panel(Ctrl::AxisResizeEdge target)
    {
        auto panel = CtrlCollapsePanel::NewTyped();
        // The target is set before Init, so the panel enters the root with its final folding
        // direction.
        panel->SetIconicTarget(target);
        panel->Init(0, {10, 10, 200, 150}, m_root.get());
        panel->AddListener(&m_heard, ~0ull);
        // The functions capture the fixture and append to m_log. The two end functions write the
        // panel's size at the moment of the call, so a log entry also shows that the final size
        // was in place before the notification went out.
        panel->SetCollapseStartNotification([this](CtrlCollapsePanel*) { m_log.push_back("start"); });
        panel->SetCollapseEndNotification([this](CtrlCollapsePanel* p) {
            m_log.push_back("collapsed " + std::to_string(p->Width()) + "x" + std::to_string(p->Height()));
        });
        panel->SetExpandEndNotification([this](CtrlCollapsePanel* p) {
            m_log.push_back("expanded " + std::to_string(p->Width()) + "x" + std::to_string(p->Height()));
        });
        return panel;
    }
    std::vector<std::string> m_log;
    Heard m_heard;
};

TEST_F(Collapses, AHeaderDoubleClickFoldsAndOpensTowardsEachTarget)
{
    struct Case
    {
        Ctrl::AxisResizeEdge target;
        TRect<int> iconicRect, iconicHeader;
        int recorded;
        TPoint<int> headerPoint; // root coordinates, inside the iconic header too
    };
    // The recorded size is the one along the folding axis: the height of 150 for top and bottom,
    // the width of 200 for left and right. The panel's origin stays at (10, 10) for all four
    // targets. In the bottom case (200, 29) is (190, 19) in the panel, the last row of the 20
    // pixel header.
    const Case cases[] = {
        {Ctrl::Top, {10, 10, 200, 20}, {0, 0, 200, 20}, 150, {20, 20}},
        {kBottom, {10, 10, 200, 20}, {0, 0, 200, 20}, 150, {200, 29}},
        {Ctrl::Left, {10, 10, 20, 150}, {0, 0, 20, 150}, 200, {20, 20}},
        {kRight, {10, 10, 20, 150}, {0, 0, 20, 150}, 200, {15, 25}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Ctrl::EdgeToString(c.target).StdString());
        m_log.clear();
        RootDriver drive(*m_root);
        drive.Tick();
        auto panel = Panel(c.target);
        // An open panel has its header across the top whatever the target; only the folded one
        // takes the shape of its strip.
        EXPECT_EQ(panel->GetHeaderRect(), TRect<int>(0, 0, 200, 20));
        drive.DoubleClick(c.headerPoint);
        EXPECT_TRUE(panel->IsCollapsing());
        // Five ticks are about 167 ms, which leaves the fold unfinished.
        drive.Tick(5);
        EXPECT_FALSE(panel->IsIconic()) << "the state changes only at the end";
        // The direction is chosen from IsIconic, which is still false in mid-fold, so a second
        // double click starts another fold instead of turning back.
        drive.DoubleClick(c.headerPoint); // toggles from the old state: collapses again
        EXPECT_TRUE(panel->IsCollapsing());
        EXPECT_EQ(m_root->AnimationCount(), 1u) << "the new change replaces the old";
        drive.Tick(12);
        EXPECT_TRUE(panel->IsIconic());
        EXPECT_FALSE(panel->IsCollapsing());
        EXPECT_EQ(panel->GetRect(), c.iconicRect);
        EXPECT_EQ(panel->GetHeaderRect(), c.iconicHeader);
        // The second fold began from a partly folded panel. Had it recorded that size, the panel
        // would later open too small.
        EXPECT_EQ(panel->GetNonIconicDimension(), c.recorded) << "the size before the first fold, not mid-way";

        drive.DoubleClick(c.headerPoint);
        EXPECT_TRUE(panel->IsExpanding());
        drive.Tick(12);
        EXPECT_FALSE(panel->IsIconic());
        EXPECT_EQ(panel->GetRect(), TRect<int>(10, 10, 200, 150));
        EXPECT_EQ(panel->GetHeaderRect(), TRect<int>(0, 0, 200, 20));
        const std::string iconicSize = std::to_string(c.iconicRect.width) + "x" + std::to_string(c.iconicRect.height);
        // The interrupted fold leaves a "start" but no "collapsed", and opening reports only its
        // end.
        EXPECT_EQ(m_log, (std::vector<std::string>{"start", "start", "collapsed " + iconicSize, "expanded 200x150"}));
        // The next case puts its panel in the same place, so this one has to leave or it could
        // still take the clicks.
        m_root->RemoveChild(panel.get());
    }
}

TEST_F(Collapses, ADoubleClickOffTheHeaderIsAnOrdinaryOne)
{
    RootDriver drive(*m_root);
    drive.Tick();
    auto panel = Panel(Ctrl::Top);
    // The header is 20 high, so y = 30 misses it and the double click goes to the listeners as
    // usual.
    drive.DoubleClick({50, 40}); // y 30 in the panel
    EXPECT_FALSE(panel->IsCollapsing());
    EXPECT_EQ(m_root->AnimationCount(), 0u);
    EXPECT_TRUE(m_heard.Got(CtrlEvent::eMouseLButtonDblClick));
    EXPECT_TRUE(m_log.empty());

    // A child takes its own double clicks, header or not.
    auto child = VCtrl::CtrlPanel::NewTyped();
    // The child lies over part of the header, and (15, 15) is (5, 5) inside it, so the panel
    // itself does not see this double click.
    child->Init(0, {0, 0, 40, 20}, panel.get());
    drive.DoubleClick({15, 15});
    EXPECT_FALSE(panel->IsCollapsing());
}

TEST_F(Collapses, SetIconicStateSwitchesAtOnceBothWays)
{
    auto panel = Panel(Ctrl::Top);
    // The panel is open already, yet the call still sends the "expanded" notification. A recorded
    // size of -1 means none is known, and the panel then keeps its current rectangle.
    panel->SetIconicState(false);
    EXPECT_EQ(panel->GetRect(), TRect<int>(10, 10, 200, 150)) << "no size given yet: it keeps its own";
    panel->SetIconicState(true);
    EXPECT_EQ(panel->GetRect(), TRect<int>(10, 10, 200, 20));
    EXPECT_EQ(panel->GetNonIconicDimension(), -1) << "the immediate change records nothing";
    // Folding at once left the recorded size at -1, so a caller that uses SetIconicState has to
    // supply the size to open to. Here 90 replaces the earlier height of 150.
    panel->SetNonIconicDimension(90);
    panel->SetIconicState(false);
    EXPECT_EQ(panel->GetRect(), TRect<int>(10, 10, 200, 90));
    EXPECT_EQ(m_log, (std::vector<std::string>{"start", "expanded 200x150", "start", "collapsed 200x20",
                                               "expanded 200x90"}));
}

TEST_F(Collapses, WithoutARootAnAnimatedChangeCompletesAtOnceThenCallsTheEndFunction)
{
    auto panel = CtrlCollapsePanel::NewTyped();
    panel->SetRect(0, 0, 120, 80);
    panel->SetCollapseEndNotification([this](CtrlCollapsePanel*) { m_log.push_back("collapsed"); });
    // With no root there is no clock to run on, so the whole change happens inside this call.
    // Unlike SetIconicState it does record the open size, 120. No target was set, so the default
    // Left applies and the width folds to 20.
    panel->SetIconicStateAnimated(true, 375.0f, &VCtrl::AnimationCurves::Logarithmic,
                                  [this](VCtrl::Animation const*) { m_log.push_back("end function"); });
    EXPECT_TRUE(panel->IsIconic());
    EXPECT_FALSE(panel->IsCollapsing());
    EXPECT_EQ(panel->GetRect(), TRect<int>(0, 0, 20, 80));
    EXPECT_EQ(panel->GetHeaderRect(), TRect<int>(0, 0, 20, 80));
    EXPECT_EQ(panel->GetNonIconicDimension(), 120);
    // The panel's own notification comes before the function passed with this one change.
    EXPECT_EQ(m_log, (std::vector<std::string>{"collapsed", "end function"}));
}

TEST_F(Collapses, TheSidewaysTitleTurnsAboutTheHeadersFoot)
{
    auto panel = CtrlCollapsePanel::NewTyped();
    panel->SetRect(0, 0, 120, 80);
    panel->SetDisplayName(SString("Filter"));
    RecordingGraphicsContext open;
    panel->Draw(open);
    EXPECT_TRUE(CallsNamed(open, "SetRotation").empty());
    ASSERT_EQ(CallsNamed(open, "DrawText").size(), 1u);
    EXPECT_EQ(CallsNamed(open, "DrawText")[0].text, "Filter");

    // The folded header is a strip of 20 x 80. Its title is turned by -90 degrees about (0, 80),
    // the strip's bottom left corner, so the text runs upwards from the foot.
    panel->SetIconicState(true);
    RecordingGraphicsContext iconic;
    panel->Draw(iconic);
    const auto turns = CallsNamed(iconic, "SetRotation");
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].args, (std::vector<float>{-90.0f, 0.0f, 80.0f}));
    EXPECT_EQ(CallsNamed(iconic, "DrawPathSolid").size(), 2u) << "body and header";

    // An empty name drops the text call altogether instead of drawing an empty string.
    panel->SetDisplayName(SString());
    RecordingGraphicsContext unnamed;
    panel->Draw(unnamed);
    EXPECT_TRUE(CallsNamed(unnamed, "DrawText").empty());
}

TEST_F(Collapses, SkinKeysAndTheirDefaults)
{
    const SkinFolder skins("collapse");
    TestTools::WriteText(skins.Path("Collapses.skin"), R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <CtrlPanel name="P" rect="0, 0, 300, 200">
  <CtrlCollapsePanel name="Bare" rect="0, 0, 100, 60"/>
  <CtrlCollapsePanel name="Set" rect="0, 70, 100, 60" intIconicDim="16" intNonIconicDim="60" iconicTarget="Top"/>
  <CtrlCollapsePanel name="Odd" rect="0, 140, 100, 60" iconicTarget="Up"/>
 </CtrlPanel>
</root>
)");
    VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::TestSupport::LoadSkinPanel(skins.Path("Collapses.skin"));
    using VCtrl::TestSupport::SkinChild;
    const auto& bare = SkinChild<CtrlCollapsePanel>(*panel, "Bare");
    EXPECT_EQ(bare.GetIconicTarget(), Ctrl::Left);
    EXPECT_EQ(bare.GetIconicDimension(), 20);
    EXPECT_EQ(bare.GetNonIconicDimension(), -1);
    const auto& set = SkinChild<CtrlCollapsePanel>(*panel, "Set");
    EXPECT_EQ(set.GetIconicTarget(), Ctrl::Top);
    EXPECT_EQ(set.GetIconicDimension(), 16);
    // The header's height comes from the folded dimension even while the panel is open, so 16 in
    // the skin gives a header of 100 x 16.
    EXPECT_EQ(set.GetHeaderRect(), TRect<int>(0, 0, 100, 16));
    EXPECT_EQ(SkinChild<CtrlCollapsePanel>(*panel, "Odd").GetIconicTarget(), kNoEdge);

    const std::string written = skins.Path("Written.skin");
    const std::string text = skins.Store(*panel, written);
    // The target is written even when it is the default Left, while a folded dimension of 20 is
    // dropped as a default.
    for (const char* key : {"iconicTarget=\"Left\"", "iconicTarget=\"Top\"", "intIconicDim=\"16\"", "intNonIconicDim=\"60\""})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    EXPECT_EQ(text.find("intIconicDim=\"20\""), std::string::npos) << text;
    // The whole text is searched, so a name containing these letters must not be added to this
    // skin.
    EXPECT_EQ(text.find("Up"), std::string::npos) << "no edge goes back as the default\n" << text;
}

// --- Labeller --------------------------------------------------------------------------

TEST_F(Callouts, LabellerCaptionBoxesForEachSideAndOffset)
{
    // The recorder measures 10 pixels a character, 14 high: "Hex" is 30 x 14,
    // so its box is 32 x 20 (at least 20 high).
    struct Case
    {
        int position, offset;
        std::vector<float> drawn; // x, y, width, height, horizontal, vertical
    };
    // The child covers (100, 40) to (160, 60). Below with offset 2 gives x = 100 + (60 - 32) / 2 =
    // 114 and y = 60 + 2 = 62; above gives y = 40 - 2 - 20 = 18. Left ends 2 before the child, 100
    // - 2 - 32 = 66, and right starts 3 after it, 163. A position outside the four leaves the box
    // at the origin.
    const Case cases[] = {
        {CtrlLabeller::Below, 2, {114, 62, 32, 20, 1, 0}},
        {CtrlLabeller::Below, 5, {114, 65, 32, 20, 1, 0}},
        {CtrlLabeller::Above, 2, {114, 18, 32, 20, 1, 2}},
        {CtrlLabeller::Left, 2, {66, 40, 32, 20, 2, 1}},
        {CtrlLabeller::Right, 3, {163, 40, 32, 20, 0, 1}},
        {4, 2, {0, 0, 32, 20, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.position) + " at " + std::to_string(c.offset));
        auto labeller = CtrlLabeller::NewTyped();
        labeller->SetRect(0, 0, 300, 200);
        labeller->SetTextPosition(static_cast<CtrlLabeller::TextPosition>(c.position));
        labeller->SetTextOffset(c.offset);
        auto child = VCtrl::CtrlPanel::NewTyped();
        child->Init(0, {100, 40, 60, 20}, labeller.get());
        child->SetDisplayName(SString("Hex"));
        RecordingGraphicsContext context;
        // Layer 0 holds the captions alone. Drawing only this layer keeps the child's own drawing
        // out of the recorded calls.
        labeller->DrawLayer(context, 0);
        const auto drawn = CallsNamed(context, "DrawText");
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].args, c.drawn);
        EXPECT_EQ(drawn[0].text, "Hex");
    }
}

TEST_F(Callouts, LabellerSkipsHiddenAndUnnamedChildrenAndReportsLayersOnceItHasHadChildren)
{
    auto labeller = CtrlLabeller::NewTyped();
    labeller->SetRect(0, 0, 300, 200);
    labeller->SetDrawingCacheUID(SString("Group"));
    // Without a child array there are no layers to name, even though a cache name is set, and
    // drawing makes no calls at all.
    EXPECT_TRUE(labeller->GetLayerStateInfo().empty()) << "no child array yet";
    RecordingGraphicsContext none;
    labeller->Draw(none);
    EXPECT_TRUE(none.GetCalls().empty());

    auto shown = VCtrl::CtrlPanel::NewTyped();
    shown->Init(0, {10, 10, 40, 20}, labeller.get());
    shown->SetDisplayName(SString("Gain"));
    auto hidden = VCtrl::CtrlPanel::NewTyped();
    hidden->Init(0, {60, 10, 40, 20}, labeller.get());
    hidden->SetDisplayName(SString("Pan"));
    auto unnamed = VCtrl::CtrlPanel::NewTyped();
    unnamed->Init(0, {110, 10, 40, 20}, labeller.get());
    RecordingGraphicsContext first;
    labeller->DrawLayer(first, 0);
    // Two captions for three children: the one without a name gets neither a caption nor, as
    // checked below, a cached label.
    ASSERT_EQ(CallsNamed(first, "DrawText").size(), 2u);
    EXPECT_NE(labeller->GetCachedLabel(hidden.get()), nullptr);

    // Hiding takes effect at the next draw. The label made while the child was visible is kept, so
    // a non-null GetCachedLabel does not mean the caption is being shown.
    hidden->SetVisible(false);
    RecordingGraphicsContext second;
    labeller->DrawLayer(second, 0);
    const auto drawn = CallsNamed(second, "DrawText");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "Gain");
    EXPECT_NE(labeller->GetCachedLabel(hidden.get()), nullptr) << "its cache entry stays";
    EXPECT_EQ(labeller->GetCachedLabel(unnamed.get()), nullptr);

    const auto layers = labeller->GetLayerStateInfo();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_TRUE(layers[1].first.IsEmpty()) << "children are drawn directly";
    labeller->RemoveAllChildren();
    // The layer count depends on whether a child array exists, not on how many children are in it,
    // so it does not fall back to empty as at the start of the test.
    EXPECT_EQ(labeller->GetLayerStateInfo().size(), 2u) << "the child array outlives its last child";
}

TEST_F(Callouts, LabellerPositionNamesAndSkinKeys)
{
    EXPECT_EQ(CtrlLabeller::StringToTextPosition(SString("Right")), CtrlLabeller::Right);
    // Position names are case sensitive too, and an unknown one gives 4, the value after the four
    // sides.
    EXPECT_EQ(CtrlLabeller::StringToTextPosition(SString("below")), 4);
    EXPECT_EQ(CtrlLabeller::ToString(CtrlLabeller::Above).StdString(), "Above");

    const SkinFolder skins("labeller");
    TestTools::WriteText(skins.Path("Labellers.skin"), R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <CtrlPanel name="P" rect="0, 0, 300, 200">
  <CtrlLabeller name="Bare" rect="0, 0, 100, 60"/>
  <CtrlLabeller name="Set" rect="0, 70, 100, 60" enumTextPosition="Left" intTextOffset="6"/>
  <CtrlLabeller name="Odd" rect="0, 140, 100, 60" enumTextPosition="Middle"/>
 </CtrlPanel>
</root>
)");
    VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::TestSupport::LoadSkinPanel(skins.Path("Labellers.skin"));
    using VCtrl::TestSupport::SkinChild;
    EXPECT_EQ(SkinChild<CtrlLabeller>(*panel, "Bare").GetTextPosition(), CtrlLabeller::Below);
    EXPECT_EQ(SkinChild<CtrlLabeller>(*panel, "Bare").GetTextOffset(), 2);
    EXPECT_EQ(SkinChild<CtrlLabeller>(*panel, "Set").GetTextPosition(), CtrlLabeller::Left);
    EXPECT_EQ(SkinChild<CtrlLabeller>(*panel, "Set").GetTextOffset(), 6);
    EXPECT_EQ(SkinChild<CtrlLabeller>(*panel, "Odd").GetTextPosition(), 4);

    const std::string written = skins.Path("Written.skin");
    const std::string text = skins.Store(*panel, written);
    // The position is written even when it is the default, but an offset of 2 is dropped. The
    // unknown "Middle" is not carried over into the stored skin.
    EXPECT_NE(text.find("enumTextPosition=\"Below\""), std::string::npos) << "always written\n" << text;
    EXPECT_NE(text.find("intTextOffset=\"6\""), std::string::npos) << text;
    EXPECT_EQ(text.find("intTextOffset=\"2\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Middle"), std::string::npos) << text;
}

// --- Golden picture -------------------------------------------------------------------

TEST(CalloutGoldens, CalloutsDisclosureButtonsCollapsePanelsAndALabeller)
{
    // This test uses no fixture, so it starts and shuts down the library itself.
    VCtrl::InitializeLibrary();
    const unsigned width = 400;
    const unsigned height = 250;
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(width, height, 1.0f, 0, 0));
    VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
    g.DrawRectSolid(VCtrl::GraphicsRect(0, 0, width, height), SColour(70, 74, 82, 255));
    int x = 10;
    for (const auto edge : {Ctrl::Top, Ctrl::Left, kBottom, kRight})
    {
        auto callout = Callout(edge, 80, 60);
        // The point is the middle of the edge it lies on: 40 of the 80 pixel width for top and
        // bottom, 30 of the 60 pixel height for left and right. The corner settings below vary so
        // that the picture holds rounded, square and mixed outlines.
        callout->SetAnchorPoint(edge == Ctrl::Top || edge == kBottom ? 40 : 30, edge, 14);
        callout->SetStyleAttribute(CtrlStyle::realCornerRounding, edge == kBottom ? 0.0f : 6.0f);
        if (edge == kRight) callout->SetStyleAttribute(CtrlStyle::optRoundTopLeft, false);
        // The controls have no parent, so the offset places each one, and it draws from its own
        // origin. A step of 95 leaves 15 between callouts, and the last ends at 295 + 80 = 375,
        // within the 400.
        g.SetOffset(x, 20);
        callout->Draw(g);
        x += 95;
    }
    x = 10;
    // Three pairs, both values and two scalings make 12 buttons. At steps of 30 from x = 10, the
    // last starts at 340 and ends at 360, so another pair would run off the picture.
    const std::pair<Ctrl::AxisResizeEdge, Ctrl::AxisResizeEdge> pairs[] = {
        {kRight, kBottom}, {Ctrl::Top, Ctrl::Left}, {Ctrl::Left, kRight}};
    for (const auto& [off, on] : pairs)
        for (const bool value : {false, true})
            for (const float scaling : {0.3f, 0.6f})
            {
                auto button = CtrlDisclosureButton::NewTyped();
                button->SetRect(0, 0, 20, 20);
                button->SetOffEdge(off);
                button->SetOnEdge(on);
                button->SetArrowScaling(scaling);
                // Outside a tree the triangle turns at once, so the picture shows final angles and
                // does not depend on a clock.
                button->SetValue(value);
                button->SetStyleAttribute(CtrlStyle::colText, SColour(230, 230, 235, 255));
                button->SetStyleAttribute(CtrlStyle::colAltText, SColour(250, 190, 40, 255));
                g.SetOffset(x, 110);
                button->Draw(g);
                x += 30;
            }
    auto open = CtrlCollapsePanel::NewTyped();
    open->SetRect(0, 0, 150, 90);
    open->SetIconicTarget(Ctrl::Top);
    open->SetDisplayName(SString("Envelope"));
    open->SetStyleAttribute(CtrlStyle::realCornerRounding, 4.0f);
    g.SetOffset(10, 150);
    open->Draw(g);
    auto folded = CtrlCollapsePanel::NewTyped();
    folded->SetRect(0, 0, 150, 90);
    folded->SetDisplayName(SString("Filter"));
    folded->SetStyleAttribute(CtrlStyle::realCornerRounding, 4.0f);
    // Folds at once towards the default Left, so this panel is drawn as a 20 x 90 strip with its
    // title sideways, next to the open one.
    folded->SetIconicState(true);
    g.SetOffset(180, 150);
    folded->Draw(g);
    auto labeller = CtrlLabeller::NewTyped();
    labeller->SetRect(0, 0, 60, 90);
    labeller->SetStyleAttribute(CtrlStyle::colText, SColour(230, 230, 235, 255));
    auto knob = VCtrl::CtrlPanel::NewTyped();
    knob->Init(0, {10, 10, 40, 30}, labeller.get());
    knob->SetDisplayName(SString("Gain"));
    g.SetOffset(340, 150);
    labeller->Draw(g);
    g.SetOffset(0, 0);
    // Drawing has to be finished before the image is taken for the comparison.
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR, "callouts.png"));
    VCtrl::UninitializeLibrary();
}
