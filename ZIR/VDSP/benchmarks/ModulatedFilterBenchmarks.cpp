// Cost of the modulated filter node: ns per stereo frame at 512-frame
// blocks and 44.1 kHz, steady and with every parameter moving each block.

#include "EffectBenchmarkFixture.h"

namespace VDSPBench {

namespace {

constexpr int kModulated = 29;

void BM_ModulatedFilterNode(benchmark::State& state) { RunEffectNode(state, kModulated, state.range(0) != 0); }
BENCHMARK(BM_ModulatedFilterNode)->ArgNames({"moving"})->Arg(0)->Arg(1);

} // namespace

} // namespace VDSPBench
