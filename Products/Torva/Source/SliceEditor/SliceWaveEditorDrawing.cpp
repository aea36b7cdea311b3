// The slice wave editor's drawing: the display's six layers, then the
// editor's own layer, never cached, so hovering and slice edits repaint
// only narrow strips over the cached waveform.
#include "SliceWaveEditor.h"

#include "AudioFile.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "GraphicsRect.h"
#include "ToolTipProviders.h"
#include "VAudioBuffer.h"
#include "WaveDisplayStyle.h"

#include <algorithm>
#include <vector>

using VCtrl::GraphicsContext;
using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TRect;
using VFoundation::SString;

// The position in this list is the index DrawLayer receives, so the display's entries must stay
// first and the editor's entry last. Inserting a layer in between would shift every index after
// it.
VCtrl::Ctrl::LayerStateInfo SliceWaveEditor::GetLayerStateInfo() const
{
    LayerStateInfo layers = WaveDisplay::GetLayerStateInfo();
    // Nothing cached by the display: Draw draws every layer, the overlay too.
    if (layers.empty()) return layers;
    // The bounds cover the whole control, not just the wave area, because the loading overlay and
    // the slice flags reach outside the waveform.
    layers.emplace_back(SString(), TRect<int>(0, 0, Width(), Height()));
    return layers;
}

// Paints back to front in one pass. The loop names the base class explicitly, so these indices go
// straight to the display's painting and the editor's layer follows once, on top.
void SliceWaveEditor::Draw(GraphicsContext& context)
{
    for (int layer = 0; layer < WaveDisplay::kLayerCount; ++layer) WaveDisplay::DrawLayer(context, layer);
    DrawLayer(context, kEditorLayer);
}

// Indices below kLayerCount belong to the display, kEditorLayer to this class, and anything else
// draws nothing. Within the editor's layer the order of calls is the stacking order, so a later
// step covers an earlier one.
void SliceWaveEditor::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer < WaveDisplay::kLayerCount)
    {
        WaveDisplay::DrawLayer(context, layer);
        return;
    }
    if (layer != kEditorLayer) return;
    if (m_drawSlices) DrawSlices(context);
    // -1 means there is no insert line; any other value is a column in the control's own
    // coordinates.
    if (m_insertLine != -1)
        context.DrawLine(m_insertLine, m_waveRect.y, m_insertLine, m_waveRect.y + m_waveRect.height, m_borderColour,
                         1.0f, GraphicsContext::kLineStyleSolid);
    // -2 stands for the whole wave area rather than one slice. Indices from 0 up are highlighted
    // in DrawSlices, over the extent of that slice alone.
    if (m_highlightedSlice == -2 && m_showHighlight) context.DrawRectSolid(m_waveRect, m_highlightColour);
    if (m_audioFile && m_drawWavePeak) DrawPeakText(context);
    // Above the slices.
    DrawStartAndEndMarkers(context);
    // Drawn last so that it dims everything below it. The comparison relies on every state before
    // readiness having a value lower than kWaveReady.
    if (m_loadingState < kWaveReady) DrawOverlay(context);
}

// The caller has already checked m_audioFile, which is dereferenced here without a test. The text
// sits in a 15-pixel line at the bottom of the wave area: with y 40 and height 200 the line starts
// at 225. A wave area under 10 pixels wide gives width 0, not a negative one.
void SliceWaveEditor::DrawPeakText(GraphicsContext& context)
{
    VFoundation::VString text;
    VCtrl::ToolTipDBUnityProvider::GetToolTipText(VFoundation::VString("Audio file peak: "), m_audioFile->GetPeak(),
                                                  text);
    // As wide as the wave area: 50 pixels cut the text after "Audio file".
    // The ruler's text colour: the border colour is too faint to read on the
    // wave area.
    context.DrawText(TRect<int>(5, m_waveRect.y + m_waveRect.height - 15, std::max(m_waveRect.width - 10, 0), 15),
                     SString(text.StdString()),
                     VCtrl::CtrlStyle::GetColour(this, WaveDisplayStyle::colTimelineText, VCtrl::VColour::White()),
                     VCtrl::CtrlStyle::GetFont(this, WaveDisplayStyle::fontTimeline),
                     GraphicsContext::kAlignLeft, GraphicsContext::kAlignTop);
}

void SliceWaveEditor::DrawOverlay(GraphicsContext& context)
{
    const int w = Width();
    const int h = Height();
    context.DrawRectSolid(0, 0, w, h, SColour(92, 92, 92, 120));
    const SColour white(VCtrl::VColour::White());
    // A state without a caption yields null here; the bar below is still drawn.
    if (const char* text = LoadingText(m_loadingState))
        context.DrawText(TRect<int>(0, 0, w, h), SString(text), white,
                         VCtrl::CtrlStyle::GetFont(this, VCtrl::CtrlStyle::font), GraphicsContext::kAlignHCenter,
                         GraphicsContext::kAlignVCenter);
    // Centred across the control, with its top kProgressDrop below the middle so that it stays
    // under the centred caption.
    GraphicsRect frame(static_cast<float>(w) * 0.5f - kProgressWidth * 0.5f,
                       static_cast<float>(h) * 0.5f + kProgressDrop, kProgressWidth, kProgressHeight);
    // Aligned before either use, so the outline and the filled part start from the same snapped
    // corner.
    frame.PixelAlign();
    context.DrawRect(frame, white, 1.0f, GraphicsContext::kLineStyleSolid);
    // The progress is taken as a fraction of the frame: 0.25 fills the left quarter, and 0 leaves
    // only the outline.
    const float filled = m_loadingProgress * frame.width;
    if (filled > 0.0f) context.DrawRectSolid(GraphicsRect(frame.x, frame.y, filled, frame.height), white);
}

// Walks the user analysis in index order, drawing a marker per slice and the band of the
// highlighted one. The file is read without a test of its own, so a user analysis may exist only
// while a file is set.
void SliceWaveEditor::DrawSlices(GraphicsContext& context)
{
    const SliceAnalysis* analysis = UserAnalysis();
    if (!analysis) return;
    const double rate = static_cast<double>(m_audioFile->GetSampleRate());
    // Written as a negation so that a rate that is not a number leaves here too, before the
    // division.
    if (!(rate > 0.0)) return;
    const double perFrame = 1.0 / rate;
    const AudioFileMarkers& region = m_audioFile->GetRegion();
    // A hover repaints a strip a few pixels wide: markers beside it are not
    // drawn at all (an empty update rectangle stands for everything).
    const TRect<int>& update = context.GetLocalUpdateRect();
    const bool culled = update.width > 0 && update.height > 0;
    // The flag extends 6 pixels to either side of its column, and the rest is spare for its
    // outline. With an update strip at 100 and width 4, markers at columns 92 to 112 are drawn.
    constexpr int kFlagReach = 8;
    for (unsigned i = 0; i < analysis->GetNumberOfSlices(); ++i)
    {
        const SliceAnalysis::SliceRef slice = analysis->GetSlice(i);
        if (!slice) continue;
        const uint32_t start = slice->GetSlicePoint();
        // Both ends of the region count as inside: a slice exactly on the end sample still gets
        // its marker.
        const bool outside = start < region.GetStartSample() || start > region.GetEndSample();
        const int index = static_cast<int>(i);
        const double seconds = static_cast<double>(start) * perFrame;
        const int x = ConvertTimeToX(seconds);
        if (!culled || (x + kFlagReach >= update.x && x - kFlagReach <= update.x + update.width))
            DrawSliceMarker(context, seconds, outside, index == m_hoveredSlice, slice->m_locked, m_markerLineColour);
        // Not subject to the culling above, since a highlighted band can cross the update strip
        // while its marker lies far to the left.
        if (index == m_highlightedSlice && m_showHighlight)
        {
            const AudioFileMarkers extent = analysis->GetMarkersRepresentingPoint(slice, region);
            DrawSliceConnectors(context, static_cast<double>(extent.GetStartSample()) / rate,
                                static_cast<double>(extent.GetEndSample()) / rate, m_highlightColour, true);
        }
    }
}

void SliceWaveEditor::DrawSliceMarker(GraphicsContext& context, double seconds, bool outsideRegion, bool hovered,
                                      bool locked, const SColour& lineColour)
{
    double start = 0.0;
    double duration = 0.0;
    if (!GetDurationAndStartPosition(start, duration)) return;
    // The view is half open: starting at 1 s and lasting 2 s, it shows a marker at 1.0 but not one
    // at 3.0.
    if (seconds < start || seconds >= start + duration || outsideRegion) return;
    const int x = ConvertTimeToX(seconds);
    // A box of 12 by 10 around the column, overlapping the strip's lower edge. For a strip ending
    // at 40 it runs from 34 to 44.
    GraphicsRect r(static_cast<float>(x - 6), static_cast<float>(m_sliceStrip.y + m_sliceStrip.height - 6), 12.0f,
                   10.0f);
    r.PixelAlign();
    const TRect<int> lanes = m_lanesScrollView ? m_lanesScrollView->GetRect() : m_waveRect;
    context.DrawLine(x, lanes.y, x, lanes.y + lanes.height, lineColour, 1.0f, GraphicsContext::kLineStyleSolid);
    const SColour fill(hovered ? VCtrl::VColour::Yellow() : VCtrl::VColour::Slate());
    if (locked)
    {
        // A padlock: the shackle's ring over the body.
        const float cy = r.y + r.height / 2.0f;
        // For a box of 12 by 10 the body is 10 by 5.5 and starts at mid-height. The ring begins
        // near the top of the box, and the body, filled afterwards, hides the ring's lower part.
        const float bw = std::max(r.width - 2.0f, 0.0f);
        const float bh = std::max(r.height / 2.0f + 0.5f, 0.0f);
        context.DrawEllipse(GraphicsRect(r.x + 2.5f, cy - bh / 2.0f - 2.0f, std::max(bw - 2.0f, 0.0f),
                                         std::max(bh + 3.0f, 0.0f)),
                            fill, 1.0f, GraphicsContext::kLineStyleSolid);
        context.DrawRectSolid(GraphicsRect(r.x + 1.5f, cy, bw, bh), fill);
        return;
    }
    // A triangle pointing down at the marker's column. The first point is repeated at the end so
    // that the outline closes.
    const std::vector<GraphicsPoint> flag = {GraphicsPoint(r.x + 1.0f, r.y), GraphicsPoint(r.x + r.width, r.y),
                                             GraphicsPoint(r.x + 0.5f + r.width / 2.0f, r.y + r.height),
                                             GraphicsPoint(r.x + 1.0f, r.y)};
    context.DrawPolyLineSolid(flag, fill);
    context.DrawPolyLine(flag, SColour(VCtrl::VColour::StandardControlBorder()), 1.0f,
                         GraphicsContext::kLineStyleSolid);
}

// Fills the band between two times, over the full lane height or only its lowest 10 pixels,
// clipped to what the zoom shows.
void SliceWaveEditor::DrawSliceConnectors(GraphicsContext& context, double startSeconds, double endSeconds,
                                          const SColour& colour, bool fullHeight)
{
    if (colour == SColour(VCtrl::VColour::Transparent())) return;
    double v = 0.0;
    double d = 0.0;
    if (!GetDurationAndStartPosition(v, d)) return;
    // Leaves only when both ends lie off the same side. A range that starts before the view and
    // ends after it passes and fills the whole width.
    if ((startSeconds < v && endSeconds < v) || (startSeconds > v + d && endSeconds > v + d)) return;
    const TRect<int> lanes = m_lanesScrollView ? m_lanesScrollView->GetRect() : m_waveRect;
    const int top = fullHeight ? lanes.y : lanes.y + lanes.height - 10;
    const int height = fullHeight ? lanes.height : 10;
    // An end outside the view is pinned to the lanes' edge. With 1 s to 3 s in view, a range from
    // 0.5 s to 2 s runs from the left edge to the column of 2 s.
    const int x0 = startSeconds < v ? lanes.x : ConvertTimeToX(startSeconds);
    const int x1 = endSeconds > v + d ? lanes.x + lanes.width : ConvertTimeToX(endSeconds);
    // A range shorter than one column has no width left to fill.
    if (x1 <= x0) return;
    context.DrawRectSolid(TRect<int>(x0, top, x1 - x0, height), colour);
}
