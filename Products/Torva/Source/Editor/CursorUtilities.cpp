/*
 * Draws a small arrow and three signs as filled, outlined shapes, and builds a drag cursor from
 * them. The arrow and the two arrow-shaped signs go through one helper that turns a point list
 * into a path; the plus sign uses the context's ellipse and line calls directly.
 * MakeControlDragCursor ties them together: it renders a control half transparent into an
 * offscreen picture, lays arrow and sign over it and makes a cursor from the finished picture. The
 * shapes depend on their arguments and two constant colours alone.
 */
#include "CursorUtilities.h"

#include "Ctrl.h"
#include "GraphicsContextScopes.h"
#include "OffscreenGraphicsContext.h"
#include "VColour.h"
#include "VImage.h"
#include "VMouseCursor.h"

#include <cmath>
#include <initializer_list>

namespace CursorUtilities {

// Has to stand before kSignBorderColour, which is computed from it: objects at namespace scope in
// one file are initialised in the order they are written.
const VCtrl::SColour kSignColour(82, 202, 82, 255);
const VCtrl::SColour kSignBorderColour = kSignColour.GetLighterCopy(0.75f);

namespace {

using VCtrl::GraphicsContext;
using VCtrl::GraphicsPoint;

// Points move by half a pixel so the one-pixel outline falls on pixel
// centres. The path is left open: the last point repeats the first.
void FillAndStroke(GraphicsContext& context, std::initializer_list<GraphicsPoint> points, const VCtrl::SColour& fill,
                   const VCtrl::SColour& stroke)
{
    VCtrl::AutoGraphicsContextPath path(context);
    if (auto p = path.m_path.lock())
    {
        bool first = true;
        for (const GraphicsPoint& point : points)
        {
            // A one-pixel line along x = 10 would straddle pixels 9 and 10; at 10.5 it covers
            // pixel 10 alone.
            const GraphicsPoint moved{point.x + 0.5f, point.y + 0.5f};
            if (first)
                p->OpenSubpath(moved);
            else
                p->AddLine(moved);
            first = false;
        }
    }
    context.DrawPathSolid(path.m_path, fill);
    context.DrawPath(path.m_path, stroke, 1.0f, GraphicsContext::kLineStyleSolid);
}

GraphicsPoint P(float x, float y)
{
    return {x, y};
}

} // namespace

void DrawCursorArrow(const VCtrl::TPoint<int>& point, GraphicsContext& context)
{
    const float x = static_cast<float>(point.x), y = static_cast<float>(point.y);
    // The shape reaches 10 to the right of the tip and 15 below it. MakeControlDragCursor enlarges
    // its picture by the same amounts, so a change here needs one there.
    FillAndStroke(context, {P(x, y), P(x, y + 15), P(x + 4, y + 10), P(x + 10, y + 10), P(x, y)},
                  VCtrl::VColour::Black(), VCtrl::VColour::White());
}

void DrawCursorCopyPlusSign(const VCtrl::TRect<int>& rect, GraphicsContext& context)
{
    context.DrawEllipseSolid(rect.x, rect.y, rect.width, rect.height, kSignColour);
    // The bars keep a quarter of the rectangle free on each side. For 16 x 16 at the origin qw is
    // 4 and iw is 8, so both bars run from 4 to 12 and cross at 8.
    const int qw = rect.width / 4, qh = rect.height / 4;
    const int ix = rect.x + qw, iy = rect.y + qh, iw = rect.width - 2 * qw, ih = rect.height - 2 * qh;
    context.DrawLine(ix + iw / 2, iy, ix + iw / 2, iy + ih, kSignBorderColour, 2.0f, GraphicsContext::kLineStyleSolid);
    context.DrawLine(ix, iy + ih / 2, ix + iw, iy + ih / 2, kSignBorderColour, 2.0f, GraphicsContext::kLineStyleSolid);
}

void DrawCursorSwapSign(const VCtrl::TRect<int>& rect, GraphicsContext& context)
{
    const float x = static_cast<float>(rect.x), y = static_cast<float>(rect.y);
    const float w = static_cast<float>(rect.width), h = static_cast<float>(rect.height);
    // t is half the shaft's thickness, rounded down to whole pixels. With h = 16 it is 2, giving a
    // shaft 4 high between heads that are 8 high.
    const float cx = x + 0.5f * w, cy = y + 0.5f * h, qw = 0.25f * w, qh = 0.25f * h, t = std::floor(0.125f * h);
    FillAndStroke(context,
                  {P(x, cy), P(cx - qw, cy - qh), P(cx - qw, cy - t), P(cx + qw, cy - t), P(cx + qw, cy - qh),
                   P(x + w, cy), P(cx + qw, cy + qh), P(cx + qw, cy + t), P(cx - qw, cy + t), P(cx - qw, cy + qh),
                   P(x, cy)},
                  kSignColour, VCtrl::VColour::Green().GetLighterCopy(0.75f));
}

void DrawCursorMoveSign(const VCtrl::TRect<int>& rect, GraphicsContext& context)
{
    const float x = static_cast<float>(rect.x), y = static_cast<float>(rect.y);
    const float w = static_cast<float>(rect.width), h = static_cast<float>(rect.height);
    // The head takes the last quarter of the width: for a 16 wide rectangle at 0 the shaft ends at
    // 12 and the tip lies at 16.
    const float cy = y + 0.5f * h, qh = 0.25f * h, t = std::floor(0.125f * h), head = x + 0.75f * w;
    FillAndStroke(context,
                  {P(x, cy - t), P(head, cy - t), P(head, cy - qh), P(x + w, cy), P(head, cy + qh), P(head, cy + t),
                   P(x, cy + t), P(x, cy)},
                  kSignColour, kSignBorderColour);
}

DragCursor MakeControlDragCursor(VCtrl::Ctrl& control, const VCtrl::TPoint<int>& hot, DrawSign sign,
                                 const VCtrl::TRect<int>& signRect)
{
    const int w = control.Width();
    const int h = control.Height();
    // With the hot spot at the control's bottom right corner the arrow, 10 wide and 15 tall, still
    // fits the picture exactly.
    const int width = w + 10;
    const int height = h + 15;
    VCtrl::OffscreenGraphicsContext offscreen;
    // The size is tested first, so a control without an area never reaches StartDrawing or the
    // casts to unsigned.
    if (w <= 0 || h <= 0 ||
        !offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0))
        return {};
    GraphicsContext& context = *offscreen.GetGraphicsContext();
    const VCtrl::TRect<int> all(0, 0, width, height);
    context.SetAbsoluteUpdateRect(all);
    context.SetLocalUpdateRect(all);
    {
        // The layer's scope ends before the arrow and sign are drawn, so the reduced opacity
        // applies to the control alone. The update rectangle is narrowed to the control for its
        // drawing and put back afterwards.
        VCtrl::GraphicsLayerContext layer(context, kCursorBackgroundAlpha);
        context.SetLocalUpdateRect(VCtrl::TRect<int>(0, 0, w, h));
        control.Draw(context);
        context.SetLocalUpdateRect(all);
    }
    DrawCursorArrow(hot, context);
    if (sign) sign(signRect, context);
    // Drawing has to end before the picture is fetched. From here each failure returns an empty
    // DragCursor, so a picture without a cursor never gets out.
    if (!offscreen.StopDrawing()) return {};
    DragCursor made;
    made.image = offscreen.GetImage();
    if (!made.image) return {};
    made.cursor = VCtrl::VMouseCursor::CursorFromImage(made.image.get(), hot.x, hot.y);
    if (!made.cursor) return {};
    return made;
}

} // namespace CursorUtilities
