#pragma once
// A reusable vector path a graphics context makes and keeps; callers hold a
// weak handle, build the path and draw, fill or clip with it. Coordinates
// are the toolkit's (y down); angles in radians from the positive x axis
// towards positive y, so a true clockwise flag turns clockwise on screen.

#include "CachedGraphicsPrimitive.h"
#include "GraphicsRect.h"
#include "PlatformCairo.h"
#include "TRect.h"

#include <memory>

namespace VCtrl {

class GraphicsContextPath : public CachedGraphicsPrimitive
{
public:
    using PlatformPath = VFoundation::Platform::CairoPath;

    // An empty path.
    GraphicsContextPath();
    // Takes over the given path, which may be null (every operation then
    // does nothing and the bounds are empty).
    explicit GraphicsContextPath(std::unique_ptr<PlatformPath> path);
    ~GraphicsContextPath() override;

    void OpenSubpath(const GraphicsPoint& point);
    void OpenSubpath(const TPoint<int>& point);
    void AddLine(const GraphicsPoint& point);
    void AddLine(const TPoint<int>& point);
    void AddArc(const GraphicsPoint& centre, float radius, float startAngle, float endAngle, bool clockwise);
    void AddRect(const GraphicsRect& rect);
    void CloseSubpath();
    void Close();
    // Radius within 1e-6 of 0 adds a plain rectangle.
    void AddRoundedRect(const GraphicsRect& rect, float radius);
    // Only the flagged corners are rounded; none flagged adds a plain
    // rectangle. The flags come top-left, top-right, bottom-left,
    // bottom-right; the corners are traced clockwise from the top left.
    void AddRoundedRect(const GraphicsRect& rect, float radius, bool topLeft, bool topRight, bool bottomLeft,
                        bool bottomRight);
    // Four flags in the same order; null rounds every corner.
    void AddRoundedRect(const GraphicsRect& rect, float radius, const bool* corners);

    // The box around the path's points; empty for an empty path.
    virtual GraphicsRect GetBoundingRect() const;

    PlatformPath* GetPlatformPath() const { return m_path.get(); }

private:
    std::unique_ptr<PlatformPath> m_path;
};

} // namespace VCtrl
