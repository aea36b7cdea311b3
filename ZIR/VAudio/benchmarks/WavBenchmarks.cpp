// Loading a one-minute 24-bit stereo WAV or AIFF to planar floats, and
// writing it; loading a kit's short hits, beside libsndfile when it is there.
#include "VFoundationLibrary.h"
#include "VRiffWav.h"
#include "VSound.h"
#include "VSoundIOAiff.h"
#include "VSoundIORiffWav.h"
#include "VAudioLibrary.h"

#include <benchmark/benchmark.h>

#if TORVA_HAVE_SNDFILE
#include <sndfile.h>
#endif

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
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

void Start()
{
    // As the instrument starts: the host facts pick the vector paths.
    static const bool started = [] {
        VFoundation::InitializeLibrary(false);
        return InitializeLibrary();
    }();
    (void)started;
}

// The files this run wrote, removed when it ends.
std::vector<std::string>& Written()
{
    static std::vector<std::string> paths;
    static const int registered = std::atexit([] {
        for (const std::string& path : Written())
            std::remove(path.c_str());
    });
    (void)registered;
    return paths;
}

std::string SaveAs(const char* name, const VObjectRef<VAudioBuffer>& buffer)
{
    Start();
    const std::string p = BenchPath(name);
    Written().push_back(p);
    VSound sound;
    sound.SetAudioBuffer(buffer);
    sound.SaveToFile(p.c_str(), VAudioBuffer::kAudioFormatInt, 24);
    return p;
}

const std::string& MinuteFile()
{
    static const std::string path = SaveAs("minute.wav", MakeMinute());
    return path;
}

const std::string& MinuteAiff()
{
    static const std::string path = SaveAs("minute.aiff", MakeMinute());
    return path;
}

// The planar load: each second is spread to the channels as it is read.
void LoadMinute(benchmark::State& state, const std::string& path, VClass* reader)
{
    for (auto _ : state)
    {
        VSound sound(nullptr, reader);
        std::atomic<float> progress{0};
        std::atomic<bool> abort{false};
        if (!sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0, false))
            state.SkipWithError("load failed");
        sound.GetAudioBuffer()->SetInterleaved(false);
        benchmark::DoNotOptimize(sound.GetAudioBuffer()->ChanDataAsFloat32s(1));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 2 * sizeof(float));
}

void BM_LoadMinuteToPlanarFloats(benchmark::State& state)
{
    LoadMinute(state, MinuteFile(), VSoundIORiffWav::TheClass());
}
BENCHMARK(BM_LoadMinuteToPlanarFloats)->Unit(benchmark::kMillisecond);

void BM_LoadMinuteAiffToPlanarFloats(benchmark::State& state)
{
    LoadMinute(state, MinuteAiff(), VSoundIOAiff::TheClass());
}
BENCHMARK(BM_LoadMinuteAiffToPlanarFloats)->Unit(benchmark::kMillisecond);

// The 24-bit conversion alone: an open reader's planar float reads of the
// whole minute into the same warm channels. (A load adds the fresh pages of
// its buffer and, for AIFF, the whole-file read into memory its first read
// makes.)
template <class Reader>
void ReadMinute(benchmark::State& state, const std::string& path)
{
    Reader reader;
    if (!reader.Open(SString(path.c_str())))
    {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<float> left(kFrames), right(kFrames);
    float* runs[2] = {left.data(), right.data()};
    reader.ReadFloat32sPlanar(0, kFrames, runs, nullptr);
    for (auto _ : state)
    {
        if (reader.ReadFloat32sPlanar(0, kFrames, runs, nullptr) != kFrames)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(runs[1]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 2 * sizeof(float));
}

void BM_ReadMinute24BitToPlanarFloats_Wav(benchmark::State& state)
{
    ReadMinute<VSoundIORiffWav>(state, MinuteFile());
}
BENCHMARK(BM_ReadMinute24BitToPlanarFloats_Wav)->Unit(benchmark::kMillisecond);

void BM_ReadMinute24BitToPlanarFloats_Aiff(benchmark::State& state)
{
    ReadMinute<VSoundIOAiff>(state, MinuteAiff());
}
BENCHMARK(BM_ReadMinute24BitToPlanarFloats_Aiff)->Unit(benchmark::kMillisecond);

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

// ---- kit loading -------------------------------------------------------------

// A drum hit: 0.3 s of 24-bit stereo at 48 kHz.
constexpr unsigned kHitFrames = 14400;

const std::string& HitFile()
{
    static const std::string path = [] {
        VObjectRef<VAudioBuffer> buffer = VAudioBuffer::NewTyped();
        buffer->Init(VAudioBuffer::kAudioFormatFloat, 2, kHitFrames, kRate, 32, true, 0, true);
        float* p = buffer->MutableChanDataAsFloat32s(0);
        for (unsigned i = 0; i < kHitFrames * 2; ++i)
            p[i] = static_cast<float>(std::sin(i * 0.01) * std::exp(-double(i) * 0.0003) * 0.9);
        return SaveAs("hit.wav", buffer);
    }();
    return path;
}

// What the kit loader does per sample: a sound with the WAV reader, a
// chunked load straight to planar floats.
bool LoadHit(VSound& sound)
{
    std::atomic<float> progress{0};
    std::atomic<bool> abort{false};
    return sound.LoadFromFileChunked(HitFile().c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0,
                                     false);
}

// Warm: each load's memory is the last one's, freed and taken again.
void BM_LoadHitWarm(benchmark::State& state)
{
    HitFile();
    for (auto _ : state)
    {
        VSound sound(nullptr, VSoundIORiffWav::TheClass());
        if (!LoadHit(sound))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(sound.GetAudioBuffer()->ChanDataAsFloat32s(1));
    }
}
BENCHMARK(BM_LoadHitWarm)->Unit(benchmark::kMicrosecond);

// Fresh memory: as a kit loads, every hit stays in memory, so each load
// touches pages no load touched before. Batches are freed untimed.
constexpr size_t kBatch = 200;

// The minor page faults of the process so far.
long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_LoadHitFreshMemory(benchmark::State& state)
{
    HitFile();
    std::vector<std::unique_ptr<VSound>> kit;
    kit.reserve(kBatch);
    const long faults = PageFaults();
    for (auto _ : state)
    {
        auto sound = std::make_unique<VSound>(nullptr, VSoundIORiffWav::TheClass());
        if (!LoadHit(*sound))
            state.SkipWithError("load failed");
        kit.push_back(std::move(sound));
        if (kit.size() == kBatch)
        {
            state.PauseTiming();
            kit.clear();
            // The freed pages go back to the system, so the next batch's are new.
            malloc_trim(0);
            state.ResumeTiming();
        }
    }
    state.counters["faults"] =
        benchmark::Counter(double(PageFaults() - faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadHitFreshMemory)->Unit(benchmark::kMicrosecond);

#if TORVA_HAVE_SNDFILE
// The same file through libsndfile: open, read every frame as interleaved
// floats, close.
bool LoadHitWithSndfile(std::vector<float>& frames)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(HitFile().c_str(), SFM_READ, &info);
    if (!file)
        return false;
    frames.resize(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    return got == info.frames;
}

void BM_LoadHitWarm_Sndfile(benchmark::State& state)
{
    HitFile();
    for (auto _ : state)
    {
        std::vector<float> frames;
        if (!LoadHitWithSndfile(frames))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(frames.data());
    }
}
BENCHMARK(BM_LoadHitWarm_Sndfile)->Unit(benchmark::kMicrosecond);

void BM_LoadHitFreshMemory_Sndfile(benchmark::State& state)
{
    HitFile();
    std::vector<std::vector<float>> kit;
    kit.reserve(kBatch);
    for (auto _ : state)
    {
        std::vector<float> frames;
        if (!LoadHitWithSndfile(frames))
            state.SkipWithError("load failed");
        kit.push_back(std::move(frames));
        if (kit.size() == kBatch)
        {
            state.PauseTiming();
            kit.clear();
            malloc_trim(0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_LoadHitFreshMemory_Sndfile)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

// Loads the hit file a given number of times and exits, for counting the
// system calls of one load: strace -c -f <benchmarks> --hit-loads=N
// (the first run writes the file; count the difference of two counts).
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument.rfind("--hit-loads=", 0) == 0)
        {
            const long loads = std::atol(argument.c_str() + 12);
            HitFile();
            for (long n = 0; n < loads; ++n)
            {
                VSound sound(nullptr, VSoundIORiffWav::TheClass());
                if (!LoadHit(sound))
                    return 1;
            }
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
