// The products page rebuilt with 500 rows (a quarter of them "Multiple"),
// the footer's tick on the downloads page with two queued downloads, and
// the footer's disk status (statvfs, the mount list and the three labels),
// over an off-screen root with the build's own skins.
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Bracklin.h"
#include "Downloads/DownloadManager.h"
#include "DownloadsFixture.h"
#include "FooterPanel.h"
#include "InstalledProductsPanel.h"
#include "Software.h"

#include <vector>

namespace {

using BracklinBenchmark::OffscreenRoot;
using BracklinBenchmark::PrivateHome;
using VFoundation::SString;

// Product i carries version 2, 1, 0, i, so no two rows show the same version. Where i is a
// multiple of 4 (0, 4 ... 496, which makes 125 products) a second version 2, 0, 0, 0 is added.
std::vector<Software> FiveHundredProducts()
{
    std::vector<Software> products(500);
    for (size_t i = 0; i < products.size(); ++i)
    {
        products[i].UpdateFromRegistryPath(SString::WithFormat<32>("Product%zu", i), "vendrasil/bench");
        std::vector<SoftwareVersion> versions = {SoftwareVersion(2, 1, 0, int32_t(i))};
        if (i % 4 == 0) versions.push_back(SoftwareVersion(2, 0, 0, 0));
        products[i].UpdateVersion(versions);
    }
    return products;
}

// The inner scope makes the page and the off-screen root go away before Bracklin::Uninitialize
// runs; keep that order when adding objects here.
void BM_RebuildProductsPageFiveHundredRows(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    Bracklin::Initialize();
    {
        OffscreenRoot offscreen;
        auto page = InstalledProductsPanel::NewTyped();
        page->SetRect(0, 0, 900, 500);
        offscreen.root->AddChild(page.get());
        page->SetSoftware(FiveHundredProducts());
        // One untimed build first, so the timed calls replace 500 existing rows and do not include
        // the first fill of an empty table.
        page->UpdateTables();
        for (auto _ : state) page->UpdateTables();
        // Cell 499 is the last of 500 rows, so finding it shows that the table was filled to its
        // end.
        if (!page->GetNameColumn() || !page->GetNameColumn()->GetCellAt(499)) state.SkipWithError("no rows");
        offscreen.root->RemoveChild(page.get());
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_RebuildProductsPageFiveHundredRows)->Unit(benchmark::kMillisecond);

void BM_FooterTickOnTheDownloadsPage(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    Bracklin::Initialize();
    {
        OffscreenRoot offscreen;
        auto footer = FooterPanel::NewTyped();
        offscreen.root->AddChild(footer.get());
        footer->UpdateView(true);
        // A std::string cannot be built from a null pointer, so HOME has to be set by now; the
        // PrivateHome check above comes first for that reason.
        const std::string home = std::getenv("HOME");
        for (const char* name : {"A", "B"})
        {
            // Each package states 350 << 20 = 367,001,600 bytes for its two files. The folder
            // names "A" and "B" keep the two downloads apart under the one target folder.
            DownloadsTest::Package package;
            package.folderName = name;
            package.downloadSize = int64_t(350) << 20;
            package.files = {{"1.wav"}, {"2.wav"}};
            const std::string path = DownloadsTest::WritePackage(home + "/bench/" + name + ".qvfdownload", package);
            DownloadsTest::Manager().StartNewDownloads(VFoundation::SString(path.c_str()),
                                                       VFoundation::SString((home + "/bench/dl").c_str()),
                                                       VFoundation::SString());
        }
        // Both downloads were started before this loop, so writing and queueing the packages is
        // not part of the time.
        for (auto _ : state) footer->ATC_Tick();
        offscreen.root->RemoveChild(footer.get());
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_FooterTickOnTheDownloadsPage)->Unit(benchmark::kMicrosecond);

void BM_FooterDiskStatus(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    Bracklin::Initialize();
    {
        OffscreenRoot offscreen;
        auto footer = FooterPanel::NewTyped();
        offscreen.root->AddChild(footer.get());
        // Calls the status update directly, not through ATC_Tick, so the figure holds none of the
        // tick's other work.
        for (auto _ : state) footer->UpdateDiskStatus();
        offscreen.root->RemoveChild(footer.get());
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_FooterDiskStatus)->Unit(benchmark::kMicrosecond);

} // namespace
