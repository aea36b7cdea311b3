// The step rows on the headless editor: 64 rows advancing one playing step
// with the redraw of the columns they dirtied (allocations of the advance
// itself counted), one 1024-step row drawn through an update rectangle of 40
// steps, and the hit test at its last step.
#include "AllocationCounter.h"
#include "CtrlPanel.h"
#include "Engine.h"
#include "HeadlessEditor.h"
#include "HeadlessRoot.h"
#include "OffscreenGraphicsContext.h"
#include "PatternEditorTrack.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "Track.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using VCtrl::GraphicsRect;
using VCtrl::TRect;
using VFoundation::VObjectRef;

// The current slot holds a pattern of `steps` steps on every track with
// every other step on; rows for the tracks sit in a panel on the root.
struct Rows
{
    Rows(int count, unsigned steps, float stepWidth, int height)
    {
        TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
        Torva& torva = editor.Instrument();
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(steps);
        for (unsigned t = 0; t < 64; ++t)
            for (unsigned s = 0; s < steps; s += 2) pattern->GetTrackPtr(t)->GetStep(static_cast<int>(s))->SetStepOn();
        VObjectRef<StepPattern> old;
        torva.GetEngine(torva.GetCurrentEngineIndex())
            ->SwapPattern(static_cast<unsigned>(torva.GetCurrentPatternOfCurrentEngineIndex()), pattern, old);
        areas = std::make_shared<std::vector<GraphicsRect>>();
        for (unsigned i = 0; i < steps; ++i)
            areas->emplace_back(static_cast<float>(i) * stepWidth, 0.0f, stepWidth, static_cast<float>(height));
        RootControl& root = editor.Root();
        panel = VCtrl::CtrlPanel::NewTyped();
        panel->Init(0, TRect<int>(0, 0, root.Width(), root.Height()), &root);
        for (int i = 0; i < count; ++i)
        {
            auto row = VFoundation::MakeRef<PatternEditorTrack>(static_cast<unsigned>(i));
            row->SetDelegate(&torva);
            row->SetTrackIndex(static_cast<unsigned>(i));
            row->Init(i, TRect<int>(0, i * height, static_cast<int>(static_cast<float>(steps) * stepWidth) + 12, height),
                      panel.get());
            row->SetStepAreas(areas);
            rows.push_back(row);
        }
        torva.GetTransportTimeInfo().SetPlaying(true);
    }
    ~Rows()
    {
        TorvaBench::HeadlessEditor::Shared().Instrument().GetTransportTimeInfo().SetPlaying(false);
        if (panel->GetParent()) panel->GetParent()->RemoveChild(panel.get());
    }
    PatternEditorTrack::StepAreas areas;
    VObjectRef<VCtrl::CtrlPanel> panel;
    std::vector<VObjectRef<PatternEditorTrack>> rows;
};

// 64 rows of 16 steps, 20 x 12 px each, as the editor shows all 64 pads.
void BM_SixtyFourRowsAdvanceOneStep(benchmark::State& state)
{
    Rows bench(64, 16, 20.0f, 12);
    RootControl& root = TorvaBench::HeadlessEditor::Shared().Root();
    VCtrl::OffscreenGraphicsContext offscreen;
    offscreen.StartDrawing(static_cast<unsigned>(root.Width()), static_cast<unsigned>(root.Height()), 1.0f, 0, 0);
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    // One advance first: the root's list of rectangles reaches its size.
    for (const auto& row : bench.rows) row->SetCurrentStep(1);
    root.TakeInvalidRect();
    unsigned step = 1;
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        ++step;
        {
            TorvaTest::AllocationCounter counter;
            for (const auto& row : bench.rows) row->SetCurrentStep(step);
            allocations += counter.Allocations();
        }
        TorvaBench::DrawDirtied(root, g);
    }
    offscreen.StopDrawing();
    state.counters["allocs_per_advance"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SixtyFourRowsAdvanceOneStep)->Unit(benchmark::kMillisecond);

// One 1024-step row, 10 px a step, drawn through 40 steps of it.
void BM_Draw1024StepRowThrough40Steps(benchmark::State& state)
{
    Rows bench(1, 1024, 10.0f, 22);
    PatternEditorTrack& row = *bench.rows.front();
    VCtrl::OffscreenGraphicsContext offscreen;
    offscreen.StartDrawing(static_cast<unsigned>(row.Width()), 22, 1.0f, 0, 0);
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    const TRect<int> update(5000, 0, 400, 22);
    for (auto _ : state)
    {
        g.SetAbsoluteUpdateRect(update);
        g.SetLocalUpdateRect(update);
        row.Draw(g);
    }
    offscreen.StopDrawing();
}
BENCHMARK(BM_Draw1024StepRowThrough40Steps)->Unit(benchmark::kMicrosecond);

void BM_HitTestStep1023(benchmark::State& state)
{
    Rows bench(1, 1024, 10.0f, 22);
    const PatternEditorTrack& row = *bench.rows.front();
    const VCtrl::TPoint<int> last(10235, 11);
    for (auto _ : state) benchmark::DoNotOptimize(row.GetIndexOfStepFromPoint(last));
}
BENCHMARK(BM_HitTestStep1023)->Unit(benchmark::kMicrosecond);

} // namespace
