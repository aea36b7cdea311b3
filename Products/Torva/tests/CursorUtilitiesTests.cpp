// The drag-cursor pieces: each drawing's primitives read back from a
// recording context (points, colours, widths), for even and odd rectangles
// and a shaft too thin to show, and the four drawn beside a pad as a drag
// shows them.
#include "CursorUtilities.h"

#include "Ctrl.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VImage.h"
#include "VMouseCursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordingGraphicsContext;

// The recording context, keeping the points of every path at the moment it
// is filled or stroked.
class PathRecorder : public RecordingGraphicsContext
{
public:
    struct Use
    {
        std::string call;
        std::vector<std::pair<double, double>> points; // move, then lines
        int closes = 0;
        SColour colour;
        float width = 0.0f;
    };
    using RecordingGraphicsContext::DrawPath;
    using RecordingGraphicsContext::DrawPathSolid;
    void DrawPathSolid(PathHandle path, const SColour& c) override
    {
        Keep("fill", path, c, 0.0f);
        RecordingGraphicsContext::DrawPathSolid(path, c);
    }
    void DrawPath(PathHandle path, const SColour& c, float w, eLineStyle s) override
    {
        Keep("stroke", path, c, w);
        RecordingGraphicsContext::DrawPath(path, c, w, s);
    }
    std::vector<Use> uses;

private:
    void Keep(const char* call, const PathHandle& handle, const SColour& c, float w)
    {
        Use use{call, {}, 0, c, w};
        if (auto path = handle.lock(); path && path->GetPlatformPath())
            for (const auto& op : path->GetPlatformPath()->Ops())
            {
                if (op.kind == VFoundation::Platform::CairoPathOp::kClose)
                    ++use.closes;
                else
                    use.points.emplace_back(op.v[0], op.v[1]);
            }
        uses.push_back(use);
    }
};

class DragCursors : public ::testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }
};

using Points = std::vector<std::pair<double, double>>;

// Every polygon: filled, then stroked 1 wide, the same open path of points
// moved by half a pixel.
void ExpectPolygon(const PathRecorder& context, const Points& unmoved, const SColour& fill, const SColour& stroke)
{
    ASSERT_EQ(context.uses.size(), 2u);
    Points moved;
    for (const auto& [x, y] : unmoved) moved.emplace_back(x + 0.5, y + 0.5);
    EXPECT_EQ(context.uses[0].call, "fill");
    EXPECT_EQ(context.uses[1].call, "stroke");
    for (const PathRecorder::Use& use : context.uses)
    {
        EXPECT_EQ(use.points, moved) << use.call;
        EXPECT_EQ(use.closes, 0) << use.call;
    }
    EXPECT_EQ(context.uses[0].colour, fill);
    EXPECT_EQ(context.uses[1].colour, stroke);
    EXPECT_FLOAT_EQ(context.uses[1].width, 1.0f);
}

TEST_F(DragCursors, TheSignColoursAreTheGreenAndItsLighterBorder)
{
    EXPECT_EQ(CursorUtilities::kSignColour, SColour(82, 202, 82, 255));
    EXPECT_EQ(CursorUtilities::kSignBorderColour, SColour(156, 224, 156, 255));
    // The swap sign's outline is the standard green lightened the same way.
    EXPECT_EQ(VCtrl::VColour::Green().GetLighterCopy(0.75f), CursorUtilities::kSignBorderColour);
}

TEST_F(DragCursors, TheArrowIsABlackPolygonOutlinedInWhiteWithItsTipOnThePoint)
{
    PathRecorder context;
    CursorUtilities::DrawCursorArrow(TPoint<int>(7, 3), context);
    ExpectPolygon(context, {{7, 3}, {7, 18}, {11, 13}, {17, 13}, {7, 3}}, SColour(0, 0, 0, 255),
                  SColour(255, 255, 255, 255));
}

// A disc filling the rectangle and a plus over its inner half, whose
// quarters truncate towards zero (integer lines fall on pixel centres).
TEST_F(DragCursors, TheCopySignIsADiscWithAPlusOnItsInnerHalf)
{
    const struct
    {
        TRect<int> rect;
        std::vector<float> vertical, horizontal;
    } rows[] = {
        {{0, 0, 16, 16}, {8.5f, 4.5f, 8.5f, 12.5f}, {4.5f, 8.5f, 12.5f, 8.5f}},
        // qw = 3: the inner rectangle (3, 3, 9, 9), the lines at 7.
        {{0, 0, 15, 15}, {7.5f, 3.5f, 7.5f, 12.5f}, {3.5f, 7.5f, 12.5f, 7.5f}},
        {{10, 20, 24, 12}, {22.5f, 23.5f, 22.5f, 29.5f}, {16.5f, 26.5f, 28.5f, 26.5f}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.rect.width);
        RecordingGraphicsContext context;
        CursorUtilities::DrawCursorCopyPlusSign(row.rect, context);
        const auto calls = context.GetCalls();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].name, "DrawEllipseSolid");
        EXPECT_EQ(calls[0].args, (std::vector<float>{float(row.rect.x), float(row.rect.y), float(row.rect.width),
                                                     float(row.rect.height)}));
        EXPECT_EQ(calls[0].colours.at(0), CursorUtilities::kSignColour);
        for (size_t i = 1; i < 3; ++i)
        {
            EXPECT_EQ(calls[i].name, "DrawLine");
            EXPECT_EQ(calls[i].colours.at(0), CursorUtilities::kSignBorderColour);
            EXPECT_FLOAT_EQ(calls[i].lineWidth, 2.0f);
            EXPECT_EQ(calls[i].lineStyle, int(VCtrl::GraphicsContext::kLineStyleSolid));
        }
        EXPECT_EQ(calls[1].args, row.vertical);
        EXPECT_EQ(calls[2].args, row.horizontal);
    }
}

TEST_F(DragCursors, TheSwapSignIsAnArrowWithTwoHeads)
{
    const SColour border = CursorUtilities::kSignBorderColour;
    {
        // 32 x 16 at (4, 8): cx 20, cy 16, qw 8, qh 4, t 2.
        PathRecorder context;
        CursorUtilities::DrawCursorSwapSign(TRect<int>(4, 8, 32, 16), context);
        ExpectPolygon(context,
                      {{4, 16}, {12, 12}, {12, 14}, {28, 14}, {28, 12}, {36, 16}, {28, 20}, {28, 18}, {12, 18},
                       {12, 20}, {4, 16}},
                      CursorUtilities::kSignColour, border);
    }
    {
        // An odd 15 x 7: t = floor(0.875) = 0, the shaft collapses to a line.
        PathRecorder context;
        CursorUtilities::DrawCursorSwapSign(TRect<int>(0, 0, 15, 7), context);
        ExpectPolygon(context,
                      {{0, 3.5}, {3.75, 1.75}, {3.75, 3.5}, {11.25, 3.5}, {11.25, 1.75}, {15, 3.5}, {11.25, 5.25},
                       {11.25, 3.5}, {3.75, 3.5}, {3.75, 5.25}, {0, 3.5}},
                      CursorUtilities::kSignColour, border);
    }
}

TEST_F(DragCursors, TheMoveSignIsARightArrowWithAFlatTail)
{
    {
        PathRecorder context;
        CursorUtilities::DrawCursorMoveSign(TRect<int>(0, 0, 16, 16), context);
        ExpectPolygon(context, {{0, 6}, {12, 6}, {12, 4}, {16, 8}, {12, 12}, {12, 10}, {0, 10}, {0, 8}},
                      CursorUtilities::kSignColour, CursorUtilities::kSignBorderColour);
    }
    {
        PathRecorder context;
        CursorUtilities::DrawCursorMoveSign(TRect<int>(2, 1, 9, 5), context);
        ExpectPolygon(context, {{2, 3.5}, {8.75, 3.5}, {8.75, 2.25}, {11, 3.5}, {8.75, 4.75}, {8.75, 3.5}, {2, 3.5},
                                {2, 3.5}},
                      CursorUtilities::kSignColour, CursorUtilities::kSignBorderColour);
    }
}

// The picture a pad drag makes: the pad, the arrow at the grab point and
// one sign beside it, at two sign sizes.
TEST_F(DragCursors, DragCursorsGolden)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(240, 120, 1.0f, 0, 0));
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, 240, 120});
    g.SetLocalUpdateRect({0, 0, 240, 120});
    g.DrawRectSolid(TRect<int>(0, 0, 240, 120), SColour(40, 40, 44, 255));
    using Sign = void (*)(const TRect<int>&, VCtrl::GraphicsContext&);
    const Sign signs[] = {nullptr, &CursorUtilities::DrawCursorCopyPlusSign, &CursorUtilities::DrawCursorSwapSign,
                          &CursorUtilities::DrawCursorMoveSign};
    const int sizes[] = {16, 24};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const int x = 8 + column * 58, y = 6 + row * 58;
            g.DrawRoundedRectSolid(TRect<int>(x, y, 44, 44), 4, SColour(96, 104, 120, 255));
            const TPoint<int> grab(x + 14, y + 12);
            CursorUtilities::DrawCursorArrow(grab, g);
            if (signs[column]) signs[column](TRect<int>(grab.x + 10, grab.y + 10, sizes[row], sizes[row]), g);
        }
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR, "drag-cursors.png"));
}

// A control filling its bounds with one opaque colour.
class Swatch : public VCtrl::Ctrl
{
public:
    void Draw(VCtrl::GraphicsContext& context) override
    {
        context.DrawRectSolid(TRect<int>(0, 0, Width(), Height()), SColour(200, 40, 40, 255));
    }
};

int AlphaAt(const VCtrl::VImage& image, int x, int y)
{
    return static_cast<int>(image.GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)) >> 24);
}

// The one drawer of every dragged control's cursor: the control faded under
// the arrow, the sign over both, the room for the arrow, the hot spot.
TEST_F(DragCursors, AControlsDragCursorFadesTheControlUnderTheArrowAndItsSign)
{
    VFoundation::VObjectRef<Swatch> swatch = VFoundation::MakeRef<Swatch>();
    swatch->Init(0, TRect<int>(0, 0, 40, 30), nullptr);
    const TPoint<int> hot(12, 9);
    const TRect<int> signRect(2, 16, 10, 10);
    const CursorUtilities::DragCursor made =
        CursorUtilities::MakeControlDragCursor(*swatch, hot, &CursorUtilities::DrawCursorCopyPlusSign, signRect);
    ASSERT_TRUE(made.image);
    ASSERT_TRUE(made.cursor);
    EXPECT_EQ(made.image->GetWidth(), 50u);
    EXPECT_EQ(made.image->GetHeight(), 45u);
    EXPECT_EQ(made.cursor->GetHotspotX(), hot.x);
    EXPECT_EQ(made.cursor->GetHotspotY(), hot.y);
    const int faded = static_cast<int>(std::lround(255 * CursorUtilities::kCursorBackgroundAlpha));
    EXPECT_NEAR(AlphaAt(*made.image, 35, 3), faded, 1) << "the control, away from arrow and sign";
    EXPECT_EQ(AlphaAt(*made.image, hot.x + 2, hot.y + 6), 255) << "inside the arrow";
    EXPECT_EQ(AlphaAt(*made.image, signRect.x + 2, signRect.y + 5), 255) << "the sign's disc";
    EXPECT_EQ(AlphaAt(*made.image, 45, 40), 0) << "the room beyond the control";

    // Without a sign: the arrow alone over the control.
    const CursorUtilities::DragCursor plain = CursorUtilities::MakeControlDragCursor(*swatch, hot, nullptr, signRect);
    ASSERT_TRUE(plain.image);
    EXPECT_NEAR(AlphaAt(*plain.image, signRect.x + 2, signRect.y + 5), faded, 1);

    // A control without a size makes no cursor, so the caller keeps its last.
    swatch->SetRect(0, 0, 0, 30);
    const CursorUtilities::DragCursor none =
        CursorUtilities::MakeControlDragCursor(*swatch, hot, &CursorUtilities::DrawCursorCopyPlusSign, signRect);
    EXPECT_FALSE(none.image);
    EXPECT_FALSE(none.cursor);
}

} // namespace
