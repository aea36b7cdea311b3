// Cost of the "Delay" node: ns per stereo frame at 512-frame blocks and
// 44.1 kHz, steady and with every parameter moving each block (the time
// keeps retiming, so the interpolating path runs); silence after a burst;
// the memory of one voice and the time of its first PrepareStream, which
// allocates and zeroes the rings off the audio thread.

#include "EffectBenchmarkFixture.h"
#include "VDelayStereo.h"

#include <chrono>
#include <memory>

namespace VDSPBench {

namespace {

constexpr int kDelay = 15;

void BM_DelayNode(benchmark::State& state) { RunEffectNode(state, kDelay, state.range(0) != 0); }
BENCHMARK(BM_DelayNode)->ArgName("moving")->Arg(0)->Arg(1);

void BM_DelaySilenceAfterBurst(benchmark::State& state) { SilenceAfterBurst(state, kDelay); }
BENCHMARK(BM_DelaySilenceAfterBurst)->Iterations(3);

void BM_DelayPrepareStream(benchmark::State& state)
{
    EffectBenchFixture f(kDelay);
    double bytes = 0.0;
    for (auto _ : state)
    {
        auto voice = std::make_unique<VDSP::VDelayStereo::Voice>();
        const auto start = std::chrono::steady_clock::now();
        voice->PrepareStream(&f.Info());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bytes = double(sizeof(VDSP::VDelayStereo::Voice)) +
                double(voice->m_ring[0].Size() + voice->m_ring[1].Size()) * sizeof(float);
    }
    state.counters["voice_MB"] = bytes / (1024.0 * 1024.0);
    state.counters["max_rate"] = f.Info().maxSampleRate;
}
BENCHMARK(BM_DelayPrepareStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

} // namespace VDSPBench
