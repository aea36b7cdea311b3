// Cost of the noise gate and drum dynamics nodes: ns per stereo frame at
// 512-frame blocks and 44.1 kHz, steady and with every parameter moving
// each block.

#include "EffectBenchmarkFixture.h"

namespace VDSPBench {

namespace {

constexpr int kNoiseGate = 11, kDrumDynamics = 13;

void BM_GateAndDrumDynamicsNode(benchmark::State& state)
{
    RunEffectNode(state, static_cast<int>(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_GateAndDrumDynamicsNode)
    ->ArgNames({"type", "moving"})
    ->Args({kNoiseGate, 0})
    ->Args({kNoiseGate, 1})
    ->Args({kDrumDynamics, 0})
    ->Args({kDrumDynamics, 1});

} // namespace

} // namespace VDSPBench
