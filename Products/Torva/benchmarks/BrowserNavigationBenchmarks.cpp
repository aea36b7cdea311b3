// The browser's current items at size: a folder of 10,000 files listed with a
// filter up to the observers' notice, and 100,000 search results copied and
// passed through the display switches.
#include "BrowserController.h"
#include "PlatformVolumes.h"
#include "QuietStart.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using VFoundation::SString;

namespace {

namespace fs = std::filesystem;

// Stops the clock when the observers hear of the rebuild.
struct Stopwatch : IBrowserChangeDelegate
{
    void BrowserPathDidChange() override { ++told; }
    void CurrentShortlistDidChange() override {}
    void ContentPacksDidChange() override {}
    void FavouritesDidChange() override {}
    void SearchesDidChange() override {}
    void ShortlistsDidChange() override {}
    void SearchFilterDidChange() override {}
    int told = 0;
};

// Made once per process. The reference stays valid until exit because the string is a static
// local.
const std::string& BigFolder()
{
    static const std::string folder = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-browser-nav-bench-");
        const std::string root = std::string(std::getenv("XDG_DATA_HOME")) + "/tree";
        fs::create_directories(root + "/Big");
        // The temporary stream closes at the end of this statement, so the line is on disk before
        // the platform code is pointed at the file.
        std::ofstream(root + "/mountinfo") << "28 1 254:0 / / rw - ext4 /dev/vda1 rw\n";
        VFoundation::Platform::SetMountInfoPath(root + "/mountinfo");
        const char* kinds[] = {".wav", ".aif", ".torvakit", ".mid", ".txt"};
        for (int i = 0; i < 10000; ++i)
        {
            // 7 and 5 share no factor, so both names occur with each of the five endings: 0 gives
            // "Kick 0.wav", 7 gives "Kick 7.torvakit", 8 gives "Snare 8.mid". Multiples of 7 make
            // 1,429 of the 10,000 a "Kick".
            const std::string name = root + "/Big/" + (i % 7 == 0 ? "Kick " : "Snare ") + std::to_string(i) + kinds[i % 5];
            // Files are created empty, as the listing needs entries and not sound data. Without
            // O_EXCL a file left by an earlier run is simply opened again.
            close(open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
        return root + "/Big";
    }();
    return folder;
}

void BM_BrowserNavigateTo10000FilesWithAFilter(benchmark::State& state)
{
    const std::string folder = BigFolder();
    auto controller = TorvaBench::Quietly([] { return BrowserController::NewTyped(); });
    Stopwatch observer;
    controller->RegisterChangeDelegate(&observer);
    controller->SetSearchFilter(SString("kick"));
    bool flags[IBrowserDelegate::kNumberOfViewTypes];
    // The array starts uninitialised, so each switch is set before one is turned off.
    std::fill(std::begin(flags), std::end(flags), true);
    flags[IBrowserDelegate::kViewMIDI] = false; // the switches pass too
    controller->SetDisplayFilteringOptions(flags);
    for (auto _ : state)
    {
        controller->NavigateToPath(SString(folder), false);
        benchmark::DoNotOptimize(controller->GetCurrentPathData().Count());
    }
    // Taken after the clock has stopped, from the last pass; a count near 10,000 would show that
    // the filter had not been applied.
    state.counters["items"] = static_cast<double>(controller->GetCurrentPathData().Count());
}
BENCHMARK(BM_BrowserNavigateTo10000FilesWithAFilter)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_BrowserDisplay100000SearchResults(benchmark::State& state)
{
    // The path is not needed here, but the call sets up the private folders and the mount table,
    // which must be in place before the controller starts.
    BigFolder();
    auto controller = TorvaBench::Quietly([] { return BrowserController::NewTyped(); });
    auto results = IBrowserDelegate::FileInfoArray::NewTyped();
    const char* kinds[] = {".wav", ".aif", ".torvakit", ".mid", ".txt"};
    for (int i = 0; i < 100000; ++i)
    {
        auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
        // 1,000 folders of 100 names each: 12345 becomes "/Samples/Folder 123/Hit 12345.wav". The
        // entries exist only in memory.
        info->filename = SString("/Samples/Folder " + std::to_string(i / 100) + "/Hit " + std::to_string(i) + kinds[i % 5]);
        results->AddObjectTyped(info);
    }
    // Not the stored switches: the other benchmark leaves its own behind.
    bool flags[IBrowserDelegate::kNumberOfViewTypes];
    std::fill(std::begin(flags), std::end(flags), true);
    // One name in five ends in ".torvakit", 20,000 in all, so the list holds entries for this
    // switch to act on.
    flags[IBrowserDelegate::kViewKits] = false;
    controller->SetDisplayFilteringOptions(flags);
    for (auto _ : state)
    {
        // The same array goes in on every pass, so the passes are comparable only while the call
        // leaves its contents as they were.
        controller->DisplaySearchResults(results);
        benchmark::DoNotOptimize(controller->GetCurrentPathData().Count());
    }
    state.counters["items"] = static_cast<double>(controller->GetCurrentPathData().Count());
}
BENCHMARK(BM_BrowserDisplay100000SearchResults)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
