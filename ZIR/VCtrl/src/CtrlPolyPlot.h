#pragma once
// Lines given as points in control coordinates, each optionally filled
// below. For a display scrolling right to left (one point per pixel) it can
// keep the picture as a row of offscreen image segments, so each update
// costs one blit per segment and one narrow rendering every segment width.
// Editor thread.

#include "CtrlPanel.h"
#include "GraphicsRect.h"
#include "SColour.h"
#include "VImage.h"

#include <vector>

namespace VCtrl {

class CtrlPolyPlot : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlPolyPlot)

    struct PolyData
    {
        std::vector<GraphicsPoint> points;
        SColour lineColour;
        SColour fillTop;
        SColour fillBottom;
        float lineWidth = 1.0f;
        bool filled = false;
        bool hidden = false;
    };

    explicit CtrlPolyPlot(VClass* cls = nullptr);
    ~CtrlPolyPlot() override;

    // The panel, then the segments or every shown line in order.
    void Draw(GraphicsContext& context) override;

    // An outline; then one filled below in the fill colour.
    void AddLine(const std::vector<GraphicsPoint>& points, const SColour& colour, float width);
    void AddLine(const std::vector<GraphicsPoint>& points, const SColour& lineColour, const SColour& fillColour,
                 float width);
    // False for an index past the lines. While caching, every segment-width
    // updates make a new segment due.
    bool UpdateLine(size_t index, const std::vector<GraphicsPoint>& points, bool invalidate);
    // Drops the lines and the segments.
    void ClearLines();
    // Nothing when the setting is unchanged (the width stays too).
    void SetUsesSegmentedImageCaching(bool on, int segmentWidth);

    void DrawUsingSegmentedImageCaching(GraphicsContext& context);
    void DrawPoints(GraphicsContext& context, const std::vector<GraphicsPoint>& points, const PolyData& line);
    // One segment w wide from point index x, rendered offscreen, appended or
    // put in front.
    void DrawCachedFrame(int x, int w, bool append);

    const std::vector<PolyData>& GetLines() const { return m_lines; }
    const std::vector<VObjectRef<VImage>>& GetSegments() const { return m_segments; }
    int GetSegmentWidth() const { return m_segmentWidth; }
    bool UsesSegmentedImageCaching() const { return m_segmentedCaching; }
    bool IsNewSegmentDue() const { return m_newSegmentDue; }
    int GetUpdatesInSegment() const { return m_updatesInSegment; }

private:
    std::vector<PolyData> m_lines;
    std::vector<VObjectRef<VImage>> m_segments;
    int m_segmentWidth = 10;
    bool m_segmentedCaching = false;
    bool m_newSegmentDue = false;
    int m_updatesInSegment = 0;
};

} // namespace VCtrl
