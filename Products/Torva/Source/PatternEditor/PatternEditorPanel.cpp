/*
 * Turns a mouse drag over the step grid into selection messages and draws the rubber band on top
 * of the grid. The press records its hit and snapshots the selection flags, moves resize the band
 * and post the differences, and the release either clears all selections (a click on one step) or
 * applies the band a last time. Selections are decided by crossing a set of touched tracks with a
 * set of touched step columns. The snapshot must exist before a change is posted, because posting
 * also updates it.
 */
#include "PatternEditorPanel.h"

#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "PatternEditMessages.h"
#include "PatternEditorTrack.h"
#include "SValue.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "VColour.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using VCtrl::Ctrl;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;

V_IMPLEMENT_CLASS(PatternEditorPanel, PatternEditorBackingPanel)

namespace {

// Band coordinates come from whole mouse pixels, so a real move differs by at least 1 and lies far
// above this tolerance.
constexpr float kBandEpsilon = 0.000001f;

bool Changed(float a, float b)
{
    return std::fabs(a - b) > kBandEpsilon;
}

} // namespace

PatternEditorPanel::PatternEditorPanel(VFoundation::VClass* cls)
    : PatternEditorBackingPanel(cls ? cls : TheClass()), m_band(0.0f, 0.0f, 0.0f, 0.0f)
{
    SetClipSelf(true);
    SetClipChildren(true);
}

PatternEditorPanel::~PatternEditorPanel() = default;

// --- The band ---------------------------------------------------------------------

bool PatternEditorPanel::OnMouseLButtonDown(const TPoint<int>& point, int)
{
    // Modal from press to EndBand, so the drag can go on outside the panel; the release therefore
    // checks its point against the bounds.
    BecomeModal();
    m_pressPoint = point;
    m_bandActive = true;
    // The band starts as 1 by 1 at the press point, so a release without any move still has an
    // area to test.
    m_band = GraphicsRect(static_cast<float>(point.x), static_cast<float>(point.y), 1.0f, 1.0f);
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::GetMouseCursor(SString("Selection")));
    // Reset to "no hit" first, so a press that finds nothing cannot keep the step and track of the
    // gesture before.
    m_pressStep = -1;
    m_pressTrack = -1;
    // Mouse points are the panel's own; the hit test takes its parent's.
    GetStepAndTrackForPoint(TPoint<int>(point.x + X(), point.y + Y()), m_pressStep, m_pressTrack);
    const StepPattern* pattern = GetCurrentPattern();
    // Has to come before the PostSelection below, which writes into this picture using its row
    // length.
    if (pattern) TakeSelectionPicture(*pattern);
    const Track* track = pattern && m_pressTrack >= 0 && m_pressTrack < kMaxTracks
                             ? pattern->GetTrackPtr(static_cast<unsigned>(m_pressTrack))
                             : nullptr;
    if (track && m_pressStep >= 0)
    {
        const Step* step = track->GetStep(m_pressStep);
        // A pressed step is selected at once, without waiting for a move; off steps are left
        // alone.
        if (step && step->IsStepOn()) PostSelection(*pattern, m_pressTrack, m_pressStep, true);
    }
    if (track) Invalidate();
    return true;
}

bool PatternEditorPanel::OnMouseMove(const TPoint<int>& point, int)
{
    if (!m_bandActive) return true;
    // Minimum and absolute difference keep the size positive whichever way the mouse is dragged: a
    // press at (100, 50) moved to (60, 80) gives x 60, y 50, width 40, height 30.
    const GraphicsRect band(static_cast<float>(std::min(m_pressPoint.x, point.x)),
                            static_cast<float>(std::min(m_pressPoint.y, point.y)),
                            static_cast<float>(std::abs(point.x - m_pressPoint.x)),
                            static_cast<float>(std::abs(point.y - m_pressPoint.y)));
    // A move that leaves the band as it was skips both the selection pass and the redraw.
    if (!Changed(band.x, m_band.x) && !Changed(band.y, m_band.y) && !Changed(band.width, m_band.width) &&
        !Changed(band.height, m_band.height))
        return true;
    m_band = band;
    SelectStepsWithinRubberBandSelectionArea();
    Invalidate();
    return true;
}

bool PatternEditorPanel::OnMouseLButtonUp(const TPoint<int>& point, int)
{
    int step = -1;
    int track = -1;
    // Outside the panel both indices stay -1, and the release is then handled as the end of a
    // band, never as a click.
    if (point.x >= 0 && point.x < Width() && point.y >= 0 && point.y < Height())
        GetStepAndTrackForPoint(TPoint<int>(point.x + X(), point.y + Y()), step, track);
    const StepPattern* pattern = GetCurrentPattern();
    if (step == -1 || track == -1)
    {
        const bool wasActive = m_bandActive;
        EndBand();
        // The band is still the one from the last move; the release point does not change it.
        // Ending the band clears only the active flag, so the rectangle can still be used here.
        if (wasActive) SelectStepsWithinRubberBandSelectionArea();
    }
    else if (pattern)
    {
        const Track* row = track < kMaxTracks ? pattern->GetTrackPtr(static_cast<unsigned>(track)) : nullptr;
        const Step* s = row ? row->GetStep(step) : nullptr;
        // A click is a release on the same on step that was pressed, however far the mouse
        // travelled in between. It must be worked out before EndBand clears the active flag.
        const bool click = s && s->IsStepOn() && m_bandActive && step == m_pressStep && track == m_pressTrack;
        const bool wasActive = m_bandActive;
        EndBand();
        if (click)
        {
            // Keeps the picture in line with the message below, which clears the selections of the
            // whole pattern, including the step the press has just selected.
            std::fill(m_picture.begin(), m_picture.end(), uint8_t{0});
            PatternEditMessages::Send(m_delegate, MessageType::e_clearPatternSelections,
                                      {m_delegate->GetCurrentEngineIndex(), -1, -1,
                                       m_delegate->GetCurrentPatternOfCurrentEngineIndex(), -1, -1},
                                      SValue(0), SValue(0), SValue(0));
        }
        else if (wasActive)
            SelectStepsWithinRubberBandSelectionArea();
    }
    else
        EndBand();
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    Invalidate();
    return true;
}

void PatternEditorPanel::EndBand()
{
    ResignModal();
    m_bandActive = false;
}

void PatternEditorPanel::TakeSelectionPicture(const StepPattern& pattern)
{
    // Kept only to be compared with the current pattern later; it is not dereferenced.
    m_picturePattern = &pattern;
    m_pictureSteps = m_areas ? m_areas->size() : 0;
    m_picture.assign(static_cast<size_t>(kMaxTracks) * m_pictureSteps, 0);
    for (int t = 0; t < kMaxTracks; ++t)
        if (const Track* track = pattern.GetTrackPtr(static_cast<unsigned>(t)))
            for (size_t s = 0; s < m_pictureSteps; ++s)
            {
                const Step* step = track->GetStep(static_cast<int>(s));
                // One row per track: with 16 steps, track 2 step 3 is at 2 * 16 + 3 = 35. Missing
                // tracks and steps stay 0.
                m_picture[static_cast<size_t>(t) * m_pictureSteps + s] = step && step->IsEditorSelected() ? 1 : 0;
            }
}

void PatternEditorPanel::PostSelection(const StepPattern& pattern, int track, int step, bool select)
{
    if (!m_delegate) return;
    // The audio side changes the whole run of steps tied to this one.
    if (const Track* row = pattern.GetTrackPtr(static_cast<unsigned>(track));
        row && static_cast<size_t>(step) < m_pictureSteps)
    {
        // Walks back to the head of the tied run, then forward over it. If steps 5 and 6 are tied
        // to step 4, posting step 5 marks 4, 5 and 6, so the caller finds step 6 already selected
        // and sends nothing for it.
        int first = step;
        while (first > 0)
        {
            const Step* s = row->GetStep(first);
            if (!s || !s->IsTiedToPrevious()) break;
            --first;
        }
        uint8_t* picture = m_picture.data() + static_cast<size_t>(track) * m_pictureSteps;
        picture[first] = select ? 1 : 0;
        for (size_t s = static_cast<size_t>(first) + 1; s < m_pictureSteps; ++s)
        {
            const Step* next = row->GetStep(static_cast<int>(s));
            if (!next || !next->IsStepOn() || !next->IsTiedToPrevious()) break;
            picture[s] = select ? 1 : 0;
        }
    }
    ++m_selectionMessages;
    PatternEditMessages::Send(m_delegate, MessageType::e_setStepSelectionState,
                              {m_delegate->GetCurrentEngineIndex(), -1, -1,
                               m_delegate->GetCurrentPatternOfCurrentEngineIndex(), track, step},
                              SValue(select), SValue(0), SValue(0));
}

void PatternEditorPanel::SelectStepsWithinRubberBandSelectionArea()
{
    StepPattern* pattern = GetCurrentPattern();
    if (!pattern) return;
    // The picture is indexed by the step count it was taken with. If the pattern or the number of
    // areas changes during a drag, the old one would describe other steps or be too short, so it
    // is taken again.
    if (pattern != m_picturePattern || !m_areas || m_areas->size() != m_pictureSteps) TakeSelectionPicture(*pattern);
    const VCtrl::CtrlRoot* root = GetRoot();
    // Read on each pass, so pressing or releasing command during the drag counts from the next
    // move on.
    const bool additive = root && (root->GetModifiers() & VCtrl::CtrlEvent::kCommand) != 0;
    const std::bitset<kMaxTracks> tracks = GetTrackIndiciesThatIntersectRubberBandSelection();
    const std::vector<bool> steps = GetStepIndiciesThatIntersectRubberBandSelection();
    const int count = static_cast<int>(steps.size());
    for (int t = 0; t < kMaxTracks; ++t)
    {
        const Track* track = pattern->GetTrackPtr(static_cast<unsigned>(t));
        if (!track) continue;
        const bool inBand = tracks.test(static_cast<size_t>(t));
        // With command held nothing is deselected, so a track outside the band has nothing to do.
        if (!inBand && additive) continue;
        const uint8_t* picture = m_picture.data() + static_cast<size_t>(t) * m_pictureSteps;
        for (int s = 0; s < count; ++s)
        {
            const Step* step = track->GetStep(s);
            if (!step || !step->IsStepOn()) continue;
            // Only what differs from the wanted state goes out: the audio
            // side would set the same flags, and a full pattern would
            // otherwise flood the queue on every move. The flags are the
            // gesture's picture, not the model, which may not have caught
            // up with the last move's posts yet.
            const bool selected = picture[s] != 0;
            if (inBand && steps[static_cast<size_t>(s)])
            {
                // A step in the band that is tied to the one before selects its whole run,
                // including the parts outside the band.
                if (!selected) PostSelection(*pattern, t, s, true);
            }
            else if (!additive && !step->IsTiedToPrevious() && selected)
                PostSelection(*pattern, t, s, false);
        }
    }
}

std::bitset<PatternEditorPanel::kMaxTracks> PatternEditorPanel::GetTrackIndiciesThatIntersectRubberBandSelection() const
{
    std::bitset<kMaxTracks> bits;
    for (const auto& child : Children())
    {
        const auto* row = dynamic_cast<const PatternEditorTrack*>(child.get());
        if (!row || !row->IsVisible() || row->GetTrackIndex() >= kMaxTracks) continue;
        const float x = static_cast<float>(row->X());
        const float y = static_cast<float>(row->Y());
        const float w = static_cast<float>(row->Width());
        const float h = static_cast<float>(row->Height());
        // Edges that just touch count as meeting: a row from y 20 to 40 and a band starting at y
        // 40 intersect.
        const bool meets = m_band.x <= x + w && x <= m_band.x + m_band.width && m_band.y <= y + h &&
                           y <= m_band.y + m_band.height;
        bits.set(row->GetTrackIndex(), meets);
    }
    return bits;
}

std::vector<bool> PatternEditorPanel::GetStepIndiciesThatIntersectRubberBandSelection() const
{
    std::vector<bool> bits;
    if (!m_areas) return bits;
    bits.reserve(m_areas->size());
    // The vertical test uses the fixed column height and not the band, since the rows are matched
    // separately by track. Without areas the result is empty and the caller visits no steps.
    for (const GraphicsRect& a : *m_areas)
        bits.push_back(a.x <= m_band.x + m_band.width && m_band.x <= a.x + a.width && a.y <= kBandColumnHeight &&
                       a.y + a.height >= 0.0f);
    return bits;
}

// --- Drawing ---------------------------------------------------------------------

void PatternEditorPanel::DrawBand(GraphicsContext& context)
{
    if (!m_bandActive) return;
    context.DrawRect(m_band, SColour(VCtrl::VColour::Black()), 1.0f, GraphicsContext::kLineStyleSolid);
}

void PatternEditorPanel::Draw(GraphicsContext& context)
{
    if (!m_areas || m_areas->empty()) return;
    context.SaveState();
    context.SetClipRect(0, 0, Width(), Height());
    DrawBackground(context);
    DrawSelectedTrackHighlight(context);
    // The order is the stacking order: the grid lines go over the rows, the band over both, and
    // the power overlay over everything.
    DrawChildren(context);
    DrawGrid(context);
    DrawBand(context);
    DrawPowerOverlay(context);
    context.RestoreState();
}

void PatternEditorPanel::DrawLayer(GraphicsContext& context, int layer)
{
    const bool powerOn = IsPatternPowerOn();
    // The band takes the first layer after those of the base class. With power on that is the
    // power layer's own number, as there is no overlay then; with power off it is the one above.
    if (layer == kLayerPower + 1 || (layer == kLayerPower && powerOn))
    {
        DrawBand(context);
        return;
    }
    PatternEditorBackingPanel::DrawLayer(context, layer);
}

Ctrl::LayerStateInfo PatternEditorPanel::GetLayerStateInfo() const
{
    LayerStateInfo layers = PatternEditorBackingPanel::GetLayerStateInfo();
    // An empty list from the base stays empty, so the band never becomes the only layer.
    if (!layers.empty()) layers.emplace_back(SString(), VCtrl::TRect<int>(0, 0, Width(), Height()));
    return layers;
}
