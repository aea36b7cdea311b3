// The browser controller's start with 200 content packs (each with its
// "Info.xml" and a 64 x 64 "Icon.png") and 1,000 favourites, its shutdown
// with the four database saves, and 100 favourites added in one call.
#include "BrowserController.h"
#include "Paths.h"
#include "PlatformVolumes.h"
#include "QuietStart.h"
#include "VImage.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using VFoundation::SString;

namespace {

namespace fs = std::filesystem;

// What Tree() leaves for the benchmarks: the two lists they draw on and the saved bytes that put
// the favourites back to their starting state.
struct BrowserTree
{
    std::string root;
    std::vector<std::string> spare; // folders not yet favourites
    std::string favourites;         // the database as written once
};

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

VFoundation::VObjectArrayTmpl<VFoundation::VString> Strings(const std::vector<std::string>& texts)
{
    VFoundation::VObjectArrayTmpl<VFoundation::VString> strings;
    for (const std::string& text : texts) strings.AddObjectTyped(VFoundation::VString::NewString(text.c_str()));
    return strings;
}

// Built on the first call and kept for the whole process, so the benchmarks share one tree on disk
// and can run in any order or alone. The private folders come first because the root is taken from
// XDG_DATA_HOME straight after.
const BrowserTree& Tree()
{
    static const BrowserTree tree = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-browser-bench-");
        BrowserTree made;
        made.root = std::string(std::getenv("XDG_DATA_HOME")) + "/tree";
        const std::string mounts = made.root + "/mountinfo";
        fs::create_directories(made.root);
        // A mount table with a single ext4 volume at "/", so that what the platform code reads
        // does not depend on the machine's own mounts.
        Write(mounts, "28 1 254:0 / / rw - ext4 /dev/vda1 rw\n");
        VFoundation::Platform::SetMountInfoPath(mounts);
        auto image = VFoundation::MakeRef<VCtrl::VImage>(64u, 64u);
        image->FillRect(0, 0, 64, 64, 0xFF3070C0u);
        std::vector<std::string> packs, favourites;
        for (int i = 0; i < 200; ++i)
        {
            // Counting from 1000 keeps the numbers at four digits, 1000 to 1199, so sorting by
            // name and by number gives the same order.
            const std::string pack = made.root + "/Packs/Pack " + std::to_string(1000 + i);
            fs::create_directories(pack);
            Write(pack + "/Info.xml", "<root name=\"\" version=\"1\"><ContentPackBrowserObject name=\"\" version=\"1\">"
                                      "<VString name=\"contentTag\" version=\"1\" string=\"TAG" +
                                          std::to_string(i) + "\"/></ContentPackBrowserObject></root>\n");
            VCtrl::VImage::SaveImage(SString(pack + "/Icon.png"), image);
            packs.push_back(pack);
        }
        // Folders 10000 to 10999 become favourites; the last 100, 11000 to 11099, stay spare for
        // the adding benchmark.
        for (int i = 0; i < 1100; ++i)
        {
            const std::string folder = made.root + "/Favourites/Folder " + std::to_string(10000 + i);
            fs::create_directories(folder);
            (i < 1000 ? favourites : made.spare).push_back(folder);
        }
        TorvaBench::Quietly([&] {
            auto controller = BrowserController::NewTyped();
            controller->AddItemsToBrowserObjectArrays(SString("Content"), Strings(packs));
            controller->AddItemsToBrowserObjectArrays(SString("Favourites"), Strings(favourites));
            return 0;
        });
        // Read only after the lambda above has let its controller go, since the databases are
        // saved at its shutdown. Read earlier, the file could lack the 1,000 favourites.
        std::ifstream in(Paths::GetFavouritesPath().StdString(), std::ios::binary);
        made.favourites.assign(std::istreambuf_iterator<char>(in), {});
        return made;
    }();
    return tree;
}

// Each start reads the icons again, as a new process would.
void ForgetImages()
{
    // The cache ends switched on, so the timed start runs with caching as usual but without images
    // kept from the pass before.
    VCtrl::VImage::SetCacheEnabled(false);
    VCtrl::VImage::SetCacheEnabled(true);
}

void BM_BrowserConstructionWith200PacksAnd1000Favourites(benchmark::State& state)
{
    // Called for its effect on disk: the databases must be there before the first controller reads
    // them.
    Tree();
    for (auto _ : state)
    {
        state.PauseTiming();
        ForgetImages();
        state.ResumeTiming();
        auto controller = BrowserController::NewTyped();
        benchmark::DoNotOptimize(controller.get());
        state.PauseTiming();
        // Letting go of the controller runs its shutdown saves, so this happens with the clock
        // stopped.
        controller = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BrowserConstructionWith200PacksAnd1000Favourites)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The reverse of the construction benchmark: the start is left out and only the release, with its
// saves, is timed.
void BM_BrowserDestructionWithTheFourSaves(benchmark::State& state)
{
    Tree();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto controller = BrowserController::NewTyped();
        state.ResumeTiming();
        controller = nullptr;
    }
}
BENCHMARK(BM_BrowserDestructionWithTheFourSaves)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_BrowserAdd100FavouritesInOneCall(benchmark::State& state)
{
    const BrowserTree& tree = Tree();
    const auto spare = Strings(tree.spare);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Back to 1,000 favourites before each start. Otherwise the second pass would load the 100
        // folders saved by the first and add nothing new.
        Write(Paths::GetFavouritesPath().StdString(), tree.favourites);
        auto controller = BrowserController::NewTyped();
        state.ResumeTiming();
        benchmark::DoNotOptimize(controller->AddItemsToBrowserObjectArrays(SString("Favourites"), spare));
        state.PauseTiming();
        controller = nullptr;
        // Must follow the release: the controller's save would overwrite the file again, leaving
        // 1,100 favourites for whichever benchmark runs next.
        Write(Paths::GetFavouritesPath().StdString(), tree.favourites);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BrowserAdd100FavouritesInOneCall)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
