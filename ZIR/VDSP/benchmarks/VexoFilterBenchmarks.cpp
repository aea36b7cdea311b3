// Cost of the classic Vexo filter node: ns per stereo frame at 512-frame
// blocks and 44.1 kHz, steady and with every parameter moving each block.

#include "EffectBenchmarkFixture.h"

namespace VDSPBench {

namespace {

constexpr int kVexo = 37;

void BM_VexoFilterNode(benchmark::State& state) { RunEffectNode(state, kVexo, state.range(0) != 0); }
BENCHMARK(BM_VexoFilterNode)->ArgNames({"moving"})->Arg(0)->Arg(1);

} // namespace

} // namespace VDSPBench
