// Cost of the vintage sampler model: ns per stereo frame of a voice (the
// frame goes through both channels, one hold clock and one ring tick).

#include "SP1200Model.h"
#include "VAccelerate.h"
#include "VDSPLibrary.h"
#include "VHostArchitecture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// The CPU information and the two libraries are initialised before the model is made, and Reset
// comes after the rate and block size are set.
void BM_SP1200ModelStereoFrame(benchmark::State& state)
{
    VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
    VFoundation::VAccelerate::Initialize();
    VDSP::InitializeLibrary();
    SP1200Model model;
    model.SetSampleRate(44100.0f, 44100.0f, 1);
    model.SetBlockSize(32);
    model.Reset();
    constexpr int kFrames = 512;
    std::vector<float> in(2 * kFrames), out(2 * kFrames);
    // Frames are interleaved: frame i lies at 2i and 2i + 1, with the same sine value in both. A
    // step of 0.05 radians is about 351 Hz at 44,100 Hz.
    for (int i = 0; i < kFrames; ++i)
        in[2 * i] = in[2 * i + 1] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    for (auto _ : state)
    {
        for (int i = 0; i < kFrames; ++i)
            model.Process(&in[2 * i], &out[2 * i]);
        benchmark::DoNotOptimize(out.data());
    }
    // One item is one stereo frame, so the reported rate counts frames; a billion divided by it
    // gives nanoseconds per frame.
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SP1200ModelStereoFrame);

// Goes through the overload that takes and returns a single value, with the same sine as the
// stereo case in one channel.
void BM_SP1200ModelMonoSample(benchmark::State& state)
{
    VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
    VFoundation::VAccelerate::Initialize();
    VDSP::InitializeLibrary();
    SP1200Model model;
    model.SetSampleRate(44100.0f, 44100.0f, 1);
    model.Reset();
    constexpr int kFrames = 512;
    std::vector<float> in(kFrames), out(kFrames);
    for (int i = 0; i < kFrames; ++i)
        in[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    for (auto _ : state)
    {
        for (int i = 0; i < kFrames; ++i)
            out[i] = model.Process(in[i]);
        // Makes the compiler treat the output as used, so the processing loop isn't removed.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SP1200ModelMonoSample);

} // namespace
