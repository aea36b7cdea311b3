// Loading a one-minute 24-bit stereo WAV to planar floats, and writing it.
#include "VFoundationLibrary.h"
#include "VRiffWav.h"
#include "VSound.h"
#include "VAudioLibrary.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace VAudio;

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kFrames = kRate * 60;

std::string BenchPath(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/torva-bench-" + std::to_string(getpid()) + "-" + name;
}

VObjectRef<VAudioBuffer> MakeMinute()
{
    VObjectRef<VAudioBuffer> buffer = VAudioBuffer::NewTyped();
    buffer->Init(VAudioBuffer::kAudioFormatFloat, 2, kFrames, kRate, 32, true, 0, true);
    float* p = buffer->MutableChanDataAsFloat32s(0);
    for (unsigned i = 0; i < kFrames * 2; ++i)
        p[i] = static_cast<float>(std::sin(i * 0.001) * 0.8);
    return buffer;
}

const std::string& MinuteFile()
{
    static const std::string path = [] {
        // As the instrument starts: the host facts pick the vector paths.
        VFoundation::InitializeLibrary(false);
        InitializeLibrary();
        const std::string p = BenchPath("minute.wav");
        VSound sound;
        sound.SetAudioBuffer(MakeMinute());
        sound.SaveToFile(p.c_str(), VAudioBuffer::kAudioFormatInt, 24);
        return p;
    }();
    return path;
}

// The planar load: each second is spread to the channels as it is read.
void BM_LoadMinuteToPlanarFloats(benchmark::State& state)
{
    const std::string& path = MinuteFile();
    for (auto _ : state)
    {
        VSound sound;
        std::atomic<float> progress{0};
        std::atomic<bool> abort{false};
        if (!sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0, false))
            state.SkipWithError("load failed");
        sound.GetAudioBuffer()->SetInterleaved(false);
        benchmark::DoNotOptimize(sound.GetAudioBuffer()->ChanDataAsFloat32s(1));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 2 * sizeof(float));
}
BENCHMARK(BM_LoadMinuteToPlanarFloats)->Unit(benchmark::kMillisecond);

// The same samples through an interleaved load and a second, planar block.
void BM_LoadMinuteInterleavedThenPlanar(benchmark::State& state)
{
    const std::string& path = MinuteFile();
    for (auto _ : state)
    {
        VSound sound;
        std::atomic<float> progress{0};
        std::atomic<bool> abort{false};
        if (!sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0))
            state.SkipWithError("load failed");
        sound.GetAudioBuffer()->SetInterleaved(false);
        benchmark::DoNotOptimize(sound.GetAudioBuffer()->ChanDataAsFloat32s(1));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 2 * sizeof(float));
}
BENCHMARK(BM_LoadMinuteInterleavedThenPlanar)->Unit(benchmark::kMillisecond);

void BM_WriteMinuteAs24Bit(benchmark::State& state)
{
    VFoundation::InitializeLibrary(false);
    InitializeLibrary();
    VObjectRef<VAudioBuffer> buffer = MakeMinute();
    buffer->SetInterleaved(false);
    const std::string path = BenchPath("written.wav");
    for (auto _ : state)
    {
        // Each save makes a new file: truncating the last one is the file
        // system's work, not the writer's, so it happens outside the timing.
        state.PauseTiming();
        std::remove(path.c_str());
        state.ResumeTiming();
        VSound sound;
        sound.SetAudioBuffer(buffer);
        if (!sound.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 24))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 2 * 3);
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteMinuteAs24Bit)->Unit(benchmark::kMillisecond);

} // namespace
