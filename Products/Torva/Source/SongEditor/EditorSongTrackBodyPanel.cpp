/*
 * Paints one track's strip of the song page and forwards drag and drop to the page together with
 * the track number. It owns none of the song data: Initialize hands it pointers to the part lists
 * and the recording slot, and Draw reads them afresh on each repaint. Draw goes through the lists
 * from bottom to top, DrawPart paints one part, and DrawPartPatternSection paints one pattern
 * cycle within it. Colours, border width and corner radius come from a style looked up by Draw, so
 * the drawing helpers rely on Draw having checked the page and fetched the style first.
 */
#include "EditorSongTrackBodyPanel.h"

#include "CtrlStyle.h"
#include "Engine.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "SongPartStyle.h"
#include "StepPattern.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

V_IMPLEMENT_CLASS_RECORD(EditorSongTrackBodyPanel, VCtrl::CtrlPanel, "EditorSongTrackBodyPanel")
V_IMPLEMENT_CLASS_NO_FACTORY(EditorSongTrackBodyPanel)

using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VCtrl::TRect;
using VFoundation::SString;
using Points = std::vector<VCtrl::TPoint<int>>;

void EditorSongTrackBodyPanel::InitializeClass()
{
    // A failure is only reported. Drawing copes without the style, using pink, a border of 1 and
    // square corners.
    if (!SongPartStyle::TheClass()) std::fprintf(stderr, "%s failed to startup\n", "SongPartStyle");
}

void EditorSongTrackBodyPanel::UninitializeClass() {}

namespace {

constexpr GraphicsContext::eLineStyle kSolid = GraphicsContext::kLineStyleSolid;
// 2 on, 2 off.
constexpr GraphicsContext::eLineStyle kDots = GraphicsContext::kLineStyleDotted;

// Index into the style's colour attributes. Pink stands in for a missing style, so the parts stay
// visible.
SColour StyleColour(const CtrlStyle* style, unsigned index)
{
    return style ? style->GetColourAttribute(index) : SColour(VCtrl::VColour::Pink());
}

// Half-open comparison: spans that merely touch do not meet. For a rectangle covering 0 to 10, a
// span starting at 10 is outside.
bool Meets(const TRect<int>& a, int x, int width)
{
    return x < a.x + a.width && x + width > a.x;
}

} // namespace

EditorSongTrackBodyPanel::EditorSongTrackBodyPanel()
    : CtrlPanel(CtrlStyle::FindStyleWithName(SString("SongBodyPanelStyle")), TheClass())
{
}

EditorSongTrackBodyPanel::~EditorSongTrackBodyPanel() = default;

// The pointers are stored, not copied, so what they point to must outlive this panel or be
// replaced by another call. Until a page is set, GetPartRect returns an empty rectangle and Draw
// paints only the background.
void EditorSongTrackBodyPanel::Initialize(unsigned track, SongTrack* songTrack, SongPart* recording,
                                          SongPartList* selected, SongPartList* unselected, SongPartList* added,
                                          std::vector<SongRetroPart>* retro, EditorSongPanel* page)
{
    m_track = track;
    m_songTrack = songTrack;
    m_recordingPart = recording;
    m_selected = selected;
    m_unselected = unselected;
    m_new = added;
    m_retro = retro;
    m_page = page;
    if (m_songTrack) Invalidate();
}

void EditorSongTrackBodyPanel::UpdateState()
{
    if (m_page) Invalidate();
}

void EditorSongTrackBodyPanel::ShowRecording(bool show)
{
    if (show == m_showRecording) return;
    m_showRecording = show;
    Invalidate();
}

// The pointer is stored as an identity: Draw compares it with the source of each selected entry
// and does not read through it. Null turns the ghost off.
void EditorSongTrackBodyPanel::ShowGhostPart(SongPart* part)
{
    m_ghost = part;
    Invalidate();
}

TRect<int> EditorSongTrackBodyPanel::GetPartRect(const SongPart* part) const
{
    if (!part || !m_page) return {};
    // Each edge is cut to a whole pixel on its own, instead of rounding a width. A part that ends
    // at 4 and one that starts at 4 therefore share the same x and leave no gap.
    const int x1 = static_cast<int>(m_page->ConvertQNToX(part->GetStartTime()));
    const int x2 = static_cast<int>(m_page->ConvertQNToX(part->GetEndTime()));
    return {std::min(x1, x2), 0, std::abs(x2 - x1), Height()};
}

// --- drag and drop goes to the page

VCtrl::VMouseCursor* EditorSongTrackBodyPanel::GetDragCursor(VCtrl::ICtrlDragSource* source,
                                                             VFoundation::VObject* object)
{
    // The drag calls differ from the page's only by the added track number. Without a page the
    // queries answer null or false and the notifications are dropped.
    return m_page ? m_page->TrackGetDragCursor(m_track, source, object) : nullptr;
}

bool EditorSongTrackBodyPanel::CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object)
{
    return m_page && m_page->TrackCanAcceptDraggedObject(m_track, source, object);
}

bool EditorSongTrackBodyPanel::DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object,
                                         const VCtrl::TPoint<int>&, int)
{
    return m_page && m_page->TrackDragEnter(m_track, source, object);
}

bool EditorSongTrackBodyPanel::DragExit(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object)
{
    return m_page && m_page->TrackDragExit(m_track, source, object);
}

bool EditorSongTrackBodyPanel::DragMove(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object,
                                        const VCtrl::TPoint<int>& point, int modifiers)
{
    return m_page && m_page->TrackDragMove(m_track, source, object, point, modifiers);
}

bool EditorSongTrackBodyPanel::OnDroppedObject(const VCtrl::TPoint<int>& point, int modifiers,
                                               VFoundation::VObject* object, VCtrl::ICtrlDragSource* source)
{
    return m_page && m_page->TrackOnDroppedObject(m_track, point, modifiers, object, source);
}

void EditorSongTrackBodyPanel::DragEnded(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object)
{
    if (m_page) m_page->TrackDragEnded(m_track, source, object);
}

void EditorSongTrackBodyPanel::DragAborted(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object)
{
    if (m_page) m_page->TrackDragAborted(m_track, source, object);
}

// --- drawing

SColour EditorSongTrackBodyPanel::GetBasicPartColour(const SongPart& part, const SColour& empty,
                                                     const SColour& filled) const
{
    const uint32_t pattern = part.GetPattern();
    // Catches the empty pattern and the no-pattern marker before the number is used to look up a
    // pattern.
    if (pattern >= SongPart::kNumberOfPatterns) return empty;
    const StepPattern* found =
        m_delegate ? m_delegate->GetPattern(static_cast<int>(m_track), static_cast<int>(pattern)) : nullptr;
    // A pattern that cannot be found, also for lack of a delegate, is coloured like one without
    // content.
    if (!found || found->IsEmpty(false)) return empty;
    return filled;
}

// Cuts a part around the span being recorded. A part from 0 to 8 with a recording from 2 to 5
// leaves 0 to 2 on the left and 5 to 8 on the right. Without an overlap it returns false and
// leaves both outputs untouched.
bool EditorSongTrackBodyPanel::CalcPartOverlaps(const SongPart& part, const SongPart& recording, SongPart& left,
                                                SongPart& right)
{
    const double partStart = part.GetStartTime();
    const double partEnd = part.GetEndTime();
    const double recStart = recording.GetStartTime();
    const double recEnd = recording.GetEndTime();
    // Strict on both sides, so a recording that just touches the part does not cut it.
    if (!(recStart < partEnd && recEnd > partStart)) return false;
    left = part;
    // A length of 0 is a regular result when the recording covers that side; the caller must test
    // the length before drawing.
    left.SetLengthNoCheck(std::max(recStart - partStart, 0.0));
    const double rest = std::max(partEnd - recEnd, 0.0);
    right = part;
    right.SetStartTime(partEnd - rest);
    right.SetLengthNoCheck(rest);
    // Display only: the remainder keeps the phase less what was cut away.
    right.SetPhase(part.GetPhase() - rest);
    return true;
}

bool EditorSongTrackBodyPanel::Reaches(const GraphicsContext& context, const SongPart& part) const
{
    const TRect<int> r = GetPartRect(&part);
    // One pixel wider on each side than the part, to match the widened rectangle DrawPart paints.
    // With the bare rectangle, a repaint of just the border column would skip the part and leave a
    // hole in its outline.
    return Meets(context.GetLocalUpdateRect(), r.x - 1, r.width + 2);
}

void EditorSongTrackBodyPanel::Draw(GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    if (!m_page || !m_selected || !m_unselected || !m_new) return;
    // Looked up on the first paint and kept. While the lookup fails it is tried again on each
    // paint.
    if (!m_partStyle) m_partStyle = CtrlStyle::FindStyleWithName(SString("SongPartStyle"));
    const CtrlStyle* style = m_partStyle.get();
    const SColour part = StyleColour(style, SongPartStyle::colPart);
    const SColour recording = StyleColour(style, SongPartStyle::colRecording);
    const SColour selected = StyleColour(style, SongPartStyle::colSelected);
    const SColour empty = StyleColour(style, SongPartStyle::colEmpty);
    const Colours colours{StyleColour(style, CtrlStyle::colBorder), StyleColour(style, CtrlStyle::colAltBorder),
                          StyleColour(style, CtrlStyle::colText)};
    const SColour altText = StyleColour(style, CtrlStyle::colAltText);
    const bool recordingHere =
        m_recordingPart && m_recordingPart->GetPattern() != SongPart::kNoPattern && m_showRecording;

    // The lists are painted from bottom to top: unselected parts, sources of added copies,
    // selected parts, new parts and last the running recording. Changing the order changes what
    // hides what.
    for (SongPartSelection& entry : *m_unselected)
    {
        if (recordingHere)
        {
            SongPart left, right;
            if (CalcPartOverlaps(entry.copy, *m_recordingPart, left, right))
            {
                if (left.GetLength() > 0.0 && Reaches(context, left)) DrawPart(context, left, part, colours, colours.text);
                if (right.GetLength() > 0.0 && Reaches(context, right))
                    DrawPart(context, right, part, colours, colours.text);
                // Also reached when both remainders are empty, so a part wholly covered by the
                // recording is not drawn at all.
                continue;
            }
        }
        if (Reaches(context, entry.copy)) DrawPart(context, entry.copy, part, colours, colours.text);
    }
    // An added copy does not replace its source, so the source is painted too, at its own place
    // and in the unselected look. This happens before the selected parts so that the copies lie on
    // top.
    for (SongPartList* list : {m_selected, m_new})
        for (SongPartSelection& entry : *list)
            if (entry.state == SongPartSelection::kAdded && entry.source && Reaches(context, *entry.source))
                DrawPart(context, *entry.source, GetBasicPartColour(entry.copy, empty, part), colours, colours.text);
    for (SongPartSelection& entry : *m_selected)
    {
        // A removed entry remains in the list but must not show up on the strip.
        if (entry.state == SongPartSelection::kRemoved) continue;
        if (Reaches(context, entry.copy)) DrawPart(context, entry.copy, selected, colours, altText);
        // Drawn after its part, so the outline is not covered by it. It takes the times from the
        // dragged copy, not from the source, and is not subject to the update test above.
        if (m_ghost && entry.source == m_ghost) DrawGhostPart(context, entry.copy, selected);
    }
    for (SongPartSelection& entry : *m_new)
        if (entry.state != SongPartSelection::kRemoved && Reaches(context, entry.copy))
            DrawPart(context, entry.copy, selected, colours, altText);
    // Painted last, on top of the other parts. Its colour tells whether the pattern being played
    // has content.
    if (recordingHere && Reaches(context, *m_recordingPart))
        DrawPart(context, *m_recordingPart, GetBasicPartColour(*m_recordingPart, empty, recording), colours,
                 colours.text);
}

// Paints fill, pattern sections and label of one part. The part is not const because the shortened
// label is cached in it. Every return after SaveState needs its own RestoreState, or the clip
// would carry over to the next part.
void EditorSongTrackBodyPanel::DrawPart(GraphicsContext& context, SongPart& part, const SColour& fill,
                                        const Colours& colours, const SColour& text)
{
    const int x1 = static_cast<int>(m_page->ConvertQNToX(part.GetStartTime()));
    const int x2 = static_cast<int>(m_page->ConvertQNToX(part.GetEndTime()));
    const int h = Height();
    const CtrlStyle* style = m_partStyle.get();
    const int B = style ? static_cast<int>(std::floor(style->GetFloatAttribute(CtrlStyle::realBorderWidth))) : 1;
    const int R = style ? static_cast<int>(std::floor(style->GetFloatAttribute(CtrlStyle::realCornerRounding))) : 0;
    // One pixel larger on all sides: a part from x 10 to 50 gets a rectangle from 9 with width 42.
    // The top and bottom edges fall outside the strip, so an outline shows only its vertical
    // sides.
    const TRect<int> rect(std::min(x1, x2) - 1, -1, std::abs(x2 - x1) + 2, h + 2);
    context.SaveState();
    context.SetClipRect(rect);
    // The empty pattern has no sections or name to show, so its part is a bare outline without
    // fill.
    if (part.GetPattern() == SongPart::kEmptyPattern)
    {
        context.DrawRect(rect, colours.border, 1.0f, kSolid);
        context.RestoreState();
        return;
    }
    const int track = static_cast<int>(m_track);
    const StepPattern* pattern =
        m_delegate && part.GetPattern() < SongPart::kNumberOfPatterns
            ? m_delegate->GetPattern(track, static_cast<int>(part.GetPattern()))
            : nullptr;
    const Engine* engine = m_delegate ? m_delegate->GetEngine(track) : nullptr;
    const double multiplier = engine ? engine->GetTempoMultiplierFloat() : 0.0;
    // Nothing is drawn without a pattern and an engine, as the cycle length needs both. The
    // multiplier is a divisor below, so 0 has to stop here.
    if (!pattern || !engine || multiplier == 0.0)
    {
        context.RestoreState();
        return;
    }
    // Too narrow for sections and a label: a filled block with a double outline takes their place.
    if (m_page->IsPartTooNarrowForPhaseChange(&part, m_track))
    {
        context.DrawRectSolid(rect, fill);
        context.DrawRect(rect, colours.border, 1.0f, kSolid);
        context.DrawRect(TRect<int>(rect.x + 1, rect.y + 1, rect.width - 2, rect.height - 2), colours.border, 1.0f,
                         kSolid);
        context.RestoreState();
        return;
    }
    const TRect<int>& update = context.GetLocalUpdateRect();
    const int x = rect.x, top = rect.y, w = rect.width, height = rect.height;
    // The bottom R pixels belong to the sections with their corners. If the update lies wholly
    // within them, the upper fill can be skipped.
    if (update.y < top + height - R)
    {
        context.DrawRectSolid(x + 1, top, w - 2, height - R, fill);
        context.DrawRectSolid(x + 1, top + 1, w - 1, B, colours.border);
    }
    // Length of one pattern cycle in song time: a pattern of 4 quarter notes at multiplier 2
    // repeats every 2.
    const double M = pattern->GetPatternLengthInQN() / multiplier;
    const double P = part.GetPhase();
    const double start = part.GetStartTime();
    const double end = part.GetEndTime();
    if (M > 0.0)
    {
        // A phase above 0 begins the part inside the pattern, so the first section is only M - P
        // long. With start 0, end 10, M 4 and P 1 the sections are 0 to 3, 3 to 7 and 7 to 10; the
        // last one ends the part but not the pattern, and gets no corner there.
        if (P > 0.0 && M - P > 0.0)
            DrawPartPatternSection(context, start, std::min(start + M - P, end), true, end <= start + M - P, false,
                                   end >= start + M - P, fill, colours.grip);
        const double step = SongPart::QuantizeTimeRound(M);
        // The step is quantized and can become 0 for a tiny cycle; the test on it keeps the loop
        // from running forever.
        for (double n = P == 0.0 ? start : start + std::max(M - P, 0.0); n < end && step > 0.0; n += step)
            DrawPartPatternSection(context, n, std::min(n + M, end), n == start, end <= n + M, true, end >= n + M,
                                   fill, colours.grip);
    }
    const int labelHeight = std::max(height - R - 8, 0);
    // The label is left out when the strip is too low to hold it above the corner area.
    if (labelHeight > R + 6)
    {
        const TRect<int> textRect(x, top + 6, w, labelHeight);
        const VCtrl::GraphicsContext::FontRef font = style ? style->GetFontAttribute(CtrlStyle::font)
                                                           : VCtrl::GraphicsContext::FontRef();
        const VFoundation::VString* cached = part.GetLabel();
        // A label that is not empty is used without measuring again. A new pattern name or part
        // width therefore shows only after the label has been emptied.
        if (!cached || cached->IsEmpty())
        {
            // The name is used whole if it fits into the width less 4 pixels, so a part 60 wide
            // offers 56. Longer names are shortened in the middle, and below 11 pixels only dots
            // remain.
            m_scratchName = SString(pattern->GetNameOfPattern().CString());
            if (!font)
                m_scratchShort = m_scratchName;
            else if (textRect.width < 11)
                m_scratchShort = SString("...");
            else if (context.GetTextExtent(m_scratchName, *font).width <= textRect.width - 4)
                m_scratchShort = m_scratchName;
            else
                context.ReduceStringToFillTextArea(textRect.width - 4, m_scratchName, m_scratchShort, *font,
                                                   GraphicsContext::kReductionMiddle);
            part.SetLabel(m_scratchShort);
            cached = part.GetLabel();
        }
        if (cached && font)
            context.DrawText(textRect, *cached, text, font, GraphicsContext::kAlignHCenter,
                             GraphicsContext::kAlignVCenter);
    }
    context.RestoreState();
}

// Paints the bottom edge and the side lines of one cycle. The four flags are independent, since a
// part can start or end in the middle of a pattern.
void EditorSongTrackBodyPanel::DrawPartPatternSection(GraphicsContext& context, double from, double to,
                                                      bool firstOfPart, bool endsPart, bool startsPattern,
                                                      bool endsPattern, const SColour& colour, const SColour& grip)
{
    const int xa = static_cast<int>(m_page->ConvertQNToX(from));
    const int xb = static_cast<int>(m_page->ConvertQNToX(to));
    const int x = std::min(xa, xb);
    const int w = std::abs(xb - xa);
    const int bottom = Height();
    const CtrlStyle* style = m_partStyle.get();
    const int B = style ? static_cast<int>(std::floor(style->GetFloatAttribute(CtrlStyle::realBorderWidth))) : 1;
    const int R = style ? static_cast<int>(std::floor(style->GetFloatAttribute(CtrlStyle::realCornerRounding))) : 0;
    const TRect<int>& update = context.GetLocalUpdateRect();
    if (update.y + update.height > bottom - R)
    {
        // Leaves room for a corner only where the pattern really starts or ends. A cut-off side
        // runs straight down, with just the border width spared on the left.
        const int left = x + (startsPattern ? R : B);
        const int right = x + w - (endsPattern ? R : 0);
        context.DrawRectSolid(left, bottom - R, right - left, R, colour);
        context.DrawRectSolid(left, bottom - B, right - left, B, colour);
        // The grip is four lines two pixels apart, 7 pixels in all, centred in the section: for 10
        // to 30 they stand at 16, 18, 20 and 22. Narrower sections go without it.
        if (right - left >= 8)
        {
            const int c = (left + right - 7) / 2;
            for (int k = 0; k < 4; ++k)
                context.DrawLine(c + 2 * k, bottom - R + 2, c + 2 * k, bottom - 2, grip, 1.0f, kSolid);
        }
    }
    if (R > 0)
    {
        if (startsPattern)
        {
            // The part's own corner is round, while a joint between two cycles is cut at a slant.
            // The slants of neighbouring sections form a notch that shows where the pattern
            // repeats.
            if (firstOfPart)
            {
                context.SaveState();
                // The clip leaves one quarter of the ellipse visible. It has to be undone before
                // the next shape, which lies outside it.
                context.SetClipRect(x, bottom - R, R, R);
                context.DrawEllipseSolid(x, bottom - 2 * R, 2 * R, 2 * R, colour);
                context.RestoreState();
            }
            else
                context.DrawPolyLineSolid(Points{{x, bottom - R}, {x + R, bottom - R}, {x + R, bottom}}, colour);
        }
        if (endsPattern)
        {
            if (endsPart)
            {
                context.SaveState();
                context.SetClipRect(x + w - R, bottom - R, R, R);
                context.DrawEllipseSolid(x + w - 2 * R, bottom - 2 * R, 2 * R, 2 * R, colour);
                context.RestoreState();
            }
            else
                context.DrawPolyLineSolid(Points{{x + w, bottom - R}, {x + w - R, bottom - R}, {x + w - R, bottom}}, colour);
        }
    }
    // At least one pixel, so the sides stay visible even with a border width of 0.
    const float thick = static_cast<float>(std::max(B, 1));
    if (firstOfPart) context.DrawLine(x, bottom - (startsPattern ? R : 0), x, 0, colour, thick, kSolid);
    // The end of the part gets a solid line, a joint between cycles a dotted one. The solid line
    // stops above the corner if the pattern ends there and otherwise reaches the bottom.
    if (endsPart)
        context.DrawLine(x + w, bottom - (endsPattern ? R : 0), x + w, 0, colour, thick, kSolid);
    else
        context.DrawLine(x + w, bottom - R, x + w, 0, colour, thick, kDots);
}

// Outlines the whole pattern cycle around a part that shows only a piece of it, so that one can
// see which piece the phase selects.
void EditorSongTrackBodyPanel::DrawGhostPart(GraphicsContext& context, const SongPart& part, const SColour& colour)
{
    if (!m_delegate || part.GetPattern() >= SongPart::kNumberOfPatterns) return;
    const StepPattern* pattern = m_delegate->GetPattern(static_cast<int>(m_track), static_cast<int>(part.GetPattern()));
    const Engine* engine = m_delegate->GetEngine(static_cast<int>(m_track));
    if (!pattern || !engine || engine->GetTempoMultiplierFloat() == 0.0) return;
    const double M = pattern->GetPatternLengthInQN() / engine->GetTempoMultiplierFloat();
    // A part at least one cycle long already shows the whole pattern and gets no ghost.
    if (!(part.GetLength() < M)) return;
    // Goes back by the phase to where the pattern would begin. A part from 5 to 8.5 with phase 1
    // and M 4 gives 4 to 8; as the part runs past 8, a second cycle extends the outline to 12. One
    // extra cycle is enough, because the part is shorter than M.
    const double from = part.GetStartTime() - part.GetPhase();
    double c = from + M;
    if (c < part.GetEndTime()) c += M;
    SColour ghost = colour;
    float hue = 0.0f, lightness = 0.0f, saturation = 0.0f;
    SColour::ConvertRGBToHLS(colour, hue, lightness, saturation);
    // Darkens the colour: a lightness of 0.75 becomes 0.5, and anything up to 0.5 becomes 0. The
    // clamp keeps the result within the range from 0 to 1.
    lightness = std::clamp(2.0f * lightness - 1.0f, 0.0f, 1.0f);
    SColour::ConvertHLSToRGB(ghost, hue, lightness, saturation);
    ghost.iSetAlpha(100);
    const int xa = static_cast<int>(m_page->ConvertQNToX(from));
    const int xb = static_cast<int>(m_page->ConvertQNToX(c));
    context.DrawRect(std::min(xa, xb), 0, std::abs(xb - xa), Height(), ghost, 1.0f, kSolid);
}
