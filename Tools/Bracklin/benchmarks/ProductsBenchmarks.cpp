// The installed-products scan of 200 products with five program files each
// (every file's Info.plist read) on the benchmark's thread; the scan
// dialog's user-interface tick while that scan runs on the real
// "ScanningServer", the publishing tick included; and one display-name
// lookup. Preferences and bundles lie in a HOME of the benchmark's own.
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Bracklin.h"
#include "LocalSystem.h"
#include "LogFile.h"
#include "LocalSystemScanDialog.h"
#include "LocalSystemScanJob.h"
#include "Software.h"
#include "VRegistry.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using BracklinBenchmark::OffscreenRoot;
using BracklinBenchmark::PrivateHome;
using VFoundation::SString;

// 200 products of 5 files make 1,000 bundles on disk. The checks below compare the scan's product
// count with this same constant.
constexpr int kProducts = 200;
constexpr int kFilesPerProduct = 5;

// The tree and the bundles, made once per process.
bool MakeTwoHundredProducts()
{
    // The static's initializer runs once, at the first call, and its result is kept: a false from
    // PrivateHome is returned to later callers too, without another try.
    static bool made = [] {
        if (!PrivateHome()) return false;
        const std::string bundles = std::string(std::getenv("HOME")) + "/bundles";
        for (int p = 0; p < kProducts; ++p)
        {
            // The same number has to appear in both spellings: product 7 is registered with the
            // path "vendrasil/bench7", and its file locations are written to the domain
            // "com.vendrasil.bench7".
            const std::string product = "Product" + std::to_string(p);
            const std::string registry = "vendrasil/bench" + std::to_string(p);
            VFoundation::VRegistry::WriteStringForKeyAbsolute(
                SString(Software::kInstalledProductsKey) + "/" + product.c_str(), registry.c_str(), true);
            VFoundation::VRegistry domain{SString(("com.vendrasil.bench" + std::to_string(p)).c_str())};
            for (int f = 0; f < kFilesPerProduct; ++f)
            {
                // File 3 of product 7 becomes Product7_3.vst. The value binlocation_3 names the
                // binary inside it, while Info.plist lies one level above the binary's folder.
                const std::string bundle = bundles + "/" + product + "_" + std::to_string(f) + ".vst";
                fs::create_directories(bundle + "/Contents/x86_64-linux");
                // These streams are temporaries, closed at the end of their statement, so each
                // file is complete on disk before its location is registered.
                std::ofstream(bundle + "/Contents/x86_64-linux/binary") << "binary";
                std::ofstream(bundle + "/Contents/Info.plist")
                    << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>CFBundleIdentifier</key><string>com.vendrasil.bench</string>"
                       "<key>CFBundleVersion</key><string>2.1.0</string></dict></plist>\n";
                domain.WriteStringForKey(SString::WithFormat<32>("binlocation_%d", f),
                                         (bundle + "/Contents/x86_64-linux/binary").c_str());
            }
        }
        return true;
    }();
    return made;
}

void BM_ScanTwoHundredProducts(benchmark::State& state)
{
    if (!MakeTwoHundredProducts()) return state.SkipWithError("no private HOME");
    Bracklin::Initialize();
    for (auto _ : state)
    {
        // A new job for each iteration, so no products found by an earlier scan are counted in the
        // check below.
        auto job = LocalSystemScanJob::NewTyped();
        job->Initialize();
        if (!job->DoJob() || job->GetProducts().size() != kProducts) state.SkipWithError("scan failed");
        // The log is written out with the clock stopped, so its file access does not count as scan
        // time.
        state.PauseTiming();
        Bracklin::GetBracklin()->GetLogFile()->FlushLogFile();
        state.ResumeTiming();
    }
    Bracklin::Uninitialize();
}
BENCHMARK(BM_ScanTwoHundredProducts)->Unit(benchmark::kMillisecond)->Iterations(10);

// The longest of a scan's ticks, one scan per iteration: the dialog is shown
// again (untimed) each time a scan has been published.
void BM_ScanDialogLongestTickDuringScan(benchmark::State& state)
{
    if (!MakeTwoHundredProducts()) return state.SkipWithError("no private HOME");
    OffscreenRoot screen;
    Bracklin::Initialize();
    // Keeps the maximum over all scans for the counter, while each iteration reports its own
    // scan's maximum. With scans peaking at 2 ms and 5 ms the reported time averages 3.5 ms and
    // longest_ms is 5.
    double longest = 0.0;
    {
        auto dialog = LocalSystemScanDialog::NewTyped();
        dialog->SetRootPanel(VFoundation::VObjectRef<VCtrl::Ctrl>(screen.root.get()));
        for (auto _ : state)
        {
            dialog->ShowDialog();
            screen.drive->Pump(10);
            double scanLongest = 0.0;
            // The loop ends when the dialog has let go of its job, so the pump in which that
            // happens is still measured.
            while (dialog->GetJob())
            {
                const auto start = std::chrono::steady_clock::now();
                screen.drive->Pump(1);
                scanLongest = std::max(
                    scanLongest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            // Manual time: what counts for the iteration is this one longest pump, not the length
            // of the scan or the untimed pumps around it.
            state.SetIterationTime(scanLongest);
            longest = std::max(longest, scanLongest);
            screen.drive->Pump(10);
            Bracklin::GetBracklin()->GetLogFile()->FlushLogFile();
        }
        if (Bracklin::GetBracklin()->GetLocalSystem()->GetSoftware().size() != kProducts)
            state.SkipWithError("nothing published");
        // The dialog leaves the root while both still exist; its reference is then released at the
        // end of the scope, before Uninitialize.
        screen.root->RemoveChild(dialog.get());
    }
    state.counters["longest_ms"] = longest * 1000.0;
    Bracklin::Uninitialize();
}
BENCHMARK(BM_ScanDialogLongestTickDuringScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Sets up the name map and one product without Bracklin::Initialize, all before the loop, so the
// loop times the lookup alone. DoNotOptimize keeps the compiler from removing a call whose result
// is not used.
void BM_GetDisplayName(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, BRACKLIN_PROGRAM);
    Software::InitializeNameMap();
    Software product;
    product.UpdateFromRegistryPath("Flinder2", "vendrasil/flinder2");
    for (auto _ : state) benchmark::DoNotOptimize(product.GetDisplayName());
}
BENCHMARK(BM_GetDisplayName);

} // namespace
