// One instance's costs with the bundle kept loaded: creation through
// VSTPluginMain (with the memory it adds), its close, start-up to the first
// tenth of a second of audio, and one idle editor tick.
#include "QuietStart.h"
#include "VST2Interface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using TorvaBench::Host;

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

AEffect* (*Entry())(audioMasterCallback)
{
    static void* library = [] {
        return TorvaBench::Quietly([] { return dlopen(TORVA2_BINARY, RTLD_NOW | RTLD_LOCAL); });
    }();
    return library ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain")) : nullptr;
}

void Close(AEffect* effect)
{
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void BM_CreateInstance(benchmark::State& state)
{
    auto entry = Entry();
    if (!entry) return state.SkipWithError("no bundle");
    long added = 0;
    for (auto _ : state)
    {
        const long before = ResidentKilobytes();
        AEffect* effect = entry(&Host);
        added = ResidentKilobytes() - before;
        state.PauseTiming();
        Close(effect);
        state.ResumeTiming();
    }
    state.counters["resident_kB_added"] = static_cast<double>(added);
}
BENCHMARK(BM_CreateInstance)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CloseInstance(benchmark::State& state)
{
    auto entry = Entry();
    if (!entry) return state.SkipWithError("no bundle");
    for (auto _ : state)
    {
        state.PauseTiming();
        AEffect* effect = entry(&Host);
        state.ResumeTiming();
        Close(effect);
    }
}
BENCHMARK(BM_CloseInstance)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What a host does before a new instance is heard: create it, set its rate
// and block, switch it on and render 0.1 s in blocks of 512. CPU time counts
// every thread of the process.
void BM_StartToFirstBlock(benchmark::State& state)
{
    auto entry = Entry();
    if (!entry) return state.SkipWithError("no bundle");
    constexpr int kBlock = 512;
    constexpr int kBlocks = 10; // 5,120 frames at 48 kHz
    std::vector<std::vector<float>> buffers;
    std::vector<float*> inputs, outputs;
    for (auto _ : state)
    {
        AEffect* effect = entry(&Host);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        state.PauseTiming();
        const auto channels = static_cast<size_t>(std::max(effect->numInputs, 0) + std::max(effect->numOutputs, 0));
        buffers.assign(channels, std::vector<float>(kBlock, 0.0f));
        inputs.clear();
        outputs.clear();
        for (size_t c = 0; c < channels; ++c)
            (c < static_cast<size_t>(std::max(effect->numInputs, 0)) ? inputs : outputs).push_back(buffers[c].data());
        state.ResumeTiming();
        for (int b = 0; b < kBlocks; ++b) effect->processReplacing(effect, inputs.data(), outputs.data(), kBlock);
        state.PauseTiming();
        effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        Close(effect);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstBlock)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(3.0);

void BM_IdleEditorTick(benchmark::State& state)
{
    auto entry = Entry();
    if (!entry) return state.SkipWithError("no bundle");
    AEffect* effect = entry(&Host);
    int window = 0;
    effect->dispatcher(effect, effEditOpen, 0, 0, &window, 0.0f); // the housekeeping thread rests
    for (auto _ : state) effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    Close(effect);
}
BENCHMARK(BM_IdleEditorTick)->Unit(benchmark::kMicrosecond);

} // namespace
