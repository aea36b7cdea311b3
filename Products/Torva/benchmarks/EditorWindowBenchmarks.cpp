// The editor in a real X window (its own Xvfb): the idle call with nothing
// to do (drain, a tick when due, no damage to paint), edit open to the first
// paint, a reopen alone, and the first open of a fresh instance (the window
// built from the skins).
#include "QuietStart.h"
#include "VST2Interface.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <functional>
// Last: the X headers define None.
#include "XServerFixture.h"

namespace {

// An instance and a parent window on the benchmarks' own Xvfb for the body;
// skipped without either.
void InAnXWindow(benchmark::State& state,
                 const std::function<void(AEffect*, TorvaTest::XTestClient&, Window)>& body)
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
    body(effect, client, client.MakeWindow(0, 0, 1400, 850));
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

void BM_IdleEditorInAnXWindow(benchmark::State& state)
{
    InAnXWindow(state, [&](AEffect* effect, TorvaTest::XTestClient&, Window parent) {
        effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f);
        // The first paints done, then the idle has nothing to do.
        for (int i = 0; i < 50; ++i) effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        for (auto _ : state) effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    });
}
BENCHMARK(BM_IdleEditorInAnXWindow)->Unit(benchmark::kMicrosecond);

// Edit open builds the editor and makes the child window; the first idle
// paints the whole window and puts it on screen.
void BM_EditOpenToFirstPaint(benchmark::State& state)
{
    InAnXWindow(state, [&](AEffect* effect, TorvaTest::XTestClient& client, Window parent) {
        for (auto _ : state)
        {
            effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f);
            effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
            state.PauseTiming();
            effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
            client.Sync();
            state.ResumeTiming();
        }
    });
}
BENCHMARK(BM_EditOpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// A reopen alone: the kept tree goes into a new child window; the paint
// waits for the next idle.
void BM_Reopen(benchmark::State& state)
{
    InAnXWindow(state, [&](AEffect* effect, TorvaTest::XTestClient& client, Window parent) {
        effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f);
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
        for (auto _ : state)
        {
            effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f);
            state.PauseTiming();
            effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
            client.Sync();
            state.ResumeTiming();
        }
    });
}
BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond)->Iterations(20);

// Each iteration a new instance: its first edit open builds the window from
// the root skin, announces the parameters and posts the start-up notices.
void BM_FirstEditOpen(benchmark::State& state)
{
    InAnXWindow(state, [&](AEffect* first, TorvaTest::XTestClient& client, Window parent) {
        auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(
            dlsym(dlopen(TORVA2_BINARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD), "VSTPluginMain"));
        (void)first;
        for (auto _ : state)
        {
            state.PauseTiming();
            AEffect* effect = entry(&TorvaBench::Host);
            state.ResumeTiming();
            effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f);
            state.PauseTiming();
            effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
            client.Sync();
            state.ResumeTiming();
        }
    });
}
BENCHMARK(BM_FirstEditOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
