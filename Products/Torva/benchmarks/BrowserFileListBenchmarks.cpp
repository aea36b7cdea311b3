// The browser's file list at size, on the editor's root with its styles and
// fonts: a listing of 10,000 and of 100,000 entries with its sort (and the
// memory it keeps), the sort alone, drawing the 30 rows a tall list shows of
// 10,000, a row press up to the controller's HandleFileClick, the row menu
// opened on 10,000 rows with 500 selected, and the random sounds drawn from a
// folder of 10,000 files.
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "CtrlOptionMenu.h"
#include "Editor.h"
#include "OffscreenGraphicsContext.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VObjectRef;

// Counts the hand-overs instead of loading.
class CountingController : public BrowserController
{
public:
    void HandleFileClick(const VFileInfo&, bool, bool) override { ++clicks; }
    void HandleLoadRequest(const std::vector<FileTarget>& requests) override
    {
        loads += static_cast<long>(requests.size());
    }
    using BrowserController::HandleLoadRequest;
    long clicks = 0;
    long loads = 0;
};

struct ListBench
{
    ListBench()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-file-list-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-file-list-bundle");
        m_effect = TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect();
        });
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        TorvaBench::Quietly([this] { return m_effect->dispatcher(m_effect, effEditOpen, 0, 0, &m_window, 0.0f); });
        m_root = m_torva->GetEditor()->GetRoot();
        m_controller = VFoundation::MakeRef<CountingController>();
        m_controller->SetDelegate(m_torva);
        m_list = BrowserFileList::NewTyped();
        m_list->SetBrowserDelegate(m_controller.get());
        m_root->AddChild(m_list.get());
        // Tall enough for 30 rows under the header.
        m_list->SetRect(40, 20, 520, BrowserFileList::kHeaderHeight + 30 * BrowserFileList::kRowHeight + 12);
        m_list->GetTableView()->SetRect(0, 0, m_list->Width(), m_list->Height());
    }
    static ListBench& Shared()
    {
        static ListBench* bench = new ListBench; // kept: the library starts once
        return *bench;
    }
    // Sounds of one folder in a shuffled order, names with numbers in them.
    static BrowserFileList::Entries Entries(int count)
    {
        BrowserFileList::Entries entries;
        const char* stems[] = {"Kick ", "snare ", "Hat ", "Tom ", "Clap "};
        for (int i = 0; i < count; ++i)
        {
            const int n = (i * 7919) % count;
            auto info = VFoundation::MakeRef<VFileInfo>();
            info->filename = SString(("/Samples/Drums/" + std::string(stems[n % 5]) + std::to_string(n) + ".wav").c_str());
            info->lengthInBytes = static_cast<uint64_t>(1000 + n);
            entries.AddObject(info);
        }
        return entries;
    }
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    RootControl* m_root = nullptr;
    int m_window = 0;
    VObjectRef<CountingController> m_controller;
    VObjectRef<BrowserFileList> m_list;
};

long ResidentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void BM_FileListDisplay(benchmark::State& state)
{
    ListBench& bench = ListBench::Shared();
    const BrowserFileList::Entries entries = ListBench::Entries(static_cast<int>(state.range(0)));
    bench.m_list->DisplayFileInfo(BrowserFileList::Entries());
    const long before = ResidentBytes();
    long grown = 0;
    for (auto _ : state)
    {
        bench.m_list->DisplayFileInfo(entries);
        grown = std::max(grown, ResidentBytes() - before);
        benchmark::DoNotOptimize(bench.m_list->GetNumberOfRows());
    }
    state.counters["rows"] = static_cast<double>(bench.m_list->GetNumberOfRows());
    state.counters["MB"] = static_cast<double>(grown) / (1024.0 * 1024.0);
    bench.m_list->DisplayFileInfo(BrowserFileList::Entries());
}
BENCHMARK(BM_FileListDisplay)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The Name sort of 10,000 rows, turned each time, cells written again.
void BM_FileListSortByName10000(benchmark::State& state)
{
    ListBench& bench = ListBench::Shared();
    bench.m_list->DisplayFileInfo(ListBench::Entries(10000));
    int direction = 1;
    for (auto _ : state)
    {
        bench.m_list->SortBy(BrowserFileList::kNameColumn, direction);
        direction = 3 - direction;
    }
    bench.m_list->DisplayFileInfo(BrowserFileList::Entries());
}
BENCHMARK(BM_FileListSortByName10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The list drawn whole: the header and the 30 rows it shows of 10,000.
void BM_FileListDrawVisibleRowsOf10000(benchmark::State& state)
{
    ListBench& bench = ListBench::Shared();
    bench.m_list->DisplayFileInfo(ListBench::Entries(10000));
    BrowserFileList& list = *bench.m_list;
    VCtrl::OffscreenGraphicsContext offscreen;
    const int w = list.Width(), h = list.Height();
    for (auto _ : state)
    {
        offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), 1.0f, 0, 0);
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        list.Draw(g);
        offscreen.StopDrawing();
    }
    bench.m_list->DisplayFileInfo(BrowserFileList::Entries());
}
BENCHMARK(BM_FileListDrawVisibleRowsOf10000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A left press on a row through the root, to the controller's hand-over.
void BM_FileListRowPressToHandleFileClick(benchmark::State& state)
{
    ListBench& bench = ListBench::Shared();
    bench.m_list->DisplayFileInfo(ListBench::Entries(10000));
    const VCtrl::TRect<int> row = bench.m_list->GetItemAt(3)->AbsoluteRect();
    const VCtrl::TPoint<int> at(row.x + row.width / 2, row.y + row.height / 2);
    bench.m_controller->clicks = 0;
    for (auto _ : state)
    {
        bench.m_root->OnMouseLButtonDown(at, 0);
        state.PauseTiming();
        bench.m_root->OnMouseLButtonUp(at, 0);
        state.ResumeTiming();
    }
    if (bench.m_controller->clicks != static_cast<long>(state.iterations())) state.SkipWithError("no hand-over");
    bench.m_list->DisplayFileInfo(BrowserFileList::Entries());
}
BENCHMARK(BM_FileListRowPressToHandleFileClick)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A right press on an unselected row of 10,000 with 500 others selected, up
// to the menu built and open; the menu is closed outside the timing.
void BM_FileListRowMenuOpen10000Rows500Selected(benchmark::State& state)
{
    ListBench& bench = ListBench::Shared();
    bench.m_list->DisplayFileInfo(ListBench::Entries(10000));
    VCtrl::CtrlTableView& table = *bench.m_list->GetTableView();
    table.ClearRowSelection();
    // 500 rows spread over the list, none of them the pressed one.
    for (unsigned r = 5; r < 5 + 500 * 19; r += 19) table.ToggleRowSelection(r);
    const auto selected = [&] { return static_cast<long>(bench.m_list->GetSelectedItems()->Count()); };
    if (selected() != 500) state.SkipWithError("not 500 selected");
    const VCtrl::TRect<int> row = bench.m_list->GetItemAt(3)->AbsoluteRect();
    const VCtrl::TPoint<int> at(row.x + row.width / 2, row.y + row.height / 2);
    long opened = 0;
    for (auto _ : state)
    {
        bench.m_root->OnMouseRButtonDown(at, 0);
        state.PauseTiming();
        bench.m_root->OnMouseRButtonUp(at, 0);
        const VObjectRef<VCtrl::CtrlOptionMenu>& menu = bench.m_root->PeekOptionMenu();
        if (menu && menu->IsOpen())
        {
            ++opened;
            menu->Disappear();
        }
        state.ResumeTiming();
    }
    if (opened != static_cast<long>(state.iterations())) state.SkipWithError("no menu");
    if (selected() != 500) state.SkipWithError("the selection was not given back");
    table.ClearRowSelection();
    bench.m_list->DisplayFileInfo(BrowserFileList::Entries());
}
BENCHMARK(BM_FileListRowMenuOpen10000Rows500Selected)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// "Load random sounds to pads" on a real folder of 10,000 files (a tenth of
// them not sounds): the listing and the pick, up to the hand-over of 64.
void BM_FileListRandomSoundsFrom10000Files(benchmark::State& state)
{
    ListBench& bench = ListBench::Shared();
    const std::string folder = "/tmp/torva-file-list-bench/random-10000";
    std::error_code error;
    if (!std::filesystem::exists(folder + "/9999.txt", error))
    {
        std::filesystem::create_directories(folder, error);
        for (int i = 0; i < 10000; ++i)
            std::ofstream(folder + "/" + std::to_string(i) + (i % 10 == 9 ? ".txt" : ".wav"));
    }
    bench.m_controller->NavigateToPath(SString(folder.c_str()), true);
    if (bench.m_controller->GetCurrentPath().StdString() != folder) state.SkipWithError("not shown");
    bench.m_controller->loads = 0;
    for (auto _ : state) bench.m_list->DoLoadRandomSoundsToPads();
    if (bench.m_controller->loads != 64 * static_cast<long>(state.iterations())) state.SkipWithError("not 64 a time");
    bench.m_list->DisplayFileInfo(BrowserFileList::Entries());
}
BENCHMARK(BM_FileListRandomSoundsFrom10000Files)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
