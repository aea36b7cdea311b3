// Cost of the layer envelope per sample with bent curves on all three
// stages, in 32-sample blocks as the voice runs it, and of the length-bound
// envelope.

#include "AHREnvelope.h"
#include "Envelope.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct BentLayer final : EnvelopeLayerValues
{
    float values[kNumberOfEnvelopeParameters] = {0.2f, 0.2f, 0.6f, 0.1f, 0.2f, 0.9f, 0.2f, 0.8f};
    float GetEnvelopeBaseValue(bool, EnvelopeParameter which) const noexcept override { return values[which]; }
    float GetModulatedEnvelopeValue(bool, EnvelopeParameter which, const float* s) const noexcept override
    {
        return values[which] * s[0];
    }
    int GetEnvelopePlaybackMode() const noexcept override { return 0; }
    bool GetEnvTracksPitch() const noexcept override { return false; }
};

void BM_EnvelopeProcessCurved(benchmark::State& state)
{
    BentLayer layer;
    Envelope e;
    e.SetSampleRate(44100.0f, 44100.0f, 1);
    e.Initialize(&layer, 1000, true, 1.0f);
    float out[32];
    long samples = 0;
    for (auto _ : state)
    {
        // A whole note: attack, decay, hold and release, all bent.
        e.DoNoteOn();
        while (e.Process(out, 32))
            samples += 32;
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(samples);
}
BENCHMARK(BM_EnvelopeProcessCurved)->Unit(benchmark::kMillisecond);

void BM_AHREnvelopeProcess(benchmark::State& state)
{
    BentLayer layer;
    const float sources[29] = {1.0f};
    const float offsets[8] = {};
    float values[8];
    AHREnvelope e;
    e.SetSampleRate(44100.0f, 44100.0f, 1);
    e.Initialize(layer, 44100, true, sources, offsets, values, 1.0f);
    float out[32];
    long samples = 0;
    for (auto _ : state)
    {
        e.DoNoteOn();
        while (e.Process(out, 32))
            samples += 32;
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(samples);
}
BENCHMARK(BM_AHREnvelopeProcess)->Unit(benchmark::kMillisecond);

} // namespace
