// The graphics context's conversions down to its primitives, text
// shortening, its cached objects, gradient maps and shadow styles, checked
// on the recording context's log.
#include "GraphicsContext.h"
#include "RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using VCtrl::GradientMap;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::ShadowMap;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TSize;
using VCtrl::TestSupport::FixedWidthTextMeasure;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::SString;

namespace {

// The two colours differ in hue and alpha, so a log line shows whether a colour kept its place and
// its transparency on the way down. The 128 of kBlue would read 255 in the log if alpha were
// dropped.
const SColour kRed(255, 0, 0, 255);
const SColour kBlue(0, 0, 255, 128);
// The recorded line prints the style as a number after "s=": 0 for this one and 1 for kDashed.
constexpr auto kSolid = GraphicsContext::kLineStyleSolid;
constexpr auto kDashed = GraphicsContext::kLineStyleDashed;

// One overload of a draw call with the log line it has to end in. Overloads that should be
// equivalent share one expected string, so a table row checks them against each other as well as
// against the text.
struct ConversionCase
{
    // Names the overload in the failure output, since several rows expect the same text and could
    // not be told apart by it.
    const char* form;
    // The lambdas stored here capture the test's locals by reference, so a case must run before
    // the test body that built it returns.
    std::function<void(GraphicsContext&)> draw;
    std::string expected;
};

// Runs each case on a context of its own, so no entry left by an earlier row can hide or disturb a
// later one. A row that draws nothing, or that reaches more than one primitive, fails because the
// whole log is compared and not just its first entry.
void ExpectConversions(const std::vector<ConversionCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.form);
        RecordingGraphicsContext context;
        c.draw(context);
        // ASSERT_EQ returns from this helper at the first mismatch, so the rows after a failing
        // one do not run. The calling test carries on after the helper returns.
        ASSERT_EQ(context.GetLog(), std::vector<std::string>{c.expected});
    }
}

// Integer outlines move by half a unit and lose one unit of size: position 10 becomes 10.5 and
// size 20 becomes 19, so the far edge lies at 10.5 + 19 = 29.5. A line one unit wide is centred on
// its path, so it then fills the pixels 10 to 29 exactly instead of straddling two rows. Float
// rectangles are taken as the caller's exact geometry and pass through untouched.
TEST(GraphicsContextConversions, OutlinesOnIntegersArePixelAligned)
{
    const TRect<int> r(10, 10, 20, 20);
    const std::string rect = "DrawRect(10.5, 10.5, 19, 19) rgba(255,0,0,255) w=1 s=0";
    // Width 2 and the dashed style show that both reach the primitive, and that the half unit
    // shift does not depend on the line width. The corner radius 4 is not adjusted.
    const std::string rounded = "DrawRoundedRect(10.5, 10.5, 19, 19, 4) rgba(255,0,0,255) w=2 s=1";
    const std::string ellipse = "DrawEllipse(10.5, 10.5, 19, 19) rgba(255,0,0,255) w=1 s=0";
    // After the rectangle come the two angles as given, then the bool, which the log prints as 1
    // for true.
    const std::string arc = "DrawArc(10.5, 10.5, 19, 19, 90, 180, 1) rgba(255,0,0,255) w=1 s=0";
    ExpectConversions({
        {"rect TRect", [&](GraphicsContext& g) { g.DrawRect(r, kRed, 1.0f, kSolid); }, rect},
        {"rect point size", [&](GraphicsContext& g) { g.DrawRect(TPoint<int>(10, 10), TSize<int>(20, 20), kRed, 1.0f, kSolid); }, rect},
        {"rect ints", [&](GraphicsContext& g) { g.DrawRect(10, 10, 20, 20, kRed, 1.0f, kSolid); }, rect},
        {"rect float unchanged", [&](GraphicsContext& g) { g.DrawRect(GraphicsRect(10, 10, 20, 20), kRed, 1.0f, kSolid); },
         "DrawRect(10, 10, 20, 20) rgba(255,0,0,255) w=1 s=0"},
        {"rounded TRect", [&](GraphicsContext& g) { g.DrawRoundedRect(r, 4, kRed, 2.0f, kDashed); }, rounded},
        {"rounded point size", [&](GraphicsContext& g) { g.DrawRoundedRect(TPoint<int>(10, 10), TSize<int>(20, 20), 4, kRed, 2.0f, kDashed); }, rounded},
        {"rounded ints", [&](GraphicsContext& g) { g.DrawRoundedRect(10, 10, 20, 20, 4, kRed, 2.0f, kDashed); }, rounded},
        {"ellipse TRect", [&](GraphicsContext& g) { g.DrawEllipse(r, kRed, 1.0f, kSolid); }, ellipse},
        {"ellipse point size", [&](GraphicsContext& g) { g.DrawEllipse(TPoint<int>(10, 10), TSize<int>(20, 20), kRed, 1.0f, kSolid); }, ellipse},
        {"ellipse ints", [&](GraphicsContext& g) { g.DrawEllipse(10, 10, 20, 20, kRed, 1.0f, kSolid); }, ellipse},
        {"arc TRect", [&](GraphicsContext& g) { g.DrawArc(r, 90.0f, 180.0f, true, kRed, 1.0f, kSolid); }, arc},
        {"arc point size", [&](GraphicsContext& g) { g.DrawArc(TPoint<int>(10, 10), TSize<int>(20, 20), 90.0f, 180.0f, true, kRed, 1.0f, kSolid); }, arc},
        {"arc ints", [&](GraphicsContext& g) { g.DrawArc(10, 10, 20, 20, 90.0f, 180.0f, true, kRed, 1.0f, kSolid); }, arc},
    });
}

// Line and polyline points on integers move by half a unit on both axes. There is no size to
// shrink here, so (0, 5) to (10, 5) becomes (0.5, 5.5) to (10.5, 5.5) with its length of 10 kept.
// Float points are not moved.
TEST(GraphicsContextConversions, LinesAndPolyLinesOnIntegersGetHalfAPixel)
{
    // The array overloads take x and y separately and pair them by index, so these give (0, 5),
    // (10, 5), (10, 0), the same points as the vector row. The count passed with them must not
    // exceed either array.
    int xs[] = {0, 10, 10};
    int ys[] = {5, 5, 0};
    // Fractions such as 0.25 and 5.75 are exact in binary, so they print without rounding noise,
    // and an unwanted half unit would show at once.
    float fxs[] = {0.25f, 10.0f};
    float fys[] = {5.0f, 5.75f};
    const std::string line = "DrawLine(0.5, 5.5, 10.5, 5.5) rgba(255,0,0,255) w=1 s=0";
    const std::string poly = "DrawPolyLine(0.5, 5.5, 10.5, 5.5, 10.5, 0.5) rgba(255,0,0,255) w=1 s=0";
    ExpectConversions({
        {"line points", [&](GraphicsContext& g) { g.DrawLine(TPoint<int>(0, 5), TPoint<int>(10, 5), kRed, 1.0f, kSolid); }, line},
        {"line ints", [&](GraphicsContext& g) { g.DrawLine(0, 5, 10, 5, kRed, 1.0f, kSolid); }, line},
        {"poly vector", [&](GraphicsContext& g) { g.DrawPolyLine(std::vector<TPoint<int>>{{0, 5}, {10, 5}, {10, 0}}, kRed, 1.0f, kSolid); }, poly},
        {"poly int arrays", [&](GraphicsContext& g) { g.DrawPolyLine(xs, ys, 3, kRed, 1.0f, kSolid); }, poly},
        {"poly float arrays unchanged", [&](GraphicsContext& g) { g.DrawPolyLine(fxs, fys, 2, kRed, 1.0f, kSolid); },
         "DrawPolyLine(0.25, 5, 10, 5.75) rgba(255,0,0,255) w=1 s=0"},
    });
}

// Fills and clips cover an area and have no stroke to centre, so integers are only converted to
// float. Adding the half unit here would leave edge pixels partly covered: a fill at 10 with size
// 20 must run from 10 to 30.
TEST(GraphicsContextConversions, SolidsAndClipsTakeIntegersUnchanged)
{
    const TRect<int> r(10, 10, 20, 20);
    int xs[] = {1, 2};
    int ys[] = {3, 4};
    float fxs[] = {1.5f, 2.0f};
    float fys[] = {3.0f, 4.5f};
    const std::string rect = "DrawRectSolid(10, 10, 20, 20) rgba(255,0,0,255)";
    const std::string rounded = "DrawRoundedRectSolid(10, 10, 20, 20, 3) rgba(255,0,0,255)";
    const std::string ellipse = "DrawEllipseSolid(10, 10, 20, 20) rgba(255,0,0,255)";
    const std::string poly = "DrawPolyLineSolid(1, 3, 2, 4) rgba(255,0,0,255)";
    // SetClipRect ends in BeginRectangularClipping. The two trailing zeros are not passed by any
    // of these calls, and the integer and float forms must agree on them.
    const std::string clip = "BeginRectangularClipping(10, 10, 20, 20, 0, 0)";
    ExpectConversions({
        {"rect TRect", [&](GraphicsContext& g) { g.DrawRectSolid(r, kRed); }, rect},
        {"rect point size", [&](GraphicsContext& g) { g.DrawRectSolid(TPoint<int>(10, 10), TSize<int>(20, 20), kRed); }, rect},
        {"rect ints", [&](GraphicsContext& g) { g.DrawRectSolid(10, 10, 20, 20, kRed); }, rect},
        {"rounded TRect", [&](GraphicsContext& g) { g.DrawRoundedRectSolid(r, 3, kRed); }, rounded},
        {"rounded point size", [&](GraphicsContext& g) { g.DrawRoundedRectSolid(TPoint<int>(10, 10), TSize<int>(20, 20), 3, kRed); }, rounded},
        {"rounded ints", [&](GraphicsContext& g) { g.DrawRoundedRectSolid(10, 10, 20, 20, 3, kRed); }, rounded},
        {"ellipse TRect", [&](GraphicsContext& g) { g.DrawEllipseSolid(r, kRed); }, ellipse},
        {"ellipse point size", [&](GraphicsContext& g) { g.DrawEllipseSolid(TPoint<int>(10, 10), TSize<int>(20, 20), kRed); }, ellipse},
        {"ellipse ints", [&](GraphicsContext& g) { g.DrawEllipseSolid(10, 10, 20, 20, kRed); }, ellipse},
        {"poly vector", [&](GraphicsContext& g) { g.DrawPolyLineSolid(std::vector<TPoint<int>>{{1, 3}, {2, 4}}, kRed); }, poly},
        {"poly int arrays", [&](GraphicsContext& g) { g.DrawPolyLineSolid(xs, ys, 2, kRed); }, poly},
        {"poly float arrays", [&](GraphicsContext& g) { g.DrawPolyLineSolid(fxs, fys, 2, kRed); },
         "DrawPolyLineSolid(1.5, 3, 2, 4.5) rgba(255,0,0,255)"},
        {"clip TRect", [&](GraphicsContext& g) { g.SetClipRect(r); }, clip},
        {"clip point size", [&](GraphicsContext& g) { g.SetClipRect(TPoint<int>(10, 10), TSize<int>(20, 20)); }, clip},
        {"clip ints", [&](GraphicsContext& g) { g.SetClipRect(10, 10, 20, 20); }, clip},
        {"clip floats", [&](GraphicsContext& g) { g.SetClipRect(10.0f, 10.0f, 20.0f, 20.0f); }, clip},
    });
}

// A linear fill given colours or stops wraps them in a gradient map and calls the primitive that
// takes a map. The start and end points, like the shape, are converted without the half unit
// shift. The integer and float forms therefore share one expected string per shape, and only the
// stops part differs between the colour and the stop list forms.
TEST(GraphicsContextConversions, LinearFillsMakeATemporaryMapOfTheirStops)
{
    // The middle stop at 0.25 is off centre and has another colour than its neighbours, so a
    // reversed, dropped or evenly respread list would show in the log.
    const GradientMap::StopList three = {{0.0f, kRed}, {0.25f, kBlue}, {1.0f, kRed}};
    int xs[] = {0, 8};
    int ys[] = {1, 9};
    float fxs[] = {0.0f, 8.0f};
    float fys[] = {1.0f, 9.0f};
    const std::vector<TPoint<int>> ipoints = {{0, 1}, {8, 9}};
    const std::vector<GraphicsPoint> fpoints = {{0, 1}, {8, 9}};
    // The two colour form is shorthand for two stops, the first colour at 0 and the second at 1.
    const std::string two = " stops[0:rgba(255,0,0,255) 1:rgba(0,0,255,128)]";
    const std::string stops3 = " stops[0:rgba(255,0,0,255) 0.25:rgba(0,0,255,128) 1:rgba(255,0,0,255)]";
    // The first four numbers are the rectangle and the last four the start and end points, here
    // (1, 2) and (1, 42).
    const std::string rect = "DrawRectLinearFill(1, 2, 30, 40, 1, 2, 1, 42)";
    const std::string rounded = "DrawRoundedRectLinearFill(1, 2, 30, 40, 5, 1, 2, 1, 42)";
    const std::string ellipse = "DrawEllipseLinearFill(1, 2, 30, 40, 1, 2, 1, 42)";
    const std::string poly = "DrawPolyLineLinearFill(0, 1, 8, 9, 0, 0, 0, 10)";
    // The leading 0 stands for the path; the remaining four numbers are the start point (0, 0) and
    // the end point (0, 10).
    const std::string path = "DrawPathLinearFill(0, 0, 0, 0, 10)";
    const GraphicsRect fr(1, 2, 30, 40);
    const TPoint<int> s(1, 2), e(1, 42), ps(0, 0), pe(0, 10);
    const GraphicsPoint fs(1, 2), fe(1, 42), fps(0, 0), fpe(0, 10);
    std::vector<ConversionCase> cases = {
        {"rect ints colours", [&](GraphicsContext& g) { g.DrawRectLinearFill(1, 2, 30, 40, s, e, kRed, kBlue); }, rect + two},
        {"rect ints stops", [&](GraphicsContext& g) { g.DrawRectLinearFill(1, 2, 30, 40, s, e, three); }, rect + stops3},
        {"rect float colours", [&](GraphicsContext& g) { g.DrawRectLinearFill(fr, fs, fe, kRed, kBlue); }, rect + two},
        {"rect float stops", [&](GraphicsContext& g) { g.DrawRectLinearFill(fr, fs, fe, three); }, rect + stops3},
        {"rounded ints colours", [&](GraphicsContext& g) { g.DrawRoundedRectLinearFill(1, 2, 30, 40, 5, s, e, kRed, kBlue); }, rounded + two},
        {"rounded ints stops", [&](GraphicsContext& g) { g.DrawRoundedRectLinearFill(1, 2, 30, 40, 5, s, e, three); }, rounded + stops3},
        {"rounded float colours", [&](GraphicsContext& g) { g.DrawRoundedRectLinearFill(fr, 5.0f, fs, fe, kRed, kBlue); }, rounded + two},
        {"rounded float stops", [&](GraphicsContext& g) { g.DrawRoundedRectLinearFill(fr, 5.0f, fs, fe, three); }, rounded + stops3},
        {"ellipse ints colours", [&](GraphicsContext& g) { g.DrawEllipseLinearFill(1, 2, 30, 40, s, e, kRed, kBlue); }, ellipse + two},
        {"ellipse ints stops", [&](GraphicsContext& g) { g.DrawEllipseLinearFill(1, 2, 30, 40, s, e, three); }, ellipse + stops3},
        {"ellipse float colours", [&](GraphicsContext& g) { g.DrawEllipseLinearFill(fr, fs, fe, kRed, kBlue); }, ellipse + two},
        {"ellipse float stops", [&](GraphicsContext& g) { g.DrawEllipseLinearFill(fr, fs, fe, three); }, ellipse + stops3},
        {"poly int vector colours", [&](GraphicsContext& g) { g.DrawPolyLineLinearFill(ipoints, ps, pe, kRed, kBlue); }, poly + two},
        {"poly int arrays colours", [&](GraphicsContext& g) { g.DrawPolyLineLinearFill(xs, ys, 2, ps, pe, kRed, kBlue); }, poly + two},
        {"poly float arrays colours", [&](GraphicsContext& g) { g.DrawPolyLineLinearFill(fxs, fys, 2, fps, fpe, kRed, kBlue); }, poly + two},
        {"poly float vector colours", [&](GraphicsContext& g) { g.DrawPolyLineLinearFill(fpoints, fps, fpe, kRed, kBlue); }, poly + two},
        {"poly int vector stops", [&](GraphicsContext& g) { g.DrawPolyLineLinearFill(ipoints, ps, pe, three); }, poly + stops3},
        {"poly int arrays stops", [&](GraphicsContext& g) { g.DrawPolyLineLinearFill(xs, ys, 2, ps, pe, three); }, poly + stops3},
        {"poly float arrays stops", [&](GraphicsContext& g) { g.DrawPolyLineLinearFill(fxs, fys, 2, fps, fpe, three); }, poly + stops3},
        {"poly float vector stops", [&](GraphicsContext& g) { g.DrawPolyLineLinearFill(fpoints, fps, fpe, three); }, poly + stops3},
    };
    // The loop is written out instead of using ExpectConversions because the context has to be
    // questioned after the call about the map it was handed.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.form);
        RecordingGraphicsContext context;
        c.draw(context);
        ASSERT_EQ(context.GetLog(), std::vector<std::string>{c.expected});
        // The map lived for the call only and never joined the context's list.
        EXPECT_FALSE(context.WasLastMapListed());
        // The handle is weak, so it is expired only if nobody still owns the map. A fill that kept
        // a reference would leave one map behind for every call drawn.
        EXPECT_TRUE(context.GetLastMap().expired());
        // The context's list holds the maps made by CreateGradientMap, which live until they are
        // destroyed, swept or released. A temporary map landing there would make the list grow
        // with each repaint.
        EXPECT_TRUE(context.GetGradientMaps().empty());
    }
    // The path forms need a handle that belongs to the context being drawn on, so they run here on
    // one context. Both log lines start with the same path number because both draws use the same
    // handle, and making the path adds no log entry of its own.
    RecordingGraphicsContext context;
    const auto handle = context.CreateGraphicsPath();
    context.DrawPathLinearFill(handle, fps, fpe, kRed, kBlue);
    context.DrawPathLinearFill(handle, fps, fpe, three);
    EXPECT_EQ(context.GetLog(), (std::vector<std::string>{path + two, path + stops3}));
    // This looks at the map of the second draw only, as the recorder reports the last one it saw.
    EXPECT_TRUE(context.GetLastMap().expired());
}

// Radial fills follow the same route as the linear ones: colours or stops become a map that dies
// with the call. The points and the radius go through unshifted, for integer and float callers
// alike.
TEST(GraphicsContextConversions, RadialFillsMakeATemporaryMapOfTheirStops)
{
    // A single stop away from both ends shows that the list is passed on as it is, with no stops
    // added at 0 or 1.
    const GradientMap::StopList one = {{0.5f, kBlue}};
    int xs[] = {0, 8};
    int ys[] = {1, 9};
    float fxs[] = {0.0f, 8.0f};
    float fys[] = {1.0f, 9.0f};
    const std::vector<TPoint<int>> ipoints = {{0, 1}, {8, 9}};
    const std::vector<GraphicsPoint> fpoints = {{0, 1}, {8, 9}};
    const std::string two = " stops[0:rgba(255,0,0,255) 1:rgba(0,0,255,128)]";
    const std::string stops1 = " stops[0.5:rgba(0,0,255,128)]";
    const GraphicsRect fr(1, 2, 30, 40);
    // The negative x of the second point shows that its sign survives the conversion. In the log
    // the order is c, the 12.5, then off, the same as in the call.
    const GraphicsPoint c(16, 22), off(-2, 3);
    const std::string rect = "DrawRectRadialFill(1, 2, 30, 40, 16, 22, 12.5, -2, 3)";
    const std::string rounded = "DrawRoundedRectRadialFill(1, 2, 30, 40, 5, 16, 22, 12.5, -2, 3)";
    const std::string ellipse = "DrawEllipseRadialFill(1, 2, 30, 40, 16, 22, 12.5, -2, 3)";
    const std::string poly = "DrawPolyLineRadialFill(0, 1, 8, 9, 16, 22, 12.5, -2, 3)";
    const std::string path = "DrawPathRadialFill(0, 16, 22, 12.5, -2, 3)";
    // Integer twins of c and off, for the overloads that take integer points; they must print the
    // same numbers.
    const TPoint<int> ic(16, 22), ioff(-2, 3);
    std::vector<ConversionCase> cases = {
        {"rect colours", [&](GraphicsContext& g) { g.DrawRectRadialFill(fr, c, 12.5f, off, kRed, kBlue); }, rect + two},
        {"rect stops", [&](GraphicsContext& g) { g.DrawRectRadialFill(fr, c, 12.5f, off, one); }, rect + stops1},
        {"rounded colours", [&](GraphicsContext& g) { g.DrawRoundedRectRadialFill(fr, 5.0f, c, 12.5f, off, kRed, kBlue); }, rounded + two},
        {"rounded stops", [&](GraphicsContext& g) { g.DrawRoundedRectRadialFill(fr, 5.0f, c, 12.5f, off, one); }, rounded + stops1},
        {"ellipse colours", [&](GraphicsContext& g) { g.DrawEllipseRadialFill(fr, c, 12.5f, off, kRed, kBlue); }, ellipse + two},
        {"ellipse stops", [&](GraphicsContext& g) { g.DrawEllipseRadialFill(fr, c, 12.5f, off, one); }, ellipse + stops1},
        {"poly int vector colours", [&](GraphicsContext& g) { g.DrawPolyLineRadialFill(ipoints, ic, 12.5f, ioff, kRed, kBlue); }, poly + two},
        {"poly int arrays colours", [&](GraphicsContext& g) { g.DrawPolyLineRadialFill(xs, ys, 2, ic, 12.5f, ioff, kRed, kBlue); }, poly + two},
        {"poly float arrays colours", [&](GraphicsContext& g) { g.DrawPolyLineRadialFill(fxs, fys, 2, c, 12.5f, off, kRed, kBlue); }, poly + two},
        {"poly float vector colours", [&](GraphicsContext& g) { g.DrawPolyLineRadialFill(fpoints, c, 12.5f, off, kRed, kBlue); }, poly + two},
        {"poly int vector stops", [&](GraphicsContext& g) { g.DrawPolyLineRadialFill(ipoints, ic, 12.5f, ioff, one); }, poly + stops1},
        {"poly int arrays stops", [&](GraphicsContext& g) { g.DrawPolyLineRadialFill(xs, ys, 2, ic, 12.5f, ioff, one); }, poly + stops1},
        {"poly float arrays stops", [&](GraphicsContext& g) { g.DrawPolyLineRadialFill(fxs, fys, 2, c, 12.5f, off, one); }, poly + stops1},
        {"poly float vector stops", [&](GraphicsContext& g) { g.DrawPolyLineRadialFill(fpoints, c, 12.5f, off, one); }, poly + stops1},
        {"path colours", [&](GraphicsContext& g) { g.DrawPathRadialFill(g.CreateGraphicsPath(), c, 12.5f, off, kRed, kBlue); }, path + two},
        {"path stops", [&](GraphicsContext& g) { g.DrawPathRadialFill(g.CreateGraphicsPath(), c, 12.5f, off, one); }, path + stops1},
    };
    // The path rows create their path inside the lambda. As every row has a new context, that path
    // is the first one there and is logged as 0 in both rows.
    for (const auto& cs : cases)
    {
        SCOPED_TRACE(cs.form);
        RecordingGraphicsContext context;
        cs.draw(context);
        ASSERT_EQ(context.GetLog(), std::vector<std::string>{cs.expected});
        EXPECT_FALSE(context.WasLastMapListed());
        EXPECT_TRUE(context.GetLastMap().expired());
        EXPECT_TRUE(context.GetGradientMaps().empty());
    }
}

// Text rectangles on integers are treated like outlines: 10 becomes 10.5 and size 20 becomes 19.
// The float form is passed unchanged. The two numbers after the rectangle are the alignments, 1
// for h and 2 for v.
TEST(GraphicsContextConversions, TextRectanglesAreAlignedAndLaidOut)
{
    const VFoundation::VObjectRef<VCtrl::VFont> font(new VCtrl::VFont());
    const auto h = GraphicsContext::kAlignHCenter;
    const auto v = GraphicsContext::kAlignBottom;
    const std::string aligned = "DrawText(10.5, 10.5, 19, 19, 1, 2) rgba(255,0,0,255) \"Kick\"";
    ExpectConversions({
        {"TRect", [&](GraphicsContext& g) { g.DrawText(TRect<int>(10, 10, 20, 20), "Kick", kRed, font, h, v); }, aligned},
        {"point size", [&](GraphicsContext& g) { g.DrawText(TPoint<int>(10, 10), TSize<int>(20, 20), "Kick", kRed, font, h, v); }, aligned},
        {"ints", [&](GraphicsContext& g) { g.DrawText(10, 10, 20, 20, "Kick", kRed, font, h, v); }, aligned},
        {"float", [&](GraphicsContext& g) { g.DrawText(GraphicsRect(1, 2, 3, 4), "Kick", kRed, font, h, v); },
         "DrawText(1, 2, 3, 4, 1, 2) rgba(255,0,0,255) \"Kick\""},
        {"layout at integer point", [&](GraphicsContext& g) {
             // The layout brings its own text, colour, size and alignment, and the call adds only
             // the position. The point (3, 4) moves to (3.5, 4.5) but the size 5 by 6 is kept,
             // unlike in the rectangle forms, where one unit is taken off.
             VCtrl::LayoutString layout("Kick", font, {5, 6}, kRed, 0, 0);
             g.DrawText(layout, TPoint<int>(3, 4));
         }, "DrawText(3.5, 4.5, 5, 6, 0, 0) rgba(255,0,0,255) \"Kick\""},
    });
}

// The calls name the destination first and the source second, while the log prints the source
// first. So {1, 2}, {3, 4}, {5, 6}, {7, 8} comes out as 5, 6, 7, 8, 1, 2, 3, 4, and a swapped pair
// would be visible because no number repeats. The short forms use the whole 8 by 6 image as source
// and draw it at its own size. Integers get no half unit, and a missing alpha means 1.
TEST(GraphicsContextConversions, ImagesUseTheirWholeAreaAndFullAlphaByDefault)
{
    // Declared outside the cases so that it outlives each context in the helper. An image that
    // ended while a context was alive would add a cache removal to the log and break the one line
    // comparison.
    VCtrl::VImage image(8, 6);
    ExpectConversions({
        {"whole", [&](GraphicsContext& g) { g.DrawImage(image); }, "DrawImage(0, 0, 8, 6, 0, 0, 8, 6, 1)"},
        {"at point", [&](GraphicsContext& g) { g.DrawImage(image, TPoint<int>(3, 4)); }, "DrawImage(0, 0, 8, 6, 3, 4, 8, 6, 1)"},
        {"at ints", [&](GraphicsContext& g) { g.DrawImage(image, 3, 4); }, "DrawImage(0, 0, 8, 6, 3, 4, 8, 6, 1)"},
        {"points sizes", [&](GraphicsContext& g) { g.DrawImage(image, {1, 2}, {3, 4}, {5, 6}, {7, 8}); }, "DrawImage(5, 6, 7, 8, 1, 2, 3, 4, 1)"},
        {"points sizes alpha", [&](GraphicsContext& g) { g.DrawImage(image, {1, 2}, {3, 4}, {5, 6}, {7, 8}, 0.5f); }, "DrawImage(5, 6, 7, 8, 1, 2, 3, 4, 0.5)"},
        {"ints", [&](GraphicsContext& g) { g.DrawImage(image, 1, 2, 3, 4, 5, 6, 7, 8); }, "DrawImage(5, 6, 7, 8, 1, 2, 3, 4, 1)"},
        {"ints alpha", [&](GraphicsContext& g) { g.DrawImage(image, 1, 2, 3, 4, 5, 6, 7, 8, 0.25f); }, "DrawImage(5, 6, 7, 8, 1, 2, 3, 4, 0.25)"},
    });
}

// Contexts enter a static list when constructed and leave it when destroyed. An image uses that
// list to tell the live contexts to drop what they cached for it.
TEST(GraphicsContextList, EveryLiveContextIsListedAndImagesReachIt)
{
    // The size is compared with this starting value and not with zero, because the list is shared
    // by the whole process.
    const size_t before = GraphicsContext::ms_graphicsContexts.size();
    {
        RecordingGraphicsContext context;
        EXPECT_EQ(GraphicsContext::ms_graphicsContexts.size(), before + 1);
        {
            // The inner scope ends the image while the context is still alive, so its destructor
            // has run by the time the log is read. The context is told although it did not draw
            // the image.
            VCtrl::VImage image(3, 2);
        }
        EXPECT_EQ(context.GetLog(), std::vector<std::string>{"RemoveImageFromCache(3, 2)"});
    }
    // Leaving the list matters as much as joining it: an image destroyed later would otherwise
    // reach a context that no longer exists.
    EXPECT_EQ(GraphicsContext::ms_graphicsContexts.size(), before);
}

// Text shortening, measured with 10 points per character.
class ReduceString : public ::testing::Test
{
protected:
    // Clears the count first, so GetMeasureCount afterwards speaks of this one call. Read the
    // count before calling Reduce again.
    SString Reduce(float width, const char* text, GraphicsContext::eStringReductionAlgorithm algorithm)
    {
        context.ResetMeasureCount();
        return context.ReduceStringToFillTextArea(width, SString(text), font, algorithm);
    }

    RecordingGraphicsContext context{FixedWidthTextMeasure(10, 14)};
    VCtrl::VFont font;
};

// Each stage strips one more group of characters, and the text is measured again before the next
// stage starts. "Snare Drum" is 100 wide, "SnareDrum" 90 and "SnrDrm" 60, so width 60 is met at
// the third measurement. Stages that find nothing to strip are measured too: "ABC 123" loses only
// its space yet costs six. After the last stage the result is returned without a check, so callers
// must be ready for text wider than the area.
TEST_F(ReduceString, LessUsedRemovesSpacesThenLetterGroupsMeasuringOncePerStage)
{
    struct Case
    {
        float width;
        const char* text;
        const char* expected;
        int measurements;
    };
    const Case cases[] = {
        {100, "Snare Drum", "Snare Drum", 1},  // fits as it is
        {90, "Snare Drum", "SnareDrum", 2},    // spaces only
        {60, "Snare Drum", "SnrDrm", 3},       // the vowels are the first to fit
        {50, "Kick Drum", "KcDrm", 5},         // through j k v w y
        {30, "Kick Drum", "KDr", 6},           // every stage, the last unmeasured
        {10, "Kick Drum", "KDr", 6},           // returned still too wide
        {10, "ABC 123", "ABC123", 6},          // capitals and digits stay
    };
    // The width is part of the trace because the same text appears in several rows.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
        EXPECT_EQ(Reduce(c.width, c.text, GraphicsContext::kReductionLessUsed), SString(c.expected));
        EXPECT_EQ(context.GetMeasureCount(), c.measurements);
    }
}

// The cut shows as an ellipsis (one character wide here) after whole
// characters, a space before it going too; the first character stays.
TEST_F(ReduceString, EndDropsWholeCharactersBeforeAnEllipsisButNeverTheFirst)
{
    // The ellipsis as its three UTF-8 bytes, spelled out so that the result does not depend on the
    // source file's encoding. It is one character and so 10 wide: width 55 leaves room for four
    // letters, as 4 * 10 + 10 = 50 fits and 60 does not.
    const std::string dots = "\xE2\x80\xA6";
    struct Case
    {
        float width;
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {100, "Snare Drum", "Snare Drum"},                      // fits as it is
        {55, "Snare Drum", "Snar" + dots},                       // four and the ellipsis
        {60, "Snare Drum", "Snare" + dots},                      // the space before the cut goes
        {70, "Snare Drum", "Snare" + dots},                      // not "Snare " and the ellipsis
        {5, "Kick", "K" + dots},                                 // too narrow even for that
        {5, "K", "K"},                                           // nothing to cut
        {5, "", ""},
        {50, "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9" + dots},  // two- and three-byte characters go whole
        {40, "Caf\xC3\xA9 \xE2\x82\xAC", "Caf" + dots},
        {40, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" + dots},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
        const SString reduced = Reduce(c.width, c.text, GraphicsContext::kReductionEnd);
        EXPECT_EQ(reduced, SString(c.expected.c_str()));
        // A cut inside a multi-byte character would leave a broken sequence at the end, which this
        // reports even where the texts look alike.
        EXPECT_TRUE(reduced.IsValidUTF8());
    }
    // Getting from ten characters to four takes six drops, and the space counts as one of them.
    // With the first measurement of the full text that makes 7.
    Reduce(55, "Snare Drum", GraphicsContext::kReductionEnd);
    EXPECT_EQ(context.GetMeasureCount(), 7); // once, then after each drop
}

// The middle form joins equal lengths from both ends with three separate dots, which are 30 wide,
// not with the single ellipsis of the end form. At width 75 "ab...ij" is 70 and fits, while
// "abc...hij" is 90 and does not. When no candidate fits, the bare dots are returned, even at
// width 20 where they are too wide themselves.
TEST_F(ReduceString, MiddleKeepsBothEndsAroundAnEllipsis)
{
    struct Case
    {
        float width;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {20, "abc", "..."},                  // under four characters
        {20, "abcdefghij", "..."},           // the first candidate is too wide
        {75, "abcdefghij", "ab...ij"},       // 7 wide fits, 9 does not
        {95, "abcdefghij", "abc...hij"},     // "abcd...ghij" is 110 wide
        {105, "abcdefghij", "abcdefghij"},   // fits unshortened
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
        EXPECT_EQ(Reduce(c.width, c.text, GraphicsContext::kReductionMiddle), SString(c.expected));
    }
    // Measured once, then once per halving step, never per character.
    Reduce(75, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", GraphicsContext::kReductionMiddle);
    // The text has 52 characters. One measurement is for the full text and five are for the
    // halving search, where trying each length in turn would cost more as texts grow.
    EXPECT_EQ(context.GetMeasureCount(), 6);
    // Values out of range shorten in the middle as well.
    EXPECT_EQ(Reduce(75, "abcdefghij", static_cast<GraphicsContext::eStringReductionAlgorithm>(7)), SString("ab...ij"));
}

// A text exactly as wide as the area counts as fitting, so the comparison has to include equality.
// The widths are multiples of 10 and exact in float, so the test does not hang on rounding.
TEST_F(ReduceString, MiddleTakesAnExactFit)
{
    // n = 10: the first candidate keeps 2 from each end, 7 characters wide.
    EXPECT_EQ(Reduce(70, "abcdefghij", GraphicsContext::kReductionMiddle), SString("ab...ij"));
    // n = 20: 5, then 7 from each end; 7 + 3 + 7 = 17 wide fits exactly.
    EXPECT_EQ(Reduce(170, "abcdefghijklmnopqrst", GraphicsContext::kReductionMiddle), SString("abcdefg...nopqrst"));
}

// The numbers match the plain ASCII case: ten characters at width 75 keep two from each end. Here
// those two are four bytes, so an index counted in bytes would give a shorter text or split a
// character.
TEST_F(ReduceString, MiddleCutsBetweenWholeCharacters)
{
    // Ten two-byte characters: counted and cut as characters, not bytes.
    const std::string e = "\xC3\xA9";
    std::string text;
    for (int i = 0; i < 10; ++i) text += e;
    const SString reduced = Reduce(75, text.c_str(), GraphicsContext::kReductionMiddle);
    EXPECT_TRUE(reduced.IsValidUTF8());
    EXPECT_EQ(reduced, SString((e + e + "..." + e + e).c_str()));
    // The literal is broken after each \xAC because a hex escape takes in as many hex digits as
    // follow, and the b after it is one. The text is ten characters long but 14 bytes, and the
    // three-byte character is kept whole on both sides of the dots.
    const SString mixed = Reduce(75, "a\xE2\x82\xAC" "bcdefg\xE2\x82\xAC" "h", GraphicsContext::kReductionMiddle);
    EXPECT_EQ(mixed, SString("a\xE2\x82\xAC...\xE2\x82\xAC" "h"));
}

TEST_F(ReduceString, NoneAndTheWrappersAndTheBaseClass)
{
    // With no reduction the text comes back whole, however narrow the area is.
    EXPECT_EQ(Reduce(1, "Snare Drum", GraphicsContext::kReductionNone), SString("Snare Drum"));
    // Starts with other content to show that the output parameter is replaced and not appended to.
    SString out("old");
    context.ReduceStringToFillTextArea(60, SString("Snare Drum"), out, font, GraphicsContext::kReductionLessUsed);
    EXPECT_EQ(out, SString("SnrDrm"));
    // The float width form. At 55.5 the four letters and the ellipsis, 50 wide, fit, and five
    // letters would need 60.
    context.ReduceStringToFillTextArea(55.5f, SString("Snare Drum"), out, font, GraphicsContext::kReductionEnd);
    EXPECT_EQ(out, SString("Snar\xE2\x80\xA6"));

    // No measure: every text fits.
    GraphicsContext base;
    // The base class reports an extent of 0 by 0 for text. Because an exact fit is accepted, even
    // an area of width 0 then takes the full text, whichever algorithm is asked for.
    EXPECT_EQ(base.GetTextExtent(SString("Kick"), font), TSize<int>(0, 0));
    for (auto algorithm : {GraphicsContext::kReductionLessUsed, GraphicsContext::kReductionMiddle,
                           GraphicsContext::kReductionEnd})
        EXPECT_EQ(base.ReduceStringToFillTextArea(0.0f, SString("Snare Drum"), font, algorithm), SString("Snare Drum"));
}

// A new primitive has to be built before use, so it starts out needing an update. That mark can be
// set and cleared again, while the deletion mark has only a setter without argument, and setting
// it twice is the same as setting it once.
TEST(CachedGraphicsPrimitive, MarksStartAndStay)
{
    VCtrl::CachedGraphicsPrimitive primitive;
    EXPECT_TRUE(primitive.NeedsUpdate());
    EXPECT_FALSE(primitive.NeedsDeletion());
    primitive.SetNeedsUpdate(false);
    EXPECT_FALSE(primitive.NeedsUpdate());
    primitive.SetNeedsUpdate(true);
    EXPECT_TRUE(primitive.NeedsUpdate());
    primitive.SetNeedsDeletion();
    primitive.SetNeedsDeletion();
    EXPECT_TRUE(primitive.NeedsDeletion());
}

// The context owns the objects and callers hold weak handles, so a handle can expire while the
// caller still has it and has to be locked and checked before use.
TEST(GraphicsContextCache, HandlesAreWeakAndDestroyOfAnExpiredOneDoesNothing)
{
    RecordingGraphicsContext context;
    const auto map = context.CreateGradientMap();
    const auto other = context.CreateGradientMap();
    const auto path = context.CreateGraphicsPath();
    ASSERT_FALSE(map.expired());
    EXPECT_EQ(context.GetGradientMaps().size(), 2u);
    // Destroying drops the context's reference. Nothing else owns the map, so the handle expires
    // at once.
    context.Destroy(map);
    EXPECT_TRUE(map.expired());
    // The second call passes a handle that now locks to null. It must match nothing in the list,
    // and the checks below show that the other map is still there.
    context.Destroy(map);
    EXPECT_EQ(context.GetGradientMaps().size(), 1u);
    EXPECT_EQ(context.GetGradientMaps()[0], other.lock());
    context.Destroy(path);
    EXPECT_TRUE(path.expired());
    context.Destroy(path);
    EXPECT_TRUE(context.GetPaths().empty());

    GraphicsContext base;
    // The base class gives back an empty handle for a transformed path, so callers have to check
    // the result before using it.
    EXPECT_TRUE(base.CreateTransformedGraphicsPath(base.CreateGraphicsPath(), {}).expired());
}

// Marking an object only flags it; the removal waits for Uninitialize. Until then a handle still
// locks, so an object marked in the middle of drawing stays usable for that pass. Paths, gradient
// maps and text layouts are each swept in the same way.
TEST(GraphicsContextCache, UninitializeSweepsOnlyMarkedObjectsAndKeepsOrder)
{
    RecordingGraphicsContext context;
    // These handles are weak, so holding them here does not keep a swept object alive.
    std::vector<std::weak_ptr<VCtrl::GraphicsContextPath>> paths;
    std::vector<std::weak_ptr<GradientMap>> maps;
    std::vector<std::weak_ptr<VCtrl::TextLayout>> layouts;
    for (int i = 0; i < 4; ++i)
    {
        paths.push_back(context.CreateGraphicsPath());
        maps.push_back(context.CreateGradientMap());
        layouts.push_back(context.AddTextLayout());
    }
    context.Initialize(nullptr, nullptr, {100, 50}, 2.0f);
    EXPECT_TRUE(context.IsInitialized());
    EXPECT_EQ(context.GetContextSize(), TSize<int>(100, 50));
    EXPECT_EQ(context.GetScalingFactor(), 2.0f);
    // Marking 0 and 2 puts a removal at the front and another between survivors. A sweep that
    // skips an element after erasing, or that swaps the last one into the gap, would leave the
    // wrong objects or the wrong order.
    for (int i : {0, 2})
    {
        paths[i].lock()->SetNeedsDeletion();
        maps[i].lock()->SetNeedsDeletion();
        layouts[i].lock()->SetNeedsDeletion();
    }
    context.Uninitialize();
    EXPECT_FALSE(context.IsInitialized());
    // Asserted before the list is indexed, so a wrong count ends the test instead of reading past
    // the end. The former elements 1 and 3 have to arrive at 0 and 1.
    ASSERT_EQ(context.GetPaths().size(), 2u);
    EXPECT_EQ(context.GetPaths()[0], paths[1].lock());
    EXPECT_EQ(context.GetPaths()[1], paths[3].lock());
    ASSERT_EQ(context.GetGradientMaps().size(), 2u);
    EXPECT_EQ(context.GetGradientMaps()[0], maps[1].lock());
    EXPECT_EQ(context.GetGradientMaps()[1], maps[3].lock());
    ASSERT_EQ(context.GetTextLayouts().size(), 2u);
    EXPECT_EQ(context.GetTextLayouts()[0], layouts[1].lock());
    EXPECT_EQ(context.GetTextLayouts()[1], layouts[3].lock());
}

// Two levels of clearing. ReleaseResources ends the paths and gradient maps, whether marked or
// not, but leaves text layouts alone, and ClearAllCaches ends the layouts too. Handles to paths
// and maps must be made anew after either call.
TEST(GraphicsContextCache, ReleaseResourcesKeepsTextLayoutsAndClearAllCachesDoesNot)
{
    RecordingGraphicsContext context;
    const auto path = context.CreateGraphicsPath();
    const auto map = context.CreateGradientMap();
    const auto layout = context.AddTextLayout();
    context.ReleaseResources();
    EXPECT_TRUE(path.expired());
    EXPECT_TRUE(map.expired());
    EXPECT_FALSE(layout.expired());
    // Puts a path back so that ClearAllCaches has one to remove. The returned handle can be
    // ignored because the context owns the path.
    context.CreateGraphicsPath();
    context.ClearAllCaches();
    EXPECT_TRUE(layout.expired());
    EXPECT_TRUE(context.GetPaths().empty());
}

class TestGradient : public VCtrl::PlatformGradient
{
};

// Setting the stops again on every repaint must not cost a rebuild, so the map compares the new
// list with its own and keeps the platform gradient if they are equal. Positions, colours and the
// number of stops all take part in the comparison.
TEST(GradientMap, EqualStopsKeepThePlatformGradient)
{
    const GradientMap::StopList stops = {{0.0f, kRed}, {0.5f, kBlue}, {1.0f, kRed}};
    GradientMap map;
    EXPECT_TRUE(map.NeedsUpdate());
    map.SetGradientStopPoints(stops);
    map.SetPlatformGradient(std::make_unique<TestGradient>());
    EXPECT_FALSE(map.NeedsUpdate());
    // A plain pointer, kept only for comparing identity, as the map goes on owning the gradient.
    const VCtrl::PlatformGradient* built = map.GetPlatformGradient().get();
    map.SetGradientStopPoints(stops);
    EXPECT_FALSE(map.NeedsUpdate());
    EXPECT_EQ(map.GetPlatformGradient().get(), built);

    // One alpha changed.
    GradientMap::StopList changed = stops;
    // The smallest possible change, alpha 128 to 129 in the middle stop, shows that alpha is part
    // of the comparison.
    changed[1].second = SColour(0, 0, 255, 129);
    map.SetGradientStopPoints(changed);
    EXPECT_TRUE(map.NeedsUpdate());
    EXPECT_EQ(map.GetGradientStopPoints()[1].second.iAlpha(), 129);
    // A different count.
    map.SetPlatformGradient(std::make_unique<TestGradient>());
    // The one stop here equals the first of the old list, so a comparison that stopped at the
    // shorter list would wrongly call them equal. The gradient set just before cleared the update
    // mark, which leaves the count as the only cause.
    map.SetGradientStopPoints({{0.0f, kRed}});
    EXPECT_TRUE(map.NeedsUpdate());
}

// NaN compares unequal to itself, so setting the same NaN list twice counts as a change. That
// costs a rebuild on each set, but no gradient built from other stops is kept by mistake.
TEST(GradientMap, ANaNPositionIsNeverEqualAndNoGradientMeansNeedsUpdate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GradientMap map;
    map.SetGradientStopPoints({{nan, kRed}});
    map.SetPlatformGradient(std::make_unique<TestGradient>());
    map.SetGradientStopPoints({{nan, kRed}});
    EXPECT_TRUE(map.NeedsUpdate());

    GradientMap fresh;
    fresh.SetGradientStopPoints({{0.0f, kRed}});
    // Clearing the mark by hand is not enough: without a platform gradient there is nothing to
    // draw with, so the map still asks for an update.
    fresh.SetNeedsUpdate(false);
    EXPECT_TRUE(fresh.NeedsUpdate());
    // Null is accepted and leaves the map without a gradient, so unlike setting a real one it does
    // not satisfy the update.
    fresh.SetPlatformGradient(nullptr);
    EXPECT_TRUE(fresh.NeedsUpdate());
    EXPECT_EQ(fresh.GetPlatformGradient(), nullptr);
}

// The style map is keyed by number, 0 for Blurred and 1 for Solid, and its names have to agree
// with ToString. A new style needs an entry in both, and the size check here has to change with
// it.
TEST(ShadowMap, StyleNames)
{
    EXPECT_EQ(ShadowMap::ToString(ShadowMap::Blurred), SString("Blurred"));
    EXPECT_EQ(ShadowMap::ToString(ShadowMap::Solid), SString("Solid"));
    const auto names = ShadowMap::CreateShadowStyleMap();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names.at(0), SString("Blurred"));
    EXPECT_EQ(names.at(1), SString("Solid"));
}

} // namespace
