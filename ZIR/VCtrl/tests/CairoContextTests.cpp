// The Cairo context: what each primitive puts into the pixels of an image
// surface at the usual scales, and what it hands Cairo (the platform trace)
// where pixels alone cannot tell (dash phase, widths, angles, copies).

#include "CairoCanvas.h"
#include "GraphicsContextQuartz.h"
#include "GraphicsContextScopes.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using VCtrl::GradientMap;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsContextQuartz;
using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::ShadowMap;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TSize;
using Entry = VFoundation::Platform::CairoTraceEntry;
using Op = VFoundation::Platform::CairoPathOp;
using Points = std::vector<GraphicsPoint>;

const SColour kBlack(0, 0, 0, 255);
const SColour kRed(255, 0, 0, 255);
const SColour kBlue(0, 0, 255, 255);
const SColour kShadow(0, 0, 0, 64);
constexpr double kDegree = 3.14159265358979 / 180.0;

// A context over an image surface of w × h device pixels, tracing.
struct Canvas : VCtrlTest::CairoCanvas
{
    // Width and height are device pixels and are not multiplied by the scale. A test that wants
    // 100 units at scale 2 has to ask for 200.
    Canvas(int w, int h, float scale = 1.0f) : CairoCanvas(w, h, scale, true) {}

    // Summed alpha of a column between two rows.
    int ColumnAlpha(int x, int y0, int y1)
    {
        int sum = 0;
        // The last row is left out. Summing makes the result independent of how a line falls on
        // the pixel rows: a full line one unit thick adds up to 255 times the scale, be it on one
        // row or spread over three.
        for (int y = y0; y < y1; ++y) sum += Alpha(x, y);
        return sum;
    }
    // Gives copies in the order they were traced, so a result stays good after the trace is
    // cleared.
    std::vector<Entry> Of(Entry::Kind kind) const
    {
        std::vector<Entry> out;
        for (const Entry& e : trace)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
};

VFoundation::Platform::CairoColour Rgba(const SColour& c)
{
    return {c.fRed(), c.fGreen(), c.fBlue(), c.fAlpha()};
}

// The colour is kShadow for each shadow, with alpha 64, so a shadow entry can be told from the red
// shape by its colour.
ShadowMap Shadow(ShadowMap::ShadowStyle style, std::vector<GraphicsPoint> translations, float size = 3.0f)
{
    ShadowMap map;
    map.SetShadowData(translations, size, style, kShadow);
    return map;
}

// Five different steps, one of them to the left, so that a copy can be matched with its
// translation by index. A Solid shadow uses only the first, (1, 1).
const std::vector<GraphicsPoint> kFive = {{1, 1}, {2, 2}, {3, 3}, {-1, 2}, {0, 4}};

TEST(CairoContext, AUnitIsScaleDevicePixelsFromTheTopLeft)
{
    // The rectangle's edges fall on whole pixels at all four scales: at 1.25 it covers columns 10
    // to 19 and rows 5 to 14. The corner probes are then exact, with no half-covered pixels among
    // them.
    for (float scale : {1.0f, 1.25f, 1.5f, 2.0f})
    {
        SCOPED_TRACE(scale);
        Canvas canvas(80, 80, scale);
        canvas.context.DrawRectSolid(GraphicsRect(8, 4, 8, 8), kRed);
        // Pixels fully inside the scaled rectangle are painted, those
        // fully outside are not.
        const int left = static_cast<int>(std::ceil(8 * scale));
        const int right = static_cast<int>(std::floor(16 * scale));
        EXPECT_EQ(canvas.Pixel(left, static_cast<int>(std::ceil(4 * scale))), 0xFFFF0000u);
        EXPECT_EQ(canvas.Pixel(right - 1, static_cast<int>(std::floor(12 * scale)) - 1), 0xFFFF0000u);
        // Row 8 crosses the rectangle at each of the scales, from rows 4 to 11 at scale 1 up to
        // rows 8 to 23 at scale 2. An empty pixel here is therefore due to its column.
        EXPECT_EQ(canvas.Alpha(left - 2, 8), 0);
        EXPECT_EQ(canvas.Alpha(right + 1, 8), 0);
        EXPECT_EQ(canvas.Alpha(left + 1, static_cast<int>(std::ceil(4 * scale)) - 2), 0);
    }
}

TEST(CairoContext, NoContextMeansNotInitialised)
{
    GraphicsContextQuartz context;
    int window = 0;
    // The window and the size are given but the context is null. The size is kept all the same,
    // and only IsInitialized tells that there is nothing to draw on.
    context.Initialize(nullptr, &window, TSize<int>(10, 10), 1.0f);
    EXPECT_FALSE(context.IsInitialized());
    EXPECT_EQ(context.GetContextSize(), TSize<int>(10, 10));
    // Drawing without a context does nothing and does not crash.
    context.DrawRectSolid(GraphicsRect(0, 0, 5, 5), kRed);
    context.DrawRect(GraphicsRect(0, 0, 5, 5), kRed, 1, GraphicsContext::kLineStyleDashed);
}

TEST(CairoContext, ContextsEnterTheListAndLeaveItWhenGone)
{
    // Counted from what is there already, since the list is shared by all contexts of the process.
    const size_t before = GraphicsContext::ms_graphicsContexts.size();
    {
        GraphicsContextQuartz a;
        GraphicsContextQuartz b;
        EXPECT_EQ(GraphicsContext::ms_graphicsContexts.size(), before + 2);
        // Uninitialize lets go of the drawing target but leaves the object in the list; it is
        // taken out when it is destroyed at the end of the block.
        a.Uninitialize();
        EXPECT_EQ(GraphicsContext::ms_graphicsContexts.size(), before + 2);
    }
    EXPECT_EQ(GraphicsContext::ms_graphicsContexts.size(), before);
}

// Dashes run from phase 0 along the line: on 4 / off 2 units dashed, 2 / 2
// dotted. Device columns wholly inside a dash carry the full line, wholly
// inside a gap nothing.
TEST(CairoContext, DashedAndDottedLinesStartWithADashAtEveryScale)
{
    struct Style
    {
        GraphicsContext::eLineStyle style;
        double on, off;
    };
    for (const Style& style : {Style{GraphicsContext::kLineStyleDashed, 4, 2}, Style{GraphicsContext::kLineStyleDotted, 2, 2}})
        for (float scale : {1.0f, 1.25f, 1.5f, 2.0f})
        {
            SCOPED_TRACE(std::to_string(style.style) + " at " + std::to_string(scale));
            Canvas canvas(100, 30, scale);
            // At y 5.5 a line one unit wide covers units 5 to 6, which at scale 1 is exactly pixel
            // row 5.
            canvas.context.DrawLine(GraphicsPoint(0, 5.5f), GraphicsPoint(40, 5.5f), kBlack, 1.0f, style.style);
            const double period = style.on + style.off;
            int probedOn = 0, probedOff = 0;
            // Stops one column short of the end of the line.
            for (int px = 0; px < static_cast<int>(40 * scale) - 1; ++px)
            {
                // u0 and u1 are the column's left and right edges in units, counted from the start
                // of its dash period. For dashes at 1.25, column 4 runs from 3.2 to 4 and lies in
                // the dash, column 5 from 4 to 4.8 lies in the gap, and column 7 from 5.6 to 6.4
                // reaches into the next dash. Such a straddling column meets neither condition and
                // is skipped.
                const double u0 = std::fmod(px / scale, period);
                const double u1 = u0 + 1.0 / scale;
                const int sum = canvas.ColumnAlpha(px, 0, 30);
                if (u1 <= style.on + 1e-9)
                {
                    // At scale 1.5 the sum should be 382.5. The tolerance takes up the rounding of
                    // each partly covered row.
                    EXPECT_NEAR(sum, 255.0 * scale, 3.0) << "column " << px;
                    ++probedOn;
                }
                else if (u0 >= style.on - 1e-9 && u1 <= period + 1e-9)
                {
                    EXPECT_EQ(sum, 0) << "column " << px;
                    ++probedOff;
                }
            }
            // Makes sure that the loop really compared something. For dashes at scale 1 it meets
            // 27 columns inside a dash and 12 inside a gap.
            EXPECT_GT(probedOn, 5);
            EXPECT_GT(probedOff, 2);
        }
}

TEST(CairoContext, EveryStrokeButDrawPathSetsTheWidthBackToOne)
{
    Canvas canvas(60, 60);
    GraphicsContextQuartz& g = canvas.context;
    const GraphicsRect r(5, 5, 20, 20);
    // Each entry draws with width 3, so a width left behind would show against the 1 expected
    // afterwards.
    const std::vector<std::pair<std::string, std::function<void()>>> strokes = {
        {"rect", [&] { g.DrawRect(r, kBlack, 3, GraphicsContext::kLineStyleSolid); }},
        {"rounded", [&] { g.DrawRoundedRect(r, 4, kBlack, 3, GraphicsContext::kLineStyleSolid); }},
        {"ellipse", [&] { g.DrawEllipse(r, kBlack, 3, GraphicsContext::kLineStyleSolid); }},
        {"arc", [&] { g.DrawArc(r, 0, 90, true, kBlack, 3, GraphicsContext::kLineStyleSolid); }},
        {"line", [&] { g.DrawLine(GraphicsPoint(1, 1), GraphicsPoint(9, 9), kBlack, 3, GraphicsContext::kLineStyleSolid); }},
        {"poly-line", [&] { g.DrawPolyLine(Points{{1, 1}, {9, 1}, {9, 9}}, kBlack, 3, GraphicsContext::kLineStyleSolid); }},
    };
    for (const auto& [name, draw] : strokes)
    {
        SCOPED_TRACE(name);
        // Cleared for each entry, so that exactly one stroke must be found and it belongs to this
        // shape.
        canvas.trace.clear();
        draw();
        const auto stroked = canvas.Of(Entry::kStroke);
        ASSERT_EQ(stroked.size(), 1u);
        EXPECT_EQ(stroked[0].lineWidth, 3.0);
        EXPECT_EQ(stroked[0].lineCap, CAIRO_LINE_CAP_BUTT);
        EXPECT_EQ(g.GetPlatformContext().GetLineWidth(), 1.0);
    }

    // DrawPath strokes inside a saved state, which puts the width back.
    auto path = g.CreateGraphicsPath();
    // The handle is weak and has to be locked for each use; the context owns the path.
    path.lock()->AddRect(r);
    g.SetOffset(2, 3);
    canvas.trace.clear();
    g.DrawPath(path, kBlack, 3, GraphicsContext::kLineStyleDashed);
    const auto stroked = canvas.Of(Entry::kStroke);
    ASSERT_EQ(stroked.size(), 1u);
    EXPECT_EQ(stroked[0].lineWidth, 3.0);
    EXPECT_EQ(stroked[0].matrix.x0, 2.0); // translated by the offset, path coordinates untouched
    EXPECT_EQ(stroked[0].matrix.y0, 3.0);
    EXPECT_EQ(stroked[0].path[0].v[0], 5.0);
    EXPECT_EQ(g.GetPlatformContext().GetLineWidth(), 1.0);
    // The state saved by DrawPath must also have been taken off the stack again.
    EXPECT_EQ(g.GetPlatformContext().GetStackDepth(), 0u);
}

TEST(CairoContext, LineStylesSetClearOrKeepTheDash)
{
    Canvas canvas(60, 60);
    GraphicsContextQuartz& g = canvas.context;
    const GraphicsRect r(5, 5, 20, 20);
    // Draws one outline in the given style and returns its stroke. The calls below depend on their
    // order, because a style that is not known keeps the dash of the call before it. The use of
    // at(0) makes a missing stroke an exception instead of a read past the end.
    const auto dashOf = [&](int style) {
        canvas.trace.clear();
        g.DrawRect(r, kBlack, 1, static_cast<GraphicsContext::eLineStyle>(style));
        return canvas.Of(Entry::kStroke).at(0);
    };
    Entry e = dashOf(1);
    EXPECT_EQ(e.dashes, (std::vector<double>{4, 2}));
    EXPECT_EQ(e.dashOffset, 0.0);
    EXPECT_EQ(dashOf(5).dashes, (std::vector<double>{4, 2})); // unknown style: as it was
    EXPECT_EQ(dashOf(2).dashes, (std::vector<double>{2, 2}));
    // -1 follows style 2 and so keeps 2 on, 2 off, where 5 above kept the 4 and 2 of style 1.
    EXPECT_EQ(dashOf(-1).dashes, (std::vector<double>{2, 2}));
    EXPECT_TRUE(dashOf(0).dashes.empty());
    // 7 follows the solid style, so what it keeps is no dash at all.
    EXPECT_TRUE(dashOf(7).dashes.empty());
}

TEST(CairoContext, ArcEndAnglesForBothFlags)
{
    struct Case
    {
        bool clockwise;
        float start, sweep;
        Op::Kind kind;
        double end;
    };
    // With a true flag the sweep is added and not wrapped: 300 + 90 stays 390. With a false flag
    // it is taken away, and a negative result is brought up by a full turn: 30 - 90 is -60, which
    // becomes 300, while 200 - 90 stays 110.
    for (const Case& c : {Case{true, 30, 90, Op::kArc, 120}, Case{false, 30, 90, Op::kArcNegative, 300},
                          Case{false, 200, 90, Op::kArcNegative, 110}, Case{true, 300, 90, Op::kArc, 390}})
    {
        SCOPED_TRACE(std::to_string(c.start) + (c.clockwise ? " clockwise" : " counter-clockwise"));
        Canvas canvas(60, 60);
        // The offset (3, 4), the corner (10, 10) and half of 20 x 10 put the centre at (23, 19).
        // The half sides are 10 and 5, and the radius takes the 10, so the arc is part of a circle
        // even in a flat box.
        canvas.context.SetOffset(3, 4);
        canvas.context.DrawArc(GraphicsRect(10, 10, 20, 10), c.start, c.sweep, c.clockwise, kBlack, 2,
                               GraphicsContext::kLineStyleSolid);
        const auto stroked = canvas.Of(Entry::kStroke);
        ASSERT_EQ(stroked.size(), 1u);
        const Op& arc = stroked[0].path.at(0);
        EXPECT_EQ(arc.kind, c.kind);
        EXPECT_FLOAT_EQ(arc.v[0], 23); // offset + centre
        EXPECT_FLOAT_EQ(arc.v[1], 19);
        EXPECT_FLOAT_EQ(arc.v[2], 10); // the larger half side
        EXPECT_NEAR(arc.v[3], c.start * kDegree, 1e-5);
        EXPECT_NEAR(arc.v[4], c.end * kDegree, 1e-5);
    }

    // On screen: a true flag from 0° through 90° passes below the centre
    // (y grows downward), a false one above it.
    for (bool clockwise : {true, false})
    {
        Canvas canvas(40, 40);
        // The centre is (20, 20) and the radius 10. With width 2 the stroke reaches from 9 to 11
        // units out, so row 30 lies in it below the centre and row 9 above it. Exactly one of the
        // two pixels may be dark for each flag.
        canvas.context.DrawArc(GraphicsRect(10, 10, 20, 20), 0, 90, clockwise, kBlack, 2,
                               GraphicsContext::kLineStyleSolid);
        EXPECT_EQ(canvas.Alpha(20, 30) > 200, clockwise);
        EXPECT_EQ(canvas.Alpha(20, 9) > 200, !clockwise);
    }
}

bool HasArcs(const Entry& e)
{
    // Either direction counts. A plain rectangle is traced as a single rectangle step, so one arc
    // is enough to tell a rounded outline.
    for (const Op& op : e.path)
        if (op.kind == Op::kArc || op.kind == Op::kArcNegative) return true;
    return false;
}

TEST(CairoContext, RoundedRectangleThresholds)
{
    Canvas canvas(60, 60);
    GraphicsContextQuartz& g = canvas.context;
    const GraphicsRect r(5, 5, 30, 20);
    auto map = g.CreateGradientMap();
    map.lock()->SetGradientStopPoints({{0.0f, kRed}, {1.0f, kBlue}});
    struct Case
    {
        std::string name;
        std::function<void()> draw;
        Entry::Kind kind;
        bool rounded;
    };
    const auto solid = GraphicsContext::kLineStyleSolid;
    // The limits differ by kind. An outline stays a plain rectangle up to and including a radius
    // of 1 and is rounded at 1.01, while fills are rounded at 0.5 already. A radius of 1e-7 still
    // counts as zero. The kind names the trace entry in which the shape has to be looked for.
    const std::vector<Case> cases = {
        {"outline 1", [&] { g.DrawRoundedRect(r, 1.0f, kBlack, 1, solid); }, Entry::kStroke, false},
        {"outline 1.01", [&] { g.DrawRoundedRect(r, 1.01f, kBlack, 1, solid); }, Entry::kStroke, true},
        {"solid 0", [&] { g.DrawRoundedRectSolid(r, 0.0f, kBlack); }, Entry::kFill, false},
        {"solid 1e-7", [&] { g.DrawRoundedRectSolid(r, 1e-7f, kBlack); }, Entry::kFill, false},
        {"solid 0.5", [&] { g.DrawRoundedRectSolid(r, 0.5f, kBlack); }, Entry::kFill, true},
        {"linear 0", [&] { g.DrawRoundedRectLinearFill(r, 0.0f, {5, 0}, {35, 0}, map); }, Entry::kLinearGradient, false},
        {"linear 0.5", [&] { g.DrawRoundedRectLinearFill(r, 0.5f, {5, 0}, {35, 0}, map); }, Entry::kLinearGradient, true},
        {"radial 0", [&] { g.DrawRoundedRectRadialFill(r, 0.0f, {20, 15}, 10, {0, 0}, map); }, Entry::kRadialGradient, false},
        {"radial 2", [&] { g.DrawRoundedRectRadialFill(r, 2.0f, {20, 15}, 10, {0, 0}, map); }, Entry::kRadialGradient, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        canvas.trace.clear();
        c.draw();
        const auto entries = canvas.Of(c.kind);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(HasArcs(entries[0]), c.rounded);
        if (!c.rounded)
        {
            // Plain means one rectangle step and nothing else, not merely an outline without arcs.
            ASSERT_EQ(entries[0].path.size(), 1u);
            EXPECT_EQ(entries[0].path[0].kind, Op::kRect);
        }
    }

    // The rounded outline: from (minX, midY), four quarter arcs clockwise
    // from the top left, closed.
    canvas.trace.clear();
    g.SetOffset(10, 20);
    // With the offset (10, 20) the box runs from (15, 25) to (45, 45), so it starts at (15, 35).
    // The arc centres lie 4 in from each side, the first at (15 + 4, 25 + 4) = (19, 29).
    g.DrawRoundedRectSolid(r, 4.0f, kBlack);
    const auto fill = canvas.Of(Entry::kFill).at(0).path;
    // One move, four arcs and the close. The straight sides have no steps of their own, as an arc
    // is joined to the current point by a line.
    ASSERT_EQ(fill.size(), 6u);
    EXPECT_EQ(fill[0].kind, Op::kMoveTo);
    EXPECT_EQ(fill[0].v[0], 15.0);
    EXPECT_EQ(fill[0].v[1], 35.0);
    const double centres[4][2] = {{19, 29}, {41, 29}, {41, 41}, {19, 41}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(fill[1 + i].kind, Op::kArc);
        EXPECT_EQ(fill[1 + i].v[0], centres[i][0]);
        EXPECT_EQ(fill[1 + i].v[1], centres[i][1]);
        EXPECT_EQ(fill[1 + i].v[2], 4.0);
    }
    EXPECT_EQ(fill[5].kind, Op::kClose);
}

TEST(CairoContext, TransparentColoursDrawNothingButDrawPathDoes)
{
    Canvas canvas(40, 40);
    GraphicsContextQuartz& g = canvas.context;
    // Red is full and only alpha is zero, so it has to be the alpha that stops the drawing.
    const SColour clear(255, 0, 0, 0);
    const GraphicsRect r(5, 5, 20, 20);
    g.DrawRect(r, clear, 1, GraphicsContext::kLineStyleSolid);
    g.DrawRoundedRect(r, 4, clear, 1, GraphicsContext::kLineStyleSolid);
    g.DrawEllipse(r, clear, 1, GraphicsContext::kLineStyleSolid);
    g.DrawArc(r, 0, 90, true, clear, 1, GraphicsContext::kLineStyleSolid);
    g.DrawLine(GraphicsPoint(0, 0), GraphicsPoint(9, 9), clear, 1, GraphicsContext::kLineStyleSolid);
    g.DrawPolyLine(Points{{0, 0}, {9, 9}}, clear, 1, GraphicsContext::kLineStyleSolid);
    g.DrawRectSolid(r, clear);
    g.DrawRoundedRectSolid(r, 3, clear);
    g.DrawEllipseSolid(r, clear);
    g.DrawPolyLineSolid(Points{{0, 0}, {9, 0}, {9, 9}}, clear);
    auto path = g.CreateGraphicsPath();
    path.lock()->AddRect(r);
    g.DrawPathSolid(path, clear);
    // The trace is empty, so nothing at all was handed to Cairo, not even a stroke or fill without
    // visible effect.
    EXPECT_TRUE(canvas.trace.empty());
    // DrawPath has no such early end: its stroke is traced even though it leaves no colour behind.
    g.DrawPath(path, clear, 1, GraphicsContext::kLineStyleSolid);
    EXPECT_EQ(canvas.Of(Entry::kStroke).size(), 1u);
}

TEST(CairoContext, EmptyPointListsAndExpiredHandlesDrawNothing)
{
    Canvas canvas(40, 40);
    GraphicsContextQuartz& g = canvas.context;
    // Handles that were never set behave like expired ones: locking them gives null.
    std::weak_ptr<VCtrl::GraphicsContextPath> gone;
    std::weak_ptr<GradientMap> noMap;
    g.DrawPolyLine(std::vector<GraphicsPoint>(), kBlack, 1, GraphicsContext::kLineStyleSolid);
    g.DrawPolyLineSolid(std::vector<GraphicsPoint>(), kBlack);
    g.DrawPolyLineLinearFill(std::vector<GraphicsPoint>(), {0, 0}, {1, 1}, kRed, kBlue);
    g.DrawPath(gone, kBlack, 1, GraphicsContext::kLineStyleSolid);
    g.DrawPathSolid(gone, kBlack);
    g.DrawPathLinearFill(gone, {0, 0}, {1, 1}, kRed, kBlue);
    g.DrawRectLinearFill(GraphicsRect(0, 0, 10, 10), {0, 0}, {1, 1}, noMap);
    // The caller is told with false that no clip was begun, and a transformed copy of a missing
    // path comes back as an expired handle.
    EXPECT_FALSE(g.BeginPathClipping(gone));
    EXPECT_TRUE(g.CreateTransformedGraphicsPath(gone, VCtrl::GraphicsTransform()).expired());
    EXPECT_TRUE(canvas.trace.empty());
    EXPECT_EQ(canvas.Alpha(5, 5), 0);
    // The calls that gave up must not have left a saved state behind.
    EXPECT_EQ(g.GetPlatformContext().GetStackDepth(), 0u);
}

// Colours at and beyond the ends: linear runs from start (stop 0) to end,
// radial from the point centre + d (stop 0) to the circle (stop 1).
TEST(CairoContext, LinearAndRadialColoursAtAndBeyondTheirEnds)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const int s = static_cast<int>(scale);
        Canvas canvas(100 * s, 50 * s, scale);
        GraphicsContextQuartz& g = canvas.context;
        // The offset moves rectangle and gradient together: the rectangle covers 2 to 42 and the
        // colours run from 12 to 32. Column 22 is therefore half way, and column 43 is outside.
        // All probes are multiplied by s, since they are device pixels.
        g.SetOffset(2, 0);
        g.DrawRectLinearFill(GraphicsRect(0, 0, 40, 10), GraphicsPoint(10, 0), GraphicsPoint(30, 0), kRed, kBlue);
        EXPECT_EQ(canvas.Pixel(3 * s, 5 * s), 0xFFFF0000u);  // before the start
        EXPECT_EQ(canvas.Pixel(40 * s, 5 * s), 0xFF0000FFu); // beyond the end
        EXPECT_GE(canvas.Red(12 * s, 5 * s), 240);           // at the start (offset added)
        EXPECT_GE(canvas.Blue(32 * s - 1, 5 * s), 240);      // at the end
        EXPECT_NEAR(canvas.Red(22 * s, 5 * s), 128, 8);      // half way
        EXPECT_EQ(canvas.Alpha(43 * s, 5 * s), 0);           // clipped to the rectangle

        g.SetOffset(0, 0);
        // The circle has its centre at (70, 20) and reaches from 60 to 80, and stop 0 lies at (74,
        // 20), off its centre.
        g.DrawRectRadialFill(GraphicsRect(50, 0, 40, 40), GraphicsPoint(70, 20), 10.0f, GraphicsPoint(4, 0), kRed,
                             kBlue);
        EXPECT_GE(canvas.Red(74 * s, 20 * s), 215);          // stop 0 at centre + d
        EXPECT_EQ(canvas.Pixel(88 * s, 38 * s), 0xFF0000FFu); // beyond the circle: stop 1
        EXPECT_EQ(canvas.Pixel(51 * s, 20 * s), 0xFF0000FFu);
        // To the left the colours have 14 units to run, from 74 to 60. Column 66 is 8 of them
        // along and column 72 only 2, so the first must be bluer.
        EXPECT_GT(canvas.Blue(66 * s, 20 * s), canvas.Blue(72 * s, 20 * s));
    }
}

TEST(CairoContext, RadialLocationsAreReversedAndGradientsBuiltOnce)
{
    Canvas canvas(60, 60);
    GraphicsContextQuartz& g = canvas.context;
    auto map = g.CreateGradientMap();
    map.lock()->SetGradientStopPoints({{0.2f, kRed}, {0.8f, kBlue}});
    // For a radial fill each position is handed over as 1 minus itself, in the order of the stops:
    // 0.2 becomes 0.8 and 0.8 becomes 0.2.
    g.DrawRectRadialFill(GraphicsRect(0, 0, 40, 40), GraphicsPoint(20, 20), 10, GraphicsPoint(0, 0), map);
    auto radial = canvas.Of(Entry::kRadialGradient);
    ASSERT_EQ(radial.size(), 1u);
    ASSERT_EQ(radial[0].offsets.size(), 2u);
    EXPECT_NEAR(radial[0].offsets[0], 0.8, 1e-6);
    EXPECT_NEAR(radial[0].offsets[1], 0.2, 1e-6);
    EXPECT_EQ(g.GetLocationBufferSize(), 2u);

    // An unchanged map keeps its gradient and its pattern.
    auto* built = map.lock()->GetPlatformGradient().get();
    auto* gradient = dynamic_cast<GraphicsContextQuartz::Gradient*>(built);
    ASSERT_NE(gradient, nullptr);
    const int patterns = gradient->Get().GetPatternBuilds();
    // Another shape with the same map and the same kind of gradient: the shape has no part in what
    // is built, so nothing may be made anew.
    for (int i = 0; i < 3; ++i)
        g.DrawEllipseRadialFill(GraphicsRect(0, 0, 40, 40), GraphicsPoint(20, 20), 10, GraphicsPoint(0, 0), map);
    EXPECT_EQ(map.lock()->GetPlatformGradient().get(), built);
    EXPECT_EQ(gradient->Get().GetPatternBuilds(), patterns);

    // Linear fills use the positions forward, so the map is rebuilt for them.
    canvas.trace.clear();
    // The same map after a radial fill. The first position must be back at 0.2, so a gradient
    // built for the other direction may not be reused.
    g.DrawRectLinearFill(GraphicsRect(0, 0, 40, 40), GraphicsPoint(0, 0), GraphicsPoint(40, 0), map);
    auto linear = canvas.Of(Entry::kLinearGradient);
    ASSERT_EQ(linear.size(), 1u);
    EXPECT_NEAR(linear[0].offsets[0], 0.2, 1e-6);

    // New stops rebuild; the location buffer grows and never shrinks.
    map.lock()->SetGradientStopPoints({{0.0f, kRed}, {0.5f, kBlack}, {1.0f, kBlue}});
    g.DrawRectLinearFill(GraphicsRect(0, 0, 40, 40), GraphicsPoint(0, 0), GraphicsPoint(40, 0), map);
    // Two stops so far and now three: the buffer follows. The two-stop map below then uses it
    // without making it smaller.
    EXPECT_EQ(g.GetLocationBufferSize(), 3u);
    map.lock()->SetGradientStopPoints({{0.0f, kRed}, {1.0f, kBlue}});
    g.DrawRectLinearFill(GraphicsRect(0, 0, 40, 40), GraphicsPoint(0, 0), GraphicsPoint(40, 0), map);
    EXPECT_EQ(g.GetLocationBufferSize(), 3u);
}

TEST(CairoContext, GradientFillsClipInsideTheirOwnStateOnly)
{
    Canvas canvas(60, 60);
    GraphicsContextQuartz& g = canvas.context;
    // An ellipse, a poly-line and a path, each filled by clipping to the shape and painting the
    // colours through it. All three lie between 0 and 10 on both axes.
    g.DrawEllipseLinearFill(GraphicsRect(0, 0, 10, 10), GraphicsPoint(0, 0), GraphicsPoint(10, 0), kRed, kBlue);
    g.DrawPolyLineRadialFill(Points{{0, 0}, {10, 0}, {0, 10}}, GraphicsPoint(3, 3), 5, GraphicsPoint(0, 0), kRed, kBlue);
    auto path = g.CreateGraphicsPath();
    path.lock()->AddRect(GraphicsRect(0, 0, 10, 10));
    g.DrawPathLinearFill(path, GraphicsPoint(0, 0), GraphicsPoint(10, 0), kRed, kBlue);
    EXPECT_EQ(g.GetPlatformContext().GetStackDepth(), 0u);
    // A fill afterwards is not cut by any of their clips.
    g.DrawRectSolid(GraphicsRect(30, 30, 20, 20), kBlack);
    EXPECT_EQ(canvas.Pixel(40, 40), 0xFF000000u);
}

TEST(CairoContext, ClipsGrowAtNonIntegralScalesAndLastUntilRestored)
{
    struct Case
    {
        float scale;
        TPoint<int> offset;
        GraphicsRect expected; // in units
    };
    // At 1.25 and 1.5 the clip grows by one unit on each side: 10, 10, 20, 20 becomes 9, 9, 22,
    // 22. The offset is added as well, so (4, 5) moves the corner from (9, 9) to (13, 14). At 1
    // and 2 the clip is left as given.
    for (const Case& c : {Case{1.5f, {0, 0}, {9, 9, 22, 22}}, Case{1.25f, {0, 0}, {9, 9, 22, 22}},
                          Case{2.0f, {0, 0}, {10, 10, 20, 20}}, Case{1.0f, {0, 0}, {10, 10, 20, 20}},
                          Case{1.5f, {4, 5}, {13, 14, 22, 22}}})
    {
        SCOPED_TRACE(c.scale);
        Canvas canvas(100, 100, c.scale);
        GraphicsContextQuartz& g = canvas.context;
        g.SetOffset(c.offset);
        EXPECT_TRUE(g.SaveState());
        EXPECT_TRUE(g.BeginRectangularClipping(GraphicsRect(10, 10, 20, 20)));
        // The traced clip is in units and not in device pixels, so it can be compared directly
        // with the expected rectangle.
        const auto clip = canvas.Of(Entry::kClip).at(0).path.at(0);
        EXPECT_EQ(clip.kind, Op::kRect);
        EXPECT_EQ(GraphicsRect(static_cast<float>(clip.v[0]), static_cast<float>(clip.v[1]), static_cast<float>(clip.v[2]),
                               static_cast<float>(clip.v[3])),
                  c.expected);
        // The clip was placed with the offset of its own call. Taking the offset away now moves
        // only the fill.
        g.SetOffset(0, 0);
        g.DrawRectSolid(GraphicsRect(0, 0, 60, 60), kRed);
        // Painted through the clip: device pixels inside it, none outside.
        const int x0 = static_cast<int>(std::ceil(c.expected.x * c.scale));
        const int y0 = static_cast<int>(std::ceil(c.expected.y * c.scale));
        const int x1 = static_cast<int>(std::floor(c.expected.Right() * c.scale)) - 1;
        const int y1 = static_cast<int>(std::floor(c.expected.Bottom() * c.scale)) - 1;
        EXPECT_EQ(canvas.Pixel(x0, y0), 0xFFFF0000u);
        EXPECT_EQ(canvas.Pixel(x1, y1), 0xFFFF0000u);
        // Two pixels out and not one, because the neighbour may be partly covered: at 1.25 pixel
        // 11 is, and pixel 10 is the first empty one.
        EXPECT_EQ(canvas.Alpha(x0 - 2, y0 + 2), 0);
        EXPECT_EQ(canvas.Alpha(x1 + 2, y1), 0);
        EXPECT_TRUE(g.RestoreState());
        // This corner lies outside the clip in each case, so it can be painted only if the restore
        // lifted the clip.
        g.DrawRectSolid(GraphicsRect(0, 0, 5, 5), kBlue);
        EXPECT_EQ(canvas.Pixel(1, 1), 0xFF0000FFu);
    }

    // At scale 2 the clip's edge is exact: the pixel before it is empty.
    Canvas exact(100, 100, 2.0f);
    exact.context.BeginRectangularClipping(GraphicsRect(10, 10, 20, 20));
    exact.context.DrawRectSolid(GraphicsRect(0, 0, 60, 60), kRed);
    EXPECT_EQ(exact.Alpha(19, 30), 0);
    EXPECT_EQ(exact.Alpha(20, 30), 255);
    EXPECT_EQ(exact.Alpha(59, 30), 255);
    EXPECT_EQ(exact.Alpha(60, 30), 0);
    // At 1.5 it grows: one unit is 1.5 device pixels on each side.
    Canvas grown(100, 100, 1.5f);
    grown.context.BeginRectangularClipping(GraphicsRect(10, 10, 20, 20));
    grown.context.DrawRectSolid(GraphicsRect(0, 0, 60, 60), kRed);
    EXPECT_EQ(grown.Alpha(12, 30), 0);
    // The grown clip runs from 9 x 1.5 = 13.5 to 31 x 1.5 = 46.5, so pixels 13 and 46 are half
    // covered and their alpha is about half of 255.
    EXPECT_NEAR(grown.Alpha(13, 30), 128, 1);
    EXPECT_EQ(grown.Alpha(14, 30), 255);
    EXPECT_EQ(grown.Alpha(45, 30), 255);
    EXPECT_NEAR(grown.Alpha(46, 30), 128, 1);
    EXPECT_EQ(grown.Alpha(47, 30), 0);

    // A zero side clips nothing.
    Canvas none(40, 40);
    // The call still reports success, so a caller cannot tell from the result that no clip was
    // set, and the whole canvas stays open to drawing.
    EXPECT_TRUE(none.context.BeginRectangularClipping(GraphicsRect(10, 10, 0, 20)));
    none.context.DrawRectSolid(GraphicsRect(0, 0, 40, 40), kRed);
    EXPECT_TRUE(none.Of(Entry::kClip).empty());
    EXPECT_EQ(none.Pixel(1, 1), 0xFFFF0000u);
}

TEST(CairoContext, PathClipsAddATranslatedCopy)
{
    Canvas canvas(60, 60);
    GraphicsContextQuartz& g = canvas.context;
    auto path = g.CreateGraphicsPath();
    path.lock()->AddRect(GraphicsRect(0, 0, 10, 10));
    // The path covers 0 to 10, so with this offset the clip covers 20 to 30: (25, 25) is inside it
    // and (5, 5), where the path itself lies, is not.
    g.SetOffset(20, 20);
    g.SaveState();
    EXPECT_TRUE(g.BeginPathClipping(path));
    EXPECT_TRUE(g.EndPathClipping()); // the clip lasts until the restore
    g.SetOffset(0, 0);
    g.DrawRectSolid(GraphicsRect(0, 0, 60, 60), kRed);
    EXPECT_EQ(canvas.Alpha(25, 25), 255);
    EXPECT_EQ(canvas.Alpha(5, 5), 0);
    g.RestoreState();
    EXPECT_EQ(path.lock()->GetPlatformPath()->Ops()[0].v[0], 0.0); // the path itself is unchanged
    // The same corner that the clip kept empty can be painted after the restore.
    g.DrawRectSolid(GraphicsRect(0, 0, 10, 10), kRed);
    EXPECT_EQ(canvas.Alpha(5, 5), 255);
}

TEST(CairoContext, ALayerIsComposedOnceWithItsAlpha)
{
    Canvas canvas(60, 60);
    GraphicsContextQuartz& g = canvas.context;
    {
        // The layer ends with this block, and only then are its shapes put on the canvas. The
        // pixels can therefore be checked only after the closing brace.
        VCtrl::GraphicsLayerContext layer(g, 0.5f);
        g.DrawRectSolid(GraphicsRect(0, 0, 30, 30), kRed);
        g.DrawRectSolid(GraphicsRect(10, 10, 30, 30), kRed);
        // Clips and saves inside the layer stay inside it.
        g.SaveState();
        g.BeginRectangularClipping(GraphicsRect(0, 0, 5, 5));
        g.RestoreState();
    }
    // The overlap is as transparent as the rest: composed once, not per shape.
    EXPECT_NEAR(canvas.Alpha(20, 20), 128, 1);
    EXPECT_NEAR(canvas.Alpha(5, 5), 128, 1);
    EXPECT_NEAR(canvas.Alpha(35, 35), 128, 1);
    const auto ends = canvas.Of(Entry::kEndGroup);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FLOAT_EQ(ends[0].alpha, 0.5);
    // A fill after the layer is opaque again, so the layer's alpha does not carry over.
    g.DrawRectSolid(GraphicsRect(50, 50, 5, 5), kRed);
    EXPECT_EQ(canvas.Alpha(52, 52), 255);

    // Nested layers under a clip multiply; unbalanced ends are refused.
    Canvas nested(60, 60);
    nested.context.SaveState();
    // The clip ends at column 20. Column 30 can stay empty only if the restore refused below left
    // the clip in force.
    nested.context.BeginRectangularClipping(GraphicsRect(0, 0, 20, 60));
    nested.context.BeginLayer(0.5f);
    nested.context.BeginLayer(0.5f);
    nested.context.DrawRectSolid(GraphicsRect(0, 0, 40, 40), kBlack);
    nested.context.RestoreState(); // inside a layer: refused, the clip stays
    nested.context.EndLayer(0.5f);
    nested.context.EndLayer(0.5f);
    // One end more than there are layers. It must not take away the state saved at the start,
    // which is why the depth is still 1 below.
    nested.context.EndLayer(0.5f);
    // Two halves make a quarter, and a quarter of 255 is about 64.
    EXPECT_NEAR(nested.Alpha(10, 10), 64, 1);
    EXPECT_EQ(nested.Alpha(30, 10), 0);
    EXPECT_EQ(nested.context.GetPlatformContext().GetStackDepth(), 1u);
    nested.context.RestoreState();
    EXPECT_EQ(nested.context.GetPlatformContext().GetStackDepth(), 0u);
}

TEST(CairoContext, RotationTurnsAboutTheCentrePlusOffset)
{
    Canvas canvas(60, 60);
    GraphicsContextQuartz& g = canvas.context;
    g.SetOffset(10, 10);
    g.SaveState();
    // The pivot is (10, 10) plus the offset, which is (20, 20). The bar would lie over 20 to 30
    // across and 20 to 22 down; a quarter turn takes it to 18 to 20 across and 20 to 30 down. So
    // (19, 25) is painted, and (25, 21), where it lay unturned, is empty.
    g.SetRotation(90, GraphicsPoint(10, 10));
    g.DrawRectSolid(GraphicsRect(10, 10, 10, 2), kRed); // turns to point down from (20, 20)
    g.RestoreState();
    EXPECT_EQ(canvas.Alpha(19, 25), 255);
    EXPECT_EQ(canvas.Alpha(25, 21), 0);
}

// Shadows: "Blurred" draws a copy per translation, "Solid" one at the first,
// before the shape, in the shadow colour.
TEST(CairoContext, ShadowCopiesInsetAndScaleForBothStyles)
{
    struct Case
    {
        ShadowMap::ShadowStyle style;
        size_t copies;
    };
    for (const Case& c : {Case{ShadowMap::Blurred, 5}, Case{ShadowMap::Solid, 1}})
    {
        SCOPED_TRACE(ShadowMap::ToString(c.style).StdString());
        Canvas canvas(80, 80);
        GraphicsContextQuartz& g = canvas.context;
        g.SetOffset(10, 20);
        g.BeginShadow(Shadow(c.style, kFive, 3.0f));

        // Rectangles grow by size × 0.1 at offset + translation.
        g.DrawRectSolid(GraphicsRect(5, 5, 20, 10), kRed);
        auto fills = canvas.Of(Entry::kFill);
        // The shape itself is the one entry more, and it comes last, so that it covers its
        // shadows.
        ASSERT_EQ(fills.size(), c.copies + 1);
        for (size_t i = 0; i < c.copies; ++i)
        {
            EXPECT_EQ(fills[i].colour, Rgba(kShadow));
            const Op& rect = fills[i].path.at(0);
            // For the first copy the left edge is 10 + 5 + 1 - 0.3 = 15.7. The growth is on both
            // sides, so the width becomes 20.6 and the height 10.6.
            EXPECT_NEAR(rect.v[0], 15 + kFive[i].x - 0.3, 1e-5);
            EXPECT_NEAR(rect.v[1], 25 + kFive[i].y - 0.3, 1e-5);
            EXPECT_NEAR(rect.v[2], 20.6, 1e-5);
            EXPECT_NEAR(rect.v[3], 10.6, 1e-5);
        }
        EXPECT_EQ(fills.back().colour, Rgba(kRed));
        // The shape keeps its own place: neither the growth nor a translation may reach it.
        EXPECT_EQ(fills.back().path.at(0).v[0], 15.0);

        // Outline shadows stroke with the shape's width and style.
        canvas.trace.clear();
        g.DrawEllipse(GraphicsRect(5, 5, 20, 10), kRed, 2, GraphicsContext::kLineStyleDotted);
        auto strokes = canvas.Of(Entry::kStroke);
        ASSERT_EQ(strokes.size(), c.copies + 1);
        EXPECT_EQ(strokes[0].path.at(0).kind, Op::kEllipse);
        EXPECT_EQ(strokes[0].lineWidth, 2.0);
        EXPECT_EQ(strokes[0].dashes, (std::vector<double>{2, 2}));

        // Poly-lines and paths scale by 1 + size × 0.005 about their box's centre.
        canvas.trace.clear();
        g.DrawPolyLineSolid(Points{{0, 0}, {20, 0}, {20, 10}}, kRed);
        fills = canvas.Of(Entry::kFill);
        ASSERT_EQ(fills.size(), c.copies + 1);
        // With size 3 the factor is 1 + 3 x 0.005 = 1.015. Here the points stay as they are and
        // the matrix does the scaling, unlike the rectangles, whose own numbers grow.
        EXPECT_NEAR(fills[0].matrix.xx, 1.015, 1e-9);
        EXPECT_NEAR(fills[0].matrix.yy, 1.015, 1e-9);
        // The centre (10, 5) + offset stays put, moved by the translation.
        double x = 20, y = 25;
        // Apply changes x and y in place. The centre (20, 25) should come out at (21, 26), which
        // shows both that the scaling turns on the centre and that the translation is not scaled
        // with it.
        fills[0].matrix.Apply(x, y);
        EXPECT_NEAR(x, 20 + kFive[0].x, 1e-9);
        EXPECT_NEAR(y, 25 + kFive[0].y, 1e-9);
        EXPECT_EQ(fills.back().matrix.xx, 1.0);

        auto path = g.CreateGraphicsPath();
        path.lock()->AddRect(GraphicsRect(0, 0, 20, 10));
        canvas.trace.clear();
        g.DrawPathSolid(path, kRed);
        fills = canvas.Of(Entry::kFill);
        ASSERT_EQ(fills.size(), c.copies + 1);
        // Set anew because the earlier Apply wrote over them. The path keeps its own coordinates,
        // so the offset is in the matrix here: (10, 5) comes out at (21, 26).
        x = 10;
        y = 5; // the path's centre, in path coordinates under the offset translation
        fills[0].matrix.Apply(x, y);
        EXPECT_NEAR(x, 10 + 10 + kFive[0].x, 1e-9);
        EXPECT_NEAR(y, 20 + 5 + kFive[0].y, 1e-9);
        EXPECT_NEAR(fills[0].matrix.xx, 1.015, 1e-9);

        // Arcs and lines draw their own.
        canvas.trace.clear();
        g.DrawLine(GraphicsPoint(0, 0), GraphicsPoint(10, 0), kRed, 1, GraphicsContext::kLineStyleSolid);
        strokes = canvas.Of(Entry::kStroke);
        ASSERT_EQ(strokes.size(), c.copies + 1);
        // A line is only moved, not grown: 0 + 10 + 1 gives 11.
        EXPECT_EQ(strokes[0].path[0].v[0], 10 + kFive[0].x);
        canvas.trace.clear();
        g.DrawArc(GraphicsRect(0, 0, 20, 10), 0, 90, true, kRed, 1, GraphicsContext::kLineStyleSolid);
        strokes = canvas.Of(Entry::kStroke);
        ASSERT_EQ(strokes.size(), c.copies + 1);
        // The box of 20 x 10 grows to 20.6 x 10.6, and half of the larger side is 10.3.
        EXPECT_NEAR(strokes[0].path[0].v[2], 10.3, 1e-5); // the larger half side of the grown box

        g.EndShadow();
        canvas.trace.clear();
        g.DrawRectSolid(GraphicsRect(5, 5, 20, 10), kRed);
        // After EndShadow one call gives one fill again.
        EXPECT_EQ(canvas.Of(Entry::kFill).size(), 1u);
    }
}

TEST(CairoContext, ShadowsLieUnderTheShapeInPixels)
{
    Canvas canvas(60, 60);
    GraphicsContextQuartz& g = canvas.context;
    // With size 0 the shadow does not grow. It is the square from 10 to 30 moved to 16 to 36, so
    // (20, 20) lies in both, (33, 33) in the shadow alone and (5, 5) in neither.
    g.BeginShadow(Shadow(ShadowMap::Solid, {{6, 6}}, 0.0f));
    g.DrawRectSolid(GraphicsRect(10, 10, 20, 20), kRed);
    // Pure red where the two overlap: a shadow drawn after the shape would have darkened it.
    EXPECT_EQ(canvas.Pixel(20, 20), 0xFFFF0000u);
    EXPECT_EQ(canvas.Alpha(33, 33), 64);
    EXPECT_EQ(canvas.Alpha(5, 5), 0);
}

TEST(CairoContext, TransformedPathsKeepTheirBounds)
{
    Canvas canvas(10, 10);
    GraphicsContextQuartz& g = canvas.context;
    auto source = g.CreateGraphicsPath();
    source.lock()->AddRect(GraphicsRect(0, 0, 10, 20));
    struct Case
    {
        std::string name;
        VCtrl::GraphicsTransform transform;
        GraphicsRect bounds;
    };
    VCtrl::GraphicsTransform quarter;
    // A quarter turn takes (x, y) to (-y, x), so the 10 x 20 box becomes 20 wide and 10 high and
    // lies to the left of the origin.
    quarter.Rotate(1.5707964f, GraphicsPoint(0, 0));
    VCtrl::GraphicsTransform scaled;
    // The fixed point (5, 10) is the centre of the box. The half sides 5 and 10 become 10 and 30,
    // which gives -5 to 15 across and -20 to 40 down.
    scaled.Scale(VCtrl::GraphicsSize(2, 3), GraphicsPoint(5, 10));
    VCtrl::GraphicsTransform both;
    // The order counts. Widened first, the box is 0 to 20 both ways, and the half turn about (10,
    // 10) maps it onto itself. Turned first, it would end up at 20 to 40 across.
    both.Scale(VCtrl::GraphicsSize(2, 1), GraphicsPoint(0, 0)).Rotate(3.1415927f, GraphicsPoint(10, 10));
    std::vector<GraphicsContext::PathHandle> copies;
    for (const Case& c : {Case{"none", VCtrl::GraphicsTransform(), {0, 0, 10, 20}},
                          Case{"quarter turn", quarter, {-20, 0, 20, 10}},
                          Case{"scaled about the centre", scaled, {-5, -20, 20, 60}},
                          Case{"scaled, then turned", both, {0, 0, 20, 20}}})
    {
        SCOPED_TRACE(c.name);
        auto made = g.CreateTransformedGraphicsPath(source, c.transform);
        ASSERT_FALSE(made.expired());
        // Only weak handles are collected, so they keep no copy alive and can show below that the
        // context has let them go.
        copies.push_back(made);
        const GraphicsRect box = made.lock()->GetBoundingRect();
        EXPECT_NEAR(box.x, c.bounds.x, 1e-4);
        EXPECT_NEAR(box.y, c.bounds.y, 1e-4);
        EXPECT_NEAR(box.width, c.bounds.width, 1e-4);
        EXPECT_NEAR(box.height, c.bounds.height, 1e-4);
    }
    // The copies live in the context's list until it lets its resources go.
    g.ReleaseResources();
    // The source was made by the same context, so it goes together with its copies.
    EXPECT_TRUE(source.expired());
    for (const auto& copy : copies) EXPECT_TRUE(copy.expired());
}

} // namespace
