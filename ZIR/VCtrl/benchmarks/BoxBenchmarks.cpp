// A layout box of 64 children resized, a 16 x 8 pad matrix resized 100
// times, and one click on a 16-button group from the root's hit test to the
// group's event.
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlLayoutBox.h"
#include "CtrlMatrix.h"
#include "CtrlRoot.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

using VCtrl::Ctrl;
using VFoundation::VObjectRef;

namespace {

// The inner block makes the box and the child references go away before UninitializeLibrary runs.
// All 64 children are added before the timed loop, so the loop pays for layout and not for setup.
void BM_LayoutBoxOf64Resized(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto box = VCtrl::CtrlLayoutBox::NewTyped();
        box->SetRect(0, 0, 640, 40);
        box->SetSpacing(2, 2, 2, 2, 2, false);
        // AddChild is handed a raw pointer, so this vector keeps a reference to each child until
        // the block ends.
        std::vector<VObjectRef<Ctrl>> children;
        for (int i = 0; i < 64; ++i)
        {
            children.push_back(Ctrl::NewTyped());
            box->AddChild(children.back().get());
        }
        int width = 640;
        // Flipping the lowest bit gives 641, 640, 641 and so on, so each call brings a width that
        // differs from the last and is a real resize.
        for (auto _ : state) box->SetRect(0, 0, width ^= 1, 40);
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_LayoutBoxOf64Resized)->Unit(benchmark::kMicrosecond);

void BM_PadMatrix16x8Resized100Times(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto matrix = VCtrl::CtrlMatrix::NewTyped();
        matrix->SetRect(0, 0, 800, 400);
        // Eight rows by sixteen columns make 128 cells, one for each button added below. Change
        // the counts together.
        matrix->SetNumberOfRowsAndColumns(8, 16);
        std::vector<VObjectRef<Ctrl>> pads;
        for (int i = 0; i < 128; ++i)
        {
            pads.push_back(VCtrl::CtrlButton::NewTyped());
            matrix->AddChild(pads.back().get());
        }
        // One iteration is 100 resizes, from 800 x 400 up to 899 x 499, and the reported time
        // covers them all. The next iteration drops back to 800 x 400, which is again a change of
        // size.
        for (auto _ : state)
            for (int i = 0; i < 100; ++i) matrix->SetRect(0, 0, 800 + i, 400 + i);
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_PadMatrix16x8Resized100Times)->Unit(benchmark::kMillisecond);

// Counts the events it hears, so that the click benchmark can tell whether its clicks had an
// effect.
class Sink : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const VCtrl::CtrlEvent&) override { ++heard; }
    int heard = 0;
};

// Move, press and release on the next button, so that every click chooses anew.
void BM_ClickOnA16ButtonGroup(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 640, 40), nullptr);
        auto group = VCtrl::CtrlButtonGroup::NewTyped();
        group->Init(0, {0, 0, 640, 40}, root.get());
        std::vector<VObjectRef<VCtrl::CtrlButton>> buttons;
        for (int i = 0; i < 16; ++i)
        {
            buttons.push_back(VCtrl::CtrlButton::NewTyped());
            buttons.back()->Init(i, {0, 0, 10, 10}, nullptr);
            group->AddChild(buttons.back().get());
        }
        Sink sink;
        group->AddListener(&sink, VCtrl::CtrlEvent::eValueChanged);
        int i = 1; // button 0 is chosen already: a click on it is refused
        for (auto _ : state)
        {
            // The x steps through the centres of sixteen columns of 40: 60 for i = 1, 620 for i =
            // 15, then 20 for i = 16. This relies on the group spreading its buttons over its
            // width of 640 and not on the 10 x 10 rectangles given to Init.
            const VCtrl::TPoint<int> p{(i++ % 16) * 40 + 20, 20};
            root->OnMouseMove(p, 0);
            root->OnMouseLButtonDown(p, 0);
            root->OnMouseLButtonUp(p, 0);
        }
        // Without this check a click that misses the buttons would still give a time, and a
        // misleadingly short one. It proves one event at least, not one per click.
        if (sink.heard == 0) state.SkipWithError("no event reached the group's listener");
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ClickOnA16ButtonGroup)->Unit(benchmark::kMicrosecond);

} // namespace
