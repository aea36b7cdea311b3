// The progress bar, the plots, the histogram and the image view in a
// headless root: the bar's looping animation and its removal from the root,
// the plots' chunks and offscreen segments read back as pixels, the
// histogram's mouse and wheel, and the image view's drawing and drops.
#include "Animation.h"
#include "CtrlHistogram.h"
#include "CtrlImageView.h"
#include "CtrlPlot.h"
#include "CtrlPolyPlot.h"
#include "CtrlProgressBar.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "ToolRunner.h"
#include "VColour.h"
#include "ValueControlProbe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlHistogram;
using VCtrl::CtrlImageView;
using VCtrl::CtrlPlot;
using VCtrl::CtrlPolyPlot;
using VCtrl::CtrlProgressBar;
using VCtrl::CtrlStyle;
using VCtrl::GraphicsPoint;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::VColour;
using VCtrl::VImage;
using VCtrl::TestSupport::CallsNamed;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

// Gives a braced list the vector type of a recorded call's arguments, so the two can be compared
// directly.
std::vector<float> Args(std::initializer_list<float> values) { return values; }

using Displays = VCtrl::TestSupport::ValueControlTest;

// The premultiplied ARGB pixel of an image at device pixel (x, y).
uint32_t PixelOf(const VImage& image, int x, int y)
{
    // Rows are found by the stride in bytes, which may exceed four times the width. With a stride
    // of 160, pixel (2, 3) starts at byte 3 * 160 + 2 * 4 = 488. Shifting the result right by 24
    // leaves its alpha.
    cairo_surface_t* s = image.GetPlatformHandle();
    // Cairo may still hold drawing back; the flush makes the memory current before it is read
    // directly.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s) + 4 * x);
}

// The control drawn alone into an image of its size.
VObjectRef<VImage> Render(Ctrl& control)
{
    // The image is fetched after StopDrawing, once the drawing is complete. The control's Draw is
    // called directly, so neither the parent nor its siblings leave pixels in the result.
    VCtrl::OffscreenGraphicsContext offscreen;
    EXPECT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(control.Width()), static_cast<unsigned>(control.Height()),
                                       1.0f, 0, 0));
    control.Draw(*offscreen.GetGraphicsContext());
    EXPECT_TRUE(offscreen.StopDrawing());
    return offscreen.GetImage();
}

// --- Progress bar -----------------------------------------------------------------

TEST_F(Displays, TheProgressBarClampsItsValueAndRedrawsOnlyWhenItMoves)
{
    auto bar = Make<CtrlProgressBar>({0, 0, 100, 12});
    EXPECT_EQ(bar->FloatValue(), 0.5f);
    struct Case
    {
        float in, out;
    };
    // NAN has its own case because each ordered comparison with it is false, so a clamp made of
    // plain comparisons can let it through. The last case leaves 0.25 behind for the redraw check
    // below.
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{NAN, 0.0f}, Case{0.25f, 0.25f}})
    {
        bar->SetValue(c.in);
        EXPECT_EQ(bar->GetValue(), c.out) << c.in;
        EXPECT_EQ(static_cast<Ctrl&>(*bar).GetValue(), c.out) << "the base control reads the same";
    }
    // The bar already stands at 0.25, so setting 0.25 again must not ask for a redraw.
    const int before = bar->invalidations;
    bar->SetValue(0.25f);
    EXPECT_EQ(bar->invalidations, before);
    // None of the calls above told the listeners: SetValue changes the bar silently.
    EXPECT_EQ(m_log.Count(CtrlEvent::eValueChanged), 0);

    bar->StartAnimation(2.5f);
    EXPECT_FALSE(bar->IsAnimationPending()) << "determinate: nothing";
    EXPECT_EQ(m_root->AnimationCount(), 0u);
}

TEST_F(Displays, AnIndeterminateBarLoopsEveryTwoAndAHalfSecondsOnceInARoot)
{
    RootDriver drive(*m_root);
    auto bar = MakeRef<CtrlProgressBar>();
    bar->SetIndeterminate(true);
    bar->SetRect(0, 0, 100, 12);
    bar->StartAnimation(CtrlProgressBar::kLoopSeconds);
    EXPECT_TRUE(bar->IsAnimationPending()) << "no root yet";
    // Joining a root is what turns the waiting request into a running loop.
    m_parent->AddChild(bar.get());
    EXPECT_FALSE(bar->IsAnimationPending());
    EXPECT_EQ(m_root->AnimationCount(), 1u);

    // Two cycles and a bit: the value climbs through each cycle and wraps.
    drive.Tick(2);
    // A wrap is counted when the value falls from one tick to the next, so an unchanged value does
    // not count. Two falls mean two completed cycles.
    int wraps = 0;
    float last = bar->GetValue();
    for (int i = 0; i < 160; ++i)
    {
        drive.Tick();
        const float v = bar->GetValue();
        if (v < last) ++wraps;
        last = v;
        EXPECT_LE(m_root->AnimationCount(), 1u) << "never a second loop";
    }
    EXPECT_EQ(wraps, 2);
    EXPECT_EQ(m_root->AnimationCount(), 1u);

    // Starting again replaces the loop.
    bar->StartAnimation(CtrlProgressBar::kLoopSeconds);
    bar->StartAnimation(CtrlProgressBar::kLoopSeconds);
    EXPECT_EQ(m_root->AnimationCount(), 1u);

    // Leaving the root takes the loop with it; back in, none restarts by
    // itself until asked.
    m_parent->RemoveChild(bar.get());
    // Both sides are checked: the root no longer runs the animation, and the bar no longer holds
    // it.
    EXPECT_EQ(m_root->AnimationCount(), 0u);
    EXPECT_EQ(bar->GetAnimation(), nullptr);
    m_parent->AddChild(bar.get());
    bar->StartAnimation(CtrlProgressBar::kLoopSeconds);
    EXPECT_EQ(m_root->AnimationCount(), 1u);

    // Destroyed with its panel while looping: the root holds nothing that
    // calls back into it (ASan watches the ticks below).
    auto panel = MakeRef<VCtrl::CtrlPanel>();
    panel->Init(3, {0, 0, 200, 40}, m_root.get());
    {
        // The local reference ends with this block, so afterwards the bar lives on through its
        // panel alone and is destroyed together with it.
        auto other = MakeRef<CtrlProgressBar>();
        other->SetIndeterminate(true);
        other->Init(4, {0, 0, 100, 12}, panel.get());
        other->StartAnimation(1.0f);
    }
    // One loop is the first bar's, the other belongs to the bar in the panel. Once the panel is
    // gone, the count falls back to the first bar's.
    EXPECT_EQ(m_root->AnimationCount(), 2u);
    m_root->RemoveChild(panel.get());
    panel = nullptr;
    EXPECT_EQ(m_root->AnimationCount(), 1u);
    drive.Tick(90);
}

TEST_F(Displays, SwitchingIndeterminateOnLoopsOnceAndOffHandsTheBarBackToItsValue)
{
    RootDriver drive(*m_root);
    auto bar = MakeRef<CtrlProgressBar>();
    bar->SetRect(0, 0, 100, 12);
    // Unlike the test above, this one makes no StartAnimation call: the switch itself asks for the
    // loop, which waits until the bar has a root.
    bar->SetIsIndeterminate(true);
    EXPECT_TRUE(bar->IsIndeterminate());
    EXPECT_TRUE(bar->IsAnimationPending()) << "no root yet";
    m_parent->AddChild(bar.get());
    ASSERT_NE(bar->GetAnimation(), nullptr);
    // The duration is in milliseconds, so 2500 is the loop of two and a half seconds.
    EXPECT_EQ(bar->GetAnimation()->GetDuration(), 2500.0f);
    EXPECT_EQ(m_root->AnimationCount(), 1u);

    // An owner repeats the state on every progress report: the loop runs on.
    drive.Tick(20);
    // The animation and the value reached are both kept for comparison. A restart would show as
    // another animation object or as a value thrown back to the start.
    const auto running = bar->GetAnimation();
    const float reached = bar->GetValue();
    EXPECT_GT(reached, 0.0f);
    bar->SetIsIndeterminate(true);
    EXPECT_EQ(bar->GetAnimation(), running);
    EXPECT_EQ(bar->GetValue(), reached);
    EXPECT_EQ(m_root->AnimationCount(), 1u);

    // Off: nothing moves the bar any more, so the reported fraction stays.
    bar->SetIsIndeterminate(false);
    EXPECT_EQ(bar->GetAnimation(), nullptr);
    EXPECT_EQ(m_root->AnimationCount(), 0u);
    // The ticks after this call would overwrite 0.75 if any animation were still driving the bar.
    bar->SetValue(0.75f);
    drive.Tick(30);
    EXPECT_EQ(bar->GetValue(), 0.75f);

    // Switched on and off before it ever reached a root: nothing waits.
    auto loose = MakeRef<CtrlProgressBar>();
    // Switching on leaves a waiting request and switching off has to withdraw it, or joining the
    // root would start a loop on a determinate bar.
    loose->SetIsIndeterminate(true);
    loose->SetIsIndeterminate(false);
    EXPECT_FALSE(loose->IsAnimationPending());
    m_parent->AddChild(loose.get());
    EXPECT_EQ(m_root->AnimationCount(), 0u);
}

TEST_F(Displays, TheBarAndTheSpinnerDrawTheirGeometry)
{
    struct Case
    {
        const char* name;
        TRect<int> rect;
        bool indeterminate;
        float value;
        // Compared as the beginning of a recorded call's text.
        std::string expected; // the call that draws the value
    };
    // At 0.5 the bar covers 50 of 100 pixels; an inset of 2 and half a pixel on both sides leaves
    // 50 - 4 - 1 = 45, and without the inset 49. The indeterminate segment runs from 30 to 70
    // before the same 5 pixels go. No style is set: the square rectangle makes the spinner. Its
    // arc starts at 270 and spans 0.25 * 360 = 90 degrees; the indeterminate one starts at those
    // 90 and spans 30.
    const Case cases[] = {
        {"determinate, inset 2", {0, 0, 100, 12}, false, 0.5f, "DrawRectSolid(2.5, 2.5, 45, 7)"},
        {"6 high: no inset", {0, 0, 100, 6}, false, 0.5f, "DrawRectSolid(0.5, 0.5, 49, 5)"},
        {"indeterminate segment", {0, 0, 100, 12}, true, 0.5f, "DrawRectSolid(32.5, 2.5, 35, 7)"},
        {"spinner", {0, 0, 40, 40}, false, 0.25f, "DrawArc(0.5, 0.5, 39, 39, 270, 90, 1)"},
        {"indeterminate spinner", {0, 0, 40, 40}, true, 0.25f, "DrawArc(0.5, 0.5, 39, 39, 90, 30, 1)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto bar = MakeRef<CtrlProgressBar>();
        bar->SetRect(c.rect);
        bar->SetIndeterminate(c.indeterminate);
        bar->SetValue(c.value);
        RecordingGraphicsContext g;
        bar->Draw(g);
        // Searching backwards from position 0 can match only at the start, so the test below
        // accepts a call with further text after the expected part.
        bool found = false;
        for (const RecordedCall& call : g.GetCalls())
            found = found || call.ToString().rfind(c.expected, 0) == 0;
        EXPECT_TRUE(found) << testing::PrintToString(g.GetLog());
    }
    // Nothing left to draw: no bar at all.
    for (auto [indeterminate, value] : {std::pair{true, 0.0f}, std::pair{false, 0.02f}})
    {
        auto bar = MakeRef<CtrlProgressBar>();
        bar->SetRect(0, 0, 100, 12);
        bar->SetIndeterminate(indeterminate);
        // At 0.02 the determinate bar covers 2 of its 100 pixels, fewer than the 5 that the insets
        // take away, so no rectangle is left.
        bar->SetValue(value);
        RecordingGraphicsContext g;
        bar->DrawBar(g);
        EXPECT_TRUE(CallsNamed(g, "DrawRectSolid").empty() || indeterminate) << value;
    }
}

// --- Plots ------------------------------------------------------------------------

TEST_F(Displays, APlotHandsItsSeriesToTheContextInChunksSharingTheirEndPoints)
{
    auto plot = Make<CtrlPlot>({0, 0, 600, 100});
    auto xs = MakeRef<VFoundation::VFloatVector>(600u);
    auto ys = MakeRef<VFoundation::VFloatVector>(600u);
    for (unsigned i = 0; i < 600; ++i)
    {
        xs->SetElementAtIndexToValue(i, static_cast<float>(i));
        ys->SetElementAtIndexToValue(i, static_cast<float>(i % 7) / 7.0f);
    }
    auto series = MakeRef<CtrlPlot::Series>();
    series->AddObject(ys);
    // The range equals the plot's width in pixels, so one x unit is about one pixel.
    plot->SetXRange(0.0f, 600.0f);
    RecordingGraphicsContext g;
    plot->SetSeries(series);
    plot->Draw(g);
    EXPECT_TRUE(CallsNamed(g, "DrawPolyLine").empty()) << "no x values";

    plot->SetXValues(xs);
    g.ClearLog();
    plot->Draw(g);
    const auto chunks = CallsNamed(g, "DrawPolyLine");
    // Chunks hold at most 256 points and share one with their neighbour: 0 to 255, 255 to 510 and
    // 510 to 599, the last being 90 points. Without the shared point the line would have a gap
    // between chunks. Each point adds two arguments, x and then y.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].args.size(), 2u * 256);
    EXPECT_EQ(chunks[1].args.size(), 2u * 256);
    EXPECT_EQ(chunks[2].args.size(), 2u * 90);
    // Index 255 ends the first chunk and starts the second; 510 the same.
    EXPECT_EQ(chunks[0].args[2 * 255], chunks[1].args[0]);
    // Argument 2 * 255 is the x of a chunk's last point, and argument 0 the x of the next chunk's
    // first.
    EXPECT_EQ(chunks[1].args[2 * 255], chunks[2].args[0]);
    // The class style: Red, inset 2; x 0 lands on the inset, y 0 on the bottom inset.
    EXPECT_EQ(chunks[0].colours, std::vector<SColour>{SColour(VColour::Red())});
    // The plot is 100 high and y grows downwards, so a value of 0 lies at 100 - 2 = 98.
    EXPECT_EQ(chunks[0].args[0], 2.0f);
    EXPECT_EQ(chunks[0].args[1], 98.0f);

    // A colour entry wins; the cursor line only with the option.
    auto colours = MakeRef<CtrlPlot::Colours>();
    colours->AddObject(MakeRef<VColour>(SColour(VColour::Teal())));
    plot->SetSeriesColours(colours);
    // The cursor ignores the inset: it stands at 150 and runs over the full height from 0 to 100.
    // Scaled like the series, it would stand at 2 + 150 * 596 / 600 = 151.
    plot->SetCursorX(150.0);
    plot->SetStyleAttribute(VCtrl::CtrlPlotStyle::optShowXCursorPos, true);
    g.ClearLog();
    plot->Draw(g);
    EXPECT_EQ(CallsNamed(g, "DrawPolyLine")[0].colours, std::vector<SColour>{SColour(VColour::Teal())});
    const auto cursor = CallsNamed(g, "DrawLine");
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].args, Args({150, 0, 150, 100}));

    // One x value: no line, and x values without series: no cursor either.
    plot->SetXValues(MakeRef<VFoundation::VFloatVector>(1u));
    g.ClearLog();
    plot->Draw(g);
    EXPECT_TRUE(CallsNamed(g, "DrawPolyLine").empty());
    // The option for the cursor line is still on here, so its absence below comes from the missing
    // series.
    plot->SetSeries(VObjectRef<CtrlPlot::Series>());
    g.ClearLog();
    plot->Draw(g);
    EXPECT_TRUE(CallsNamed(g, "DrawLine").empty());
}

std::vector<GraphicsPoint> Ramp(int n, float height, int phase)
{
    // One point per pixel: a saw tooth whose teeth are 5 pixels long.
    std::vector<GraphicsPoint> points;
    // With height 30 and phase 0 the points run 28, 24, 20, 16, 12 and start over. Raising the
    // phase by one gives each column the value its right neighbour had, so the picture moves left
    // by exactly one pixel.
    for (int k = 0; k < n; ++k) points.push_back({static_cast<float>(k), height - static_cast<float>((k + phase) % 5) * 4.0f - 2.0f});
    return points;
}

TEST_F(Displays, APolyPlotCachesItsPictureAsOverlappingSegmentsAndScrollsThem)
{
    auto plot = Make<CtrlPolyPlot>({0, 0, 35, 30});
    plot->AddLine(Ramp(35, 30.0f, 0), SColour(VColour::White()), 1.0f);
    // There is one line, at index 0, so an update of index 1 is refused.
    EXPECT_FALSE(plot->UpdateLine(1, Ramp(35, 30.0f, 0), true));
    plot->SetUsesSegmentedImageCaching(true, 10);
    plot->SetUsesSegmentedImageCaching(true, 20);
    EXPECT_EQ(plot->GetSegmentWidth(), 10) << "already caching: the width stays";

    RecordingGraphicsContext g;
    plot->Draw(g);
    // A plot 35 wide needs four segments of 10, the last one reaching past the right edge. Each
    // image is 12 wide: its 10 columns and the 2 that overlap the next segment.
    ASSERT_EQ(plot->GetSegments().size(), 4u) << "x = 0, 10, 20, 30";
    for (const auto& segment : plot->GetSegments()) EXPECT_EQ(segment->GetWidth(), 12u);
    const auto blits = CallsNamed(g, "DrawImage");
    ASSERT_EQ(blits.size(), 4u);
    // Argument 4 is the x at which a segment is placed: 0, 10, 20 and 30.
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(blits[k].args[4], 10.0f * static_cast<float>(k));

    // The segments hold the line where it runs: a point inside the second
    // segment and one in its 2-pixel overlap with the first.
    const VImage& first = *plot->GetSegments()[0];
    const VImage& second = *plot->GetSegments()[1];
    // Columns 10 and 11 lie in both images: at the end of the first and, less 10, at the start of
    // the second. The line is at y 28 and 24 there, and any alpha above zero shows that it was
    // drawn.
    for (int x : {10, 11})
    {
        const int y = static_cast<int>(30.0f - static_cast<float>(x % 5) * 4.0f - 2.0f);
        EXPECT_NE(PixelOf(first, x, y) >> 24, 0u) << "first segment, column " << x;
        EXPECT_NE(PixelOf(second, x - 10, y) >> 24, 0u) << "second segment, column " << x - 10;
    }

    // Each update moves the picture one pixel left; the tenth makes a new
    // segment due, rendered at the right edge.
    const VImage* oldSecond = plot->GetSegments()[1].get();
    // Nine steps stay within one segment width, so the existing images are just placed further
    // left, the first one at -9.
    for (int i = 1; i <= 9; ++i) plot->UpdateLine(0, Ramp(35, 30.0f, i), true);
    g.ClearLog();
    plot->Draw(g);
    EXPECT_EQ(CallsNamed(g, "DrawImage")[0].args[4], -9.0f);
    EXPECT_FALSE(plot->IsNewSegmentDue());
    plot->UpdateLine(0, Ramp(35, 30.0f, 10), true);
    // The update only marks the segment as due; the next Draw renders it. By then the plot has
    // moved a full 10 pixels, so the leftmost image drops out, the count stays at four and the
    // offset returns to 0.
    EXPECT_TRUE(plot->IsNewSegmentDue());
    g.ClearLog();
    plot->Draw(g);
    ASSERT_EQ(plot->GetSegments().size(), 4u);
    // Same object as before: the remaining segments are kept and not drawn anew.
    EXPECT_EQ(plot->GetSegments()[0].get(), oldSecond) << "the leftmost one dropped";
    EXPECT_EQ(CallsNamed(g, "DrawImage")[0].args[4], 0.0f);

    plot->ClearLines();
    EXPECT_TRUE(plot->GetSegments().empty());
}

TEST_F(Displays, AFilledPolyPlotFillsBelowItsLineBeforeTheOutline)
{
    auto plot = Make<CtrlPolyPlot>({0, 0, 50, 40});
    plot->AddLine({{0, 40}, {25, 10}, {50, 40}}, SColour(VColour::Navy()), SColour(VColour::Gold()), 2.0f);
    RecordingGraphicsContext g;
    plot->Draw(g);
    // Keeping just the DrawPoly calls leaves backgrounds and borders out of the comparison. The
    // order matters because a fill drawn second would cover the inner half of the outline.
    std::vector<std::string> names;
    for (const RecordedCall& c : g.GetCalls())
        if (c.name.rfind("DrawPoly", 0) == 0) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"DrawPolyLineSolid", "DrawPolyLine"}));
}

// --- Histogram --------------------------------------------------------------------

TEST_F(Displays, TheHistogramSetsItsValueByClickDragAndWheelAndTellsEveryChange)
{
    // Press and drag points are relative to the control's own corner; the loop adds the corner to
    // get root coordinates.
    struct Case
    {
        const char* name;
        TRect<int> rect;
        bool styled;
        int modifiers;
        TPoint<int> press;
        TPoint<int> to;
        float afterPress, afterDrag;
    };
    const float shift = CtrlEvent::kShift;
    // A press sets the value from the position: 25 pixels down a height of 100 gives 0.75. A drag
    // then adds its distance over a divisor: 90 without a style, 200 with one, ten times as much
    // with Shift. Sideways, 18 pixels to the right add 18 / 90 = 0.2. In the last case 0.9 + 70 /
    // 90 passes the end and is held at 1.
    const Case cases[] = {
        {"vertical click and a drag up, no style", {100, 100, 20, 100}, false, 0, {10, 25}, {10, 5}, 0.75f,
         0.75f + 20.0f / 90.0f},
        {"with Shift alone, ten times finer", {100, 100, 20, 100}, false, int(shift), {10, 25}, {10, 5}, 0.75f,
         0.75f + 20.0f / 900.0f},
        {"with a style: its macro scalar", {100, 100, 20, 100}, true, 0, {10, 50}, {10, 30}, 0.5f,
         0.5f + 20.0f / 200.0f},
        {"with a style and Shift: its micro scaler", {100, 100, 20, 100}, true, int(shift), {10, 50}, {10, 30}, 0.5f,
         0.5f + 20.0f / 2000.0f},
        {"horizontal: right raises it", {100, 100, 100, 20}, false, 0, {40, 10}, {58, 10}, 0.4f, 0.6f},
        {"a drag past the end clamps", {100, 100, 20, 100}, false, 0, {10, 10}, {10, -60}, 0.9f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto h = Make<CtrlHistogram>(c.rect);
        if (c.styled) h->SetStyle(MakeRef<CtrlStyle>());
        // Cleared after the control is made and styled, so that the count below covers the gesture
        // alone.
        m_log.events.clear();
        RootDriver drive(*m_root);
        drive.Hold(c.modifiers);
        const TPoint<int> at{c.rect.x + c.press.x, c.rect.y + c.press.y};
        drive.Move(at);
        drive.Press(at);
        EXPECT_NEAR(h->FloatValue(), c.afterPress, 1e-5f);
        // The control is modal from press to release. That is how it still follows the last case's
        // drag, which ends 60 pixels above its top edge.
        EXPECT_TRUE(h->IsModal());
        drive.Move({c.rect.x + c.to.x, c.rect.y + c.to.y});
        EXPECT_NEAR(h->FloatValue(), c.afterDrag, 1e-5f);
        drive.Release({c.rect.x + c.to.x, c.rect.y + c.to.y});
        EXPECT_FALSE(h->IsModal());
        // The release must not send a third event.
        EXPECT_EQ(m_log.Count(CtrlEvent::eValueChanged), 2) << "the press and the drag step";
        // The cases use overlapping rectangles, so an earlier histogram left in place could take
        // the next case's mouse.
        m_parent->RemoveChild(h.get());
    }
    // A press outside the control (as a modal drag may report) clamps.
    auto h = Make<CtrlHistogram>({0, 0, 20, 100});
    // The handler is called directly with a point in the control's own coordinates, 30 pixels
    // above the top and then 30 below the bottom.
    h->OnMouseLButtonDown({10, -30}, 0);
    EXPECT_EQ(h->FloatValue(), 1.0f);
    h->OnMouseLButtonDown({10, 130}, 0);
    EXPECT_EQ(h->FloatValue(), 0.0f);
}

TEST_F(Displays, TheHistogramWheelsInBothOrientationsAndSetValueIsSilentAndUnclamped)
{
    for (TRect<int> rect : {TRect<int>(0, 0, 20, 100), TRect<int>(0, 0, 100, 20)})
    {
        auto h = Make<CtrlHistogram>(rect);
        h->SetValue(0.5f);
        m_log.events.clear();
        m_parent->wheels.clear();
        RootDriver drive(*m_root);
        // Two wheel units raise the value by 0.1 in both shapes.
        drive.Wheel({10, 10}, 2.0f);
        EXPECT_NEAR(h->FloatValue(), 0.6f, 1e-6f);
        EXPECT_EQ(m_log.Count(CtrlEvent::eValueChanged), 1);
        EXPECT_TRUE(m_parent->wheels.empty()) << "handled here";
        // Here 1.5 is kept as it is, unlike the values from a mouse drag, and the event count
        // stays at the one from the wheel.
        h->SetValue(1.5f);
        EXPECT_EQ(h->FloatValue(), 1.5f);
        EXPECT_EQ(m_log.Count(CtrlEvent::eValueChanged), 1);
        m_parent->RemoveChild(h.get());
    }
}

TEST_F(Displays, TheHistogramRelocksItsEdgeWhenItsShapeTurns)
{
    auto h = Make<CtrlHistogram>({0, 0, 20, 100});
    // The value puts a dividing line a quarter of the way up, at y 75. The lock edge picks the
    // side that is filled: Bottom fills the 25 pixels below the line, Top the 75 above it.
    h->SetValue(0.25f);
    EXPECT_EQ(h->GetRectForValue(), VCtrl::GraphicsRect(0, 75, 20, 25)) << "from the bottom";
    h->SetLockEdge(Ctrl::Top);
    EXPECT_EQ(h->GetRectForValue(), VCtrl::GraphicsRect(0, 0, 20, 75));
    h->SetRect(0, 0, 100, 20);
    // Turning the shape pairs Top with Right and Bottom with Left, in both directions. The
    // dividing line is now at x 25, so Right fills the 75 pixels beyond it and Left the 25 before
    // it.
    EXPECT_EQ(h->GetLockEdge(), Ctrl::Right);
    EXPECT_EQ(h->GetRectForValue(), VCtrl::GraphicsRect(25, 0, 75, 20));
    h->SetRect(0, 0, 20, 100);
    EXPECT_EQ(h->GetLockEdge(), Ctrl::Top);
    h->SetLockEdge(Ctrl::Bottom);
    h->SetRect(0, 0, 100, 20);
    EXPECT_EQ(h->GetLockEdge(), Ctrl::Left);
    EXPECT_EQ(h->GetRectForValue(), VCtrl::GraphicsRect(0, 0, 25, 20));
    h->SetRect(0, 0, 20, 100);
    EXPECT_EQ(h->GetLockEdge(), Ctrl::Bottom);
    // No edge (4) draws like Bottom, and turns like any other edge.
    h->SetLockEdge(static_cast<Ctrl::AxisResizeEdge>(4));
    EXPECT_EQ(h->GetRectForValue(), VCtrl::GraphicsRect(0, 75, 20, 25));

    RecordingGraphicsContext g;
    h->Draw(g);
    // Using at(0) makes a missing call fail the test by an exception, where a plain index would
    // read past the end.
    EXPECT_EQ(CallsNamed(g, "DrawPathSolid").at(0).colours,
              std::vector<SColour>{SColour(VColour::StandardControlHighlight())});
    EXPECT_EQ(CallsNamed(g, "DrawPath").size(), 1u);
}

// --- Image view -------------------------------------------------------------------

class ImageViews : public Displays
{
protected:
    void SetUp() override
    {
        Displays::SetUp();
        // The process id keeps parallel test processes from deleting each other's folder.
        m_folder = TestTools::TempPath("image-view-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        Displays::TearDown();
    }
    // A solid picture, saved as PNG when a name is given.
    VObjectRef<VImage> Picture(unsigned w, unsigned h, uint32_t argb, const char* name = nullptr)
    {
        // A failed save is recorded as a test failure, but the picture is still returned.
        auto image = MakeRef<VImage>(w, h);
        image->FillRect(0, 0, w, h, argb);
        if (name)
        {
            EXPECT_TRUE(VImage::SaveImage(SString(m_folder + "/" + name), image));
        }
        return image;
    }
    std::string m_folder;
};

TEST_F(ImageViews, AnImageIsStretchedOrCentredAtItsOwnSizeWithItsAlpha)
{
    auto view = Make<CtrlImageView>({0, 0, 80, 80});
    // A transparent fill and no border mean that any pixel read below comes from the image alone.
    view->SetStyleAttribute(CtrlStyle::colFill, SColour(0, 0, 0, 0));
    view->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
    view->SetImage(Picture(40, 20, 0xFFFF0000u));
    auto picture = Render(*view);
    EXPECT_EQ(PixelOf(*picture, 1, 1), 0xFFFF0000u) << "stretched over the corner";
    EXPECT_EQ(PixelOf(*picture, 78, 78), 0xFFFF0000u);

    view->m_stretch = false;
    // The spare room is halved on each axis: (80 - 40) / 2 = 20 and (80 - 20) / 2 = 30. The pixels
    // read next lie one inside and one outside that rectangle.
    EXPECT_EQ(view->ImageDestination(), VCtrl::GraphicsRect(20, 30, 40, 20));
    picture = Render(*view);
    EXPECT_EQ(PixelOf(*picture, 21, 31), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(*picture, 19, 31) >> 24, 0u) << "outside the centred image";
    EXPECT_EQ(PixelOf(*picture, 21, 29) >> 24, 0u);

    view->m_imageAlpha = 0.5f;
    picture = Render(*view);
    // Half of 255 is 127.5; the margin of 2 allows for rounding along the way.
    EXPECT_NEAR(static_cast<int>(PixelOf(*picture, 30, 40) >> 24), 128, 2);

    // Larger than the view: negative offsets, full size.
    view->SetRect(0, 0, 60, 60);
    view->SetImage(Picture(100, 100, 0xFF0000FFu));
    // The same halving with a larger image: (60 - 100) / 2 = -20, so the middle of the image
    // shows.
    EXPECT_EQ(view->ImageDestination(), VCtrl::GraphicsRect(-20, -20, 100, 100));

    view->SetDrawingCacheUID(SString("iv"));
    view->SetImage(VObjectRef<VImage>());
    // The layer's name carries the view's size and the missing image, so a cached picture from
    // another state does not pass for this one.
    EXPECT_EQ(view->GetLayerStateInfo().at(0).first.StdString(), "iv_60x60empty");
}

TEST_F(ImageViews, SetImageHoldsTheNewImageReleasesTheOldAndTakesTheAlpha)
{
    auto view = Make<CtrlImageView>({0, 0, 40, 40});
    auto first = Picture(4, 4, 0xFFFF0000u);
    auto second = Picture(8, 8, 0xFF00FF00u);
    // Taken before the view gets the image, so the checks below measure the view's own reference,
    // whatever else holds the image.
    const int32_t alone = first->RetainCount();
    view->SetImage(first, 0.4f);
    EXPECT_EQ(first->RetainCount(), alone + 1);
    EXPECT_EQ(view->GetAlpha(), 0.4f);

    const int before = view->invalidations;
    // An alpha of 0 has to be stored like any other value and not be taken for one left out.
    view->SetImage(second, 0.0f);
    EXPECT_EQ(view->GetImage().get(), second.get());
    EXPECT_EQ(first->RetainCount(), alone) << "the previous image is let go";
    EXPECT_EQ(view->GetAlpha(), 0.0f);
    EXPECT_GT(view->invalidations, before);
}

TEST_F(ImageViews, DropsOfImagesPathsAndDesktopFilesReplaceTheImage)
{
    Picture(16, 8, 0xFF00FF00u, "green.png");
    std::filesystem::create_directories(m_folder + "/sub");
    { std::FILE* f = std::fopen((m_folder + "/broken.png").c_str(), "w"); std::fputs("not a png", f); std::fclose(f); }
    auto view = Make<CtrlImageView>({10, 10, 80, 80});
    view->SetAlpha(0.3f);

    // One dropped object and the width of the image that the view should hold afterwards.
    struct Case
    {
        const char* name;
        VObjectRef<VFoundation::VObject> object;
        unsigned width; // 0: empty afterwards
    };
    // The widths 5 and 16 differ from the 3 of the starting picture, so an image left in place
    // cannot pass for a loaded one. Reading /dev/zero would never reach an end, so a view that
    // tried would hang here.
    const Case cases[] = {
        {"an image object", Picture(5, 5, 0xFF000000u), 5},
        {"a path of a real PNG", MakeRef<VString>(VString((m_folder + "/green.png").c_str())), 16},
        {"a path that loads nothing", MakeRef<VString>(VString((m_folder + "/broken.png").c_str())), 0},
        {"/dev/zero is never read", MakeRef<VString>(VString("/dev/zero")), 0},
        {"a folder", MakeRef<VString>(VString((m_folder + "/sub").c_str())), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with an image and a low alpha, so that both the replacement and the
        // reset to 1 can be seen, also when nothing loads.
        view->SetImage(Picture(3, 3, 0xFFFFFFFFu));
        view->SetAlpha(0.3f);
        // Acceptance does not depend on whether a path can be loaded: the broken file and the
        // folder are accepted too, and the drop then empties the view.
        EXPECT_TRUE(view->CanAcceptDraggedObject(nullptr, c.object.get()));
        EXPECT_TRUE(view->OnDroppedObject({5, 5}, 0, c.object.get(), nullptr));
        EXPECT_EQ(view->GetImage() ? view->GetImage()->GetWidth() : 0u, c.width);
        EXPECT_EQ(view->GetAlpha(), 1.0f);
    }
    // A drop without an object is the one refused while drops are on.
    EXPECT_FALSE(view->OnDroppedObject({5, 5}, 0, nullptr, nullptr));

    // A PNG dragged from the desktop becomes an image through the root's mapper.
    view->SetImage(VObjectRef<VImage>());
    auto& mapper = m_root->GetDragMapper();
    VFoundation::VObjectArrayTmpl<VString> files;
    files.AddObject(MakeRef<VString>(VString((m_folder + "/green.png").c_str())));
    // The point lies inside the view, which covers 10 to 90 on both axes, so the mapper should
    // pick it as the target.
    mapper.OnDragEnter({50, 50}, files, 1);
    EXPECT_EQ(mapper.GetDropTarget(), view.get());
    EXPECT_TRUE(mapper.OnDrop({50, 50}, 0));
    // Ends this drag, so that the next OnDragEnter starts without an old target.
    mapper.OnDragExit({50, 50});
    ASSERT_TRUE(view->GetImage());
    EXPECT_EQ(view->GetImage()->GetWidth(), 16u);

    // Drops off: every drop goes to the base, and no file maps.
    view->m_supportsDrops = false;
    // Emptied first, so that an image found after the drop could only have come from it.
    view->SetImage(VObjectRef<VImage>());
    auto image = Picture(5, 5, 0xFF000000u);
    EXPECT_FALSE(view->CanAcceptDraggedObject(nullptr, image.get()));
    view->OnDroppedObject({5, 5}, 0, image.get(), nullptr);
    EXPECT_FALSE(view->GetImage()) << "the base only tells the listeners";
    mapper.OnDragEnter({50, 50}, files, 1);
    EXPECT_EQ(mapper.GetDropTarget(), nullptr);
    mapper.OnDragExit({50, 50});

    // Out of the root the view leaves the mapper.
    view->m_supportsDrops = true;
    // Drops are on again at this point, so the missing target below comes from leaving the root.
    // The local reference keeps the view alive, so its destruction cannot be the cause.
    m_parent->RemoveChild(view.get());
    mapper.OnDragEnter({50, 50}, files, 1);
    EXPECT_EQ(mapper.GetDropTarget(), nullptr);
    mapper.OnDragExit({50, 50});
}

} // namespace
