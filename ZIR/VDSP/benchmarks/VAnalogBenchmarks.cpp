// Cost of the analogue shaping tables: solving all fifteen (the build does it
// for the start-up constants; init for others), and one lookup per input over
// a block of inputs spread across the whole range.

#include "VAnalog.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_VAnalogInit(benchmark::State& state)
{
    const float* d = VDSP::VAnalog::kDefaults;
    for (auto _ : state)
    {
        VDSP::VAnalog::init(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VAnalogInit)->Unit(benchmark::kMillisecond);

void BM_VAnalogLookup(benchmark::State& state)
{
    VDSP::VAnalog::InitializeDefault();
    constexpr int kCount = 4096;
    std::vector<float> x(kCount);
    for (int i = 0; i < kCount; ++i)
        x[static_cast<size_t>(i)] = -40.0f + 80.0f * static_cast<float>(i * 2654435761u % kCount) / kCount;
    for (auto _ : state)
    {
        // Four sums, so the adds do not chain the lookups.
        float sum[4] = {};
        for (int i = 0; i < kCount; i += 4)
            for (int k = 0; k < 4; ++k)
                sum[k] += VDSP::VAnalog::Lookup(VDSP::VAnalog::ms_mooglim_tab, x[static_cast<size_t>(i + k)]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VAnalogLookup);

} // namespace
