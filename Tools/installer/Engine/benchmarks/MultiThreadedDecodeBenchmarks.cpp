// A decode-bound payload (content files made by the flac tool) copied with
// "[wave]" by the ordinary folder copy and by the multi-threaded one, on
// tmpfs; the multi-threaded run also reports its peak resident memory above
// the start and the bound of servers x (work buffer + largest file). Both
// report the process's processor time (all threads) and minor page faults
// per copy beside the wall time. Run it pinned, e.g. `taskset -c 0-7`: the
// servers follow the processors the process may use.
#include "CopyDirectoryInstruction.h"
#include "MultiThreadedCopyDirectoryInstruction.h"
#include "TmpfsFolder.h"
#include "VHostArchitecture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using InstallerBenchmarks::TmpfsFolder;

constexpr int kFiles = 48;
constexpr int kSeconds = 6;
constexpr int kChannels = 2;
constexpr int kRate = 44100;

// A folder of content files: one noisy, hard-to-predict file made by sox and
// the flac tool, copied.
std::string ContentFolder(const std::string& name, const std::string& seconds, int files)
{
    const std::string root = TmpfsFolder();
    const std::string folder = root + "/" + name;
    std::filesystem::create_directories(folder);
    const std::string wav = root + "/" + name + ".wav";
    const std::string coded = root + "/" + name + ".zoqca";
    const std::string make = "/usr/bin/sox -n -r " + std::to_string(kRate) + " -b 24 -c " + std::to_string(kChannels) +
                             " '" + wav + "' synth " + seconds + " pinknoise gain -3 && /usr/bin/flac -s -f -o '" +
                             coded + "' '" + wav + "'";
    if (std::system(make.c_str()) != 0) std::abort();
    for (int i = 0; i < files; ++i) std::filesystem::copy_file(coded, folder + "/k" + std::to_string(i) + ".zoqca");
    std::filesystem::remove(wav);
    return folder;
}

// The payload, once per run.
const std::string& Payload()
{
    static const std::string folder = ContentFolder("payload", std::to_string(kSeconds), kFiles);
    return folder;
}

long StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::char_traits<char>::length(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
    return 0;
}

struct Usage
{
    double cpuMs = 0.0;
    double minorFaults = 0.0;
};

Usage ProcessUsage()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return {ms(u.ru_utime) + ms(u.ru_stime), double(u.ru_minflt)};
}

// The peak resident size starts again from the current one.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

template <class Copy>
void RunCopy(benchmark::State& state)
{
    const std::string source = Payload();
    const std::string out = TmpfsFolder() + "/decoded";
    double peakMiB = 0.0;
    Usage used;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        ResetPeak();
        const long before = StatusKiB("VmRSS:");
        const Usage start = ProcessUsage();
        state.ResumeTiming();
        {
            auto copy = VFoundation::MakeRef<Copy>((source + ", " + out + ", [wave]").c_str());
            copy->PrepareWeight();
            if (!copy->Execute()) state.SkipWithError("copy failed");
        }
        const Usage end = ProcessUsage();
        used.cpuMs += end.cpuMs - start.cpuMs;
        used.minorFaults += end.minorFaults - start.minorFaults;
        peakMiB = std::max(peakMiB, double(StatusKiB("VmHWM:") - before) / 1024.0);
    }
    const double largestFile = double(std::filesystem::file_size(source + "/k0.zoqca"));
    // The bound's work buffer holds 32-bit samples (the decode's own holds
    // packed 24-bit ones).
    const double workBuffer = double(kSeconds) * kRate * kChannels * 4.0;
    const double servers = VFoundation::VHostArchitecture::ProcessorCount();
    state.counters["servers"] = servers;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["cpu_ms"] = used.cpuMs / double(state.iterations());
    state.counters["minor_faults"] = used.minorFaults / double(state.iterations());
    state.counters["bound_MiB"] = servers * (workBuffer + largestFile) / (1024.0 * 1024.0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
    std::filesystem::remove_all(out);
}

void BM_DecodePayloadSingleThreaded(benchmark::State& state)
{
    RunCopy<CCopyDirectoryInstruction>(state);
}
BENCHMARK(BM_DecodePayloadSingleThreaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DecodePayloadMultiThreaded(benchmark::State& state)
{
    RunCopy<CMultiThreadedCopyDirectoryInstruction>(state);
}
BENCHMARK(BM_DecodePayloadMultiThreaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The two copies one after the other in each iteration: on a shared machine
// the ratio of a pair is steadier than that of two separate runs. The
// reported time is the multi-threaded copy's; speed_up is the median of the
// pairs' ratios, cpu_ratio the median of the processor time the two spent
// (all threads, the servers' start and stop included), and processors the
// median of how many the multi-threaded copy had on average (its processor
// time over its wall time): on a loaded machine that, not the copy, caps the
// speed-up.
void BM_DecodePayloadSpeedUpInPairs(benchmark::State& state)
{
    const std::string source = Payload();
    const std::string out = TmpfsFolder() + "/paired";
    const std::string arguments = source + ", " + out + ", [wave]";
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    std::vector<double> processors;
    double singleMs = 0.0;
    double multiMs = 0.0;
    double singleCpuMs = 0.0;
    double multiCpuMs = 0.0;
    struct Timed
    {
        double ms;
        double cpuMs;
    };
    const auto timed = [&](auto copy) {
        std::filesystem::remove_all(out);
        const Usage used = ProcessUsage();
        const auto start = std::chrono::steady_clock::now();
        copy->PrepareWeight();
        const bool done = copy->Execute();
        copy = nullptr;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!done) state.SkipWithError("copy failed");
        return Timed {ms, ProcessUsage().cpuMs - used.cpuMs};
    };
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    for (auto _ : state)
    {
        const Timed single = timed(VFoundation::MakeRef<CCopyDirectoryInstruction>(arguments.c_str()));
        const Timed multi = timed(VFoundation::MakeRef<CMultiThreadedCopyDirectoryInstruction>(arguments.c_str()));
        state.SetIterationTime(multi.ms / 1e3);
        singleMs += single.ms;
        multiMs += multi.ms;
        singleCpuMs += single.cpuMs;
        multiCpuMs += multi.cpuMs;
        ratios.push_back(single.ms / multi.ms);
        cpuRatios.push_back(multi.cpuMs / single.cpuMs);
        processors.push_back(multi.cpuMs / multi.ms);
    }
    const double iterations = double(state.iterations());
    state.counters["speed_up"] = median(ratios);
    state.counters["cpu_ratio"] = median(cpuRatios);
    state.counters["processors"] = median(processors);
    state.counters["single_ms"] = singleMs / iterations;
    state.counters["multi_ms"] = multiMs / iterations;
    state.counters["single_cpu_ms"] = singleCpuMs / iterations;
    state.counters["multi_cpu_ms"] = multiCpuMs / iterations;
    std::filesystem::remove_all(out);
}
BENCHMARK(BM_DecodePayloadSpeedUpInPairs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

// What the multi-threaded road costs beyond the decoding: one tiny content
// file per server, so the time is mostly the servers' making, starting and
// stopping and the hand-off of the jobs.
void BM_DecodeServersStartAndStop(benchmark::State& state)
{
    static const std::string source = ContentFolder("tiny", "0.01", VFoundation::VHostArchitecture::ProcessorCount());
    const std::string out = TmpfsFolder() + "/tiny-out";
    const std::string arguments = source + ", " + out + ", [wave]";
    for (auto _ : state)
    {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        state.ResumeTiming();
        auto copy = VFoundation::MakeRef<CMultiThreadedCopyDirectoryInstruction>(arguments.c_str());
        copy->PrepareWeight();
        if (!copy->Execute()) state.SkipWithError("copy failed");
    }
    std::filesystem::remove_all(out);
}
BENCHMARK(BM_DecodeServersStartAndStop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

} // namespace
