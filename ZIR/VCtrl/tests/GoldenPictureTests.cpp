// Whole pictures of the Cairo context at scales 1 and 2, compared with the
// golden PNGs in tests/goldens (scripts/update-goldens rewrites them).

#include "GoldenImage.h"
#include "LayoutString.h"
#include "OffscreenGraphicsContext.h"
#include "VFont.h"
#include "VImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using VCtrl::GraphicsContext;
using VCtrl::GraphicsContextQuartz;
using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::ShadowMap;
using Points = std::vector<GraphicsPoint>;

const SColour kInk(30, 30, 40, 255);
const SColour kRed(220, 40, 30, 255);
const SColour kBlue(30, 80, 220, 255);
const SColour kGreen(40, 180, 90, 255);
// The last component is 200 instead of 255, so whatever lies under amber shapes shows through and
// their drawing order matters.
const SColour kAmber(250, 190, 40, 200);

// Runs the callback once for each scale, each time on a new offscreen context, so offsets and
// clips left set do not reach the next picture. The callback uses the same coordinates both times
// and must draw the same thing on each run, or the two goldens no longer belong together.
void DrawPicture(const std::string& name, unsigned width, unsigned height,
                 const std::function<void(GraphicsContextQuartz&)>& draw)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(width, height, scale, 0, 0));
        draw(*offscreen.GetGraphicsContext());
        // Drawing has to be stopped before the image is fetched. An ASSERT here leaves only this
        // helper, not the calling test, and the other scale is then skipped.
        ASSERT_TRUE(offscreen.StopDrawing());
        const std::string file = name + (scale == 1.0f ? ".png" : "@2x.png");
        // A mismatch is an EXPECT, so a difference at scale 1 still lets the picture at scale 2 be
        // compared.
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR, file));
    }
}

// Joins each point of a five-pointed star to the next but one, so the outline crosses itself and
// the filled centre depends on the fill rule. The context makes the path, and the callers hand the
// returned handle back to that same context.
GraphicsContext::PathHandle Star(GraphicsContext& g, float cx, float cy, float r)
{
    auto path = g.CreateGraphicsPath();
    auto p = path.lock();
    p->OpenSubpath(GraphicsPoint(cx, cy - r));
    p->AddLine(GraphicsPoint(cx + r * 0.6f, cy + r));
    p->AddLine(GraphicsPoint(cx - r, cy - r * 0.3f));
    p->AddLine(GraphicsPoint(cx + r, cy - r * 0.3f));
    p->AddLine(GraphicsPoint(cx - r * 0.6f, cy + r));
    p->Close();
    return path;
}

TEST(GoldenPictures, Shapes)
{
    DrawPicture("shapes", 160, 100, [](GraphicsContextQuartz& g) {
        g.DrawRectSolid(GraphicsRect(0, 0, 160, 100), SColour(250, 250, 245, 255));
        int y = 6;
        for (auto style : {GraphicsContext::kLineStyleSolid, GraphicsContext::kLineStyleDashed,
                           GraphicsContext::kLineStyleDotted})
        {
            g.DrawLine(6, y, 70, y, kInk, 1.0f, style);
            g.DrawLine(6, y + 5, 70, y + 5, kRed, 2.0f, style);
            // The pairs start at y 6, 18 and 30, and the last thick line is at 35, clear of the
            // rectangles that begin at 44.
            y += 12;
        }
        g.DrawPolyLine(Points{{80, 6}, {100, 20}, {120, 6}, {150, 30}}, kBlue, 1.5f, GraphicsContext::kLineStyleSolid);
        g.DrawRect(6, 44, 30, 20, kInk, 1.0f, GraphicsContext::kLineStyleSolid);
        g.DrawRect(42, 44, 30, 20, kRed, 3.0f, GraphicsContext::kLineStyleDashed);
        g.DrawRoundedRect(80, 44, 34, 20, 6, kBlue, 1.0f, GraphicsContext::kLineStyleSolid);
        g.DrawRoundedRect(120, 44, 34, 20, 1, kInk, 1.0f, GraphicsContext::kLineStyleDotted);
        g.DrawRoundedRectSolid(6, 70, 30, 24, 8, kGreen);
        g.DrawEllipse(42, 70, 30, 24, kInk, 2.0f, GraphicsContext::kLineStyleSolid);
        // The amber ellipse is inset by 4 on each side of the outline above: 42 + 4 = 46 and 30 -
        // 8 = 22.
        g.DrawEllipseSolid(GraphicsRect(46, 74, 22, 16), kAmber);
        g.DrawArc(80, 68, 28, 28, 30, 90, true, kRed, 3.0f, GraphicsContext::kLineStyleSolid);
        // The box and angles repeat those of the line above with only the direction flag changed.
        // The thinner blue arc comes second so that the wide red one cannot hide it.
        g.DrawArc(80, 68, 28, 28, 30, 90, false, kBlue, 1.0f, GraphicsContext::kLineStyleSolid);
        g.DrawPolyLineSolid(Points{{120, 94}, {137, 70}, {154, 94}}, kInk);
    });
}

TEST(GoldenPictures, Gradients)
{
    DrawPicture("gradients", 200, 110, [](GraphicsContextQuartz& g) {
        auto map = g.CreateGradientMap();
        // The handle is locked just to set the stops. The map is then shared by several fills,
        // while others below pass two colours directly, so both ways of giving a gradient are
        // drawn.
        map.lock()->SetGradientStopPoints({{0.0f, kRed}, {0.5f, kAmber}, {1.0f, kBlue}});
        // The gradient line runs from x 15 to 55 but the rectangle from 5 to 65, so 10 units at
        // each end show what is painted beyond the outer stops.
        g.DrawRectLinearFill(GraphicsRect(5, 5, 60, 40), GraphicsPoint(15, 0), GraphicsPoint(55, 0), map);
        g.DrawRoundedRectLinearFill(GraphicsRect(70, 5, 60, 40), 10, GraphicsPoint(0, 5), GraphicsPoint(0, 45), map);
        g.DrawEllipseLinearFill(GraphicsRect(135, 5, 60, 40), GraphicsPoint(135, 5), GraphicsPoint(195, 45), map);
        // The corners lie about 33 from the centre and the radius is 20, so the picture also
        // covers the area outside the circle.
        g.DrawRectRadialFill(GraphicsRect(5, 55, 45, 50), GraphicsPoint(27, 80), 20, GraphicsPoint(6, -6), map);
        g.DrawRoundedRectRadialFill(GraphicsRect(55, 55, 45, 50), 8, GraphicsPoint(77, 80), 25, GraphicsPoint(0, 0),
                                    kGreen, kInk);
        g.DrawEllipseRadialFill(GraphicsRect(105, 55, 40, 50), GraphicsPoint(125, 80), 22, GraphicsPoint(-5, 5), map);
        g.DrawPolyLineLinearFill(Points{{150, 105}, {172, 55}, {195, 105}}, GraphicsPoint(150, 55),
                                 GraphicsPoint(195, 105), kBlue, kGreen);
        // The offset is set before the star is made and drawn. The star reaches from y 48 to 76 in
        // its own coordinates and so lands at 78 to 106, within the height of 110.
        g.SetOffset(0, 30);
        g.DrawPathRadialFill(Star(g, 172, 62, 14), GraphicsPoint(172, 62), 14, GraphicsPoint(0, 0), kAmber, kRed);
    });
}

TEST(GoldenPictures, Shadows)
{
    // "Blurred" above, "Solid" below, under the same shapes.
    DrawPicture("shadows", 160, 160, [](GraphicsContextQuartz& g) {
        g.DrawRectSolid(GraphicsRect(0, 0, 160, 160), SColour(245, 245, 245, 255));
        for (auto style : {ShadowMap::Blurred, ShadowMap::Solid})
        {
            // The map is declared inside the loop body, so it stays alive until after EndShadow
            // and each style starts from a new one.
            ShadowMap shadow;
            shadow.SetShadowData({{2, 2}, {3, 3}, {4, 4}, {3, 5}}, 4.0f, style, SColour(0, 0, 0, 40));
            // The offset is half the picture's height. The shapes reach down to y 72, so the
            // second set starts clear of the first.
            g.SetOffset(0, style == ShadowMap::Blurred ? 0 : 80);
            g.BeginShadow(shadow);
            g.DrawRectSolid(10, 10, 30, 20, kRed);
            g.DrawRoundedRectSolid(50, 10, 30, 20, 6, kBlue);
            g.DrawEllipse(90, 10, 30, 20, kInk, 2.0f, GraphicsContext::kLineStyleSolid);
            g.DrawRoundedRectLinearFill(GraphicsRect(125, 10, 30, 20), 5, GraphicsPoint(0, 10), GraphicsPoint(0, 30),
                                        kGreen, kBlue);
            g.DrawPolyLineSolid(Points{{10, 70}, {25, 45}, {40, 70}}, kAmber);
            g.DrawLine(50, 45, 80, 70, kInk, 2.0f, GraphicsContext::kLineStyleSolid);
            g.DrawArc(90, 42, 30, 30, 180, 180, true, kRed, 2.0f, GraphicsContext::kLineStyleSolid);
            g.DrawPathSolid(Star(g, 140, 57, 13), kGreen);
            g.EndShadow();
        }
    });
}

TEST(GoldenPictures, ClipsAndLayers)
{
    DrawPicture("clips-layers", 120, 80, [](GraphicsContextQuartz& g) {
        g.SaveState();
        g.SetClipRect(10, 10, 70, 60);
        g.DrawRectSolid(GraphicsRect(0, 0, 120, 80), SColour(200, 220, 240, 255));
        g.SaveState();
        // This clip reaches x 100 while the outer one ends at 80, so the picture pins down how
        // nested clips combine.
        g.SetClipRect(30, 20, 70, 30);
        g.DrawEllipseSolid(GraphicsRect(20, 5, 60, 60), kRed);
        g.RestoreState();
        // The two blue rectangles overlap from (55, 40) to (90, 60). Faded together as one layer
        // they show a single even tone, whereas fading each by itself would make the overlap
        // darker.
        g.BeginLayer(0.5f);
        g.DrawRectSolid(GraphicsRect(40, 30, 50, 30), kBlue);
        g.DrawRectSolid(GraphicsRect(55, 40, 50, 30), kBlue);
        g.EndLayer(0.5f);
        g.RestoreState();
        auto path = Star(g, 95, 25, 20);
        g.SaveState();
        g.BeginPathClipping(path);
        g.BeginLayer(0.5f);
        g.DrawRectLinearFill(GraphicsRect(70, 0, 50, 50), GraphicsPoint(75, 0), GraphicsPoint(115, 0), kGreen, kAmber);
        // A layer inside a layer: the dark rectangle is faded by 0.5 twice and ends at a quarter
        // of its strength. Layers close in reverse order, and the state with the star clip is
        // restored only after both have ended.
        g.BeginLayer(0.5f);
        g.DrawRectSolid(GraphicsRect(95, 0, 25, 50), kInk);
        g.EndLayer(0.5f);
        g.EndLayer(0.5f);
        g.RestoreState();
    });
}

// Tahoma is drawn in its DejaVu Sans substitute where it is not installed, so the text goldens
// depend on that substitution staying the same.
VFoundation::VObjectRef<VCtrl::VFont> LabelFont(int size)
{
    return VFoundation::MakeRef<VCtrl::VFont>(VFoundation::SString("Tahoma"), size, false);
}

TEST(GoldenPictures, Text)
{
    // Each size in the nine alignments, each label inside its outlined box.
    const int sizes[] = {9, 12, 16, 24};
    // Four sizes with three rows of 34 make 408, and 8 for the margins gives a height of 416. The
    // last row starts at 4 + 11 * 34 = 378 and its boxes end at 410.
    DrawPicture("text", 390, 4 * 3 * 34 + 8, [&](GraphicsContextQuartz& g) {
        g.DrawRectSolid(GraphicsRect(0, 0, 390, 4 * 3 * 34 + 8), SColour(255, 255, 255, 255));
        float y = 4;
        for (int size : sizes)
        {
            const auto font = LabelFont(size);
            for (uint8_t v = 0; v < 3; ++v)
            {
                for (uint8_t h = 0; h < 3; ++h)
                {
                    // Boxes of 124 by 32 on a pitch of 128 by 34 leave gaps of 4 and 2, so
                    // neighbouring outlines do not touch.
                    const GraphicsRect box(4.0f + h * 128.0f, y, 124, 32);
                    g.DrawRect(box, kBlue, 1.0f, GraphicsContext::kLineStyleSolid);
                    // The two escaped bytes are the UTF-8 form of an accented letter, so text
                    // beyond ASCII is drawn as well. The column and row numbers, 0 to 2, are
                    // passed straight in as the horizontal and vertical alignment.
                    VCtrl::LayoutString label(VFoundation::SString("Kick \xc3\xa9 42"), font,
                                              VCtrl::GraphicsSize(box.width, box.height), kInk, h, v);
                    g.DrawText(label, GraphicsPoint(box.x, box.y));
                }
                y += 34;
            }
        }
    });
}

TEST(GoldenPictures, TextShadow)
{
    DrawPicture("text-shadow", 220, 100, [](GraphicsContextQuartz& g) {
        g.DrawRectSolid(GraphicsRect(0, 0, 220, 100), SColour(240, 240, 235, 255));
        ShadowMap solid;
        solid.SetShadowData({{2, 2}}, 3.0f, ShadowMap::Solid, SColour(0, 0, 0, 160));
        g.BeginShadow(solid);
        VCtrl::LayoutString first(VFoundation::SString("Solid shadow"), LabelFont(20), VCtrl::GraphicsSize(200, 40),
                                  kRed, 1, 1);
        g.DrawText(first, GraphicsPoint(10, 5));
        g.EndShadow();
        ShadowMap blurred;
        blurred.SetShadowData({{1, 1}, {2, 2}, {3, 3}, {-1, 2}}, 5.0f, ShadowMap::Blurred, SColour(0, 0, 60, 50));
        g.BeginShadow(blurred);
        // The offset changes after the shadow has begun, so text and shadow have to move together.
        // Offset 4 plus position 6 puts this text at x 10, in line with the first.
        g.SetOffset(4, 0);
        VCtrl::LayoutString second(VFoundation::SString("Blurred shadow"), LabelFont(20),
                                   VCtrl::GraphicsSize(200, 40), kGreen, 1, 1);
        g.DrawText(second, GraphicsPoint(6, 50));
        g.EndShadow();
        g.SetOffset(0, 0);
    });
}

TEST(GoldenPictures, Images)
{
    // A test picture: four coloured quadrants with a dark cross.
    auto picture = VFoundation::MakeRef<VCtrl::VImage>(16u, 16u);
    // The first two hex digits are the alpha and the rest red, green and blue: FF, DC, 28, 1E is
    // the same opaque 220, 40, 30 as the red above. The fourth quadrant has alpha C8, or 200, so
    // the background shows through it.
    picture->FillRect(0, 0, 8, 8, 0xFFDC281Eu);
    picture->FillRect(8, 0, 8, 8, 0xFF1E50DCu);
    picture->FillRect(0, 8, 8, 8, 0xFF28B45Au);
    picture->FillRect(8, 8, 8, 8, 0xC8C8961Fu);
    // The bars are 2 wide and start at 7, which centres them on the 16-pixel picture. They are
    // filled last so that they cover the seams between the quadrants.
    picture->FillRect(7, 0, 2, 16, 0xFF1E1E28u);
    picture->FillRect(0, 7, 16, 2, 0xFF1E1E28u);
    // The picture is captured by reference, which holds because both scales are drawn before this
    // call returns.
    DrawPicture("images", 200, 80, [&](GraphicsContextQuartz& g) {
        g.DrawRectSolid(GraphicsRect(0, 0, 200, 80), SColour(250, 250, 245, 255));
        g.DrawImage(*picture, 4, 4);
        // A target of 40.5 is no whole multiple of 16, so this covers edges that fall between
        // pixels at scale 1.
        g.DrawImage(*picture, GraphicsRect(0, 0, 16, 16), GraphicsRect(24, 4, 40.5f, 40.5f), 1.0f);
        // Only the left half is taken, 8 by 16, and stretched 4 times across but 2 times down.
        g.DrawImage(*picture, GraphicsRect(0, 0, 8, 16), GraphicsRect(70, 4, 32, 32), 1.0f);
        g.DrawImage(*picture, GraphicsRect(0, 0, 16, 16), GraphicsRect(108, 4, 32, 32), 0.4f);
        VCtrl::GraphicsTransform turn;
        // The point (170, 30) is the middle of the target rectangle, 154 + 16 and 14 + 16, so the
        // picture turns in place, by half a radian.
        turn.Rotate(0.5f, GraphicsPoint(170, 30));
        g.DrawImage(*picture, GraphicsRect(154, 14, 32, 32), turn, 1.0f);
        // An empty transform leaves the rectangle where it is, so this shows just the uneven
        // stretch to 190 by 24 at opacity 0.8.
        g.DrawImage(*picture, GraphicsRect(4, 50, 190, 24), VCtrl::GraphicsTransform(), 0.8f);
    });
}

} // namespace
