// One instance's costs with the bundle kept loaded: creation through
// VSTPluginMain (with the memory it adds), its close, and one idle editor
// tick.
#include "QuietStart.h"
#include "VST2Interface.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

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
