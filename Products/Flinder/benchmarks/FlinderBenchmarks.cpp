// The sender's block through the built bundle (copy, time info, push) and
// the consumer client's pull against the library's own, with the real
// Conduvel2 bundle installed under a private root.

#include "BenchmarkInstall.h"
#include "ConduvelConsumerUser.h"
#include "ConduvelProducerUser.h"
#include "VST2TestHost.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using FlinderBenchmarks::InstallOnce;

void BM_FlinderProcessReplacing(benchmark::State& state)
{
    InstallOnce();
    TorvaTest::VST2TestHost host;
    if (!host.Load(FLINDER2_BINARY) || !host.Instantiate())
    {
        state.SkipWithError("no bundle");
        return;
    }
    host.Start(44100.0f, 512);
    host.TimeInfo().flags |= kVstTransportPlaying;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i) host.Input(c)[i] = 0.001f * static_cast<float>(i);
    for (auto _ : state)
    {
        host.ProcessReplacing(512);
        benchmark::DoNotOptimize(host.Output(0)[0]);
    }
    host.Stop();
}
BENCHMARK(BM_FlinderProcessReplacing);

// The same pull, through the client and through the bound function itself.
class RawConsumer : public ConduvelConsumerUser
{
public:
    int32_t RawPull(float* l, float* r, int32_t n) noexcept { return m_cdvl.CDVL_PullSamples(m_registry, m_object, l, r, n); }
};

struct Pair
{
    Pair()
    {
        InstallOnce();
        const VFoundation::SString path = ConduvelUser::GetConduvelLibraryPath();
        ok = producer.ConnectToCDVL(path) && consumer.ConnectToCDVL(path);
        consumer.UpdateProducerList();
        ok = ok && consumer.ConnectToProducerByIndex(0) == 0;
        producer.PushSamples(in.data(), in.data(), 512);
    }
    ConduvelProducerUser producer;
    RawConsumer consumer;
    std::vector<float> in = std::vector<float>(512, 0.5f), left = in, right = in;
    bool ok = false;
};

void BM_ConsumerPull(benchmark::State& state)
{
    const bool raw = state.range(0) != 0;
    Pair pair;
    if (!pair.ok)
    {
        state.SkipWithError("no library");
        return;
    }
    RawConsumer& consumer = pair.consumer;
    // Each round pushes the block it pulls: the two forms differ only in the pull.
    for (auto _ : state)
    {
        pair.producer.PushSamples(pair.in.data(), pair.in.data(), 64);
        if (raw)
            benchmark::DoNotOptimize(consumer.RawPull(pair.left.data(), pair.right.data(), 64));
        else
            benchmark::DoNotOptimize(pair.consumer.PullSamples(pair.left.data(), pair.right.data(), 64));
    }
}
BENCHMARK(BM_ConsumerPull)->Arg(0)->Arg(1)->ArgName("library");

} // namespace
