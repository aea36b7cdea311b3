/*
 * Shows the current pattern as stacked rows over a grid and moves the playing column by polling
 * the engine. The rows are made once, on the first call that needs them, and stay owned here while
 * each layout detaches and re-attaches as many as asked for. A timer that runs only while the
 * display is connected to a root copies the playing steps into the grid and the rows. Painting
 * goes through numbered layers, whose order has to agree between the enum, the drawing switch and
 * the layer descriptions.
 */
#include "SlicePanelPatternDisplay.h"

#include "ILearningController.h"

#include "CtrlStyle.h"
#include "EngineState.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "PatternEditorTrack.h"
#include "StepPattern.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <string>

using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::TRect;
using VFoundation::SString;

V_IMPLEMENT_CLASS(SlicePanelPatternDisplay, PatternEditorBackingPanel)

namespace {

constexpr const char* kCacheUID = "slicebp";

} // namespace

// A subclass passes its own class in; null means this class itself.
SlicePanelPatternDisplay::SlicePanelPatternDisplay(VFoundation::VClass* cls)
    : PatternEditorBackingPanel(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    SetStyle(CtrlStyle::FindStyleWithName(SString("PatternBackPanelStyle")));
    SetDrawingCacheUID(SString(kCacheUID));
    SetStyleAttribute(CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(VCtrl::Ctrl::NormalDrawing));
}

SlicePanelPatternDisplay::~SlicePanelPatternDisplay()
{
    // First: a tick pass must not reach a half-destroyed display.
    SetTicking(false);
}

void SlicePanelPatternDisplay::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    PatternEditorBackingPanel::Serialize(node, mode);
    // Checked after the base class has read the node, which may have left the identifier empty.
    // With an empty one GetLayerStateInfo describes no layers at all.
    if (GetDrawingCacheUID().IsEmpty()) SetDrawingCacheUID(SString(kCacheUID));
}

void SlicePanelPatternDisplay::ConstructTracks()
{
    // Row 0 stands for the whole set, because the loop below fills all the rows in one go. Both
    // SetStepAreas and SetDelegate call this, in either order, and the second call ends here.
    if (m_rows[0]) return;
    for (unsigned i = 0; i < kMaxRows; ++i)
    {
        auto row = VFoundation::MakeRef<PatternEditorTrack>(i);
        row->SetID(static_cast<int>(i));
        row->SetEnabled(false);
        row->SetStyleAttribute(CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(VCtrl::Ctrl::NormalDrawing));
        // Covers rows made by SetStepAreas after the delegate was set; when the areas come first,
        // SetDelegate hands it over later.
        if (m_delegate) row->SetDelegate(m_delegate);
        m_rows[i] = row;
    }
}

void SlicePanelPatternDisplay::SetStepAreas(StepAreas areas, unsigned rows)
{
    ConstructTracks();
    // The rows take their areas before the move below, which may leave the parameter empty.
    for (const auto& row : m_rows) row->SetStepAreas(areas);
    PatternEditorBackingPanel::SetStepAreas(std::move(areas));
    UpdateTrackLayout(rows);
    Invalidate();
}

void SlicePanelPatternDisplay::UpdateTrackLayout(unsigned rows)
{
    // Detaching does not destroy the rows, since m_rows still holds a reference to each.
    RemoveAllChildren();
    // More rows than there are tracks would index past the last one.
    const unsigned n = std::min(rows, kMaxRows);
    // Stored before the early return, so a request for 0 rows is reported as 0 and one for 100 as
    // 64. The return also keeps zero out of the division below.
    m_shownRows = n;
    if (n == 0) return;
    // Rounded down so that the rows never run past the bottom: 200 pixels over 64 rows give 3
    // each, and the last 8 pixels stay free.
    const int height = static_cast<int>(std::floor(static_cast<float>(Height()) / static_cast<float>(n)));
    for (unsigned i = 0; i < n; ++i)
    {
        PatternEditorTrack& row = *m_rows[i];
        row.Init(static_cast<int>(i), TRect<int>(0, static_cast<int>(i) * height, Width(), height), this);
        // The index is set before the pattern and track references are refreshed, so the refresh
        // runs with the row's new place.
        row.SetTrackIndex(i);
        row.UpdatePatternAndTrackRefs();
    }
}

void SlicePanelPatternDisplay::DoRenderSteps(bool render)
{
    // Only the painting changes: the rows remain children and still get their steps from ATC_Tick,
    // so switching back needs no new layout.
    m_renderSteps = render;
    Invalidate();
}

void SlicePanelPatternDisplay::SetDelegate(IEditorDelegate* delegate)
{
    // The rows' own set-up reads the display's delegate.
    m_delegate = delegate;
    ConstructTracks();
    for (const auto& row : m_rows) row->SetDelegate(delegate);
    // The miniature takes no MIDI learn: its rows' handles leave the registry
    // again, or they would stand for the pattern page's rows of the same track.
    if (ILearningController* learning = delegate ? delegate->GetLearningController() : nullptr)
        for (const auto& row : m_rows)
            if (row && row->GetHandle()) learning->RemoveLearnableControl(row->GetHandle(), false);
    PatternEditorBackingPanel::SetDelegate(delegate);
}

PatternEditorTrack* SlicePanelPatternDisplay::GetRow(unsigned index) const
{
    // The bound is kMaxRows and not the shown count, so a row that is not laid out at the moment
    // can be fetched too.
    return index < kMaxRows ? m_rows[index].get() : nullptr;
}

void SlicePanelPatternDisplay::ConnectedToRoot()
{
    PatternEditorBackingPanel::ConnectedToRoot();
    SetTicking(true);
}

void SlicePanelPatternDisplay::AboutToBeDisconnectedFromRoot()
{
    // The reverse of ConnectedToRoot: the polling stops before the base class lets go of the root.
    SetTicking(false);
    PatternEditorBackingPanel::AboutToBeDisconnectedFromRoot();
}

// --- The playback poll ------------------------------------------------------------

void SlicePanelPatternDisplay::ATC_Tick()
{
    if (!m_delegate || !IsHierarchyVisible()) return;
    // Asked for anew on each tick, so a change of the current engine is followed without any
    // notice to this display.
    const EngineState* state = m_delegate->GetEngineState(m_delegate->GetCurrentEngineIndex());
    if (!state) return;
    SetCurrentStep(state->GetCurrentLimitedStep(), true);
    // Each row has its own step, apart from the limited one the grid uses. The loop covers rows
    // that are not laid out as well, so one shown later already has a current step.
    for (unsigned i = 0; i < kMaxRows; ++i)
        if (m_rows[i]) m_rows[i]->SetCurrentStep(static_cast<unsigned>(state->GetCurrentStep(static_cast<int>(i))));
}

// --- Drawing ---------------------------------------------------------------------

void SlicePanelPatternDisplay::Draw(GraphicsContext&) {}

void SlicePanelPatternDisplay::DrawLayer(GraphicsContext& context, int layer)
{
    // Until step areas have been set no layer paints, not even the outline that replaces the rows.
    if (!m_areas || m_areas->empty()) return;
    switch (layer)
    {
    case kDisplayBackground: DrawBackground(context); break;
    case kDisplayGrid: DrawGrid(context); break;
    case kDisplayPosition: DrawPlaybackPosition(context); break;
    case kDisplayRows:
        if (m_renderSteps)
            DrawChildren(context);
        else
            context.DrawRect(0, 0, Width(), Height(), VCtrl::SColour(VCtrl::VColour::Black()).GetAlphaCopy(0.5f), 1.0f,
                             GraphicsContext::kLineStyleSolid);
        break;
    default: break;
    }
}

VCtrl::Ctrl::LayerStateInfo SlicePanelPatternDisplay::GetLayerStateInfo() const
{
    if (GetDrawingCacheUID().IsEmpty()) return {};
    const std::string prefix = GetDefaultLayerStateInfoDescription().CString();
    const TRect<int> whole(0, 0, Width(), Height());
    // As on the pattern page: the keys carry the shading mode and the
    // pattern's resolution, so a change shows without a layout.
    const StepPattern* pattern = GetCurrentPattern();
    // Minus one marks a missing pattern in the background's key, so with shading mode 0 its last
    // part reads bkg_0_-1.
    const int resolution = pattern ? static_cast<int>(pattern->GetResolution()) : -1;
    const std::string mode = std::to_string(GetShadingMode());
    // The entries go in by DisplayLayer's order: background, grid, position, rows. A new layer
    // needs its place here, in the enum and in DrawLayer's switch.
    LayerStateInfo layers;
    layers.emplace_back(SString(prefix + "bkg_" + mode + "_" + std::to_string(resolution)), whole);
    // The resolution is left out here, so a change of it renews the background's key alone.
    layers.emplace_back(SString(prefix + "grid_" + mode), whole);
    layers.emplace_back(SString(), whole);
    layers.emplace_back(SString(), whole);
    return layers;
}
