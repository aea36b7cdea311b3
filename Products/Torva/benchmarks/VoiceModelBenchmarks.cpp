// What a voice pays per sub-block for its parameter rows and its mixing:
// the 42 effective values of a fully modulated layer, the gain and pan ramp
// and one aux send over 32 stereo samples. Each reports the allocations its
// body made (expected 0).
#include "AllocationCounter.h"
#include "AuxSendingObject.h"
#include "Layer.h"
#include "MixableObject.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// Each benchmark builds its object and buffers once and wraps the measured work in a lambda. That
// lambda first runs 100 times under an allocation counter, then again in the timed loop. Whatever
// it captures by reference carries over from the counting pass into the timing, so the timed calls
// start from warmed state.
constexpr int kBlock = 32;

struct Mixer : MixableObject, AuxSendingObject
{
};

// Returns the total over 100 calls, not a per-call figure: a body that allocates once per call
// yields 100. The counter is created after the caller's setup, so only the calls are measured.
template <class Body>
std::uint64_t CountAllocations(Body&& body)
{
    TorvaTest::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) body();
    return counter.Allocations();
}

void BM_Layer42ModulatedEffectiveValues(benchmark::State& state)
{
    Layer layer(0, 0, 0, nullptr, nullptr);
    // Starts at 1, so source 0 of each row keeps what the constructor gave it. The amounts differ
    // by source: source 3 gets 0.03.
    for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
        for (int c = 1; c < Defines::kNumberOfQuellixSources; ++c)
            layer.SetLayerParameter(static_cast<Layer::LayerParameters>(p), 0.01f * static_cast<float>(c),
                                    static_cast<Defines::QuellixSources>(c));
    alignas(32) float sources[Defines::kNumberOfQuellixSources];
    for (int c = 0; c < Defines::kNumberOfQuellixSources; ++c) sources[c] = c == 0 ? 1.0f : 0.5f;
    // Never reset between calls; handing it to DoNotOptimize keeps the compiler from dropping the
    // reads.
    float sum = 0.0f;
    auto body = [&] {
        for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
            sum += layer.GetModulatedParameterValue(static_cast<Layer::LayerParameters>(p), sources);
    };
    const std::uint64_t allocations = CountAllocations(body);
    for (auto _ : state)
    {
        body();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocs"] = double(allocations);
}
BENCHMARK(BM_Layer42ModulatedEffectiveValues)->Unit(benchmark::kNanosecond);

void BM_ProcessLinearGain(benchmark::State& state)
{
    const bool ramping = state.range(0) != 0;
    Mixer mixer;
    alignas(32) float left[kBlock], right[kBlock];
    for (int i = 0; i < kBlock; ++i) left[i] = right[i] = 0.25f;
    mixer.SetGain(0.6f);
    mixer.SetPan(0.3f);
    mixer.ResetLastGain();
    mixer.ResetLastPan();
    float target = 0.6f;
    auto body = [&] {
        // The exact float comparison holds because target only takes these two literals. Calls go
        // 0.7, 0.6, 0.7, so each one has a new gain to reach; without ramping the gain stays 0.6.
        if (ramping) mixer.SetGain(target = target == 0.6f ? 0.7f : 0.6f);
        mixer.ProcessLinearGain(left, right, kBlock);
        // Keeps the block from running off to zero or infinity.
        left[0] = right[0] = 0.25f;
    };
    const std::uint64_t allocations = CountAllocations(body);
    for (auto _ : state)
    {
        body();
        benchmark::DoNotOptimize(left);
    }
    state.counters["allocs"] = double(allocations);
}
BENCHMARK(BM_ProcessLinearGain)->Arg(1)->Arg(0)->ArgName("ramping")->Unit(benchmark::kNanosecond);

void BM_ProcessAuxSend(benchmark::State& state)
{
    Mixer mixer;
    alignas(32) float inL[kBlock], inR[kBlock], busL[kBlock] = {}, busR[kBlock] = {}, sL[kBlock], sR[kBlock];
    for (int i = 0; i < kBlock; ++i) inL[i] = inR[i] = 1e-6f;
    float level = 0.5f;
    auto body = [&] {
        // The first call sends 0.6, the next 0.5, so no two successive calls pass the same level.
        level = level == 0.5f ? 0.6f : 0.5f;
        mixer.ProcessAuxSend(1, inL, inR, busL, busR, sL, sR, level, kBlock, 1.0f / kBlock);
    };
    const std::uint64_t allocations = CountAllocations(body);
    for (auto _ : state)
    {
        body();
        benchmark::DoNotOptimize(busL);
    }
    state.counters["allocs"] = double(allocations);
}
BENCHMARK(BM_ProcessAuxSend)->Unit(benchmark::kNanosecond);

} // namespace
