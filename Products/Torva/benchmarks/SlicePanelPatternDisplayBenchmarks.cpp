// The slicer page's pattern miniature on the headless editor: its tick with
// all 64 rows and the position unchanged (the heap counted), the redraw of
// one position step (two columns), and the first draw of 8 rows at
// 1000 x 200.
#include "AllocationCounter.h"
#include "Engine.h"
#include "EngineState.h"
#include "HeadlessEditor.h"
#include "HeadlessRoot.h"
#include "OffscreenGraphicsContext.h"
#include "PatternEditorTrack.h"
#include "SlicePanelPatternDisplay.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using VCtrl::GraphicsRect;
using VCtrl::TRect;
using VFoundation::VObjectRef;

constexpr int kWidth = 1000, kHeight = 200;

// The display on top of the shared editor with `rows` rows of a 16-step
// groove.
struct MiniatureBench
{
    explicit MiniatureBench(unsigned rows)
    {
        TorvaBench::HeadlessEditor& shared = TorvaBench::HeadlessEditor::Shared();
        Torva& torva = shared.Instrument();
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(16);
        for (unsigned t = 0; t < 64; ++t)
            for (unsigned s = t % 3; s < 16; s += 3) pattern->GetTrackPtr(t)->GetStep(static_cast<int>(s))->SetStepOn();
        VObjectRef<StepPattern> old;
        torva.GetEngine(torva.GetCurrentEngineIndex())
            ->SwapPattern(static_cast<unsigned>(torva.GetCurrentPatternOfCurrentEngineIndex()), pattern, old);
        state = torva.GetEngineState(torva.GetCurrentEngineIndex());
        // The slicer page would lie under it, not the whole shell: its pages
        // step aside.
        for (const VObjectRef<VCtrl::Ctrl>& ref : shared.Root().Children())
            if (VCtrl::Ctrl* child = ref.get(); child->IsVisible())
            {
                child->SetVisibleFlag(false);
                hidden.push_back(child);
            }
        display = SlicePanelPatternDisplay::NewTyped();
        display->SetZOrder(1000);
        display->Init(0, TRect<int>(0, 0, kWidth, kHeight), &shared.Root());
        display->SetDelegate(&torva);
        const float h = std::floor(static_cast<float>(kHeight) / static_cast<float>(rows));
        auto areas = std::make_shared<std::vector<GraphicsRect>>();
        for (unsigned i = 0; i < 16; ++i) areas->emplace_back(static_cast<float>(i) * 62.5f, 0.0f, 62.5f, h);
        display->SetStepAreas(areas, rows);
    }
    ~MiniatureBench()
    {
        if (display->GetParent()) display->GetParent()->RemoveChild(display.get());
        for (VCtrl::Ctrl* child : hidden) child->SetVisibleFlag(true);
    }
    void Play(int step)
    {
        state->SetCurrentLimitedStep(step);
        for (int t = 0; t < 64; ++t) state->SetCurrentStep(step, t);
    }
    std::vector<VCtrl::Ctrl*> hidden;
    EngineState* state = nullptr;
    VObjectRef<SlicePanelPatternDisplay> display;
};

// Target: 30 us with no heap allocation.
void BM_MiniatureTickPositionUnchanged(benchmark::State& state)
{
    MiniatureBench bench(64);
    bench.Play(5);
    bench.display->ATC_Tick();
    TorvaBench::HeadlessEditor::Shared().Root().TakeInvalidRect();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        bench.display->ATC_Tick();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MiniatureTickPositionUnchanged)->Unit(benchmark::kMicrosecond);

// A position step and the redraw of what it dirtied: two columns.
void BM_MiniaturePositionStep(benchmark::State& state)
{
    MiniatureBench bench(8);
    RootControl& root = TorvaBench::HeadlessEditor::Shared().Root();
    VCtrl::OffscreenGraphicsContext offscreen;
    offscreen.StartDrawing(static_cast<unsigned>(root.Width()), static_cast<unsigned>(root.Height()), 1.0f, 0, 0);
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    const TRect<int> whole(0, 0, root.Width(), root.Height());
    g.SetAbsoluteUpdateRect(whole);
    g.SetLocalUpdateRect(whole);
    root.Draw(g);
    root.TakeInvalidRect();
    int step = 0;
    double dirtiedWidth = 0.0;
    for (auto _ : state)
    {
        bench.Play(step = (step + 1) % 16);
        bench.display->ATC_Tick();
        // The span of what was dirtied: two neighbouring columns, the whole
        // width once a round when the position wraps.
        int left = kWidth, right = 0;
        for (const TRect<int>& r : root.GetInvalidRects())
        {
            left = std::min(left, r.x);
            right = std::max(right, r.x + r.width);
        }
        if (right > left) dirtiedWidth += right - left;
        TorvaBench::DrawDirtied(root, g);
    }
    offscreen.StopDrawing();
    state.counters["dirtied_span_px"] =
        benchmark::Counter(dirtiedWidth / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MiniaturePositionStep)->Unit(benchmark::kMicrosecond);

// Target: 3 ms; the cached background and grid are made anew each time.
void BM_MiniatureFirstDrawOfEightRows(benchmark::State& state)
{
    MiniatureBench bench(8);
    RootControl& root = TorvaBench::HeadlessEditor::Shared().Root();
    VCtrl::OffscreenGraphicsContext offscreen;
    for (auto _ : state)
    {
        state.PauseTiming();
        root.RemoveCachedImagesWithPrefix(VFoundation::SString("slicebp"));
        state.ResumeTiming();
        if (!offscreen.StartDrawing(kWidth, kHeight, 1.0f, 0, 0)) return state.SkipWithError("no surface");
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, kWidth, kHeight});
        g.SetLocalUpdateRect({0, 0, kWidth, kHeight});
        root.Draw(g);
        offscreen.StopDrawing();
    }
}
BENCHMARK(BM_MiniatureFirstDrawOfEightRows)->Unit(benchmark::kMillisecond);

} // namespace
