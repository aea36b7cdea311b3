// Panels: the background each style draws (plain, gradient, rounded, partly
// rounded, bordered) as recorded calls and as golden pictures, and the two
// layers a cached panel reports.
#include "Ctrl.h"
#include "CtrlPanel.h"
#include "GoldenImage.h"
#include "GradientPanelStyle.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using VCtrl::CachedGraphicsRenderer;
using VCtrl::Ctrl;
using VCtrl::CtrlPanel;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::GradientPanelStyle;
using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;

// Each channel differs between the three colours, so one recorded colour shows which attribute it
// came from: colFill, colAltFill or colBorder.
const SColour kTop(230, 120, 40, 255);
const SColour kBottom(40, 60, 160, 255);
const SColour kBorder(20, 20, 30, 255);

// GoogleTest calls TearDown after the test body has returned, so local panels and styles are
// released while the library is still initialized. Kept as fixture members they would outlive
// UninitializeLibrary.
class Panels : public testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }

    // A 200 by 100 panel with a gradient style of its colours.
    static VObjectRef<CtrlPanel> GradientPanel(VObjectRef<CtrlStyle> style = GradientPanelStyle::NewTyped())
    {
        // The colours are written into the caller's own style object; points, corners and border
        // options set on it beforehand stay as they are.
        style->SetAttribute(CtrlStyle::colFill, kTop);
        style->SetAttribute(CtrlStyle::colAltFill, kBottom);
        style->SetAttribute(CtrlStyle::colBorder, kBorder);
        auto panel = CtrlPanel::NewTyped();
        panel->SetRect(0, 0, 200, 100);
        panel->SetStyle(style);
        return panel;
    }
    static Log Drawn(CtrlPanel& panel)
    {
        // A new context for each call keeps earlier calls out of the log. DrawBackground is called
        // directly, so the log holds only what that method sends, in order.
        RecordingGraphicsContext context;
        panel.DrawBackground(context);
        return context.GetLog();
    }
};

// One set point is enough for a gradient; the other falls back to (50, 0) for the start or (50,
// 100) for the end. With only the end set to (100, 50), the start becomes 50% of 200 and 0% of
// 100, logged as 100, 0, and the end becomes 200, 50.
TEST_F(Panels, GradientPointsArePercentagesOfThePanelWithTheMissingEndAtItsDefault)
{
    struct Case
    {
        const char* name;
        bool start, end;
        TPoint<int> startPoint, endPoint;
        std::string fill;
    };
    const std::string colours = " stops[0:rgba(230,120,40,255) 1:rgba(40,60,160,255)]";
    const Case cases[] = {
        {"end only", false, true, {}, {100, 50}, "DrawRectLinearFill(0, 0, 200, 100, 100, 0, 200, 50)"},
        {"start only", true, false, {0, 50}, {}, "DrawRectLinearFill(0, 0, 200, 100, 0, 50, 100, 100)"},
        {"both", true, true, {25, 0}, {75, 100}, "DrawRectLinearFill(0, 0, 200, 100, 50, 0, 150, 100)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VObjectRef<CtrlStyle> style = GradientPanelStyle::NewTyped();
        // A point is set only when its flag says so: a {} written to the style would be a held
        // value, not a missing one.
        if (c.start) style->SetAttribute(GradientPanelStyle::pntStart, c.startPoint);
        if (c.end) style->SetAttribute(GradientPanelStyle::pntEnd, c.endPoint);
        style->SetAttribute(CtrlStyle::optDrawBorder, false);
        VObjectRef<CtrlPanel> panel = GradientPanel(style);
        EXPECT_EQ(Drawn(*panel), Log{c.fill + colours});
    }
}

TEST_F(Panels, APointHeldByAParentStyleCountsButOnlyAGradientStyleDrawsAGradient)
{
    VObjectRef<CtrlStyle> parent = CtrlStyle::NewTyped();
    // The point sits on a plain parent style, so the gradient style can find it only through
    // AddParentStyle. The start keeps its default, hence the line from 100, 0 to 200, 100.
    parent->SetAttribute(GradientPanelStyle::pntEnd, TPoint<int>(100, 100));
    VObjectRef<CtrlStyle> gradient = GradientPanelStyle::NewTyped();
    gradient->AddParentStyle(parent);
    gradient->SetAttribute(CtrlStyle::optDrawBorder, false);
    VObjectRef<CtrlPanel> panel = GradientPanel(gradient);
    // The size is asserted first because the next line indexes entry 0. Finding the text at
    // position 0 with rfind is a prefix test, which leaves out the colour stops that follow.
    ASSERT_EQ(Drawn(*panel).size(), 1u);
    EXPECT_EQ(Drawn(*panel)[0].rfind("DrawRectLinearFill(0, 0, 200, 100, 100, 0, 200, 100)", 0), 0u);

    // The same points in a plain style, and a gradient style without points: the flat fill.
    VObjectRef<CtrlStyle> plain = CtrlStyle::NewTyped();
    plain->SetAttribute(GradientPanelStyle::pntStart, TPoint<int>(0, 0));
    plain->SetAttribute(GradientPanelStyle::pntEnd, TPoint<int>(100, 100));
    // One style has points but is not a gradient style, the other is a gradient style without
    // points. Both must end in a single solid call in colFill, so the type and a point are needed
    // together.
    for (VObjectRef<CtrlStyle> style : std::vector<VObjectRef<CtrlStyle>>{plain, GradientPanelStyle::NewTyped()})
    {
        style->SetAttribute(CtrlStyle::optDrawBorder, false);
        panel = GradientPanel(style);
        EXPECT_EQ(Drawn(*panel), Log{"DrawRectSolid(0, 0, 200, 100) rgba(230,120,40,255)"});
    }
}

// A radius of 0 wins over the corner flags and gives a plain rectangle. With a radius, four round
// corners use the rounded rectangle calls, while a mix needs a path. The start is set to its
// default value and the end is left out, so the gradient runs from 100, 0 to 100, 100.
TEST_F(Panels, TheCornersChooseRectRoundedRectOrPathAndTheBorderFollowsTheFill)
{
    struct Case
    {
        const char* name;
        float radius;
        bool topOnly;
        Log calls;
    };
    const std::string stops = " stops[0:rgba(230,120,40,255) 1:rgba(40,60,160,255)]";
    const std::string border = " rgba(20,20,30,255) w=2 s=0";
    const Case cases[] = {
        {"no radius, some corners", 0.0f, true,
         {"DrawRectLinearFill(0, 0, 200, 100, 100, 0, 100, 100)" + stops, "DrawRect(0, 0, 200, 100)" + border}},
        {"all corners", 4.0f, false,
         {"DrawRoundedRectLinearFill(0, 0, 200, 100, 4, 100, 0, 100, 100)" + stops,
          "DrawRoundedRect(0, 0, 200, 100, 4)" + border}},
        {"top corners", 4.0f, true,
         {"DrawPathLinearFill(0, 100, 0, 100, 100)" + stops, "DrawPath(0)" + border}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VObjectRef<CtrlStyle> style = GradientPanelStyle::NewTyped();
        style->SetAttribute(GradientPanelStyle::pntStart, TPoint<int>(50, 0));
        style->SetAttribute(CtrlStyle::optDrawBorder, true);
        style->SetAttribute(CtrlStyle::realBorderWidth, 2.0f);
        style->SetAttribute(CtrlStyle::realCornerRounding, c.radius);
        if (c.topOnly)
        {
            // Only the bottom flags are cleared; the top corners rely on being round by default,
            // so this case also fails if that default changes.
            style->SetAttribute(CtrlStyle::optRoundBottomLeft, false);
            style->SetAttribute(CtrlStyle::optRoundBottomRight, false);
        }
        VObjectRef<CtrlPanel> panel = GradientPanel(style);
        EXPECT_EQ(Drawn(*panel), c.calls);
    }

    // Width 0: the fill alone, whatever "optDrawBorder" says.
    VObjectRef<CtrlStyle> style = GradientPanelStyle::NewTyped();
    style->SetAttribute(GradientPanelStyle::pntEnd, TPoint<int>(50, 100));
    style->SetAttribute(CtrlStyle::optDrawBorder, true);
    style->SetAttribute(CtrlStyle::realBorderWidth, 0.0f);
    VObjectRef<CtrlPanel> panel = GradientPanel(style);
    EXPECT_EQ(Drawn(*panel), Log{"DrawRectLinearFill(0, 0, 200, 100, 100, 0, 100, 100)" + stops});
}

TEST_F(Panels, ThePlainPanelDrawsItsClassLookBorderedAndFlat)
{
    auto panel = CtrlPanel::NewTyped();
    panel->SetRect(0, 0, 40, 20);
    panel->SetStyleAttribute(CtrlStyle::colFill, kTop);
    panel->SetStyleAttribute(CtrlStyle::colBorder, kBorder);
    // At width 1 the outline moves in by half a unit: 40 by 20 at 0, 0 becomes 39 by 19 at 0.5,
    // 0.5. The width 2 borders in the corner test keep the full rectangle. The parentheses around
    // Log stop the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(Drawn(*panel),
              (Log{"DrawRectSolid(0, 0, 40, 20) rgba(230,120,40,255)", "DrawRect(0.5, 0.5, 39, 19) rgba(20,20,30,255) w=1 s=0"}));
}

// Counts what each layer draws.
class CountingPanel : public CtrlPanel
{
public:
    void DrawLayer(GraphicsContext& context, int layer) override
    {
        // Layer 0 is counted by itself and any other number goes to slot 1, so the index stays
        // inside the array. The call is then passed on, so the panel still draws.
        ++drawn[layer == 0 ? 0 : 1];
        CtrlPanel::DrawLayer(context, layer);
    }
    int drawn[2] = {0, 0};
};

class CountingChild : public Ctrl
{
public:
    void Draw(GraphicsContext&) override { ++drawn; }
    int drawn = 0;
};

// Naming a cache splits the panel into two layers: the named one is drawn once and kept, the
// unnamed one is drawn again in every pass, as is the child. After three passes the counts are 1,
// 3 and 3.
TEST_F(Panels, ACachedPanelKeepsItsBackgroundAndDrawsItsChildrenEveryPass)
{
    // A static call, so it acts on state that is not tied to this panel; it is repeated at the end
    // so that later tests start from the same point.
    CachedGraphicsRenderer::ResetScreenScaleCheck();
    auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 200, 100), nullptr);
    auto panel = VFoundation::MakeRef<CountingPanel>();
    panel->Init(1, {10, 10, 80, 40}, root.get());
    auto child = VFoundation::MakeRef<CountingChild>();
    child->Init(2, {5, 5, 20, 10}, panel.get());
    EXPECT_TRUE(panel->GetLayerStateInfo().empty()) << "no cache name: no layers";

    // The name is what switches the layers on. The first layer's key is the name plus the panel's
    // size, and the empty key belongs to the layer that is not kept.
    panel->SetDrawingCacheUID(SString("Strip"));
    const Ctrl::LayerStateInfo layers = panel->GetLayerStateInfo();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].first.StdString(), "Strip_80x40");
    EXPECT_TRUE(layers[1].first.IsEmpty());
    // Layer rectangles are in the panel's own coordinates: they start at 0, 0 although the panel
    // sits at 10, 10 in the root.
    EXPECT_EQ(layers[0].second, TRect<int>(0, 0, 80, 40));
    EXPECT_EQ(layers[1].second, TRect<int>(0, 0, 80, 40));

    RecordingGraphicsContext context;
    for (int pass = 1; pass <= 3; ++pass)
    {
        panel->GetRenderer()->Draw(context, panel.get());
        EXPECT_EQ(panel->drawn[0], 1) << "pass " << pass;
        EXPECT_EQ(panel->drawn[1], pass);
        EXPECT_EQ(child->drawn, pass);
    }
    child = nullptr;
    panel = nullptr;
    root->Uninitialize();
    CachedGraphicsRenderer::ResetScreenScaleCheck();
}

// --- Golden picture ------------------------------------------------------------------

VObjectRef<CtrlPanel> Placed(const VObjectRef<CtrlStyle>& style, int x, int y)
{
    style->SetAttribute(CtrlStyle::colFill, kTop);
    style->SetAttribute(CtrlStyle::colAltFill, kBottom);
    style->SetAttribute(CtrlStyle::colBorder, kBorder);
    auto panel = CtrlPanel::NewTyped();
    panel->SetRect(x, y, 60, 40);
    panel->SetStyle(style);
    return panel;
}

// Seven panels of 60 by 40 stand in steps of 70 across and 50 down, which leaves gaps of 10. The
// fourth column ends at 220 + 60, so a margin of 10 makes the picture 290 wide, and 60 + 40 + 10
// makes it 110 high. A new column or row needs a larger picture and new golden files.
TEST_F(Panels, GoldenPicture)
{
    std::vector<VObjectRef<CtrlPanel>> panels;
    VObjectRef<CtrlStyle> flat = CtrlStyle::NewTyped();
    flat->SetAttribute(CtrlStyle::optDrawBorder, false);
    panels.push_back(Placed(flat, 10, 10));
    VObjectRef<CtrlStyle> bordered = CtrlStyle::NewTyped();
    bordered->SetAttribute(CtrlStyle::optDrawBorder, true);
    bordered->SetAttribute(CtrlStyle::realBorderWidth, 2.0f);
    panels.push_back(Placed(bordered, 80, 10));
    VObjectRef<CtrlStyle> rounded = CtrlStyle::NewTyped();
    rounded->SetAttribute(CtrlStyle::optDrawBorder, true);
    rounded->SetAttribute(CtrlStyle::realCornerRounding, 8.0f);
    panels.push_back(Placed(rounded, 150, 10));
    VObjectRef<CtrlStyle> top = CtrlStyle::NewTyped();
    top->SetAttribute(CtrlStyle::optDrawBorder, true);
    top->SetAttribute(CtrlStyle::realCornerRounding, 10.0f);
    top->SetAttribute(CtrlStyle::optRoundBottomLeft, false);
    top->SetAttribute(CtrlStyle::optRoundBottomRight, false);
    panels.push_back(Placed(top, 220, 10));
    VObjectRef<CtrlStyle> vertical = GradientPanelStyle::NewTyped();
    vertical->SetAttribute(GradientPanelStyle::pntEnd, TPoint<int>(50, 100));
    vertical->SetAttribute(CtrlStyle::optDrawBorder, false);
    panels.push_back(Placed(vertical, 10, 60));
    VObjectRef<CtrlStyle> diagonal = GradientPanelStyle::NewTyped();
    diagonal->SetAttribute(GradientPanelStyle::pntStart, TPoint<int>(0, 0));
    diagonal->SetAttribute(GradientPanelStyle::pntEnd, TPoint<int>(100, 100));
    diagonal->SetAttribute(CtrlStyle::optDrawBorder, false);
    panels.push_back(Placed(diagonal, 80, 60));
    VObjectRef<CtrlStyle> framed = GradientPanelStyle::NewTyped();
    framed->SetAttribute(GradientPanelStyle::pntStart, TPoint<int>(50, 0));
    framed->SetAttribute(CtrlStyle::optDrawBorder, true);
    framed->SetAttribute(CtrlStyle::realBorderWidth, 2.0f);
    framed->SetAttribute(CtrlStyle::realCornerRounding, 8.0f);
    panels.push_back(Placed(framed, 150, 60));

    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(290, 110, scale, 0, 0));
        GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.DrawRectSolid(0, 0, 290, 110, SColour(245, 245, 240, 255));
        for (const VObjectRef<CtrlPanel>& panel : panels)
        {
            // Panels draw from their own origin, so the offset is moved there and put back
            // afterwards. Without the restore the offsets would add up, and the second panel would
            // land at 90, 20 instead of 80, 10.
            const TPoint<int> saved = g.GetOffset();
            g.AddOffset(panel->Origin());
            panel->Draw(g);
            g.SetOffset(saved);
        }
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR,
                                                      scale == 1.0f ? "panels.png" : "panels@2x.png"));
    }
}

} // namespace
