// Downloads from a server on 127.0.0.1: a large block-wise transfer and the
// size and date query's round trip.
#include "CurlClient.h"
#include "LoopbackServer.h"
#include "PlatformHTTP.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>

namespace {

using TestTools::LoopbackServer;

const bool g_curl = VFoundation::Platform::HTTPGlobalInit();

// Counts CPU time of the calling thread alone, so work done on other threads of the process stays
// out of the client's share.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Takes the bytes the way a file download does, without keeping them.
class CountingClient : public VInternet::CurlClient
{
public:
    static size_t Write(char*, size_t size, size_t count, void* client)
    {
        // The pointer is read back as the CurlClient base and only then cast down, so the result
        // stays right even if the base does not sit at the start of the object.
        auto* self = static_cast<CountingClient*>(static_cast<CurlClient*>(client));
        // This comes before any counting: libcurl keeps a chunk refused with a pause and delivers
        // it again later, so counting it here would count it twice.
        if (self->PauseRequestedInWrite()) return CURL_WRITEFUNC_PAUSE;
        // The server makes its body before it answers: the rate counts from
        // the first byte.
        if (self->m_bytes == 0)
        {
            self->m_firstByte = std::chrono::steady_clock::now();
            self->m_cpuAtFirstByte = ThreadSeconds();
        }
        self->m_bytes += size * count;
        return size * count;
    }
    uint64_t m_bytes = 0;
    std::chrono::steady_clock::time_point m_firstByte;
    double m_cpuAtFirstByte = 0;
};

void BM_Download1GiB(benchmark::State& state)
{
    constexpr size_t kSize = size_t(1) << 30;
    LoopbackServer server;
    server.AddReply({.bodySize = kSize});
    for (auto _ : state)
    {
        CountingClient client;
        if (!client.InitMultiBlockDownload(server.URL("/big").c_str(), &CountingClient::Write))
        {
            state.SkipWithError("set-up failed");
            return;
        }
        // A failed block leaves the loop without setting done; the byte count checked after the
        // loop is what reports it.
        bool done = false;
        while (!done)
            if (!client.DoNextBlockInMultiBlockOperation(done)) break;
        client.FinalizeMultiBlockOperation();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - client.m_firstByte).count();
        if (client.m_bytes != kSize) state.SkipWithError("short transfer");
        // Decimal megabytes: 1073741824 bytes in 0.5 s give about 2147. Each pass overwrites both
        // counters, so the last one is reported.
        state.counters["MB_per_s"] = static_cast<double>(kSize) / wall / 1e6;
        state.counters["client_core_share_percent"] = (ThreadSeconds() - client.m_cpuAtFirstByte) / wall * 100.0;
    }
}
BENCHMARK(BM_Download1GiB)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetFileSizeRoundTrip(benchmark::State& state)
{
    LoopbackServer server;
    server.AddReply({.bodySize = 1000, .lastModified = "Wed, 21 Oct 2015 07:28:00 GMT"});
    // Made outside the loop, so building the client is not part of the measured time.
    VInternet::CurlClient client;
    for (auto _ : state)
    {
        int64_t size = 0;
        VFoundation::VDate date;
        if (!client.GetFileSize(server.URL("/f").c_str(), size, date)) state.SkipWithError("query failed");
    }
}
BENCHMARK(BM_GetFileSizeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
