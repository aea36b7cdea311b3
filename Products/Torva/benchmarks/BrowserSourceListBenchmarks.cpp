// The browser's source list at size, on the editor's root with the real
// controller: 1,000 favourite folders and 200 content packs, every category
// open. The tree rebuilt from the controller (what every change notice
// does), and the list drawn off-screen.
#include "BrowserController.h"
#include "BrowserSourceList.h"
#include "Editor.h"
#include "IBrowserDelegate.h"
#include "OffscreenGraphicsContext.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

// Times the source list against a controller holding 1,200 folders, on one plug-in instance kept
// for the whole process. The controller is filled first and then becomes the list's delegate, and
// from then on the tree is rebuilt from what the controller holds. Both benchmarks share the one
// list: the first times the rebuild, and the second rebuilds once off the clock and times the
// drawing.
struct SourceListBench
{
    static constexpr int kFavourites = 1000;
    static constexpr int kPacks = 200;

    SourceListBench()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-source-list-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-source-list-bundle");
        m_effect = TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect();
        });
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        TorvaBench::Quietly([this] { return m_effect->dispatcher(m_effect, effEditOpen, 0, 0, &m_window, 0.0f); });
        m_root = m_torva->GetEditor()->GetRoot();
        m_controller = BrowserController::NewTyped();
        m_controller->SetDelegate(m_torva);
        const std::string folder = "/tmp/torva-source-list-bench-folders";
        IBrowserDelegate::PathArray favourites, packs;
        for (int i = 0; i < kFavourites + kPacks; ++i)
        {
            // One counter serves both kinds: 0 to 999 become favourites and 1000 to 1199 packs, so
            // the first pack is "Pack 1000".
            const bool pack = i >= kFavourites;
            const std::string path = folder + (pack ? "/Pack " : "/Favourite ") + std::to_string(i);
            // The folders are really made on disk, so the paths handed to the controller exist.
            std::filesystem::create_directories(path);
            (pack ? packs : favourites).AddObjectTyped(VFoundation::MakeRef<VFoundation::VString>(SString(path.c_str())));
        }
        m_controller->AddItemsToBrowserObjectArrays(SString("Favourites"), favourites);
        m_controller->AddItemsToBrowserObjectArrays(SString("Content"), packs);
        m_list = BrowserSourceList::NewTyped();
        m_root->AddChild(m_list.get());
        m_list->SetRect(20, 40, 260, 700);
        // Set last, when the controller has its items and the list its place on the root. The list
        // gets a plain pointer, kept good by the reference the bench holds.
        m_list->SetDelegate(m_controller.get());
    }
    static SourceListBench& Shared()
    {
        static SourceListBench* bench = new SourceListBench; // kept: the library starts once
        return *bench;
    }
    // Counts the controls in the tree's column, or gives 0 while the tree has no column.
    size_t Rows() const
    {
        VCtrl::CtrlTableColumn* column = m_list->GetTree()->GetTreeColumn();
        return column ? static_cast<size_t>(column->ChildCtrlCount()) : 0;
    }

    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    RootControl* m_root = nullptr;
    int m_window = 0;
    VObjectRef<BrowserController> m_controller;
    VObjectRef<BrowserSourceList> m_list;
    VCtrl::OffscreenGraphicsContext m_offscreen;
};

// Target: at most 50 ms.
void BM_SourceListRebuildWith1000FavouritesAnd200Packs(benchmark::State& state)
{
    SourceListBench& bench = SourceListBench::Shared();
    // The controller's items stay the same, so each pass builds the same tree again.
    for (auto _ : state) bench.m_list->UpdateTreeToMatchDelegate();
    state.counters["rows"] = static_cast<double>(bench.Rows());
    // The categories have rows of their own on top of the 1,200 items, so the check asks for at
    // least that many and not for an exact number.
    if (bench.Rows() < static_cast<size_t>(SourceListBench::kFavourites + SourceListBench::kPacks))
        state.SkipWithError("the tree is not full");
}
BENCHMARK(BM_SourceListRebuildWith1000FavouritesAnd200Packs)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Target: at most 2 ms.
void BM_SourceListDrawOffscreen(benchmark::State& state)
{
    SourceListBench& bench = SourceListBench::Shared();
    // Makes sure the tree is full even when this benchmark runs alone, and keeps the rebuild out
    // of the timing.
    bench.m_list->UpdateTreeToMatchDelegate();
    BrowserSourceList& list = *bench.m_list;
    const int w = list.Width(), h = list.Height();
    for (auto _ : state)
    {
        // Starting and stopping the surface is on the clock here, so the figure covers the whole
        // off-screen pass and not just the list's own drawing.
        bench.m_offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), 1.0f, 0, 0);
        VCtrl::GraphicsContext& g = *bench.m_offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        list.Draw(g);
        bench.m_offscreen.StopDrawing();
    }
}
BENCHMARK(BM_SourceListDrawOffscreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
