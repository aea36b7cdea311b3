// The editor in a real X window (its own Xvfb): the idle call with nothing
// to do (drain, a tick when due, no damage to paint), and edit open to the
// first paint.
#include "QuietStart.h"
#include "VST2Interface.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
// Last: the X headers define None.
#include "XServerFixture.h"

namespace {

AEffect* OpenInstance()
{
    static void* library = [] {
        return TorvaBench::Quietly([] { return dlopen(TORVA2_BINARY, RTLD_NOW | RTLD_LOCAL); });
    }();
    auto entry = library ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"))
                         : nullptr;
    return entry ? entry(&TorvaBench::Host) : nullptr;
}

void BM_IdleEditorInAnXWindow(benchmark::State& state)
{
    TorvaTest::XvfbServer& server = TorvaTest::XvfbServer::Shared();
    if (!server.Running()) return state.SkipWithError(server.Problem().c_str());
    AEffect* effect = OpenInstance();
    if (!effect) return state.SkipWithError("no bundle");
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

// Edit open builds the editor and makes the child window; the first idle
// paints the whole window and puts it on screen.
void BM_EditOpenToFirstPaint(benchmark::State& state)
{
    TorvaTest::XvfbServer& server = TorvaTest::XvfbServer::Shared();
    if (!server.Running()) return state.SkipWithError(server.Problem().c_str());
    AEffect* effect = OpenInstance();
    if (!effect) return state.SkipWithError("no bundle");
    TorvaTest::XTestClient client;
    const Window parent = client.MakeWindow(0, 0, 1024, 680);
    for (auto _ : state)
    {
        effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f);
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        state.PauseTiming();
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
        client.Sync();
        state.ResumeTiming();
    }
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_EditOpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
