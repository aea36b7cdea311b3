/*
 * Builds a vector path by forwarding each call to an owned Cairo path, and traces rounded
 * rectangles out of lines and quarter arcs. The integer overloads convert their point and go
 * through the float ones. The shorter rounded-rectangle overloads end in the one with four flags,
 * which uses the same public adders as any caller.
 */
#include "GraphicsContextPath.h"

#include <cmath>

namespace VCtrl {

namespace {

// The single-precision angles the corners are traced with.
constexpr float kPi = 3.1415927f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kHalfPi = 1.5707964f;

bool IsZero(float value)
{
    return std::fabs(value) <= 0.000001f;
}

} // namespace

GraphicsContextPath::GraphicsContextPath() : m_path(std::make_unique<PlatformPath>()) {}

GraphicsContextPath::GraphicsContextPath(std::unique_ptr<PlatformPath> path) : m_path(std::move(path)) {}

GraphicsContextPath::~GraphicsContextPath() = default;

void GraphicsContextPath::OpenSubpath(const GraphicsPoint& point)
{
    if (m_path) m_path->MoveTo(point.x, point.y);
}
void GraphicsContextPath::OpenSubpath(const TPoint<int>& point)
{
    OpenSubpath(GraphicsPoint(point));
}
void GraphicsContextPath::AddLine(const GraphicsPoint& point)
{
    if (m_path) m_path->LineTo(point.x, point.y);
}
void GraphicsContextPath::AddLine(const TPoint<int>& point)
{
    AddLine(GraphicsPoint(point));
}
void GraphicsContextPath::AddArc(const GraphicsPoint& centre, float radius, float startAngle, float endAngle,
                                 bool clockwise)
{
    // Angles rise clockwise on a y-down screen.
    if (m_path) m_path->Arc(centre.x, centre.y, radius, startAngle, endAngle, clockwise);
}
void GraphicsContextPath::AddRect(const GraphicsRect& rect)
{
    if (m_path) m_path->Rect(rect.x, rect.y, rect.width, rect.height);
}
void GraphicsContextPath::CloseSubpath()
{
    if (m_path) m_path->Close();
}
void GraphicsContextPath::Close()
{
    if (m_path) m_path->Close();
}

void GraphicsContextPath::AddRoundedRect(const GraphicsRect& rect, float radius)
{
    AddRoundedRect(rect, radius, true, true, true, true);
}

void GraphicsContextPath::AddRoundedRect(const GraphicsRect& rect, float radius, const bool* corners)
{
    // Reads all four entries, so a non-null array must hold at least four flags.
    if (!corners) AddRoundedRect(rect, radius);
    else AddRoundedRect(rect, radius, corners[0], corners[1], corners[2], corners[3]);
}

void GraphicsContextPath::AddRoundedRect(const GraphicsRect& rect, float radius, bool topLeft, bool topRight,
                                         bool bottomLeft, bool bottomRight)
{
    if (IsZero(radius) || !(topLeft || topRight || bottomLeft || bottomRight))
    {
        AddRect(rect);
        return;
    }
    const float x = rect.x;
    const float y = rect.y;
    const float right = rect.x + rect.width;
    const float bottom = rect.y + rect.height;
    const float r = radius;
    // Starts where the top-left arc begins. For a 100 by 50 rect at (0, 0) with radius 10 that is
    // (0, 10); the arc round (10, 10) ends at (10, 0) and the next line runs to (90, 0).
    OpenSubpath(GraphicsPoint(x, y + r));
    if (topLeft) AddArc({x + r, y + r}, r, kPi, kThreeHalfPi, true);
    else AddLine(GraphicsPoint(x, y));
    if (topRight)
    {
        AddLine(GraphicsPoint(right - r, y));
        // Angle 0 is a quarter turn on from three half pi, so the arc ends on the right side.
        AddArc({right - r, y + r}, r, kThreeHalfPi, 0.0f, true);
    }
    else AddLine(GraphicsPoint(right, y));
    // Bottom right comes before bottom left, the reverse of the parameter order, because the
    // outline runs down the right side first.
    if (bottomRight)
    {
        AddLine(GraphicsPoint(right, bottom - r));
        AddArc({right - r, bottom - r}, r, 0.0f, kHalfPi, true);
    }
    else AddLine(GraphicsPoint(right, bottom));
    if (bottomLeft)
    {
        AddLine(GraphicsPoint(x + r, bottom));
        AddArc({x + r, bottom - r}, r, kHalfPi, kPi, true);
    }
    else AddLine(GraphicsPoint(x, bottom));
    // Draws the left side back up to the starting point.
    AddLine(GraphicsPoint(x, y + r));
    CloseSubpath();
    Close();
}

GraphicsRect GraphicsContextPath::GetBoundingRect() const
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The extents are two corners, turned into origin and size: (10, 20) and (40, 60) give {10,
    // 20, 30, 40}.
    if (!m_path || !m_path->Extents(x1, y1, x2, y2)) return {};
    return {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1), static_cast<float>(y2 - y1)};
}

} // namespace VCtrl
