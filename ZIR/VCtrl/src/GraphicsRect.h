#pragma once
// Float points, sizes and rectangles: what the graphics context draws with.
// Same y-down space and meaning as the integer values.

#include "TRect.h"

#include <cmath>

namespace VCtrl {

struct GraphicsPoint
{
    float x = 0.0f;
    float y = 0.0f;

    GraphicsPoint() = default;
    GraphicsPoint(float x_, float y_) : x(x_), y(y_) {}
    explicit GraphicsPoint(const TPoint<int>& p) : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)) {}
    bool operator==(const GraphicsPoint& other) const = default;
};

struct GraphicsSize
{
    float width = 0.0f;
    float height = 0.0f;

    GraphicsSize() = default;
    GraphicsSize(float width_, float height_) : width(width_), height(height_) {}
    explicit GraphicsSize(const TSize<int>& s)
        : width(static_cast<float>(s.width)), height(static_cast<float>(s.height))
    {
    }
    bool operator==(const GraphicsSize& other) const = default;
};

struct GraphicsRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    GraphicsRect() = default;
    GraphicsRect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
    // Fills take integer rectangles unchanged.
    explicit GraphicsRect(const TRect<int>& r)
        : x(static_cast<float>(r.x)), y(static_cast<float>(r.y)), width(static_cast<float>(r.width)),
          height(static_cast<float>(r.height))
    {
    }
    bool operator==(const GraphicsRect& other) const = default;

    float Right() const { return x + width; }
    float Bottom() const { return y + height; }

    // Moves the edges onto pixel centres so that a one-pixel outline covers
    // whole pixels: (10, 10, 20, 20) becomes (10.5, 10.5, 19, 19). An edge
    // pair already on a centre in both axes is left alone. The fractions keep
    // their sign (modff), so -10.5 counts as off-centre and moves to -9.5.
    void PixelAlign()
    {
        float xi = 0.0f;
        float ri = 0.0f;
        float yi = 0.0f;
        float bi = 0.0f;
        const float xf = std::modf(x, &xi);
        const float rf = std::modf(x + width, &ri);
        const float yf = std::modf(y, &yi);
        const float bf = std::modf(y + height, &bi);
        const bool alignX = std::fabs(xf - 0.5f) >= 1e-6f;
        const bool alignY = std::fabs(yf - 0.5f) >= 1e-6f;
        if (!alignX && !alignY) return;
        const float left = xi + (alignX ? 0.5f : xf);
        const float top = yi + (alignY ? 0.5f : yf);
        const float right = ri - (alignX ? 0.5f : rf);
        const float bottom = bi - (alignY ? 0.5f : bf);
        x = left;
        y = top;
        width = right - left;
        height = bottom - top;
    }
};

} // namespace VCtrl
