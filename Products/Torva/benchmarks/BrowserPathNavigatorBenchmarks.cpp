// The path bar on the editor's root with its styles and fonts: a path of 40
// folders divided and laid out (cut behind ".."), and the bar drawn.
#include "BrowserController.h"
#include "BrowserPathNavigator.h"
#include "CtrlStyle.h"
#include "Editor.h"
#include "OffscreenGraphicsContext.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

// Times the path bar alone, on a single navigator that stays on the editor's root for the life of
// the process. One benchmark switches it between a short and a deep path, the other draws it with
// the deep path already laid out. The drawing benchmark sets that path itself, so it can run
// without the other.
struct NavigatorBench
{
    NavigatorBench()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-path-bar-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-path-bar-bundle");
        m_effect = TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect();
        });
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        TorvaBench::Quietly([this] { return m_effect->dispatcher(m_effect, effEditOpen, 0, 0, &m_window, 0.0f); });
        m_controller = BrowserController::NewTyped();
        m_controller->SetDelegate(m_torva);
        m_nav = BrowserPathNavigator::NewTyped();
        m_nav->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserPathNavigatorStyle")));
        // The navigator gets a plain pointer to the controller. The bench holds a reference to it
        // and is never deleted, so the pointer stays good for every benchmark.
        m_nav->SetBrowserDelegate(m_controller.get());
        m_torva->GetEditor()->GetRoot()->AddChild(m_nav.get());
        m_nav->SetRect(40, 20, 900, 22);
    }
    static NavigatorBench& Shared()
    {
        static NavigatorBench* bench = new NavigatorBench; // kept: the library starts once
        return *bench;
    }
    static VFoundation::VString DeepPath()
    {
        std::string path;
        // Gives "/Folder 0/Folder 1" and so on up to "/Folder 39", 390 characters in all, as the
        // first ten parts take 9 characters each and the other thirty take 10.
        for (int i = 0; i < 40; ++i) path += "/Folder " + std::to_string(i);
        return VFoundation::VString(path.c_str());
    }
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    int m_window = 0;
    VObjectRef<BrowserController> m_controller;
    VObjectRef<BrowserPathNavigator> m_nav;
};

void BM_PathNavigatorSetDisplayPath40Folders(benchmark::State& state)
{
    NavigatorBench& bench = NavigatorBench::Shared();
    // Both paths are built before the loop, which keeps the string building out of the figure.
    const VFoundation::VString deep = NavigatorBench::DeepPath();
    const VFoundation::VString other = VFoundation::VString("/Samples/Kicks");
    for (auto _ : state)
    {
        bench.m_nav->SetDisplayPath(deep);
        benchmark::DoNotOptimize(bench.m_nav->GetSegments().size());
        state.PauseTiming();
        // Going back to a two-folder path off the clock makes each later timed call a real change
        // of path, from 2 folders to 40, and not a repeat of the one already shown.
        bench.m_nav->SetDisplayPath(other);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PathNavigatorSetDisplayPath40Folders)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PathNavigatorDrawBar(benchmark::State& state)
{
    NavigatorBench& bench = NavigatorBench::Shared();
    bench.m_nav->SetDisplayPath(NavigatorBench::DeepPath());
    BrowserPathNavigator& nav = *bench.m_nav;
    VCtrl::OffscreenGraphicsContext offscreen;
    // The surface has the bar's own size and starts at 0, 0, whatever the bar's place on the root.
    const int w = nav.Width(), h = nav.Height();
    // The bar's drawing alone: the surface is made and read back off the clock.
    for (auto _ : state)
    {
        state.PauseTiming();
        offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), 1.0f, 0, 0);
        // The context is fetched after each StartDrawing and not kept from one pass to the next.
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        state.ResumeTiming();
        nav.Draw(g);
        state.PauseTiming();
        offscreen.StopDrawing();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PathNavigatorDrawBar)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
