// A wheel event through the root to a scroll container's content, and the
// bar's knob computed for offsets along the whole content.
#include "CtrlPanel.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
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

} // namespace
