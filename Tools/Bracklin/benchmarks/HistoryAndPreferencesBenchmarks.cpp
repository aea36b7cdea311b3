// The history table built from a 500-line history file (read, split and
// rows made, as each showing does) and one tick of the preferences dialog
// while a download is queued, over an off-screen root in a private HOME.
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Bracklin.h"
#include "DownloadManager.h"
#include "DownloadsFixture.h"
#include "HistoryDialog.h"
#include "Paths.h"
#include "PreferencesDialog.h"

#include <filesystem>
#include <fstream>

namespace {

using BracklinBenchmark::OffscreenRoot;
using VFoundation::VObjectRef;

void BM_HistoryTableFrom500Lines(benchmark::State& state)
{
    BracklinBenchmark::PrivateHome();
    OffscreenRoot screen;
    const std::string path = Paths::GetHistoryFilePath().StdString();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::ofstream file(path);
        for (int i = 0; i < 500; ++i)
            file << "Product " << i << ",/home/musician/Downloads/Vendrasil,/home/musician/Downloads/Vendrasil/"
                 << "\"Product " << i << " Installer.run\"\n";
    }
    auto dialog = HistoryDialog::NewTyped();
    for (auto _ : state) dialog->UpdateTables();
    // A run without the skin would time nothing: the rows show it was built.
    state.counters["rows"] = dialog->GetColumn(0) ? double(dialog->GetColumn(0)->Children().size()) : 0.0;
    std::filesystem::remove(path);
}
BENCHMARK(BM_HistoryTableFrom500Lines)->Unit(benchmark::kMillisecond);

void BM_PreferencesTickWhileQueued(benchmark::State& state)
{
    BracklinBenchmark::PrivateHome();
    OffscreenRoot screen;
    Bracklin::Initialize();
    DownloadsTest::Package package;
    package.files = {{"a.wav"}};
    const std::string home = std::getenv("HOME");
    const std::string path = DownloadsTest::WritePackage(home + "/bench/Kit.qvfdownload", package);
    DownloadsTest::Manager().StartNewDownloads(VFoundation::SString(path.c_str()),
                                               VFoundation::SString((home + "/bench/dl").c_str()),
                                               VFoundation::SString());
    {
        auto dialog = PreferencesDialog::NewTyped();
        for (auto _ : state) dialog->ATC_Tick();
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_PreferencesTickWhileQueued)->Unit(benchmark::kMicrosecond);

} // namespace
