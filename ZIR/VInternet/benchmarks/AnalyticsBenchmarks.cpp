// The usage-hit sender: what a submit costs its caller, and how long stopping
// takes with the endpoint accepting and never answering.
#include "AllocationCounter.h"
#include "Analytics.h"
#include "LoopbackServer.h"
#include "PlatformHTTP.h"
#include "VRegistry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using TestTools::LoopbackServer;
using VInternet::Analytics;

const bool g_curl = VFoundation::Platform::HTTPGlobalInit();

VFoundation::VRegistry& Registry()
{
    VFoundation::VRegistry::InitRegistryWithKeyRoot("com.Vendrasil.AnalyticsBenchmarks");
    return *VFoundation::VRegistry::GetApplicationRegistry();
}

// 1,000 hits into a fresh queue per run, so none meets a full ring.
void BM_SubmitHit(benchmark::State& state)
{
    Registry().WriteStringForKey("AnalyticsBatchURL", "");
    Analytics::StartThread();
    uint64_t allocations = 0;
    int i = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        Analytics::SubmitHit("Torva2", "2.0.0.1", "instance.create.preferences", "number-of-undo-stages", i++);
        allocations += counter.Allocations();
    }
    Analytics::StopThread();
    state.counters["allocations/hit"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
}
BENCHMARK(BM_SubmitHit)->Iterations(1000)->Repetitions(20)->ReportAggregatesOnly(true);

void BM_StopThreadWithTheNetworkDown(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A stalled connection holds the server: a fresh one each time.
        LoopbackServer server;
        LoopbackServer::Reply never;
        never.stall = true;
        server.AddReply(never);
        Registry().WriteStringForKey("AnalyticsBatchURL", server.URL("/batch").c_str());
        Analytics::StartThread();
        Analytics::SubmitHit("Torva2", "2.0", "offline", "first", -1);
        while (server.CountRequests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int i = 0; i < 100; ++i) Analytics::SubmitHit("Torva2", "2.0", "offline", "queued", i);
        const auto start = std::chrono::steady_clock::now();
        Analytics::StopThread();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        server.Stop();
    }
    Registry().WriteStringForKey("AnalyticsBatchURL", "");
}
BENCHMARK(BM_StopThreadWithTheNetworkDown)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
