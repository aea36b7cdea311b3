// The browser header at size, on the editor's root with the real controller
// and a file list that follows it as the page's pane does: a completed search
// of 10,000 matches to its rows drawn at the header's next tick, and a
// committed filter over a folder of 10,000 files to the new rows.
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "BrowserHeader.h"
#include "BrowserSearchJob.h"
#include "CtrlEvent.h"
#include "Editor.h"
#include "IBrowserChangeDelegate.h"
#include "OffscreenGraphicsContext.h"
#include "OptionKeys.h"
#include "Options.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VObjectRef;

// The pane's part: every path change brings the list its new rows.
struct Follower : IBrowserChangeDelegate
{
    void BrowserPathDidChange() override
    {
        if (list && controller) list->DisplayFileInfo(controller->GetCurrentPathData());
    }
    void CurrentShortlistDidChange() override {}
    void ContentPacksDidChange() override {}
    void FavouritesDidChange() override {}
    void SearchesDidChange() override {}
    void ShortlistsDidChange() override {}
    void SearchFilterDidChange() override {}
    BrowserFileList* list = nullptr;
    BrowserController* controller = nullptr;
};

struct HeaderBench
{
    static constexpr int kFiles = 10000;

    HeaderBench()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-header-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-header-bundle");
        m_effect = TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect();
        });
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        TorvaBench::Quietly([this] { return m_effect->dispatcher(m_effect, effEditOpen, 0, 0, &m_window, 0.0f); });
        m_root = m_torva->GetEditor()->GetRoot();
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyBrowserSearchSubFolders), false);
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyBrowserSearchFavourites), false);
        m_controller = BrowserController::NewTyped();
        m_controller->SetDelegate(m_torva);
        m_controller->SetMessagePort(m_torva->GetMessagePort());
        m_list = BrowserFileList::NewTyped();
        m_list->SetBrowserDelegate(m_controller.get());
        m_root->AddChild(m_list.get());
        m_list->SetRect(40, 60, 520, BrowserFileList::kHeaderHeight + 30 * BrowserFileList::kRowHeight + 12);
        m_list->GetTableView()->SetRect(0, 0, m_list->Width(), m_list->Height());
        m_follower.list = m_list.get();
        m_follower.controller = m_controller.get();
        m_controller->RegisterChangeDelegate(&m_follower);
        m_header = BrowserHeader::NewTyped();
        m_root->AddChild(m_header.get());
        m_header->SetRect(40, 20, 520, 30);
        m_header->SetSearchController(m_controller->GetSearchController());
        m_header->SetBrowserDelegate(m_controller.get());
        m_header->SetFileList(m_list.get());
        // A folder of sounds (empty files: only their names are read).
        m_folder = "/tmp/torva-header-bench/Ten thousand";
        std::filesystem::create_directories(m_folder);
        const char* stems[] = {"Kick ", "snare ", "Hat ", "Tom ", "Clap "};
        for (int i = 0; i < kFiles; ++i)
        {
            const std::string path = m_folder + "/" + stems[i % 5] + std::to_string(i) + ".wav";
            if (!std::filesystem::exists(path)) std::ofstream(path).put('\0');
        }
        m_controller->NavigateToPath(SString(m_folder.c_str()), true);
    }
    static HeaderBench& Shared()
    {
        static HeaderBench* bench = new HeaderBench; // kept: the library starts once
        return *bench;
    }
    void DrawList()
    {
        const int w = m_list->Width(), h = m_list->Height();
        m_offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), 1.0f, 0, 0);
        VCtrl::GraphicsContext& g = *m_offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        m_list->Draw(g);
        m_offscreen.StopDrawing();
    }
    // What the box does when a term is committed: the value, then its event.
    void CommitTerm(const char* term)
    {
        VCtrl::CtrlSearchBox& box = *m_header->GetSearchBox();
        box.SetText(SString(term));
        box.NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    }

    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    RootControl* m_root = nullptr;
    int m_window = 0;
    VObjectRef<BrowserController> m_controller;
    VObjectRef<BrowserFileList> m_list;
    VObjectRef<BrowserHeader> m_header;
    Follower m_follower;
    std::string m_folder;
    VCtrl::OffscreenGraphicsContext m_offscreen;
};

// A search that matched 10,000 files has ended (recorded as the search
// thread records it); the clock runs over the next tick, which shows the
// matches as the list's rows, and the list's drawing.
void BM_HeaderCompletedSearchOf10000ToRowsAtTheNextTick(benchmark::State& state)
{
    HeaderBench& bench = HeaderBench::Shared();
    auto job = VFoundation::MakeRef<BrowserSearchJob>();
    job->GetSearch().MatchedItems = IBrowserDelegate::FileInfoArray::NewTyped();
    const IBrowserDelegate::FileInfoArray& listed = bench.m_controller->GetCurrentPathData();
    for (size_t i = 0; i < listed.Count(); ++i)
        job->GetSearch().MatchedItems->AddObjectTyped(VFoundation::MakeRef<VFileInfo>(*listed.ObjectPtrAtIndex(i)));
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.m_controller->NavigateToPath(SString(bench.m_folder.c_str()), true);
        bench.m_header->SearchCompleted(job);
        state.ResumeTiming();
        bench.m_header->ATC_Tick();
        bench.DrawList();
    }
    state.counters["rows"] = static_cast<double>(bench.m_list->GetNumberOfRows());
    if (bench.m_list->GetNumberOfRows() != static_cast<unsigned>(HeaderBench::kFiles)) state.SkipWithError("no rows");
}
BENCHMARK(BM_HeaderCompletedSearchOf10000ToRowsAtTheNextTick)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A term committed in the box filters the folder of 10,000 files: the clock
// runs from the box's value change to the list holding the new rows. Arg 0
// filters the whole folder by "hat"; arg 1 clears the filter again.
void BM_HeaderFilterCommitOn10000Files(benchmark::State& state)
{
    HeaderBench& bench = HeaderBench::Shared();
    const bool clearing = state.range(0) == 1;
    unsigned rows = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.m_controller->NavigateToPath(SString(bench.m_folder.c_str()), true);
        bench.m_controller->SetSearchFilter(SString(clearing ? "hat" : ""));
        state.ResumeTiming();
        bench.CommitTerm(clearing ? "" : "hat");
        rows = bench.m_list->GetNumberOfRows();
    }
    state.counters["rows"] = static_cast<double>(rows);
    if (rows != static_cast<unsigned>(clearing ? HeaderBench::kFiles : HeaderBench::kFiles / 5))
        state.SkipWithError("the rows did not follow the filter");
}
BENCHMARK(BM_HeaderFilterCommitOn10000Files)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
