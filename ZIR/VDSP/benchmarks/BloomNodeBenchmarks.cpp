// Cost of the "Bloom" node per delay model: ns per stereo frame at
// 512-frame blocks and 44.1 kHz, steady and with every parameter but the
// model moving each block; silence after a burst; the memory of one voice
// and the time of its first PrepareStream, which allocates and zeroes the
// line off the audio thread.

#include "EffectBenchmarkFixture.h"
#include "VDSPBloom.h"

#include <chrono>
#include <memory>

namespace VDSPBench {

namespace {

constexpr int kBloom = 45;

// state.range(0): the model (0 digital, 1 BBD, 2 tape); range(1): moving.
void BM_BloomNode(benchmark::State& state)
{
    EffectBenchFixture f(kBloom);
    const float model = 0.5f * static_cast<float>(state.range(0));
    const bool moving = state.range(1) != 0;
    f.SetParameter(VDSP::VDSPBloom::kDelayModel, model);
    f.SetParameter(VDSP::VDSPBloom::kFeedback, 0.6f);
    f.SetParameter(VDSP::VDSPBloom::kDelayTone, 0.5f);
    int block = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            f.MoveEveryParameter(++block);
            f.SetParameter(VDSP::VDSPBloom::kDelayModel, model);
        }
        f.Process();
    }
    state.counters["per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * f.BlockLength());
}
BENCHMARK(BM_BloomNode)->ArgNames({"model", "moving"})->ArgsProduct({{0, 1, 2}, {0, 1}});

void BM_BloomSilenceAfterBurst(benchmark::State& state)
{
    const float model = 0.5f * static_cast<float>(state.range(0));
    SilenceAfterBurst(state, kBloom,
                      [model](EffectBenchFixture& f)
                      {
                          f.SetParameter(VDSP::VDSPBloom::kDelayModel, model);
                          f.SetParameter(VDSP::VDSPBloom::kFeedback, 0.8f);
                      });
}
BENCHMARK(BM_BloomSilenceAfterBurst)->ArgName("model")->DenseRange(0, 2)->Iterations(2);

void BM_BloomPrepareStream(benchmark::State& state)
{
    EffectBenchFixture f(kBloom);
    double bytes = 0.0;
    for (auto _ : state)
    {
        auto voice = std::make_unique<VDSP::VDSPBloom::Voice>();
        const auto start = std::chrono::steady_clock::now();
        voice->PrepareStream(&f.Info());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The line's rings and every block-long work buffer.
        const double block = f.Info().maxBlockLength;
        bytes = double(sizeof(VDSP::VDSPBloom::Voice)) +
                double(voice->m_buffer.m_ring[0].Size() + voice->m_buffer.m_ring[1].Size()) * sizeof(float) +
                block * sizeof(float) * (4 + 2 * 5 + 2 * 2 + 2 + 1);
    }
    state.counters["voice_MB"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_BloomPrepareStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

} // namespace VDSPBench
