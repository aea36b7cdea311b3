// The download manager's tick over 50 downloads, the footer's progress
// question for 50 identifiers, and a package of 2,000 files of 4 KB fetched
// from a server on 127.0.0.1 with one hand-out per tick, as fast as the
// ticks come and at the panel's 30 ticks a second.
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "Bracklin.h"
#include "DownloadManager.h"
#include "DownloadsFixture.h"
#include "LoopbackServer.h"
#include "VRegistry.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using BracklinBenchmark::PrivateHome;
using VFoundation::SString;

std::string Home()
{
    return std::getenv("HOME");
}

std::string Numbered(std::string prefix, int i, const char* suffix = "")
{
    prefix.append(std::to_string(i));
    prefix.append(suffix);
    return prefix;
}

// Fifty packages of eight files each under a folder of their own.
std::vector<SString> StartFiftyPackages(DownloadManager& manager, const std::string& folder, bool withFiles)
{
    for (int i = 0; i < 50; ++i)
    {
        DownloadsTest::Package package;
        package.folderName = Numbered("P", i);
        package.downloadSize = 8 * 4096;
        if (withFiles)
            for (int f = 0; f < 8; ++f) package.files.push_back({Numbered("", f, ".wav")});
        const std::string path =
            DownloadsTest::WritePackage(folder + Numbered("/p", i, ".qvfdownload"), package);
        manager.StartNewDownloads(SString(path.c_str()), SString((folder + "/dl").c_str()), SString());
    }
    return manager.GetAvailablePIDs();
}

// Each tick walks all fifty: none of them has a job left to hand out (all
// complete), the costliest tick that hands out nothing.
void BM_UpdateJobsFiftyDownloads(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    Bracklin::Initialize();
    DownloadManager& manager = DownloadsTest::Manager();
    StartFiftyPackages(manager, Home() + "/bench-update", false);
    for (auto _ : state) manager.UpdateJobs();
    state.counters["downloads"] = double(manager.GetDownloadCount());
    Bracklin::Uninitialize();
}
BENCHMARK(BM_UpdateJobsFiftyDownloads)->Unit(benchmark::kMicrosecond);

void BM_GetProgressForFiftyPids(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    Bracklin::Initialize();
    DownloadManager& manager = DownloadsTest::Manager();
    const std::vector<SString> ids = StartFiftyPackages(manager, Home() + "/bench-progress", true);
    double progress = 0;
    int64_t done = 0, total = 0;
    bool checking = false;
    for (auto _ : state)
    {
        manager.GetProgressForPids(ids, progress, done, total, checking);
        benchmark::DoNotOptimize(progress);
    }
    state.counters["ids"] = double(ids.size());
    Bracklin::Uninitialize();
}
BENCHMARK(BM_GetProgressForFiftyPids)->Unit(benchmark::kMicrosecond);

// The whole package, from the first tick to its last file in place; the
// argument is the pause between ticks in milliseconds (33: the panel's
// timer) and, with it, the number of files (the panel's rate is timed on
// 300 of them).
void BM_PackageOfSmallFilesOneHandOutPerTick(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    const int tickMs = int(state.range(0));
    const int files = int(state.range(1));
    TestTools::LoopbackServer server;
    TestTools::LoopbackServer::Reply reply;
    reply.bodySize = 4096;
    server.AddReply(reply);
    int run = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Bracklin::Initialize();
        DownloadManager& manager = DownloadsTest::Manager();
        DownloadsTest::Package package;
        package.webLocation = server.URL("");
        package.folderName = Numbered("Big", ++run);
        for (int f = 0; f < files; ++f) package.files.push_back({Numbered("", f, ".wav")});
        const std::string folder = Home() + "/bench-package";
        const std::string path = DownloadsTest::WritePackage(folder + "/" + package.folderName + ".qvfdownload", package);
        manager.StartNewDownloads(SString(path.c_str()), SString((folder + "/dl").c_str()), SString());
        auto download = manager.GetDownloadsWithPID(SString(path.c_str()));
        state.ResumeTiming();
        while (!download->AreAllDownloadsComplete())
        {
            manager.UpdateJobs();
            if (tickMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(tickMs));
            else std::this_thread::yield();
        }
        state.PauseTiming();
        download = nullptr;
        Bracklin::Uninitialize();
        state.ResumeTiming();
    }
    state.counters["files"] = files;
}
BENCHMARK(BM_PackageOfSmallFilesOneHandOutPerTick)
    ->Args({0, 2000})
    ->Args({33, 300})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
