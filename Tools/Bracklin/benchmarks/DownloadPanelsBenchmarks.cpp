// The downloads page's tick with 20 rows (the manager's UpdateJobs, the
// identifier check and every row's state and texts), over an off-screen
// root with the build's own skins. Target: 1 ms.
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Bracklin.h"
#include "CtrlCellHost.h"
#include "DownloadPanel.h"
#include "DownloadsFixture.h"
#include "DownloadsPanel.h"

#include <string>

namespace {

using BracklinBenchmark::OffscreenRoot;
using BracklinBenchmark::PrivateHome;
using VFoundation::SString;

void BM_DownloadsPageTickTwentyRows(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    Bracklin::Initialize();
    {
        OffscreenRoot offscreen;
        const std::string home = std::getenv("HOME");
        for (int i = 0; i < 20; ++i)
        {
            DownloadsTest::Package package;
            package.folderName = "Kit" + std::to_string(i);
            package.downloadSize = int64_t(350) << 20;
            package.files = {{"1.wav"}, {"2.wav"}, {"3.wav"}};
            const std::string path =
                DownloadsTest::WritePackage(home + "/bench/" + package.folderName + ".qvfdownload", package);
            DownloadsTest::Manager().StartNewDownloads(SString(path.c_str()), SString((home + "/bench/dl").c_str()),
                                                       SString());
        }
        auto page = DownloadsPanel::NewTyped();
        page->SetRect(0, 0, 900, 500);
        offscreen.root->AddChild(page.get());
        std::vector<DownloadPanel*> rows;
        for (unsigned i = 0; page->GetColumn() && page->GetColumn()->GetCellAt(i); ++i)
            if (auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(page->GetColumn()->GetCellAt(i).get()))
                rows.push_back(dynamic_cast<DownloadPanel*>(host->GetHostedControl()));
        if (rows.size() != 20) state.SkipWithError("no rows");
        for (auto _ : state)
        {
            page->ATC_Tick();
            for (DownloadPanel* row : rows)
                if (row) row->ATC_Tick();
        }
        offscreen.root->RemoveChild(page.get());
        page = nullptr;
        DownloadsTest::RemoveAll(DownloadsTest::Manager());
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_DownloadsPageTickTwentyRows)->Unit(benchmark::kMicrosecond);

} // namespace
