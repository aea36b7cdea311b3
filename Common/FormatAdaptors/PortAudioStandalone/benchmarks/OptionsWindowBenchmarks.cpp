// The preference windows over an off-screen root on the tests' delegates:
// opening one (skin, controls, tables), rebuilding a channel table of 64
// rows, and drawing the whole audio window.
#include <benchmark/benchmark.h>

#include "AudioOptionsWindow.h"
#include "CtrlRoot.h"
#include "FakeOptionsShells.h"
#include "MIDIOptionsWindow.h"
#include "OffscreenGraphicsContext.h"
#include "VCtrlLibrary.h"

namespace {

using VFoundation::MakeRef;
using VFoundation::VObjectRef;

// Ties the library's start-up to a constructor, so that a function-local static can run it.
struct Library
{
    Library() { VCtrl::InitializeLibrary(); }
};

VObjectRef<VCtrl::CtrlRoot> NewRoot(int width, int height)
{
    // Initialised on the first call only and before any root is made; later calls reuse it, so the
    // start-up falls in the first iteration of whichever benchmark runs first.
    static Library library;
    return MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, width, height), nullptr);
}

// Times the making of the root, the window and its controls together; the teardown is kept off the
// clock.
template <class Window, class Shell>
void OpenWindow(benchmark::State& state, int width, int height)
{
    // Declared before the loop because each window is given its address, so it outlives them all.
    Shell shell;
    for (auto _ : state)
    {
        VObjectRef<VCtrl::CtrlRoot> root = NewRoot(width, height);
        auto window = MakeRef<Window>(&shell);
        // The controls go straight into the given root, without InitialiseWindow, so no native
        // window counts towards the time.
        benchmark::DoNotOptimize(window->BuildControls(*root));
        state.PauseTiming();
        // The window's reference goes first, while the root its controls were built in still
        // stands; the root is then uninitialised before its own reference is dropped.
        window = nullptr;
        root->Uninitialize();
        root = nullptr;
        state.ResumeTiming();
    }
}
void BM_OpenAudioWindow(benchmark::State& state)
{
    OpenWindow<AudioOptionsWindow, OptionsTest::FakeAudioShell>(state, 320, 600);
}
BENCHMARK(BM_OpenAudioWindow)->Unit(benchmark::kMillisecond);

void BM_OpenMIDIWindow(benchmark::State& state)
{
    OpenWindow<MIDIOptionsWindow, OptionsTest::FakeMIDIShell>(state, 600, 400);
}
BENCHMARK(BM_OpenMIDIWindow)->Unit(benchmark::kMillisecond);

void BM_RebuildTableOf64Rows(benchmark::State& state)
{
    OptionsTest::FakeAudioShell shell;
    shell.outChannels = 126; // 63 pairs and all outputs
    VObjectRef<VCtrl::CtrlRoot> root = NewRoot(320, 600);
    auto window = MakeRef<AudioOptionsWindow>(&shell);
    window->BuildControls(*root);
    // The window and its controls are built once, outside the loop, so the time is that of the
    // table update alone, repeated on a table that already has its rows.
    for (auto _ : state) window->UpdateIOTable();
    window = nullptr;
    root->Uninitialize();
}
BENCHMARK(BM_RebuildTableOf64Rows)->Unit(benchmark::kMillisecond);

void BM_DrawAudioWindow(benchmark::State& state)
{
    OptionsTest::FakeAudioShell shell;
    VObjectRef<VCtrl::CtrlRoot> root = NewRoot(320, 600);
    auto window = MakeRef<AudioOptionsWindow>(&shell);
    window->BuildControls(*root);
    // One context serves every iteration; each pass brackets the root's draw with its own start
    // and stop, so their cost is part of the figure.
    VCtrl::OffscreenGraphicsContext offscreen;
    for (auto _ : state)
    {
        offscreen.StartDrawing(320, 600, 1.0f, 0, 0);
        root->Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
    }
    window = nullptr;
    root->Uninitialize();
}
BENCHMARK(BM_DrawAudioWindow)->Unit(benchmark::kMillisecond);

} // namespace
