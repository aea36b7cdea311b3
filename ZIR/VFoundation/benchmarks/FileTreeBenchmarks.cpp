// The product list read from the preference store on the user-interface
// tick (a domain of 500 keys, every text value under a prefix), and a
// recursive listing of 10,000 files by extension, as the download side
// scans a library folder.
#include "VFileManager.h"
#include "VRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace VFoundation;

namespace {

// A private folder, removed when the program ends.
struct TreeFolder
{
    TreeFolder()
    {
        const char* base = std::getenv("TMPDIR");
        path = std::string(base && *base ? base : "/tmp") + "/tree-bench-XXXXXX";
        if (!::mkdtemp(path.data())) std::abort();
    }
    ~TreeFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

const std::string& Folder()
{
    static TreeFolder folder;
    return folder.path;
}

void EnumerateFiveHundredKeys(benchmark::State& state)
{
    // The store's files go to a folder of the benchmark's own.
    setenv("XDG_CONFIG_HOME", (Folder() + "/config").c_str(), 1);
    VRegistry registry("com.benchmark.manager");
    for (int i = 0; i < 480; ++i)
        registry.WriteStringForKey(SString::WithFormat<64>("installedproducts.Product%03d", i),
                                   SString::WithFormat<64>("/opt/vendor/product%03d/bin", i));
    for (int i = 0; i < 20; ++i) registry.WriteIntegerForKey(SString::WithFormat<64>("setting%02d", i), i);
    for (auto _ : state)
    {
        const auto products = VRegistry::EnumerateRegistryKey("benchmark/manager/installedproducts", true);
        if (products.size() != 480) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(products);
    }
}
BENCHMARK(EnumerateFiveHundredKeys)->Unit(benchmark::kMillisecond);

void ListTenThousandFiles(benchmark::State& state)
{
    const std::string root = Folder() + "/library";
    // 100 folders of 100 files, half of them samples.
    for (int f = 0; f < 100; ++f)
    {
        const std::string folder = root + "/kit" + std::to_string(f);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 100; ++i)
            std::ofstream(folder + "/sound" + std::to_string(i) + (i % 2 ? ".WAV" : ".txt"));
    }
    for (auto _ : state)
    {
        VObjectRef<VFileManager::FileInfoArray> listing =
            VFileManager::DirectoryContentsAtPathRecursive(root.c_str(), {SString("wav"), SString("aif")}, true, true);
        if (!listing || listing->GetCount() != 5000) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(listing);
    }
}
BENCHMARK(ListTenThousandFiles)->Unit(benchmark::kMillisecond);

} // namespace
