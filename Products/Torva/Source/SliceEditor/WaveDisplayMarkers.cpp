// The start, end and loop markers of the waveform display: how they are
// stored and shown, drawn in the marker strip and hit by the pointer.
#include "WaveDisplay.h"

#include "CtrlRoot.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VColour.h"
#include "WaveDisplayStyle.h"

#include <cmath>
#include <cstdint>

using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VCtrl::TPoint;

namespace {

SColour Purple()
{
    // The last argument of every marker colour lookup below, the fallback beside the style's
    // attribute.
    return SColour(VCtrl::VColour::Purple());
}

} // namespace

// Drops the cached picture of the marker strip before asking for a redraw; with the order of
// effects the other way round the old image could be painted again. The setters below end here
// when something visible changed.
void WaveDisplay::DropMarkerLayer()
{
    // The layer key is built from the cache UID, so without a UID there is no cached image to look
    // for. The strip is still invalidated.
    if (!GetDrawingCacheUID().IsEmpty())
        if (VCtrl::CtrlRoot* root = RootCtrlInterface()) root->RemoveCachedImageIfExists(LayerKey("mks"));
    Invalidate(m_markerRect, this);
}

void WaveDisplay::ShowStartAndEndMarkers(bool show)
{
    // An unchanged flag keeps the cached layer, so repeated calls cost no redraw.
    if (show == m_showStartAndEnd) return;
    m_showStartAndEnd = show;
    DropMarkerLayer();
}

void WaveDisplay::ShowLoopMarkers(bool show)
{
    if (show == m_showLoop) return;
    m_showLoop = show;
    DropMarkerLayer();
}

void WaveDisplay::SetStartMarkerPosition(unsigned int frame, bool redraw) { SetFileMarker(m_startMarker, frame, redraw); }

void WaveDisplay::SetEndMarkerPosition(unsigned int frame, bool redraw) { SetFileMarker(m_endMarker, frame, redraw); }

// Start and end markers exist only with a file: without one they read 0.
void WaveDisplay::SetFileMarker(uint32_t& marker, unsigned int frame, bool redraw)
{
    // Leaves without a redraw, whatever the caller passed. The loop setters below have no such
    // check and store their frame even when there is no file.
    if (!m_audioFile)
    {
        marker = 0;
        return;
    }
    if (frame == marker) return;
    marker = frame;
    // With redraw false the frame is stored but the cached layer still shows the old position
    // until something else drops it.
    if (redraw) DropMarkerLayer();
}

void WaveDisplay::SetLoopStartMarkerPosition(unsigned int frame, bool redraw)
{
    if (frame == m_loopStartMarker) return;
    m_loopStartMarker = frame;
    if (redraw) DropMarkerLayer();
}

void WaveDisplay::SetLoopEndMarkerPosition(unsigned int frame, bool redraw)
{
    if (frame == m_loopEndMarker) return;
    m_loopEndMarker = frame;
    if (redraw) DropMarkerLayer();
}

// Gives the frame a marker is seen at. Ends are stored one past their last frame, so a stored end
// of 5000 reads 4999; a stored end of 0 wraps in unsigned arithmetic and reads -1.
int WaveDisplay::GetStartPositionOfMarker(EDraggableElements element) const
{
    if (!m_audioFile) return 0;
    switch (element)
    {
    case kDragStartMarker: return static_cast<int>(m_startMarker);
    case kDragEndMarker: return static_cast<int>(m_endMarker - 1u);
    case kDragLoopStartMarker: return static_cast<int>(m_loopStartMarker);
    case kDragLoopEndMarker: return static_cast<int>(m_loopEndMarker - 1u);
    default: return 0;
    }
}

// The result speaks for the start and end markers alone. The loop outputs may have been filled
// even when it returns false, because the loop is handled first.
bool WaveDisplay::GetStartAndEndPositions(int& startX, int& endX, int& loopStartX, int& loopEndX, bool& loopShown)
{
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return false;
    const double perFrame = 1.0 / static_cast<double>(m_audioFile->GetSampleRate());
    if (m_showLoop)
    {
        // Set to true here and never to false, so the caller must initialise it, and must not read
        // the loop columns while it is false.
        loopShown = true;
        loopStartX = ConvertTimeToX(static_cast<double>(m_loopStartMarker) * perFrame);
        loopEndX = ConvertTimeToX(static_cast<double>(m_loopEndMarker - 1u) * perFrame);
    }
    if (!m_showStartAndEnd) return false;
    startX = ConvertTimeToX(static_cast<double>(m_startMarker) * perFrame);
    endX = ConvertTimeToX(static_cast<double>(m_endMarker - 1u) * perFrame);
    return true;
}

void WaveDisplay::InvalidateLine(int oldX, int newX, int top, int height)
{
    if (oldX == newX) return;
    // A negative height stands for the full height of the display.
    if (height < 0) height = Height();
    // Two separate strips, one to erase the line at its old column and one to draw it at the new,
    // rather than the whole span between them.
    Invalidate(oldX - kLineStripLead, top, kLineStripWidth, height, this);
    Invalidate(newX - kLineStripLead, top, kLineStripWidth, height, this);
}

int WaveDisplay::HandleDiameter(int stripHeight)
{
    // Three quarters of the strip, rounded down and then up to an even number, so that half of it
    // is exact and the handle sits centred on its column. A strip of 20 gives 15, then 16; one of
    // 16 gives 12.
    const int w = static_cast<int>(std::floor(static_cast<double>(stripHeight) * 0.75));
    return w % 2 == 0 ? w : w + 1;
}

// An end marker's column is its last frame's; one at 0 lies beyond the file
// (the largest frame) and so outside every view.
int WaveDisplay::MarkerColumn(uint32_t frame) const
{
    const double perFrame = 1.0 / static_cast<double>(m_audioFile->GetSampleRate());
    return ConvertTimeToX(static_cast<double>(frame) * perFrame);
}

WaveDisplay::EDraggableElements WaveDisplay::GetDragObject(const TPoint<int>& point) const
{
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return kDragNone;
    double start = 0.0;
    double duration = 0.0;
    if (!GetDurationAndStartPosition(start, duration)) return kDragNone;
    // Any row of the display passes; it is the mouse code that limits hits to the marker strip by
    // checking the zone first.
    if (point.y < 0 || point.y >= Height()) return kDragNone;
    const int64_t w = HandleDiameter(m_markerRect.height);
    const int64_t half = w / 2;
    // 64 bits: a column pinned to the int range must not wrap.
    const auto hit = [&](uint32_t frame) {
        const int64_t m = MarkerColumn(frame);
        // Half-open: a handle of width 16 at column 100 is hit from 92 to 107.
        return m - half <= point.x && point.x < m - half + w;
    };
    if (m_showLoop)
    {
        // Where handles overlap the first match wins: loop before start and end, and within a pair
        // the end marker, which DrawMarkers also paints last.
        if (hit(m_loopEndMarker - 1u)) return kDragLoopEndMarker;
        if (hit(m_loopStartMarker)) return kDragLoopStartMarker;
    }
    if (m_showStartAndEnd)
    {
        if (hit(m_endMarker - 1u)) return kDragEndMarker;
        if (hit(m_startMarker)) return kDragStartMarker;
    }
    return kDragNone;
}

void WaveDisplay::DrawStartAndEndMarkers(GraphicsContext& context)
{
    if (!m_audioFile || !m_audioFile->HasAudioBuffer() || !m_showStartAndEnd) return;
    const double perFrame = 1.0 / static_cast<double>(m_audioFile->GetSampleRate());
    DrawMarkers(context, static_cast<double>(m_startMarker) * perFrame,
                static_cast<double>(m_endMarker - 1u) * perFrame,
                CtrlStyle::GetColour(this, WaveDisplayStyle::colStartMarker, Purple()),
                CtrlStyle::GetColour(this, WaveDisplayStyle::colEndMarker, Purple()), VFoundation::VString());
}

void WaveDisplay::DrawLoopMarkers(GraphicsContext& context)
{
    if (!m_audioFile || !m_audioFile->HasAudioBuffer() || !m_showLoop) return;
    const double perFrame = 1.0 / static_cast<double>(m_audioFile->GetSampleRate());
    DrawMarkers(context, static_cast<double>(m_loopStartMarker) * perFrame,
                static_cast<double>(m_loopEndMarker - 1u) * perFrame,
                CtrlStyle::GetColour(this, WaveDisplayStyle::colLoopStartMarker, Purple()),
                CtrlStyle::GetColour(this, WaveDisplayStyle::colLoopEndMarker, Purple()), VFoundation::VString("LP "));
}

void WaveDisplay::DrawMarkers(GraphicsContext& context, double time1, double time2, const SColour& colour1,
                              const SColour& colour2, const VFoundation::VString&)
{
    double start = 0.0;
    double duration = 0.0;
    if (!GetDurationAndStartPosition(start, duration)) return;
    const int w = HandleDiameter(m_markerRect.height);
    const int top = m_markerRect.y;
    const int bottom = m_lanesScrollView->Y() + m_lanesScrollView->Height() - 1;
    const SColour black(VCtrl::VColour::Black());
    for (int i = 0; i < 2; ++i)
    {
        const double t = i == 0 ? time1 : time2;
        const SColour& colour = i == 0 ? colour1 : colour2;
        // A marker exactly at the view's start is drawn, one exactly at its end is not, and a
        // marker out of view shows no part of its handle. The negated form also skips a time that
        // is NaN.
        if (!(start <= t && t < start + duration)) continue;
        const int x = ConvertTimeToX(t);
        context.DrawRectSolid(x - 1, top, 2, bottom - top, colour);
        context.DrawEllipseSolid(x - w / 2, top, w, w, colour);
        // Painted over the coloured disc and inset by 2 on each side, which leaves a ring two
        // pixels wide and hides the line inside it. A handle of 16 gets a black disc of 12.
        context.DrawEllipseSolid(x - w / 2 + 2, top + 2, w - 4, w - 4, black);
    }
}
