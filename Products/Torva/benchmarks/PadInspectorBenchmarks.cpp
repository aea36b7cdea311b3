// The pad and layer page of the editor of the instrument made in process,
// pad 1 holding three files sox wrote: the page's tick (the pad tile's and
// eight layer tiles' meters at steady levels and the layer editor; at most
// 0.2 ms, no allocation); the editor's whole tick with every page built (at
// most 0.5 ms); a layer selection's round trip (a click on a tile to the
// link strip moved by the echo; at most 2 ms); and a full off-screen
// redraw of 1024 x 680 of the window (at most 8 ms).
#include "AllocationCounter.h"
#include "AllocationManager.h"
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "AudioFileMarkers.h"
#include "CtrlMultiChannelDBMeter.h"
#include "Editor.h"
#include "GraphicsContextQuartz.h"
#include "HostedInstrument.h"
#include "Layer.h"
#include "LayerPanel.h"
#include "LayerSelectionButton.h"
#include "OffscreenGraphicsContext.h"
#include "PadInspector.h"
#include "PadSelectionButton.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr const char* kFolder = "/tmp/torva-pad-page-bench-files";
constexpr int kLoaded = 3;

std::string SoxSine(const std::string& name, const char* hertz)
{
    ::mkdir(kFolder, 0755);
    const std::string path = std::string(kFolder) + "/" + name;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::execl("/usr/bin/sox", "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", path.c_str(), "synth", "2", "sine",
                hertz, "vol", "0.5", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? path : std::string();
}

class PadPageBench : public TorvaBench::HostedInstrument
{
public:
    PadPageBench() : HostedInstrument("pad-page")
    {
        const char* hertz[kLoaded] = {"110", "220", "440"};
        for (int layer = 0; layer < kLoaded; ++layer)
        {
            const std::string path = SoxSine("layer-" + std::to_string(layer) + ".wav", hertz[layer]);
            if (path.empty()) return;
            files[layer] = m_torva->GetAudioFileManager()->LoadSample(SString(path));
            if (!files[layer] || !files[layer]->HasAudioBuffer()) return;
            m_torva->GetAllocationManager()->DoAllocateAudioFile(files[layer], AudioFileMarkers(files[layer].get()), 0,
                                                                 0, layer, false, false, false, false);
        }
        for (int i = 0; i < 200 && !(LayerAt(kLoaded - 1) && LayerAt(kLoaded - 1)->IsWaveformValid()); ++i)
        {
            m_torva->GetAllocationManager()->ATC_Tick();
            Settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        page = m_torva->GetEditor()->GetControls().padInspector.get();
        ready = page && page->GetLayerPanel() && page->GetLayerTile(kLoaded - 1) &&
                page->GetLayerTile(kLoaded - 1)->IsLoaded();
    }
    static PadPageBench& Shared()
    {
        static PadPageBench* bench = new PadPageBench; // kept: the library starts once
        return *bench;
    }
    Layer* LayerAt(int layer) const { return m_torva->GetLayerPtr(0, 0, layer); }
    void Settle()
    {
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
    }
    RootControl& Root() { return *m_torva->GetEditor()->GetRoot(); }
    void PageTick()
    {
        page->GetPadTile()->ATC_Tick();
        for (int layer = 0; layer < PadInspector::kNumberOfLayers; ++layer) page->GetLayerTile(layer)->ATC_Tick();
        page->GetLayerPanel()->ATC_Tick();
    }

    bool ready = false;
    PadInspector* page = nullptr;
    VObjectRef<AudioFile> files[kLoaded];
    VCtrl::OffscreenGraphicsContext offscreen;
};

PadPageBench* Ready(benchmark::State& state)
{
    PadPageBench& b = PadPageBench::Shared();
    if (!b.ready)
    {
        state.SkipWithError("the page did not come up with its sox layers");
        return nullptr;
    }
    return &b;
}

void BM_PadPageTick(benchmark::State& state)
{
    PadPageBench* b = Ready(state);
    if (!b) return;
    b->PageTick();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        b->PageTick();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    b->Root().TakeInvalidRect();
}
BENCHMARK(BM_PadPageTick)->Unit(benchmark::kMicrosecond);

void BM_PadPageEditorTick(benchmark::State& state)
{
    PadPageBench* b = Ready(state);
    if (!b) return;
    for (auto _ : state) b->Instrument().RunEditorTick();
    b->Root().TakeInvalidRect();
}
BENCHMARK(BM_PadPageEditorTick)->Unit(benchmark::kMicrosecond);

// A click on layer 2's tile, then layer 3's, each until the strip sits at
// the clicked tile.
void BM_PadPageSelectionRoundTrip(benchmark::State& state)
{
    PadPageBench* b = Ready(state);
    if (!b) return;
    VCtrl::TestSupport::RootDriver drive(b->Root());
    int step = 0;
    int missed = 0;
    for (auto _ : state)
    {
        const int layer = 1 + (++step & 1);
        drive.ClickOn(*b->page->GetLayerTile(layer)->GetMeter());
        b->Settle();
        const TRect<int> strip = b->page->GetLinkStrip()->GetRect();
        const TPoint<int> tile = b->page->GetLayerTile(layer)->AbsoluteOffset();
        const TPoint<int> at = b->page->AbsoluteOffset();
        if (strip.y != tile.y - at.y - 4) ++missed;
    }
    state.counters["missed"] = missed;
    b->Root().TakeInvalidRect();
}
BENCHMARK(BM_PadPageSelectionRoundTrip)->Unit(benchmark::kMillisecond);

void BM_PadPageFullRedraw(benchmark::State& state)
{
    PadPageBench* b = Ready(state);
    if (!b) return;
    for (auto _ : state)
    {
        if (!b->offscreen.StartDrawing(1024, 680, 1.0f, 0, 0)) break;
        VCtrl::GraphicsContextQuartz& context = *b->offscreen.GetGraphicsContext();
        const TRect<int> all(0, 0, 1024, 680);
        context.SetAbsoluteUpdateRect(all);
        context.SetLocalUpdateRect(all);
        b->Root().Draw(context);
        b->offscreen.StopDrawing();
    }
}
BENCHMARK(BM_PadPageFullRedraw)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The page made anew from its skin files: the page, the pad tile, the eight
// layer tiles and the panels it hosts (at most 100 ms for the page's skins).
void BM_PadPageSkins(benchmark::State& state)
{
    if (!Ready(state)) return;
    for (auto _ : state)
    {
        VObjectRef<PadInspector> page = PadInspector::NewTyped();
        benchmark::DoNotOptimize(page.get());
        state.PauseTiming();
        page = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PadPageSkins)->Unit(benchmark::kMillisecond);

} // namespace
