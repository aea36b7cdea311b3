// The editor's small pieces on a root without a window: a logo tick and
// draw with its base cached at 50 x 50, the undo notice's tick and its
// Display, and opening the edit box over a slider.
#include "ConversionFunctions.h"
#include "CtrlSlider.h"
#include "OffscreenGraphicsContext.h"
#include "HeadlessRoot.h"
#include "QuietStart.h"
#include "TorvaLogo.h"
#include "UndoDisplay.h"

#include <benchmark/benchmark.h>

namespace {

using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

using PieceBench = TorvaBench::HeadlessRoot;

// The root is built on the first call and kept for the process, so the cases below share it; what
// one leaves on the root is still there for the next.
PieceBench& Bench()
{
    static PieceBench bench("/tmp/torva-pieces-bench");
    return bench;
}

void BM_LogoTickAndDrawBaseCached50(benchmark::State& state)
{
    PieceBench& bench = Bench();
    VObjectRef<TorvaLogo> logo = TorvaLogo::NewTyped();
    logo->SetDrawingCacheUID(SString("TorvaLogoBench"));
    logo->Init(0, TRect<int>(0, 0, 50, 50), bench.root.get());
    VCtrl::OffscreenGraphicsContext offscreen;
    float level = 0.0f;
    for (auto _ : state)
    {
        // Steps by 0.05 and returns to 0 once it has reached 1, so no two successive iterations
        // set the same level.
        level = level >= 1.0f ? 0.0f : level + 0.05f;
        logo->SetLevel(level);
        // Begun and ended inside the timing, so the figure holds the surface's set-up and finish
        // as well as the draw.
        offscreen.StartDrawing(50, 50, 1.0f, 0, 0);
        logo->GetRenderer()->Draw(*offscreen.GetGraphicsContext(), logo.get());
        offscreen.StopDrawing();
    }
    bench.root->RemoveChild(logo.get());
}
BENCHMARK(BM_LogoTickAndDrawBaseCached50)->Unit(benchmark::kMicrosecond);

void BM_UndoNoticeTick(benchmark::State& state)
{
    PieceBench& bench = Bench();
    VObjectRef<UndoDisplay> notice = UndoDisplay::NewTyped();
    const SString name("Changed Gain on E 1");
    for (auto _ : state)
    {
        // True on the first pass, and again whenever ticking has left the notice without a parent.
        // Putting it back happens with the clock paused, so only ticks are timed.
        if (!notice->GetParent())
        {
            state.PauseTiming();
            notice->Init(0, TRect<int>(0, 0, 50, 20), bench.root.get(), nullptr);
            notice->Display(name, true);
            state.ResumeTiming();
        }
        notice->ATC_Tick();
    }
    notice->Dismiss();
}
BENCHMARK(BM_UndoNoticeTick)->Unit(benchmark::kMicrosecond);

void BM_UndoNoticeDisplay(benchmark::State& state)
{
    PieceBench& bench = Bench();
    VObjectRef<UndoDisplay> notice = UndoDisplay::NewTyped();
    notice->Init(0, TRect<int>(0, 0, 50, 20), bench.root.get(), nullptr);
    const SString name("Changed Gain on E 1");
    // From the second pass on, the notice is already showing, so this mostly times replacing a
    // shown text.
    for (auto _ : state) notice->Display(name, true);
    notice->Dismiss();
}
BENCHMARK(BM_UndoNoticeDisplay)->Unit(benchmark::kMicrosecond);

void BM_OpenEditBox(benchmark::State& state)
{
    PieceBench& bench = Bench();
    VObjectRef<VCtrl::CtrlSlider> slider = VCtrl::CtrlSlider::NewTyped();
    slider->Init(0, TRect<int>(100, 100, 120, 20), bench.root.get());
    slider->SetValue(0.5f);
    const ConversionFunctions decibels = ConversionFunctions::DecibelsConversion(SString("Level"));
    const ConversionFunctions::FinishEdit finish = [](const VCtrl::CtrlEvent&) {};
    // Each opening needs the previous box gone, so the box is hidden with the clock paused. The
    // finish callback is empty: no edited value goes back to the slider.
    for (auto _ : state)
    {
        decibels.StartEdit(bench.root.get(), slider.get(), finish);
        state.PauseTiming();
        bench.root->HideFieldEditBox();
        state.ResumeTiming();
    }
    bench.root->RemoveChild(slider.get());
}
BENCHMARK(BM_OpenEditBox)->Unit(benchmark::kMicrosecond);

} // namespace
