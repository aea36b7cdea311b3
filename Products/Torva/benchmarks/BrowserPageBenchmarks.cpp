// The browser page on the editor's root with the real controller: building
// the page over a folder of 500 entries, a full off-screen redraw at
// 1024 x 680, and the editor's idle tick with the page shown.
#include "Browser.h"
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "BrowserPane.h"
#include "Editor.h"
#include "OffscreenGraphicsContext.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

// Times the browser page on one plug-in instance that is made on first use and kept for the whole
// process, with its editor open and a controller navigated to a generated folder. The build and
// redraw benchmarks each attach a page of their own to the editor's root and take it off again, so
// what runs next finds the root without it. The tick benchmark adds no page and works on the
// instance alone.
struct PageBench
{
    static constexpr int kEntries = 500;

    PageBench()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-page-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-page-bundle");
        m_effect = TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect();
        });
        // The effect's object pointer is untyped, so it goes back to AudioEffectX first and then
        // down to Torva. A direct cast to Torva would skip any address adjustment between base and
        // derived class.
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        TorvaBench::Quietly([this] { return m_effect->dispatcher(m_effect, effEditOpen, 0, 0, &m_window, 0.0f); });
        m_root = m_torva->GetEditor()->GetRoot();
        m_controller = BrowserController::NewTyped();
        m_controller->SetDelegate(m_torva);
        m_controller->SetMessagePort(m_torva->GetMessagePort());
        m_folder = "/tmp/torva-page-bench/Five hundred";
        std::filesystem::create_directories(m_folder);
        const char* stems[] = {"Kick ", "Snare ", "Hat ", "Tom ", "Clap "};
        for (int i = 0; i < kEntries; ++i)
        {
            // The number keeps the names distinct while the five stems repeat: entry 7 takes stem
            // 2 and becomes "Hat 7.wav".
            const std::string path = m_folder + "/" + stems[i % 5] + std::to_string(i) + ".wav";
            if (!std::filesystem::exists(path)) std::ofstream(path).put('\0');
        }
        // Navigation comes after the files are written, because the benchmarks hand this
        // controller's current path data to the file list.
        m_controller->NavigateToPath(SString(m_folder.c_str()), true);
    }
    static PageBench& Shared()
    {
        static PageBench* bench = new PageBench; // kept: the library starts once
        return *bench;
    }
    // The page is left attached to the root, so the caller has to remove it when done.
    VObjectRef<Browser> MakePage()
    {
        auto page = VFoundation::MakeRef<Browser>(m_controller.get());
        m_root->AddChild(page.get());
        page->SetRect(0, 0, 1024, 680);
        page->SetDelegate(m_torva);
        return page;
    }
    void Draw(Browser& page)
    {
        m_offscreen.StartDrawing(1024, 680, 1.0f, 0, 0);
        VCtrl::GraphicsContext& g = *m_offscreen.GetGraphicsContext();
        // Both update rects span the full surface, so the page is asked for all of its area and
        // not just a changed part.
        g.SetAbsoluteUpdateRect({0, 0, 1024, 680});
        g.SetLocalUpdateRect({0, 0, 1024, 680});
        page.Draw(g);
        m_offscreen.StopDrawing();
    }

    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    RootControl* m_root = nullptr;
    int m_window = 0;
    VObjectRef<BrowserController> m_controller;
    std::string m_folder;
    VCtrl::OffscreenGraphicsContext m_offscreen;
};

// From nothing to the page showing the folder's 500 rows.
void BM_BrowserPageBuildOver500Entries(benchmark::State& state)
{
    PageBench& bench = PageBench::Shared();
    unsigned rows = 0;
    for (auto _ : state)
    {
        VObjectRef<Browser> page = bench.MakePage();
        page->GetPane()->GetFileList()->DisplayFileInfo(bench.m_controller->GetCurrentPathData());
        rows = page->GetPane()->GetFileList()->GetNumberOfRows();
        state.PauseTiming();
        // The page leaves the root before the next pass adds another. Otherwise pages would pile
        // up and later passes would run against a larger tree.
        bench.m_root->RemoveChild(page.get());
        page.reset();
        state.ResumeTiming();
    }
    // A quick time over an empty or partial list must not pass as a result, so the last pass has
    // to have shown all 500 rows.
    if (rows != static_cast<unsigned>(PageBench::kEntries)) state.SkipWithError("the rows are missing");
}
BENCHMARK(BM_BrowserPageBuildOver500Entries)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BrowserPageFullRedrawAt1024x680(benchmark::State& state)
{
    PageBench& bench = PageBench::Shared();
    VObjectRef<Browser> page = bench.MakePage();
    // Filled once before the loop, so the clock sees the drawing and the surface's start and stop,
    // but no listing.
    page->GetPane()->GetFileList()->DisplayFileInfo(bench.m_controller->GetCurrentPathData());
    for (auto _ : state) bench.Draw(*page);
    bench.m_root->RemoveChild(page.get());
}
BENCHMARK(BM_BrowserPageFullRedrawAt1024x680)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The editor's tick (the queue drained to the handlers) with the editor's own page shown.
void BM_BrowserPageEditorIdleTick(benchmark::State& state)
{
    PageBench& bench = PageBench::Shared();
    for (auto _ : state) bench.m_torva->RunEditorTick();
}
BENCHMARK(BM_BrowserPageEditorIdleTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
