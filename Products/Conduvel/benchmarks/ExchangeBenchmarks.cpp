// The exchange's audio path: one push with 1, 4 and 16 consumers, one pull,
// and a soak with every consumer on a thread of its own.

#include "Producer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace Conduvel2;

namespace {

struct Setup
{
    Setup(int consumers, int32_t frames) : left(static_cast<size_t>(frames), 0.25f), right(left), out(left), out2(left)
    {
        for (int i = 0; i < consumers; ++i)
        {
            this->consumers.push_back(std::make_unique<Consumer>(i + 1));
            producer.PushConnectionRequest(true, this->consumers.back().get());
        }
        producer.ProcessConnectionRequests();
    }
    Producer producer{1, 32};
    std::vector<std::unique_ptr<Consumer>> consumers;
    std::vector<float> left, right, out, out2;
};

using Clock = std::chrono::steady_clock;

void BM_Push(benchmark::State& state)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    Setup s(static_cast<int>(state.range(1)), frames);
    const int pushesPerRing = kRingFrames / frames - 1;
    int pushes = 0;
    for (auto _ : state)
    {
        if (++pushes == pushesPerRing)
        {
            s.producer.ResyncConsumers(); // nobody pulls here: keep them in sync, untimed
            pushes = 0;
        }
        const auto start = Clock::now();
        s.producer.Push(s.left.data(), s.right.data(), frames);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (s.consumers[0]->IsOutOfSync()) state.SkipWithError("a consumer went out of sync");
}
BENCHMARK(BM_Push)->ArgsProduct({{32, 256, 512, 1024}, {1, 4, 16}})->UseManualTime();

void BM_Pull(benchmark::State& state)
{
    const int32_t frames = static_cast<int32_t>(state.range(0));
    Setup s(1, frames);
    Consumer& consumer = *s.consumers[0];
    for (auto _ : state)
    {
        s.producer.Push(s.left.data(), s.right.data(), frames);
        const auto start = Clock::now();
        const int32_t n = consumer.Pull(s.out.data(), s.out2.data(), frames);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(n);
    }
    if (consumer.IsOutOfSync()) state.SkipWithError("the consumer went out of sync");
}
BENCHMARK(BM_Pull)->Arg(32)->Arg(256)->Arg(512)->Arg(1024)->UseManualTime();

// 10^4 to 10^7 blocks of 64 frames, 8 consumers each pulling on its own
// thread; the producer waits while any consumer is more than three quarters
// of a ring behind.
void BM_Soak(benchmark::State& state)
{
    constexpr int kConsumers = 8;
    constexpr int32_t kFrames = 64;
    // Three quarters of a ring: a busy machine may stall a consumer for a
    // while, but a host would never let the producer run a ring ahead.
    constexpr int32_t kAheadLimit = kRingFrames * 3 / 4;
    const int64_t blocks = state.range(0);
    for (auto _ : state)
    {
        Setup s(kConsumers, kFrames);
        std::atomic<bool> stop{false};
        std::atomic<int64_t> pulled{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < kConsumers; ++c)
            threads.emplace_back([&, c] {
                std::vector<float> l(kFrames), r(kFrames);
                Consumer& consumer = *s.consumers[static_cast<size_t>(c)];
                int64_t mine = 0;
                while (!stop.load(std::memory_order_relaxed) || consumer.GetAvailable() >= kFrames)
                {
                    if (consumer.Pull(l.data(), r.data(), kFrames) == kFrames)
                        ++mine;
                    else
                        std::this_thread::yield();
                }
                pulled.fetch_add(mine);
            });
        const uint64_t retriesBefore = Consumer::CountRetries();
        for (int64_t b = 0; b < blocks; ++b)
        {
            for (auto& c : s.consumers)
                while (c->GetAvailable() > kAheadLimit && !c->IsOutOfSync()) std::this_thread::yield();
            s.producer.Push(s.left.data(), s.right.data(), kFrames);
        }
        stop = true;
        for (auto& t : threads) t.join();
        int outOfSync = 0;
        for (auto& c : s.consumers) outOfSync += c->IsOutOfSync() ? 1 : 0;
        state.counters["out_of_sync"] = outOfSync;
        state.counters["retries_per_block"] =
            static_cast<double>(Consumer::CountRetries() - retriesBefore) / static_cast<double>(blocks);
        state.counters["blocks_pulled"] = static_cast<double>(pulled.load());
    }
}
BENCHMARK(BM_Soak)->Arg(10000)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
