// Cost of the sweeping effects: ns per stereo frame at 512-frame blocks and
// 44.1 kHz, steady and with every parameter moving each block.

#include "DiodeShaper.h"
#include "EffectBenchmarkFixture.h"

namespace VDSPBench {

namespace {

constexpr int kFlanger = 16, kChorus = 17, kPhaser = 18, kFreqShifter = 25, kOstraChorus = 26, kPhaseArray = 27;

void BM_ModulationFXNode(benchmark::State& state)
{
    RunEffectNode(state, static_cast<int>(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_ModulationFXNode)
    ->ArgNames({"type", "moving"})
    ->ArgsProduct({{kFlanger, kChorus, kPhaser, kFreqShifter, kOstraChorus, kPhaseArray}, {0, 1}});

void BM_ModulationFXSilenceAfterBurst(benchmark::State& state)
{
    SilenceAfterBurst(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ModulationFXSilenceAfterBurst)
    ->ArgNames({"type"})
    ->Arg(kFlanger)
    ->Arg(kChorus)
    ->Arg(kPhaser)
    ->Arg(kFreqShifter)
    ->Arg(kOstraChorus)
    ->Arg(kPhaseArray)
    ->Iterations(1);

// The set-up cost of the modelled chorus's six tables (1024 diode solves).
void BM_ChorusTablesBuild(benchmark::State& state)
{
    VDSP::ChorusTable tables[VDSP::kChorusTables];
    for (auto _ : state)
    {
        VDSP::BuildChorusTables(tables);
        benchmark::DoNotOptimize(tables[0].m_values);
    }
}
BENCHMARK(BM_ChorusTablesBuild);

} // namespace

} // namespace VDSPBench
