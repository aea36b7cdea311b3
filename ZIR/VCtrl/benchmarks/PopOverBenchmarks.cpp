// One frame of a collapse panel folding: the bounds animation's step, which
// sets the rect, recomputes the header and re-places the children.
#include "Animation.h"
#include "AnimationCurves.h"
#include "CtrlCollapsePanel.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <memory>

using VCtrl::CtrlCollapsePanel;
using VFoundation::VObjectRef;

namespace {

void BM_CollapseAnimationFrame(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        VObjectRef<CtrlCollapsePanel> panel = CtrlCollapsePanel::NewTyped();
        panel->SetIconicTarget(VCtrl::Ctrl::Top);
        panel->SetRect(0, 0, 300, 400);
        for (int i = 0; i < 12; ++i)
        {
            auto child = VCtrl::CtrlPanel::NewTyped();
            child->Init(0, {10, 25 + 30 * i, 280, 25}, panel.get());
            child->SetBoundsResizeMode(3);
        }
        bool folding = true;
        auto animation = std::make_unique<VCtrl::CtrlBoundsAnimation>(
            panel.get(), VCtrl::TRect<int>(0, 0, 300, 20), 375.0f, &VCtrl::AnimationCurves::Logarithmic);
        for (auto _ : state)
        {
            animation->Advance(1000.0f / 30.0f);
            if (animation->IsFinished())
            {
                state.PauseTiming();
                folding = !folding;
                animation = std::make_unique<VCtrl::CtrlBoundsAnimation>(
                    panel.get(), VCtrl::TRect<int>(0, 0, 300, folding ? 20 : 400), 375.0f,
                    &VCtrl::AnimationCurves::Logarithmic);
                state.ResumeTiming();
            }
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_CollapseAnimationFrame);

} // namespace
