// What a host's scan costs: dlopen of the bundle, one instance through
// VSTPluginMain, its close, dlclose (the binary unmapped each time).
#include "StderrCapture.h"
#include "VST2Interface.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Times a full load and unload of the plug-in, with a host callback that answers the version
// question with 2400 and all else with 0. The instance is closed before the library is unloaded,
// since its code lives there.
intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

using TorvaTest::QuietStandardError;

void BM_LoadInstantiateCloseUnload(benchmark::State& state)
{
    QuietStandardError quiet;
    for (auto _ : state)
    {
        // RTLD_NOW resolves all functions at load, so that cost is part of the figure.
        void* library = dlopen(TORVA2_BINARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
        {
            state.SkipWithError("dlopen failed");
            break;
        }
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
        AEffect* effect = entry ? entry(&Host) : nullptr;
        if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        dlclose(library);
        // After the unload the pointer is only compared with null, never followed.
        if (!effect)
        {
            state.SkipWithError("no instance");
            break;
        }
    }
}
BENCHMARK(BM_LoadInstantiateCloseUnload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
