// Cost of the comb filter's two nodes: ns per stereo frame at 512-frame
// blocks and 44.1 kHz, steady, with every parameter moving each block, and
// steady with the delay modulated by the input.

#include "EffectBenchmarkFixture.h"
#include "VFilterComb.h"

namespace VDSPBench {

namespace {

constexpr int kComb = 30;

void BM_CombFilterNode(benchmark::State& state) { RunEffectNode(state, kComb, state.range(0) != 0); }
BENCHMARK(BM_CombFilterNode)->ArgNames({"moving"})->Arg(0)->Arg(1);

void BM_CombFilterNodeModulated(benchmark::State& state)
{
    EffectBenchFixture f(kComb);
    f.SetParameter(VDSP::VFilterComb::kPM, 0.3f);
    f.SetParameter(VDSP::VFilterComb::kFM, 0.3f);
    for (auto _ : state) f.Process();
    state.counters["per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * f.BlockLength());
}
BENCHMARK(BM_CombFilterNodeModulated);

} // namespace

} // namespace VDSPBench
