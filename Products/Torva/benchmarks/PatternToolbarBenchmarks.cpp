// The pattern toolbar on the headless editor: a refresh from the model (the
// target is 50 us), the compact relayout of a resize (0.5 ms) and drawing
// the whole toolbar at 1024 px (1 ms).
#include "Engine.h"
#include "HeadlessEditor.h"
#include "OffscreenGraphicsContext.h"
#include "CtrlButton.h"
#include "CtrlTextBox.h"
#include "CtrlValueBox.h"
#include "PatternEditorToolBar.h"
#include "StepPattern.h"

#include <benchmark/benchmark.h>

namespace {

using VCtrl::TRect;
using VFoundation::VObjectRef;

// Puts a fresh pattern with its tracks allocated into the current engine's current slot, then
// hangs a toolbar of the given width under the shared root. The editor outlives the benchmark, so
// the caller has to take the bar off the root again when done.
VObjectRef<PatternEditorToolBar> MakeToolBar(TorvaBench::HeadlessEditor& editor, int width)
{
    Torva& torva = editor.Instrument();
    auto pattern = VFoundation::MakeRef<StepPattern>();
    pattern->AllocateAllTracks(32);
    VObjectRef<StepPattern> old;
    torva.GetEngine(torva.GetCurrentEngineIndex())
        ->SwapPattern(static_cast<unsigned>(torva.GetCurrentPatternOfCurrentEngineIndex()), pattern, old);
    VObjectRef<PatternEditorToolBar> bar = PatternEditorToolBar::NewTyped();
    // The bar's height is read before Init and passed back in, so the callers vary nothing but the
    // width.
    bar->Init(0, TRect<int>(0, 0, width, bar->Height()), &editor.Root());
    bar->SetDelegate(&torva);
    return bar;
}

void BM_ToolBarDoUpdate(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    const VObjectRef<PatternEditorToolBar> bar = MakeToolBar(editor, 1400);
    for (auto _ : state)
    {
        bar->DoUpdate();
        // Tells the compiler that memory may have been read or written, so the refresh's stores
        // can't be optimised away.
        benchmark::ClobberMemory();
    }
    // 1 when the skin's controls are there (a refresh without them is no refresh).
    state.counters["controls"] = bar->GetLengthBox() && bar->GetPatternNameBox() && bar->GetSwingKnob() ? 1 : 0;
    // Without this the bar would stay a child of the shared root and be part of the tree that
    // later benchmarks work on.
    editor.Root().RemoveChild(bar.get());
}
BENCHMARK(BM_ToolBarDoUpdate)->Unit(benchmark::kMicrosecond);

void BM_ToolBarCompactRelayoutOnResize(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    const VObjectRef<PatternEditorToolBar> bar = MakeToolBar(editor, 1400);
    bool narrow = false;
    for (auto _ : state)
    {
        // Across the fold each pass: groups hide and show again.
        bar->SetRect(0, 0, narrow ? 450 : 1040, bar->Height());
        // The passes run 1040, 450, 1040 and so on. Without the flip, the second pass onwards
        // would ask for the size the bar already has.
        narrow = !narrow;
        benchmark::ClobberMemory();
    }
    // Runs once after the timed loop. It sets 450 itself because the loop may have ended on 1040,
    // and gives 1 when the button exists and is visible.
    state.counters["optionsShownAt450"] = [&] {
        bar->SetRect(0, 0, 450, bar->Height());
        return bar->GetOptionsButton() && bar->GetOptionsButton()->IsVisible() ? 1 : 0;
    }();
    editor.Root().RemoveChild(bar.get());
}
BENCHMARK(BM_ToolBarCompactRelayoutOnResize)->Unit(benchmark::kMicrosecond);

void BM_ToolBarDrawAt1024(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    const VObjectRef<PatternEditorToolBar> bar = MakeToolBar(editor, 1024);
    const int w = bar->Width(), h = bar->Height();
    VCtrl::OffscreenGraphicsContext offscreen;
    for (auto _ : state)
    {
        // Starting and stopping the offscreen surface sits inside the loop, so the figure includes
        // that cost as well as Draw.
        offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), 1.0f, 0, 0);
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        bar->Draw(g);
        offscreen.StopDrawing();
    }
    editor.Root().RemoveChild(bar.get());
}
BENCHMARK(BM_ToolBarDrawAt1024)->Unit(benchmark::kMicrosecond);

} // namespace
