/*
 * Paints the step grid behind a pattern's rows from step areas the owner supplies, and maps points
 * back to steps and tracks. Areas must arrive through SetStepAreas before SetCurrentStep can hold
 * a position, and both the drawing and the hit tests read that shared list. Painting runs either
 * in one pass through Draw or layer by layer, where GetLayerStateInfo names the layers and
 * DrawLayer paints one by its index. The delegate supplies the current engine, pad, pattern and
 * power state at the moment of use. The shading mode and the track view names are shared by all
 * panels in the process.
 */
#include "PatternEditorBackingPanel.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "OptionKeys.h"
#include "Options.h"
#include "PatternEditorBackingPanelStyle.h"
#include "PatternEditorGraph.h"
#include "PatternEditorTrack.h"
#include "StepPattern.h"
#include "VColour.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

using VCtrl::Ctrl;
using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using Style = PatternEditorBackingPanelStyle;

V_IMPLEMENT_CLASS_WITH_HOOKS(PatternEditorBackingPanel, VCtrl::CtrlPanel)

namespace {

// Indexed by ShadingMode, so the order must follow the enumeration. The same texts are matched
// against the stored option, so renaming one makes an option saved under the old name unknown.
constexpr const char* kShadingNames[] = {"Fixed", "Adaptive", "Cyclic", "Off"};
// SetShadingMode stores only 0 to 3, but InitializeClass can leave kNoShadingMode here when the
// stored option matches no name.
int g_shadingMode = PatternEditorBackingPanel::Fixed;
int g_setShadingModeCalls = 0;
std::string g_trackViewNames[] = {"MultiTrack", "SingleGraph"};

// Steps per beat and per whole note for each resolution, 0 where a beat or
// a whole note holds less than two steps' worth of grouping.
struct GroupRow
{
    int adaptive;
    int cyclic;
};
// Indexed by the pattern's resolution number, so a row must sit at its resolution's position. A
// row left out would be zero-filled, which means no shading. Row 8, for example, gives groups of 4
// steps in Adaptive and 16 in Cyclic.
constexpr GroupRow kGroups[StepPattern::kNumberOfResolutions] = {
    {0, 0}, {0, 0}, {0, 2}, {0, 2}, {1, 4}, {1, 4}, {2, 8}, {3, 8}, {4, 16}, {6, 16}, {8, 32}, {12, 32}, {16, 64}, {24, 64},
};

SColour Colour(const Ctrl* control, unsigned index, const VCtrl::VColour& fallback)
{
    return CtrlStyle::GetColour(control, index, SColour(fallback));
}

// Position and size are rounded one by one, so the right edge of the result is Round(x) +
// Round(width), not the rounded sum that GridRightEdge takes.
TRect<int> Rounded(const GraphicsRect& r)
{
    return {PatternEditorBackingPanel::Round(r.x), PatternEditorBackingPanel::Round(r.y),
            PatternEditorBackingPanel::Round(r.width), PatternEditorBackingPanel::Round(r.height)};
}

} // namespace

// Resets both track view names, so a ReplaceTrackViewMode call made before this one is lost. An
// absent shading option falls back to "Fixed".
void PatternEditorBackingPanel::InitializeClass()
{
    const SString stored = Options::ReadString(SString(OptionKeys::kOptionKeyPatternEditorShadingMode),
                                               SString(kShadingNames[Fixed]));
    g_shadingMode = StringToShadingMode(stored);
    g_trackViewNames[MultiTrack] = "Tracks";
    g_trackViewNames[SingleGraph] = "Single";
}

void PatternEditorBackingPanel::UninitializeClass() {}

int PatternEditorBackingPanel::Round(float value)
{
    // The cast cuts towards zero, so the half must carry the sign of the value: 2.5 becomes 3 and
    // -2.5 becomes -3.
    return static_cast<int>(value < 0.0f ? value - 0.5f : value + 0.5f);
}

// A derived class passes its own class object; with null the panel registers as this class.
PatternEditorBackingPanel::PatternEditorBackingPanel(VFoundation::VClass* cls)
    : CtrlPanel(CtrlStyle::FindStyleWithName(SString("PatternBackPanelStyle")), cls ? cls : TheClass())
{
    // GetLayerStateInfo lists layers only while this UID is non-empty, so layered drawing depends
    // on it.
    SetDrawingCacheUID(SString("patedbp"));
}

PatternEditorBackingPanel::~PatternEditorBackingPanel() = default;

// --- The two enumerations ------------------------------------------------------

const char* PatternEditorBackingPanel::ToString(int mode)
{
    return mode >= 0 && mode < kNoShadingMode ? kShadingNames[mode] : "";
}

int PatternEditorBackingPanel::StringToShadingMode(const SString& name)
{
    for (int mode = 0; mode < kNoShadingMode; ++mode)
        if (std::strcmp(name.CString(), kShadingNames[mode]) == 0) return mode;
    return kNoShadingMode;
}

void PatternEditorBackingPanel::SetShadingMode(int mode)
{
    // Counts each call, including those whose mode is then ignored.
    ++g_setShadingModeCalls;
    // No panel is invalidated here. The background and grid layer keys contain the mode, so they
    // differ the next time a panel lists its layers.
    if (mode >= 0 && mode < kNoShadingMode) g_shadingMode = mode;
}

int PatternEditorBackingPanel::GetShadingMode()
{
    return g_shadingMode;
}

int PatternEditorBackingPanel::GetSetShadingModeCount()
{
    return g_setShadingModeCalls;
}

// Fixed is answered before the resolution is looked at, which lets DrawBackground pass -1 for it.
// Off and kNoShadingMode give 0. In the other two modes a resolution outside the table falls back
// to 4.
int PatternEditorBackingPanel::GetShadingGroupLength(int mode, int resolution)
{
    if (mode == Fixed) return 4;
    if (mode != Adaptive && mode != Cyclic) return 0;
    if (resolution < 0 || resolution >= StepPattern::kNumberOfResolutions) return 4;
    const GroupRow& row = kGroups[resolution];
    return mode == Adaptive ? row.adaptive : row.cyclic;
}

SString PatternEditorBackingPanel::ToString(TrackViewMode mode)
{
    if (mode < MultiTrack || mode >= kNoTrackViewMode) throw std::out_of_range("no such track view mode");
    return SString(g_trackViewNames[mode]);
}

// Compares with the names as they stand now, so a replaced name is no longer found. If both modes
// carry the same name, the lower one wins.
int PatternEditorBackingPanel::StringToTrackViewMode(const SString& name)
{
    for (int mode = 0; mode < kNoTrackViewMode; ++mode)
        if (g_trackViewNames[mode] == name.CString()) return mode;
    return kNoTrackViewMode;
}

void PatternEditorBackingPanel::ReplaceTrackViewMode(int mode, const SString& name)
{
    if (mode < MultiTrack || mode >= kNoTrackViewMode) throw std::out_of_range("no such track view mode");
    g_trackViewNames[mode] = name.CString();
}

std::vector<PatternEditorBackingPanel::LineKind> PatternEditorBackingPanel::GetVerticalLines(size_t steps,
                                                                                           int lastWidth)
{
    // Narrow steps skip weak lines so the grid does not turn solid.
    static constexpr int kSkip[] = {8, 4, 3, 3, 3, 1};
    // A width outside 1 to 6, zero included, gives -1, which puts a weak line at each step between
    // the strong ones.
    const int skip = lastWidth >= 1 && lastWidth <= 6 ? kSkip[lastWidth - 1] : -1;
    std::vector<LineKind> lines(steps, kNoLine);
    int countdown = skip;
    for (size_t i = 0; i < steps; ++i)
    {
        // Each fourth step is strong and restarts the countdown, so only three steps ever count
        // down. At width 6 the skip is 1: step 1 uses it up, step 2 gets a weak line, step 3 uses
        // it up again and step 4 is strong. A skip of 3 or more, for widths 1 to 5, leaves strong
        // lines only.
        if (i % 4 == 0)
        {
            lines[i] = kStrongLine;
            countdown = skip;
        }
        else if (skip < 0)
            lines[i] = kWeakLine;
        else if (countdown == 0)
        {
            lines[i] = kWeakLine;
            countdown = skip;
        }
        else
            --countdown;
    }
    return lines;
}

// --- Areas, position and hit tests -------------------------------------------------

void PatternEditorBackingPanel::SetStepAreas(StepAreas areas)
{
    // The layer keys say nothing about the areas, so pictures drawn from the old ones have to be
    // dropped here.
    ClearCachedImages();
    m_areas = std::move(areas);
}

// The full-height strip of a step; the area's own y and height are not used. The caller must make
// sure that the areas exist and that the step is in range.
TRect<int> PatternEditorBackingPanel::ColumnOf(int step) const
{
    const GraphicsRect& a = (*m_areas)[static_cast<size_t>(step)];
    return {Round(a.x), 0, Round(a.width), Height()};
}

// Stores the position and invalidates as little as the move allows. The previous step is checked
// against the present number of areas, because the list may have shrunk since it was set.
void PatternEditorBackingPanel::SetCurrentStep(int step, bool singlePosition)
{
    if (step == m_currentStep && singlePosition == m_singlePosition) return;
    const int old = m_currentStep;
    m_currentStep = step;
    m_singlePosition = singlePosition;
    if (!m_areas || m_areas->empty())
    {
        // Without areas no step can be valid, so the position is dropped, while the new
        // singlePosition stays.
        m_currentStep = -1;
        return;
    }
    const int count = static_cast<int>(m_areas->size());
    if (m_currentStep >= count || m_currentStep < -1) m_currentStep = -1;
    const int now = m_currentStep;
    if (old < 0 || old >= count)
    {
        if (now >= 0) Invalidate(ColumnOf(now), this);
    }
    else if (now == -1)
        Invalidate(ColumnOf(old), this);
    else if (std::abs(now - old) >= 2)
        Invalidate();
    else if (now < old)
    {
        Invalidate(ColumnOf(old), this);
        Invalidate(ColumnOf(now), this);
    }
    else
    {
        // One step forward, or the same step with a changed singlePosition. Old and new columns
        // are joined in one rectangle: 30 to 40 and 40 to 50 become 30 to 50.
        const TRect<int> a = ColumnOf(old);
        const TRect<int> b = ColumnOf(now);
        const int left = std::min(a.x, b.x);
        const int right = std::max(a.x + a.width, b.x + b.width);
        const int top = std::min(a.y, b.y);
        Invalidate(TRect<int>(left, top, std::max(0, right - left), Height()), this);
    }
}

void PatternEditorBackingPanel::GetStepAndTrackForPoint(const TPoint<int>& point, int& step, int& track) const
{
    const TRect<int>& r = GetRect();
    // Clamping keeps a drag outside the panel on its nearest edge; subtracting the origin then
    // turns the parent's coordinates into the panel's.
    const TPoint<int> local(std::clamp(point.x, r.x, r.x + r.width) - r.x, std::clamp(point.y, r.y, r.y + r.height) - r.y);
    if (const auto* row = dynamic_cast<const PatternEditorTrack*>(ChildAtRelativePoint(local)))
        track = static_cast<int>(row->GetTrackIndex());
    if (!m_areas) return;
    for (size_t i = 0; i < m_areas->size(); ++i)
    {
        const GraphicsRect& a = (*m_areas)[i];
        // Both ends count as inside, so a point clamped to the right edge can still hit the last
        // step. On a shared border the first match wins: with areas 0 to 10 and 10 to 20, x = 10
        // gives step 0. The height plays no part.
        if (static_cast<int>(a.x) <= local.x && static_cast<int>(a.x + a.width) >= local.x)
        {
            step = static_cast<int>(i);
            return;
        }
    }
}

// Takes the point in the coordinates of the areas, without clamping or conversion, and tests y as
// well. The right and bottom edges are outside, so x = 10 between areas 0 to 10 and 10 to 20 gives
// step 1. The fallback may be -1.
int PatternEditorBackingPanel::GetStepIndexForPoint(const TPoint<int>& point) const
{
    if (!m_areas) return m_currentStep;
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    for (size_t i = 0; i < m_areas->size(); ++i)
    {
        const GraphicsRect& a = (*m_areas)[i];
        if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) return static_cast<int>(i);
    }
    return m_currentStep;
}

// --- The model through the delegate -----------------------------------------------

bool PatternEditorBackingPanel::IsPatternPowerOn() const
{
    return !m_delegate || m_delegate->IsEnginesPatternPowerEnabled(m_delegate->GetCurrentEngineIndex());
}

StepPattern* PatternEditorBackingPanel::GetCurrentPattern() const
{
    if (!m_delegate) return nullptr;
    return m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(),
                                  m_delegate->GetCurrentPatternOfCurrentEngineIndex());
}

Ctrl* PatternEditorBackingPanel::GetSelectedTrack() const
{
    if (!m_delegate) return nullptr;
    const int pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    for (const auto& child : Children())
        if (child && child->IsVisible() && child->ID() == pad && child->Class() == PatternEditorTrack::TheClass())
            return child.get();
    return nullptr;
}

int PatternEditorBackingPanel::GridRightEdge() const
{
    if (!m_areas || m_areas->empty()) return 0;
    const GraphicsRect& last = m_areas->back();
    return Round(last.x + last.width);
}

// --- Drawing ---------------------------------------------------------------------

void PatternEditorBackingPanel::Draw(GraphicsContext& context)
{
    if (!m_areas || m_areas->empty()) return;
    // The clip set below must not outlast this call, so every path after this line has to reach
    // RestoreState.
    context.SaveState();
    context.SetClipRect(0, 0, Width(), Height());
    DrawBackground(context);
    DrawSelectedTrackHighlight(context);
    DrawChildren(context);
    DrawGrid(context);
    DrawPowerOverlay(context);
    context.RestoreState();
}

// The layer number is the position in the list from GetLayerStateInfo, so that list and the Layer
// enumeration must keep the same order.
void PatternEditorBackingPanel::DrawLayer(GraphicsContext& context, int layer)
{
    if (!m_areas || m_areas->empty()) return;
    switch (layer)
    {
    case kLayerBackground: DrawBackground(context); break;
    case kLayerSelectedTrack: DrawSelectedTrackHighlight(context); break;
    case kLayerPosition: DrawPlaybackPosition(context); break;
    case kLayerGrid: DrawGrid(context); break;
    case kLayerRows: DrawChildren(context); break;
    case kLayerPower: DrawPowerOverlay(context); break;
    default: break;
    }
}

Ctrl::LayerStateInfo PatternEditorBackingPanel::GetLayerStateInfo() const
{
    if (GetDrawingCacheUID().IsEmpty()) return {};
    const std::string prefix = GetDefaultLayerStateInfoDescription().CString();
    const TRect<int> whole(0, 0, Width(), Height());
    // The keys carry what each picture is drawn from beyond the size, so a
    // new pad, shading mode or resolution draws them anew without a layout.
    const StepPattern* pattern = GetCurrentPattern();
    const int resolution = pattern ? static_cast<int>(pattern->GetResolution()) : -1;
    const int pad = m_delegate ? m_delegate->GetCurrentPadOfCurrentEngineIndex() : -1;
    const Ctrl* selected = GetSelectedTrack();
    const int firstHeight = m_areas && !m_areas->empty() ? Round(m_areas->front().height) : 0;
    LayerStateInfo layers;
    layers.emplace_back(SString(prefix + "bkg_" + std::to_string(g_shadingMode) + "_" + std::to_string(resolution)),
                        whole);
    // The pad is in the key because choosing another pad moves the highlight to another row.
    layers.emplace_back(SString(prefix + "seltrk_" + std::to_string(pad)),
                        TRect<int>(0, selected ? selected->Y() : 0, Width(), firstHeight));
    layers.emplace_back(SString(), whole);
    // The mode belongs in the grid's key because DrawVerticalGrid picks the strong lines' colour
    // by it.
    layers.emplace_back(SString(prefix + "grid_" + std::to_string(g_shadingMode)), whole);
    layers.emplace_back(SString(), whole);
    // The only optional layer comes last, so leaving it out does not shift the index of any other.
    if (!IsPatternPowerOn()) layers.emplace_back(SString(prefix + "pwr"), whole);
    return layers;
}

void PatternEditorBackingPanel::DrawGrid(GraphicsContext& context)
{
    ++m_gridDraws;
    DrawHorizontalGrid(context);
    DrawVerticalGrid(context);
}

void PatternEditorBackingPanel::DrawBackground(GraphicsContext& context)
{
    ++m_backgroundDraws;
    const int right = GridRightEdge();
    context.DrawRectSolid(0, 0, right, Height(), Colour(this, CtrlStyle::colFill, VCtrl::VColour::Pink()));
    int resolution = -1;
    // Only these two modes depend on the pattern's resolution. Without a pattern they stop at the
    // plain fill already drawn.
    if (g_shadingMode == Adaptive || g_shadingMode == Cyclic)
    {
        const StepPattern* pattern = GetCurrentPattern();
        if (!pattern) return;
        resolution = static_cast<int>(pattern->GetResolution());
    }
    const int g = GetShadingGroupLength(g_shadingMode, resolution);
    if (g <= 0 || !m_areas) return;
    const SColour shade = Colour(this, CtrlStyle::colAltFill, VCtrl::VColour::Pink()).GetAlphaCopy(0.5f);
    const size_t count = m_areas->size();
    const size_t group = static_cast<size_t>(g);
    // The group starting at step 0 stays plain and each second one after it is shaded. With groups
    // of 4 and 16 steps, steps 4 to 7 and 12 to 15 are shaded; with 14 steps the last group is cut
    // to 12 and 13.
    for (size_t first = group, index = 1; first < count; first += group, ++index)
    {
        if (index % 2 == 0) continue;
        const size_t last = std::min(count, first + group) - 1;
        // The first group is skipped, so first is at least 1 and this index is valid.
        const TRect<int> before = Rounded((*m_areas)[first - 1]);
        // The shade spans at least y = 1 to the panel's height and grows when an area reaches
        // beyond either.
        int top = 1;
        int bottom = Height();
        int end = 0;
        for (size_t i = first; i <= last; ++i)
        {
            const TRect<int> r = Rounded((*m_areas)[i]);
            top = std::min(top, r.y);
            bottom = std::max(bottom, r.y + r.height);
            end = r.x + r.width;
        }
        // Starts at the right edge of the step before the group, so no plain gap shows between
        // them after rounding.
        const int left = before.x + before.width;
        context.DrawRectSolid(left, top, end - left, bottom - top, shade);
    }
}

void PatternEditorBackingPanel::DrawSelectedTrackHighlight(GraphicsContext& context)
{
    // With a single child there is nothing to tell apart, so no highlight is drawn.
    if (ChildCtrlCount() == 1) return;
    const SColour colour = Colour(this, Style::colSelectedTrack, VCtrl::VColour::Pink());
    if (colour.iAlpha() == 0) return;
    const Ctrl* track = GetSelectedTrack();
    if (!track) return;
    context.DrawRectSolid(track->X(), track->Y(), GridRightEdge() - track->X(), track->Height(), colour);
}

void PatternEditorBackingPanel::DrawHorizontalGrid(GraphicsContext& context)
{
    if (ChildCtrlCount() == 0) return;
    const SColour bar = Colour(this, Style::colGridBar, VCtrl::VColour::Pink());
    const SColour faint = bar.GetAlphaCopy(0.35f);
    const int right = GridRightEdge();
    // Counts visible children that are not graphs. It runs 0, 1, 2, 3 and restarts, so the lines
    // above the fourth, eighth and twelfth such row are strong.
    int counter = 0;
    for (const auto& ref : Children())
    {
        const Ctrl* child = ref.get();
        if (!child || !child->IsVisible()) continue;
        const int y = child->Y() - 1;
        if (dynamic_cast<const PatternEditorGraph*>(child))
        {
            context.DrawLine(child->X(), y, right, y, faint, 1.0f, GraphicsContext::kLineStyleDashed);
            // Leaves the counter alone, so a graph between rows does not shift which lines are
            // strong.
            continue;
        }
        const bool strong = counter == 3;
        counter = strong ? 0 : counter + 1;
        context.DrawLine(child->X(), y, right, y, strong ? bar : faint, 1.0f, GraphicsContext::kLineStyleSolid);
    }
}

void PatternEditorBackingPanel::DrawVerticalGrid(GraphicsContext& context)
{
    if (!m_areas || m_areas->empty()) return;
    const SColour beat = Colour(this, Style::colGridBeat, VCtrl::VColour::Pink());
    // Outside Fixed, strong and weak lines share one colour; the distinction then only decides
    // which lines survive on narrow steps.
    const SColour strong = g_shadingMode == Fixed ? Colour(this, Style::colGridBar, VCtrl::VColour::Pink()) : beat;
    // The last area's width stands for all steps when weak lines are thinned out.
    const std::vector<LineKind> lines = GetVerticalLines(m_areas->size(), Round(m_areas->back().width));
    const int h = Height();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i] == kNoLine) continue;
        const int x = Round((*m_areas)[i].x);
        context.DrawLine(x, 0, x, h, lines[i] == kStrongLine ? strong : beat, 1.0f, GraphicsContext::kLineStyleSolid);
    }
    // The lines above mark left edges, so the last step needs this one to close the grid.
    const int right = GridRightEdge();
    context.DrawLine(right, 0, right, h, beat, 1.0f, GraphicsContext::kLineStyleSolid);
}

void PatternEditorBackingPanel::DrawPlaybackPosition(GraphicsContext& context)
{
    if (!m_areas || m_areas->empty()) return;
    const SColour colour = Colour(this, Style::colPosition, VCtrl::VColour::Pink());
    const int count = static_cast<int>(m_areas->size());
    const auto column = [&](int step, float y, float height) {
        // A row's step comes from the row itself and may lie outside the present areas, so it is
        // checked here.
        if (step < 0 || step >= count) return;
        const GraphicsRect& a = (*m_areas)[static_cast<size_t>(step)];
        // One pixel less than the step, so the column stops short of the next step's line; widths
        // below 1 become 0 instead of negative.
        context.DrawRectSolid(GraphicsRect(a.x, y, std::max(0.0f, a.width - 1.0f), height), colour);
    };
    if (m_singlePosition)
    {
        column(m_currentStep, 0.0f, static_cast<float>(Height()));
        return;
    }
    // Without a single position each visible track shows its own step, within its own height.
    for (const auto& child : Children())
        if (const auto* row = dynamic_cast<const PatternEditorTrack*>(child.get()); row && row->IsVisible())
            column(row->GetCurrentStep(), static_cast<float>(row->Y()), static_cast<float>(row->Height()));
}

void PatternEditorBackingPanel::DrawPowerOverlay(GraphicsContext& context)
{
    if (IsPatternPowerOn()) return;
    context.DrawRectSolid(0, 0, Width(), Height(),
                          Colour(this, Style::colPowerOverlay, VCtrl::VColour::Black()).GetAlphaCopy(0.3f));
    const Ctrl* parent = GetParent();
    // The parent's whole area in the panel's coordinates, so the text is centred on the parent. A
    // panel at (40, 20) in an 800 by 600 parent gives (-40, -20, 800, 600).
    const TRect<int> r(-X(), -Y(), parent ? parent->Width() : 0, parent ? parent->Height() : 0);
    context.DrawText(r, SString("Pattern power off"), Colour(this, CtrlStyle::colText, VCtrl::VColour::Black()),
                     CtrlStyle::GetFont(this, CtrlStyle::font), GraphicsContext::kAlignHCenter,
                     GraphicsContext::kAlignVCenter);
}
