// The editor's idle call in a real X window (its own Xvfb) with nothing
// to do: drain, a tick when due, no damage to paint.
#include "QuietStart.h"
#include "VST2Interface.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
// Last: the X headers define None.
#include "XServerFixture.h"

namespace {

void BM_IdleEditorInAnXWindow(benchmark::State& state)
{
    TorvaTest::XvfbServer& server = TorvaTest::XvfbServer::Shared();
    if (!server.Running()) return state.SkipWithError(server.Problem().c_str());
    static void* library = [] {
        return TorvaBench::Quietly([] { return dlopen(TORVA2_BINARY, RTLD_NOW | RTLD_LOCAL); });
    }();
    auto entry = library ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"))
                         : nullptr;
    if (!entry) return state.SkipWithError("no bundle");
    AEffect* effect = entry(&TorvaBench::Host);
    TorvaTest::XTestClient client;
    const Window parent = client.MakeWindow(0, 0, 1024, 680);
    effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f);
    // The first paints done, then the idle has nothing to do.
    for (int i = 0; i < 50; ++i) effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    for (auto _ : state) effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_IdleEditorInAnXWindow)->Unit(benchmark::kMicrosecond);

} // namespace
