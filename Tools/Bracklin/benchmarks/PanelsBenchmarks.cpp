// The products page rebuilt with 500 rows (a quarter of them "Multiple"),
// the footer's tick on the downloads page with two queued downloads, and
// the footer's disk status (statvfs, the mount list and the three labels),
// over an off-screen root with the build's own skins.
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Bracklin.h"
#include "Downloads/DownloadManager.h"
#include "FooterPanel.h"
#include "InstalledProductsPanel.h"
#include "Software.h"

#include <vector>

namespace {

using BracklinBenchmark::OffscreenRoot;
using BracklinBenchmark::PrivateHome;
using VFoundation::SString;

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
        page->UpdateTables();
        for (auto _ : state) page->UpdateTables();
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
        Bracklin::GetBracklin()->GetDownloadManager()->SetTestValues(
            {"a", "b"}, {0.4, int64_t(300) << 20, int64_t(700) << 20, false});
        for (auto _ : state) footer->ATC_Tick();
        Bracklin::GetBracklin()->GetDownloadManager()->SetTestValues({}, {});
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
        for (auto _ : state) footer->UpdateDiskStatus();
        offscreen.root->RemoveChild(footer.get());
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_FooterDiskStatus)->Unit(benchmark::kMicrosecond);

} // namespace
