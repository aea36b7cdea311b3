/*
 * Draws stored point lists as lines with optional fills, either directly on each pass or through a
 * row of pre-rendered images. In the cached mode UpdateLine counts updates and marks a new segment
 * as due, and the next Draw renders it, so no rendering happens inside UpdateLine. Between new
 * segments the existing images are only shifted left by the update count. Both modes paint through
 * DrawPoints, which takes the points apart from the line so that a segment can pass a shifted part
 * of them.
 */
#include "CtrlPolyPlot.h"

#include "GraphicsContext.h"
#include "OffscreenGraphicsContext.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlPolyPlot, CtrlPanel)

CtrlPolyPlot::CtrlPolyPlot(VClass* cls) : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()) {}

CtrlPolyPlot::~CtrlPolyPlot() = default;

void CtrlPolyPlot::AddLine(const std::vector<GraphicsPoint>& points, const SColour& colour, float width)
{
    PolyData line;
    line.points = points;
    line.lineColour = colour;
    // The filled flag stays false here, so DrawPoints does not look at the fill colours.
    line.fillTop = VColour::Transparent();
    line.fillBottom = VColour::Transparent();
    line.lineWidth = width;
    m_lines.push_back(std::move(line));
    Invalidate();
}

void CtrlPolyPlot::AddLine(const std::vector<GraphicsPoint>& points, const SColour& lineColour,
                           const SColour& fillColour, float width)
{
    PolyData line;
    line.points = points;
    line.lineColour = lineColour;
    // Equal top and bottom colours make DrawPoints choose the solid fill over the gradient.
    line.fillTop = fillColour;
    line.fillBottom = fillColour;
    line.lineWidth = width;
    line.filled = true;
    m_lines.push_back(std::move(line));
    Invalidate();
}

bool CtrlPolyPlot::UpdateLine(size_t index, const std::vector<GraphicsPoint>& points, bool invalidate)
{
    if (index >= m_lines.size()) return false;
    m_lines[index].points = points;
    // Each call with a valid index counts, whichever line it names. With a segment width of 10,
    // the tenth update sets the count back to 0 and marks a segment as due.
    if (m_segmentedCaching && ++m_updatesInSegment >= m_segmentWidth)
    {
        m_updatesInSegment = 0;
        m_newSegmentDue = true;
    }
    if (invalidate) Invalidate();
    return true;
}

void CtrlPolyPlot::ClearLines()
{
    m_lines.clear();
    // An empty segment list makes the next cached drawing build the whole row again.
    if (m_segmentedCaching) m_segments.clear();
}

void CtrlPolyPlot::SetUsesSegmentedImageCaching(bool on, int segmentWidth)
{
    if (on == m_segmentedCaching) return;
    m_segmentedCaching = on;
    if (!on) m_segments.clear();
    m_segmentWidth = segmentWidth;
    Invalidate();
}

void CtrlPolyPlot::Draw(GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    if (m_segmentedCaching)
    {
        DrawUsingSegmentedImageCaching(context);
        return;
    }
    for (const PolyData& line : m_lines)
        if (!line.hidden && !line.points.empty()) DrawPoints(context, line.points, line);
}

void CtrlPolyPlot::DrawPoints(GraphicsContext& context, const std::vector<GraphicsPoint>& points,
                              const PolyData& line)
{
    if (line.filled)
    {
        if (line.fillTop == line.fillBottom)
        {
            context.DrawPolyLineSolid(points, line.fillTop);
        }
        else
        {
            // Both gradient points share one x, so the colour changes from top to bottom only. The
            // ends are those of the control, not of the line, so equal heights get equal colours
            // in all lines.
            const float mid = static_cast<float>(Width()) / 2;
            context.DrawPolyLineLinearFill(points, GraphicsPoint(mid, 0.0f),
                                           GraphicsPoint(mid, static_cast<float>(Height())), line.fillTop,
                                           line.fillBottom);
        }
    }
    // The outline comes after the fill so that the fill cannot cover it.
    context.DrawPolyLine(points, line.lineColour, line.lineWidth, GraphicsContext::kLineStyleSolid);
}

void CtrlPolyPlot::DrawCachedFrame(int x, int w, bool append)
{
    if (w <= 0 || Height() <= 0) return;
    CtrlRoot* root = GetRoot();
    const std::shared_ptr<OffscreenGraphicsContext> offscreen = root ? root->GetOffscreenGraphicsContext() : nullptr;
    if (!offscreen) return;
    float scale = root->GetScalingFactor();
    // Fractional scales are rounded up, 1.25 to 2 for example, so the image has at least the
    // resolution of the screen.
    if (std::fabs(scale - 1.0f) >= 1e-6f) scale = std::ceil(scale);
    if (!offscreen->StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(Height()), scale, 0, 0)) return;
    GraphicsContext& g = *offscreen->GetGraphicsContext();
    // A negative x starts at the first point, while shift keeps the negative value and so moves
    // the points to the right within the image.
    const size_t first = x <= 0 ? 0 : static_cast<size_t>(x);
    const float shift = static_cast<float>(x);
    std::vector<GraphicsPoint> part;
    for (const PolyData& line : m_lines)
    {
        if (line.hidden || line.points.empty() || first >= line.points.size()) continue;
        // A point's index is taken as its pixel column, so w points fill an image w wide; a line
        // that ends earlier gives fewer.
        const size_t end = std::min(line.points.size(), first + static_cast<size_t>(w));
        part.assign(line.points.begin() + static_cast<std::ptrdiff_t>(first),
                    line.points.begin() + static_cast<std::ptrdiff_t>(end));
        // The image has its own origin: in a segment starting at 30, a point at x = 30 is drawn at
        // 0. The shift is applied to a copy, so the stored line is unchanged.
        for (GraphicsPoint& p : part) p.x -= shift;
        DrawPoints(g, part, line);
    }
    if (!offscreen->StopDrawing()) return;
    VObjectRef<VImage> image = offscreen->GetImage();
    if (!image) return;
    if (append)
        m_segments.push_back(image);
    else
        m_segments.insert(m_segments.begin(), image);
}

void CtrlPolyPlot::DrawUsingSegmentedImageCaching(GraphicsContext& context)
{
    const int s = m_segmentWidth;
    if (s <= 0) return;
    if (m_segments.empty())
    {
        // Neighbours overlap by 2 pixels so the joins never show a seam.
        for (int x = 0; x < Width(); x += s) DrawCachedFrame(x, s + 2, true);
    }
    else if (m_newSegmentDue)
    {
        m_newSegmentDue = false;
        // The oldest segment leaves on the left before the newest joins on the right, so the row
        // does not grow. The branch above has already ruled out an empty list.
        m_segments.erase(m_segments.begin());
        DrawCachedFrame(Width() - (s + 2), s + 2, true);
    }
    const float c = static_cast<float>(m_updatesInSegment);
    const float h = static_cast<float>(Height());
    for (size_t k = 0; k < m_segments.size(); ++k)
    {
        VImage& image = *m_segments[k];
        const GraphicsRect source(0.0f, 0.0f, static_cast<float>(image.GetWidth()),
                                  static_cast<float>(image.GetHeight()));
        // With s = 10 and three updates since the last segment, the image with k = 2 is placed at
        // 20 - 3 = 17.
        const float left = static_cast<float>(k) * static_cast<float>(s) - c;
        context.DrawImage(image, source, GraphicsRect(left, 0.0f, static_cast<float>(s + 2), h), 1.0f);
    }
}

} // namespace VCtrl
