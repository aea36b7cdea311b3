// Cost of the six modelled filter nodes (the slot's two nodes, one per
// channel): ns per stereo frame at 512-frame blocks and 44.1 kHz, steady and
// with every parameter moving each block, and silence after a burst.

#include "EffectBenchmarkFixture.h"

namespace VDSPBench {

namespace {

void BM_ModelledFilterNode(benchmark::State& state)
{
    RunEffectNode(state, static_cast<int>(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_ModelledFilterNode)->ArgNames({"type", "moving"})->ArgsProduct({{31, 32, 33, 34, 35, 36}, {0, 1}});

void BM_ModelledFilterSilenceAfterBurst(benchmark::State& state)
{
    SilenceAfterBurst(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ModelledFilterSilenceAfterBurst)->ArgName("type")->DenseRange(31, 36)->Iterations(3);

} // namespace

} // namespace VDSPBench
