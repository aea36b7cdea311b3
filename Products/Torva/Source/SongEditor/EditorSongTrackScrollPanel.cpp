/*
 * Paints the song page in layers and keeps the state those layers show. The setters compare the
 * new value with the stored one, store it and invalidate the area concerned; painting happens
 * later in Draw, which reads that state back. Positions arrive in quarter notes and go through the
 * page's conversions to become pixels, so Initialize has to supply page and song before anything
 * beyond the base panel is drawn. Row geometry for invalidation comes from TrackRow and
 * DrawMarkerArea, which must stay in step with what Draw paints.
 */
#include "EditorSongTrackScrollPanel.h"

#include "CtrlStyle.h"
#include "EditorSongPanel.h"
#include "GraphicsContext.h"
#include "ISongEditorDelegate.h"
#include "PatternEditorBackingPanelStyle.h"
#include "SongPanelStyle.h"
#include "SongPart.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

V_IMPLEMENT_CLASS_RECORD(EditorSongTrackScrollPanel, VCtrl::CtrlPanel, "EditorSongTrackScrollPanel")
V_IMPLEMENT_CLASS_NO_FACTORY(EditorSongTrackScrollPanel)

using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using Points = std::vector<VCtrl::TPoint<int>>;

void EditorSongTrackScrollPanel::InitializeClass()
{
    // A missing style class is only reported on stderr; startup goes on.
    if (!SongPanelStyle::TheClass()) std::fprintf(stderr, "%s failed to startup\n", "SongPanelStyle");
}

void EditorSongTrackScrollPanel::UninitializeClass() {}

namespace {

constexpr GraphicsContext::eLineStyle kSolid = GraphicsContext::kLineStyleSolid;

SColour Own(const VCtrl::Ctrl* control, unsigned index, VCtrl::VColour& fallback)
{
    return CtrlStyle::GetColour(control, index, SColour(fallback));
}

// A style that was not found gives pink instead of a null access, so the miss shows on screen.
SColour Of(const CtrlStyle* style, unsigned index)
{
    return style ? style->GetColourAttribute(index) : SColour(VCtrl::VColour::Pink());
}

// Works on its own copy, so the style's colour stays as it is; an alpha of 200 becomes 100.
SColour HalfAlpha(SColour colour)
{
    colour.iSetAlpha(colour.iAlpha() / 2);
    return colour;
}

} // namespace

EditorSongTrackScrollPanel::EditorSongTrackScrollPanel()
    : CtrlPanel(CtrlStyle::FindStyleWithName(SString("SongPanelStyle")), TheClass())
{
}

EditorSongTrackScrollPanel::~EditorSongTrackScrollPanel() = default;

void EditorSongTrackScrollPanel::Initialize(EditorSongPanel* page, ISongEditorDelegate* song)
{
    m_page = page;
    m_song = song;
}

bool EditorSongTrackScrollPanel::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    Ctrl* parent = GetParent();
    if (!parent || Width() <= 0) return false;
    // The delta shrinks by the ratio of visible to whole width: with a parent 800 wide and content
    // 3200 wide, a delta of 1 is passed on as 0.25. The width test above keeps this from dividing
    // by zero.
    return parent->OnMouseWheel(point, delta * static_cast<float>(parent->Width()) / static_cast<float>(Width()),
                                modifiers);
}

// --- invalidation

TRect<int> EditorSongTrackScrollPanel::TrackRow(unsigned track) const
{
    // The row is taken one pixel larger above and below than its background. At height 40, track 2
    // is painted from y 100 to 139 and invalidated from 99 to 140.
    const int h = m_page ? static_cast<int>(m_page->GetTrackHeight()) : 0;
    return {0, static_cast<int>(track) * h + 19, Width(), h + 2};
}

TRect<int> EditorSongTrackScrollPanel::DrawMarkerArea(double qn, unsigned track) const
{
    // Uses the page unchecked, so callers test m_page first. The area is as wide as a row is high,
    // because Draw makes the marker's horizontal leg about half the distance between two track
    // tops.
    const int h = static_cast<int>(m_page->GetTrackHeight());
    return {static_cast<int>(m_page->ConvertQNToX(qn)), static_cast<int>(track) * h + 19, h, h + 2};
}

void EditorSongTrackScrollPanel::SetSongPosition(double qn)
{
    // Stored even without a page, so that the first Draw after Initialize has it.
    m_songPosition = qn;
    if (!m_page) return;
    const int x = static_cast<int>(m_page->ConvertQNToX(qn));
    // Compared in pixels, not quarter notes: a playing song reports many positions that fall on
    // the same x, and those cost no repaint.
    if (x == m_lastPositionX) return;
    Invalidate(m_lastPositionX - kPositionStripLeft, 0, kPositionStripWidth, Height(), this);
    m_lastPositionX = x;
}

void EditorSongTrackScrollPanel::SetDrawMarkerPosition(double qn, unsigned track)
{
    if (qn == m_drawMarker && track == m_drawMarkerTrack) return;
    // The old area must be invalidated before the fields change, or the old marker would stay on
    // screen. kNoTrack as the new track just removes the marker.
    if (m_page && m_drawMarkerTrack != kNoTrack) Invalidate(DrawMarkerArea(m_drawMarker, m_drawMarkerTrack), this);
    m_drawMarker = qn;
    m_drawMarkerTrack = track;
    if (m_page && track != kNoTrack) Invalidate(DrawMarkerArea(qn, track), this);
}

void EditorSongTrackScrollPanel::SetInsertMarkerPosition(double qn)
{
    if (qn == m_insertMarker) return;
    m_insertMarker = qn;
    Invalidate();
}

void EditorSongTrackScrollPanel::SetSelectedTrack(unsigned track)
{
    if (track == m_selectedTrack) return;
    // Both rows need repainting, the one losing the highlight and the one gaining it; kNoTrack has
    // no row and is skipped on either side.
    if (m_selectedTrack != kNoTrack) InvalidateTrack(m_selectedTrack);
    m_selectedTrack = track;
    if (track != kNoTrack) InvalidateTrack(track);
}

void EditorSongTrackScrollPanel::SetPreviewingTrack(unsigned track)
{
    if (track == m_previewingTrack) return;
    if (m_previewingTrack != kNoTrack) InvalidateTrack(m_previewingTrack);
    m_previewingTrack = track;
    if (track != kNoTrack) InvalidateTrack(track);
}

void EditorSongTrackScrollPanel::InvalidateTrack(unsigned track)
{
    Invalidate(TrackRow(track), this);
}

void EditorSongTrackScrollPanel::InvalidateTrack(unsigned track, int x, int width)
{
    // Only the vertical extent comes from the row; x and width are the caller's, in this panel's
    // coordinates.
    const TRect<int> row = TrackRow(track);
    Invalidate(x, row.y, width, row.height, this);
}

void EditorSongTrackScrollPanel::SetRubberBandRect(const TPoint<int>& a, const TPoint<int>& b)
{
    // The corners may come in any order, as a drag can go any way: (50, 80) and (20, 100) give x
    // 20, y 80, width 30, height 20.
    const TRect<int> band(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    if (m_bandShown && band == m_band) return;
    // The old band is invalidated before m_band is overwritten, so a shrinking band leaves no
    // trace.
    if (m_bandShown) Invalidate(m_band, this);
    m_band = band;
    m_bandShown = true;
    Invalidate(m_band, this);
}

void EditorSongTrackScrollPanel::ClearRubberBandRect()
{
    if (!m_bandShown) return;
    // m_band keeps its last value, which the next line needs. The same rectangle can be shown
    // again later because SetRubberBandRect also tests m_bandShown.
    m_bandShown = false;
    Invalidate(m_band, this);
}

// --- drawing

void EditorSongTrackScrollPanel::FindStyles()
{
    // Looked up on first use and then kept; a style not found is searched for again on the next
    // call.
    if (!m_timelineStyle) m_timelineStyle = CtrlStyle::FindStyleWithName(SString("SongTimelineStyle"));
    if (!m_gridStyle) m_gridStyle = CtrlStyle::FindStyleWithName(SString("PatternBackPanelStyle"));
}

void EditorSongTrackScrollPanel::Draw(GraphicsContext& context)
{
    if (!m_page || !m_song)
    {
        CtrlPanel::Draw(context);
        return;
    }
    FindStyles();
    const TRect<int>& u = context.GetLocalUpdateRect();
    // The update range is rounded outwards, so a step that is only partly inside it still counts
    // as visible.
    const double start = SongPart::QuantizeTimeFloor(m_page->ConvertXToQN(u.x));
    const double end = SongPart::QuantizeTimeCeil(m_page->ConvertXToQN(u.x + u.width));
    const CtrlStyle* grid = m_gridStyle.get();
    const int h = static_cast<int>(m_page->GetTrackHeight());
    for (unsigned i = 0; i < EditorSongPanel::kNumTracks; ++i)
    {
        unsigned index = CtrlStyle::colFill;
        // Previewing is tested first and so hides the selection colour on a track that is both.
        if (i == m_previewingTrack)
            index = CtrlStyle::colAltFill;
        else if (i == m_selectedTrack)
            index = PatternEditorBackingPanelStyle::colSelectedTrack;
        context.DrawRectSolid(u.x, kTimelineHeight + static_cast<int>(i) * h, u.width, h, Of(grid, index));
    }
    DrawGrid(context, start, end);
    // The order sets the layers: what the base panel draws covers backgrounds and grid, while the
    // loop veil, the position, the draw marker and the band go on top.
    CtrlPanel::Draw(context);
    if (m_song->IsLoopActive()) DrawLoop(context, start, end);

    // A negative position means there is none, which is also the initial state.
    if (m_songPosition >= 0.0)
    {
        const int x = static_cast<int>(m_page->ConvertQNToX(m_songPosition));
        if (x >= u.x && x < u.x + u.width)
            context.DrawLine(x, 1, x, Height() - 2, Own(this, SongPanelStyle::colPosition, VCtrl::VColour::Black()),
                             1.0f, kSolid);
        // The triangle reaches 5 pixels to each side, so it has its own test: with x 100 and an
        // update starting at 103 the line is skipped but the triangle is drawn.
        if (u.y < kTimelineHeight && x + 5 >= u.x && x - 5 < u.x + u.width)
            context.DrawPolyLineSolid(Points{{x, 5}, {x - 5, 0}, {x + 5, 0}},
                                      Own(this, SongPanelStyle::colInsertMarker, VCtrl::VColour::Black()));
    }
    if (m_drawMarkerTrack != kNoTrack && m_drawMarker >= start && m_drawMarker <= end)
    {
        const SColour c = Own(this, SongPanelStyle::colDrawMarker, VCtrl::VColour::Black());
        const int x = static_cast<int>(m_page->ConvertQNToX(m_drawMarker));
        // The marker is an L with a filled corner. With top 100 and bottom 140, the upright runs
        // from y 119 to 139 and the foot from x to x + 19 at y 139.
        const int top = static_cast<int>(m_page->ConvertTrackIDToY(m_drawMarkerTrack));
        const int bottom = static_cast<int>(m_page->ConvertTrackIDToY(m_drawMarkerTrack + 1));
        context.DrawLine(x, (top + bottom - 1) / 2, x, bottom - 1, c, 1.0f, kSolid);
        context.DrawLine(x, bottom - 1, x + (bottom - top - 1) / 2, bottom - 1, c, 1.0f, kSolid);
        context.DrawPolyLineSolid(Points{{x, bottom - 1}, {x + 5, bottom - 1}, {x, bottom - 6}}, c);
    }
    if (m_bandShown)
        context.DrawRect(m_band, Own(this, SongPanelStyle::colRubberBand, VCtrl::VColour::Black()), 1.0f, kSolid);
}

// Also callable without Draw, so it checks the page and finds the styles itself.
void EditorSongTrackScrollPanel::DrawGrid(GraphicsContext& context, double start, double end)
{
    if (!m_page) return;
    FindStyles();
    const TRect<int>& u = context.GetLocalUpdateRect();
    const CtrlStyle* grid = m_gridStyle.get();
    const CtrlStyle* timeline = m_timelineStyle.get();
    const SColour bar = Of(grid, PatternEditorBackingPanelStyle::colGridBar);
    const SColour beat = HalfAlpha(Of(grid, PatternEditorBackingPanelStyle::colGridBeat));
    const SColour text = Of(timeline, CtrlStyle::colText);
    // Without the timeline style the font stays empty and the labels are left out; the lines are
    // still drawn.
    const GraphicsContext::FontRef font =
        timeline ? timeline->GetFontAttribute(CtrlStyle::font) : GraphicsContext::FontRef();
    const double barLength = m_page->GetBarLengthQN();
    const double beatLength = m_page->GetDenomQN();
    // A numerator of 0 would divide by zero below: the page counts 4.
    const unsigned beats = m_page->GetBeatsPerBar();
    const int level = m_page->GetZoomLevel();
    const int top = u.y;
    const int bottom = u.y + u.height;
    auto line = [&](double qn, const SColour& colour) {
        const int x = static_cast<int>(m_page->ConvertQNToX(qn));
        context.DrawLine(x, top, x, bottom, colour, 1.0f, kSolid);
    };
    auto label = [&](double qn, const char* format, int a, int b) {
        if (!font) return;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, format, a, b);
        const int x = static_cast<int>(m_page->ConvertQNToX(qn));
        context.DrawText(TRect<int>(x + 2, 2, 50, 12), SString(buffer), text, font, GraphicsContext::kAlignLeft,
                         GraphicsContext::kAlignVCenter);
    };
    // Both lengths are divisors below; a zero would turn the line ranges infinite.
    if (barLength <= 0.0 || beatLength <= 0.0) return;
    // From level 1 up the grid counts in bars, with the beats between them at level 1 only. Lower
    // levels count in beats and add the snap steps.
    if (level >= 1)
    {
        // At least 1, because both spacings are used as a modulus.
        const int textSpacing = std::max(1, m_page->GetZoomBarTextSpacing());
        const int lineSpacing = std::max(1, m_page->GetZoomBarLineSpacing());
        const long first = static_cast<long>(std::floor(start / barLength));
        const long last = static_cast<long>(std::floor(end / barLength));
        for (long b = std::max(first, 0L); b <= last; ++b)
        {
            const double qn = static_cast<double>(b) * barLength;
            // The text spacing is tested first, so a labelled bar gets the strong line. With text
            // spacing 4 and line spacing 2, bar index 4 is labelled "5", index 2 gets a faint line
            // and indexes 1 and 3 get nothing.
            if (b % textSpacing == 0)
            {
                label(qn, "%d", static_cast<int>(b + 1), 0);
                line(qn, bar);
            }
            else if (b % lineSpacing == 0)
                line(qn, beat);
            if (level == 1)
                for (unsigned k = 1; k < beats; ++k) line(qn + k * beatLength, beat);
        }
        return;
    }
    const double snap = m_page->GetSnapQN();
    const long first = static_cast<long>(std::floor(start / beatLength));
    const long last = static_cast<long>(std::floor(end / beatLength));
    for (long n = std::max(first, 0L); n <= last; ++n)
    {
        const double qn = static_cast<double>(n) * beatLength;
        // Bar and beat both count from 1: with 4 beats per bar, n = 6 reads "2.3".
        label(qn, "%d.%d", static_cast<int>(n / beats + 1), static_cast<int>(n % beats + 1));
        line(qn, n % beats == 0 ? bar : beat);
        // Starts at 1 and stops short of the next beat, which draws its own line: a beat of 1 with
        // a snap of 0.25 adds three lines. A snap of 0 would make this loop endless, hence the
        // test.
        if (snap > 0.0)
            for (int k = 1; k < beatLength / snap; ++k) line(qn + k * snap, beat);
    }
}

void EditorSongTrackScrollPanel::DrawLoop(GraphicsContext& context, double start, double end)
{
    const double loopStart = m_song->GetCurrentLoopStartQN();
    const double loopEnd = m_song->GetCurrentLoopEndQN();
    const int xs = static_cast<int>(m_page->ConvertQNToX(loopStart));
    const int xe = static_cast<int>(m_page->ConvertQNToX(loopEnd));
    const TRect<int>& u = context.GetLocalUpdateRect();
    // What lies outside the loop is veiled wherever the loop is.
    const SColour outside = Own(this, SongPanelStyle::colLoopExternal, VCtrl::VColour::Grey());
    const int left = u.x;
    const int right = u.x + u.width;
    // Clipped to the update area: for an update from x 100 to 500 and a loop from 200 to 400, the
    // veils cover 100 to 200 and 400 to 500.
    if (xs >= left) context.DrawRectSolid(left, 0, std::min(right, xs) - left, Height(), outside);
    if (right >= xe) context.DrawRectSolid(xe, 0, std::min(right, Width()) - xe, Height(), outside);
    // Has to follow the veils, since a view entirely outside the loop still needs them; only the
    // bar in the ruler is skipped.
    if ((loopStart < start && loopEnd < start) || (loopStart >= end && loopEnd >= end)) return;
    const SColour fill = m_song->IsHostLoopEnabled() ? Own(this, SongPanelStyle::colLoopHost, VCtrl::VColour::Blue())
                                                     : Own(this, SongPanelStyle::colLoopInternal, VCtrl::VColour::Red());
    context.DrawRectSolid(xs + 1, 1, xe - xs - 2, 18, fill);
    const SColour marker = Own(this, SongPanelStyle::colRubberBand, VCtrl::VColour::Black());
    // Two upright lines mark each end: a loop from x 100 to 200 gets them at 102, 104, 197 and
    // 195.
    for (int x : {xs + 2, xs + 4, xe - 3, xe - 5}) context.DrawLine(x, 2, x, 16, marker, 1.0f, kSolid);
    // Needs a loop at least 13 pixels wide; any narrower and the dotted line's end would lie left
    // of its start.
    if (xe - xs - 8 >= 5)
        context.DrawLine(xs + 7, 17, xe - 6, 17, SColour(VCtrl::VColour::Black()), 1.0f,
                         GraphicsContext::kLineStyleDotted);
}
