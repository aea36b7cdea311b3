// The step grid on the headless editor with 64 rows of 64 steps: the first
// draw of its cached layers at 1600 x 1000, a playing step's advance with
// the redraw it dirtied (the background and grid must not be drawn again:
// counted), and a rubber band moved over a full pattern, posting only the
// selections that change.
#include "Engine.h"
#include "HeadlessEditor.h"
#include "HeadlessRoot.h"
#include "OffscreenGraphicsContext.h"
#include "PatternEditorPanel.h"
#include "PatternEditorTrack.h"
#include "StepPattern.h"
#include "Track.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using VCtrl::GraphicsRect;
using VCtrl::TRect;
using VFoundation::VObjectRef;

constexpr unsigned kSteps = 64;
constexpr int kRows = 64;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

// Every step of every track on, rows of 15 px under 25 px steps, in a grid
// panel on the root.
struct GridBench
{
    explicit GridBench(bool stepsOn = true)
    {
        TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
        Torva& torva = editor.Instrument();
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(kSteps);
        for (unsigned t = 0; t < 64; ++t)
            for (unsigned s = 0; s < kSteps; ++s)
                if (stepsOn) pattern->GetTrackPtr(t)->GetStep(static_cast<int>(s))->SetStepOn();
        VObjectRef<StepPattern> old;
        torva.GetEngine(torva.GetCurrentEngineIndex())
            ->SwapPattern(static_cast<unsigned>(torva.GetCurrentPatternOfCurrentEngineIndex()), pattern, old);
        const float stepWidth = 25.0f;
        const int height = 15;
        areas = std::make_shared<std::vector<GraphicsRect>>();
        for (unsigned i = 0; i < kSteps; ++i)
            areas->emplace_back(static_cast<float>(i) * stepWidth, 0.0f, stepWidth, static_cast<float>(height));
        RootControl& root = editor.Root();
        // In the editor only the pattern page's own panel lies under the
        // grid; here the whole shell would, so its pages step aside.
        for (const VObjectRef<VCtrl::Ctrl>& ref : root.Children())
            if (VCtrl::Ctrl* child = ref.get(); child->IsVisible())
            {
                child->SetVisibleFlag(false);
                hidden.push_back(child);
            }
        panel = PatternEditorPanel::NewTyped();
        panel->SetDelegate(&torva);
        panel->Init(0, TRect<int>(0, 0, kWidth, kHeight), &root);
        for (int i = 0; i < kRows; ++i)
        {
            auto row = VFoundation::MakeRef<PatternEditorTrack>(static_cast<unsigned>(i));
            row->SetDelegate(&torva);
            row->SetTrackIndex(static_cast<unsigned>(i));
            row->Init(i, TRect<int>(0, i * height, static_cast<int>(kSteps * stepWidth), height), panel.get());
            row->SetStepAreas(areas);
            rows.push_back(row);
        }
        panel->SetStepAreas(areas);
    }
    ~GridBench()
    {
        if (panel->GetParent()) panel->GetParent()->RemoveChild(panel.get());
        for (VCtrl::Ctrl* child : hidden) child->SetVisibleFlag(true);
    }
    std::vector<VCtrl::Ctrl*> hidden;
    PatternEditorBackingPanel::StepAreas areas;
    VObjectRef<PatternEditorPanel> panel;
    std::vector<VObjectRef<PatternEditorTrack>> rows;
};

// Target: 10 ms.
void BM_GridFirstDrawOfItsLayers(benchmark::State& state)
{
    GridBench bench;
    VCtrl::OffscreenGraphicsContext offscreen;
    offscreen.StartDrawing(kWidth, kHeight, 1.0f, 0, 0);
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, kWidth, kHeight});
    g.SetLocalUpdateRect({0, 0, kWidth, kHeight});
    for (auto _ : state)
        for (int layer : {PatternEditorBackingPanel::kLayerBackground, PatternEditorBackingPanel::kLayerSelectedTrack,
                          PatternEditorBackingPanel::kLayerGrid})
            bench.panel->DrawLayer(g, layer);
    offscreen.StopDrawing();
}
BENCHMARK(BM_GridFirstDrawOfItsLayers)->Unit(benchmark::kMillisecond);

// Target: 0.2 ms, with no background or grid drawn again.
void BM_GridPositionAdvance(benchmark::State& state)
{
    GridBench bench(state.range(0) != 0);
    RootControl& root = TorvaBench::HeadlessEditor::Shared().Root();
    VCtrl::OffscreenGraphicsContext offscreen;
    offscreen.StartDrawing(static_cast<unsigned>(root.Width()), static_cast<unsigned>(root.Height()), 1.0f, 0, 0);
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    const TRect<int> whole(0, 0, root.Width(), root.Height());
    g.SetAbsoluteUpdateRect(whole);
    g.SetLocalUpdateRect(whole);
    root.Draw(g); // the cached layers are made here
    root.TakeInvalidRect();
    const int background = bench.panel->GetBackgroundDrawCount();
    const int grid = bench.panel->GetGridDrawCount();
    int step = 0;
    for (auto _ : state)
    {
        step = (step + 1) % static_cast<int>(kSteps);
        bench.panel->SetCurrentStep(step, true);
        TorvaBench::DrawDirtied(root, g);
    }
    offscreen.StopDrawing();
    state.counters["background_redraws"] = static_cast<double>(bench.panel->GetBackgroundDrawCount() - background);
    state.counters["grid_redraws"] = static_cast<double>(bench.panel->GetGridDrawCount() - grid);
}
// Argument 1: every step on, so each row draws its two steps in the
// column again; 0: empty rows, the grid's own share.
BENCHMARK(BM_GridPositionAdvance)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Target: 2 ms a move. The band swings between all 64 columns and 63 of
// them: each move changes one column of 64 tracks.
void BM_BandMoveOverAFullPattern(benchmark::State& state)
{
    GridBench bench;
    PatternEditorPanel& panel = *bench.panel;
    panel.OnMouseLButtonDown({1650, 990}, 0);
    const int before = panel.GetSelectionMessageCount();
    bool wide = false;
    for (auto _ : state)
    {
        wide = !wide;
        panel.OnMouseMove({wide ? 0 : 30, 0}, 0);
    }
    state.counters["posts_per_move"] = benchmark::Counter(
        static_cast<double>(panel.GetSelectionMessageCount() - before) / static_cast<double>(state.iterations()));
    panel.OnMouseLButtonUp({1650, 990}, 0);
}
BENCHMARK(BM_BandMoveOverAFullPattern)->Unit(benchmark::kMillisecond);

} // namespace
