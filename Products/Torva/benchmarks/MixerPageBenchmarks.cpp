// The engine mixer page with its thirteen strips on the headless editor:
// the page's tick (target at most 1 ms), one wheel event over a strip (at
// most 50 us), a page layout (at most 2 ms) and a full redraw at 1024 x 680
// (at most 8 ms). The pad page: its tick with all 64 strips in the row (at
// most 3 ms) and a bank change with its strips already made (at most 10 ms)
// or made for it (at most 50 ms).
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "EditorMixerEngineChannel.h"
#include "GraphicsContext.h"
#include "HeadlessEditor.h"
#include "MixerPanel.h"
#include "PadMixerPanel.h"
#include "EngineState.h"
#include "Torva.h"
#include "OffscreenGraphicsContext.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using VFoundation::VObjectRef;

struct PageBench
{
    PageBench()
    {
        TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
        page = MixerPanel::NewTyped();
        page->SetDelegate(&editor.Instrument());
        editor.Root().AddChild(page.get());
        page->SetRect(0, 0, 1024, 680);
    }
    ~PageBench()
    {
        if (page->GetParent()) page->GetParent()->RemoveChild(page.get());
    }
    VObjectRef<MixerPanel> page;
};

void BM_EngineMixerPageTick(benchmark::State& state)
{
    PageBench bench;
    MixerPanel& page = *bench.page;
    page.ATC_Tick();
    for (auto _ : state) page.ATC_Tick();
}
BENCHMARK(BM_EngineMixerPageTick)->Unit(benchmark::kMicrosecond);

void BM_EngineMixerPageWheelEvent(benchmark::State& state)
{
    PageBench bench;
    EditorMixerEngineChannel* strip = bench.page->GetEngineStrip(2);
    float delta = -1.0f;
    int pass = 0;
    for (auto _ : state)
    {
        // Back and forth, so the row never runs out of room.
        if (++pass % 8 == 0) delta = -delta;
        strip->OnMouseWheel({4, 4}, delta, 0);
    }
}
BENCHMARK(BM_EngineMixerPageWheelEvent)->Unit(benchmark::kMicrosecond);

void BM_EngineMixerPageLayout(benchmark::State& state)
{
    PageBench bench;
    MixerPanel& page = *bench.page;
    int pass = 0;
    for (auto _ : state) page.SetRect(0, 0, 1024, ++pass % 2 ? 680 : 681);
}
BENCHMARK(BM_EngineMixerPageLayout)->Unit(benchmark::kMillisecond);

void BM_EngineMixerPageRedraw(benchmark::State& state)
{
    PageBench bench;
    MixerPanel& page = *bench.page;
    VCtrl::OffscreenGraphicsContext offscreen;
    const int w = page.Width(), h = page.Height();
    for (auto _ : state)
    {
        offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), 1.0f, 0, 0);
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        page.Draw(g);
        offscreen.StopDrawing();
    }
}
BENCHMARK(BM_EngineMixerPageRedraw)->Unit(benchmark::kMillisecond);

// The current engine's visible-pads setting as the audio side keeps it,
// then the page's rebuild (as on the notice).
void ShowPads(PadMixerPanel& page, unsigned setting)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    torva.GetEngineState(torva.GetCurrentEngineIndex())->SetNumVisiblePads(setting);
    page.UpdateChannels();
}

struct PadPageBench
{
    PadPageBench()
    {
        TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
        page = PadMixerPanel::NewTyped();
        page->SetDelegate(&editor.Instrument());
        editor.Root().AddChild(page.get());
        page->SetRect(0, 0, 1400, 680);
    }
    ~PadPageBench()
    {
        if (page->GetParent()) page->GetParent()->RemoveChild(page.get());
        ShowPads(*page, 0);
    }
    VObjectRef<PadMixerPanel> page;
};

void BM_PadMixerPageTickAllPads(benchmark::State& state)
{
    PadPageBench bench;
    ShowPads(*bench.page, 4);
    for (auto _ : state) bench.page->ATC_Tick();
}
BENCHMARK(BM_PadMixerPageTickAllPads)->Unit(benchmark::kMillisecond);

void BM_PadMixerPageBankChangeStripsMade(benchmark::State& state)
{
    PadPageBench bench;
    for (unsigned bank = 0; bank < 4; ++bank) ShowPads(*bench.page, bank);
    unsigned bank = 0;
    for (auto _ : state) ShowPads(*bench.page, ++bank % 4);
}
BENCHMARK(BM_PadMixerPageBankChangeStripsMade)->Unit(benchmark::kMillisecond);

// A new page each time, so every bank after the first makes its sixteen strips.
void BM_PadMixerPageBankChangeNewStrips(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto bench = std::make_unique<PadPageBench>();
        state.ResumeTiming();
        ShowPads(*bench->page, 2);
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PadMixerPageBankChangeNewStrips)->Unit(benchmark::kMillisecond);

} // namespace
