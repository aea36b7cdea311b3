// A wheel event through the root to a scroll container's content, the
// bar's knob computed for offsets along the whole content, and ten idle
// seconds of a container whose overlaid bars have faded out.
#include "CtrlPanel.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

using VCtrl::CtrlRoot;
using VCtrl::TRect;
using VFoundation::VObjectRef;

namespace {

void BM_WheelThroughScrollContainer(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 400, 400), nullptr);
        auto container = VCtrl::CtrlScrollContainer::NewTyped();
        container->Init(1, {0, 0, 400, 400}, root.get());
        auto content = VCtrl::CtrlPanel::NewTyped();
        content->SetRect(0, 0, 400, 20000);
        container->SetScrollingControl(content.get());
        container->UpdateVerticalScrollDelta(20.0f);
        float step = -1.0f;
        for (auto _ : state) {
            benchmark::DoNotOptimize(root->OnMouseWheel({100, 100}, step, 0));
            // Down to the end and back, so the knob keeps moving.
            if (container->GetVerticalScrollBar()->GetKnobRect().y == 0) step = -1.0f;
            if (content->Y() + content->Height() <= 400) step = 1.0f;
        }
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_WheelThroughScrollContainer);

void BM_ScrollBarComputeKnobRect(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto bar = VCtrl::CtrlScrollBar::NewTyped();
        bar->SetRect(0, 0, 12, 400);
        bar->SetViewPortRect({0, 0, 400, 400});
        int offset = 0;
        for (auto _ : state) {
            bar->SetBackingRect({0, -offset, 400, 100000});
            benchmark::DoNotOptimize(bar->GetKnobRect());
            offset = offset >= 99600 ? 0 : offset + 997;
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ScrollBarComputeKnobRect);

// 300 passes of the user-interface tick (10 s on the driver's clock) after a
// wheel faded both overlaid bars in and out again: nothing should redraw.
void BM_IdleSoakOfFadedScrollContainer(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 400, 400), nullptr);
        VCtrl::TestSupport::RootDriver drive(*root);
        auto container = VCtrl::CtrlScrollContainer::NewTyped();
        container->Init(1, {0, 0, 400, 400}, root.get());
        auto content = VCtrl::CtrlPanel::NewTyped();
        content->SetRect(0, 0, 2000, 20000);
        container->SetScrollingControl(content.get());
        drive.Wheel({100, 100}, -1.0f);
        drive.Hold(VCtrl::CtrlEvent::kShift).Wheel({100, 100}, -1.0f);
        drive.Hold(0);
        drive.Pump(10);
        if (container->GetVerticalScrollBar()->GetAlpha() < 1.0f) state.SkipWithError("the bar did not fade in");
        drive.Pump(50); // a second of rest, then out
        if (container->GetVerticalScrollBar()->GetAlpha() > 0.0f) state.SkipWithError("the bar did not fade out");
        int64_t invalidations = 0;
        for (auto _ : state) {
            const int before = root->InvalidationCount();
            drive.Pump(300);
            invalidations += root->InvalidationCount() - before;
        }
        state.counters["invalidations"] = benchmark::Counter(static_cast<double>(invalidations));
        state.counters["vbar_alpha"] = container->GetVerticalScrollBar()->GetAlpha();
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_IdleSoakOfFadedScrollContainer)->Unit(benchmark::kMicrosecond);

} // namespace
