// The HTTP client against a server on 127.0.0.1: a worker waiting on a stalled
// server, a large upload and a small request.
#include "FileUploader.h"
#include "LoopbackServer.h"
#include "PlatformHTTP.h"
#include "VURL.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using TestTools::LoopbackServer;

const bool g_curl = VFoundation::Platform::HTTPGlobalInit();

double ThreadCPUSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The process id in the name keeps two runs at once from writing the same file. The caller removes
// it.
std::string MakeFile(const char* name, size_t size)
{
    const std::string path = std::string("/tmp/torva-bench-") + std::to_string(::getpid()) + "-" + name;
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, 'x');
    // The last write is clipped to what is left: a size of 1000 makes one write of 1000 bytes, and
    // 100 MiB makes 100 full blocks.
    for (size_t written = 0; written < size; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
    return path;
}

// A high-water mark for the whole process, in KiB on Linux. It never falls, so a difference shows
// only growth past the earlier peak.
long PeakRSSKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The share of one core an upload worker uses while the server holds back
// its answer for 2 s.
void BM_UploadWaitingOnStalledServer(benchmark::State& state)
{
    const std::string path = MakeFile("stall", 1000);
    for (auto _ : state)
    {
        LoopbackServer server;
        server.AddReply({.stall = true});
        VInternet::FileUploader uploader;
        uploader.UploadDataInBlocksInit(path.c_str(), server.URL("/u").c_str());
        // Both clocks start after Init, so opening the file and setting up the request do not
        // count towards the share.
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCPUSeconds();
        bool done = false;
        // The server stalls, so the 2 s bound is what normally ends this loop.
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
            uploader.UploadDataInBlocksNextBlock(done);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // CPU time over wall time: 0.02 s of CPU in 2 s gives 1 percent, while a loop that spins
        // without waiting would come near 100.
        state.counters["cpu_share_percent"] = (ThreadCPUSeconds() - cpuStart) / wall * 100.0;
        server.Stop();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_UploadWaitingOnStalledServer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Upload100MB(benchmark::State& state)
{
    const size_t size = 100u << 20;
    const std::string path = MakeFile("big", size);
    LoopbackServer server;
    // The peak memory covers the server object too, as it lives in this process; a kept 100 MiB
    // body would drown the uploader's own growth.
    server.AddReply({.body = "ok", .keepBody = false});
    const long rssBefore = PeakRSSKiB();
    for (auto _ : state)
    {
        VInternet::FileUploader uploader;
        uploader.UploadDataInBlocksInit(path.c_str(), server.URL("/u").c_str());
        bool done = false;
        // Ends on completion or on the first failed block; Finalize then decides whether the
        // upload counts as a success.
        while (!done && uploader.UploadDataInBlocksNextBlock(done)) {}
        if (!uploader.UploadDataInBlocksFinalize()) state.SkipWithError("upload failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(PeakRSSKiB() - rssBefore) / 1024.0;
    std::remove(path.c_str());
}
BENCHMARK(BM_Upload100MB)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmallPost(benchmark::State& state)
{
    LoopbackServer server;
    server.AddReply({.body = "{\"ok\":true}"});
    // Built once, so the timed loop covers the request and not the making of the address.
    const std::string url = server.URL("/batch");
    for (auto _ : state)
    {
        auto data = VInternet::VURL::GetContentsOfURL(url.c_str(), nullptr, "v=1&t=event&ec=Usage", nullptr);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_SmallPost)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
