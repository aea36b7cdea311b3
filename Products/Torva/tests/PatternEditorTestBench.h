#pragma once
// The step helpers on the editor-page bench. The pattern page is shown with
// a fresh pattern of all 64 tracks in the current slot; rows are made as the
// step editor makes them (tool, delegate, track, enabled, references, then
// the layout and the one shared list of step areas) and stacked down a grid
// panel on the page. Points of steps come from the areas through the rows'
// real offsets in the tree, so the same helpers serve once the step editor
// lays the rows out itself.
//
//     LayOutRows({{3}, {4, 12}});               // tracks 3 and 4, 22 and 12 px tall
//     Lay(3, "x.T.x");                         // on, off, tied, off, on
//     Drive().Drag(PointOfHandle(0), PointOfStep(0, 8, 0.1f));
//     Settle();

#include "EditorPageBench.h"
#include "RootPicture.h"
#include "KitTestSupport.h"

#include "CtrlPanel.h"
#include "Engine.h"
#include "Layer.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "Pad.h"
#include "PatternEditorTrack.h"
#include "PatternPanel.h"
#include "Step.h"
#include "StepPattern.h"
#include "Styles.h"
#include "Track.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace TorvaTest {

class PatternEditorTestBench : public EditorPageBench
{
protected:
    struct RowSpec
    {
        unsigned track;
        int height = 22;
    };

    void SetUp() override
    {
        EditorPageBench::SetUp();
        if (HasFatalFailure()) return;
        // The pad and layer page posts the edit scope on every modifier change;
        // these tests count what the pattern editor posts.
        m_recorder.ignored.push_back(MessageType::e_setModifiers);
        m_port->PostGlobalMessageToEditor(MessageType::e_switchToPatternPanel, {});
        Settle();
        FreshPattern(16);
    }
    void TearDown() override
    {
        RemoveRows();
        EditorPageBench::TearDown();
    }

    int EngineIndex() const { return m_torva->GetCurrentEngineIndex(); }
    int SlotIndex() const { return m_torva->GetCurrentPatternOfCurrentEngineIndex(); }

    // A pattern of that many steps with all 64 tracks in the current slot,
    // put in place while the audio side rests; the rows take it up.
    StepPattern& FreshPattern(unsigned steps)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(steps);
        VFoundation::VObjectRef<StepPattern> old;
        m_torva->GetEngine(EngineIndex())->SwapPattern(static_cast<unsigned>(SlotIndex()), pattern, old);
        for (const auto& row : m_rows) row->UpdateDragArrowPosition();
        return Pattern();
    }
    StepPattern& Pattern() const { return *m_torva->GetEngine(EngineIndex())->GetPatternPtr(static_cast<unsigned>(SlotIndex())); }
    Track& TrackOf(unsigned track) const { return *Pattern().GetTrackPtr(track); }
    Step& StepOf(unsigned track, int step) const { return *TrackOf(track).GetStep(step); }
    Pad& PadOf(unsigned track) const { return *m_torva->GetPadPtr(EngineIndex(), static_cast<int>(track)); }

    // Steps on ('x'), on and tied to the one before ('T'), or off ('.'),
    // from step 0, while the audio side rests.
    void Lay(unsigned track, const char* steps) const
    {
        for (int i = 0; steps[i]; ++i)
        {
            Step& step = StepOf(track, i);
            if (steps[i] == '.')
            {
                step.SetStepOff();
                continue;
            }
            step.SetStepOn();
            if (steps[i] == 'T')
                step.SetTied();
            else
                step.SetUnTied();
        }
    }
    // A pad whose notes have lengths (a gated layer with audio); a pad
    // without layers plays one-shot.
    void MakeDurationPad(unsigned track) const
    {
        KitTest::AddLayer(PadOf(track), 0).SetLayerPlaybackMode(Layer::Gated);
        ASSERT_FALSE(PadOf(track).IsOneShotPad());
    }

    // The grid on the pattern page with a row per entry, stacked from the
    // top; `areas` steps `stepWidth` apart (0: the pattern's step count).
    void LayOutRows(const std::vector<RowSpec>& rows, float stepWidth = 20.0f, unsigned areas = 0)
    {
        RemoveRows();
        VCtrl::Ctrl* page = PatternPage();
        ASSERT_NE(page, nullptr);
        m_grid = VCtrl::CtrlPanel::NewTyped();
        m_grid->SetName(VFoundation::SString("StepGrid"));
        m_grid->SetStyleAttribute(VCtrl::CtrlStyle::colFill, Named("EditorDarkest"));
        m_grid->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
        m_grid->Init(0, VCtrl::TRect<int>(0, 0, page->Width(), page->Height()), page);
        m_grid->SetBoundsResizeMode(3);
        const unsigned count = areas ? areas : Pattern().GetNumberOfSteps();
        int tallest = 0;
        for (const RowSpec& want : rows) tallest = std::max(tallest, want.height);
        m_areas = std::make_shared<std::vector<VCtrl::GraphicsRect>>();
        for (unsigned i = 0; i < count; ++i)
            m_areas->emplace_back(static_cast<float>(i) * stepWidth, 0.0f, stepWidth, static_cast<float>(tallest));
        const int width = static_cast<int>(std::ceil(static_cast<float>(count) * stepWidth)) + 12;
        int y = 0;
        for (const RowSpec& want : rows)
        {
            // Each row its own list when heights differ: an area is as tall as its row.
            PatternEditorTrack::StepAreas areasOfRow = m_areas;
            if (want.height != tallest)
            {
                areasOfRow = std::make_shared<std::vector<VCtrl::GraphicsRect>>(*m_areas);
                for (VCtrl::GraphicsRect& area : *areasOfRow) area.height = static_cast<float>(want.height);
            }
            auto row = VFoundation::MakeRef<PatternEditorTrack>(want.track);
            row->SetTool(PatternEditorTrack::Multi);
            row->SetDelegate(m_torva);
            row->SetTrackIndex(want.track);
            row->SetEnabled(true);
            row->UpdatePatternAndTrackRefs();
            row->Init(static_cast<int>(want.track), VCtrl::TRect<int>(0, y, width, want.height), m_grid.get());
            row->SetStepAreas(areasOfRow);
            m_rows.push_back(row);
            y += want.height;
        }
    }
    void RemoveRows()
    {
        if (m_grid && m_grid->GetParent()) m_grid->GetParent()->RemoveChild(m_grid.get());
        m_rows.clear();
        m_grid = nullptr;
        m_areas = nullptr;
    }
    PatternEditorTrack& Row(size_t i) const { return *m_rows.at(i); }
    VCtrl::CtrlPanel& Grid() const { return *m_grid; }

    // A point of step `step` of row `row`, at the fractions of its area, in
    // root coordinates.
    VCtrl::TPoint<int> PointOfStep(size_t row, int step, float fx = 0.5f, float fy = 0.5f) const
    {
        const PatternEditorTrack& r = Row(row);
        const VCtrl::GraphicsRect& area = r.GetStepAreas()->at(static_cast<size_t>(step));
        const VCtrl::TPoint<int> origin = r.AbsoluteOffset();
        return {origin.x + static_cast<int>(std::floor(area.x + fx * area.width)),
                origin.y + static_cast<int>(std::floor(area.y + fy * area.height))};
    }
    VCtrl::TPoint<int> PointOfHandle(size_t row) const { return RootDriver::CentreOf(*Row(row).GetHandle()); }
    // The handle's left edge in its row: where the first silent step begins.
    int HandleX(size_t row) const { return Row(row).GetHandle()->X(); }

    // The grid drawn alone at the scale, as the host view would draw it.
    VFoundation::VObjectRef<VCtrl::VImage> PictureOfGrid(float scale, int width, int height) const
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), scale, 0, 0))
            return {};
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, width, height});
        g.SetLocalUpdateRect({0, 0, width, height});
        m_grid->Draw(g);
        return offscreen.StopDrawing() ? offscreen.GetImage() : VFoundation::VObjectRef<VCtrl::VImage>();
    }

    // The root drawn over the grid's corner, so menus and overlays that open
    // over the rows show with them.
    VFoundation::VObjectRef<VCtrl::VImage> PictureOfRootOverGrid(int width, int height) const
    {
        const VCtrl::TRect<int> at = m_grid->AbsoluteRect();
        const VFoundation::VObjectRef<VCtrl::VImage> whole =
            DrawRoot(Root(), std::max(Root().Width(), at.x + width), std::max(Root().Height(), at.y + height));
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!whole || !offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0))
            return {};
        offscreen.GetGraphicsContext()->DrawImage(*whole, {0, 0}, {width, height}, {at.x, at.y}, {width, height});
        return offscreen.StopDrawing() ? offscreen.GetImage() : VFoundation::VObjectRef<VCtrl::VImage>();
    }

    static VCtrl::SColour Named(const char* name) { return Styles::GetNamedColour(VFoundation::SString(name)); }

    std::vector<VFoundation::VObjectRef<PatternEditorTrack>> m_rows;

private:
    VCtrl::Ctrl* PatternPage() const
    {
        std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>> pages;
        Root().GetChildrenWithClass(PatternPanel::TheClass(), pages, true);
        return pages.empty() ? nullptr : pages.front().get();
    }

    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_grid;
    PatternEditorTrack::StepAreas m_areas;
};

} // namespace TorvaTest
