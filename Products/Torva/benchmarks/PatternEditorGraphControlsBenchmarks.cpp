// The lane strips on the headless editor: building one strip from the
// cached skin node (target 0.3 ms), laying out 16 strips without a file read
// (target 5 ms), one scale-knob value change over 1024 steps, messages
// queued (target 2 ms), and the 15 shape pictures of one strip (target 2 ms).
#include "CtrlPanel.h"
#include "Engine.h"
#include "HeadlessEditor.h"
#include "PatternEditMessages.h"
#include "PatternEditorGraphControls.h"
#include "StepPattern.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using VCtrl::TRect;
using VFoundation::VObjectRef;

// Puts a fresh pattern of the given length into the shared headless instrument and hangs an empty
// panel under its root for the strips. One is built per benchmark run, before the timed loop.
struct Column
{
    explicit Column(unsigned steps)
    {
        TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
        Torva& torva = editor.Instrument();
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(steps);
        VObjectRef<StepPattern> old;
        torva.GetEngine(torva.GetCurrentEngineIndex())
            ->SwapPattern(static_cast<unsigned>(torva.GetCurrentPatternOfCurrentEngineIndex()), pattern, old);
        column = VCtrl::CtrlPanel::NewTyped();
        // Room for 16 strips of 75 px, 1200 px in all.
        column->Init(0, TRect<int>(0, 0, 160, 16 * 75), &editor.Root());
        // Called here so that the skin node is already cached when timing starts.
        PatternEditorGraphControls::CachedSkinNode();
    }
    // The root outlives this object, so the panel has to be detached or it would stay there for
    // the next benchmark.
    ~Column()
    {
        if (column->GetParent()) column->GetParent()->RemoveChild(column.get());
    }
    // Strip i sits at y = i * 75, so strip 15 covers 1125 to 1200. The delegate is set before Init
    // and the graph item after it.
    VObjectRef<PatternEditorGraphControls> Add(int i)
    {
        auto strip = VFoundation::MakeRef<PatternEditorGraphControls>(static_cast<unsigned>(i), nullptr);
        strip->SetDelegate(&TorvaBench::HeadlessEditor::Shared().Instrument());
        strip->Init(i, TRect<int>(0, i * 75, 160, 75), column.get());
        strip->SetGraphIndex(Step::Pan);
        return strip;
    }
    VObjectRef<VCtrl::CtrlPanel> column;
};

void BM_BuildStripFromCachedSkin(benchmark::State& state)
{
    Column bench(16);
    for (auto _ : state)
    {
        // The reference ends with each pass, so releasing the strip is timed along with building
        // it.
        auto strip = VFoundation::MakeRef<PatternEditorGraphControls>(0u, nullptr);
        benchmark::DoNotOptimize(strip.get());
    }
}
BENCHMARK(BM_BuildStripFromCachedSkin)->Unit(benchmark::kMicrosecond);

void BM_LayOutSixteenLanes(benchmark::State& state)
{
    Column bench(16);
    for (auto _ : state)
    {
        std::vector<VObjectRef<PatternEditorGraphControls>> strips;
        for (int i = 0; i < 16; ++i) strips.push_back(bench.Add(i));
        // Detaching the strips is timed too; the vector still holds references until the pass
        // ends.
        bench.column->RemoveAllChildren();
    }
}
BENCHMARK(BM_LayOutSixteenLanes)->Unit(benchmark::kMillisecond);

void BM_ScaleOverTenTwentyFourSteps(benchmark::State& state)
{
    Column bench(1024);
    auto strip = bench.Add(0);
    IEditorDelegate* delegate = &TorvaBench::HeadlessEditor::Shared().Instrument();
    IEditorDelegate::Port* port = delegate->GetMessagePort();
    // The port is shared with the other benchmarks, so its count is taken as a base and subtracted
    // at the end.
    const uint64_t first = port->SynthMessagesPosted();
    float v = 0.5f;
    for (auto _ : state)
    {
        strip->CopyGraphValues();
        // Climbs by 0.01 from 0.5 until it passes 0.7, then restarts at 0.3, so consecutive passes
        // use different values.
        v = v > 0.7f ? 0.3f : v + 0.01f;
        strip->DoScaleAutoTrack(v);
        state.PauseTiming();
        // Runs with the timer paused, leaving only the copy of the values and the scaling in the
        // measured time.
        PatternEditMessages::ApplyPendingEditsIfIdle(delegate);
        TorvaBench::HeadlessEditor::Shared().Instrument().ProcessEditorSide();
        state.ResumeTiming();
    }
    // Messages per change: 1024 when every step went out.
    state.counters["posted"] = static_cast<double>(port->SynthMessagesPosted() - first) /
                               static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScaleOverTenTwentyFourSteps)->Unit(benchmark::kMillisecond);

void BM_RenderShapePictures(benchmark::State& state)
{
    Column bench(16);
    for (auto _ : state)
    {
        // A new strip each pass, so its construction is included in the time and no pictures are
        // left over from the pass before.
        auto strip = VFoundation::MakeRef<PatternEditorGraphControls>(0u, nullptr);
        strip->RenderImages();
        benchmark::DoNotOptimize(strip->GetShapeImages().size());
    }
}
BENCHMARK(BM_RenderShapePictures)->Unit(benchmark::kMillisecond);

} // namespace
