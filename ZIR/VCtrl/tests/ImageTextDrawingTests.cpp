// Images and text on the Cairo context: the pixels an image surface gets for
// stretched, half-sourced, faded and rotated images, the layer cache, and
// text placed by the alignment rules in the pinned DejaVu faces.

#include "CairoCanvas.h"
#include "GraphicsContextQuartz.h"
#include "LayoutString.h"
#include "PlatformText.h"
#include "StderrCapture.h"
#include "VFont.h"
#include "VFontManager.h"
#include "VImage.h"

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using VCtrl::GraphicsContextQuartz;
using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::GraphicsSize;
using VCtrl::GraphicsTransform;
using VCtrl::LayoutString;
using VCtrl::SColour;
using VCtrl::ShadowMap;
using VCtrl::TSize;
using VCtrl::VFont;
using VCtrl::VImage;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Entry = VFoundation::Platform::CairoTraceEntry;

const SColour kBlack(0, 0, 0, 255);
const SColour kRed(255, 0, 0, 255);

// Adds whole-surface scans to the shared canvas. The size counts surface pixels whatever the
// scale: the 240 by 60 canvas made at scale 2 further down is compared pixel for pixel with one of
// the same size made at scale 1.
struct Canvas : VCtrlTest::CairoCanvas
{
    Canvas(int w, int h, float scale = 1.0f) : CairoCanvas(w, h, scale, true) {}

    // Adds up alpha, not colour, so black ink counts as much as red: one opaque pixel gives 255,
    // and a sum of 0 means the whole surface is clear.
    long InkSum()
    {
        long sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) sum += Alpha(x, y);
        return sum;
    }
    // The first column, and the last row, holding ink of at least half cover.
    int FirstInkColumn()
    {
        // Columns are the outer loop, so the first hit is the leftmost one whatever its row. The
        // threshold of 128 skips faint antialiased edges, and a surface without such ink gives -1.
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                if (Alpha(x, y) >= 128) return x;
        return -1;
    }
    int LastInkRow()
    {
        // Scans from the bottom up, so the first hit is the lowest inked row; -1 again stands for
        // no ink.
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x)
                if (Alpha(x, y) >= 128) return y;
        return -1;
    }
    void Clear()
    {
        // The save and restore pair puts the former operator back; left at CLEAR, later drawings
        // would erase instead of paint. The paint reaches no further than the clip in force, so a
        // full wipe needs a context without a leftover clip.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
};

// An image whose left half is red and right half blue (opaque).
VObjectRef<VImage> TwoColourImage(unsigned w, unsigned h)
{
    auto image = VFoundation::MakeRef<VImage>(w, h);
    image->FillRect(0, 0, w / 2, h, 0xFFFF0000u);
    // The right part takes what the left one leaves, so an odd width is still covered: a width of
    // 5 gives 2 red and 3 blue columns. Colours are written alpha, red, green, blue.
    image->FillRect(w / 2, 0, w - w / 2, h, 0xFF0000FFu);
    return image;
}

// The offset of 1 moves the destination to (2, 2), and its size of 5.3 goes up to 6. The clip is
// therefore x, y, width, height = 2, 2, 6, 6, which covers pixels 2 to 7: (7, 7) is inked, while
// (8, 8) and (1, 1) stay clear.
TEST(ImageDrawing, FullSourceIntoALargerDestinationRoundsTheSizeUpAndClips)
{
    Canvas canvas(20, 20);
    auto image = VFoundation::MakeRef<VImage>(4u, 4u);
    image->FillRect(0, 0, 4, 4, 0xFFFF0000u);
    canvas.context.SetOffset(1, 1);
    canvas.context.DrawImage(*image, GraphicsRect(0, 0, 4, 4), GraphicsRect(1, 1, 5.3f, 5.3f), 1.0f);
    // The trace also holds other kinds of entry, so the clips are picked out first. The two ASSERT
    // lines must hold before clips[0] and its path are indexed.
    std::vector<Entry> clips;
    for (const Entry& e : canvas.trace)
        if (e.kind == Entry::kClip) clips.push_back(e);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(clips[0].path.size(), 1u);
    EXPECT_EQ(std::vector<double>(clips[0].path[0].v, clips[0].path[0].v + 4), (std::vector<double>{2, 2, 6, 6}));
    EXPECT_EQ(canvas.Pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(canvas.Pixel(7, 7), 0xFFFF0000u);
    EXPECT_EQ(canvas.Alpha(8, 8), 0);
    EXPECT_EQ(canvas.Alpha(1, 1), 0);
    EXPECT_EQ(canvas.context.GetLayerCopies(), 1);
}

// Four source columns are stretched over eight, so the blue half begins exactly where the
// destination ends and should not show.
TEST(ImageDrawing, TheLeftHalfOfTheSourceFillsTheDestination)
{
    Canvas canvas(20, 8);
    auto image = TwoColourImage(8, 4);
    canvas.context.DrawImage(*image, GraphicsRect(0, 0, 4, 4), GraphicsRect(0, 0, 8, 4), 1.0f);
    // Stops before the last two columns, where scaling may mix in blue from across the source
    // edge. Column 7 has the weaker demand that red outweighs blue.
    for (int x = 0; x < 6; ++x)
    {
        EXPECT_EQ(canvas.Pixel(x, 1), 0xFFFF0000u) << x;
    }
    EXPECT_GT(canvas.Red(7, 1), canvas.Blue(7, 1));
    // One probe just right of the eight columns and one below the four rows: nothing spills out of
    // the destination.
    EXPECT_EQ(canvas.Alpha(8, 1), 0);
    EXPECT_EQ(canvas.Alpha(1, 5), 0);
}

TEST(ImageDrawing, EmptySizesDrawNothingAndCopyNothing)
{
    // Zero and negative sizes, in width and in height, for the source and for the destination.
    const struct
    {
        GraphicsRect source, dest;
    } cases[] = {
        {{0, 0, 0, 4}, {0, 0, 8, 8}},  {{0, 0, 4, 0}, {0, 0, 8, 8}},  {{0, 0, 4, 4}, {0, 0, 0, 8}},
        {{0, 0, 4, 4}, {0, 0, 8, 0}},  {{0, 0, -4, 4}, {0, 0, 8, 8}}, {{0, 0, 4, 4}, {0, 0, 8, -1}},
    };
    Canvas canvas(10, 10);
    auto image = TwoColourImage(4, 4);
    for (const auto& c : cases) canvas.context.DrawImage(*image, c.source, c.dest, 1.0f);
    // This overload takes a transform in place of a destination, so its one rectangle has to be
    // checked for emptiness by itself.
    canvas.context.DrawImage(*image, GraphicsRect(0, 0, 0, 4), GraphicsTransform(), 1.0f);
    EXPECT_EQ(canvas.InkSum(), 0);
    // A count of 0 shows that the sizes are rejected before a layer is made, not just before it is
    // painted.
    EXPECT_EQ(canvas.context.GetLayerCopies(), 0);

    // An image without pixels is never copied.
    VImage empty;
    canvas.context.DrawImage(empty, GraphicsRect(0, 0, 4, 4), GraphicsRect(0, 0, 4, 4), 1.0f);
    EXPECT_EQ(canvas.context.GetLayerCacheSize(), 0u);
}

// Values below 0 act as 0 and values above 1 as 1. For 0.5 the exact alpha is 127.5, so the
// comparison allows a difference of 1 for rounding.
TEST(ImageDrawing, AlphaIsClampedToZeroToOne)
{
    const struct
    {
        float alpha;
        int expected;
    } cases[] = {{0.5f, 128}, {-1.0f, 0}, {0.0f, 0}, {1.0f, 255}, {7.0f, 255}};
    auto image = VFoundation::MakeRef<VImage>(4u, 4u);
    image->FillRect(0, 0, 4, 4, 0xFFFF0000u);
    for (const auto& c : cases)
    {
        // A new canvas for each case, as a second drawing on the same surface would blend with the
        // first and raise its alpha.
        Canvas canvas(8, 8);
        canvas.context.DrawImage(*image, GraphicsRect(0, 0, 4, 4), GraphicsRect(0, 0, 4, 4), c.alpha);
        EXPECT_NEAR(canvas.Alpha(1, 1), c.expected, 1) << c.alpha;
    }
}

// With the offset the bar covers x 10 to 20 and y 14 to 16, centred on the pivot (15, 15). A
// quarter turn makes that x 14 to 16 and y 10 to 20. If the turn came before the offset, the bar
// would end up elsewhere and miss both inked probes.
TEST(ImageDrawing, TheTransformActsAfterTheOffset)
{
    Canvas canvas(30, 30);
    auto image = VFoundation::MakeRef<VImage>(10u, 2u);
    image->FillRect(0, 0, 10, 2, 0xFFFF0000u);
    GraphicsTransform turn;
    turn.Rotate(1.5707964f, GraphicsPoint(15, 15));
    canvas.context.SetOffset(5, 5);
    // A horizontal bar through (15, 15) after the offset turns upright there.
    canvas.context.DrawImage(*image, GraphicsRect(5, 9, 10, 2), turn, 1.0f);
    EXPECT_EQ(canvas.Pixel(15, 11), 0xFFFF0000u);
    EXPECT_EQ(canvas.Pixel(14, 18), 0xFFFF0000u);
    // Both points lie in the bar as it was before the turn, so they would be inked if the
    // transform were ignored.
    EXPECT_EQ(canvas.Alpha(11, 15), 0);
    EXPECT_EQ(canvas.Alpha(19, 15), 0);
}

// GetLayerCopies counts the copies made so far and does not fall when an entry goes;
// GetLayerCacheSize tells how many entries are held now. The test needs both to tell a reused
// layer from a remade one.
TEST(ImageDrawing, TheLayerCacheCopiesOnceUntilTheImageIsRemoved)
{
    Canvas canvas(10, 10);
    auto image = TwoColourImage(4, 4);
    // Has the same pixels as image but is another object. Removing it must leave the entry of
    // image alone, so entries go by object and not by content.
    auto other = TwoColourImage(4, 4);
    canvas.context.RemoveImageFromCache(*image); // never drawn: nothing
    for (int i = 0; i < 3; ++i) canvas.context.DrawImage(*image, 0, 0);
    EXPECT_EQ(canvas.context.GetLayerCopies(), 1);
    canvas.context.RemoveImageFromCache(*other);
    EXPECT_EQ(canvas.context.GetLayerCacheSize(), 1u);
    canvas.context.RemoveImageFromCache(*image);
    EXPECT_EQ(canvas.context.GetLayerCacheSize(), 0u);
    // With its entry gone the image has to be copied again, which takes the count from 1 to 2.
    canvas.context.DrawImage(*image, 0, 0);
    EXPECT_EQ(canvas.context.GetLayerCopies(), 2);
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFFFF0000u);

    // The cache survives Uninitialize and a new target.
    canvas.context.Uninitialize();
    canvas.context.Initialize(canvas.cr, nullptr, TSize<int>(10, 10), 1.0f);
    canvas.context.DrawImage(*image, 0, 0);
    EXPECT_EQ(canvas.context.GetLayerCopies(), 2);
}

// Each context holds a layer of its own for the image. One FreeMemory call has to empty both
// caches without either context being told by the test.
TEST(ImageDrawing, FreeingAnImageReachesEveryLiveContext)
{
    Canvas first(10, 10);
    Canvas second(10, 10);
    auto image = TwoColourImage(4, 4);
    first.context.DrawImage(*image, 0, 0);
    second.context.DrawImage(*image, 0, 0);
    ASSERT_EQ(first.context.GetLayerCacheSize() + second.context.GetLayerCacheSize(), 2u);
    image->FreeMemory();
    EXPECT_EQ(first.context.GetLayerCacheSize(), 0u);
    EXPECT_EQ(second.context.GetLayerCacheSize(), 0u);
    first.context.DrawImage(*image, 0, 0); // no pixels left: nothing
    // Still the one copy from the first drawing: an image whose memory was freed does not get a
    // new layer.
    EXPECT_EQ(first.context.GetLayerCopies(), 1);
}

// A layer kept from before the second fill would show red. The test makes no call to
// RemoveImageFromCache, so the change must be noticed when the image is drawn next.
TEST(ImageDrawing, AnImageFilledAgainIsCopiedAgain)
{
    Canvas canvas(4, 4);
    auto image = TwoColourImage(4, 4);
    canvas.context.DrawImage(*image, 0, 0);
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFFFF0000u);
    image->FillRect(0, 0, 4, 4, 0xFF00FF00u);
    canvas.context.DrawImage(*image, 0, 0);
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(canvas.context.GetLayerCopies(), 2);
    // The new copy takes the place of the old one; a size of 2 would mean that stale layers pile
    // up.
    EXPECT_EQ(canvas.context.GetLayerCacheSize(), 1u);
}

// Text.
VObjectRef<VFont> Font(const char* name, int size)
{
    // The last argument is the weight: false asks for the regular face, and true, used further
    // down, for the bold one.
    return VFoundation::MakeRef<VFont>(SString(name), size, false);
}

// Text is measured in two ways, by the static call and through a context, and both must agree with
// the layout that a drawing leaves in the label.
TEST(TextDrawing, ExtentsAreEvenAndMeasureAsDrawingDoes)
{
    Canvas canvas(200, 40);
    for (int size : {9, 12, 17, 24})
    {
        auto font = Font("Tahoma", size);
        ASSERT_NE(font->GetPlatformFont(), nullptr);
        // The samples cover trailing spaces, a single narrow letter, digits and letters of more
        // than one byte in UTF-8.
        for (const char* text : {"Volume", "Pan  ", "i", "Kick 12", "Überton ß"})
        {
            SCOPED_TRACE(std::string(text) + " " + std::to_string(size));
            const TSize<int> measured = VCtrl::GraphicsContext::MeasureStringSize(SString(text), *font);
            EXPECT_EQ(measured, canvas.context.GetTextExtent(SString(text), *font));
            EXPECT_GT(measured.width, 0);
            EXPECT_GE(measured.height, size);
            LayoutString label(SString(text), font, GraphicsSize(190, 40), kBlack, 0, 0);
            canvas.context.DrawText(label, GraphicsPoint(0, 0));
            // The label hands out a weak pointer, so it is locked and checked before use. This
            // comes after DrawText, because the drawing is what brings the layout up to date.
            const auto layout = label.GetLayout().lock();
            ASSERT_TRUE(layout);
            EXPECT_FALSE(layout->NeedsUpdate());
            // The layout rounds an odd width up to the next even one: a measured 37 becomes 38,
            // while 38 stays as it is. The height is taken over unchanged.
            EXPECT_EQ(layout->GetTextExtent().width, measured.width + (measured.width & 1));
            EXPECT_EQ(layout->GetTextExtent().width % 2, 0);
            EXPECT_EQ(layout->GetTextExtent().height, measured.height);
        }
    }
    // Trailing white space is part of the width.
    auto font = Font("Tahoma", 12);
    EXPECT_GT(GraphicsContextQuartz::MeasureString(SString("Pan  "), *font).width,
              GraphicsContextQuartz::MeasureString(SString("Pan"), *font).width);
    // These two bytes cannot occur in valid UTF-8, and such a text measures as empty instead of
    // failing.
    EXPECT_EQ(GraphicsContextQuartz::MeasureString(SString("\xff\xfe"), *font), TSize<int>(0, 0));
}

// The box starts at 10 + 20 = 30 and is 120 wide; align 0 is left, 1 centre and 2 right. Comparing
// the ink with that of the left-aligned drawing cancels the bearing of the first letter, so the
// shifts can be checked exactly.
TEST(TextDrawing, HorizontalAlignmentPlacesTheFirstInkColumnByTheRules)
{
    auto font = Font("Tahoma", 14);
    const double bw = 120;
    std::vector<int> ink;
    int width = 0;
    for (uint8_t align : {0, 1, 2})
    {
        Canvas canvas(200, 40);
        canvas.context.SetOffset(10, 0);
        LayoutString label(SString("Hi there"), font, GraphicsSize(static_cast<float>(bw), 30), kBlack, align, 0);
        canvas.context.DrawText(label, GraphicsPoint(20, 5));
        width = label.GetLayout().lock()->GetTextExtent().width;
        ink.push_back(canvas.FirstInkColumn());
    }
    ASSERT_GE(ink[0], 30);
    EXPECT_LE(ink[0], 32); // the bearing of "H"
    // For a width of 50 the centred text moves by 60 - 25 = 35 and the right-aligned one by 120 -
    // 51 = 69, which leaves one pixel free at the right edge.
    EXPECT_EQ(ink[1] - ink[0], static_cast<int>(bw * 0.5 - std::floor(width * 0.5)));
    EXPECT_EQ(ink[2] - ink[0], static_cast<int>(bw - (width + 1)));
}

// The top of the box is at 4 + 6 = 10, and the baseline is worked out from there: align 0 is top,
// 1 middle and 2 bottom.
TEST(TextDrawing, VerticalAlignmentPlacesTheBaselineByTheRules)
{
    auto font = Font("Tahoma", 16);
    const double xHeight = VFoundation::Platform::MeasureXHeight(font->GetPlatformFont());
    ASSERT_GT(xHeight, 5.0);
    ASSERT_LT(xHeight, 12.0);
    // An even and an odd height, as the middle rule halves the sum and can land between two
    // pixels.
    for (float bh : {30.0f, 31.0f})
    {
        for (uint8_t align : {0, 1, 2})
        {
            SCOPED_TRACE(std::to_string(bh) + " " + std::to_string(align));
            Canvas canvas(100, 60);
            canvas.context.SetOffset(0, 4);
            LayoutString label(SString("HHH"), font, GraphicsSize(90, bh), kBlack, 0, align);
            canvas.context.DrawText(label, GraphicsPoint(0, 6));
            const auto layout = label.GetLayout().lock();
            ASSERT_TRUE(layout);
            double baseline = 10;
            if (align == 0) baseline += std::floor(layout->GetAscent());
            // Centres by the x-height and not by the full line. With an x-height of 8 and a box of
            // 30 this is (round(9.5) + 30) / 2 = 20, so a baseline at 30; a box of 31 gives 30.5.
            if (align == 1) baseline += (std::round(xHeight + 1.5) + bh) * 0.5;
            if (align == 2) baseline += bh - layout->GetDescent();
            // "H" sits on the baseline: its last mostly covered row is just above it.
            EXPECT_NEAR(canvas.LastInkRow() + 1, baseline, 1.0);
        }
    }
}

// The text is far wider than its box of 30 by 12 at (10, 10), so ink is allowed in columns 10 to
// 39 and rows 10 to 21 alone.
TEST(TextDrawing, TextIsClippedToItsBounds)
{
    Canvas canvas(100, 40);
    auto font = Font("Tahoma", 20);
    LayoutString label(SString("WWWWWWWW"), font, GraphicsSize(30, 12), kBlack, 0, 0);
    canvas.context.DrawText(label, GraphicsPoint(10, 10));
    // Without this check a text that was not drawn at all would pass the loop below.
    EXPECT_GT(canvas.InkSum(), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
        {
            if (x < 10 || x >= 40 || y < 10 || y >= 22)
            {
                ASSERT_EQ(canvas.Alpha(x, y), 0) << x << "," << y;
            }
        }
}

TEST(TextDrawing, InvalidUtf8DrawsNothingUntilCorrected)
{
    Canvas canvas(100, 30);
    auto font = Font("Tahoma", 12);
    // The byte c3 opens a two-byte sequence, but 28 is no continuation byte. The corrected text
    // ends in c3 a9, a valid pair.
    LayoutString label(SString("Snare \xc3\x28"), font, GraphicsSize(90, 20), kBlack, 0, 0);
    canvas.context.DrawText(label, GraphicsPoint(0, 0));
    EXPECT_EQ(canvas.InkSum(), 0);
    const auto layout = label.GetLayout().lock();
    ASSERT_TRUE(layout);
    // The failed text leaves the layout marked as out of date and counts as no build, so the next
    // drawing tries again.
    EXPECT_TRUE(layout->NeedsUpdate());
    EXPECT_EQ(canvas.context.GetTextLayoutBuilds(), 0);

    label.SetString(SString("Snare \xc3\xa9"));
    canvas.context.DrawText(label, GraphicsPoint(0, 0));
    EXPECT_GT(canvas.InkSum(), 0);
    // This is the pointer taken before the correction: SetString and the second drawing bring the
    // same layout up to date instead of replacing it.
    EXPECT_FALSE(layout->NeedsUpdate());
    EXPECT_EQ(canvas.context.GetTextLayoutBuilds(), 1);

    // A text without a font draws nothing either.
    Canvas other(100, 30);
    LayoutString fontless(SString("Tom"), VObjectRef<VFont>(), GraphicsSize(90, 20), kBlack, 0, 0);
    other.context.DrawText(fontless, GraphicsPoint(0, 0));
    EXPECT_EQ(other.InkSum(), 0);
}

// Without the text libraries a process still makes fonts and draws, with no
// text: measures are empty, nothing is inked, and the reason is one line.
int DrawWithoutTheTextLibraries()
{
    // Runs in a child process whose exit code is all that the parent checks, so each failed step
    // returns a number of its own and 0 means success. The name has to be set before anything asks
    // for text.
    if (!VFoundation::Platform::SetTextLibraryName("libtorva-absent-text.so.0")) return 1;
    // Capturing starts before the first font is made, since that may already try to load the
    // library and log the reason.
    TorvaTest::StderrCapture capture;
    Canvas canvas(100, 30);
    auto font = Font("Tahoma", 12);
    // The font still resolves a family name, but there is no platform font behind it.
    if (font->GetDrawingFamily().IsEmpty() || font->GetPlatformFont()) return 2;
    if (GraphicsContextQuartz::MeasureString(SString("Kick"), *font) != TSize<int>(0, 0)) return 3;
    if (VCtrl::GraphicsContext::MeasureStringSize(SString("Kick"), *font) != TSize<int>(0, 0)) return 4;
    // Three labels are drawn so that a reason logged per drawing would show up more than once in
    // the log.
    for (int i = 0; i < 3; ++i)
    {
        LayoutString label(SString("Snare"), font, GraphicsSize(90, 20), kBlack, 0, 0);
        canvas.context.DrawText(label, GraphicsPoint(0, 0));
    }
    if (canvas.InkSum() != 0) return 5;
    if (VFoundation::Platform::TextLibraryLoaded()) return 6;
    const std::string log = capture.Finish();
    // The second search starts one character after the first hit, so finding anything there means
    // that the line was logged twice.
    const size_t first = log.find("no text is drawn");
    if (first == std::string::npos || log.find("no text is drawn", first + 1) != std::string::npos) return 7;
    if (log.find("libtorva-absent-text.so.0") == std::string::npos) return 8;
    // The name is fixed once text has been asked for.
    return VFoundation::Platform::SetTextLibraryName("libpangocairo-1.0.so.0") ? 9 : 0;
}

TEST(TextDrawing, WithoutTheTextLibrariesNothingIsDrawnAndTheReasonIsLoggedOnce)
{
    // A fresh process: this one has loaded the libraries already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(DrawWithoutTheTextLibraries()), testing::ExitedWithCode(0), "");
}

// GetTextLayoutBuilds rises when a label is laid out and not when it is merely drawn, so it shows
// which changes make a layout out of date.
TEST(TextDrawing, AnUnchangedTextIsNeverLaidOutAgain)
{
    Canvas canvas(200, 60);
    auto font = Font("Tahoma", 12);
    LayoutString label(SString("Ride"), font, GraphicsSize(90, 20), kBlack, 1, 1);
    for (int i = 0; i < 5; ++i) canvas.context.DrawText(label, GraphicsPoint(0, 0));
    EXPECT_EQ(canvas.context.GetTextLayoutBuilds(), 1);
    // Setters given the value already held must not mark the layout as changed, so the count stays
    // at 1.
    label.SetColour(kBlack);
    label.SetString(SString("Ride"));
    canvas.context.DrawText(label, GraphicsPoint(0, 0));
    EXPECT_EQ(canvas.context.GetTextLayoutBuilds(), 1);

    label.SetString(SString("Crash"));
    canvas.context.DrawText(label, GraphicsPoint(0, 0));
    EXPECT_EQ(canvas.context.GetTextLayoutBuilds(), 2);
    // The colour belongs to the layout too: changing it alone costs a new build.
    label.SetColour(kRed);
    canvas.context.DrawText(label, GraphicsPoint(0, 0));
    EXPECT_EQ(canvas.context.GetTextLayoutBuilds(), 3);

    // A copy drawn beside its source gets a layout of its own.
    LayoutString copy(label);
    canvas.context.DrawText(copy, GraphicsPoint(100, 0));
    canvas.context.DrawText(label, GraphicsPoint(0, 0));
    EXPECT_EQ(canvas.context.GetTextLayoutBuilds(), 4);
    EXPECT_NE(copy.GetLayout().lock(), label.GetLayout().lock());
    // The copy is changed but not drawn. Drawing its source again must not cost a build, which it
    // would if the two shared their state.
    copy.SetString(SString("Hat"));
    canvas.context.DrawText(label, GraphicsPoint(0, 0));
    EXPECT_EQ(canvas.context.GetTextLayoutBuilds(), 4);
}

// Every pixel of the canvas, for comparing two drawings.
std::vector<uint32_t> Pixels(Canvas& canvas)
{
    // Row by row from the top left. The vector carries no width, so comparing two of them makes
    // sense for canvases of the same shape.
    std::vector<uint32_t> all;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) all.push_back(canvas.Pixel(x, y));
    return all;
}

// Two counters are kept apart here: layout builds go up for each new label, while line shapes go
// up when a pair of font and text is met for the first time in the context.
TEST(TextDrawing, ALineIsLaidOutOncePerFontAndTextAndDrawsAsAFreshOne)
{
    Canvas canvas(120, 30);
    auto font = Font("Tahoma", 12);
    LayoutString first(SString("Kick 1"), font, GraphicsSize(110, 20), kBlack, 1, 1);
    canvas.context.DrawText(first, GraphicsPoint(0, 0));
    const std::vector<uint32_t> drawn = Pixels(canvas);
    ASSERT_EQ(canvas.context.GetTextLineShapes(), 1);

    // Another label of the same text takes the same line and the same pixels.
    canvas.Clear();
    LayoutString second(SString("Kick 1"), font, GraphicsSize(110, 20), kBlack, 1, 1);
    canvas.context.DrawText(second, GraphicsPoint(0, 0));
    EXPECT_EQ(canvas.context.GetTextLayoutBuilds(), 2);
    EXPECT_EQ(canvas.context.GetTextLineShapes(), 1);
    EXPECT_EQ(Pixels(canvas), drawn);

    // A changed text, size or weight is laid out anew, and draws as the
    // first drawing of it in a context of its own does.
    struct Case
    {
        const char* text;
        VObjectRef<VFont> font;
    };
    long shapes = 1;
    // One case each for the text, the size and the weight; the other two properties match the
    // first label, so a key that ignored any of them would find the old line.
    for (const Case& c : {Case{"Kick 2", font}, Case{"Kick 1", Font("Tahoma", 13)},
                          Case{"Kick 1", VFoundation::MakeRef<VFont>(SString("Tahoma"), 12, true)}})
    {
        SCOPED_TRACE(c.text);
        canvas.Clear();
        second.SetString(SString(c.text));
        second.SetFont(c.font);
        canvas.context.DrawText(second, GraphicsPoint(0, 0));
        // The expected count goes 2, 3, 4 over the three cases.
        EXPECT_EQ(canvas.context.GetTextLineShapes(), ++shapes);
        Canvas fresh(120, 30);
        LayoutString alone(SString(c.text), c.font, GraphicsSize(110, 20), kBlack, 1, 1);
        fresh.context.DrawText(alone, GraphicsPoint(0, 0));
        // Both comparisons are needed: equal to a fresh drawing shows that the result is right,
        // and different from the first drawing shows that the change is visible at all.
        EXPECT_EQ(Pixels(canvas), Pixels(fresh));
        EXPECT_NE(Pixels(canvas), drawn);
    }

    // A kept line drawn at another scale is shaped for it, as a new one is.
    Canvas twice(240, 60, 2.0f);
    LayoutString alone(SString("Kick 1"), font, GraphicsSize(110, 20), kBlack, 1, 1);
    twice.context.DrawText(alone, GraphicsPoint(0, 0));
    // Moves the context with its kept lines onto the surface of target at scale 2. The drawing by
    // twice, whose context starts empty, is the reference.
    canvas.context.Uninitialize();
    Canvas target(240, 60);
    canvas.context.Initialize(target.cr, nullptr, TSize<int>(240, 60), 2.0f);
    LayoutString again(SString("Kick 1"), font, GraphicsSize(110, 20), kBlack, 1, 1);
    canvas.context.DrawText(again, GraphicsPoint(0, 0));
    // Still 4: the kept line serves the new scale without being counted as a new one.
    EXPECT_EQ(canvas.context.GetTextLineShapes(), shapes);
    EXPECT_EQ(Pixels(target), Pixels(twice));
    // Brings the context back to its own surface. As target is declared after canvas it is
    // destroyed first, and the context would otherwise still be set up on its cairo context.
    canvas.context.Uninitialize();
    canvas.context.Initialize(canvas.cr, nullptr, TSize<int>(120, 30), 1.0f);
}

TEST(TextDrawing, MeasuredTextsAreKeptUntilAFontFileIsAdded)
{
    namespace P = VFoundation::Platform;
    auto font = Font("Tahoma", 11);
    // The counts run on for the whole process, so the test compares differences and not absolute
    // values.
    const P::MeasureCounts before = P::GetMeasureCounts();
    const TSize<int> tom = GraphicsContextQuartz::MeasureString(SString("Tom 3"), *font);
    const TSize<int> hat = GraphicsContextQuartz::MeasureString(SString("Open hat"), *font);
    EXPECT_EQ(GraphicsContextQuartz::MeasureString(SString("Tom 3"), *font), tom);
    EXPECT_NE(hat, tom);
    P::MeasureCounts after = P::GetMeasureCounts();
    EXPECT_EQ(after.asked - before.asked, 3u);
    // At most 2, not exactly 2, because the same text and font may have been measured earlier in
    // the process. The repeated text must not add a third.
    EXPECT_LE(after.shaped - before.shaped, 2u);

    // What is kept is what a layout of its own measures.
    PangoContext* context = P::CreateTextContext(false);
    PangoLayout* line = P::CreateTextLine(context, font->GetPlatformFont(), "Tom 3");
    const P::TextExtent own = P::MeasureTextLine(line);
    EXPECT_EQ(TSize<int>(own.width, own.height), tom);
    // The test owns both objects it created and has to release them itself.
    g_object_unref(line);
    g_object_unref(context);

    // A font file added may change any answer: the next measure and the
    // next line of a context are made anew.
    Canvas canvas(100, 20);
    LayoutString label(SString("Tom 3"), font, GraphicsSize(90, 20), kBlack, 0, 0);
    canvas.context.DrawText(label, GraphicsPoint(0, 0));
    // Both values are taken before the font file is added, so that the effect of adding it can be
    // told from what came before.
    const long shapes = canvas.context.GetTextLineShapes();
    const uint64_t generation = P::GetTextGeneration();
    std::string reason;
    ASSERT_TRUE(P::AddApplicationFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", reason)) << reason;
    EXPECT_NE(P::GetTextGeneration(), generation);
    after = P::GetMeasureCounts();
    // The size stays the same, but the kept answer is not trusted: the shaped count has to rise by
    // exactly one.
    EXPECT_EQ(GraphicsContextQuartz::MeasureString(SString("Tom 3"), *font), tom);
    EXPECT_EQ(P::GetMeasureCounts().shaped, after.shaped + 1);
    // A new label of the same font and text would take the kept line, as the earlier test shows,
    // so one more shape means that the line was dropped.
    LayoutString other(SString("Tom 3"), font, GraphicsSize(90, 20), kBlack, 0, 0);
    canvas.context.DrawText(other, GraphicsPoint(0, 0));
    EXPECT_EQ(canvas.context.GetTextLineShapes(), shapes + 1);
}

TEST(TextDrawing, AFontWithoutSmoothingLeavesOnlyOpaqueOrClearPixels)
{
    const SString path("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf");
    // The file is loaded before a font is made from its name, and the test stops here if that
    // fails.
    ASSERT_TRUE(VCtrl::VFontManager::LoadFontDynamically(path, 1));
    auto rough = Font("DejaVu Sans Condensed Bold", 15);
    ASSERT_TRUE(rough->HasNoSmoothing());
    auto smooth = Font("Tahoma", 15);
    // The smooth font is the control: the same text must leave partly covered pixels there, or
    // finding none for the rough one would prove nothing.
    for (const auto& font : {rough, smooth})
    {
        Canvas canvas(160, 30);
        LayoutString label(SString("Snare & Tom 42"), font, GraphicsSize(160, 30), kBlack, 0, 1);
        canvas.context.DrawText(label, GraphicsPoint(0, 0));
        int partial = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 160; ++x)
                if (canvas.Alpha(x, y) != 0 && canvas.Alpha(x, y) != 255) ++partial;
        EXPECT_GT(canvas.InkSum(), 0);
        if (font == rough)
        {
            EXPECT_EQ(partial, 0);
        }
        else
        {
            EXPECT_GT(partial, 0);
        }
    }
}

// The shadow is blue and the text red, so the two can be told apart by exact pixel values. The
// label must keep its red after being drawn in the shadow colour.
TEST(TextDrawing, TheShadowDrawsScaledCopiesInItsColourAndStaysActive)
{
    auto font = Font("Tahoma", 18);
    for (auto style : {ShadowMap::Solid, ShadowMap::Blurred})
    {
        Canvas canvas(120, 40);
        ShadowMap shadow;
        shadow.SetShadowData({{3, 3}, {1, 1}}, 4.0f, style, SColour(0, 0, 255, 255));
        canvas.context.BeginShadow(shadow);
        LayoutString label(SString("Tom"), font, GraphicsSize(100, 30), kRed, 0, 0);
        canvas.context.DrawText(label, GraphicsPoint(5, 2));
        EXPECT_TRUE(canvas.context.IsShadowActive());
        EXPECT_EQ(label.GetColour(), kRed);
        // Pure shadow ink (blue) and pure text ink (red) are both there.
        int blue = 0, red = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
            {
                // Just fully opaque, unmixed pixels count, which leaves out blended edges and
                // places where text and shadow overlap in part.
                if (canvas.Pixel(x, y) == 0xFF0000FFu) ++blue;
                if (canvas.Pixel(x, y) == 0xFFFF0000u) ++red;
            }
        EXPECT_GT(blue, 0);
        EXPECT_GT(red, 0);
        // The text itself and one shadow copy are laid out.
        EXPECT_EQ(canvas.context.GetTextLayoutBuilds(), 2);
        // Ends the shadow while its map is still alive, as shadow is declared after canvas and so
        // destroyed before it.
        canvas.context.EndShadow();
    }
}

} // namespace
