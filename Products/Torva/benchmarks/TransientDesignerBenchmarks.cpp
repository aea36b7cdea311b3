// Cost of the envelope shaper node: ns per stereo frame at 512-frame blocks
// and 44.1 kHz, steady and with every parameter moving each block.

#include "EffectBenchmarkFixture.h"
#include "Startup.h"

namespace {

constexpr int kEnvelopeShaper = 12;

void BM_EnvelopeShaper(benchmark::State& state)
{
    static const bool started = [] {
        Torva2Startup::Start(); // registers the effect type
        return true;
    }();
    benchmark::DoNotOptimize(started);
    VDSPBench::RunEffectNode(state, kEnvelopeShaper, state.range(0) != 0);
}
BENCHMARK(BM_EnvelopeShaper)->ArgName("moving")->Arg(0)->Arg(1);

} // namespace
