// The audio-file cache: a lookup by path among 1000 cached files, the
// editor tick's unload pass with nothing to drop, and a 100 MB stereo 24-bit
// WAV loaded on a job thread while the bundle's audio block runs on its own
// thread (its longest block is reported beside the 11.6 ms deadline).
#include "AudioFileManager.h"
#include "StderrCapture.h"
#include "VAudioLibrary.h"
#include "VFoundationLibrary.h"
#include "VST2TestHost.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 1000;

// The static's initialiser runs once, so each caller gets the same folder. The library
// initialisation is tied to it: the cache and the large file both ask for the folder before a WAV
// is written or loaded.
std::string TempFolder()
{
    static const std::string folder = [] {
        // mkdtemp writes the chosen name over the Xs, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/torva-cache-bench-XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        VFoundation::InitializeLibrary(false);
        VAudio::InitializeLibrary();
        return std::string(name);
    }();
    return folder;
}

// held[i] is the file loaded from paths[i]. The references in held are what the unload benchmark
// relies on to keep its pass from dropping anything.
struct Cache
{
    AudioFileManager manager;
    std::vector<VObjectRef<AudioFile>> held;
    std::vector<std::string> paths;
};

// 1000 short WAV files, all cached and all held, as a full kit holds them.
Cache& TheCache()
{
    // Built on the first call, which the benchmarks make ahead of their timed loops, and never
    // deleted, so no destructor runs at exit.
    static Cache* cache = [] {
        auto* c = new Cache;
        const std::string folder = TempFolder();
        VAudio::VSound sound;
        sound.Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, 64, 1, 44100.0f);
        for (int i = 0; i < kFiles; ++i)
        {
            c->paths.push_back(folder + "/Kit/Hit " + std::to_string(i) + ".wav");
            // Only the first pass makes the folder, just before the first save needs it.
            if (i == 0) ::mkdir((folder + "/Kit").c_str(), 0700);
            sound.SaveToFile(c->paths.back().c_str(), VAudio::VAudioBuffer::kAudioFormatInt, 16);
            c->held.push_back(c->manager.LoadSample(SString(c->paths.back())));
            if (!c->held.back()) std::abort();
        }
        return c;
    }();
    return *cache;
}

void BM_LookupByPathAmong1000(benchmark::State& state)
{
    Cache& cache = TheCache();
    // The last entry: the walk goes through all of them.
    const SString path(cache.paths.back());
    for (auto _ : state) benchmark::DoNotOptimize(cache.manager.GetAudioFileWithNameFromCache(path));
}
BENCHMARK(BM_LookupByPathAmong1000)->Unit(benchmark::kMicrosecond);

// Same cache and same last path as the lookup above, so the two times compare directly.
void BM_LoadSampleCacheHitAmong1000(benchmark::State& state)
{
    Cache& cache = TheCache();
    const SString path(cache.paths.back());
    for (auto _ : state) benchmark::DoNotOptimize(cache.manager.LoadSample(path));
}
BENCHMARK(BM_LoadSampleCacheHitAmong1000)->Unit(benchmark::kMicrosecond);

void BM_UnloadSingleRefSamplesNothingToDrop(benchmark::State& state)
{
    Cache& cache = TheCache();
    for (auto _ : state) cache.manager.UnloadSingleRefSamples();
    // One check after the loop, outside the timing: the count must still be 1000 however many
    // passes ran.
    if (cache.manager.GetNumberOfCachedFiles() != kFiles) state.SkipWithError("a held file was dropped");
}
BENCHMARK(BM_UnloadSingleRefSamplesNothingToDrop)->Unit(benchmark::kMicrosecond);

// 100 MB of stereo 24-bit samples (about 6 minutes at 44.1 kHz), written by sox.
std::string LargeWav()
{
    // 16666667 frames x 2 channels x 3 bytes = 100000002 bytes of samples.
    const std::string path = [] {
        const std::string p = TempFolder() + "/Large.wav";
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::execl("/usr/bin/sox", "sox", "-r", "44100", "-c", "2", "-n", "-b", "24", "-t", "wavpcm", p.c_str(),
                    "synth", "16666667s", "sine", "220", "vol", "0.5", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The exit code means something only after a normal exit, hence the order of the tests. A
        // failed exec arrives here as 127 and gives the empty path, which the benchmark reports as
        // a skip.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? p : std::string();
    }();
    return path;
}

void BM_Load100MBStereo24BitWhileBlocksRun(benchmark::State& state)
{
    const std::string path = LargeWav();
    if (path.empty()) return state.SkipWithError("sox could not write the file");
    TorvaTest::VST2TestHost host;
    {
        TorvaTest::QuietStandardError quiet;
        if (!host.Load(TORVA2_BINARY) || !host.Instantiate()) return state.SkipWithError("no bundle");
        host.Start(44100.0f, 512);
    }
    std::atomic<bool> stop{false};
    // Only the audio thread writes this, so its separate load, max and store lose no update.
    std::atomic<int64_t> longest{0};
    std::atomic<int64_t> blocks{0};
    std::thread audio([&] {
        // Blocks at the host's pace: one every 11.6 ms of 512 frames.
        auto next = Clock::now();
        while (!stop.load())
        {
            const auto start = Clock::now();
            host.ProcessReplacing(512);
            const int64_t took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            longest.store(std::max(longest.load(), took));
            ++blocks;
            // Stepped from the previous deadline, not from now: 512 / 44100 s is 11610 us. After a
            // late block sleep_until returns at once until the pace is caught up.
            next += std::chrono::microseconds(11610);
            std::this_thread::sleep_until(next);
        }
    });
    for (auto _ : state)
    {
        // A new manager each time, so the load cannot be answered from the previous iteration's
        // cache.
        AudioFileManager manager;
        VObjectRef<AudioFile> file;
        std::thread job([&] { file = manager.LoadSample(SString(path)); });
        // The join also makes the job's write to file visible here. Thread start and join are part
        // of the measured time.
        job.join();
        if (!file || file->GetNumberOfFrames() != 16666667u)
        {
            // Leaves by break, not return: the audio thread still has to be joined, and destroying
            // a joinable std::thread terminates the program.
            state.SkipWithError("the file did not load whole");
            break;
        }
        state.PauseTiming();
        // This reference goes first, so that the cache's own is the one left for the unload pass,
        // and the memory is given back while the clock is paused.
        file = {};
        manager.UnloadSingleRefSamples();
        state.ResumeTiming();
    }
    stop = true;
    // Joined before the counters are read and before the host stops, since the thread calls into
    // the host until then.
    audio.join();
    state.counters["longest_block_us"] = static_cast<double>(longest.load());
    state.counters["blocks"] = static_cast<double>(blocks.load());
    TorvaTest::QuietStandardError quiet;
    host.Stop();
    host.Close();
    ::unlink(path.c_str());
}
// Real time, because the load runs on another thread while this one waits in join.
BENCHMARK(BM_Load100MBStereo24BitWhileBlocksRun)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
