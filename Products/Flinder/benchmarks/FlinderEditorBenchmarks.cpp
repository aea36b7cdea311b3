// The sender's editor off-screen, in the benchmark process: the first open
// (the controls built from the skin), a full redraw of the panel, and the
// tick that follows the connection count.

#include "BenchmarkInstall.h"
#include "Editor.h"
#include "Flinder.h"
#include "HeadlessHostView.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The library installed and the toolkit started, once.
bool Ready()
{
    static const bool ready = FlinderBenchmarks::InstallOnce() && (VCtrl::InitializeLibrary(), true);
    return ready;
}

struct OpenSender
{
    OpenSender() : sender(new Flinder(nullptr)) { opened = sender->GetFlinderEditor()->open(&parent); }
    ~OpenSender() { sender->GetFlinderEditor()->close(); }
    Editor& GetEditor() const { return *sender->GetFlinderEditor(); }

    int parent = 0;
    VFoundation::VObjectRef<Flinder> sender;
    bool opened = false;
};

void BM_SenderEditorFirstOpen(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no library");
    VCtrl::TestSupport::HeadlessHostView host;
    int parent = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        VFoundation::VObjectRef<Flinder> sender(new Flinder(nullptr));
        Editor& editor = *sender->GetFlinderEditor();
        state.ResumeTiming();
        benchmark::DoNotOptimize(editor.open(&parent));
        state.PauseTiming();
        editor.close();
        sender.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SenderEditorFirstOpen)->Unit(benchmark::kMillisecond);

void BM_SenderEditorFullRedraw(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no library");
    VCtrl::TestSupport::HeadlessHostView host;
    OpenSender open;
    open.GetEditor().ATC_Tick();
    for (auto _ : state)
    {
        host.DisplayAll();
        benchmark::DoNotOptimize(host.Pixel(150, 50));
    }
}
BENCHMARK(BM_SenderEditorFullRedraw)->Unit(benchmark::kMicrosecond);

// An unchanged count: the library asked, the label left alone.
void BM_SenderEditorTick(benchmark::State& state)
{
    if (!Ready()) return state.SkipWithError("no library");
    VCtrl::TestSupport::HeadlessHostView host;
    OpenSender open;
    Editor& editor = open.GetEditor();
    editor.ATC_Tick();
    for (auto _ : state) editor.ATC_Tick();
}
BENCHMARK(BM_SenderEditorTick)->Unit(benchmark::kMicrosecond);

} // namespace
