// Paths (their operations as Cairo gets them), laid-out strings (when their
// layout is marked) and offscreen drawing into images.

#include "GraphicsContextPath.h"
#include "LayoutString.h"
#include "OffscreenGraphicsContext.h"
#include "PlatformCairo.h"
#include "VFont.h"
#include "VImage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using VCtrl::GraphicsContext;
using VCtrl::GraphicsContextPath;
using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::GraphicsSize;
using VCtrl::LayoutString;
using VCtrl::OffscreenGraphicsContext;
using VCtrl::SColour;
using VCtrl::TextLayout;
using VFoundation::SString;
using Op = VFoundation::Platform::CairoPathOp;

const SColour kRed(255, 0, 0, 255);

// Spells a path's operations as one letter each. The table is indexed by op.kind, so its order
// must follow the kinds of Op, and a new kind needs a letter here.
std::string Kinds(const GraphicsContextPath& path)
{
    static const char* const names[] = {"M", "L", "C", "A", "N", "R", "E", "Z"};
    std::string out;
    for (const Op& op : path.GetPlatformPath()->Ops()) out += names[op.kind];
    return out;
}

// The trace goes top-left, top-right, bottom-right, bottom-left, while the flags list bottom-left
// before bottom-right. In the second case the two square corners lose their arcs: MALALALALZZ
// without its second and fourth A is MALLALLZZ. With no round corner the whole shape becomes one
// rectangle operation.
TEST(GraphicsContextPath, RoundedRectanglesTraceTheirCornersClockwise)
{
    const GraphicsRect r(10, 20, 40, 30);
    struct Case
    {
        std::string name;
        bool corners[4]; // top-left, top-right, bottom-left, bottom-right
        std::string kinds;
    };
    for (const Case& c : {Case{"all", {true, true, true, true}, "MALALALALZZ"},
                          Case{"top-left and bottom-right", {true, false, false, true}, "MALLALLZZ"},
                          Case{"bottom-left only", {false, false, true, false}, "MLLLLALZZ"},
                          Case{"none", {false, false, false, false}, "R"}})
    {
        SCOPED_TRACE(c.name);
        GraphicsContextPath path;
        path.AddRoundedRect(r, 5.0f, c.corners);
        EXPECT_EQ(Kinds(path), c.kinds);
    }

    // The arcs of the full form, in order, all turning clockwise on screen.
    GraphicsContextPath path;
    path.AddRoundedRect(r, 5.0f);
    const auto& ops = path.GetPlatformPath()->Ops();
    // The rectangle starts on its left edge, one radius below the top: 10, 20 + 5. The arc centres
    // below lie 5 inside each corner, for example 45, 45 for the bottom-right corner at 50, 50.
    EXPECT_EQ(ops[0].v[0], 10.0);
    EXPECT_EQ(ops[0].v[1], 25.0);
    // Each row is centre x, centre y, start angle, end angle. y grows downward, so rising angles
    // turn clockwise; the second arc ends at 0 rather than at a full turn.
    const double arcs[4][4] = {{15, 25, 3.1415927f, 4.712389f}, {45, 25, 4.712389f, 0}, {45, 45, 0, 1.5707964f},
                               {15, 45, 1.5707964f, 3.1415927f}};
    for (int i = 0; i < 4; ++i)
    {
        // Operation 0 is the move, and a line follows each arc, so the arcs are at 1, 3, 5 and 7.
        const Op& arc = ops[1 + 2 * i];
        EXPECT_EQ(arc.kind, Op::kArc);
        EXPECT_EQ(arc.v[0], arcs[i][0]);
        EXPECT_EQ(arc.v[1], arcs[i][1]);
        EXPECT_EQ(arc.v[2], 5.0);
        EXPECT_FLOAT_EQ(static_cast<float>(arc.v[3]), static_cast<float>(arcs[i][2]));
        EXPECT_FLOAT_EQ(static_cast<float>(arc.v[4]), static_cast<float>(arcs[i][3]));
    }
    // Top-left and bottom-right only: the bottom-right corner comes before
    // the bottom-left, whatever the order of the flags.
    GraphicsContextPath mixed;
    mixed.AddRoundedRect(r, 5.0f, true, false, false, true);
    const auto& m = mixed.GetPlatformPath()->Ops();
    EXPECT_EQ(m[2].v[0], 50.0); // line to the top-right corner
    EXPECT_EQ(m[2].v[1], 20.0);
    EXPECT_EQ(m[4].v[0], 45.0); // the bottom-right arc
    EXPECT_EQ(m[4].v[1], 45.0);
    EXPECT_EQ(m[5].v[0], 10.0); // then straight to the bottom-left corner
    EXPECT_EQ(m[5].v[1], 50.0);

    GraphicsContextPath zero;
    zero.AddRoundedRect(r, 0.0f);
    EXPECT_EQ(Kinds(zero), "R");
}

TEST(GraphicsContextPath, OperationsAndBounds)
{
    GraphicsContextPath path;
    EXPECT_EQ(path.GetBoundingRect(), GraphicsRect());
    path.OpenSubpath(VCtrl::TPoint<int>(2, 3));
    path.AddLine(GraphicsPoint(12, 3));
    // The arc starts at -90 degrees, the point 12, 3 where the line ended, so no joining line
    // appears in the kinds. It ends at 22, 13, which sets the right and bottom of the box.
    path.AddArc(GraphicsPoint(12, 13), 10.0f, -1.5707964f, 0.0f, true); // down the right side to (22, 13)
    path.CloseSubpath();
    EXPECT_EQ(Kinds(path), "MLAZ");
    const GraphicsRect box = path.GetBoundingRect();
    EXPECT_NEAR(box.x, 2, 1e-4);
    EXPECT_NEAR(box.y, 3, 1e-4);
    EXPECT_NEAR(box.Right(), 22, 1e-3);
    EXPECT_NEAR(box.Bottom(), 13, 1e-3);

    // A path adopted without a platform path ignores everything.
    GraphicsContextPath empty{std::unique_ptr<GraphicsContextPath::PlatformPath>()};
    empty.AddRect(GraphicsRect(0, 0, 5, 5));
    empty.AddRoundedRect(GraphicsRect(0, 0, 5, 5), 2.0f);
    EXPECT_EQ(empty.GetPlatformPath(), nullptr);
    EXPECT_EQ(empty.GetBoundingRect(), GraphicsRect());
    EXPECT_TRUE(empty.NeedsUpdate());
    EXPECT_FALSE(empty.NeedsDeletion());
}

// A layout linked to the string, with its update flag cleared as a drawing
// pass leaves it.
struct Linked
{
    Linked() : layout(std::make_shared<TextLayout>())
    {
        text.SetLayout(layout);
        // Cleared after linking, so a flag seen later comes from the step under test and not from
        // the set-up.
        layout->SetNeedsUpdate(false);
    }
    std::shared_ptr<TextLayout> layout;
    LayoutString text{SString("Kick"), {}, GraphicsSize(40, 12), kRed, 1, 2};
};

TEST(LayoutString, DefaultsAndArgumentOrder)
{
    const LayoutString empty;
    EXPECT_TRUE(empty.GetString().IsEmpty());
    EXPECT_EQ(empty.GetFont().get(), nullptr);
    EXPECT_EQ(empty.GetBounds(), GraphicsSize(0, 0));
    EXPECT_EQ(empty.GetColour().iAlpha(), 255);
    // A sum of 0 means that all three channels are 0, so with alpha 255 the default colour is
    // opaque black.
    EXPECT_EQ(empty.GetColour().iRed() + empty.GetColour().iGreen() + empty.GetColour().iBlue(), 0);
    EXPECT_EQ(empty.GetHAlignment(), 0);
    EXPECT_EQ(empty.GetVAlignment(), 0);
    EXPECT_TRUE(empty.GetLayout().expired());

    const LayoutString text(SString("Snare"), {}, GraphicsSize(3, 4), kRed, GraphicsContext::kAlignRight,
                            GraphicsContext::kAlignVCenter);
    EXPECT_EQ(text.GetHAlignment(), GraphicsContext::kAlignRight);
    EXPECT_EQ(text.GetVAlignment(), GraphicsContext::kAlignVCenter);
}

TEST(LayoutString, SettersMarkTheLayoutOnlyOnARealChange)
{
    auto font = VCtrl::VFont::NewTyped();
    struct Case
    {
        std::string name;
        std::function<void(LayoutString&)> set;
        bool marks;
    };
    // The bounds are floats, which matters at this size. Near 40 neighbouring floats are about
    // 0.0000038 apart, so 40.0000005f is exactly 40. Near 12 the step is about 0.00000095, so
    // 12.0000005f rounds to the next float, and this small real difference must still count as
    // equal. Colours have no such tolerance: a change of alpha by 1 marks the layout.
    const std::vector<Case> cases = {
        {"same string", [](LayoutString& t) { t.SetString(SString("Kick")); }, false},
        {"new string", [](LayoutString& t) { t.SetString(SString("Kick 2")); }, true},
        {"bounds within 1e-6", [](LayoutString& t) { t.SetBounds(GraphicsSize(40.0000005f, 12.0f)); }, false},
        {"bounds 0.0000005 away", [](LayoutString& t) { t.SetBounds(GraphicsSize(40.0f, 12.0000005f)); }, false},
        {"bounds 0.01 away", [](LayoutString& t) { t.SetBounds(GraphicsSize(40.0f, 12.01f)); }, true},
        {"same colour", [](LayoutString& t) { t.SetColour(SColour(255, 0, 0, 255)); }, false},
        {"other alpha", [](LayoutString& t) { t.SetColour(SColour(255, 0, 0, 254)); }, true},
        {"same font (none)", [](LayoutString& t) { t.SetFont({}); }, false},
        {"a font", [&](LayoutString& t) { t.SetFont(font); }, true},
        {"same alignments", [](LayoutString& t) { t.SetHAlignment(1); t.SetVAlignment(2); }, false},
        {"horizontal", [](LayoutString& t) { t.SetHAlignment(2); }, true},
        {"vertical", [](LayoutString& t) { t.SetVAlignment(0); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new pair for each case, because a flag set by one setter would hide the result of the
        // next.
        Linked linked;
        c.set(linked.text);
        EXPECT_EQ(linked.layout->NeedsUpdate(), c.marks);
    }
    Linked linked;
    linked.text.SetBounds(GraphicsSize(41, 12));
    EXPECT_EQ(linked.text.GetBounds(), GraphicsSize(41, 12));
    linked.text.SetString(SString("Hat"));
    EXPECT_EQ(linked.text.GetString(), SString("Hat"));
}

TEST(LayoutString, CopiesStartUnlinkedAndAssignmentMarks)
{
    Linked linked;
    // A copy takes the values but not the link, so two strings do not mark or delete the same
    // layout.
    const LayoutString copy(linked.text);
    EXPECT_TRUE(copy.GetLayout().expired());
    EXPECT_EQ(copy.GetString(), SString("Kick"));
    EXPECT_EQ(copy.GetHAlignment(), 1);
    EXPECT_FALSE(linked.layout->NeedsUpdate());

    // Assigning equal values still marks the target's own layout.
    Linked target;
    // Assignment differs from the setters: it marks without regard to whether a value changed. The
    // target keeps its own layout and takes only the values, and the source's layout stays
    // unmarked.
    target.text = linked.text;
    EXPECT_TRUE(target.layout->NeedsUpdate());
    EXPECT_EQ(target.text.GetLayout().lock(), target.layout);
    EXPECT_FALSE(linked.layout->NeedsUpdate());

    // The end of a string marks its layout for deletion; an expired link is harmless.
    auto layout = std::make_shared<TextLayout>();
    {
        LayoutString text;
        text.SetLayout(layout);
    }
    EXPECT_TRUE(layout->NeedsDeletion());
    {
        LayoutString text;
        // The only owner is a temporary that ends with this statement, so SetString and the
        // destructor both meet an expired link.
        text.SetLayout(std::make_shared<TextLayout>());
        text.SetString(SString("gone"));
    }
}

struct FixedLine : VCtrl::TextLayoutLine
{
    double GetAscent() const override { return 9.5; }
    double GetDescent() const override { return 2.5; }
};

TEST(TextLayout, TakesTheLineWithItsAscentAndDescent)
{
    TextLayout layout;
    EXPECT_EQ(layout.GetLine(), nullptr);
    layout.SetLine(std::make_unique<FixedLine>());
    EXPECT_EQ(layout.GetAscent(), 9.5);
    EXPECT_EQ(layout.GetDescent(), 2.5);
    layout.SetTextExtent(VCtrl::TSize<int>(38, 12));
    EXPECT_EQ(layout.GetTextExtent(), VCtrl::TSize<int>(38, 12));
    // Taking the line away brings the ascent back to 0, so the value of the former line must not
    // linger.
    layout.SetLine(nullptr);
    EXPECT_EQ(layout.GetAscent(), 0.0);
}

// Offscreen drawing.
uint32_t Pixel(const VCtrl::VImage& image, unsigned x, unsigned y)
{
    return image.GetPixel(x, y);
}

// Sides are multiplied by the scale and rounded up: 10 at 1.25 is 12.5, so 13. The stride is 4
// bytes per pixel rounded up to a multiple of 16: 13 pixels take 52 bytes, so 64. 10 at 1.1 must
// give 11; the float 1.1f is slightly above 1.1, so a product taken in double would round up to
// 12.
TEST(OffscreenGraphicsContext, SizesStridesAndZeroedContent)
{
    struct Case
    {
        unsigned width, height;
        float scale;
        int w, h, stride;
    };
    for (const Case& c : {Case{10, 10, 1.5f, 15, 15, 64}, Case{3, 7, 1.0f, 3, 7, 16}, Case{4, 1, 1.0f, 4, 1, 16},
                          Case{5, 2, 1.0f, 5, 2, 32}, Case{10, 10, 1.25f, 13, 13, 64}, Case{100, 100, 2.0f, 200, 200, 800},
                          Case{10, 3, 1.1f, 11, 4, 48}})
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.scale));
        OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(c.width, c.height, c.scale, 7, 8));
        ASSERT_NE(offscreen.GetGraphicsContext(), nullptr);
        EXPECT_EQ(offscreen.GetGraphicsContext()->GetContextSize(), VCtrl::TSize<int>(c.w, c.h));
        // The last two arguments of StartDrawing only place the absolute rectangle, unscaled; the
        // local one still starts at 0, 0. Both have the scaled size.
        EXPECT_EQ(offscreen.GetGraphicsContext()->GetAbsoluteUpdateRect(), VCtrl::TRect<int>(7, 8, c.w, c.h));
        EXPECT_EQ(offscreen.GetGraphicsContext()->GetLocalUpdateRect(), VCtrl::TRect<int>(0, 0, c.w, c.h));
        EXPECT_TRUE(offscreen.GetGraphicsContext()->IsInitialized());
        EXPECT_TRUE(offscreen.StopDrawing());
        EXPECT_EQ(offscreen.GetGraphicsContext(), nullptr);
        auto image = offscreen.GetImage();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetName(), SString("OFFSCREEN"));
        EXPECT_EQ(image->GetWidth(), static_cast<unsigned>(c.w));
        EXPECT_EQ(image->GetHeight(), static_cast<unsigned>(c.h));
        cairo_surface_t* surface = image->GetPlatformHandle();
        EXPECT_EQ(cairo_image_surface_get_stride(surface), c.stride);
        EXPECT_EQ(cairo_image_surface_get_format(surface), CAIRO_FORMAT_ARGB32);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(cairo_image_surface_get_data(surface)) % 16, 0u);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        bool zero = true;
        // Goes over stride times height, so the padding at the end of each row must be zero too.
        for (int i = 0; i < c.stride * c.h; ++i) zero = zero && data[i] == 0;
        EXPECT_TRUE(zero);
    }
}

TEST(OffscreenGraphicsContext, DrawsTopRowFirstAtTheScale)
{
    OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(10, 10, 2.0f, 0, 0));
    // At scale 2 this rectangle covers 20 by 2 pixels: 19, 1 is its last pixel, and row 2 is the
    // first below it, still transparent.
    offscreen.GetGraphicsContext()->DrawRectSolid(GraphicsRect(0, 0, 10, 1), kRed);
    ASSERT_TRUE(offscreen.StopDrawing());
    auto image = offscreen.GetImage();
    EXPECT_EQ(Pixel(*image, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(*image, 19, 1), 0xFFFF0000u);
    EXPECT_EQ(Pixel(*image, 0, 2), 0u);
    // Native 32-bit ARGB: on this machine the first byte in memory is blue.
    const unsigned char* data = cairo_image_surface_get_data(image->GetPlatformHandle());
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(data), 0xFFFF0000u);
}

TEST(OffscreenGraphicsContext, StopWithoutStartAndFailedStarts)
{
    OffscreenGraphicsContext offscreen;
    // Stopping when nothing runs counts as success and gives no image; the loop below expects the
    // same success after a refused start.
    EXPECT_TRUE(offscreen.StopDrawing());
    EXPECT_FALSE(offscreen.GetImage());

    ASSERT_TRUE(offscreen.StartDrawing(4, 4, 1.0f, 0, 0));
    offscreen.GetGraphicsContext()->DrawRectSolid(GraphicsRect(0, 0, 4, 4), kRed);
    ASSERT_TRUE(offscreen.StopDrawing());
    const auto first = offscreen.GetImage();
    // Taken while the first image is alive, so its buffer is part of the baseline that a refused
    // start must leave unchanged.
    const long buffers = VFoundation::Platform::LiveOffscreenBuffers();
    const size_t contexts = GraphicsContext::ms_graphicsContexts.size();

    // Zero sides, scales that give no pixels, and (the mend) sides above
    // 16,384 or buffers above 256 MiB are refused with nothing allocated,
    // including sizes whose byte count overflows 32 bits.
    struct Case
    {
        unsigned width, height;
        float scale;
    };
    // 1 by 8193 passes the side limit only until it is scaled to 16386. 8193 by 8192 keeps within
    // the sides, but its stride of 32784 bytes times 8192 is 268,566,528, just over 256 MiB. 70000
    // at 0.5 is 35000 a side, about 4.9 billion bytes, more than 32 bits hold. NaN compares false
    // with every number, so a check such as side > limit would not catch it.
    for (const Case& c : {Case{0, 10, 1.0f}, Case{10, 0, 1.0f}, Case{10, 10, 0.0f}, Case{10, 10, -1.0f},
                          Case{10, 10, std::nanf("")}, Case{10, 10, INFINITY}, Case{16385, 1, 1.0f},
                          Case{1, 8193, 2.0f}, Case{16384, 16384, 1.0f}, Case{8193, 8192, 1.0f},
                          Case{4000000000u, 4000000000u, 1.0f}, Case{70000, 70000, 0.5f}})
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.scale));
        EXPECT_FALSE(offscreen.StartDrawing(c.width, c.height, c.scale, 0, 0));
        EXPECT_FALSE(offscreen.IsDrawing());
        EXPECT_EQ(offscreen.GetGraphicsContext(), nullptr);
        EXPECT_EQ(VFoundation::Platform::LiveOffscreenBuffers(), buffers);
        EXPECT_EQ(GraphicsContext::ms_graphicsContexts.size(), contexts);
        EXPECT_TRUE(offscreen.StopDrawing());
        EXPECT_EQ(offscreen.GetImage().get(), first.get()); // the previous image stays
    }
    // The largest side still works.
    EXPECT_TRUE(offscreen.StartDrawing(16384, 1, 1.0f, 0, 0));
    EXPECT_TRUE(offscreen.StopDrawing());
    EXPECT_EQ(offscreen.GetImage()->GetWidth(), 16384u);
}

TEST(OffscreenGraphicsContext, TheImageOutlivesTheContext)
{
    VFoundation::VObjectRef<VCtrl::VImage> image;
    const long buffers = VFoundation::Platform::LiveOffscreenBuffers();
    {
        OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(8, 8, 1.0f, 0, 0));
        EXPECT_EQ(VFoundation::Platform::LiveOffscreenBuffers(), buffers + 1);
        offscreen.GetGraphicsContext()->DrawRectSolid(GraphicsRect(2, 2, 4, 4), kRed);
        ASSERT_TRUE(offscreen.StopDrawing());
        image = offscreen.GetImage();
        // A second drawing replaces the object's image but not ours.
        ASSERT_TRUE(offscreen.StartDrawing(2, 2, 1.0f, 0, 0));
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_NE(offscreen.GetImage().get(), image.get());
    }
    EXPECT_EQ(Pixel(*image, 3, 3), 0xFFFF0000u);
    EXPECT_EQ(Pixel(*image, 0, 0), 0u);
    // Only the image held here still has its buffer; the 2 by 2 one went with the offscreen
    // object. Dropping the last reference frees this one as well.
    EXPECT_EQ(VFoundation::Platform::LiveOffscreenBuffers(), buffers + 1);
    image = nullptr;
    EXPECT_EQ(VFoundation::Platform::LiveOffscreenBuffers(), buffers);
}

TEST(OffscreenGraphicsContext, ASecondStartStopsTheRunningDrawing)
{
    OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(4, 4, 1.0f, 0, 0));
    offscreen.GetGraphicsContext()->DrawRectSolid(GraphicsRect(0, 0, 4, 4), kRed);
    // Starting again without a stop finishes the 4 by 4 drawing first, so GetImage returns that
    // one while the 6 by 6 drawing is still running.
    ASSERT_TRUE(offscreen.StartDrawing(6, 6, 1.0f, 0, 0));
    auto image = offscreen.GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 4u);
    EXPECT_EQ(Pixel(*image, 1, 1), 0xFFFF0000u);
    EXPECT_TRUE(offscreen.IsDrawing());
    // Destroyed while drawing: the drawing becomes the image and all is freed.
}

// A page drawn again and again off screen: its images are copied and its
// texts laid out on the first drawing only, and every drawing is the same.
TEST(OffscreenGraphicsContext, ImageCopiesAndLinesLastFromOneDrawingToTheNext)
{
    auto image = VFoundation::MakeRef<VCtrl::VImage>(4u, 4u);
    image->FillRect(0, 0, 4, 4, 0xFFFF0000u);
    auto font = VFoundation::MakeRef<VCtrl::VFont>(SString("Tahoma"), 11, false);
    LayoutString label(SString("Snare"), font, GraphicsSize(40, 14), SColour(0, 0, 0, 255), 0, 1);
    OffscreenGraphicsContext offscreen;
    std::vector<std::vector<uint32_t>> drawings;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(offscreen.StartDrawing(48, 20, 1.0f, 0, 0));
        VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
        g.DrawImage(*image, GraphicsRect(0, 0, 4, 4), GraphicsRect(0, 0, 8, 8), 1.0f);
        g.DrawText(label, GraphicsPoint(6, 3));
        // The counts run on from one drawing to the next, as the 2 further down shows, so a 1 in
        // the second and third pass means that the copy and the layout of the first were used
        // again.
        EXPECT_EQ(g.GetLayerCopies(), 1);
        EXPECT_EQ(g.GetTextLayoutBuilds(), 1);
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_EQ(offscreen.GetGraphicsContext(), nullptr);
        std::vector<uint32_t> pixels;
        for (unsigned y = 0; y < 20; ++y)
            for (unsigned x = 0; x < 48; ++x) pixels.push_back(Pixel(*offscreen.GetImage(), x, y));
        drawings.push_back(pixels);
    }
    EXPECT_EQ(drawings[1], drawings[0]);
    EXPECT_EQ(drawings[2], drawings[0]);

    // Changed pixels, text and scale are drawn anew.
    image->FillRect(0, 0, 4, 4, 0xFF0000FFu);
    label.SetString(SString("Tom"));
    ASSERT_TRUE(offscreen.StartDrawing(48, 20, 2.0f, 0, 0));
    VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
    g.DrawImage(*image, GraphicsRect(0, 0, 4, 4), GraphicsRect(0, 0, 8, 8), 1.0f);
    g.DrawText(label, GraphicsPoint(6, 3));
    EXPECT_EQ(g.GetLayerCopies(), 2);
    EXPECT_EQ(g.GetTextLayoutBuilds(), 2);
    ASSERT_TRUE(offscreen.StopDrawing());
    const auto scaled = offscreen.GetImage();
    // The 8 by 8 target covers 16 by 16 pixels at scale 2, so 15, 15 is its last corner, now blue.
    EXPECT_EQ(Pixel(*scaled, 15, 15), 0xFF0000FFu);

    // The same drawing in an object of its own gives the same pixels.
    OffscreenGraphicsContext fresh;
    LayoutString tom(SString("Tom"), font, GraphicsSize(40, 14), SColour(0, 0, 0, 255), 0, 1);
    ASSERT_TRUE(fresh.StartDrawing(48, 20, 2.0f, 0, 0));
    fresh.GetGraphicsContext()->DrawImage(*image, GraphicsRect(0, 0, 4, 4), GraphicsRect(0, 0, 8, 8), 1.0f);
    fresh.GetGraphicsContext()->DrawText(tom, GraphicsPoint(6, 3));
    ASSERT_TRUE(fresh.StopDrawing());
    // 48 by 20 at scale 2 gives 96 by 40 pixels. ASSERT_EQ stops at the first difference, so a
    // mismatch does not print thousands of lines.
    for (unsigned y = 0; y < 40; ++y)
        for (unsigned x = 0; x < 96; ++x) ASSERT_EQ(Pixel(*scaled, x, y), Pixel(*fresh.GetImage(), x, y)) << x << "," << y;
}

TEST(OffscreenGraphicsContext, AThousandDrawingsLeaveNothingBehind)
{
    const long buffers = VFoundation::Platform::LiveOffscreenBuffers();
    const size_t contexts = GraphicsContext::ms_graphicsContexts.size();
    {
        OffscreenGraphicsContext offscreen;
        for (int i = 0; i < 1000; ++i)
        {
            // Widths run from 20 to 26 while the scale alternates between 1.5 and 2, so no two
            // successive drawings have the same size in pixels.
            ASSERT_TRUE(offscreen.StartDrawing(20 + i % 7, 10, i % 2 ? 2.0f : 1.5f, 0, 0));
            VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
            g.DrawRoundedRectLinearFill(GraphicsRect(0, 0, 20, 10), 3, GraphicsPoint(0, 0), GraphicsPoint(20, 0), kRed,
                                        SColour(0, 0, 255, 255));
            // The path comes back as a weak link, which is why it is locked for the one call;
            // DrawPath takes the link itself.
            auto path = g.CreateGraphicsPath();
            path.lock()->AddRoundedRect(GraphicsRect(1, 1, 10, 5), 2);
            g.DrawPath(path, kRed, 1, GraphicsContext::kLineStyleDashed);
            g.BeginLayer(0.5f);
            g.DrawEllipseSolid(GraphicsRect(0, 0, 5, 5), kRed);
            g.EndLayer(0.5f);
            ASSERT_TRUE(offscreen.StopDrawing());
        }
        EXPECT_EQ(VFoundation::Platform::LiveOffscreenBuffers(), buffers + 1); // the last image
    }
    // With the object gone even the last image's buffer must be released, and the list of contexts
    // must be back to its size from before the loop.
    EXPECT_EQ(VFoundation::Platform::LiveOffscreenBuffers(), buffers);
    EXPECT_EQ(GraphicsContext::ms_graphicsContexts.size(), contexts);
}

} // namespace
