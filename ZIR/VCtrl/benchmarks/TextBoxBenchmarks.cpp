// A key press in the shared field until the text box's character event, a
// tap of the tap tempo, and one step of a value-box drag.
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "CtrlTextBox.h"
#include "CtrlValueBox.h"
#include "TapTempo.h"
#include "Torva2_EditBox.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <X11/keysym.h>

namespace {

// Feeds key events straight to the platform field behind the popup edit box, so no window system
// takes part. The listener on the text box shows that they came all the way through.
void BM_KeyPressToTextBoxCharacterEvent(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 400, 100), nullptr);
        auto box = VCtrl::CtrlTextBox::NewTyped();
        box->Init(0, {20, 30, 300, 22}, root.get());
        int heard = 0;
        box->SetListener(VCtrl::CtrlEvent::eChar, [&](const VCtrl::CtrlEvent&) { ++heard; });
        box->StartEdit();
        // The cast is unchecked: the popup's platform field must really be a Torva2_TextField.
        auto* field = static_cast<VCtrl::Torva2_TextField*>(root->GetPopupEditBox(false)->GetPlatformField());
        // The fetch above dropped the box's handlers: open the edit again.
        box->StartEdit();
        const VCtrl::FieldKey key = VCtrl::FieldKeyOf(XK_a, "a", 0);
        int typed = 0;
        for (auto _ : state)
        {
            // Keeps the text short so that the passes stay comparable. If each press adds one
            // letter, the text after a reset grows from 6 characters to at most 45 before the next
            // one. The reset itself is timed, once in 40 passes.
            if (++typed == 40)
            {
                field->setText(VFoundation::SString("Kick "));
                typed = 0;
            }
            field->KeyDown(key);
            field->KeyUp(key);
        }
        benchmark::DoNotOptimize(heard);
        if (heard == 0) state.SkipWithError("no character event reached the text box");
        // The edit is closed while the box still belongs to the root, and only then is the box
        // detached.
        box->EndEdit();
        box->SetParent(nullptr);
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_KeyPressToTextBoxCharacterEvent)->Unit(benchmark::kMicrosecond);

// All taps go to one object and come as fast as the loop runs, so what it keeps between taps
// carries over from pass to pass.
void BM_TapTempoTap(benchmark::State& state)
{
    VCtrl::TapTempo tap;
    for (auto _ : state) benchmark::DoNotOptimize(tap.Tap());
}
BENCHMARK(BM_TapTempoTap)->Unit(benchmark::kNanosecond);

// Presses once, times the moves alone, and releases after the loop, so each pass is one step
// inside a single long drag.
void BM_ValueBoxDragStep(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 200, 100), nullptr);
        auto box = VCtrl::CtrlValueBox::NewTyped();
        box->Init(0, {10, 10, 60, 22}, root.get());
        box->SetMinMax(0, 1000, 1);
        // Halfway along the range of 0 to 1000, so a step in either direction has room and is not
        // stopped at a limit.
        box->SetValue(500.0f);
        int steps = 0;
        box->SetListener(VCtrl::CtrlEvent::eValueChanged, [&](const VCtrl::CtrlEvent&) { ++steps; });
        box->OnMouseLButtonDown({20, 10}, 0);
        int y = 10;
        for (auto _ : state)
        {
            // The pointer goes 12, 10, 12 and so on. Every move is a real change of position, yet
            // the drag never wanders far from where it began.
            y = y == 10 ? 12 : 10;
            box->OnMouseMove({20, y}, 0);
        }
        box->OnMouseLButtonUp({20, y}, 0);
        // Without a single value change the loop would have timed moves that were ignored, so the
        // run is reported as failed.
        if (steps == 0) state.SkipWithError("the drag moved nothing");
        box->SetParent(nullptr);
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ValueBoxDragStep)->Unit(benchmark::kMicrosecond);

} // namespace
