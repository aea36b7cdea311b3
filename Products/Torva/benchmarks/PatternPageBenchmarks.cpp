// The pattern page on the headless editor: its tick with 64 tracks and two
// lanes on 8 of them (the position still, and every row advancing, with the
// heap counted), the first draw of 64 x 64 steps at 1600 x 1000 and a full
// redraw at 1024 x 680, the layout for 64 tracks without lanes and for a
// bank with 8 tracks of two lanes, and the relayout that follows a drag
// move over a 64-step pattern.
#include "AllocationCounter.h"
#include "CtrlEvent.h"
#include "Engine.h"
#include "EngineState.h"
#include "HeadlessEditor.h"
#include "HeadlessRoot.h"
#include "OffscreenGraphicsContext.h"
#include "PatternEditor.h"
#include "PatternEditorPanel.h"
#include "PatternEditorTrackControls.h"
#include "PatternPanel.h"
#include "SValue.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using VFoundation::VObjectRef;

// The page of the shared editor with a fresh pattern of `steps` steps (every
// fourth on), `visible` pads shown and two lanes under `laneTracks` tracks.
struct PageBench
{
    PageBench(unsigned steps, uint32_t visible, int laneTracks)
    {
        TorvaBench::HeadlessEditor& shared = TorvaBench::HeadlessEditor::Shared();
        Torva& torva = shared.Instrument();
        engine = torva.GetCurrentEngineIndex();
        std::vector<VObjectRef<VCtrl::Ctrl>> pages;
        shared.Root().GetChildrenWithClass(PatternPanel::TheClass(), pages, true);
        page = pages.empty() ? nullptr : dynamic_cast<PatternPanel*>(pages.front().get());
        editor = page ? page->GetEditor() : nullptr;
        if (!editor) return;
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(steps);
        for (unsigned t = 0; t < 64; ++t)
            for (unsigned s = t % 4; s < steps; s += 4) pattern->GetTrackPtr(t)->GetStep(static_cast<int>(s))->SetStepOn();
        VObjectRef<StepPattern> old;
        torva.GetEngine(engine)->SwapPattern(static_cast<unsigned>(torva.GetCurrentPatternOfCurrentEngineIndex()),
                                             pattern, old);
        state = torva.GetEngineState(engine);
        state->SetNumVisiblePads(visible);
        for (unsigned t = 0; t < 64; ++t)
        {
            const bool lanes = static_cast<int>(t) < laneTracks;
            torva.SetEditorAutomationIndex(engine, static_cast<int>(t), lanes ? std::vector<unsigned>{0, 3}
                                                                             : std::vector<unsigned>{0});
            if (editor->IsAutomationOpen(t) != lanes)
                editor->GetTrackHeader(t)->NotifyListeners(VCtrl::CtrlEvent::eValueChanged, VFoundation::SValue(lanes),
                                                           0);
        }
        editor->ForgetLayout();
        editor->SetControlAreas(false, false);
        Play(0);
    }
    ~PageBench()
    {
        if (!editor) return;
        for (unsigned t = 0; t < 64; ++t)
            if (editor->IsAutomationOpen(t))
                editor->GetTrackHeader(t)->NotifyListeners(VCtrl::CtrlEvent::eValueChanged, VFoundation::SValue(false),
                                                           0);
        state->SetNumVisiblePads(0);
        Play(0);
        editor->ForgetLayout();
        editor->SetControlAreas(false, false);
    }
    void Play(int step)
    {
        state->SetCurrentLimitedStep(step);
        for (int t = 0; t < 64; ++t) state->SetCurrentStep(step, t);
    }
    int engine = 0;
    EngineState* state = nullptr;
    PatternPanel* page = nullptr;
    PatternEditor* editor = nullptr;
};

// Targets: 50 us with the position unchanged (argument 0), 300 us with
// every row advancing (1); no heap allocation either way.
void BM_PatternPageTick(benchmark::State& state)
{
    PageBench bench(64, EngineState::kAllVisiblePads, 8);
    if (!bench.editor) return state.SkipWithError("no pattern page");
    RootControl& root = TorvaBench::HeadlessEditor::Shared().Root();
    const bool advancing = state.range(0) != 0;
    bench.editor->ATC_Tick();
    int step = 0;
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        if (advancing) bench.Play(step = (step + 1) % 64);
        {
            TorvaTest::AllocationCounter counter;
            bench.editor->ATC_Tick();
            allocations += counter.Allocations();
        }
        state.PauseTiming();
        root.TakeInvalidRect();
        state.ResumeTiming();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["children"] = static_cast<double>(bench.editor->GetStepContainer()->ChildCtrlCount());
}
BENCHMARK(BM_PatternPageTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole editor drawn once, the page's cached layers dropped each time.
// Targets: 30 ms for the first draw of 64 x 64 at 1600 x 1000 (argument
// 1), 8 ms for a full redraw at 1024 x 680 with the layers kept (0).
void BM_PatternPageDraw(benchmark::State& state)
{
    const bool first = state.range(0) != 0;
    const int width = first ? 1600 : 1024, height = first ? 1000 : 680;
    Editor& shell = TorvaBench::HeadlessEditor::Shared().GetEditor();
    RootControl& root = TorvaBench::HeadlessEditor::Shared().Root();
    const VCtrl::TSize<int> was = shell.GetSize();
    shell.HostWindowWasResized(width, height);
    PageBench bench(64, EngineState::kAllVisiblePads, 0);
    if (!bench.editor) return state.SkipWithError("no pattern page");
    VCtrl::OffscreenGraphicsContext offscreen;
    for (auto _ : state)
    {
        if (first)
        {
            state.PauseTiming();
            root.RemoveCachedImagesWithPrefix(VFoundation::SString("patedbp"));
            state.ResumeTiming();
        }
        if (!offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0))
            return state.SkipWithError("no surface");
        root.Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
    }
    shell.HostWindowWasResized(was.width, was.height);
}
BENCHMARK(BM_PatternPageDraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A full layout. Targets: 5 ms for all 64 tracks without lanes (argument
// 0), 15 ms for a bank whose first 8 tracks show two lanes each (8).
void BM_PatternPageSetControlAreas(benchmark::State& state)
{
    const int laneTracks = static_cast<int>(state.range(0));
    PageBench bench(64, laneTracks ? 0u : EngineState::kAllVisiblePads, laneTracks);
    if (!bench.editor) return state.SkipWithError("no pattern page");
    for (auto _ : state)
    {
        bench.editor->ForgetLayout();
        bench.editor->SetControlAreas(true, true);
    }
    state.counters["children"] = static_cast<double>(bench.editor->GetStepContainer()->ChildCtrlCount());
}
BENCHMARK(BM_PatternPageSetControlAreas)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

// A drag move of a step of a 64-step pattern: the moved steps' notice
// relays the page out (a full rebuild) and the dirtied part is drawn.
// Target: 8 ms.
void BM_PatternPageRelayoutAfterADragMove(benchmark::State& state)
{
    PageBench bench(64, 0, 0);
    if (!bench.editor) return state.SkipWithError("no pattern page");
    RootControl& root = TorvaBench::HeadlessEditor::Shared().Root();
    VCtrl::OffscreenGraphicsContext offscreen;
    offscreen.StartDrawing(static_cast<unsigned>(root.Width()), static_cast<unsigned>(root.Height()), 1.0f, 0, 0);
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    root.TakeInvalidRect();
    for (auto _ : state)
    {
        bench.editor->ForgetLayout();
        bench.editor->SetControlAreas(true, true);
        TorvaBench::DrawDirtied(root, g);
    }
    offscreen.StopDrawing();
}
BENCHMARK(BM_PatternPageRelayoutAfterADragMove)->Unit(benchmark::kMillisecond);

} // namespace
