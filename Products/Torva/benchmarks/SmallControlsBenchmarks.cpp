// The shared small controls on a root without a window: one flashing
// button's tick, and a whole timer pass with and without 100 stopped ones
// (stopped buttons are not in the pass, so the two should match).
#include "CStaticTimer.h"
#include "FlashingButton.h"
#include "HeadlessRoot.h"
#include "QuietStart.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

using ControlsBench = TorvaBench::HeadlessRoot;

ControlsBench& Bench()
{
    static ControlsBench bench("/tmp/torva-small-controls-bench");
    return bench;
}

void BM_FlashingButtonTick(benchmark::State& state)
{
    ControlsBench& bench = Bench();
    VObjectRef<FlashingButton> button = FlashingButton::NewTyped();
    button->SetText(SString("REC"));
    button->SetDrawingCacheUID(SString("FlashBench"));
    button->Init(0, TRect<int>(0, 0, 70, 30), bench.root.get());
    button->DoStartFlashing();
    for (auto _ : state) button->ATC_Tick();
    button->DoStopFlashing();
    bench.root->RemoveChild(button.get());
}
BENCHMARK(BM_FlashingButtonTick)->Unit(benchmark::kMicrosecond);

// A timer pass with `range(0)` stopped buttons in the root.
void BM_TimerPassWithStoppedButtons(benchmark::State& state)
{
    ControlsBench& bench = Bench();
    std::vector<VObjectRef<FlashingButton>> buttons;
    for (int i = 0; i < state.range(0); ++i)
    {
        buttons.push_back(FlashingButton::NewTyped());
        buttons.back()->Init(0, TRect<int>(i % 10 * 40, i / 10 * 20, 40, 20), bench.root.get());
        buttons.back()->DoStartFlashing();
        buttons.back()->DoStopFlashing();
    }
    for (auto _ : state) VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    for (const auto& button : buttons) bench.root->RemoveChild(button.get());
}
BENCHMARK(BM_TimerPassWithStoppedButtons)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
