// The waveform lane over a ten-minute 48 kHz file, 1200 pixels wide: the
// computation of its columns after a view change (target at most 0.5 ms)
// and a redraw at an unchanged width (target no allocation).
#include "AllocationCounter.h"
#include "AudioFile.h"
#include "GraphicsContext.h"
#include "IWaveDisplayChannelDelegate.h"
#include "VAudioBuffer.h"
#include "VAudioLibrary.h"
#include "WaveDisplayChannel.h"

#include <benchmark/benchmark.h>

namespace {

using VFoundation::VObjectRef;

// Times the column computation of a waveform lane and its repeated draw. Both benchmarks fetch one
// Lane through Shared(), whose constructor fills a buffer with noise, wraps it in an audio file,
// hands that to the lane and draws once. The lane is given WholeFile for its time and pixel
// conversions. Setup runs before either timing loop.
constexpr int kWidth = 1200;
constexpr float kRate = 48000.0f;
constexpr unsigned kFrames = 10u * 60u * 48000u;

// The whole file across the lane.
struct WholeFile : IWaveDisplayChannelDelegate
{
    // Pixel 0 is 0 s and pixel 1199 is 1199 * 28800000 / 48000 / 1199 = 600 s, so the divisor is
    // one less than the width.
    double ConvertXToTime(int x) const override { return static_cast<double>(x) * kFrames / kRate / (kWidth - 1); }
    // The cast truncates toward zero: 300 s gives 599.5, hence pixel 599.
    int ConvertTimeToX(double t) const override { return static_cast<int>(t * kRate * (kWidth - 1) / kFrames); }
    bool GetStartAndEndPositions(int& start, int& end, int&, int&, bool&) override
    {
        start = 10;
        end = kWidth - 10;
        return true;
    }
};

// Draws nothing: the lane's own work is measured.
struct NullContext : VCtrl::GraphicsContext
{
};

struct Lane
{
    Lane()
    {
        VAudio::InitializeLibrary();
        VObjectRef<VAudio::VAudioBuffer> buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
        buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 1, kFrames, kRate, 32, false, 0, true);
        float* data = buffer->MutableChanDataAsFloat32s(0);
        // The unsigned product wraps modulo 2^32, which is well defined, so the samples are the
        // same in every run. The remainder 0 to 2000 maps to -1.0 to 1.0: i = 1 leaves 1207, hence
        // about 0.207.
        for (unsigned i = 0; i < kFrames; ++i) data[i] = static_cast<float>((i * 2654435761u) % 2001u) / 1000.0f - 1.0f;
        file = VFoundation::MakeRef<AudioFile>();
        file->SetFileName(VFoundation::SString("/bench/ten-minutes.wav"));
        file->SetAudioBuffer(buffer);
        lane = VFoundation::MakeRef<WaveDisplayChannel>(&view);
        lane->SetRect(0, 0, kWidth, 80);
        lane->SetAudioFile(file.get(), 0);
        context.SetLocalUpdateRect({0, 0, kWidth, 80});
        // This draw keeps the allocations of a first draw out of the redraw count.
        lane->Draw(context);
    }
    // Declared before the lane, which holds its address, so it is destroyed after it.
    WholeFile view;
    VObjectRef<AudioFile> file;
    VObjectRef<WaveDisplayChannel> lane;
    NullContext context;
};

Lane& Shared()
{
    static Lane lane;
    return lane;
}

void BM_WaveLaneComputeTenMinutes(benchmark::State& state)
{
    Lane& l = Shared();
    for (auto _ : state)
    {
        l.lane->UpdateDisplay();
        l.lane->ComputeDataPositions();
        benchmark::DoNotOptimize(l.lane->GetMinimumPoints().data());
    }
}
BENCHMARK(BM_WaveLaneComputeTenMinutes)->Unit(benchmark::kMicrosecond);

void BM_WaveLaneRedrawUnchangedWidth(benchmark::State& state)
{
    Lane& l = Shared();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        l.lane->Draw(l.context);
        allocations += counter.Allocations();
    }
    // An average over the passes, so one allocation in 1000 redraws shows as 0.001, not as zero.
    state.counters["allocs_per_redraw"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WaveLaneRedrawUnchangedWidth)->Unit(benchmark::kMicrosecond);

} // namespace
