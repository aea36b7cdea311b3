// The log's push with eight threads pushing at once and the write-out of a
// full ring, in a private HOME; and the real product manager under an Xvfb of
// its own, from the start to its window shown.
#include <benchmark/benchmark.h>

#include "BenchmarkSupport.h"
#include "LogFile.h"

#include "LauncherProbe.h"
#include "XServerFixture.h"

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using LauncherProbe::Clock;
using LauncherProbe::Launcher;

using BracklinBenchmark::PrivateHome;

// Each round, eight threads push 30 lines each (the ring holds them all);
// the time is the mean push of the round; the main thread empties the ring
// between rounds, untimed.
void BM_AddStringToLogFileEightThreads(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    constexpr int kThreads = 8, kLines = 30;
    LogFile log;
    std::barrier<> start(kThreads + 1), done(kThreads + 1);
    std::atomic<bool> stop{false};
    std::vector<double> seconds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (;;)
            {
                start.arrive_and_wait();
                if (stop.load()) return;
                const auto begin = Clock::now();
                for (int i = 0; i < kLines; ++i) log.AddStringToLogFile("Scanning: /opt/Vendrasil/Torva2.vst");
                seconds[size_t(t)] = std::chrono::duration<double>(Clock::now() - begin).count();
                done.arrive_and_wait();
            }
        });
    for (auto _ : state)
    {
        start.arrive_and_wait();
        done.arrive_and_wait();
        double total = 0;
        for (double s : seconds) total += s;
        state.SetIterationTime(total / (kThreads * kLines));
        log.FlushLogFile();
    }
    stop.store(true);
    start.arrive_and_wait();
    for (std::thread& thread : threads) thread.join();
}
BENCHMARK(BM_AddStringToLogFileEightThreads)->UseManualTime()->Iterations(2000)->Unit(benchmark::kNanosecond);

void BM_FlushLogFileOfAFullRing(benchmark::State& state)
{
    if (!PrivateHome()) return state.SkipWithError("no private HOME");
    LogFile log;
    const std::string line(100, 'x');
    for (auto _ : state)
    {
        for (unsigned long i = 0; i < LogFile::kCapacity; ++i) log.AddStringToLogFile(line.c_str());
        const auto begin = Clock::now();
        log.FlushLogFile();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
}
BENCHMARK(BM_FlushLogFileOfAFullRing)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

void BM_BracklinStartToWindowShown(benchmark::State& state)
{
    if (!PrivateHome() || !TorvaTest::XvfbServer::Shared().Running()) return state.SkipWithError("no Xvfb");
    XSetErrorHandler(&IgnoreErrors);
    static Display* display = XOpenDisplay(nullptr);
    if (!display) return state.SkipWithError("no display");
    for (auto _ : state)
    {
        Launcher launcher(BRACKLIN_PROGRAM, {});
        Window window = 0;
        if (!LauncherProbe::WaitFor([&] { return (window = LauncherProbe::FindWindow(display, "Bracklin")) != 0; },
                                    10.0, 500))
            return state.SkipWithError("no window");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - launcher.Started()).count());
        LauncherProbe::AskToClose(display, window);
        if (launcher.Wait(10.0, 500) != 0) return state.SkipWithError("the run did not end cleanly");
    }
}
BENCHMARK(BM_BracklinStartToWindowShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
