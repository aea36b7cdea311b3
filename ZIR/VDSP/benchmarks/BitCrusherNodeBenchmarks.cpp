// Cost of the "Bit Crusher" node: ns per stereo frame at 512-frame blocks
// and 44.1 kHz, steady and with every parameter moving each block; silence
// after a burst.

#include "EffectBenchmarkFixture.h"

namespace VDSPBench {

namespace {

constexpr int kBitCrusher = 23;

void BM_BitCrusherNode(benchmark::State& state) { RunEffectNode(state, kBitCrusher, state.range(0) != 0); }
BENCHMARK(BM_BitCrusherNode)->ArgName("moving")->Arg(0)->Arg(1);

void BM_BitCrusherSilenceAfterBurst(benchmark::State& state) { SilenceAfterBurst(state, kBitCrusher); }
BENCHMARK(BM_BitCrusherSilenceAfterBurst)->Iterations(3);

} // namespace

} // namespace VDSPBench
